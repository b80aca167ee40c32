/* Engine: construction, start-up, shut-down and paths.
 *
 * The frame steps and input are in EngineFrame.cpp, the on-screen messages
 * and dialogs in EngineMessages.cpp, the console commands in
 * EngineCommands.cpp, the signal handler in EngineSignals.cpp.
 *
 * Subsystems are created in a fixed order and deleted in the reverse one;
 * every registry slot is null before its object exists and after it is gone.
 */

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include "base/Config.h"
#include "base/Dir.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Resource.h"
#include "base/SystemInfo.h"
#include "base/SystemProfiler.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineAnalyzer.h"
#include "engine/EngineArguments.h"
#include "engine/EngineExpression.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineLog.h"
#include "engine/EngineSettings.h"
#include "engine/EngineSignals.h"
#include "engine/EngineThreads.h"
#include "engine/VideoMode.h"
#include "filesystem/FileSystem.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "render/materials/MaterialManager.h"
#include "physics/Physics.h"
#include "physics/fields/Physical.h"
#include "players/Player.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "players/ControlsApp.h"
#include "image/Image.h"
#include "math/Simd.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "sound/Sound.h"
#include "sound/null/NULLSoundManager.h"
#include "sound/openal/ALSoundManager.h"
#include "render/opengl/GLRenderManager.h"
#include "gui/Gui.h"
#include "gui/Profiler.h"
#include "gui/Splash.h"
#include "gui/dialogs/WidgetDialogMessage.h"
#include "gui/widgets/WidgetSprite.h"

// zero at load: no constructor runs for it
EngineRegistry engine;

// the log echoes into the registry's engine and console for as long as the
// registry is linked in: whoever fills its entries (the engine, a tool, a
// test) gets the log there
static EngineLog engine_log;

static const Player *engine_camera_player(const EngineRegistry &registry) {
	const Player *player = (registry.editor) ? registry.editor->getPlayer() : nullptr;
	if(player == nullptr && registry.game) player = registry.game->getPlayer();
	return player;
}

int EngineRegistry::getCameraPosition(vec3 &position) const {
	const Player *player = engine_camera_player(*this);
	if(player == nullptr) return 0;
	position = player->getIModelview().getColumn3(3);
	return 1;
}

int EngineRegistry::getCamera(EngineCamera &camera) const {
	const Player *player = engine_camera_player(*this);
	if(player == nullptr) return 0;
	camera.projection = &player->getProjection();
	camera.modelview = &player->getModelview();
	camera.imodelview = &player->getIModelview();
	camera.offset = &player->getOffset();
	camera.materials = player->getMaterials();
	return 1;
}

int EngineRegistry::isMouseEnabled() const {
	return controls && controls->isMouseEnabled();
}

Node *EngineRegistry::getPlayerNode(Player *player) const {
	return player;
}

Player *EngineRegistry::getNodePlayer(Node *node) const {
	return dynamic_cast<Player*>(node);
}

void EngineRegistry::updatePlayer(Player *player) const {
	player->update((player->isGameClock() && game) ? game->getIFps() : ifps);
}

int EngineRegistry::saveControlsState(const Stream &stream) const {
	return controls ? controls->saveState(stream) : 0;
}

int EngineRegistry::restoreControlsState(const Stream &stream) const {
	return controls ? controls->restoreState(stream) : 0;
}

void EngineRegistry::setMouseEnabled(int enabled) const {
	if(controls) controls->setMouseEnabled(enabled);
}

void EngineRegistry::setSplashEnabled(int enabled) const {
	if(splash) splash->setEnabled(enabled);
}

void EngineRegistry::renderSplash(int progress) const {
	if(splash) splash->renderWorld(progress);
}

WorldBlock *EngineRegistry::getSoundBlock() const {
	return sound;
}

WorldBlock *EngineRegistry::getPhysicsBlock() const {
	return physics;
}

Physical *EngineRegistry::getNodePhysical(Node *node) const {
	return static_cast<Physical*>(node);
}

ConsoleVariableClamp<int> data_icase("data_icase","ignore case in data directory",0,0,1);

extern const char *engine_icon_png[];
extern const char *engine_logo_png[];

/* The splash draws whole frames of its own inside the render root's frame.
 */
static void engine_splash_begin_frame() {
	if(engine.render) engine.render->beginFrame();
}

