/* Interpreter: one compiled script and everything needed to run it.
 *
 * The object holds the registry of native bindings (InterpreterRegistry.cpp),
 * the preprocessor with its defines, the compiled program, the value stack of
 * the virtual machine and the stack of run states. Exactly one interpreter is
 * current at a time; values and bindings consult it through get().
 *
 * Script errors are C-string exceptions raised by error(); only the native
 * entry points catch them (they bracket their work with push_state/pop_state).
 */

#ifndef __VELMORA_INTERPRETER_H__
#define __VELMORA_INTERPRETER_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Parser.h"
#include "base/Set.h"
#include "base/Stack.h"
#include "base/String.h"
#include "base/TypeInfo.h"
#include "base/Vector.h"
#include "script/BindingRegistry.h"
#include "script/CompilerState.h"
#include "script/MachineCaches.h"
#include "script/ScriptProgram.h"

class Variable;
class NameSpace;
class UserArray;
class UserClass;
class UserThread;
class ExternFunctionBase;
class ExternVariableBase;
class ExternClassBase;
class Analyzer;		// profiler
class Debugger;		// debugger
class Stream;

/*
 */
class VELMORA_API Interpreter {
		
	public:
		
		enum {
			STACK_SIZE = 1024,		// value slots of the virtual machine
			NUM_STATES = 128,		// nested runs
		};
		
		// one registered binding; the interpreter owns the object
		typedef BindingRegistry::ExternVariable ExternVariable;
		typedef BindingRegistry::ExternFunction ExternFunction;
		typedef BindingRegistry::ExternClass ExternClass;
		
		// one active run
		struct State {
			Interpreter *interpreter;	// current interpreter before the run
			int thread;					// script thread being run, -1 for none
			int wait;					// the run executed a wait
		};
		
		Interpreter();
		virtual ~Interpreter();
		
		// current interpreter
		static Interpreter *get() { return interpreter; }
		static Interpreter *set(Interpreter *i) { interpreter = i; return i; }
		
		// run states
		void push_state();
		void pop_state();
		int getNumStates() const { return states.size(); }
		State &getState() { return states.top(); }
		const State &getState() const { return states.top(); }
		
		// value stack
		Variable *pushStack();
		Variable *pushStack(const Variable &value);
		Variable *popStack();
		Variable *topStack();
		int getStack() const { return depth; }
		// the slot at a depth, for stack dumps and tests; not range-tested
		Variable &getStackSlot(int index);
		
		// the value stack from the top down, and the call-stack list
		String stackDump() const;
		String callStack() const;
		
		// errors
		static void error(const char *format,...) VELMORA_PRINTF(1,2) VELMORA_NORETURN;
		void get_error(const char *message);
		
		// defines of the preprocessor
		void setDefine(const char *name,const char *value,const char *arguments);
		void setDefines(const char *list);
		void removeDefine(const char *name);
		void clearDefines();
		int isDefined(const char *name) const;
		
		const char *getVersion() const { return "2.31"; }
		
		// empties the compiled program; bindings and defines stay
		void clear();
		void garbage_collector();
		
		// name test of the compiler
		static int is_name(const char *text);
		
		// user-class objects; without a loaded program there are none, so the
		// hooks do nothing and lookups find nothing
		void *get_user_class_object(int class_id,int object,int instance) const;
		String get_user_class_name(int class_id) const;
		void user_class_grab(int class_id,int object,int instance) const;
		void user_class_release(int class_id,int object,int instance) const;
		// the user class of an index of the class table, null when none
		UserClass *get_user_class_at(int index) const;
		Variable user_class_operator(int class_id,int op,const Variable &a,const Variable &b);
		Variable user_class_operator(int class_id,int op,const Variable &a,const Variable &b,const Variable &c);
		
		// script arrays for native code: an array argument arrives as its id;
		// an id outside the table raises a script error instead of reading past it
		Vector<Variable> &getArrayVector(int id);
		Map<Variable,Variable> &getArrayMap(int id);
		int isArrayVector(int id) const;
		int isArrayMap(int id) const;
		
