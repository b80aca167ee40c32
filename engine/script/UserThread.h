/* UserThread: a script thread, a coroutine that runs one function with its
 * own copy of the function's local variables.
 *
 * The thread statement makes one from the value stack; its first run comes
 * after the call by name or the resumption of waits that made it, and from
 * then on it lives in the interpreter's waits list until its function
 * returns. Interpreter::runWaits (UserThread.cpp) resumes the waits list.
 */

#ifndef __VELMORA_USER_THREAD_H__
#define __VELMORA_USER_THREAD_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "script/Variable.h"

class Stream;
class Interpreter;
class NameSpace;

/*
 */
class UserThread : public Allocator<UserThread,64> {
		
	public:
		
		// an empty thread for the state reader
		UserThread();
		// takes the arguments of the function (first on top) from the value stack
		explicit UserThread(int function);
		virtual ~UserThread();
		
		inline Interpreter *getInterpreter() const { return interpreter; }
		inline int getFunction() const { return function; }
		inline int getAddress() const { return address; }
		inline const Vector<Variable> &getArguments() const { return arguments; }
		inline const Vector<Variable> &getLocals() const { return locals; }
		
		// swap the thread's locals into the function's variables and back; the
		// function's own values wait on the value stack in between
		int push() const;
		int pop();
		
		// the first run, given the thread's number in the table
		void run(int number);
		
		void saveState(const Stream &stream) const;
		void restoreState(const Stream &stream);
		
	private:
		
		UserThread(const UserThread&) = delete;
		UserThread &operator=(const UserThread&) = delete;
		
		NameSpace *get_body() const;
		
		Interpreter *interpreter;
		int function;
		int address;
		Vector<Variable> arguments;
		Vector<Variable> locals;
};

#endif /* __VELMORA_USER_THREAD_H__ */
