/* FileSystemInterpreter: the "engine.filesystem" script library.
 *
 * Data files, mounted packages, name resolution and the background loader's
 * queue, for scripts. The functions work on the registry's file system at
 * the time of the call and keep no state of their own.
 */

#ifndef __VELMORA_FILE_SYSTEM_INTERPRETER_H__
#define __VELMORA_FILE_SYSTEM_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API FileSystemInterpreter : public EngineInterpreterBase {
		
	public:
		
		// registers the library in the host's interpreter
		explicit FileSystemInterpreter(EngineInterpreter *host);
		~FileSystemInterpreter() override;
		
		// the library in any interpreter
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_FILE_SYSTEM_INTERPRETER_H__ */
