/* ObjectInterpreter: the object module's binding in one script context.
 *
 * It registers the script class Object, based on the world binding's Node,
 * and the object classes that scripts construct and save, from ObjectDummy
 * and the mesh objects to terrains, billboards, volumes, GUI objects, water
 * and the sky. Surface, bone, layer, buffer, vertex and index numbers are
 * checked before they reach an object.
 * It keeps nothing of its own, so the other operations keep the base's.
 */

#ifndef __VELMORA_OBJECT_INTERPRETER_H__
#define __VELMORA_OBJECT_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API ObjectInterpreter : public EngineInterpreterBase {
		
	public:
		
		// the world binding must come first: Object takes its Node class
		explicit ObjectInterpreter(EngineInterpreter *host);
		~ObjectInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_OBJECT_INTERPRETER_H__ */
