/* Interpreter: the expression compiler.
 *
 * One expression becomes code that leaves exactly one value on the stack.
 * The text is first turned into a postfix list (operators by priority,
 * operands classified by kind with their inner parts kept as text), then
 * the list is emitted in five passes: prefix increments, short-circuit
 * bookkeeping, the operands and operators, the conditional operator and
 * the postfix increments.
 *
 * Sections:
 *   1. operator tables, types and swizzles
 *   2. literals
 *   3. operand classification
 *   4. parse_expression: postfix list and emission
 */

#include <string.h>
#include <stdlib.h>

#include "base/VectorStack.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameCompare.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

/* Operator codes of the postfix list; operand kinds are 0-30.
 */
enum {
	CODE_PREFIX_INC = 31,
	CODE_PREFIX_DEC,
	CODE_POSTFIX_INC,
	CODE_POSTFIX_DEC,
	CODE_INV,
	CODE_ONE,
	CODE_PLUS,
	CODE_NEG,
	CODE_MUL,
	CODE_DIV,
	CODE_MOD,
	CODE_ADD,
	CODE_SUB,
	CODE_SHL,
	CODE_SHR,
	CODE_EQ,
	CODE_NE,
	CODE_LE,
	CODE_GE,
	CODE_LT,
	CODE_GT,
	CODE_BAND,
	CODE_BXOR,
	CODE_BOR,
	CODE_AND,
	CODE_OR,
	CODE_MARKER,
};

/* Operand kinds.
 */
enum {
	KIND_CONSTANT = 0,
	KIND_VARIABLE,
	KIND_VARIABLE_ELEMENT,
	KIND_VARIABLE_SWIZZLE,
	KIND_EXTERN_VARIABLE,
	KIND_EXTERN_VARIABLE_ELEMENT,
	KIND_EXTERN_VARIABLE_SWIZZLE,
	KIND_ARRAY_ID,
	KIND_ARRAY_ELEMENT,
	KIND_ARRAY_ELEMENT_ELEMENT,
	KIND_ARRAY_ELEMENT_SWIZZLE,
	KIND_FUNCTION,
	KIND_FUNCTION_DYNAMIC,
	KIND_FUNCTION_ELEMENT,
	KIND_FUNCTION_SWIZZLE,
	KIND_ARRAY_METHOD,
	KIND_USER_CLASS_CAST,
	KIND_USER_CLASS_NEW,
	KIND_USER_CLASS_MEMBER,
	KIND_USER_CLASS_ARRAY_MEMBER,
	KIND_USER_CLASS_MEMBER_MEMBER,
	KIND_USER_CLASS_ARRAY_MEMBER_MEMBER,
	KIND_THIS,
	KIND_EXTERN_CLASS_CAST,
	KIND_EXTERN_CLASS_NEW,
	KIND_EXTERN_CLASS_METHOD,
	KIND_EXTERN_CLASS_ARRAY_METHOD,
	KIND_USER_CLASS_EXTERN_METHOD,
	KIND_USER_CLASS_ARRAY_EXTERN_METHOD,
	KIND_CLASS_DYNAMIC,
	KIND_CLASS_NEW_DYNAMIC,
};

// counts one level of the compiler's recursion for as long as it lasts
namespace {
struct Nesting {
	explicit Nesting(int &n) : n(n) { n++; }
	~Nesting() { n--; }
	int &n;
};
}

/* One item of the postfix list.
 */
struct Interpreter::Code {
	Code() : kind(-1), id(0), swizzle(0), class_id(-1), member_class_id(-1) { }
	int kind;
	int id;
	int swizzle;
	int class_id;
	int member_class_id;
	String name;
	String args;
	String index;
	String tail;
};

/******************************************************************************\
*
* 1. Operator tables, types and swizzles
*
\******************************************************************************/

/*
 */
int Interpreter::get_priority(int code) const {
	switch(code) {
		case CODE_PREFIX_INC: case CODE_PREFIX_DEC: case CODE_POSTFIX_INC: case CODE_POSTFIX_DEC: return 13;
		case CODE_INV: case CODE_ONE: case CODE_PLUS: case CODE_NEG: return 12;
		case CODE_MUL: case CODE_DIV: case CODE_MOD: return 11;
		case CODE_ADD: case CODE_SUB: return 10;
		case CODE_SHL: case CODE_SHR: return 9;
		case CODE_LE: case CODE_GE: case CODE_LT: case CODE_GT: return 8;
		case CODE_EQ: case CODE_NE: return 7;
		case CODE_BAND: return 6;
		case CODE_BXOR: return 5;
		case CODE_BOR: return 4;
		case CODE_AND: return 3;
		case CODE_OR: return 2;
		case CODE_MARKER: return 1;
	}
	return 0;
}

int Interpreter::get_difference(int code) const {
	if(code >= CODE_PREFIX_INC && code <= CODE_NEG) return 0;
	if(code >= CODE_MUL && code <= CODE_OR) return -1;
	return 1;
}

static int get_operator_opcode(int code) {
	switch(code) {
		case CODE_INV: return OP_INV;
		case CODE_ONE: return OP_ONE;
		case CODE_NEG: return OP_NEG;
		case CODE_MUL: return OP_MUL;
		case CODE_DIV: return OP_DIV;
		case CODE_MOD: return OP_MOD;
		case CODE_ADD: return OP_ADD;
		case CODE_SUB: return OP_SUB;
		case CODE_SHL: return OP_SHL;
		case CODE_SHR: return OP_SHR;
		case CODE_EQ: return OP_EQ;
		case CODE_NE: return OP_NE;
		case CODE_LE: return OP_LE;
		case CODE_GE: return OP_GE;
		case CODE_LT: return OP_LT;
		case CODE_GT: return OP_GT;
		case CODE_BAND: return OP_BAND;
		case CODE_BXOR: return OP_BXOR;
		case CODE_BOR: return OP_BOR;
	}
	return -1;
}

/*
 */
static const char *const builtin_types[] = { "void", "auto", "int", "float", "vec3", "vec4", "mat4", "quat", "string", nullptr };
static const int builtin_tags[] = { VARIABLE_INT, VARIABLE_INT, VARIABLE_INT, VARIABLE_FLOAT, VARIABLE_VEC3, VARIABLE_VEC4, VARIABLE_MAT4, VARIABLE_QUAT, VARIABLE_STRING };

// the index of a built-in type name, -1 for any other; most names share
// no first character with a type and are answered by the table alone
static int builtin_index(const char *name) {
	static const struct Firsts {
		unsigned short types[256];
		Firsts() : types() {
			for(int i = 0; builtin_types[i]; i++) types[(unsigned char)builtin_types[i][0]] |= (unsigned short)(1u << i);
		}
	} firsts;
	if(name[0] == '\0') return -1;
	for(unsigned int m = firsts.types[(unsigned char)name[0]]; m; m &= m - 1) {
		int i = __builtin_ctz(m);
		if(same_name(builtin_types[i] + 1,name + 1)) return i;
	}
	return -1;
}

