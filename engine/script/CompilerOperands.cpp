/* Interpreter: operands that are calls, constructions or whole arrays.
 *
 * Arguments are pushed last first, so that the first one is on top when the
 * call instruction runs.
 *
 * Sections:
 *   1. argument lists
 *   2. calls by name and by run-time name
 *   3. construction
 *   4. methods of bound objects and arrays
 *   5. array expressions
 *   6. declarators
 */

#include <string.h>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/UserArray.h"
#include "script/VirtualMachine.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

static inline int is_blank(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

static int is_blank_text(const char *s) {
	while(is_blank(*s)) s++;
	return (*s == '\0');
}

// the rest of an argument descriptor is exactly the variable-length mark
static int is_variable_length(const char *s) {
	while(is_blank(*s)) s++;
	if(strncmp(s,"...",3) != 0) return 0;
	return is_blank_text(s + 3);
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
* 1. Argument lists
*
\******************************************************************************/

/* A descriptor gives one entry per parameter: empty (required), a default
 * value, "[]" (an array) or a final "..." (any number more).
 */
void Interpreter::parse_args(int count,const char *args,const char *descriptor,NameSpace *ns) {
	
	if(args == nullptr) args = "";
	if(descriptor && descriptor[0] == '\0') descriptor = nullptr;
	
	Vector<String> list;
	Vector<int> arrays;
	int format = -1;
	const char *s = args;
	const char *d = descriptor;
	String argument;
	String entry;
	
	for(;;) {
		s += parser.skipSpaces(s);
		if(*s == '\0') break;
		s += read_block(s,argument,0,',');
		if(is_blank_text(argument.get())) break;
		int array = 0;
		if(d) {
			if(is_variable_length(d)) {
				if(list.size() == 0) error("Interpreter::parse_args(): bad variable-length argument\n");
				if(format == -1) format = list.size() - 1;
			} else {
				d += read_block(d,entry,0,',');
				array = (trimmed(entry.get()) == "[]");
			}
		}
		list.append(argument);
		arrays.append(array);
	}
	if(d && is_variable_length(d)) {
		if(list.size() == 0) error("Interpreter::parse_args(): bad variable-length argument\n");
		if(format == -1) format = list.size() - 1;
	}
	
	// a literal format string must match the number of values after it
	if(format != -1) {
		const char *f = list[format].get();
		f += parser.skipSpaces(f);
		if(*f == '"') {
			String literal;
			int n = read_string(f,literal);
			if(is_blank_text(f + n)) {
				int conversions = 0;
				const char *c = literal.get();
				for(; *c; c++) {
					if(*c != '%') continue;
					if(c[1] == '%') {
						c++;
						continue;
					}
					if(c[1] != '\0') conversions++;
				}
				int given = list.size() - format;
				if(given > conversions + 1) error("Interpreter::parse_args(): too many arguments for format %s\n",list[format].get());
				if(given < conversions + 1) error("Interpreter::parse_args(): too few arguments for format %s\n",list[format].get());
			}
		}
	}
	
	int n = list.size();
	if(n > count) {
		if(d == nullptr || is_variable_length(d) == 0) error("Interpreter::parse_args(): too many arguments for function with %d arguments\n",count);
	} else if(n < count) {
		if(d == nullptr) error("Interpreter::parse_args(): too few arguments\n");
		for(int i = n; i < count; i++) {
			d += read_block(d,entry,0,',');
			String value = trimmed(entry.get());
			if(value.size() == 0) error("Interpreter::parse_args(): can't read %d default argument\n",i);
			if(value == "[]") error("Interpreter::parse_args(): too few arguments\n");
			list.append(value);
			arrays.append(0);
		}
		if(is_blank_text(d) == 0 && is_variable_length(d) == 0) error("Interpreter::parse_args(): too many default arguments\n");
	}
	
	for(int i = list.size() - 1; i >= 0; i--) {
		// a variable-length call tells the callee how many values follow the
		// format: the count sits between the format and the first value
		if(i == format) parse_expression(String::format("%d",list.size() - format - 1).get(),ns);
		if(arrays[i]) parse_expression_array(list[i].get(),ns);
		else parse_expression(list[i].get(),ns);
	}
}

/******************************************************************************\
*
* 2. Calls by name and by run-time name
*
\******************************************************************************/

/* Script functions first (a method called by its plain name inside a class
 * runs on the current object), then the registered ones.
 */
void Interpreter::parse_function(const char *name,const char *args,NameSpace *ns) {
	if(ns->isFunction(name)) {
		int id = ns->getFunctionID(name,get_num_args(args));
		parse_function_begin(id,args,ns);
		int class_id = ns->findClassID();
		if(class_id != -1 && strstr(name,"::") == nullptr) emit(OP_CALLUCFC,class_id,id);
		else emit(OP_CALLF,id);
		parse_function_end(id,args,ns);
		return;
	}
	if(is_extern_function(name)) {
		int index = get_extern_function(name,get_num_args(args));
		ExternFunctionBase *function = get_extern_function_binding(index);
		parse_args(function->get_num_args(),args,function->get_args().get(),ns);
		emit(OP_CALLEF,index);
		return;
	}
	error("Interpreter::parse_function(): unknown function \"%s\"\n",name);
}

/* The argument list of the calls whose name is a value: with one argument
 * after the name, an array name passes the array itself (count -1).
 */
static int parse_dynamic_args(Interpreter *interpreter,const char *args,NameSpace *ns,int emit_args) {
	int n = interpreter->get_num_args(args);
	if(n == 2) {
		String name;
		String argument;
		const char *s = args;
		s += interpreter->read_block(s,name,0,',');
		s += interpreter->read_block(s,argument,0,',');
		String plain = trimmed(argument.get());
		int array = (Interpreter::is_name(plain.get()) && ns->isArray(plain.get()));
		if(emit_args) {
			if(array) interpreter->parse_expression_array(argument.get(),ns);
			else interpreter->parse_expression(argument.get(),ns);
			interpreter->parse_expression(name.get(),ns);
		}
		return (array) ? -1 : 1;
	}
	if(emit_args) interpreter->parse_args(n,args,nullptr,ns);
	return n - 1;
}

void Interpreter::parse_function_dynamic(int opcode,const char *args,NameSpace *ns) {
	if(get_num_args(args) < 1) error("Interpreter::parse_function_dynamic(): too few arguments for function\n");
	int count = parse_dynamic_args(this,args,ns,1);
	emit(opcode,ns->getID(),count);
}

void Interpreter::parse_class_function_dynamic_begin(const char *args,NameSpace *ns) {
	if(get_num_args(args) < 1) error("Interpreter::parse_class_function_dynamic_begin(): too few arguments for function\n");
	parse_dynamic_args(this,args,ns,1);
}

void Interpreter::parse_class_function_dynamic_end(const char *args,NameSpace *ns) {
	if(get_num_args(args) < 1) error("Interpreter::parse_class_function_dynamic_end(): too few arguments for function\n");
	int count = parse_dynamic_args(this,args,ns,0);
	emit(OP_CALLCFD,count);
}

/******************************************************************************\
*
* 3. Construction
*
\******************************************************************************/

/* new Class(args): without a constructor the arguments are not compiled.
 */
void Interpreter::parse_user_class_constructor(int class_id,const char *args,NameSpace *ns) {
	NameSpace *scope = get_class_namespace(class_id);
	String name = String::format("__%s__",get_class_name(class_id));
	if(scope->isFunction(name.get()) == 0) {
		emit(OP_CALLUCC,class_id,0);
		return;
	}
	int id = scope->getFunctionID(name.get(),get_num_args(args));
	const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(id)]->getFunctionRecord(bytecodeIndex(id));
	if(f.scope != 0) error("parse_user_class_constructor(): \"%s\" constructor is not accessible from this scope\n",name.get());
	int count = f.arguments.size();
	parse_function_begin(id,args,ns);
	emit(OP_CALLUCC,class_id,count);
	parse_function_end(id,args,ns);
}

void Interpreter::parse_extern_class_constructor(int class_index,const char *args,NameSpace *ns) {
	ExternClassBase *binding = getExternClass(class_index);
	if(binding == nullptr) error("Interpreter::parse_extern_class_constructor(): bad class %d\n",class_index);
	int constructor = binding->get_constructor(get_num_args(args));
	parse_args(binding->get_constructor_num_args(constructor),args,binding->get_constructor_args(constructor).get(),ns);
	emit(OP_CALLECC,class_index,constructor);
}

void Interpreter::parse_class_constructor(const char *args,NameSpace *ns) {
	int n = get_num_args(args);
	if(n <= 0) error("Interpreter::parse_class_constructor(): too few arguments for constructor\n");
	parse_args(n,args,nullptr,ns);
	emit(OP_CALLCCD,ns->getID(),n - 1);
}

/******************************************************************************\
*
* 4. Methods of bound objects and arrays
*
\******************************************************************************/

/* The member text is method(args) or call(args) and nothing more; begin
 * pushes the arguments, the caller the object, end the call.
 */
void Interpreter::parse_extern_class_begin(int class_index,const char *member,NameSpace *ns) {
	ExternClassBase *binding = getExternClass(class_index);
	if(binding == nullptr) error("Interpreter::parse_extern_class_begin(): bad class %d\n",class_index);
	String name;
	String group;
	const char *s = member;
	s += read_name(s,name);
	if(binding->is_function(name.get())) {
		s += read_group(s,group,'(',')');
		s += expect_symbol(s,0);
		int function = binding->get_function(name.get(),get_num_args(group.get()));
		parse_args(binding->get_function_num_args(function),group.get(),binding->get_function_args(function).get(),ns);
		return;
	}
	if(name == "call") {
		s += read_group(s,group,'(',')');
		s += expect_symbol(s,0);
		parse_class_function_dynamic_begin(group.get(),ns);
		return;
	}
	error("Interpreter::parse_extern_class_begin(): unknown \"%s\" class member \"%s\"\n",getExternClassName(class_index),name.get());
}

void Interpreter::parse_extern_class_end(int class_index,const char *member,NameSpace *ns) {
	ExternClassBase *binding = getExternClass(class_index);
	if(binding == nullptr) error("Interpreter::parse_extern_class_end(): bad class %d\n",class_index);
	String name;
	String group;
	const char *s = member;
	s += read_name(s,name);
	if(binding->is_function(name.get())) {
		s += read_group(s,group,'(',')');
		s += expect_symbol(s,0);
		int function = binding->get_function(name.get(),get_num_args(group.get()));
		emit(OP_CALLECF,class_index,function);
		return;
	}
	if(name == "call") {
		s += read_group(s,group,'(',')');
		s += expect_symbol(s,0);
		parse_class_function_dynamic_end(group.get(),ns);
		return;
	}
	error("Interpreter::parse_extern_class_end(): unknown \"%s\" class member \"%s\"\n",getExternClassName(class_index),name.get());
}

/* Array methods: the row of the method table by name and argument count;
 * compare, copy and swap take another array, passed by its index.
 */
void Interpreter::parse_user_array_function(int array_id,const char *method,const char *args,NameSpace *ns) {
	int count = get_num_args(args);
	int number = UserArray::getFunction(method,count);
	parse_args(count,args,UserArray::getFunctionArgs(number),ns);
	emit(OP_CALLUAF,array_id,number);
}

void Interpreter::get_array_type(int array_id,int &type,int &class_id) const {
	const NameSpace::NSArray *record = InterpreterVM::get_array_record(this,array_id);
	if(record->index < 0 || record->index >= program.arrays.size() || program.arrays[record->index] == nullptr) {
		error("Interpreter::get_array_type(): bad array %d\n",record->index);
	}
	type = program.arrays[record->index]->getElementType();
	class_id = program.arrays[record->index]->getElementClass();
}

/******************************************************************************\
*
* 5. Array expressions
*
\******************************************************************************/

/* Splits a literal at its top-level commas.
 */
static void split_list(Interpreter *interpreter,const char *text,Vector<String> &parts) {
	const char *s = text;
	String part;
	for(;;) {
		s += interpreter->skip_spaces(s);
		if(*s == '\0') break;
		s += interpreter->read_block(s,part,0,',');
		parts.append(part);
	}
}

// the first single ':' at the top level; "::" is part of a name
static int find_key_separator(const char *s) {
	int parens = 0;
	int quote = 0;
	const char *literal = s;
	for(const char *c = s; *c; c++) {
		if(quote) {
			if(*c == quote && Parser::isEscaped(literal,c) == 0) quote = 0;
			continue;
		}
		if(*c == '"' || *c == '\'') {
			quote = *c;
			literal = c + 1;
		}
		else if(*c == '(' || *c == '[' || *c == '{') parens++;
		else if(*c == ')' || *c == ']' || *c == '}') parens--;
		else if(*c == ':' && parens == 0) {
			if(c[1] == ':') {
				c++;
				continue;
			}
			return (int)(c - s);
		}
	}
	return -1;
}

/* The value of these expressions is an array number: a member array of an
 * object, a named array, or a literal built into an anonymous array.
 */
void Interpreter::parse_expression_array(const char *text,NameSpace *ns) {
	const char *s = (text) ? text : "";
	if(InterpreterVM::own_object.self != -1 && InterpreterVM::parse_own_expression(this,s,ns,1)) return;
	s += parser.skipSpaces(s);
	if(is_name(s) == 0 && *s != '(') error("Interpreter::parse_expression_array(): unknown token '%c' in \"%s\" expression\n",*s,text);
	
	if(*s == '(') {
		String literal;
		s += read_block(s,literal,'(',')');
		s += expect_symbol(s,0);
		
		// a map when a key separator comes before the end of the first element
		String first;
		int first_end = read_block(literal.get(),first,0,',');
		if(first_end > 0 && literal[first_end - 1] == ',') first_end--;
		int separator = find_key_separator(literal.get());
		int map = 0;
		if(separator != -1) {
			if(separator < first_end) map = 1;
			else if(is_blank_text(literal.get() + separator + 1)) map = 1;
		}
		
		int array = ns->addArray(VARIABLE_INT,-1,nullptr);
		Vector<String> parts;
		split_list(this,literal.get(),parts);
		if(map == 0) {
			emit(OP_PUSHC,ns->addConstant(Variable(parts.size())));
			emit(OP_CALLUAC,array);
			for(int i = 0; i < parts.size(); i++) {
				parse_expression(parts[i].get(),ns);
				emit(OP_PUSHC,ns->addConstant(Variable(i)));
				emit(OP_POPUAV,array);
			}
		} else {
			emit(OP_PUSHC,ns->addConstant(Variable(-1)));
			emit(OP_CALLUAC,array);
			for(int i = 0; i < parts.size(); i++) {
				int key_end = find_key_separator(parts[i].get());
				String key;
				if(key_end == -1) key = parts[i];
				else key.append(parts[i].get(),key_end);
				if(is_blank_text(key.get())) break;
				const char *value = (key_end == -1) ? "" : parts[i].get() + key_end + 1;
				if(is_blank_text(value)) error("Interpreter::parse_expression_array(): bad value for \"%s\" key\n",trimmed(key.get()).get());
				parse_expression(value,ns);
				parse_expression(key.get(),ns);
				emit(OP_POPUAV,array);
			}
		}
		emit(OP_PUSHUAID,array);
		return;
	}
	
	String name;
	s += read_name(s,name);
	s += parser.skipSpaces(s);
	
	// a member array of an object held in a variable or an array element
	if(ns->isVariable(name.get())) {
		const Variable &variable = program.variables[ns->getVariable(name.get())];
		if(variable.getType() != VARIABLE_USER_CLASS) error("Interpreter::parse_expression_array(): \"%s\" is not a user class\n",name.get());
		String member;
		s += expect_symbol(s,'.');
		s += read_name(s,member);
		s += expect_symbol(s,0);
		int class_id = variable.getUserClassID();
		NameSpace *scope = get_class_namespace(class_id);
		if(scope->isArray(member.get()) == 0) error("Interpreter::parse_expression_array(): \"%s.%s\" is not a user array\n",name.get(),member.get());
		emit(OP_PUSHV,ns->getVariable(name.get()));
		emit(OP_PUSHUC,class_id);
		emit(OP_PUSHUAID,scope->getArrayID(member.get()));
		emit(OP_POPX,OP_POPUC,class_id,OP_POP,OP_PUSHX);
		return;
	}
	
	if(ns->isArray(name.get()) == 0) error("Interpreter::parse_expression_array(): \"%s\" is not a user array\n",name.get());
	int array = ns->getArrayID(name.get());
	if(*s == '[') {
		int type = VARIABLE_INT;
		int class_id = -1;
		get_array_type(array,type,class_id);
		if(type != VARIABLE_USER_CLASS) error("Interpreter::parse_expression_array(): \"%s\" is not a user class\n",name.get());
		String index;
		String member;
		s += read_block(s,index,'[',']');
		s += expect_symbol(s,'.');
		s += read_name(s,member);
		s += expect_symbol(s,0);
		NameSpace *scope = get_class_namespace(class_id);
		if(scope->isArray(member.get()) == 0) error("Interpreter::parse_expression_array(): \"%s.%s\" is not a user array\n",name.get(),member.get());
		parse_expression(index.get(),ns);
		emit(OP_PUSHUAV,array);
		emit(OP_PUSHUC,class_id);
		emit(OP_PUSHUAID,scope->getArrayID(member.get()));
		emit(OP_POPX,OP_POPUC,class_id,OP_POP,OP_PUSHX);
		return;
	}
	s += expect_symbol(s,0);
	emit(OP_PUSHUAID,array);
}

/******************************************************************************\
*
* 6. Declarators
*
\******************************************************************************/

/* One declaration: name[size], name[] = array, name = value or name alone,
 * separated by commas. An initializer is compiled before its variable
 * exists, so it cannot see it.
 */
void Interpreter::parse_variable_constructor(const char *type,const char *declarators,NameSpace *ns) {
	if(declarators == nullptr || is_blank_text(declarators)) error("Interpreter::parse_variable_constructor(): empty string\n");
	
	int tag = VARIABLE_INT;
	int class_id = -1;
	if(is_builtin_type(type)) {
		tag = get_builtin_type(type);
	} else if(ns->isClass(type)) {
		tag = VARIABLE_USER_CLASS;
		class_id = ns->getClassID(type);
	} else if(is_extern_class(type)) {
		tag = VARIABLE_EXTERN_CLASS;
		class_id = get_extern_class(type);
	} else {
		error("Interpreter::parse_variable_constructor(): unknown type \"%s\"\n",type);
	}
	
	const char *s = declarators;
	String name;
	String init;
	for(;;) {
		s += parser.skipSpaces(s);
		if(*s == '\0') break;
		s += read_name(s,name);
		s += parser.skipSpaces(s);
		
		if(*s == '[') {
			String size;
			s += read_block(s,size,'[',']');
			s += parser.skipSpaces(s);
			int array = ns->addArray(tag,class_id,name.get());
			if(*s == '=') {
				s++;
				s += read_block(s,init,0,',');
				parse_expression_array(init.get(),ns);
				emit(OP_POPUAID,array);
				continue;
			}
			if(*s != ',' && *s != '\0') error("Interpreter::parse_variable_constructor(): unknown token '%c' after \"%s\"\n",*s,name.get());
			if(*s == ',') s++;
			if(is_blank_text(size.get())) emit(OP_PUSHC,ns->addConstant(Variable(-1)));
			else parse_expression(size.get(),ns);
			emit(OP_CALLUAC,array);
			continue;
		}
		
		if(*s == '=') {
			s++;
			s += read_block(s,init,0,',');
			parse_expression(init.get(),ns);
			int variable = ns->addVariable(tag,class_id,name.get());
			emit(OP_POPV,variable);
			continue;
		}
		
		if(*s != ',' && *s != '\0') error("Interpreter::parse_variable_constructor(): unknown token '%c' after \"%s\"\n",*s,name.get());
		if(*s == ',') s++;
		ns->addVariable(tag,class_id,name.get());
	}
}
