/* Interpreter: declarations.
 *
 * A function occupies, in order: jmp end; at its address one popv (or
 * popuaid) per parameter in declaration order, since the caller leaves the
 * first argument on top; the body; pushc 0; ret; end. Call sites bind
 * arguments to parameters with defaults, and copy reference arguments back
 * after the call.
 *
 * Sections:
 *   1. function prototypes and definitions
 *   2. user classes
 *   3. call-site argument binding
 */

#include <string.h>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/Variable.h"
#include "script/VirtualMachine.h"

static inline int is_blank(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

static int is_blank_text(const char *s) {
	while(is_blank(*s)) s++;
	return (*s == '\0');
}

static String trimmed(const char *s) {
	while(is_blank(*s)) s++;
	int length = (int)strlen(s);
	while(length > 0 && is_blank(s[length - 1])) length--;
	String ret;
	ret.append(s,length);
	return ret;
}

/******************************************************************************\
*
* 1. Function prototypes and definitions
*
\******************************************************************************/

/* The type tag and class of a declared type name.
 */
int Interpreter::get_declared_type(const char *type,int &class_id,NameSpace *ns) const {
	class_id = -1;
	if(is_builtin_type(type)) return get_builtin_type(type);
	if(ns->findClassID(type,class_id)) return VARIABLE_USER_CLASS;
	class_id = -1;
	if(is_extern_class(type)) {
		class_id = get_extern_class(type);
		return VARIABLE_EXTERN_CLASS;
	}
	return -1;
}

/* Declares (body null) or defines a function. A repeated prototype must
 * agree with the first one; a definition may rename its parameters.
 */
void Interpreter::parse_function_prototype(const char *name,const char *args,const char *body,NameSpace *ns,const char *source) {
	
	int body_position = compiler.position;
	int count = get_num_args(args);
	
	// the stored state keeps the argument count in one byte
	if(count > 255) error("Interpreter::parse_function_prototype(): too many arguments in \"%s\" function\n",name);
	
	int id = -1;
	int exists = ns->findOwnFunction(name,count,id);
	
	// a method with the signature of a base-class method overrides it
	if(exists && bytecodeNameSpace(id) != ns->getID() && ns->findClassID() != -1 && strstr(name,"::") == nullptr) exists = 0;
	
	if(exists) {
		const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(id)]->getFunctionRecord(bytecodeIndex(id));
		if(body && f.address != -1) error("Interpreter::parse_function_prototype(): function \"%s\" is already defined\n",name);
	} else {
		id = ns->addFunction(name,count);
		NameSpace *scope = new NameSpace(ns,nullptr);
		scope->setFunctionID(id);
		ns->getFunctionRecord(bytecodeIndex(id)).body = scope;
	}
	
	NameSpace *declaring = program.namespaces[bytecodeNameSpace(id)];
	int index = bytecodeIndex(id);
	NameSpace *scope = declaring->getFunctionRecord(index).body;
	
	// the declaration scan does not follow public: and private:, so the
	// statement that declares a member in its class body sets its access
	if(exists && declaring == ns && ns->getClassID() != -1) declaring->getFunctionRecord(index).scope = ns->getAccess();
	
	/* A definition that follows its own declaration by the scan of the
	 * same statement list has its arguments read from the very same text:
	 * they were checked and named then, and would be found equal again.
	 */
	const NameSpace::NSFunction &last = declaring->getFunctionRecord(index);
	int known = (exists && source && compiler.list != 0 && last.arguments_list == compiler.list && last.arguments_text == source && last.arguments.size() == count);
	
	int jump = -1;
	if(body) {
		emit(OP_JMP);
		jump = get_code_size();
		emit(jump + 1);
		NameSpace::NSFunction &f = declaring->getFunctionRecord(index);
		f.address = get_code_size();
		f.entry_address = f.address;
	}
	
	// parameters, popped in declaration order
	const char *s = (args) ? args : "";
	if(known) {
		if(body) {
			const Vector<NameSpace::NSArgument> &arguments = declaring->getFunctionRecord(index).arguments;
			for(int i = 0; i < arguments.size(); i++) emit((arguments[i].array) ? OP_POPUAID : OP_POPV,arguments[i].slot);
		}
		s = "";
	}
	String argument;
	for(int i = 0;; i++) {
		s += parser.skipSpaces(s);
		if(*s == '\0') break;
		s += read_block(s,argument,0,',');
		
		const char *a = argument.get();
		if(is_blank_text(a)) error("Interpreter::parse_function_prototype(): can't read argument type in \"%s\" function\n",name);
		String type;
		String argument_name;
		String default_value;
		int reference = 0;
		int array = 0;
		a += read_name(a,type);
		a += parser.skipSpaces(a);
		if(*a == '&') {
			reference = 1;
			a++;
		}
		if(is_blank_text(a)) error("Interpreter::parse_function_prototype(): can't read argument name in \"%s\" function\n",name);
		a += read_name(a,argument_name);
		int class_id = -1;
		int tag = get_declared_type(type.get(),class_id,ns);
		if(tag == -1) error("Interpreter::parse_function_prototype(): unknown type of argument \"%s\" in \"%s\" function\n",type.get(),name);
		a += parser.skipSpaces(a);
		if(*a == '[') {
			a += expect_symbol(a,'[');
			a += expect_symbol(a,']');
			if(reference) error("Interpreter::parse_function_prototype(): can't reference array\n");
			array = 1;
			a += parser.skipSpaces(a);
		}
		if(*a == '=') {
			default_value = trimmed(a + 1);
		} else {
			a += expect_symbol(a,0);
		}
		
		if(exists == 0) {
			NameSpace::NSArgument arg;
			arg.name = argument_name;
			arg.type = type;
			arg.default_value = default_value;
			arg.reference = reference;
			arg.array = array;
			arg.slot = (array) ? scope->addArray(tag,class_id,argument_name.get()) : scope->addVariable(tag,class_id,argument_name.get());
			arg.value.setInt(0);
			declaring->getFunctionRecord(index).arguments.append(arg);
		} else {
			NameSpace::NSArgument &stored = declaring->getFunctionRecord(index).arguments[i];
			if(stored.type != type || stored.default_value != default_value || stored.reference != reference || stored.array != array) {
				error("Interpreter::parse_function_prototype(): different argument prototype \"%s\" in \"%s\" function\n",stored.name.get(),name);
			}
			if(stored.name != argument_name) {
				if(scope->checkName(argument_name.get())) error("Interpreter::parse_function_prototype(): bad argument name \"%s\" in \"%s\" function\n",argument_name.get(),name);
				if(array) scope->renameArray(stored.name.get(),argument_name.get());
				else scope->renameVariable(stored.name.get(),argument_name.get());
				stored.name = argument_name;
			}
		}
		
		if(body) {
			const NameSpace::NSArgument &arg = declaring->getFunctionRecord(index).arguments[i];
			emit((arg.array) ? OP_POPUAID : OP_POPV,arg.slot);
		}
	}
	
	NameSpace::NSFunction &read = declaring->getFunctionRecord(index);
	read.arguments_list = (source) ? compiler.list : 0;
	read.arguments_text = source;
	
	if(body) {
		parse_body(body,body_position,scope);
		emit(OP_PUSHC,scope->addConstant(Variable(0)));
		emit(OP_RET);
		NameSpace::NSFunction &f = declaring->getFunctionRecord(index);
		f.end_address = get_code_size();
		program.code[jump] = f.end_address;
	}
}

