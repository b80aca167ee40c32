/* Velmora::Engine: the entry points and the engine interface.
 *
 * EngineInterface is the one implementation: it owns the internal engine and
 * forwards every operation to the engine, its window, its console, its
 * script host or the script calls.
 */

#include <stdlib.h>

#include "base/Log.h"
#include "base/Singleton.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineSignals.h"
#include "api/Engine.h"
#include "api/ScriptCalls.h"
#include "api/Variable.h"

namespace Velmora {

/*
 */
class EngineInterface : public Engine, public Singleton<EngineInterface> {
		
	public:
		
		// the new interface is the running one at once, so that the engine's
		// start-up may already reach it
		EngineInterface() : core(NULL) {
			object = this;
		}
		
		// the engine's shut-down runs while the interface is still reachable
		virtual ~EngineInterface() {
			delete core;
			core = NULL;
			if(object == this) object = NULL;
		}
		
		void setEngine(::Engine *e) { core = e; }
		
		virtual int getWidth() {
			return (::engine.app) ? ::engine.app->getWidth() : 0;
		}
		virtual int getHeight() {
			return (::engine.app) ? ::engine.app->getHeight() : 0;
		}
		virtual int getFlags() {
			return (::engine.app) ? ::engine.app->getFlags() : 0;
		}
		
		virtual void stopFps() {
			if(::engine.app) ::engine.app->stopFps();
		}
		virtual void startFps() {
			if(::engine.app) ::engine.app->startFps();
		}
		virtual float getFps() {
			return (::engine.app) ? ::engine.app->getFps() : 0.0f;
		}
		virtual float getIFps() {
			return (::engine.app) ? ::engine.app->getIFps() : 0.0f;
		}
		virtual float getFTime() {
			return (::engine.app) ? ::engine.app->getFTime() : 0.0f;
		}
		
		// without a window there is nothing left to run
		virtual int isDone() {
			return (::engine.app) ? ::engine.app->isDone() : 1;
		}
		virtual void update() {
			if(::engine.app) ::engine.app->doUpdate();
		}
		virtual void render() {
			if(::engine.app) ::engine.app->doRender();
		}
		virtual void swap() {
			if(::engine.app) ::engine.app->doSwap();
		}
		virtual void main() {
			if(core) core->main();
		}
		
		virtual void runConsole(const char *command) {
			if(::engine.console) ::engine.console->run(command);
		}
		
		virtual int isSystem() {
			return (::engine.interpreter) ? ::engine.interpreter->isSystem() : 0;
		}
		
		virtual void popSystem() {
			pop_system();
		}
		virtual void pushSystem() {
			push_system();
		}
		virtual void setSystem(const char *name,const Variable &value) {
			set_system(name,value);
		}
		virtual const Variable &getSystem(const char *name) {
			return get_system(name);
		}
		virtual int isSystem(const char *name,int num_args) {
			return is_system(name,num_args);
		}
		virtual const Variable &runSystem(const char *name) {
			return run_system(name);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0) {
			return run_system(name,a0);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1) {
			return run_system(name,a0,a1);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) {
			return run_system(name,a0,a1,a2);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) {
			return run_system(name,a0,a1,a2,a3);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) {
			return run_system(name,a0,a1,a2,a3,a4);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) {
			return run_system(name,a0,a1,a2,a3,a4,a5);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) {
			return run_system(name,a0,a1,a2,a3,a4,a5,a6);
		}
		virtual const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) {
			return run_system(name,a0,a1,a2,a3,a4,a5,a6,a7);
		}
		