		// registered libraries
		void addExternLibrary(const char *name);
		int is_extern_library(const char *name) const;
		
		// registered functions
		void addExternFunction(const char *name,ExternFunctionBase *function);
		int get_extern_function(const char *name,int count) const;
		int is_extern_function(const char *name) const;
		ExternFunctionBase *getExternFunction(const char *name,int count) const;
		int getNumExternFunctions() const { return registry.functions.size(); }
		ExternFunctionBase *get_extern_function_binding(int id) const { return registry.functions[id].function; }
		const char *get_extern_function_name(int id) const { return registry.functions[id].name.get(); }
		
		// registered variables and constants
		void addExternVariable(const char *name,ExternVariableBase *variable);
		int get_extern_variable(const char *name) const;
		int is_extern_variable(const char *name) const;
		ExternVariableBase *getExternVariable(const char *name) const;
		int getNumExternVariables() const { return registry.variables.size(); }
		ExternVariableBase *get_extern_variable_binding(int id) const { return registry.variables[id].variable; }
		const char *get_extern_variable_name(int id) const { return registry.variables[id].name.get(); }
		
		// registered classes; the index is the class id of bound-class values
		void addExternClass(const char *name,ExternClassBase *binding);
		int get_extern_class(const char *name) const;
		int is_extern_class(const char *name) const;
		ExternClassBase *getExternClass(const char *name) const;
		ExternClassBase *getExternClass(int id) const;
		const char *getExternClassName(int id) const;
		int findExternClass(const char *name) const;
		int findExternClass(const TypeInfo &type) const;
		int getNumExternClasses() const { return registry.classes.size(); }
		
		// prototypes of every binding
		String getExternInfo() const;
		
		// Frees every slot and constructed entry of a native object in every
		// class binding of every interpreter, without deleting the object: values
		// that refer to it read as null afterwards. Native code calls it before it
		// destroys an object that scripts may hold; the bindings call it before
		// they delete one.
		static void removeExternObject(const void *object);
		
		// virtual machine
		
		enum {
			NUM_FRAMES = 128,		// call frames of one run
		};
		
		// code words; addresses are word indexes (opcodes in script/Bytecode.h)
		void emit(int a) { program.code.append(a); }
		void emit(int a,int b) { program.code.append(a); program.code.append(b); }
		void emit(int a,int b,int c) { program.code.append(a); program.code.append(b); program.code.append(c); }
		void emit(int a,int b,int c,int d) { program.code.append(a); program.code.append(b); program.code.append(c); program.code.append(d); }
		void emit(int a,int b,int c,int d,int e) { program.code.append(a); program.code.append(b); program.code.append(c); program.code.append(d); program.code.append(e); }
		int get_code_size() const { return program.code.size(); }
		int get_code(int address) const { return program.code[address]; }
		void set_code(int address,int value) { program.code[address] = value; vm.decoded.clear(); }
		int get_size(int opcode) const;
		
		// listings; errors are logged and the text so far returned
		String disassemble(int from,int to) const;
		String disassemble() const;
		
		// profiler and debugger, attached by a host and null otherwise; the
		// machine then pays one test per call, return and breakpoint. An
		// attached one is detached by its destructor and must go before the
		// interpreter.
		void setAnalyzer(Analyzer *a) { analyzer = a; }
		Analyzer *getAnalyzer() const { return analyzer; }
		void setDebugger(Debugger *d) { debugger = d; }
		Debugger *getDebugger() const { return debugger; }
		// the text of the engine's analysis; measurements come from an Analyzer
		String analyze() const { return String("this binary is built without analyzer\n"); }
		
		// runs from the address until the outermost call returns or waits
		void run(int address);
		
		// calls from native code
		Variable runFunction(const char *name);
		Variable runFunction(const char *name,int count,const char *types,...);
		Variable runFunction(const char *name,int count,const char *types,va_list arguments);
		int isFunction(const char *name,int count);
		Variable getVariable(const char *name) const;
		void setVariable(const char *name,const Variable &value);
		Variable user_class_constructor(int class_id,int count);
		