/******************************************************************************\
*
* 2. User classes
*
\******************************************************************************/

/* Declares (body null) or defines a user class. The class code is the body's
 * statements (member initialisers), run for every new object; member
 * functions sit inside it, each behind its own jump.
 */
void Interpreter::parse_user_class_prototype(const char *name,const char *base,const char *body,NameSpace *ns) {
	
	int body_position = compiler.position;
	
	int id = -1;
	if(ns->findOwnClass(name,id)) {
		const NameSpace::NSClass &c = program.namespaces[bytecodeNameSpace(id)]->getClassRecord(bytecodeIndex(id));
		if(body && c.address != -1) error("Interpreter::parse_user_class_prototype(): user class \"%s\" is already defined\n",name);
	} else {
		id = ns->addClass(name);
		NameSpace *scope = new NameSpace(ns,name);
		scope->setClassID(id);
		ns->getClassRecord(bytecodeIndex(id)).body = scope;
	}
	
	int base_id = -1;
	if(base) {
		if(ns->isClass(base) == 0) error("Interpreter::parse_user_class_prototype(): can't find \"%s\" base class\n",base);
		base_id = ns->getClassID(base);
		// a class can't derive from itself, directly or through its bases
		for(int b = base_id; b != -1; b = InterpreterVM::get_user_class(this,b)->getBaseClassID()) {
			if(b == id) error("Interpreter::parse_user_class_prototype(): \"%s\" class can't derive from itself\n",name);
		}
	}
	if(body == nullptr) return;
	
	NameSpace *declaring = program.namespaces[bytecodeNameSpace(id)];
	int index = bytecodeIndex(id);
	NameSpace *scope = declaring->getClassRecord(index).body;
	UserClass *cls = program.classes[declaring->getClassRecord(index).index];
	
	emit(OP_JMP);
	int jump = get_code_size();
	emit(jump + 1);
	declaring->getClassRecord(index).address = get_code_size();
	
	cls->setClassID(id);
	cls->setBaseClassID(base_id);
	parse_body(body,body_position,scope);
	// again, now that the class's own functions can override the base's
	cls->setBaseClassID(base_id);
	
	for(int i = 0; i < scope->getNumVariables(); i++) {
		const Variable &value = program.variables[scope->getVariableRecord(i).index];
		int class_id = -1;
		if(value.getType() == VARIABLE_USER_CLASS) class_id = value.getUserClassID();
		else if(value.getType() == VARIABLE_EXTERN_CLASS) class_id = value.getExternClassID();
		cls->addVariable(value.getType(),class_id);
	}
	for(int i = 0; i < scope->getNumArrays(); i++) {
		int array = scope->getArrayRecord(i).index;
		if(array < 0 || array >= program.arrays.size() || program.arrays[array] == nullptr) cls->addArray(VARIABLE_INT,-1);
		else cls->addArray(program.arrays[array]->getElementType(),program.arrays[array]->getElementClass());
	}
	for(int i = 0; i < scope->getNumFunctions(); i++) {
		cls->addFunction(scope->getFunctionRecord(i).address);
	}
	
	NameSpace::NSClass &c = declaring->getClassRecord(index);
	c.end_address = get_code_size();
	emit(OP_RET);
	program.code[jump] = get_code_size();
}