int Interpreter::is_builtin_type(const char *name) const {
	if(name == nullptr) return 0;
	return (builtin_index(name) != -1);
}

int Interpreter::get_builtin_type(const char *name) const {
	if(name) {
		int i = builtin_index(name);
		if(i != -1) return builtin_tags[i];
	}
	error("Interpreter::get_builtin_type(): unknown type of Variable\n");
}

/* Components x y z w (or r g b a) and the matrix entries mRC.
 */
int Interpreter::get_swizzle(const char *text) const {
	int components[4];
	int count = 0;
	for(const char *s = text; s && *s; s++) {
		int index = -1;
		switch(*s) {
			case 'x': case 'r': index = 0; break;
			case 'y': case 'g': index = 1; break;
			case 'z': case 'b': index = 2; break;
			case 'w': case 'a': index = 3; break;
			case 'm':
				if(s[1] >= '0' && s[1] <= '3' && s[2] >= '0' && s[2] <= '3') {
					index = (s[2] - '0') * 4 + (s[1] - '0');
					s += 2;
				}
				break;
		}
		if(index == -1 || count == 4) error("Interpreter::get_swizzle(): unknown component \"%s\"\n",text);
		components[count++] = index;
	}
	if(count == 0) return 0;
	return bytecodeMakeSwizzle(components,count);
}

/******************************************************************************\
*
* 2. Literals
*
\******************************************************************************/

// the characters that start an operator or a literal (never the end of the text)
static inline int is_arithmetic_char(char c) {
	return (c == '*' || c == '/' || c == '%' || c == '+' || c == '-' || c == '!' || c == '~');
}

static inline int is_comparison_char(char c) {
	return (c == '=' || c == '!' || c == '<' || c == '>' || c == '&' || c == '|' || c == '^');
}

static inline int is_constant_char(char c) {
	return ((c >= '0' && c <= '9') || c == '.' || c == '\'');
}

// a '.' or an exponent mark anywhere in the text
static inline int has_float_mark(const char *s) {
	for(; *s; s++) {
		if(*s == '.' || *s == 'e' || *s == 'E') return 1;
	}
	return 0;
}

