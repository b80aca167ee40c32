/* ControlsInterpreter: the "engine.controls" script library and the
 * controls constants.
 *
 * The functions act on the engine's application controls, looked up at
 * each call, so a script that outlives them gets a script error instead of
 * a stale object. State numbers outside 0..31 change nothing and give 0.
 * Each script host may name script functions that see every key and button
 * event first; an int result other than 0 swallows the event.
 */

#ifndef __VELMORA_CONTROLS_INTERPRETER_H__
#define __VELMORA_CONTROLS_INTERPRETER_H__

#include "base/String.h"
#include "base/Vector.h"
#include "script/EngineInterpreterBase.h"

class Interpreter;

/*
 */
class VELMORA_API ControlsInterpreter : public EngineInterpreterInstance<ControlsInterpreter> {
		
	public:
		
		explicit ControlsInterpreter(EngineInterpreter *host);
		~ControlsInterpreter() override;
		
		static void init(Interpreter *interpreter);
		
		// an empty or null name switches that callback off
		void set_key_press_callback(const char *name);
		void set_key_release_callback(const char *name);
		void set_button_press_callback(const char *name);
		void set_button_release_callback(const char *name);
		
		int run_key_press_callback(unsigned int key) const;
		int run_key_release_callback(unsigned int key) const;
		int run_button_press_callback(int button) const;
		int run_button_release_callback(int button) const;
		
		// offer the event to every host that named a callback, in the order
		// they first did; 1 when one of them swallowed it
		static int key_press(unsigned int key);
		static int key_release(unsigned int key);
		static int button_press(int button);
		static int button_release(int button);
		
	private:
		
		void set_callback(String &callback,const char *name);
		int run_callback(const String &callback,int code) const;
		
		String button_press_callback;
		String button_release_callback;
		String key_press_callback;
		String key_release_callback;
		
		static Vector<ControlsInterpreter*> interpreters;
};

#endif /* __VELMORA_CONTROLS_INTERPRETER_H__ */