		// names of storage slots and opcodes, for listings and reports
		String get_variable_name(int index) const;
		int get_variable_id(int index) const;
		static const char *get_opcode_name(int opcode);
		
		// pairs of (address, thread) of suspended code with -1 after each group
		const Vector<int> &get_waits() const { return program.waits; }
		
		// threads (UserThread.cpp)
		
		// resumes the suspended code and starts new threads, once a frame;
		// 0 when a script error was reported
		int runWaits();
		int getNumThreads() const { return program.threads.size(); }
		UserThread *getThread(int number) const { return program.threads[number]; }
		
		// expressions (InterpreterExpression.cpp)
		
		// a text compiled into the running program (ScriptProgram.h)
		typedef ScriptProgram::Expression Expression;
		
		// the index of the new entry, -1 after a logged compile error
		int addExpression(const char *text);
		// the value of the expression, integer 0 after a reported error
		Variable runExpression(int index);
		void removeExpression(int index);
		void setExpressionVariable(int index,const char *name,const Variable &value);
		Variable getExpressionVariable(int index,const char *name) const;
		int getNumExpressions() const { return program.expressions.size(); }
		const Expression &getExpression(int index) const { return program.expressions[index]; }
		
		// optimiser (Optimizer.cpp): peephole passes over the code from an
		// address; every rewrite keeps the length and the addresses of the code
		void optimize(int from);
		void optimize_math(int from);
		void optimize_arrays(int from);
		void optimize_functions(int from);
		void optimize_nops(int from,int to);
		// load runs the passes unless switched off (kept for comparisons)
		void setOptimize(int enable) { optimize_enabled = enable; }
		int getOptimize() const { return optimize_enabled; }
		
	private:
		
		int optimize_enabled = 1;
		void optimize_targets(Vector<unsigned char> &targets) const;
		const Vector<unsigned char> &optimize_targets_table(Vector<unsigned char> &own) const;
		int optimize_is_overridden(int class_id,int function_id) const;
		// one instruction of the array and of the call pass: whether the
		// array pass fused it with its previous one, the call pass's next address
		int optimize_array_access(int previous_opcode,int previous,int address,const Vector<unsigned char> &targets);
		int optimize_call(int address,int next,const Vector<unsigned char> &targets);
		void optimize_arrays_and_functions(int from);
		void optimize_nops(int from,int to,const Vector<unsigned char> &targets);
		
	public:
		
		// compiler (InterpreterLoad.cpp, Compiler*.cpp; scopes in NameSpace.h)
		
		// compiles or restores a script and runs its top-level code; 0 on failure,
		// which is logged and leaves the interpreter cleared
		int load(const char *name,const char *cache);
		
		// state (InterpreterState.cpp): the compiled program and its run-time
		// data as one binary section; the snake_case forms carry no script
		// hooks and are what the compiled-script cache holds
		enum {
			STATE_MAGIC = 0x32333269,	// "i232"
			CACHE_MAGIC = 0x31637376,	// "vsc1"
			CACHE_HEADER_SIZE = 20,
		};
		int save_state(const Stream &stream);
		int restore_state(const Stream &stream);
		int saveState(const Stream &stream);
		int restoreState(const Stream &stream);
		// the cache file: its magic, the compiler that made it, the code options
		// (bit 0: optimised), the length and CRC-32 of the preprocessed text,
		// then the state
		int save_cache(const char *name,int length,unsigned int crc);
		// 1 when this compiler made the cache (magic and identity), with the
		// options and the text it was made from; the state follows
		int read_cache_header(const Stream &stream,unsigned int &options,int &length,unsigned int &crc) const;
		unsigned int get_cache_options() const { return (optimize_enabled) ? 1 : 0; }
		// a hash of the script compiler's sources, taken when the engine was built
		static unsigned int getCompilerIdentity();
		