static inline int is_blank(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

static inline int is_digit(char c) {
	return (c >= '0' && c <= '9');
}

// the characters that continue a literal after its digits: a float, a hex
// or a suffixed literal goes through the full reader
static inline int is_literal_tail(char c) {
	return ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_');
}

static inline int is_hex_digit(char c) {
	return (is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

static int is_blank_text(const char *s) {
	while(is_blank(*s)) s++;
	return (*s == '\0');
}

/* A literal with an optional sign: character, hexadecimal, integer or float.
 */
Variable Interpreter::parse_expression_constant(const char *text) {
	const char *s = (text) ? text : "";
	while(is_blank(*s)) s++;
	int negative = 0;
	if(*s == '-' || *s == '+') {
		negative = (*s == '-');
		s++;
		while(is_blank(*s)) s++;
	}
	if(*s == '\0' || is_constant_char(*s) == 0) error("Interpreter::parse_expression_constant(): bad constant \"%s\"\n",s);
	
	Variable ret;
	
	if(*s == '\'') {
		int value = 0;
		const char *end = nullptr;
		if(s[1] == '\\') {
			switch(s[2]) {
				case '0': value = 0; break;
				case '\\': value = 92; break;
				case 'a': value = 7; break;
				case 'b': value = 8; break;
				case 'f': value = 12; break;
				case 'n': value = 10; break;
				case 'r': value = 13; break;
				case 't': value = 9; break;
				case 'v': value = 11; break;
				default: error("Interpreter::parse_expression_constant(): bad character constant \"%s\"\n",s);
			}
			end = s + 3;
		} else if(s[1] != '\0') {
			value = (signed char)s[1];
			end = s + 2;
		}
		if(end == nullptr || *end != '\'') error("Interpreter::parse_expression_constant(): bad character constant \"%s\"\n",s);
		ret.setInt(value);
	}
	else if(s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
		const char *digits = s + 2;
		const char *d = digits;
		while(is_hex_digit(*d)) d++;
		// "0x" alone has no value: refused like any other malformed hex text
		if(d == digits || is_blank_text(d) == 0) error("Interpreter::parse_expression_constant(): bad hex constant \"%s\"",s);
		ret.setInt((int)(unsigned int)strtoul(digits,nullptr,16));
	}
	else if(has_float_mark(s) == 0) {
		const char *d = s;
		while(is_digit(*d)) d++;
		if(is_blank_text(d) == 0) error("Interpreter::parse_expression_constant(): bad integer constant \"%s\"\n",s);
		ret.setInt(String::atoi(s));
	}
	else {
		int dot = 0;
		int exponent = 0;
		int suffix = 0;
		const char *d = s;
		for(; *d && is_blank(*d) == 0; d++) {
			char c = *d;
			const char *reason = nullptr;
			if(is_digit(c)) {
				if(suffix) reason = "digit after 'f'";
			} else if(c == '+' || c == '-') {
				if(suffix) reason = "-+ after 'f'";
				else if(d == s || (d[-1] != 'e' && d[-1] != 'E')) reason = "error before -+";
				else if(is_digit(d[1]) == 0) reason = "error after -+";
			} else if(c == '.') {
				if(dot) reason = "too many '.'";
				else if(exponent) reason = "too many 'e'";
				else if(suffix) reason = "'.' after 'f'";
				dot = 1;
			} else if(c == 'e' || c == 'E') {
				if(exponent) reason = "too many 'e'";
				else if(suffix) reason = "'e' after 'f'";
				else if(is_digit(d[1]) == 0 && d[1] != '+' && d[1] != '-') reason = "error after 'e'";
				exponent = 1;
			} else if(c == 'f' || c == 'F') {
				if(suffix) reason = "too many 'f'";
				suffix = 1;
			} else {
				reason = "unknown symbol";
			}
			if(reason) error("Interpreter::parse_expression_constant(): bad float constant \"%s\" %s\n",s,reason);
		}
		if(is_blank_text(d) == 0) error("Interpreter::parse_expression_constant(): bad float constant \"%s\"\n",s);
		ret.setFloat(String::atof(s));
	}
	
	if(negative) ret.neg();
	return ret;
}

/******************************************************************************\
*
* 3. Operand classification
*
\******************************************************************************/

/*
 */
/* A group that must be there and must be closed: the block reader alone
 * stops quietly at the end of the text.
 */
int Interpreter::read_group(const char *text,String &out,char open,char close) const {
	int n = parser.skipSpaces(text);
	if(text[n] != open) expect_symbol(text,open);
	// the same walk from the same place found this end before
	if((open == '(' && close == ')') || (open == '{' && close == '}')) {
		int length = compiler.find_scanned_group(text + n,open);
		if(length) {
			out.clear();
			out.append(text + n + 1,length - 2);
			return n + length;
		}
	}
	int ret = read_block(text,out,open,close);
	if(out.size() != ret - n - 2) {
		if(open == '{') error("Interpreter::parse(): some errors with count of '{' and '}' symbols\n");
		error("Parser::readBlock(): some errors with count of '%c' and '%c' symbols\n",open,close);
	}
	return ret;
}

NameSpace *Interpreter::get_class_namespace(int class_id) const {
	int ns = bytecodeNameSpace(class_id);
	int index = bytecodeIndex(class_id);
	if(class_id == -1 || ns >= program.namespaces.size() || index >= program.namespaces[ns]->getNumClasses()) error("Interpreter::get_class_namespace(): bad class id 0x%08x\n",class_id);
	NameSpace *body = program.namespaces[ns]->getClassRecord(index).body;
	if(body == nullptr) error("Interpreter::get_class_namespace(): class \"%s\" has no body\n",program.namespaces[ns]->getClassRecord(index).name.get());
	return body;
}

const char *Interpreter::get_class_name(int class_id) const {
	int ns = bytecodeNameSpace(class_id);
	int index = bytecodeIndex(class_id);
	if(class_id == -1 || ns >= program.namespaces.size() || index >= program.namespaces[ns]->getNumClasses()) return "";
	return program.namespaces[ns]->getClassRecord(index).name.get();
}

/* A member access on an object (a variable or an array element holding a
 * user-class or bound-class object); s stands on the dot. The array kinds
 * follow the variable kinds by one.
 */
void Interpreter::parse_expression_member(Code &item,const char *&s,int type,int class_id,int element) const {
	int user = (type == VARIABLE_USER_CLASS);
	String group;
	s++;
	s += read_name(s,item.tail);
	s += parser.skipSpaces(s);
	item.class_id = class_id;
	int kind_member = (user) ? KIND_USER_CLASS_MEMBER : KIND_EXTERN_CLASS_METHOD;
	if(element) kind_member = (user) ? KIND_USER_CLASS_ARRAY_MEMBER : KIND_EXTERN_CLASS_ARRAY_METHOD;
	if(*s == '(') {
		s += read_block(s,group,'(',')');
		item.tail += "(";
		item.tail += group;
		item.tail += ")";
		item.kind = kind_member;
	} else if(*s == '[') {
		s += read_block(s,group,'[',']');
		item.tail += "[";
		item.tail += group;
		item.tail += "]";
		item.kind = kind_member;
	} else if(*s == '.') {
		NameSpace *scope = (user) ? get_class_namespace(class_id) : nullptr;
		if(scope && scope->isVariable(item.tail.get())) {
			const Variable &member = program.variables[scope->getVariable(item.tail.get())];
			if(member.getType() != VARIABLE_USER_CLASS && member.getType() != VARIABLE_EXTERN_CLASS) {
				item.kind = kind_member;
			} else {
				s++;
				s += read_name(s,item.name);
				s += parser.skipSpaces(s);
				if(*s == '(') {
					s += read_block(s,group,'(',')');
					item.name += "(";
					item.name += group;
					item.name += ")";
				}
				item.member_class_id = member.getUserClassID();
				if(member.getType() == VARIABLE_USER_CLASS) item.kind = (element) ? KIND_USER_CLASS_ARRAY_MEMBER_MEMBER : KIND_USER_CLASS_MEMBER_MEMBER;
				else item.kind = (element) ? KIND_USER_CLASS_ARRAY_EXTERN_METHOD : KIND_USER_CLASS_EXTERN_METHOD;
			}
		} else if(scope && scope->isArray(item.tail.get())) {
			String method;
			s++;
			s += read_name(s,method);
			s += read_group(s,group,'(',')');
			item.tail += ".";
			item.tail += method;
			item.tail += "(";
			item.tail += group;
			item.tail += ")";
			item.kind = kind_member;
		} else {
			// left unclassified, with the rest of the access consumed, for the main pass to refuse
			s++;
			String rest;
			s += read_name(s,rest);
			if(parser.getSymbol(s) == '(') s += read_block(s,group,'(',')');
			return;
		}
	} else {
		item.kind = kind_member;
	}
	// one more index or member belongs to the access
	s += parser.skipSpaces(s);
	if(*s == '[') {
		s += read_block(s,group,'[',']');
		item.tail += "[";
		item.tail += group;
		item.tail += "]";
	} else if(*s == '.' && is_name(s + 1)) {
		String name;
		s++;
		s += read_name(s,name);
		item.tail += ".";
		item.tail += name;
	}
}

/* A name operand: constants, variables, extern variables, arrays, this,
 * functions, casts, new and call, in that order.
 */
void Interpreter::parse_expression_name(Code &item,const char *&s,const char *expression,NameSpace *ns) {
	
	String name;
	s += read_name(s,name);
	while(is_extern_library(name.get()) && *s == '.' && is_name(s + 1)) {
		String next;
		s++;
		s += read_name(s,next);
		name += ".";
		name += next;
	}
	s += parser.skipSpaces(s);
	
	// constants win over variables of the same name
	int found = 0;
	int constant = 0;
	int known = ns->findConstantOrVariable(name.get(),constant,found);
	if(known && constant) {
		item.kind = KIND_CONSTANT;
		item.id = found;
		return;
	}
	if(known) return parse_expression_variable(item,s,found);
	if(is_extern_variable(name.get())) return parse_expression_extern_variable(item,s,name.get());
	if(ns->findArrayID(name.get(),found)) return parse_expression_array_operand(item,s,found);
	if(name == "this") return parse_expression_this(item,s,expression,ns);
	if(ns->isFunction(name.get()) || is_extern_function(name.get())) return parse_expression_call(item,s,name);
	if(ns->isClass(name.get()) || is_extern_class(name.get())) return parse_expression_cast(item,s,name.get(),ns);
	if(name == "new") return parse_expression_new(item,s,expression,ns);
	if(name == "call") {
		s += read_group(s,item.args,'(',')');
		item.kind = KIND_FUNCTION_DYNAMIC;
		return;
	}
	
	error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" expression\n",name.get(),expression);
}

// a script variable: whole, an element, a swizzle, a member or .call()
void Interpreter::parse_expression_variable(Code &item,const char *&s,int variable) {
	item.id = variable;
	const Variable &value = program.variables[item.id];
	int type = value.getType();
	if(type == VARIABLE_USER_CLASS || type == VARIABLE_EXTERN_CLASS) {
		if(*s == '.') {
			parse_expression_member(item,s,type,value.getUserClassID(),0);
		} else if(*s == '[') {
			item.kind = KIND_VARIABLE_ELEMENT;
			s += read_block(s,item.index,'[',']');
		} else {
			item.kind = KIND_VARIABLE;
		}
		return;
	}
	if(*s == '[') {
		item.kind = KIND_VARIABLE_ELEMENT;
		s += read_block(s,item.index,'[',']');
	} else if(*s == '.' && is_name(s + 1)) {
		String member;
		s++;
		s += read_name(s,member);
		if(member == "call") {
			item.kind = KIND_CLASS_DYNAMIC;
			s += read_group(s,item.args,'(',')');
		} else {
			item.kind = KIND_VARIABLE_SWIZZLE;
			item.swizzle = get_swizzle(member.get());
		}
	} else {
		item.kind = KIND_VARIABLE;
	}
}

// a registered variable: whole, an element or a swizzle
void Interpreter::parse_expression_extern_variable(Code &item,const char *&s,const char *name) {
	item.id = get_extern_variable(name);
	if(*s == '[') {
		item.kind = KIND_EXTERN_VARIABLE_ELEMENT;
		s += read_block(s,item.index,'[',']');
	} else if(*s == '.' && is_name(s + 1)) {
		String member;
		s++;
		s += read_name(s,member);
		item.kind = KIND_EXTERN_VARIABLE_SWIZZLE;
		item.swizzle = get_swizzle(member.get());
	} else {
		item.kind = KIND_EXTERN_VARIABLE;
	}
}

// an array: a method call or an element, with its element, swizzle or member
void Interpreter::parse_expression_array_operand(Code &item,const char *&s,int array) {
	item.id = array;
	if(*s == '.' && is_name(s + 1)) {
		s++;
		s += read_name(s,item.name);
		s += read_group(s,item.args,'(',')');
		item.kind = KIND_ARRAY_METHOD;
		return;
	}
	if(*s != '[') error("Interpreter::parse_expression(): arrays can't be used in expressions\n");
	s += read_block(s,item.args,'[',']');
	s += parser.skipSpaces(s);
	int type = VARIABLE_INT;
	int class_id = -1;
	get_array_type(item.id,type,class_id);
	if(type == VARIABLE_USER_CLASS || type == VARIABLE_EXTERN_CLASS) {
		if(*s == '.') {
			parse_expression_member(item,s,type,class_id,1);
			return;
		}
	}
	if(*s == '[') {
		item.kind = KIND_ARRAY_ELEMENT_ELEMENT;
		s += read_block(s,item.index,'[',']');
	} else if(*s == '.' && is_name(s + 1) && type != VARIABLE_USER_CLASS && type != VARIABLE_EXTERN_CLASS) {
		String member;
		s++;
		s += read_name(s,member);
		item.kind = KIND_ARRAY_ELEMENT_SWIZZLE;
		item.swizzle = get_swizzle(member.get());
	} else {
		item.kind = KIND_ARRAY_ELEMENT;
	}
}

// this, or a member of the class of the function being compiled
void Interpreter::parse_expression_this(Code &item,const char *&s,const char *expression,NameSpace *ns) {
	int class_id = ns->findClassID();
	if(class_id == -1) error("Interpreter::parse_expression(): can't apply this statement\n");
	if(*s == '.' && is_name(s + 1)) {
		String member;
		s++;
		s += read_name(s,member);
		NameSpace *scope = get_class_namespace(class_id);
		if(scope->isVariable(member.get()) == 0) error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" expression\n",member.get(),expression);
		item.id = scope->getVariable(member.get());
		s += parser.skipSpaces(s);
		if(*s == '[') {
			item.kind = KIND_VARIABLE_ELEMENT;
			s += read_block(s,item.index,'[',']');
		} else if(*s == '.' && is_name(s + 1)) {
			String next;
			s++;
			s += read_name(s,next);
			if(next == "call") {
				item.kind = KIND_CLASS_DYNAMIC;
				s += read_group(s,item.args,'(',')');
			} else {
				item.kind = KIND_VARIABLE_SWIZZLE;
				item.swizzle = get_swizzle(next.get());
			}
		} else {
			item.kind = KIND_VARIABLE;
		}
		return;
	}
	item.kind = KIND_THIS;
	item.id = class_id;
}

// a call of a script or registered function, with its element or swizzle
void Interpreter::parse_expression_call(Code &item,const char *&s,const String &name) {
	item.name = name;
	s += read_group(s,item.args,'(',')');
	s += parser.skipSpaces(s);
	if(*s == '[') {
		item.kind = KIND_FUNCTION_ELEMENT;
		s += read_block(s,item.index,'[',']');
	} else if(*s == '.' && is_name(s + 1)) {
		String member;
		s++;
		s += read_name(s,member);
		item.kind = KIND_FUNCTION_SWIZZLE;
		item.swizzle = get_swizzle(member.get());
	} else {
		item.kind = KIND_FUNCTION;
	}
}

// Class(expression).member
void Interpreter::parse_expression_cast(Code &item,const char *&s,const char *name,NameSpace *ns) {
	String group;
	s += read_group(s,item.args,'(',')');
	s += expect_symbol(s,'.');
	s += read_name(s,item.tail);
	if(parser.getSymbol(s) == '(') {
		s += read_block(s,group,'(',')');
		item.tail += "(";
		item.tail += group;
		item.tail += ")";
	}
	if(ns->isClass(name)) {
		item.kind = KIND_USER_CLASS_CAST;
		item.class_id = ns->getClassID(name);
	} else {
		item.kind = KIND_EXTERN_CLASS_CAST;
		item.class_id = get_extern_class(name);
		item.id = ns->addVariable(VARIABLE_INT,-1,nullptr);
	}
}

// new Class(args) or new (name)(args)
void Interpreter::parse_expression_new(Code &item,const char *&s,const char *expression,NameSpace *ns) {
	if(*s == '(') {
		s += read_block(s,item.args,'(',')');
		item.kind = KIND_CLASS_NEW_DYNAMIC;
		return;
	}
	String class_name;
	s += read_name(s,class_name);
	s += read_group(s,item.args,'(',')');
	if(ns->isClass(class_name.get())) {
		item.kind = KIND_USER_CLASS_NEW;
		item.class_id = ns->getClassID(class_name.get());
	} else if(is_extern_class(class_name.get())) {
		item.kind = KIND_EXTERN_CLASS_NEW;
		item.class_id = get_extern_class(class_name.get());
	} else {
		error("Interpreter::parse_expression(): unknown token \"%s\" in \"%s\" expression\n",class_name.get(),expression);
	}
}

/******************************************************************************\
*
* 4. parse_expression
*
\******************************************************************************/

/* The lvalue kinds get the increment sequences; any other operand of ++
 * or -- cannot be parsed.
 */
void Interpreter::parse_increment(const Code &item,int opcode,const char *expression,NameSpace *ns) {
	int variable_opcode = (opcode == OP_INC) ? OP_INCV : OP_DECV;
	switch(item.kind) {
		case KIND_VARIABLE:
			emit(variable_opcode,item.id);
			break;
		case KIND_VARIABLE_ELEMENT:
			parse_expression(item.index.get(),ns);
			emit(OP_POPX,OP_PUSHX);
			emit(OP_PUSHVE,item.id);
			emit(opcode);
			emit(OP_PUSHX);
			emit(OP_POPVE,item.id);
			break;
		case KIND_VARIABLE_SWIZZLE:
			emit(OP_PUSHVS,item.id,item.swizzle);
			emit(opcode);
			emit(OP_POPVS,item.id,item.swizzle);
			break;
		case KIND_ARRAY_ELEMENT:
			parse_expression(item.args.get(),ns);
			emit(OP_POPX,OP_PUSHX);
			emit(OP_PUSHUAV,item.id);
			emit(opcode);
			emit(OP_PUSHX);
			emit(OP_POPUAV,item.id);
			break;
		case KIND_ARRAY_ELEMENT_ELEMENT:
			parse_expression(item.args.get(),ns);
			parse_expression(item.index.get(),ns);
			emit(OP_POPY,OP_POPX,OP_PUSHY,OP_PUSHX);
			emit(OP_PUSHUAVE,item.id);
			emit(opcode);
			emit(OP_PUSHY,OP_PUSHX);
			emit(OP_POPUAVE,item.id);
			break;
		case KIND_ARRAY_ELEMENT_SWIZZLE:
			parse_expression(item.args.get(),ns);
			emit(OP_POPX,OP_PUSHX);
			emit(OP_PUSHUAVS,item.id,item.swizzle);
			emit(opcode);
			emit(OP_PUSHX);
			emit(OP_POPUAVS,item.id,item.swizzle);
			break;
		default:
			error("Interpreter::parse_expression(): can't parse \"%s\" expression\n",expression);
	}
}

/* The code of one operand.
 */
void Interpreter::parse_expression_item(const Code &item,const char *expression,NameSpace *ns) {
	switch(item.kind) {
		case KIND_CONSTANT:
			emit(OP_PUSHC,item.id);
			break;
		case KIND_VARIABLE:
			emit(OP_PUSHV,item.id);
			break;
		case KIND_VARIABLE_ELEMENT:
			parse_expression(item.index.get(),ns);
			emit(OP_PUSHVE,item.id);
			break;
		case KIND_VARIABLE_SWIZZLE:
			emit(OP_PUSHVS,item.id,item.swizzle);
			break;
		case KIND_EXTERN_VARIABLE:
			emit(OP_PUSHEV,item.id);
			break;
		case KIND_EXTERN_VARIABLE_ELEMENT:
			parse_expression(item.index.get(),ns);
			emit(OP_PUSHEVE,item.id);
			break;
		case KIND_EXTERN_VARIABLE_SWIZZLE:
			emit(OP_PUSHEVS,item.id,item.swizzle);
			break;
		case KIND_ARRAY_ID:
			emit(OP_PUSHUAID,item.id);
			break;
		case KIND_ARRAY_ELEMENT:
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAV,item.id);
			break;
		case KIND_ARRAY_ELEMENT_ELEMENT:
			parse_expression(item.index.get(),ns);
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAVE,item.id);
			break;
		case KIND_ARRAY_ELEMENT_SWIZZLE:
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAVS,item.id,item.swizzle);
			break;
		case KIND_FUNCTION:
			parse_function(item.name.get(),item.args.get(),ns);
			break;
		case KIND_FUNCTION_DYNAMIC:
			parse_function_dynamic(OP_CALLFD,item.args.get(),ns);
			break;
		case KIND_FUNCTION_ELEMENT: {
			parse_function(item.name.get(),item.args.get(),ns);
			int tmp = ns->addVariable(VARIABLE_INT,-1,nullptr);
			emit(OP_POPV,tmp);
			parse_expression(item.index.get(),ns);
			emit(OP_PUSHVE,tmp);
			break;
		}
		case KIND_FUNCTION_SWIZZLE: {
			parse_function(item.name.get(),item.args.get(),ns);
			int tmp = ns->addVariable(VARIABLE_INT,-1,nullptr);
			emit(OP_POPV,tmp);
			emit(OP_PUSHVS,tmp,item.swizzle);
			break;
		}
		case KIND_ARRAY_METHOD:
			parse_user_array_function(item.id,item.name.get(),item.args.get(),ns);
			break;
		case KIND_USER_CLASS_CAST:
			parse_expression(item.args.get(),ns);
			parse_user_class(item.class_id,item.tail.get(),ns);
			break;
		case KIND_USER_CLASS_NEW:
			parse_user_class_constructor(item.class_id,item.args.get(),ns);
			break;
		case KIND_USER_CLASS_MEMBER:
			emit(OP_PUSHV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			break;
		case KIND_USER_CLASS_ARRAY_MEMBER:
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			break;
		case KIND_USER_CLASS_MEMBER_MEMBER:
			emit(OP_PUSHV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			parse_user_class(item.member_class_id,item.name.get(),ns);
			break;
		case KIND_USER_CLASS_ARRAY_MEMBER_MEMBER:
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			parse_user_class(item.member_class_id,item.name.get(),ns);
			break;
		case KIND_THIS:
			emit(OP_PUSHUCC,item.id);
			break;
		case KIND_EXTERN_CLASS_CAST:
			parse_expression(item.args.get(),ns);
			emit(OP_POPV,item.id);
			parse_extern_class_begin(item.class_id,item.tail.get(),ns);
			emit(OP_PUSHV,item.id);
			parse_extern_class_end(item.class_id,item.tail.get(),ns);
			break;
		case KIND_EXTERN_CLASS_NEW:
			parse_extern_class_constructor(item.class_id,item.args.get(),ns);
			break;
		case KIND_EXTERN_CLASS_METHOD:
			parse_extern_class_begin(item.class_id,item.tail.get(),ns);
			emit(OP_PUSHV,item.id);
			parse_extern_class_end(item.class_id,item.tail.get(),ns);
			break;
		case KIND_EXTERN_CLASS_ARRAY_METHOD:
			parse_extern_class_begin(item.class_id,item.tail.get(),ns);
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAV,item.id);
			parse_extern_class_end(item.class_id,item.tail.get(),ns);
			break;
		case KIND_USER_CLASS_EXTERN_METHOD:
			parse_extern_class_begin(item.member_class_id,item.name.get(),ns);
			emit(OP_PUSHV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			parse_extern_class_end(item.member_class_id,item.name.get(),ns);
			break;
		case KIND_USER_CLASS_ARRAY_EXTERN_METHOD:
			parse_extern_class_begin(item.member_class_id,item.name.get(),ns);
			parse_expression(item.args.get(),ns);
			emit(OP_PUSHUAV,item.id);
			parse_user_class(item.class_id,item.tail.get(),ns);
			parse_extern_class_end(item.member_class_id,item.name.get(),ns);
			break;
		case KIND_CLASS_DYNAMIC:
			parse_class_function_dynamic_begin(item.args.get(),ns);
			emit(OP_PUSHV,item.id);
			parse_class_function_dynamic_end(item.args.get(),ns);
			break;
		case KIND_CLASS_NEW_DYNAMIC:
			parse_class_constructor(item.args.get(),ns);
			break;
		default:
			error("Interpreter::parse_expression(): unknown operation 0x%02x in \"%s\" expression\n",item.kind,expression);
	}
}