		virtual int isWorld() {
			return (::engine.interpreter) ? ::engine.interpreter->isWorld() : 0;
		}
		virtual int isWorldLoaded() {
			return is_world_loaded();
		}
		virtual void popWorld() {
			pop_world();
		}
		virtual void pushWorld() {
			push_world();
		}
		virtual void setWorld(const char *name,const Variable &value) {
			set_world(name,value);
		}
		virtual const Variable &getWorld(const char *name) {
			return get_world(name);
		}
		virtual int isWorld(const char *name,int num_args) {
			return is_world(name,num_args);
		}
		virtual const Variable &runWorld(const char *name) {
			return run_world(name);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0) {
			return run_world(name,a0);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1) {
			return run_world(name,a0,a1);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) {
			return run_world(name,a0,a1,a2);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) {
			return run_world(name,a0,a1,a2,a3);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) {
			return run_world(name,a0,a1,a2,a3,a4);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) {
			return run_world(name,a0,a1,a2,a3,a4,a5);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) {
			return run_world(name,a0,a1,a2,a3,a4,a5,a6);
		}
		virtual const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) {
			return run_world(name,a0,a1,a2,a3,a4,a5,a6,a7);
		}
		
		virtual int isEditor() {
			return (::engine.interpreter) ? ::engine.interpreter->isEditor() : 0;
		}
		virtual int isEditorLoaded() {
			return is_editor_loaded();
		}
		virtual void popEditor() {
			pop_editor();
		}
		virtual void pushEditor() {
			push_editor();
		}
		virtual void setEditor(const char *name,const Variable &value) {
			set_editor(name,value);
		}
		virtual const Variable &getEditor(const char *name) {
			return get_editor(name);
		}
		virtual int isEditor(const char *name,int num_args) {
			return is_editor(name,num_args);
		}
		virtual const Variable &runEditor(const char *name) {
			return run_editor(name);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0) {
			return run_editor(name,a0);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1) {
			return run_editor(name,a0,a1);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) {
			return run_editor(name,a0,a1,a2);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) {
			return run_editor(name,a0,a1,a2,a3);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) {
			return run_editor(name,a0,a1,a2,a3,a4);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) {
			return run_editor(name,a0,a1,a2,a3,a4,a5);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) {
			return run_editor(name,a0,a1,a2,a3,a4,a5,a6);
		}
		virtual const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) {
			return run_editor(name,a0,a1,a2,a3,a4,a5,a6,a7);
		}
		
	private:
		
		::Engine *core;
};

/******************************************************************************\
*
* Entry points
*
\******************************************************************************/

/*
 */
Engine::Engine() {
	
}

Engine::~Engine() {
	
}

/*
 */
static void check_init(int version) {
	if(version != VELMORA_VERSION) ::Log::fatal("Velmora::Engine::init(): bad version\n");
	if(Singleton<EngineInterface>::get()) ::Log::fatal("Velmora::Engine::init(): is already initialized\n");
}

/* A construction that throws leaves no interface behind.
 */
template <class Create> static Engine *create_engine(Create create) {
	EngineInterface *ret = new EngineInterface();
	try {
		ret->setEngine(create());
	} catch(...) {
		delete ret;
		throw;
	}
	return ret;
}

Engine *Engine::init(int version,int argc,char **argv,const char *home_name,const char *fs_arg) {
	check_init(version);
	return create_engine([&]() {
		return new ::Engine(argc,argv,home_name,fs_arg);
	});
}

/* The app argument is not read: the host's window is the App that its
 * Velmora::App constructor registered.
 */
Engine *Engine::init(int version,App *app,int argc,char **argv,const char *home_name,const char *fs_arg) {
	check_init(version);
	::App *window = ::App::get();
	if(window == NULL) ::Log::fatal("Velmora::Engine::init(): App is not initialized\n");
	return create_engine([&]() {
		return new ::Engine(window,argc,argv,home_name,fs_arg);
	});
}

Engine *Engine::get() {
	EngineInterface *ret = Singleton<EngineInterface>::get();
	if(ret == NULL) ::Log::fatal("Velmora::Engine::get(): is not initialized\n");
	return ret;
}

void Engine::shutdown() {
	EngineInterface *ret = Singleton<EngineInterface>::get();
	if(ret == NULL) ::Log::fatal("Velmora::Engine::shutdown(): is not initialized\n");
	delete ret;
	// a run that a termination signal ended keeps the status of a fatal end
	if(EngineSignals::getQuit()) exit(1);
}

} /* namespace Velmora */
