/* LightInterpreter: the light module's binding in one script context.
 *
 * It registers the script class Light, based on the world binding's Node,
 * and the five light node classes; scripts construct and save the latter.
 * It keeps nothing of its own, so the other operations keep the base's.
 */

#ifndef __VELMORA_LIGHT_INTERPRETER_H__
#define __VELMORA_LIGHT_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API LightInterpreter : public EngineInterpreterBase {
		
	public:
		
		// the world binding must come first: Light takes its Node class
		explicit LightInterpreter(EngineInterpreter *host);
		~LightInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_LIGHT_INTERPRETER_H__ */