/* Each call or index compiles its inside as an expression of its own, one
 * level deeper, and each level copies the rest of its text first: a run of
 * them past the limit is found in one walk of the outermost expression, so
 * that it is refused before any level copied anything. Groups and prefix
 * operators stay on the operator stack and count nothing here. The inside
 * of the first call or index past the room left, or nullptr.
 */
namespace {

inline int is_word_char(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline int is_blank_char(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// past a literal that starts at s: at its closing quote, or at the end
inline const char *skip_literal(const char *s) {
	char quote = *s;
	for(s++; *s && *s != quote; s++) {
		if(*s == '\\' && s[1]) s++;
	}
	return s;
}

/* The last argument of the first call or index past the room left that
 * holds something deeper still: arguments are compiled from the last, so
 * that is the text the compiler would have refused at that level. nullptr
 * when the run fits.
 */
const char *find_too_deep_call(const char *text,int room,int &length) {
	VectorStack<char,64> counted;
	int calls = 0;
	const char *over = nullptr;
	const char *hit = nullptr;
	char last = ' ';
	for(const char *s = text; *s && hit == nullptr; s++) {
		char c = *s;
		if(c == '(' || c == '[' || c == '{') {
			char call = (c == '(' && is_word_char(last)) || (c == '[' && (is_word_char(last) || last == ']'));
			counted.append(call);
			if(call && ++calls == room + 1) over = s;
		} else if(c == ')' || c == ']' || c == '}') {
			if(counted.size()) {
				if(counted[counted.size() - 1] && calls-- == room + 1) over = nullptr;
				counted.resize(counted.size() - 1);
			}
		} else if(is_blank_char(c) == 0) {
			// an operand of a level past the room
			if(calls > room) hit = s;
			else if(c == '"' || c == '\'') {
				s = skip_literal(s);
				if(*s == '\0') break;
			}
		}
		if(is_blank_char(c) == 0) last = c;
	}
	if(hit == nullptr || over == nullptr) return nullptr;
	// the last part of that call's inside, after the last comma of its own
	// level, without its leading blanks
	const char *begin = over + 1;
	int depth = 0;
	const char *e = begin;
	for(; *e; e++) {
		char c = *e;
		if(c == '"' || c == '\'') {
			e = skip_literal(e);
			if(*e == '\0') break;
			continue;
		}
		if(c == '(' || c == '[' || c == '{') depth++;
		else if(c == ')' || c == ']' || c == '}') {
			if(depth-- == 0) break;
		} else if(c == ',' && depth == 0) {
			begin = e + 1;
		}
	}
	while(begin < e && is_blank_char(*begin)) begin++;
	length = (int)(e - begin);
	return begin;
}

}

/* The postfix list of one expression being built: the operator stack and
 * what the last token was.
 */
struct Interpreter::Postfix {
	
	enum {
		LAST_START = 0,
		LAST_OPERAND,
		LAST_OPERATOR,
	};
	
	Postfix(Interpreter *interpreter,Vector<Code> &out) : interpreter(interpreter), out(out) { }
	
	// a cleared item at the end of the list; the strings keep their storage
	Code &next_item() {
		if(out.size() == out.getCapacity()) out.reserve(out.size() + 1);
		out.resize(out.size() + 1);
		Code &item = out[out.size() - 1];
		item.kind = -1;
		item.id = 0;
		item.swizzle = 0;
		item.class_id = -1;
		item.member_class_id = -1;
		if(item.name.size()) item.name.clear();
		if(item.args.size()) item.args.clear();
		if(item.index.size()) item.index.clear();
		if(item.tail.size()) item.tail.clear();
		return item;
	}
	
	// the top operator to the output
	void pop_operator() {
		next_item().kind = operators[operators.size() - 1];
		operators.remove(operators.size() - 1,1);
	}
	
	// operators leave the stack for the output while they bind at least as tightly
	void push_operator(int code,int unary) {
		if(code == CODE_PREFIX_INC || code == CODE_PREFIX_DEC || code == CODE_POSTFIX_INC || code == CODE_POSTFIX_DEC) increments = 1;
		if(code == CODE_AND || code == CODE_OR) logic = 1;
		if(unary == 0) {
			int priority = interpreter->get_priority(code);
			while(operators.size() > 0 && interpreter->get_priority(operators[operators.size() - 1]) >= priority) pop_operator();
		}
		operators.append(code);
	}
	
	Interpreter *interpreter;
	Vector<Code> &out;
	VectorStack<int,32> operators;
	int depth = 0;
	int last = LAST_START;
	int prefix = 1;
	int ternary = 0;
	String then_branch;
	String else_branch;
	// the passes over increments and over && and || run only when there are some
	int increments = 0;
	int logic = 0;
};

/* The conditional operator takes the whole rest of the expression; s stands
 * on the '?'. Returns the characters consumed.
 */
VELMORA_COMPILER_STEP int Interpreter::parse_expression_ternary(Postfix &list,const char *s,const char *text) {
	const char *begin = s;
	s++;
	s += parser.skipSpaces(s);
	if(*s == '(') {
		s += read_block(s,list.then_branch,'(',')');
		s += expect_symbol(s,':');
	} else {
		s += read_block(s,list.then_branch,0,':');
	}
	s += parser.skipSpaces(s);
	if(*s == '(') {
		s += read_block(s,list.else_branch,'(',')');
		s += expect_symbol(s,0);
	} else {
		list.else_branch = s;
	}
	if(is_blank_text(list.then_branch.get()) || is_blank_text(list.else_branch.get())) {
		error("Interpreter::parse_expression(): can't parse ternary operator in \"%s\" expression\n",text);
	}
	list.ternary = 1;
	return (int)(s - begin);
}

// an opening parenthesis of a group
VELMORA_COMPILER_STEP void Interpreter::parse_expression_open(Postfix &list,const char *text) {
	if(list.last == Postfix::LAST_OPERAND) error("Interpreter::parse_expression(): error before '(' in \"%s\" expression\n",text);
	list.operators.append(CODE_MARKER);
	list.depth++;
	list.last = Postfix::LAST_START;
	list.prefix = 1;
}

// a closing parenthesis: the group's operators go to the output
VELMORA_COMPILER_STEP void Interpreter::parse_expression_close(Postfix &list,const char *text) {
	if(--list.depth < 0) error("Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" expression\n",text);
	// an operator or an empty group before it leaves an operator without operand
	if(list.last != Postfix::LAST_OPERAND) error("Interpreter::parse_expression(): error before ')' in \"%s\" expression\n",text);
	while(list.operators.size() > 0 && list.operators[list.operators.size() - 1] != CODE_MARKER) list.pop_operator();
	if(list.operators.size() > 0) list.operators.remove(list.operators.size() - 1,1);
	list.last = Postfix::LAST_OPERAND;
	list.prefix = 0;
}

/* An arithmetic, shift, increment or unary operator at s: binary and
 * postfix after an operand, prefix otherwise. Returns its length.
 */
VELMORA_COMPILER_STEP int Interpreter::parse_expression_arithmetic(Postfix &list,const char *s,const char *text) {
	char c = *s;
	int code = -1;
	int length = 1;
	if(list.prefix == 0) {
		if(c == '+' && s[1] == '+') { code = CODE_POSTFIX_INC; length = 2; }
		else if(c == '-' && s[1] == '-') { code = CODE_POSTFIX_DEC; length = 2; }
		else if(c == '%') code = CODE_MOD;
		else if(c == '*') code = CODE_MUL;
		else if(c == '+') code = CODE_ADD;
		else if(c == '-') code = CODE_SUB;
		else if(c == '/') code = CODE_DIV;
		else if(c == '<') { code = CODE_SHL; length = 2; }
		else if(c == '>') { code = CODE_SHR; length = 2; }
		else error("Interpreter::parse_expression(): unknown token '%c' in \"%s\" expression\n",c,text);
		if(list.last != Postfix::LAST_OPERAND) error("Interpreter::parse_expression(): error before '%c' in \"%s\" expression\n",s[length - 1],text);
		if(code == CODE_POSTFIX_INC || code == CODE_POSTFIX_DEC) {
			list.last = Postfix::LAST_OPERAND;
			list.prefix = 0;
		} else {
			list.last = Postfix::LAST_OPERATOR;
			list.prefix = 1;
		}
		list.push_operator(code,0);
	} else {
		if(c == '+' && s[1] == '+') { code = CODE_PREFIX_INC; length = 2; list.prefix = 0; }
		else if(c == '-' && s[1] == '-') { code = CODE_PREFIX_DEC; length = 2; list.prefix = 0; }
		else if(c == '!') code = CODE_INV;
		else if(c == '~') code = CODE_ONE;
		else if(c == '+') code = CODE_PLUS;
		else if(c == '-') code = CODE_NEG;
		else error("Interpreter::parse_expression(): bad unary operator '%c' in \"%s\" expression\n",c,text);
		// prefix operators apply right to left: - -x is -(-x)
		list.push_operator(code,1);
	}
	return length;
}

/* A comparison, logical or bitwise operator at s. Returns its length.
 */
VELMORA_COMPILER_STEP int Interpreter::parse_expression_comparison(Postfix &list,const char *s,const char *text) {
	char c = *s;
	int code = -1;
	int length = 2;
	if(c == '=' && s[1] == '=') code = CODE_EQ;
	else if(c == '!' && s[1] == '=') code = CODE_NE;
	else if(c == '<' && s[1] == '=') code = CODE_LE;
	else if(c == '>' && s[1] == '=') code = CODE_GE;
	else if(c == '<') { code = CODE_LT; length = 1; }
	else if(c == '>') { code = CODE_GT; length = 1; }
	else if(c == '&' && s[1] == '&') code = CODE_AND;
	else if(c == '|' && s[1] == '|') code = CODE_OR;
	else if(c == '&') { code = CODE_BAND; length = 1; }
	else if(c == '^') { code = CODE_BXOR; length = 1; }
	else if(c == '|') { code = CODE_BOR; length = 1; }
	else error("Interpreter::parse_expression(): unknown token '%c' in \"%s\" expression\n",c,text);
	if(list.last != Postfix::LAST_OPERAND) error("Interpreter::parse_expression(): error before '%c' in \"%s\" expression\n",s[length - 1],text);
	list.push_operator(code,0);
	list.last = Postfix::LAST_OPERATOR;
	list.prefix = 1;
	return length;
}

/* An operand at s: a number, a string or a name. Returns the characters
 * consumed.
 */
VELMORA_COMPILER_STEP int Interpreter::parse_expression_operand(Postfix &list,const char *s,const char *text,NameSpace *ns) {
	const char *begin = s;
	char c = *s;
	Code &item = list.next_item();
	if(is_constant_char(c)) {
		// a run of decimal digits that no other literal character follows
		// (the common literal) is read in place, with the same wrap-around
		// the full reader's conversion has
		const char *d = s;
		unsigned int value = 0;
		while(is_digit(*d)) value = value * 10u + (unsigned int)(*d++ - '0');
		if(d > s && is_literal_tail(*d) == 0) {
			s = d;
			item.kind = KIND_CONSTANT;
			item.id = ns->addConstant(Variable((int)value));
		} else {
			String literal;
			s += read_constant(s,literal);
			item.kind = KIND_CONSTANT;
			item.id = ns->addConstant(parse_expression_constant(literal.get()));
		}
	} else if(c == '"') {
		String literal;
		s += read_string(s,literal);
		Variable value;
		value.setString(String::stripslashes(literal.get()).get());
		item.kind = KIND_CONSTANT;
		item.id = ns->addConstant(value);
	} else if(is_name(s)) {
		parse_expression_name(item,s,text,ns);
	} else {
		error("Interpreter::parse_expression(): unknown token '%c' in \"%s\" expression\n",c,text);
	}
	if(list.last == Postfix::LAST_OPERAND) {
		String operand;
		operand.append(begin,(int)(s - begin));
		error("Interpreter::parse_expression(): error before \"%s\" in \"%s\" expression\n",operand.get(),text);
	}
	list.last = Postfix::LAST_OPERAND;
	list.prefix = 0;
	return (int)(s - begin);
}

/* First step: the text to the postfix list.
 */
VELMORA_COMPILER_STEP void Interpreter::parse_expression_postfix(Postfix &list,const char *text,NameSpace *ns) {
	const char *s = text;
	for(;;) {
		s += parser.skipSpaces(s);
		char c = *s;
		if(c == '\0') break;
		if(c == '?') {
			s += parse_expression_ternary(list,s,text);
			break;
		}
		if(c == '(') {
			parse_expression_open(list,text);
			s++;
		} else if(c == ')') {
			parse_expression_close(list,text);
			s++;
		} else if((is_arithmetic_char(c) && (c != '!' || s[1] != '=')) || (c == '<' && s[1] == '<') || (c == '>' && s[1] == '>')) {
			s += parse_expression_arithmetic(list,s,text);
		} else if(is_comparison_char(c)) {
			s += parse_expression_comparison(list,s,text);
		} else {
			s += parse_expression_operand(list,s,text,ns);
		}
	}
	
	// the finishing step
	if(list.depth != 0) error("Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" expression\n",text);
	if(list.last != Postfix::LAST_OPERAND) error("Interpreter::parse_expression(): can't parse \"%s\" expression\n",text);
	while(list.operators.size() > 0) list.pop_operator();
	if(list.out.size() == 0) error("Interpreter::parse_expression(): can't parse \"%s\" expression\n",text);
}

/* Prefix or postfix increments of the list: the prefix ones happen before
 * any operand is read, the postfix ones after everything else.
 */
void Interpreter::parse_expression_increments(const Vector<Code> &out,int prefix,const char *text,NameSpace *ns) {
	int inc = (prefix) ? CODE_PREFIX_INC : CODE_POSTFIX_INC;
	int dec = (prefix) ? CODE_PREFIX_DEC : CODE_POSTFIX_DEC;
	for(int i = 1; i < out.size(); i++) {
		int kind = out[i].kind;
		if(kind == inc || kind == dec) parse_increment(out[i - 1],(kind == inc) ? OP_INC : OP_DEC,text,ns);
	}
}

/* The short-circuit jumps of && and ||: the last item of each left operand.
 */
struct Interpreter::LogicJump {
	int position;		// last item of the left operand
	int op;				// position of the operator
	int is_and;
	int address;		// operand word of the conditional jump
};

void Interpreter::parse_expression_logic(const Vector<Code> &out,Vector<LogicJump> &jumps,const char *text) const {
	for(int k = 0; k < out.size(); k++) {
		if(out[k].kind != CODE_AND && out[k].kind != CODE_OR) continue;
		int sum = 0;
		int j = k - 1;
		for(; j >= 0; j--) {
			int kind = out[j].kind;
			sum += get_difference((kind >= CODE_PREFIX_INC) ? kind : 0);
			if(sum == 1) break;
		}
		if(j < 1) error("Interpreter::parse_expression(): can't parse \"%s\" expression\n",text);
		LogicJump jump;
		jump.position = j - 1;
		jump.op = k;
		jump.is_and = (out[k].kind == CODE_AND);
		jump.address = -1;
		jumps.append(jump);
	}
}

/* The operands and operators of the list, with the short-circuit jumps.
 */
void Interpreter::parse_expression_emit(const Vector<Code> &out,Vector<LogicJump> &jumps,const char *text,NameSpace *ns) {
	for(int i = 0; i < out.size(); i++) {
		const Code &item = out[i];
		int kind = item.kind;
		if(kind == CODE_AND || kind == CODE_OR) {
			emit(OP_JMP);
			emit(get_code_size() + 3);
			for(int j = 0; j < jumps.size(); j++) {
				if(jumps[j].op == i && jumps[j].address != -1) program.code[jumps[j].address] = get_code_size();
			}
			emit(OP_PUSHC,ns->addConstant(Variable((kind == CODE_AND) ? 0 : 1)));
		} else if(kind >= CODE_PREFIX_INC && kind <= CODE_BOR) {
			int opcode = get_operator_opcode(kind);
			if(opcode != -1) emit(opcode);
		} else if(kind >= 0 && kind < CODE_PREFIX_INC) {
			parse_expression_item(item,text,ns);
		} else {
			error("Interpreter::parse_expression(): unknown operation 0x%02x in \"%s\" expression\n",kind,text);
		}
		for(int j = 0; j < jumps.size(); j++) {
			if(jumps[j].position != i) continue;
			emit((jumps[j].is_and) ? OP_JZ : OP_JNZ);
			jumps[j].address = get_code_size();
			emit(get_code_size() + 1);
		}
	}
}

/* cond ? a : b, the condition's value on the stack.
 */
void Interpreter::parse_expression_conditional(const char *then_branch,const char *else_branch,NameSpace *ns) {
	emit(OP_JZ);
	int p1 = get_code_size();
	emit(p1 + 1);
	parse_expression(then_branch,ns);
	emit(OP_JMP);
	int p2 = get_code_size();
	emit(p2 + 1);
	program.code[p1] = get_code_size();
	parse_expression(else_branch,ns);
	program.code[p2] = get_code_size();
}

/*
 */
void Interpreter::parse_expression(const char *text,NameSpace *ns) {
	
	if(text == nullptr) text = "";
	if(InterpreterVM::own_object.self != -1 && InterpreterVM::parse_own_expression(this,text,ns,0)) return;
	
	Nesting nesting(compiler.nesting);
	if(compiler.nesting > MAX_NESTING) error("Interpreter::parse_expression(): too deep nesting in \"%s\" expression\n",text);
	if(compiler.expression_nesting == 0) {
		int length = 0;
		const char *deep = find_too_deep_call(text,MAX_NESTING - compiler.nesting,length);
		if(deep) {
			String inner;
			inner.append(deep,length);
			error("Interpreter::parse_expression(): too deep nesting in \"%s\" expression\n",inner.get());
		}
	}
	Nesting expression(compiler.expression_nesting);
	
	/* The postfix list: one per level of nested expressions, kept for the
	 * thread's later expressions so that neither the list nor its items'
	 * strings are allocated again; a list grown large is let go.
	 */
	struct Lists {
		Vector<Vector<Code>*> levels;
		int depth = 0;
		~Lists() { for(int i = 0; i < levels.size(); i++) delete levels[i]; }
	};
	static thread_local Lists lists;
	struct Level {
		explicit Level(Lists &l) : l(l) {
			if(l.depth == l.levels.size()) l.levels.append(new Vector<Code>());
			l.depth++;
		}
		~Level() {
			l.depth--;
			if(l.levels[l.depth]->getCapacity() > 256) l.levels[l.depth]->destroy();
		}
		Lists &l;
	} level(lists);
	Vector<Code> &out = *lists.levels[lists.depth - 1];
	out.clear();
	
	Postfix list(this,out);
	parse_expression_postfix(list,text,ns);
	
	if(list.increments) parse_expression_increments(out,1,text,ns);
	if(out.size() > 0 && (out[0].kind == CODE_PREFIX_INC || out[0].kind == CODE_PREFIX_DEC)) {
		error("Interpreter::parse_expression(): can't parse \"%s\" expression\n",text);
	}
	VectorStack<LogicJump,8> jumps;
	if(list.logic) parse_expression_logic(out,jumps,text);
	parse_expression_emit(out,jumps,text,ns);
	if(list.ternary) parse_expression_conditional(list.then_branch.get(),list.else_branch.get(),ns);
	if(list.increments) parse_expression_increments(out,0,text,ns);
}
