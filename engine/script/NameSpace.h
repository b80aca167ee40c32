/* NameSpace: one scope of a compiled script.
 *
 * The global scope, every named namespace, user class, function body and the
 * anonymous scopes of blocks and control statements. A scope owns its
 * declarations (constants, variables, arrays, classes, functions with their
 * arguments) while the values live in the interpreter's tables; records point
 * into them by index. The bytecode names classes, arrays, functions and
 * variables by a 32-bit id: scope number << 16 | record index.
 *
 * Lookups take plain or qualified ("a::b::x", "::x") names; each scope keeps
 * an index of its names. The is* tests answer 0 or 1 and respect hiding (an
 * own name of another kind, or a reserved word, hides outer declarations);
 * the get* lookups answer 0 when nothing is found, which is also a valid
 * result, so callers test first.
 *
 * Failures are script errors raised through Interpreter::error.
 */

#ifndef __VELMORA_NAMESPACE_H__
#define __VELMORA_NAMESPACE_H__

#include "base/Allocator.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/VectorStack.h"
#include "script/Variable.h"

class Stream;
class Interpreter;

/*
 */
class NameSpace {
		
	public:
		
		enum {
			MAX_NAMESPACES = 65536,		// scopes per interpreter
			MAX_RECORDS = 65536,		// records of each kind per scope
			NAME_SIZE = 4096,			// qualified names are cut to this
		};
		
		struct NSConstant {
			String name;				// empty for the constants of literals
			int index;					// interpreter constant table
		};
		
		struct NSVariable {
			NSVariable() : scope(0), reserved(0), index(0), used(0) { }
			String name;				// empty for hidden temporaries
			int scope;					// access: 0 public, 1 private
			int reserved;
			int index;					// interpreter variable table
			int used;
		};
		
		struct NSArray {
			NSArray() : scope(0), index(0), used(0) { }
			String name;
			int scope;
			int index;					// interpreter array table; rebound at run time
			int used;
		};
		
		struct NSArgument {
			NSArgument() : reference(0), array(0), slot(0), value(0) { }
			String name;
			String type;				// declared type name
			String default_value;		// source text, empty when none
			int reference;
			int array;
			int slot;					// variable index, or array id for an array
			Variable value;				// saved around recursive calls
		};
		
		struct NSFunction {
			NSFunction() : scope(0), address(-1), end_address(-1), entry_address(-1), depth(0), profile(nullptr), body(nullptr), arguments_list(0), arguments_text(nullptr) { }
			String name;
			int scope;
			int address;				// first word of the body, -1 while declared only
			int end_address;			// first word after the body
			int entry_address;			// where the next call starts (moved by yield)
			int depth;					// active calls
			void *profile;				// profiler record, never saved
			Vector<NSArgument> arguments;
			NameSpace *body;
			// where the arguments were last read from while compiling: the
			// statement list and the group's place in it; never saved
			unsigned int arguments_list;
			const char *arguments_text;
		};
		
		struct NSClass {
			NSClass() : address(-1), end_address(-1), index(-1), body(nullptr) { }
			String name;
			int address;
			int end_address;
			int index;					// interpreter user-class table
			NameSpace *body;
		};
		
		NameSpace(NameSpace *parent,const char *name);
		// an empty scope registered nowhere, for the state reader
		NameSpace();
		virtual ~NameSpace();
		
		// a load makes and frees thousands of scopes: their blocks come from
		// slabs of the thread, kept for the next load (up to a bound) and
		// handed out in address order, instead of going back to the C
		// library, which would hand them back to the system
		static void *operator new(size_t size);
		static void operator delete(void *ptr,size_t size);
		
		// asks for a scope's block ahead of a walk over many scopes, which
		// finds them out of the cache after a load
		static inline void prefetch(const NameSpace *ns) {
			for(size_t line = 0; line < sizeof(NameSpace); line += 64) __builtin_prefetch((const char*)ns + line);
		}
		
		// structure
		inline Interpreter *getInterpreter() const { return interpreter; }
		inline int getID() const { return id; }
		inline NameSpace *getParent() const { return parent; }
		inline const char *getName() const { return name.get(); }
		inline int getNumChildren() const { return children.size(); }
		inline NameSpace *getChild(int num) const { return children[num]; }
		
		inline int getFunctionID() const { return function_id; }
		inline void setFunctionID(int i) { function_id = i; }
		inline int getClassID() const { return class_id; }
		inline void setClassID(int i) { class_id = i; }
		int findFunctionID() const;
		int findClassID() const;
		
		// access mode of the declarations made next
		inline int getAccess() const { return scope; }
		inline void setAccess(int s) { scope = s; }
		
		// loops and switches
		inline int getLoopFlag() const { return loop_flag; }
		inline void setLoopFlag(int flag) { loop_flag = flag; }
		inline int getSwitchFlag() const { return switch_flag; }
		inline void setSwitchFlag(int flag) { switch_flag = flag; }
		int isLoop() const;
		int isSwitch() const;
		NameSpace *getLoop();
		NameSpace *getSwitch();
		inline Vector<int> &getBreaks() { return breaks; }
		inline Vector<int> &getContinues() { return continues; }
		inline Map<int,int> &getCases() { return cases; }
		inline const Map<int,int> &getCases() const { return cases; }
		inline int getDefaultAddress() const { return default_address; }
		inline void setDefaultAddress(int address) { default_address = address; }
		
		NameSpace *getNameSpaceChild(const char *name) const;
		String getPath() const;
		int getScope(const char *name) const;
		
