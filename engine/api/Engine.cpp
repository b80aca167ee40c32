/* Velmora::Engine: the entry points and the engine interface.
 *
 * EngineInterface is the one implementation: it owns the internal engine and
 * forwards every operation to the engine, its window, its console or its
 * script host.
 */

#include "base/Log.h"
#include "base/Singleton.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "api/Engine.h"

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
}

} /* namespace Velmora */
