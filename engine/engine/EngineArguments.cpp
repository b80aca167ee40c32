/* EngineArguments: the start-up pre-scan and the command-line parser.
 */

#include <string.h>

#include "engine/EngineArguments.h"
#include "engine/EngineSettings.h"

/*
 */
int EngineArguments::get_option(int argc,const char *const *argv,int i,const char *const *names,int num_names,const char *&value) {
	const char *arg = argv[i];
	// A null entry is refused here before its first character is read.
	if(arg == nullptr || arg[0] != '-') return -1;
	while(*arg == '-') arg++;
	// The index returned is a position in names, not in argv, and callers compare it with their
	// own enum.
	for(int j = 0; j < num_names; j++) {
		if(strcmp(arg,names[j]) != 0) continue;
		// a trailing option has no value: only it is skipped
		if(i + 1 >= argc || argv[i + 1] == nullptr) return -1;
		// Only the pointer into argv is handed out. The value may itself start with "-", so
		// "-video_app -1" yields "-1".
		value = argv[i + 1];
		return j;
	}
	return -1;
}

/*
 */
void EngineArguments::prescan(int argc,const char *const *argv,String *log_name,String *config_name) {
	// The order must match names below, since get_option returns a plain index: "engine_log" at 1
	// is ENGINE_LOG.
	enum {
		DATA_PATH = 0,
		ENGINE_LOG,
		ENGINE_CONFIG,
		NUM_OPTIONS,
	};
	static const char *const names[NUM_OPTIONS] = { "data_path", "engine_log", "engine_config" };
	
	// The loop starts at 1 because argv[0] conventionally holds the program name.
	if(argv == nullptr) return;
	for(int i = 1; i < argc; i++) {
		const char *value = nullptr;
		int option = get_option(argc,argv,i,names,NUM_OPTIONS,value);
		if(option < 0) continue;
		// Steps over the value: an option at 1 with its value at 2 makes the loop continue at 3.
		i++;
		if(option == DATA_PATH) data_path.set(String(value));
		else if(option == ENGINE_LOG && log_name) *log_name = value;
		else if(option == ENGINE_CONFIG && config_name) *config_name = value;
	}
}

/*
 */
void EngineArguments::parse(int argc,const char *const *argv,int (*extern_define)(const char*)) {
	// A new option needs its entry at the same position in names, and a case in the switch. An
	// entry left out at the end would be a null pointer passed to strcmp.
	enum {
		DATA_PATH = 0,
		VIDEO_APP,
		SOUND_APP,
		ENGINE_LOG,
		ENGINE_CONFIG,
		SYSTEM_SCRIPT,
		CONSOLE_COMMAND,
		VIDEO_MODE,
		VIDEO_MULTISAMPLE,
		VIDEO_FULLSCREEN,
		VIDEO_VSYNC,
		VIDEO_WIDTH,
		VIDEO_HEIGHT,
		VIDEO_REFRESH,
		VIDEO_GAMMA,
		EXTERN_DEFINE,
		NUM_OPTIONS,
	};
	static const char *const names[NUM_OPTIONS] = {
		"data_path", "video_app", "sound_app", "engine_log", "engine_config",
		"system_script", "console_command", "video_mode", "video_multisample",
		"video_fullscreen", "video_vsync", "video_width", "video_height",
		"video_refresh", "video_gamma", "extern_define",
	};
	
	if(argv == nullptr) return;
	for(int i = 1; i < argc; i++) {
		const char *value = nullptr;
		int option = get_option(argc,argv,i,names,NUM_OPTIONS,value);
		if(option < 0) continue;
		i++;
		switch(option) {
			// Options are applied as they are met, so a repeated one ends with its last value.
			case DATA_PATH: data_path.set(String(value)); break;
			case VIDEO_APP: video_app.set(String(value)); break;
			case SOUND_APP: sound_app.set(String(value)); break;
			// the pre-scan took these
			case ENGINE_LOG: break;
			case ENGINE_CONFIG: break;
			case SYSTEM_SCRIPT: system_script.set(String(value)); break;
			case CONSOLE_COMMAND: console_command.set(String(value)); break;
			case VIDEO_MODE: video_mode.set(String::atoi(value)); break;
			case VIDEO_MULTISAMPLE: video_multisample.set(String::atoi(value)); break;
			case VIDEO_FULLSCREEN: video_fullscreen.set(String::atoi(value)); break;
			case VIDEO_VSYNC: video_vsync.set(String::atoi(value)); break;
			case VIDEO_WIDTH: video_width.set(String::atoi(value)); break;
			case VIDEO_HEIGHT: video_height.set(String::atoi(value)); break;
			case VIDEO_REFRESH: video_refresh.set(String::atoi(value)); break;
			case VIDEO_GAMMA: video_gamma.set(String::atof(value)); break;
			// Called once per occurrence, in command-line order, with the result ignored. Without
			// a function the value is still consumed.
			case EXTERN_DEFINE: if(extern_define) extern_define(value); break;
		}
	}
}
