/* Engine: the engine core, and `engine`: the registry of its subsystems.
 *
 * For now the core holds only what the foundation reaches through the
 * registry: the application and data paths, the on-screen messages and the
 * accumulated error text. The rest grows here with the engine core.
 */

#ifndef __VELMORA_ENGINE_H__
#define __VELMORA_ENGINE_H__

#include "base/Base.h"
#include "base/String.h"
#include "engine/ConsoleVariable.h"

class Engine;
class EngineThreads;
class EngineAnalyzer;
class FileSystem;
class Config;
class Console;
class SoundManager;
class RenderManager;
class MaterialManager;
class PropertyManager;
class App;
class Gui;
class Splash;
class Profiler;
class ControlsApp;
class Sound;
class Render;
class Visualizer;
class Physics;
class Game;
class World;
class Editor;
class EngineExpression;
class EngineInterpreter;

/* The process-wide registry. Every entry is null before its object exists and
 * after it has been deleted; the record is zero at load (no constructor).
 */
struct EngineRegistry {
	Engine *engine;
	EngineThreads *threads;
	EngineAnalyzer *analyzer;
	FileSystem *filesystem;
	Config *config;
	Console *console;
	SoundManager *sound_manager;
	RenderManager *render_manager;
	MaterialManager *material_manager;
	PropertyManager *property_manager;
	App *app;
	Gui *gui;
	Splash *splash;
	Profiler *profiler;
	ControlsApp *controls;
	Sound *sound;
	Render *render;
	Visualizer *visualizer;
	Physics *physics;
	Game *game;
	World *world;
	Editor *editor;
	EngineExpression *expression;
	EngineInterpreter *interpreter;
	
	int frame;		// incremented once per update
	float fps;		// frames per second
	float ifps;		// seconds per frame
	float ftime;	// frame time in milliseconds
};

extern EngineRegistry engine;

// "data_icase": the file system lower-cases data names when it is set
extern ConsoleVariableClamp<int> data_icase;

/*
 */
class Engine {
	public:
		// the application directory defaults to the running program's directory
		Engine();
		~Engine();
		
		// directory of the running program with a trailing "/"
		const String &getAppPath() const;
		// absolute data directory with a trailing "/"
		const String &getDataPath() const;
		
		void setAppPath(const char *path);
		void setDataPath(const char *path);
		
		// the log echoes into these: they must not log themselves
		void message(const char *format,...) VELMORA_PRINTF(2,3);
		void error(const char *format,...) VELMORA_PRINTF(2,3);
		
		// the accumulated error text; never null, empty when there is none
		const char *getError() const;
		
		// on-screen messages, oldest first
		int getNumMessages() const;
		const char *getMessage(int num) const;
		void clearMessages();
		
		// recorded errors with the frame of each
		int getNumErrors() const;
		const char *getErrorText(int num) const;
		int getErrorFrame(int num) const;
		void clearErrors();
		
	private:
		Engine(const Engine&) = delete;
		Engine &operator=(const Engine&) = delete;
		
		struct Line {
			String text;
			int frame;
			Line *next;
		};
		
		static void append_line(Line *&head,Line *&tail,int &num,const char *text,int frame);
		static void clear_lines(Line *&head,Line *&tail,int &num);
		static const Line *get_line(const Line *head,int num);
		
		String app_path;
		String data_path;
		
		Line *messages;
		Line *messages_tail;
		int num_messages;
		
		Line *errors;
		Line *errors_tail;
		int num_errors;
		String error_text;
};

#endif /* __VELMORA_ENGINE_H__ */
