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
class Variable;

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
		
		/* Script calls. Each one makes the script's interpreter current for
		 * its duration and restores the previous one; push and pop do so
		 * around several operations of the host (at most 16 deep per script).
		 * run and get return the shared result value, which the next such
		 * call overwrites. Overflow, underflow and calls into a world or
		 * editor script that is not loaded throw the message as a const char*.
		 */
		
		// the system script
		virtual void popSystem() = 0;
		virtual void pushSystem() = 0;
		virtual void setSystem(const char *name,const Variable &value) = 0;
		virtual const Variable &getSystem(const char *name) = 0;
		// 1 if the script has a function of that name taking num_args arguments
		virtual int isSystem(const char *name,int num_args) = 0;
		virtual const Variable &runSystem(const char *name) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) = 0;
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) = 0;
		
		// the loaded world's script
		virtual int isWorld() = 0;
		virtual int isWorldLoaded() = 0;
		virtual void popWorld() = 0;
		virtual void pushWorld() = 0;
		virtual void setWorld(const char *name,const Variable &value) = 0;
		virtual const Variable &getWorld(const char *name) = 0;
		virtual int isWorld(const char *name,int num_args) = 0;
		virtual const Variable &runWorld(const char *name) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) = 0;
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) = 0;
		
		// the editor's script
		virtual int isEditor() = 0;
		virtual int isEditorLoaded() = 0;
		virtual void popEditor() = 0;
		virtual void pushEditor() = 0;
		virtual void setEditor(const char *name,const Variable &value) = 0;
		virtual const Variable &getEditor(const char *name) = 0;
		virtual int isEditor(const char *name,int num_args) = 0;
		virtual const Variable &runEditor(const char *name) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) = 0;
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) = 0;
		
	protected:
		
		Engine();
		
	private:
		
		Engine(const Engine&) = delete;
		Engine &operator=(const Engine&) = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_ENGINE_H__ */
