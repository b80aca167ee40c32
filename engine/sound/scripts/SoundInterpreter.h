/* SoundInterpreter: the sound module's script binding.
 *
 * Every script host makes one. It registers the library "engine.sound" with
 * the sound root's settings and settings files, and the classes
 * AmbientSource, SoundSource and SoundReverb; the two node classes take the
 * script class Node as their base. Objects made by scripts are saved and
 * restored with the script state.
 */

#ifndef __VELMORA_SOUND_INTERPRETER_H__
#define __VELMORA_SOUND_INTERPRETER_H__

#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API SoundInterpreter : public EngineInterpreterBase {
	public:
		explicit SoundInterpreter(EngineInterpreter *host);
		~SoundInterpreter() override;
		
		static void init(Interpreter *interpreter);
};

#endif /* __VELMORA_SOUND_INTERPRETER_H__ */
