/* Engine: the engine core, and `engine`: the registry of its subsystems.
 *
 * The engine object owns the engine's life: start-up creates the subsystems
 * in a fixed order and loads the system script, the window calls the three
 * frame steps and the input handlers, shut-down deletes everything in the
 * reverse order. Subsystems reach each other through the registry.
 */

#ifndef __VELMORA_ENGINE_H__
#define __VELMORA_ENGINE_H__

#include <atomic>
#include <stdarg.h>

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/Mutex.h"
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
class WidgetDialogMessage;
class WidgetSprite;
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
class WorldBlock;
class Stream;
class Node;
class Player;
class Physical;
struct vec3;
struct mat4;

/* The camera player's view, for the layers below the players: the player's
 * own matrices and post materials, valid while the player lives.
 */
struct EngineCamera {
	const mat4 *projection;	// the lens, of aspect 1
	const mat4 *modelview;
	const mat4 *imodelview;	// the camera's transform in the world
	const mat4 *offset;		// applied before the modelview
	const char *materials;
};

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
	
	int frame;		// advanced once per update by the main thread; other threads read it atomically
	float fps;		// frames per second
	float ifps;		// seconds per frame
	float ftime;	// frame time in seconds
	
	// where the frame is seen from: the editor's player, else the game's;
	// 0 without either (layers below the players ask here)
	int getCameraPosition(vec3 &position) const;
	int getCamera(EngineCamera &camera) const;
	// the controls hold the mouse (mouse look); 0 without controls
	int isMouseEnabled() const;
	// a player as the node it is, and a node as the player it is (0 when it
	// is none), for the game and the world below the players
	Node *getPlayerNode(Player *player) const;
	Player *getNodePlayer(Node *node) const;
	// moves a player on its clock: the game's frame time when it follows
	// the game clock and there is a game, else the engine's
	void updatePlayer(Player *player) const;
	// the controls' record of the saved state and their mouse-look switch,
	// for the world below the players; nothing without controls
	int saveControlsState(const Stream &stream) const;
	int restoreControlsState(const Stream &stream) const;
	void setMouseEnabled(int enabled) const;
	
	// the world load's progress on the splash screen; nothing without one
	void setSplashEnabled(int enabled) const;
	void renderSplash(int progress) const;
	
	// the sound root's and the physics' blocks of world files and saved
	// states; 0 without them
	WorldBlock *getSoundBlock() const;
	WorldBlock *getPhysicsBlock() const;
	// a node the world keeps among the physicals as one
	Physical *getNodePhysical(Node *node) const;
};

extern VELMORA_API EngineRegistry engine;

// "data_icase": the file system lower-cases data names when it is set
extern ConsoleVariableClamp<int> data_icase;

/*
 */
class VELMORA_API Engine {
		
	public:
		
		// one on-screen message and the seconds it stays
		struct Message {
			StringStack text;
			float time;
		};
		
		// the engine over a host's window, and with a window of its own; both
		// claim the registry and run the whole start-up
		Engine(App *app,int argc,char **argv,const char *home_name,const char *fs_arg);
		Engine(int argc,char **argv,const char *home_name,const char *fs_arg);
		// a detached engine object: paths, messages and error text only; it
		// neither claims the registry nor starts anything (tools and tests)
		Engine();
		virtual ~Engine();
		
		int init(int argc,char **argv,const char *home_name,const char *fs_arg);
		int shutdown();
		
		// arguments: argv[0] included; the caller keeps num in range
		int getNumArgs() const;
		const char *getArg(int num) const;
		
		// directories, each ending in "/"
		const String &getAppPath() const;
		const String &getDataPath() const;
		const String &getHomePath() const;
		const String &getSavePath() const;
		const String &getCachePath() const;
		
		// a detached engine's paths are set directly
		void setAppPath(const char *path);
		void setDataPath(const char *path);
		void setSavePath(const char *path);
		
		// the frame after a (re)load pauses the frame timing
		int isFirstFrame() const;
		void setFirstFrame(int first);
		
		// when the window reports that its rendering context was replaced,
		// every GPU object is dropped to be made again in the new one: at
		// each update, and at once after a video mode is set, before the
		// next message can draw into the new context; 1 when it did
		int checkContext();
		
		// the window's frame loop
		int isDone() const;
		void doUpdate();
		void doRender();
		void doSwap();
		void quit();
		void main();
		
		// on-screen messages and the error text; the log echoes into these
		// from any thread, so they must not log themselves
		void message(const char *format,...) VELMORA_PRINTF(2,3);
		void error(const char *format,...) VELMORA_PRINTF(2,3);
		// the newest message, "" without one
		const char *getMessage() const;
		const char *getError() const;
		void dialogMessage(const char *title);
		void dialogError(const char *title);
		// the message dialog's buttons: both take it off the screen
		void dialog_message_ok();
		void dialog_message_cancel();
		
		// the logo on the screen GUI, null outside start-up and shut-down
		WidgetSprite *getLogo() const { return logo; }
		
		// the message list, oldest first
		int getNumMessages() const;
		const char *getMessage(int num) const;
		float getMessageTime(int num) const;
		void clearMessages();
		// the frame of the last error, and emptying the error text
		int getErrorFrame() const;
		void clearError();
		
		// frame steps and input, called through the window
		void do_update();
		void do_render();
		void do_swap();
		void key_press(unsigned int key);
		void key_release(unsigned int key);
		void key_press_unicode(unsigned int key);
		void button_press(int button);
		void button_release(int button);
		
		// console commands
		void system_reload();
		void system_analyze(int argc,char **argv);
		void system_disassemble(int argc,char **argv);
		void video_grab(int argc,char **argv);
		void state_save(int argc,char **argv);
		void state_restore(int argc,char **argv);
		
		// the file the next screenshot goes to: the requested name, else the
		// first free number in the save path's "screenshots/", claimed with
		// an empty file there (1 then, for the caller to remove if unused)
		int getScreenshotName(String &name);
		
		// the title of the window
		static const char *getBanner();
		
	private:
		
		Engine(const Engine&) = delete;
		Engine &operator=(const Engine&) = delete;
		
		// messages logged on other threads wait here for the main thread
		struct Pending {
			String text;
			int error;
		};
		
		void construct();
		void load_config(const char *home_name,const char *config_name);
		void create_render_manager();
		void create_sound_manager();
		void register_callbacks();
		void log_system();
		void add_commands();
		void write_screenshot();
		void load_system_script(const char *caller);
		const char *get_cache_name(String &name) const;
		
		int is_main_thread() const;
		void echo(int error,const char *format,va_list args);
		void add_message(const char *text);
		void add_error(const char *text);
		void flush_pending();
		void update_messages();
		void render_gui();
		void place_logo(int hidden);
		void render_messages();
		void set_profiler_counters();
		
		int own_app;
		Vector<String> args;
		StringStack app_path;
		StringStack data_path;
		StringStack home_path;
		StringStack save_path;
		StringStack cache_path;
		
		Vector<Message> messages;
		int error_frame;
		StringStack error_text;
		
		int first_frame;
		
		WidgetSprite *logo;
		// the engine's message dialog on the screen GUI, null without one
		WidgetDialogMessage *dialog_message;
		void show_dialog(const char *title,const char *text);
		
		int grab_request;
		String grab_name;
		
		float present_time;
		long double update_time;
		
		int initialized;
		unsigned long main_thread;
		Mutex pending_mutex;
		Vector<Pending> pending;
		std::atomic<int> num_pending;
};

#endif /* __VELMORA_ENGINE_H__ */
