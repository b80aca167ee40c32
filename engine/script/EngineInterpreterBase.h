/* EngineInterpreterBase: the base of every engine module's binding object.
 *
 * A script host (EngineInterpreter) owns one interpreter and one binding object
 * per module that exposes an API to scripts. The host tells each object when its
 * interpreter is entered and left, cleared, run, saved and restored; the
 * defaults do nothing and report success.
 *
 * EngineInterpreterInstance<T>: static binding functions of module T find the
 * object of the running interpreter on top of a per-module stack, which begin()
 * and end() keep in step with the nesting of interpreter entries.
 */

#ifndef __VELMORA_ENGINE_INTERPRETER_BASE_H__
#define __VELMORA_ENGINE_INTERPRETER_BASE_H__

#include "base/Base.h"

class Stream;
class EngineInterpreter;

/*
 */
class VELMORA_API EngineInterpreterBase {
		
	public:
		
		explicit EngineInterpreterBase(EngineInterpreter *interpreter = nullptr) : engine_interpreter(interpreter) { }
		virtual ~EngineInterpreterBase() { }
		
		virtual void clear() { }
		virtual void begin() { }
		virtual void end() { }
		virtual int run() { return 1; }
		virtual int run(const Stream &stream) { (void)stream; return 1; }
		virtual int loadWorld() { return 1; }
		virtual int saveWorld() { return 1; }
		virtual int saveState(const Stream &stream) { (void)stream; return 1; }
		virtual int restoreState(const Stream &stream) { (void)stream; return 1; }
		
		// the script host that created the object
		EngineInterpreter *getEngineInterpreter() const { return engine_interpreter; }
		
	private:
		
		EngineInterpreterBase(const EngineInterpreterBase&) = delete;
		EngineInterpreterBase &operator=(const EngineInterpreterBase&) = delete;
		
		EngineInterpreter *engine_interpreter;
};

/*
 */
template <class T> class EngineInterpreterInstance : public EngineInterpreterBase {
		
	public:
		
		enum {
			STACK_SIZE = 32,
		};
		
		explicit EngineInterpreterInstance(EngineInterpreter *interpreter = nullptr) : EngineInterpreterBase(interpreter) { }
		~EngineInterpreterInstance() override { }
		
		// Entries past the stack are still counted, so that end() stays paired,
		// but they are not stored: get() then answers null rather than reading
		// past the array.
		void begin() override {
			if(depth >= 0 && depth < STACK_SIZE) stack[depth] = this;
			depth++;
		}
		void end() override {
			if(depth > 0) depth--;
		}
		
		// the module object of the running interpreter, null outside any entry
		static T *get() {
			if(depth <= 0 || depth > STACK_SIZE) return nullptr;
			return static_cast<T*>(stack[depth - 1]);
		}
		static int getDepth() { return depth; }
		
		static EngineInterpreterInstance<T> *stack[STACK_SIZE];
		static int depth;
};

template <class T> EngineInterpreterInstance<T> *EngineInterpreterInstance<T>::stack[EngineInterpreterInstance<T>::STACK_SIZE];
template <class T> int EngineInterpreterInstance<T>::depth = 0;

#endif /* __VELMORA_ENGINE_INTERPRETER_BASE_H__ */
