/* DecalInterpreter: the decal module's binding in one script context.
 *
 * It registers the script class Decal, based on the world binding's Node,
 * and the three decal node classes, which scripts construct and save. It
 * keeps nothing of its own, so the other operations keep the base's.
 */

#ifndef __VELMORA_DECAL_INTERPRETER_H__
#define __VELMORA_DECAL_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API DecalInterpreter : public EngineInterpreterBase {
		
	public:
		
		// the world binding must come first: Decal takes its Node class
		explicit DecalInterpreter(EngineInterpreter *host);
		~DecalInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_DECAL_INTERPRETER_H__ */
