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
		EngineInterface() : core(nullptr) {
			object = this;
		}
		
		// the engine's shut-down runs while the interface is still reachable
		~EngineInterface() override {
			delete core;
			core = nullptr;
			if(object == this) object = nullptr;
		}
		
		void setEngine(::Engine *e) { core = e; }
		
		int getWidth() override {
			return (::engine.app) ? ::engine.app->getWidth() : 0;
		}
		int getHeight() override {
			return (::engine.app) ? ::engine.app->getHeight() : 0;
		}
		int getFlags() override {
			return (::engine.app) ? ::engine.app->getFlags() : 0;
		}
		
		void stopFps() override {
			if(::engine.app) ::engine.app->stopFps();
		}
		void startFps() override {
			if(::engine.app) ::engine.app->startFps();
		}
		float getFps() override {
			return (::engine.app) ? ::engine.app->getFps() : 0.0f;
		}
		float getIFps() override {
			return (::engine.app) ? ::engine.app->getIFps() : 0.0f;
		}
		float getFTime() override {
			return (::engine.app) ? ::engine.app->getFTime() : 0.0f;
		}
		
		// without a window there is nothing left to run
		int isDone() override {
			return (::engine.app) ? ::engine.app->isDone() : 1;
		}
		void update() override {
			if(::engine.app) ::engine.app->doUpdate();
		}
		void render() override {
			if(::engine.app) ::engine.app->doRender();
		}
		void swap() override {
			if(::engine.app) ::engine.app->doSwap();
		}
		void main() override {
			if(core) core->main();
		}
		
		void runConsole(const char *command) override {
			if(::engine.console) ::engine.console->run(command);
		}
		
		int isSystem() override {
			return (::engine.interpreter) ? ::engine.interpreter->isSystem() : 0;
		}
		
		void popSystem() override {
			pop_system();
		}
		void pushSystem() override {
			push_system();
		}
		void setSystem(const char *name,const Variable &value) override {
			set_system(name,value);
		}
		const Variable &getSystem(const char *name) override {
			return get_system(name);
		}
		int isSystem(const char *name,int num_args) override {
			return is_system(name,num_args);
		}
		const Variable &runSystem(const char *name) override {
			return run_system(name);
		}
		const Variable &runSystem(const char *name,const Variable &a0) override {
			return run_system(name,a0);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1) override {
			return run_system(name,a0,a1);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) override {
			return run_system(name,a0,a1,a2);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) override {
			return run_system(name,a0,a1,a2,a3);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) override {
			return run_system(name,a0,a1,a2,a3,a4);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) override {
			return run_system(name,a0,a1,a2,a3,a4,a5);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) override {
			return run_system(name,a0,a1,a2,a3,a4,a5,a6);
		}
		const Variable &runSystem(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) override {
			return run_system(name,a0,a1,a2,a3,a4,a5,a6,a7);
		}
		
		int isWorld() override {
			return (::engine.interpreter) ? ::engine.interpreter->isWorld() : 0;
		}
		int isWorldLoaded() override {
			return is_world_loaded();
		}
		void popWorld() override {
			pop_world();
		}
		void pushWorld() override {
			push_world();
		}
		void setWorld(const char *name,const Variable &value) override {
			set_world(name,value);
		}
		const Variable &getWorld(const char *name) override {
			return get_world(name);
		}
		int isWorld(const char *name,int num_args) override {
			return is_world(name,num_args);
		}
		const Variable &runWorld(const char *name) override {
			return run_world(name);
		}
		const Variable &runWorld(const char *name,const Variable &a0) override {
			return run_world(name,a0);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1) override {
			return run_world(name,a0,a1);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) override {
			return run_world(name,a0,a1,a2);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) override {
			return run_world(name,a0,a1,a2,a3);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) override {
			return run_world(name,a0,a1,a2,a3,a4);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) override {
			return run_world(name,a0,a1,a2,a3,a4,a5);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) override {
			return run_world(name,a0,a1,a2,a3,a4,a5,a6);
		}
		const Variable &runWorld(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) override {
			return run_world(name,a0,a1,a2,a3,a4,a5,a6,a7);
		}
		
		int isEditor() override {
			return (::engine.interpreter) ? ::engine.interpreter->isEditor() : 0;
		}
		int isEditorLoaded() override {
			return is_editor_loaded();
		}
		void popEditor() override {
			pop_editor();
		}
		void pushEditor() override {
			push_editor();
		}
		void setEditor(const char *name,const Variable &value) override {
			set_editor(name,value);
		}
		const Variable &getEditor(const char *name) override {
			return get_editor(name);
		}
		int isEditor(const char *name,int num_args) override {
			return is_editor(name,num_args);
		}
		const Variable &runEditor(const char *name) override {
			return run_editor(name);
		}
		const Variable &runEditor(const char *name,const Variable &a0) override {
			return run_editor(name,a0);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1) override {
			return run_editor(name,a0,a1);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) override {
			return run_editor(name,a0,a1,a2);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) override {
			return run_editor(name,a0,a1,a2,a3);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) override {
			return run_editor(name,a0,a1,a2,a3,a4);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) override {
			return run_editor(name,a0,a1,a2,a3,a4,a5);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) override {
			return run_editor(name,a0,a1,a2,a3,a4,a5,a6);
		}
		const Variable &runEditor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) override {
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
	if(window == nullptr) ::Log::fatal("Velmora::Engine::init(): App is not initialized\n");
	return create_engine([&]() {
		return new ::Engine(window,argc,argv,home_name,fs_arg);
	});
}

Engine *Engine::get() {
	EngineInterface *ret = Singleton<EngineInterface>::get();
	if(ret == nullptr) ::Log::fatal("Velmora::Engine::get(): is not initialized\n");
	return ret;
}

void Engine::shutdown() {
	EngineInterface *ret = Singleton<EngineInterface>::get();
	if(ret == nullptr) ::Log::fatal("Velmora::Engine::shutdown(): is not initialized\n");
	delete ret;
	// a run that a termination signal ended keeps the status of a fatal end
	if(EngineSignals::getQuit()) exit(1);
}

} /* namespace Velmora */