		NameSpace *getGlobalNameSpace() const { return program.global_namespace; }
		int getNumNameSpaces() const { return program.namespaces.size(); }
		NameSpace *getNameSpace(int id) const { return program.namespaces[id]; }
		int getNumConstants() const { return program.constants.size(); }
		const Variable &getConstant(int index) const;
		int getNumVariables() const { return program.variables.size(); }
		Variable &get_variable(int index);
		int get_parse_position() const { return compiler.position; }
		
		// source readers: each returns the characters it consumed
		int read_name(const char *text,String &out) const;
		int expect_name(const char *text,const char *name) const;
		int expect_symbol(const char *text,int symbol) const;
		int get_symbol(const char *text) const;
		int skip_spaces(const char *text) const;
		int read_block(const char *text,String &out,char open,char close) const;
		int read_area(const char *text,String &out) const;
		int read_constant(const char *text,String &out) const;
		int read_string(const char *text,String &out) const;
		int get_num_args(const char *text) const;
		int is_label(const char *word) const;
		
		// declaration scan, enumerations
		void parse_prototype(int pass,const char *text,NameSpace *ns);
		// a class and a namespace the scan steps into
		int parse_prototype_class(int pass,const char *text,const char *saved_text,int saved_offset,NameSpace *ns);
		int parse_prototype_namespace(int pass,const char *text,const char *saved_text,int saved_offset,NameSpace *ns);
		void parse_prototype_body(int pass,const String &block,const char *begin,const char *saved_text,int saved_offset,NameSpace *body);
		void parse_enum(const char *text,NameSpace *ns);
		
		// declarations
		// source: where the group of args lies in the statement list being
		// compiled, nullptr when args comes from elsewhere
		void parse_function_prototype(const char *name,const char *args,const char *body,NameSpace *ns,const char *source = nullptr);
		void parse_user_class_prototype(const char *name,const char *base,const char *body,NameSpace *ns);
		void parse_function_begin(int function,const char *args,NameSpace *ns);
		void parse_function_end(int function,const char *args,NameSpace *ns);
		void parse_user_class(int class_id,const char *text,NameSpace *ns);
		
		// expressions
		void parse_expression(const char *text,NameSpace *ns);
		Variable parse_expression_constant(const char *text);
		int get_priority(int code) const;
		int get_difference(int code) const;
		int get_swizzle(const char *text) const;
		int is_builtin_type(const char *name) const;
		int get_builtin_type(const char *name) const;
		
		// operands, calls and constructors
		void parse_args(int count,const char *args,const char *descriptor,NameSpace *ns);
		void parse_function(const char *name,const char *args,NameSpace *ns);
		void parse_function_dynamic(int opcode,const char *args,NameSpace *ns);
		void parse_class_function_dynamic_begin(const char *args,NameSpace *ns);
		void parse_class_function_dynamic_end(const char *args,NameSpace *ns);
		void parse_user_class_constructor(int class_id,const char *args,NameSpace *ns);
		void parse_extern_class_constructor(int class_index,const char *args,NameSpace *ns);
		void parse_class_constructor(const char *args,NameSpace *ns);
		void parse_extern_class_begin(int class_index,const char *member,NameSpace *ns);
		void parse_extern_class_end(int class_index,const char *member,NameSpace *ns);
		void parse_user_array_function(int array_id,const char *method,const char *args,NameSpace *ns);
		void parse_expression_array(const char *text,NameSpace *ns);
		void parse_variable_constructor(const char *type,const char *declarators,NameSpace *ns);
		
		// statements
		int parse(const char *text,NameSpace *ns);
		int parse_if(const char *text,NameSpace *ns);
		int parse_switch(const char *text,NameSpace *ns);
		int parse_case(const char *text,NameSpace *ns);
		int parse_while(const char *text,NameSpace *ns);
		int parse_do_while(const char *text,NameSpace *ns);
		int parse_for(const char *text,NameSpace *ns);
		int parse_for_each(const char *text,int key,NameSpace *ns);
		int parse_for_loop(const char *text,NameSpace *ns);
		void parse_goto(const char *text,NameSpace *ns);
		void parse_function_yield(const char *text,NameSpace *ns);
		void parse_variable(int variable,const char *text,NameSpace *ns);
		void parse_user_array_variable(int array,const char *index,const char *text,NameSpace *ns);
		