static void engine_splash_end_frame() {
	if(engine.render) engine.render->endFrame();
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Engine::Engine(App *app,int argc,char **argv,const char *home_name,const char *fs_arg) {
	construct();
	if(engine.engine) Log::fatal("Engine::Engine(): engine is already created\n");
	memset(&engine,0,sizeof(engine));
	engine.engine = this;
	engine.app = app;
	init(argc,argv,home_name,fs_arg);
}

Engine::Engine(int argc,char **argv,const char *home_name,const char *fs_arg) {
	construct();
	if(engine.engine) Log::fatal("Engine::Engine(): engine is already created\n");
	memset(&engine,0,sizeof(engine));
	engine.engine = this;
	init(argc,argv,home_name,fs_arg);
}

Engine::Engine() {
	construct();
	// the directory of the running program
	char path[1024];
	ssize_t length = readlink("/proc/self/exe",path,sizeof(path) - 1);
	if(length > 0) {
		path[length] = '\0';
		char *slash = strrchr(path,'/');
		if(slash) slash[1] = '\0';
		setAppPath(path);
	} else {
		setAppPath("./");
	}
	save_path = app_path;
	cache_path = data_path;
}

Engine::~Engine() {
	if(initialized) shutdown();
	flush_pending();
}

void Engine::construct() {
	own_app = 0;
	error_frame = 0;
	first_frame = 0;
	logo = nullptr;
	dialog_message = nullptr;
	grab_request = 0;
	present_time = 0.0f;
	update_time = 0.0;
	initialized = 0;
	num_pending = 0;
	main_thread = (unsigned long)pthread_self();
}

/******************************************************************************\
*
* Start-up
*
\******************************************************************************/

/*
 */
int Engine::init(int argc,char **argv,const char *home_name,const char *fs_arg) {
	
	construct();
	initialized = 1;
	
	EngineSignals::install();
	
	// arguments
	args.clear();
	for(int i = 0; i < argc; i++) args.append(String(argv[i] ? argv[i] : ""));
	
	// application path, also the working directory
	char path[1024];
	ssize_t length = readlink("/proc/self/exe",path,sizeof(path) - 1);
	if(length < 0) Log::fatal("Engine::init(): readlink() failed\n");
	path[length] = '\0';
	char *slash = strrchr(path,'/');
	if(slash) slash[1] = '\0';
	else path[0] = '\0';
	app_path = path;
	if(app_path.size() == 0) app_path = "./";
	if(::chdir(app_path.get()) != 0) Log::fatal("Engine::init(): chdir() failed\n");
	
	// home path
	home_path = Dir::getHomeDir();
	home_path += "/";
	
	Memory::init();
	SystemInfo::init();
	SystemProfiler::init();
	
	engine.threads = new EngineThreads();
	engine.filesystem = new FileSystem();
	
	// the log and the configuration names come before both exist
	String log_name = "log.html";
	String config_name = "velmora.cfg";
	EngineArguments::prescan(argc,argv,&log_name,&config_name);
	
	// save path
	if(home_name) {
		save_path = home_path;
		save_path += ".";
		save_path += home_name;
		save_path += "/";
		Dir::mkdir(save_path.get());
	} else {
		save_path = app_path;
	}
	
	// log
	String log_path = save_path;
	log_path += log_name;
	if(Log::init(log_path.get()) == 0) Log::error("Engine::init(): can't create log file\n");
	
	// configuration
	load_config(home_name,config_name.get());
	
	engine.console = new Console();
	engine.analyzer = new EngineAnalyzer();
	
	// a new graphics adapter starts from the default video settings
	if(strcmp(gpu_info.get().get() ? gpu_info.get().get() : "",SystemInfo::getGPUInfo()) != 0) {
		Log::warning("Engine::init(): clear video settings for \"%s\"\n",SystemInfo::getGPUInfo());
		video_mode.set(10);
		video_multisample.set(0);
		video_fullscreen.set(0);
		video_vsync.set(0);
		video_width.set(0);
		video_height.set(0);
		video_refresh.set(0);
		video_gamma.set(1.0f);
		video_app.set(String("opengl"));
	}
	
	// the command line overrides the configuration and the reset
	EngineArguments::parse(argc,argv,&EngineInterpreter::addExternDefine);
	
	// data path
	setDataPath(::data_path.get().get() ? ::data_path.get().get() : "./");
	
	if(engine.filesystem->init(fs_arg) == 0) Log::fatal("Engine::init(): can't initialize filesystem\n");
	
	// cache path
	cache_path = (home_name) ? save_path : data_path;
	
	// a host's window that names its renderer decides it
	VideoMode::applyAppName(engine.app);
	
	create_render_manager();
	create_sound_manager();
	
	// window
	if(engine.app == nullptr) {
		engine.app = engine.render_manager->createApp();
		own_app = 1;
	}
	engine.app->setTitle(getBanner());
	register_callbacks();
	
	// icon
	int icon_size = 0;
	unsigned char *icon_data = Resource::load(engine_icon_png,icon_size);
	if(icon_data) {
		Image icon;
		if(icon.load(icon_data,icon_size) && icon.getFormat() == IMAGE_FORMAT_RGBA8) {
			engine.app->setIcon(icon.getPixels(),icon.getWidth());
		}
		Memory::deallocate(icon_data);
	}
	
	VideoMode::video_restart(0,nullptr);
	
	// the screen GUI, sized to the window, with the console, the splash and
	// the profiler on it
	engine.gui = engine.render_manager->createGui("core/gui/");
	engine.gui->setSize(engine.app->getWidth(),engine.app->getHeight());
	engine.console->setGui(engine.gui,"core/gui/console.ttf",16);
	engine.splash = new Splash(engine.gui);
	Splash::setFrameFunctions(engine_splash_begin_frame,engine_splash_end_frame);
	engine.profiler = new Profiler(engine.gui,"core/gui/font.ttf",13);
	
	log_system();
	
	// the world's neighbours, then the world: nodes need it from here on
	engine.game = new Game();
	engine.material_manager = new MaterialManager();
	engine.property_manager = new PropertyManager();
	engine.sound = engine.sound_manager->createSound();
	// a back end without a root of its own draws nothing
	engine.render = engine.render_manager->createRender();
	if(engine.render == nullptr) engine.render = new NULLRender();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.controls = new ControlsApp();
	engine.world = new World();
	engine.editor = new Editor();
	
	engine.threads->runSound();
	engine.threads->runFileSystem();
	
	// the frame loop keeps it in the bottom-left corner
	logo = new WidgetSprite(engine.gui);
	logo->setResource(engine_logo_png);
	engine.gui->addChild(logo,GUI_ALIGN_OVERLAP);
	// whole from its first frame: a fade-in would depend on how fast the
	// first frames come
	logo->setTime(-1e8f);
	
	// made now, shown on the GUI only when a script asks for it
	dialog_message = new WidgetDialogMessage(engine.gui,nullptr);
	dialog_message->getOkButton()->setCallback(GUI_CLICKED,new WidgetCallback<Engine>(this,&Engine::dialog_message_ok));
	dialog_message->getCancelButton()->setCallback(GUI_CLICKED,new WidgetCallback<Engine>(this,&Engine::dialog_message_cancel));
	
	// the system description, for scripts and the configuration
	binary_info.set(String(SystemInfo::getBinaryInfo()));
	system_info.set(String(SystemInfo::getSystemInfo()));
	system_memory.set(SystemInfo::getSystemMemory());
	cpu_info.set(String(SystemInfo::getCPUInfo()));
	cpu_frequency.set(SystemInfo::getCPUFrequency());
	cpu_count.set(SystemInfo::getCPUCount());
	gpu_info.set(String(SystemInfo::getGPUInfo()));
	gpu_memory.set(SystemInfo::getGPUMemory());
	gpu_count.set(SystemInfo::getGPUCount());
	
	add_commands();
	
	// queued only: it runs in the console's update at the end of start-up
	const char *command = console_command.get().get();
	if(command && command[0]) engine.console->run(command);
	
	engine.expression = new EngineExpression();
	
	Log::message("---- Interpreter ----\n");
	engine.interpreter = new EngineInterpreter();
	Log::message("Version: %s\n\n",engine.interpreter->getVersion());
	
	load_system_script("init");
	
	// the commands queued meanwhile may ask for the shaders
	engine.console->update();
	
	if(render_manager_load_shaders.get()) engine.material_manager->loadShaders();
	
	// nothing logged during start-up stays on screen
	clearMessages();
	
	return 1;
}

/*
 */
void Engine::load_config(const char *home_name,const char *config_name) {
	String app_config = app_path;
	app_config += config_name;
	if(home_name == nullptr) {
		engine.config = new Config(app_config.get());
		return;
	}
	// the user's copy, else the one shipped next to the program, which is
	// then written to the user's directory
	String user_config = save_path;
	user_config += String::basename(config_name);
	if(Dir::isFile(user_config.get())) {
		engine.config = new Config(user_config.get());
	} else {
		engine.config = new Config(app_config.get());
		engine.config->setName(user_config.get());
	}
}

/*
 */
void Engine::create_render_manager() {
	const char *name = video_app.get().get() ? video_app.get().get() : "";
	if(strcmp(name,"null") == 0) {
		engine.render_manager = new NULLRenderManager();
	} else if(strcmp(name,"opengl") == 0) {
		engine.render_manager = new GLRenderManager();
	} else if(strcmp(name,"direct3d9") == 0) {
		Log::error("Engine::init(): this binary is built without Direct3D9 support\n");
	} else if(strcmp(name,"direct3d10") == 0) {
		Log::error("Engine::init(): this binary is built without Direct3D10 support\n");
	} else if(strcmp(name,"direct3d11") == 0) {
		Log::error("Engine::init(): this binary is built without Direct3D11 support\n");
	} else if(strcmp(name,"playstation3") == 0) {
		Log::error("Engine::init(): this binary is built without PlayStation3 support\n");
	} else {
		Log::error("Engine::init(): unknown video app \"%s\"\n",name);
	}
	if(engine.render_manager == nullptr) {
		// an unknown or absent back end falls back to the default one
		video_app.set(String("opengl"));
		engine.render_manager = new GLRenderManager();
	}
}

/* The sound managers join here with the sound system; the setting is
 * already checked so that the configuration keeps a valid value.
 */
void Engine::create_sound_manager() {
	const char *name = sound_app.get().get() ? sound_app.get().get() : "";
	if(strcmp(name,"null") != 0 && strcmp(name,"openal") != 0) {
		Log::error("Engine::init(): unknown sound app \"%s\"\n",name);
		sound_app.set(String("openal"));
	}
	if(strcmp(sound_app.get().get(),"null") == 0) engine.sound_manager = new NULLSoundManager();
	else engine.sound_manager = new ALSoundManager();
}

/*
 */
void Engine::log_system() {
	Log::message("%s\n",getBanner());
	Log::message("Binary: %s\n",SystemInfo::getBinaryInfo());
	Log::message("App path:  %s\n",app_path.get());
	Log::message("Data path: %s\n",data_path.get());
	Log::message("Save path: %s\n\n",save_path.get());
	Log::message("---- System ----\n");
	Log::message("System: %s\n",SystemInfo::getSystemInfo());
	Log::message("CPU: %s\n",SystemInfo::getCPUInfo());
	Log::message("GPU: %s\n",SystemInfo::getGPUInfo());
	Log::message("System memory: %d Mb\n",SystemInfo::getSystemMemory());
	Log::message("Video memory:  %d Mb\n",SystemInfo::getGPUMemory());
	Log::message("\n");
	Log::message("---- MathLib ----\n");
	if(SystemInfo::hasSSE3()) Simd::setSSE3();
	else Simd::setSSE();
	Log::message("\n");
}

/*
 */
const char *Engine::get_cache_name(String &name) const {
	const char *script = system_script.get().get() ? system_script.get().get() : "";
	if(strcmp(script,"core/velmora.cpp") != 0) return nullptr;
	name = cache_path;
	name += "velmora.cache";
	return name.get();
}

/* Loads the system script and runs its "init"; both failures are fatal.
 * The caller names itself in the messages.
 */
void Engine::load_system_script(const char *caller) {
	const char *script = system_script.get().get() ? system_script.get().get() : "";
	String cache;
	const char *cache_name = get_cache_name(cache);
	if(engine.interpreter->load(script,cache_name) == 0) {
		Log::fatal("Engine::%s(): can't load \"%s\" system script\n",caller,script);
	}
	if(engine.interpreter->runFunction("init",1) == 0) {
		Log::fatal("Engine::%s(): system init function return 0 in \"%s\" file\n",caller,script);
	}
}

/******************************************************************************\
*
* Shut-down
*
\******************************************************************************/

/*
 */
int Engine::shutdown() {
	if(initialized == 0) return 1;
	
	// a termination signal, before the shut-down or during it, lets a slow
	// shut-down finish: each step done below puts the watchdog back, so that
	// it ends only one stuck in a step (a second signal still ends it at once)
	
	// a screenshot asked for after the last frame (at start-up, say) is not
	// lost: it shows one more frame, world and GUI, drawn for it
	if(grab_request && engine.app) {
		do_update();
		do_render();
		do_swap();
	}
	if(grab_request) write_screenshot();
	
	// the world's scripts end before the system script
	if(engine.editor) engine.editor->shutdown();
	EngineSignals::stepDone();
	if(engine.world) engine.world->clear();
	EngineSignals::stepDone();
	
	if(engine.interpreter) {
		if(engine.interpreter->runFunction("shutdown",1) == 0) {
			Log::error("Engine::shutdown(): system shutdown function return 0\n");
		}
	}
	EngineSignals::stepDone();
	
	if(engine.threads) {
		engine.threads->stopSound();
		engine.threads->stopJobs();
	}
	EngineSignals::stepDone();
	
	delete engine.interpreter;
	engine.interpreter = nullptr;
	
	delete dialog_message;
	dialog_message = nullptr;
	delete logo;
	logo = nullptr;
	
	delete engine.world;
	engine.world = nullptr;
	delete engine.editor;
	engine.editor = nullptr;
	// its bindings go into the configuration, saved when that is deleted
	delete engine.controls;
	engine.controls = nullptr;
	delete engine.physics;
	engine.physics = nullptr;
	delete engine.visualizer;
	engine.visualizer = nullptr;
	// before the console, which writes the renderer's feature copy back
	delete engine.render;
	engine.render = nullptr;
	delete engine.sound;
	engine.sound = nullptr;
	delete engine.property_manager;
	engine.property_manager = nullptr;
	delete engine.material_manager;
	engine.material_manager = nullptr;
	delete engine.game;
	engine.game = nullptr;
	EngineSignals::stepDone();
	
	delete engine.sound_manager;
	engine.sound_manager = nullptr;
	delete engine.splash;
	engine.splash = nullptr;
	Splash::setFrameFunctions(nullptr,nullptr);
	delete engine.profiler;
	engine.profiler = nullptr;
	delete engine.console;
	engine.console = nullptr;
	// the window's context is still current: the GUI's textures go with it
	delete engine.gui;
	engine.gui = nullptr;
	
	// a host's window stays the host's
	if(engine.app) {
		engine.app->restoreVideoMode();
		if(own_app) delete engine.app;
	}
	engine.app = nullptr;
	own_app = 0;
	EngineSignals::stepDone();
	
	delete engine.render_manager;
	engine.render_manager = nullptr;
	delete engine.config;
	engine.config = nullptr;
	EngineSignals::stepDone();
	delete engine.filesystem;
	engine.filesystem = nullptr;
	delete engine.expression;
	engine.expression = nullptr;
	delete engine.analyzer;
	engine.analyzer = nullptr;
	delete engine.threads;
	engine.threads = nullptr;
	
	SystemProfiler::shutdown();
	SystemInfo::shutdown();
	Simd::shutdown();
	
	args.clear();
	flush_pending();
	messages.clear();
	error_text.clear();
	EngineInterpreter::clearExterns();
	if(engine.engine == this) engine.engine = nullptr;
	initialized = 0;
	
	Memory::info();
	Log::shutdown();
	Memory::shutdown();
	
	EngineSignals::stopWatchdog();
	return 1;
}

/******************************************************************************\
*
* Arguments and paths
*
\******************************************************************************/

/*
 */
int Engine::getNumArgs() const {
	return args.size();
}

const char *Engine::getArg(int num) const {
	return args[num].get();
}

const String &Engine::getAppPath() const {
	return app_path;
}

const String &Engine::getDataPath() const {
	return data_path;
}

const String &Engine::getHomePath() const {
	return home_path;
}

const String &Engine::getSavePath() const {
	return save_path;
}

const String &Engine::getCachePath() const {
	return cache_path;
}

/*
 */
void Engine::setAppPath(const char *path) {
	app_path = path;
	if(app_path.size() == 0 || app_path[app_path.size() - 1] != '/') app_path += '/';
	setDataPath("./");
}

/* The data directory hangs below the program's directory; an absolute
 * name is taken as it is.
 */
void Engine::setDataPath(const char *path) {
	String name;
	if(path[0] != '/') name = app_path;
	name += path;
	if(name.size() == 0 || name[name.size() - 1] != '/') name += '/';
	name += "data/";
	data_path = String::pathname(name.get());
}

void Engine::setSavePath(const char *path) {
	save_path = path;
	if(save_path.size() == 0 || save_path[save_path.size() - 1] != '/') save_path += '/';
}

/*
 */
const char *Engine::getBanner() {
	return "Velmora engine http://velmora.dev/";
}

/*
 */
int Engine::isFirstFrame() const {
	return first_frame;
}

void Engine::setFirstFrame(int first) {
	first_frame = first;
}
