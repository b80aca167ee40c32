/* Expression: a script text compiled into the running interpreter and
 * evaluated on demand with up to four named arguments.
 *
 * The code, the record and the variables belong to the interpreter; the
 * object owns only the right to remove its record, which it does when it
 * is destroyed.
 */

#ifndef __VELMORA_LIBRARY_EXPRESSION_H__
#define __VELMORA_LIBRARY_EXPRESSION_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "script/Variable.h"

class Interpreter;
class Stream;

/*
 */
class VELMORA_API Expression {
		
	public:
		
		// an empty object for the state reader
		Expression();
		// names: the argument names, comma-separated, in the order run assigns them
		Expression(const char *source,const char *names);
		virtual ~Expression();
		
		Variable run_0();
		Variable run_1(const Variable &a);
		Variable run_2(const Variable &a,const Variable &b);
		Variable run_3(const Variable &a,const Variable &b,const Variable &c);
		Variable run_4(const Variable &a,const Variable &b,const Variable &c,const Variable &d);
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		inline Interpreter *getInterpreter() const { return interpreter; }
		inline int getIndex() const { return index; }
		inline int getNumNames() const { return names.size(); }
		inline const char *getName(int num) const { return names[num].get(); }
		
	private:
		
		Expression(const Expression&) = delete;
		Expression &operator=(const Expression&) = delete;
		
		Variable run(int num,const Variable **arguments);
		
		Interpreter *interpreter;
		int index;
		Vector<String> names;
};

// registers the script class "Expression" in an interpreter
VELMORA_API void InterpreterLibraryExpressionClass(Interpreter *interpreter);

#endif /* __VELMORA_LIBRARY_EXPRESSION_H__ */
