/* Velmora::Engine: what a host program calls to run the engine.
 *
 * init() starts the engine (with its own window, or in the window of the
 * host's Velmora::App) and returns the engine interface; the host drives it
 * through the interface and ends it with shutdown(). Misuse of the entry
 * points ends the process with a fatal log entry.
 *
 * The order of the virtual operations is fixed: compiled hosts call them by
 * their slot. New operations are only ever appended.
 */

#ifndef __VELMORA_API_ENGINE_H__
#define __VELMORA_API_ENGINE_H__

#include "base/Base.h"

// the interface version that init() accepts
#define VELMORA_VERSION 0x4000

namespace Velmora {

class App;

/*
 */
class VELMORA_API Engine {
		
	public:
		
		// the engine with a window of its own; home_name names the per-user
		// save directory (null keeps it in the program's directory), fs_arg is
		// the package key (null for none)
		static Engine *init(int version,int argc,char **argv,const char *home_name,const char *fs_arg);
		// the engine in the window of the host's Velmora::App, which must exist
		// before and outlive the engine; the engine never deletes it
		static Engine *init(int version,App *app,int argc,char **argv,const char *home_name,const char *fs_arg);
		// the running engine
		static Engine *get();
		// the engine's shut-down; the interface is deleted
		static void shutdown();
		
		virtual ~Engine();
		
		// the window
		virtual int getWidth() = 0;
		virtual int getHeight() = 0;
		virtual int getFlags() = 0;
		
		// frame timing; a pause between stopFps and startFps is not counted
		virtual void stopFps() = 0;
		virtual void startFps() = 0;
		virtual float getFps() = 0;
		virtual float getIFps() = 0;
		virtual float getFTime() = 0;
		
		// frames: one step at a time for a host that drives them, or the
		// engine's own loop until the window is done
		virtual int isDone() = 0;
		virtual void update() = 0;
		virtual void render() = 0;
		virtual void swap() = 0;
		virtual void main() = 0;
		
		// the command line runs at the start of the next frame
		virtual void runConsole(const char *command) = 0;
		
		// 1 while the interpreter being run is the system script's
		virtual int isSystem() = 0;
		
	protected:
		
		Engine();
		
	private:
		
		Engine(const Engine&) = delete;
		Engine &operator=(const Engine&) = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_ENGINE_H__ */
