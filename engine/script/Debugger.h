/* Debugger: an interactive debugger of one interpreter on the terminal.
 *
 * A host attaches it with Interpreter::setDebugger; the virtual machine then
 * stops at every `break` instruction (the `breakpoint;` statement) and calls
 * run() with the scope of the statement and its address. run() reads
 * commands with line editing, history and name completion until the user
 * types "run". The commands only read: they show the value stack, the
 * disassembly from the breakpoint, the names visible there and the contents
 * of variables, arrays and script objects.
 *
 * When standard input is not a terminal every breakpoint passes silently.
 * The terminal gets its settings back on every way out of run(), also when
 * a command fails with a script error or the input ends.
 */

#ifndef __VELMORA_DEBUGGER_H__
#define __VELMORA_DEBUGGER_H__

#include "base/Base.h"
#include "base/Set.h"
#include "base/String.h"
#include "base/Terminal.h"
#include "base/Vector.h"

class Interpreter;
class Variable;
class NameSpace;

/*
 */
class VELMORA_API Debugger {
		
	public:
		
		explicit Debugger(Interpreter *interpreter);
		virtual ~Debugger();
		
		Interpreter *getInterpreter() const { return interpreter; }
		
		// breakpoints still to pass without stopping
		int getSkip() const { return skip; }
		
		// one stop at a breakpoint of the scope, at the code address
		void run(int scope,int address);
		
		// completion candidates of the terminal: the visible names starting
		// with the first length characters of text, in ascending order
		void get_completion(const char *text,int length,Vector<String> &candidates);
		
		// commands; argv[0] is the command word
		void do_help(int scope,int argc,const char *const *argv) const;
		void do_stack(int scope,int argc,const char *const *argv) const;
		void do_calls(int scope,int argc,const char *const *argv) const;
		void do_dasm(int scope,int argc,const char *const *argv) const;
		void do_info(int scope,int argc,const char *const *argv) const;
		void do_list(int scope,int argc,const char *const *argv) const;
		
		// one path: a name, then any chain of [key] and .member parts
		void info(int scope,const char *path) const;
		void info_variable(const Variable &value,const char *rest) const;
		void info_user_array(int array,const char *rest) const;
		void info_user_class(int class_id,int object,int instance,const char *rest) const;
		
		// ascending order of String's less-than
		
	private:
		
		Debugger(const Debugger&) = delete;
		Debugger &operator=(const Debugger&) = delete;
		
		NameSpace *get_namespace(int scope) const;
		void collect_names(int scope);
		// 1 when the command was run
		int run_command(int scope,const char *line);
		
		Terminal *terminal;
		Interpreter *interpreter;
		int skip;
		int address;
		Set<String> names;
};

#endif /* __VELMORA_DEBUGGER_H__ */
