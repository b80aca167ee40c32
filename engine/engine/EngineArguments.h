/* EngineArguments: the engine's command line.
 *
 * Options are words starting with any number of "-" followed by an exact
 * option name; the next argument is the value. Anything else, an unknown
 * option and a trailing option without its value are skipped: nothing on the
 * command line is an error.
 */

#ifndef __VELMORA_ENGINE_ARGUMENTS_H__
#define __VELMORA_ENGINE_ARGUMENTS_H__

#include "base/Base.h"
#include "base/String.h"

class EngineArguments {
	public:
		
		// before the log and the configuration exist: "data_path" sets its
		// console variable, "engine_log" and "engine_config" give the file
		// names (either pointer may be null); names that are absent are left as they are
		static void prescan(int argc,const char *const *argv,String *log_name,String *config_name);
		
		// applies the command line to the engine's console variables;
		// "extern_define" values go to the function given (may be null)
		static void parse(int argc,const char *const *argv,int (*extern_define)(const char*) = nullptr);
		
	private:
		
		// the value of the option at argv[i] and the index of the argument
		// after it, or -1 when argv[i] names no option of the list or has no value
		static int get_option(int argc,const char *const *argv,int i,const char *const *names,int num_names,const char *&value);
};

#endif /* __VELMORA_ENGINE_ARGUMENTS_H__ */
