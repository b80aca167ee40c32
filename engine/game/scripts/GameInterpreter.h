/* GameInterpreter: the "engine.game" and "engine.properties" script
 * libraries, the PROPERTY_* constants and the script class "Property".
 *
 * Everything calls straight into the registry's game, property manager and
 * properties; indexes from scripts are checked here and a bad one raises a
 * script error. Scripts never create or delete a property.
 */

#ifndef __VELMORA_GAME_INTERPRETER_H__
#define __VELMORA_GAME_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API GameInterpreter : public EngineInterpreterBase {
		
	public:
		
		explicit GameInterpreter(EngineInterpreter *host);
		~GameInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_GAME_INTERPRETER_H__ */