	private:
		
		Interpreter(const Interpreter&) = delete;
		Interpreter &operator=(const Interpreter&) = delete;
		
		// virtual machine internals (VirtualMachine*.cpp, Disassembler.cpp)
		friend struct InterpreterVM;
		// profiler and debugger hooks of the machine; the debugger reads the
		// array and class tables
		friend class Debugger;
		Analyzer *analyzer = nullptr;
		Debugger *debugger = nullptr;
		String disassemble_instruction(int address) const;
		// a run entered at an address, or at a function given by its id
		void run_frame(int address,int function_id);
		// the dispatch loop: threaded (computed goto) or its portable twin, a switch
		template <int threaded> void run_loop(int address,int function_id);
		// what the machine derives from the program as it runs (MachineCaches.h);
		// clear() drops it
		MachineCaches vm;
		typedef MachineCaches::Locals VMLocals;
		typedef MachineCaches::Decoded VMDecoded;
		typedef MachineCaches::Named VMNamed;
		typedef MachineCaches::Constructor VMConstructor;
		// the function id of the constructor, or -1
		int find_constructor(int class_id,int count);
		// 1 when a run from the address would only return
		int bare_return(int address) const;
		
		// the index of a constant of that value, added when there is none
		int find_constant(const Variable &value);
		
		// state: checks of a restored program before it may run
		void verify_namespaces() const;
		void verify_program() const;
		void check_texts() const;
		
		// compiler: scopes fill the tables below
		friend class NameSpace;
		// the run-time objects reach the array and class tables
		friend class UserArray;
		friend class UserClass;
		