/* The function of a class level called with count arguments: that count,
 * or more parameters whose missing ones all have defaults.
 */
static int find_member_function(const NameSpace *scope,const char *name,int count) {
	int fallback = -1;
	for(int i = 0; i < scope->getNumFunctions(); i++) {
		const NameSpace::NSFunction &f = scope->getFunctionRecord(i);
		if(f.name != name) continue;
		if(f.arguments.size() == count) return i;
		if(f.arguments.size() < count || fallback != -1) continue;
		int defaults = 1;
		for(int j = count; j < f.arguments.size() && defaults; j++) {
			if(f.arguments[j].default_value.size() == 0) defaults = 0;
		}
		if(defaults) fallback = i;
	}
	return fallback;
}

static int find_member_record(const NameSpace *scope,const char *name,int kind) {
	if(kind == 0) {
		for(int i = 0; i < scope->getNumVariables(); i++) {
			if(scope->getVariableRecord(i).name == name) return i;
		}
	} else if(kind == 1) {
		for(int i = 0; i < scope->getNumArrays(); i++) {
			if(scope->getArrayRecord(i).name == name) return i;
		}
	} else {
		for(int i = 0; i < scope->getNumFunctions(); i++) {
			if(scope->getFunctionRecord(i).name == name) return i;
		}
	}
	return -1;
}

/* A method that enters another object of a class of its own chain moves its
 * own members out of the slots while the other object is entered: 1 when
 * entering an object of class_id does that to the method compiled in ns.
 */
thread_local InterpreterVM::OwnObject InterpreterVM::own_object = { nullptr, -1, -1, -1 };

int InterpreterVM::overlaps_own_class(Interpreter *interpreter,int class_id,NameSpace *ns) {
	int own = ns->findClassID();
	if(own == -1 || class_id == -1) return 0;
	int root = own;
	int depth = 0;
	for(int id = own; id != -1 && depth++ <= interpreter->program.namespaces.size(); id = get_user_class(interpreter,id)->getBaseClassID()) root = id;
	return get_user_class(interpreter,class_id)->isBaseClassID(root);
}

