/* RenderInterpreter: the render module's binding in one script context.
 *
 * It registers the render constants, the libraries "engine.render",
 * "engine.visualizer" and "engine.materials", the MATERIAL_* constants and
 * the script class Material. Every function finds its singleton at the call,
 * so a script that outlives the renderer gets a script error, not a stale
 * object. Material values that outlive their material read as null: the
 * material leaves every script table when it dies. It keeps nothing of its
 * own, so the other operations keep the base's.
 */

#ifndef __VELMORA_RENDER_INTERPRETER_H__
#define __VELMORA_RENDER_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API RenderInterpreter : public EngineInterpreterBase {
		
	public:
		
		explicit RenderInterpreter(EngineInterpreter *host);
		~RenderInterpreter() override;
		
		static void init(Interpreter *interpreter);
		
		// parts of init, in registration order
		static void init_render(Interpreter *interpreter);
		static void init_visualizer(Interpreter *interpreter);
		static void init_materials(Interpreter *interpreter);
		static void init_material_class(Interpreter *interpreter);
};

#endif /* __VELMORA_RENDER_INTERPRETER_H__ */
