/* Engine: the engine's console commands and screenshots.
 *
 * Script reloads and screenshots are slow one-off work on the main thread:
 * the frame timing is paused around them.
 */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Dir.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineSettings.h"
#include "engine/VideoMode.h"
#include "filesystem/FileSave.h"
#include "filesystem/FileSystem.h"
#include "image/Image.h"
#include "render/Render.h"

static const char *engine_screenshot_extensions[] = { ".tga", ".dds", ".png", ".jpg" };

enum {
	NUM_SCREENSHOT_EXTENSIONS = 4,
	NUM_SCREENSHOTS = 65536,
};

/*
 */
static void engine_memory_info() {
	Memory::info();
}

static void engine_memory_dump() {
	Memory::dump();
}

void Engine::add_commands() {
	Console *console = engine.console;
	console->addCommand("quit","quit from engine",new ConsoleCommand_<Engine>(this,&Engine::quit));
	console->addCommand("system_reload","reload system script",new ConsoleCommand_<Engine>(this,&Engine::system_reload));
	console->addCommand("system_analyze","analyze system script",new ConsoleCommand_Args<Engine>(this,&Engine::system_analyze));
	console->addCommand("system_disassemble","disassemble system script",new ConsoleCommand_Args<Engine>(this,&Engine::system_disassemble));
	console->addCommand("video_grab","create screenshot",new ConsoleCommand_Args<Engine>(this,&Engine::video_grab));
	VideoMode::addCommand(console);
	console->addCommand("state_save","save world state (quicksave by default)",new ConsoleCommand_Args<Engine>(this,&Engine::state_save));
	console->addCommand("state_restore","restore world state (quicksave by default)",new ConsoleCommand_Args<Engine>(this,&Engine::state_restore));
	console->addCommand("memory_info","print memory information",MakeConsoleCommand(&engine_memory_info));
	console->addCommand("memory_dump","print memory dump",MakeConsoleCommand(&engine_memory_dump));
}

/******************************************************************************\
*
* System script
*
\******************************************************************************/

/*
 */
void Engine::system_reload() {
	if(engine.interpreter == nullptr) return;
	if(engine.app) engine.app->stopFps();
	if(engine.interpreter->runFunction("shutdown",1) == 0) {
		Log::error("Engine::system_reload(): system shutdown function return 0\n");
	}
	engine.interpreter->clear();
	load_system_script("system_reload");
	if(engine.app) engine.app->startFps();
}

void Engine::system_analyze(int argc,char **argv) {
	if(engine.interpreter) engine.interpreter->analyze((argc > 1) ? argv[1] : nullptr);
}

void Engine::system_disassemble(int argc,char **argv) {
	if(engine.interpreter) engine.interpreter->disassemble((argc > 1) ? argv[1] : nullptr);
}

/******************************************************************************\
*
* Screenshots
*
\******************************************************************************/

/* Nothing happens until the next swap step, after the frame is drawn.
 */
void Engine::video_grab(int argc,char **argv) {
	grab_request = 1;
	if(argc > 1) grab_name = argv[1];
	else grab_name.clear();
}

/* An empty picture whose writer was killed before its picture was in place
 * (its temporary file names a process that is gone) gives its number back;
 * a live copy's claim and its temporary file are left alone.
 */
static int engine_screenshot_abandoned(const char *name) {
	struct stat st;
	if(::stat(name,&st) != 0 || S_ISREG(st.st_mode) == 0 || st.st_size != 0) return 0;
	if(FileSave::removeLeftovers(name) == 0) return 0;
	if(::stat(name,&st) != 0 || st.st_size != 0) return 0;
	return (::unlink(name) == 0);
}

/* A free number is claimed by making its file, not only found free: another
 * copy of the program on the same folder then goes on to the next one.
 */
int Engine::getScreenshotName(String &name) {
	String directory = save_path;
	directory += "screenshots/";
	if(grab_name.size()) {
		name = directory;
		name += grab_name;
		grab_name.clear();
		return 0;
	}
	int extension = video_extension.get();
	if(extension < 0 || extension >= NUM_SCREENSHOT_EXTENSIONS) extension = 0;
	String base;
	for(int i = 0; i < NUM_SCREENSHOTS; i++) {
		char number[16];
		snprintf(number,sizeof(number),"%05d",i);
		base = directory;
		base += number;
		int taken = 0;
		for(int j = 0; j < NUM_SCREENSHOT_EXTENSIONS && taken == 0; j++) {
			String file = base;
			file += engine_screenshot_extensions[j];
			taken = Dir::isFile(file.get());
			if(taken && engine_screenshot_abandoned(file.get())) taken = 0;
		}
		if(taken == 0) {
			name = base;
			name += engine_screenshot_extensions[extension];
			int fd = ::open(name.get(),O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,0666);
			if(fd >= 0) {
				::close(fd);
				return 1;
			}
			// taken since it was looked at; a folder that can't take it
			// fails the save, which says so
			if(errno != EEXIST) return 0;
		}
	}
	// every number is taken
	name = base;
	return 0;
}

/* The frame is read back through the renderer; a frame that cannot be read
 * is reported and the request dropped.
 */
void Engine::write_screenshot() {
	if(engine.app) engine.app->stopFps();
	Image image;
	int ret = (engine.render) ? engine.render->getScreenshot(image) : 0;
	String directory = save_path;
	directory += "screenshots/";
	Dir::mkdir(directory.get());
	// a given name stays inside the screenshots directory
	if(grab_name.size() && FileSystem::isSafeName(grab_name.get()) == 0) {
		Log::error("Engine::video_grab(): bad screenshot name \"%s\"\n",grab_name.get());
		grab_name.clear();
		ret = 0;
	} else {
		String name;
		int claimed = getScreenshotName(name);
		if(ret == 0) {
			Log::error("Engine::video_grab(): can't get screenshot \"%s\"\n",name.get());
		} else {
			Log::message("Saving %s\n",name.get());
			ret = image.save(name.get());
		}
		// an empty claim gives its number back
		if(ret == 0 && claimed) ::unlink(name.get());
	}
	if(engine.app) engine.app->startFps();
	grab_request = 0;
}