/* 1 when the text names this or a member of the method's own class chain
 * (names after a dot are members of something else).
 */
int InterpreterVM::reads_own_object(Interpreter *interpreter,const char *text,NameSpace *ns) {
	int own = ns->findClassID();
	if(own == -1 || text == nullptr) return 0;
	char last = 0;
	const char *s = text;
	while(*s) {
		char c = *s;
		if(c == '"' || c == '\'') {
			for(s++; *s && *s != c; s++) {
				if(*s == '\\' && s[1]) s++;
			}
			if(*s) s++;
			last = c;
			continue;
		}
		if(c >= '0' && c <= '9') {
			while((*s >= '0' && *s <= '9') || (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || *s == '_' || *s == '.') s++;
			last = '0';
			continue;
		}
		if((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
			const char *begin = s;
			while((*s >= '0' && *s <= '9') || (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || *s == '_') s++;
			if(last != '.') {
				String name;
				name.append(begin,(int)(s - begin));
				if(name == "this") return 1;
				int depth = 0;
				for(int id = own; id != -1 && depth++ <= interpreter->program.namespaces.size(); id = get_user_class(interpreter,id)->getBaseClassID()) {
					const NameSpace *scope = interpreter->get_class_namespace(id);
					for(int k = 0; k < 3; k++) {
						if(find_member_record(scope,name.get(),k) != -1) return 1;
					}
				}
			}
			last = 'a';
			continue;
		}
		if(is_blank(c) == 0) last = c;
		s++;
	}
	return 0;
}

/* Before an object of class_id is entered: when the text that runs while it
 * is entered reads the method's own object, that object is kept in a
 * variable; 1 when this call took it (end_own_object lets it go).
 */
int InterpreterVM::begin_own_object(Interpreter *interpreter,int class_id,const char *text,NameSpace *ns) {
	if(own_object.owner == interpreter && own_object.self != -1) return 0;
	if(overlaps_own_class(interpreter,class_id,ns) == 0 || reads_own_object(interpreter,text,ns) == 0) return 0;
	OwnObject own;
	own.owner = interpreter;
	own.class_id = ns->findClassID();
	own.self = ns->addVariable(VARIABLE_INT,-1,nullptr);
	own.value = ns->addVariable(VARIABLE_INT,-1,nullptr);
	interpreter->emit(OP_PUSHUCC,own.class_id);
	interpreter->emit(OP_POPV,own.self);
	own_object = own;
	return 1;
}

/* The kept object is dropped so that it is collected as before.
 */
void InterpreterVM::end_own_object(Interpreter *interpreter,int captured,NameSpace *ns) {
	if(captured == 0) return;
	interpreter->emit(OP_PUSHC,ns->addConstant(Variable(0)));
	interpreter->emit(OP_POPV,own_object.self);
}

namespace {
	// the compiler's own-object state comes back however a member access ends
	struct OwnObjectScope {
		OwnObjectScope() : saved(InterpreterVM::own_object) { }
		~OwnObjectScope() { InterpreterVM::own_object = saved; }
		InterpreterVM::OwnObject saved;
	};
}

/* An expression that reads the method's own object while another is entered:
 * its own object is entered over the other for it, and the value carried out.
 */
int InterpreterVM::parse_own_expression(Interpreter *interpreter,const char *text,NameSpace *ns,int array) {
	OwnObject own = own_object;
	if(own.owner != interpreter || own.self == -1 || reads_own_object(interpreter,text,ns) == 0) return 0;
	OwnObjectScope scope;
	own_object.self = -1;
	interpreter->emit(OP_PUSHV,own.self);
	interpreter->emit(OP_PUSHUC,own.class_id);
	if(array) interpreter->parse_expression_array(text,ns);
	else interpreter->parse_expression(text,ns);
	interpreter->emit(OP_POPV,own.value);
	interpreter->emit(OP_POPUC,own.class_id);
	interpreter->emit(OP_POP);
	interpreter->emit(OP_PUSHV,own.value);
	interpreter->emit(OP_PUSHC,ns->addConstant(Variable(0)));
	interpreter->emit(OP_POPV,own.value);
	return 1;
}

/* The object is on top of the stack. Members are looked up along the base
 * chain; the code leaves one value in place of the object.
 */
void Interpreter::parse_user_class(int class_id,const char *text,NameSpace *ns) {
	
	const char *s = text;
	String member;
	s += read_name(s,member);
	s += parser.skipSpaces(s);
	const char *tail = s;
	OwnObjectScope own_scope;
	
	// the level that declares the member
	String group;
	int count = 0;
	if(*s == '(') {
		read_group(s,group,'(',')');
		count = get_num_args(group.get());
	}
	int found = -1;
	int kind = -1;
	int index = -1;
	NameSpace *scope = nullptr;
	int depth = 0;
	for(int id = class_id; id != -1 && found == -1; id = InterpreterVM::get_user_class(this,id)->getBaseClassID()) {
		if(depth++ > program.namespaces.size()) break;
		scope = get_class_namespace(id);
		for(int k = 0; k < 3 && found == -1; k++) {
			index = find_member_record(scope,member.get(),k);
			if(index == -1) continue;
			if(k == 2) {
				index = find_member_function(scope,member.get(),count);
				if(index == -1) continue;
			}
			found = id;
			kind = k;
		}
	}
	
	// the dynamic call, when no member has that name
	if(found == -1 && member == "call" && *s == '(') return parse_user_class_dynamic(s,ns);
	if(found == -1) error("Interpreter::parse_user_class(): unknown \"%s\" class member \"%s\"\n",get_class_name(class_id),member.get());
	
	int access = 0;
	if(kind == 0) access = scope->getVariableRecord(index).scope;
	else if(kind == 1) access = scope->getArrayRecord(index).scope;
	else access = scope->getFunctionRecord(index).scope;
	if(access != 0 && ns->findClassID() != found) error("Interpreter::parse_user_class(): \"%s\" class member is not accessible from this scope\n",member.get());
	
	int member_id = (scope->getID() << 16) | index;
	
	if(kind == 0) return parse_user_class_variable(class_id,found,scope->getVariableRecord(index).index,member_id,s,tail,ns);
	if(kind == 1) return parse_user_class_array(class_id,found,member_id,s,tail,ns);
	parse_user_class_method(class_id,found,scope,index,member_id,s,ns);
}

/* obj.call("name", args...): the method found by name as it runs.
 */
void Interpreter::parse_user_class_dynamic(const char *s,NameSpace *ns) {
	String group;
	s += read_group(s,group,'(',')');
	s += expect_symbol(s,0);
	// the object waits in a local of its own, not in x: the arguments
	// may call methods, which carry their results out through x; the
	// local lets it go afterwards, so that it is collected as before
	int object = ns->addVariable(VARIABLE_INT,-1,nullptr);
	emit(OP_POPV,object);
	parse_class_function_dynamic_begin(group.get(),ns);
	emit(OP_PUSHV,object);
	emit(OP_PUSHC,ns->addConstant(Variable(0)));
	emit(OP_POPV,object);
	parse_class_function_dynamic_end(group.get(),ns);
}

/* A member variable: its value, element or swizzle, or a statement on it
 * run inside the object.
 */
void Interpreter::parse_user_class_variable(int class_id,int found,int variable,int member_id,const char *s,const char *tail,NameSpace *ns) {
	const Variable &value = program.variables[variable];
	int object = (value.getType() == VARIABLE_USER_CLASS || value.getType() == VARIABLE_EXTERN_CLASS);
	if(*s == '\0') {
		emit(OP_PUSHUCV,found,member_id);
		return;
	}
	if(*s == '[') {
		String element;
		int n = read_block(s,element,'[',']');
		if(is_blank_text(s + n)) {
			parse_expression(element.get(),ns);
			emit(OP_PUSHUCVE,found,member_id);
			return;
		}
	}
	if(*s == '.' && object == 0 && is_name(s + 1)) {
		String name;
		int n = 1 + read_name(s + 1,name);
		if(is_blank_text(s + n)) {
			emit(OP_PUSHUCVS,found,member_id,get_swizzle(name.get()));
			return;
		}
	}
	int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
	emit(OP_PUSHUC,found);
	parse_variable(variable,s,ns);
	emit(OP_POPUC,found);
	InterpreterVM::end_own_object(this,own,ns);
	return;
}

/* A member array: an element, its element or swizzle, a method, an
 * assignment, or a statement on an element run inside the object.
 */
void Interpreter::parse_user_class_array(int class_id,int found,int member_id,const char *s,const char *tail,NameSpace *ns) {
	int type = VARIABLE_INT;
	int element_class = -1;
	get_array_type(member_id,type,element_class);
	int object = (type == VARIABLE_USER_CLASS || type == VARIABLE_EXTERN_CLASS);
	if(*s == '[') {
		String first;
		s += read_block(s,first,'[',']');
		const char *rest = s + parser.skipSpaces(s);
		if(*rest == '\0') {
			parse_expression(first.get(),ns);
			emit(OP_PUSHUCAV,found,member_id);
			return;
		}
		if(*rest == '[') {
			String second;
			int n = read_block(rest,second,'[',']');
			if(is_blank_text(rest + n)) {
				int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
				emit(OP_PUSHUC,found);
				parse_expression(second.get(),ns);
				parse_expression(first.get(),ns);
				emit(OP_PUSHUAVE,member_id);
				emit(OP_POPX);
				emit(OP_POPUC,found);
				emit(OP_POP);
				emit(OP_PUSHX);
				InterpreterVM::end_own_object(this,own,ns);
				return;
			}
		}
		if(*rest == '.' && object == 0 && is_name(rest + 1)) {
			String name;
			int n = 1 + read_name(rest + 1,name);
			if(is_blank_text(rest + n)) {
				int swizzle = get_swizzle(name.get());
				int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
				emit(OP_PUSHUC,found);
				parse_expression(first.get(),ns);
				emit(OP_PUSHUAVS,member_id,swizzle);
				emit(OP_POPX);
				emit(OP_POPUC,found);
				emit(OP_POP);
				emit(OP_PUSHX);
				InterpreterVM::end_own_object(this,own,ns);
				return;
			}
		}
		int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
		emit(OP_PUSHUC,found);
		parse_user_array_variable(member_id,first.get(),rest,ns);
		emit(OP_POPUC,found);
		InterpreterVM::end_own_object(this,own,ns);
		return;
	}
	if(*s == '.' && is_name(s + 1)) {
		String method;
		String args;
		s++;
		s += read_name(s,method);
		s += read_group(s,args,'(',')');
		s += expect_symbol(s,0);
		int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
		emit(OP_PUSHUC,found);
		parse_user_array_function(member_id,method.get(),args.get(),ns);
		emit(OP_POPX);
		emit(OP_POPUC,found);
		emit(OP_POP);
		emit(OP_PUSHX);
		InterpreterVM::end_own_object(this,own,ns);
		return;
	}
	if(*s == '=' && s[1] != '=') {
		int own = InterpreterVM::begin_own_object(this,class_id,tail,ns);
		emit(OP_PUSHUC,found);
		parse_expression_array(s + 1,ns);
		emit(OP_POPUAID,member_id);
		emit(OP_POPUC,found);
		InterpreterVM::end_own_object(this,own,ns);
		return;
	}
	error("Interpreter::parse_user_class(): arrays can't be used in expressions\n");
}

/* A member function call, on the object on the stack.
 */
void Interpreter::parse_user_class_method(int class_id,int found,NameSpace *scope,int index,int member_id,const char *s,NameSpace *ns) {
	String group;
	if(*s != '(') expect_symbol(s,'(');
	s += read_group(s,group,'(',')');
	s += expect_symbol(s,0);
	const NameSpace::NSFunction &f = scope->getFunctionRecord(index);
	parse_function_begin(member_id,group.get(),ns);
	emit(OP_CALLUCF,found,member_id,f.arguments.size());
	// a reference to a member of the caller's own object is written back
	// once the callee's object is left
	int late = 0;
	if((InterpreterVM::own_object.owner != this || InterpreterVM::own_object.self == -1) && InterpreterVM::overlaps_own_class(this,class_id,ns)) {
		Vector<String> parts;
		split_function_args(member_id,group.get(),parts,"parse_function_end");
		for(int i = 0; i < parts.size() && late == 0; i++) {
			if(f.arguments[i].reference && InterpreterVM::reads_own_object(this,parts[i].get(),ns)) late = 1;
		}
	}
	if(late == 0) parse_function_end(member_id,group.get(),ns);
	emit(OP_POPX);
	emit(OP_POPUC,found);
	emit(OP_POP);
	emit(OP_PUSHX);
	if(late) parse_function_end(member_id,group.get(),ns);
}

/******************************************************************************\
*
* 3. Call-site argument binding
*
\******************************************************************************/

/* One text per parameter: a missing or empty argument takes the default.
 */
void Interpreter::split_function_args(int function,const char *args,Vector<String> &parts,const char *caller) const {
	const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(function)]->getFunctionRecord(bytecodeIndex(function));
	const char *s = (args) ? args : "";
	String part;
	parts.clear();
	for(int i = 0; i < f.arguments.size(); i++) {
		s += read_block(s,part,0,',');
		if(is_blank_text(part.get())) {
			if(f.arguments[i].default_value.size() == 0) error("Interpreter::%s(): too few arguments\n",caller);
			part = f.arguments[i].default_value;
		}
		parts.append(part);
	}
	if(is_blank_text(s) == 0) error("Interpreter::%s(): too many arguments\n",caller);
}

/* A reference argument is a variable alone or a member variable of an
 * object; other names are passed by value.
 */
int Interpreter::get_reference(const char *argument,NameSpace *ns,int &variable,int &class_id,int &member) {
	variable = -1;
	class_id = -1;
	member = -1;
	const char *s = argument;
	s += parser.skipSpaces(s);
	if(is_name(s) == 0) return 0;
	String name;
	s += read_name(s,name);
	if(ns->isVariable(name.get()) == 0) return 0;
	variable = ns->getVariable(name.get());
	if(is_blank_text(s)) return 1;
	const Variable &value = program.variables[variable];
	s += parser.skipSpaces(s);
	if(*s == '.' && value.getType() == VARIABLE_USER_CLASS && is_name(s + 1)) {
		String member_name;
		s++;
		s += read_name(s,member_name);
		NameSpace *scope = get_class_namespace(value.getUserClassID());
		if(is_blank_text(s) && scope->isVariable(member_name.get())) {
			class_id = value.getUserClassID();
			member = scope->getVariable(member_name.get());
			return 1;
		}
	}
	error("Interpreter::parse_function_begin(): bad reference \"%s\"\n",argument);
}

void Interpreter::parse_function_begin(int function,const char *args,NameSpace *ns) {
	Vector<String> parts;
	split_function_args(function,args,parts,"parse_function_begin");
	const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(function)]->getFunctionRecord(bytecodeIndex(function));
	for(int i = 0; i < parts.size(); i++) {
		if(f.arguments[i].reference == 0) continue;
		int variable, class_id, member;
		get_reference(parts[i].get(),ns,variable,class_id,member);
	}
	for(int i = parts.size() - 1; i >= 0; i--) {
		if(f.arguments[i].array) parse_expression_array(parts[i].get(),ns);
		else parse_expression(parts[i].get(),ns);
	}
}

/* References are copy-in, copy-out: the caller's variable gets the
 * parameter's final value once the call returned.
 */
void Interpreter::parse_function_end(int function,const char *args,NameSpace *ns) {
	Vector<String> parts;
	split_function_args(function,args,parts,"parse_function_end");
	const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(function)]->getFunctionRecord(bytecodeIndex(function));
	for(int i = 0; i < parts.size(); i++) {
		const NameSpace::NSArgument &arg = f.arguments[i];
		if(arg.reference == 0) continue;
		int variable, class_id, member;
		if(get_reference(parts[i].get(),ns,variable,class_id,member) == 0) continue;
		// inside another object's member access the caller's own object
		// takes the value
		InterpreterVM::OwnObject own = InterpreterVM::own_object;
		if(own.owner != this || InterpreterVM::reads_own_object(this,parts[i].get(),ns) == 0) own.self = -1;
		if(own.self != -1) {
			emit(OP_PUSHV,own.self);
			emit(OP_PUSHUC,own.class_id);
		}
		if(member == -1) {
			emit(OP_PUSHV,arg.slot);
			emit(OP_POPV,variable);
		} else {
			emit(OP_PUSHV,variable);
			emit(OP_PUSHUC,class_id);
			emit(OP_PUSHV,arg.slot);
			emit(OP_POPV,member);
			emit(OP_POPUC,class_id);
			emit(OP_POP);
		}
		if(own.self != -1) {
			emit(OP_POPUC,own.class_id);
			emit(OP_POP);
		}
	}
}