		// records, by index in this scope
		inline int getNumConstants() const { return constants.size(); }
		inline const NSConstant &getConstantRecord(int num) const { return constants[num]; }
		inline int getNumVariables() const { return variables.size(); }
		inline NSVariable &getVariableRecord(int num) { return variables[num]; }
		inline const NSVariable &getVariableRecord(int num) const { return variables[num]; }
		inline int getNumArrays() const { return arrays.size(); }
		inline NSArray &getArrayRecord(int num) { return arrays[num]; }
		inline const NSArray &getArrayRecord(int num) const { return arrays[num]; }
		inline int getNumFunctions() const { return functions.size(); }
		inline NSFunction &getFunctionRecord(int num) { return functions[num]; }
		inline const NSFunction &getFunctionRecord(int num) const { return functions[num]; }
		inline int getNumClasses() const { return classes.size(); }
		inline NSClass &getClassRecord(int num) { return classes[num]; }
		inline const NSClass &getClassRecord(int num) const { return classes[num]; }
		
		// a word taken in every scope: no record carries it, so every test
		// of a scope (find*, is*) fails for it
		static int isReserved(const char *name);
		
		// declarations
		int checkName(const char *name) const;
		int addConstant(const Variable &value);
		int addConstant(const char *name,const Variable &value);
		int addVariable(int type,int class_type,const char *name);
		int addArray(int type,int class_type,const char *name);
		int addClass(const char *name);
		int addFunction(const char *name,int count);
		int renameVariable(const char *old_name,const char *new_name);
		int renameArray(const char *old_name,const char *new_name);
		
		// lookups
		int isConstant(const char *name);
		int isVariable(const char *name);
		int isArray(const char *name);
		int isClass(const char *name);
		int isFunction(const char *name);
		int isFunction(const char *name,int count);
		
		// the is* test and the get* result of one walk: 1 and the result when found
		int findConstant(const char *name,int &result);
		int findVariable(const char *name,int &result);
		int findArrayID(const char *name,int &result);
		int findClassID(const char *name,int &result);
		// findConstant, then findVariable when no constant is found, in one
		// walk where no base class takes part; constant tells which was found
		int findConstantOrVariable(const char *name,int &constant,int &result);
		
		int getConstant(const char *name);
		int getVariable(const char *name);
		int getVariableID(const char *name);
		int getArrayID(const char *name);
		int getClassID(const char *name);
		int get_function_id(const char *name,int count);
		int getFunctionID(const char *name,int count);
		
		// this scope alone, parents excluded (base classes included), for
		// declarations; the id of what was found goes to id
		int findOwnFunction(const char *name,int count,int &id);
		int findOwnClass(const char *name,int &id);
		
		NameSpace *getNameSpace(const char *name,char *buffer,int size);
		NameSpace *getNameSpaceRelative(const char *name);
		
		// run time
		void pushVariables();
		void popVariables();
		// value slots a pushVariables of this scope takes
		int getNumPushVariables() const;
		void releaseObjects();
		
		// the check after loading
		void check() const;
		
		// state section
		void saveState(const Stream &stream) const;
		void restoreState(const Stream &stream);
		
	private:
		
		NameSpace(const NameSpace&) = delete;
		NameSpace &operator=(const NameSpace&) = delete;
		
		// kinds of record for the lookup walk
		enum {
			KIND_CONSTANT = 0,
			KIND_VARIABLE,
			KIND_VARIABLE_ID,
			KIND_ARRAY,
			KIND_CLASS,
			KIND_FUNCTION,			// any argument count
			KIND_FUNCTION_EXACT,	// exactly count arguments
			KIND_FUNCTION_ID,		// count arguments, or more with defaults
		};
		
		// the first record of each kind with a name, so that lookups in
		// scopes with many records do not scan them
		struct NSNames {
			NSNames() : constant(-1), variable(-1), array(-1), function(-1), klass(-1) { }
			int constant;
			int variable;
			int array;
			int function;
			int klass;
		};
		const NSNames *find_names(const char *name) const;
		const NSNames *find_names(const char *name,unsigned int hash) const;
		NSNames &get_names(const char *name);
		NSNames &get_names(unsigned int hash,int index);
		int check_name(const char *name,unsigned int &hash,int &entry) const;
		void rebuild_names();
		void clear_names();
		
		// the names index: open addressing over entries with their hashes,
		// so that a lookup costs one string compare in scopes of any size
		struct NSNameEntry {
			unsigned int hash;
			NSNames names;
		};
		enum { SMALL_NAMES = 8 };		// up to this many names go without the index
		static unsigned int hash_name(const char *name);
		const char *get_entry_name(const NSNameEntry &entry) const;
		int find_name_entry(const char *name,unsigned int hash) const;
		
		NameSpace *get_namespace(const char *name,String &rest);
		int find(int kind,const char *name,int count,int test,int &result);
		int find_qualified(int kind,const char *name,int count,int test,int &result);
		int find_own(int kind,const NSNames *entry,const char *name,int count,int test,int &result);
		int find_unqualified(int kind,const char *name,unsigned int hash,int count,int test,int &result);
		NameSpace *get_base_namespace() const;
		// an own variable, array, function or class (constants do not count)
		static int is_own_entry(const NSNames *entry);
		
		Interpreter *interpreter;
		int id;
		NameSpace *parent;
		VectorStack<NameSpace*,4> children;
		String name;
		int scope;
		int function_id;
		int class_id;
		int loop_flag;
		int switch_flag;
		Vector<int> breaks;
		Vector<int> continues;
		Map<int,int> cases;
		int default_address;
		Vector<NSConstant> constants;
		Vector<NSVariable> variables;
		Vector<NSArray> arrays;
		Vector<NSFunction> functions;
		Vector<NSClass> classes;
		VectorStack<NSNameEntry,4> name_entries;
		Vector<int> name_slots;			// entry index + 1, 0 when free; a power of two long
};

#endif /* __VELMORA_NAMESPACE_H__ */
