/* PlayerInterpreter: the camera node script classes.
 *
 * "Player" on the script "Node" class, the constructible kinds with their
 * saved states, the contact wrappers (an index outside the list raises a
 * script error), and "engine.game.setPlayer"/"getPlayer".
 */

#ifndef __VELMORA_PLAYER_INTERPRETER_H__
#define __VELMORA_PLAYER_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API PlayerInterpreter : public EngineInterpreterBase {
		
	public:
		
		explicit PlayerInterpreter(EngineInterpreter *host);
		~PlayerInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_PLAYER_INTERPRETER_H__ */
