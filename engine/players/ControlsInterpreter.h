/* ControlsInterpreter: the "engine.controls" script library and the
 * controls constants.
 *
 * The functions act on the engine's application controls, looked up at
 * each call, so a script that outlives them gets a script error instead of
 * a stale object. State numbers outside 0..31 change nothing and give 0.
 */

#ifndef __VELMORA_CONTROLS_INTERPRETER_H__
#define __VELMORA_CONTROLS_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API ControlsInterpreter : public EngineInterpreterBase {
		
	public:
		
		explicit ControlsInterpreter(EngineInterpreter *host);
		virtual ~ControlsInterpreter();
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_CONTROLS_INTERPRETER_H__ */