		// compiler internals
		struct Code;
		void parse_expression_item(const Code &item,const char *expression,NameSpace *ns);
		// the steps of parse_expression (CompilerExpressions.cpp): one per kind
		// of token to the postfix list, then one per pass of its emission
		struct Postfix;
		struct LogicJump;
		void parse_expression_postfix(Postfix &list,const char *text,NameSpace *ns);
		int parse_expression_ternary(Postfix &list,const char *s,const char *text);
		void parse_expression_open(Postfix &list,const char *text);
		void parse_expression_close(Postfix &list,const char *text);
		int parse_expression_arithmetic(Postfix &list,const char *s,const char *text);
		int parse_expression_comparison(Postfix &list,const char *s,const char *text);
		int parse_expression_operand(Postfix &list,const char *s,const char *text,NameSpace *ns);
		void parse_expression_increments(const Vector<Code> &out,int prefix,const char *text,NameSpace *ns);
		void parse_expression_logic(const Vector<Code> &out,Vector<LogicJump> &jumps,const char *text) const;
		void parse_expression_emit(const Vector<Code> &out,Vector<LogicJump> &jumps,const char *text,NameSpace *ns);
		void parse_expression_conditional(const char *then_branch,const char *else_branch,NameSpace *ns);
		void parse_expression_name(Code &item,const char *&s,const char *expression,NameSpace *ns);
		// one form of name operand each
		void parse_expression_variable(Code &item,const char *&s,int variable);
		void parse_expression_extern_variable(Code &item,const char *&s,const char *name);
		void parse_expression_array_operand(Code &item,const char *&s,int array);
		void parse_expression_this(Code &item,const char *&s,const char *expression,NameSpace *ns);
		void parse_expression_call(Code &item,const char *&s,const String &name);
		void parse_expression_cast(Code &item,const char *&s,const char *name,NameSpace *ns);
		void parse_expression_new(Code &item,const char *&s,const char *expression,NameSpace *ns);
		void parse_expression_member(Code &item,const char *&s,int type,int class_id,int element) const;
		void parse_increment(const Code &item,int opcode,const char *expression,NameSpace *ns);
		// one form of member access each (CompilerDeclarations.cpp)
		void parse_user_class_dynamic(const char *s,NameSpace *ns);
		void parse_user_class_variable(int class_id,int found,int variable,int member_id,const char *s,const char *tail,NameSpace *ns);
		void parse_user_class_array(int class_id,int found,int member_id,const char *s,const char *tail,NameSpace *ns);
		void parse_user_class_method(int class_id,int found,NameSpace *scope,int index,int member_id,const char *s,NameSpace *ns);
		int read_group(const char *text,String &out,char open,char close) const;
		NameSpace *get_class_namespace(int class_id) const;
		const char *get_class_name(int class_id) const;
		void get_array_type(int array_id,int &type,int &class_id) const;
		int get_declared_type(const char *type,int &class_id,NameSpace *ns) const;
		void split_function_args(int function,const char *args,Vector<String> &parts,const char *caller) const;
		int get_reference(const char *argument,NameSpace *ns,int &variable,int &class_id,int &member);
		int get_position(const char *s) const;
		void set_parse_text(const char *text,int offset);
		int parse_body(const char *text,int position,NameSpace *ns);
		int parse_statement(const char *word,const char *text,NameSpace *ns);
		int parse_function_statement(const char *name,const char *text,NameSpace *ns);
		// one form of statement each (CompilerStatements.cpp); text follows the
		// first word, the characters consumed after it are returned
		int parse_label_statement(const char *word);
		int parse_cast_statement(const char *word,int type,int class_id,const char *text,NameSpace *ns);
		int parse_declaration_statement(const char *word,const char *text,NameSpace *ns);
		int parse_operator_statement(const char *text,NameSpace *ns);
		int parse_variable_statement(int variable,const char *text,NameSpace *ns);
		int parse_array_statement(int array,const char *text,NameSpace *ns);
		int parse_call_statement(const char *name,const char *text,NameSpace *ns);
		int parse_class_statement(const char *text,NameSpace *ns);
		int parse_this_statement(const char *text,NameSpace *ns);
		int parse_access_statement(const char *word,NameSpace *ns);
		int parse_namespace_statement(const char *text,NameSpace *ns);
		int parse_enum_statement(const char *text,NameSpace *ns);
		int parse_new_statement(const char *text,NameSpace *ns);
		int parse_delete_statement(const char *text,NameSpace *ns);
		int parse_goto_statement(const char *text,NameSpace *ns);
		int parse_dynamic_call_statement(int opcode,const char *text,NameSpace *ns);
		int parse_yield_statement(const char *text,NameSpace *ns);
		int parse_return_statement(int opcode,const char *text,NameSpace *ns);
		int parse_break_statement(const char *text,NameSpace *ns);
		int parse_continue_statement(const char *text,NameSpace *ns);
		int parse_default_statement(NameSpace *ns);
		int parse_breakpoint_statement(const char *text,NameSpace *ns);
		int emit_jump(int opcode);
		int parse_substatement(const char *text,NameSpace *ns,int loop);
		void split_header(const char *header,String *parts,int *offsets,int count) const;
		int parse_header_statement(const String &part,int position,NameSpace *ns);
		int find_loop_variable(const char *text,NameSpace *ns);
		
		// the compiler's working state (CompilerState.h)
		CompilerState compiler;
		enum { MAX_NESTING = CompilerState::MAX_NESTING };
		typedef CompilerState::ScannedGroup ScannedGroup;
		int parse_area(const char *text,int length,int position,NameSpace *ns);
		
		static Interpreter *interpreter;
		
		// every live interpreter, for removeExternObject
		static Interpreter *first_interpreter;
		Interpreter *prev_interpreter;
		Interpreter *next_interpreter;
		
		// binding registry (BindingRegistry.h, InterpreterRegistry.cpp)
		BindingRegistry registry;
		
		Parser parser;
		
		// the compiled program and its run-time tables (ScriptProgram.h)
		ScriptProgram program;
		friend class UserThread;
		int get_expression(int index,const char *function) const;
		
		// value stack: fixed slots, only the depth moves
		Variable *stack;
		int depth;
		
		Stack<State> states;
};

#endif /* __VELMORA_INTERPRETER_H__ */
