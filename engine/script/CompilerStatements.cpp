/* Interpreter: the statement compiler.
 *
 * parse() compiles a statement list: the whole script, every block and every
 * body. Each statement is classified by its first word; control statements
 * get their own scopes and patch their forward jumps once the targets are
 * known. Bodies are compiled from copies cut out of the text, so the
 * position of each copy in the preprocessed source is carried along for the
 * file and line of errors.
 *
 * Sections:
 *   1. the statement loop
 *   2. statements by first word
 *   3. assignments
 *   4. control statements
 *   5. goto and yield
 */

#include <string.h>

#include "base/VectorStack.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameCompare.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

static inline int is_blank(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

static inline int is_name_char(char c) {
	return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '~');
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

// counts one level of the compiler's recursion for as long as it lasts
namespace {
struct Nesting {
	explicit Nesting(int &n) : n(n) { n++; }
	~Nesting() { n--; }
	int &n;
};
}

// a keyword only as a whole word: "elsewhere" does not start an else branch
static int is_word(const char *s,const char *word) {
	int length = (int)strlen(word);
	return (strncmp(s,word,length) == 0 && is_name_char(s[length]) == 0);
}

/******************************************************************************\
*
* 1. The statement loop
*
\******************************************************************************/

// a statement's first word against a keyword, most words failing at the first letter
static inline int is_keyword(const char *word,const char *keyword) {
	return (word[0] == keyword[0] && same_name(word,keyword));
}

/*
 */
int Interpreter::get_position(const char *s) const {
	if(compiler.text == nullptr) return compiler.position;
	return compiler.text_offset + (int)(s - compiler.text);
}

void Interpreter::set_parse_text(const char *text,int offset) {
	compiler.text = text;
	compiler.text_offset = offset;
}

// a new statement list for as long as it lasts
namespace {
struct ParseList {
	ParseList(unsigned int &current,unsigned int list) : current(current), saved(current) { current = list; }
	~ParseList() { current = saved; }
	unsigned int &current;
	unsigned int saved;
};

// a value set for as long as it lasts
template <class T> struct ParseRestore {
	ParseRestore(T &current,T value) : current(current), saved(current) { current = value; }
	~ParseRestore() { current = saved; }
	T &current;
	T saved;
};
}

int Interpreter::parse_body(const char *text,int position,NameSpace *ns) {
	compiler.position = position;
	return parse(text,ns);
}

/* The caller has set the parse position to the offset of text in the
 * preprocessed source.
 */
int Interpreter::parse(const char *text,NameSpace *ns) {
	
	Nesting nesting(compiler.nesting);
	if(compiler.nesting > MAX_NESTING) error("Interpreter::parse(): too deep nesting of statements\n");
	
	const char *saved_text = compiler.text;
	int saved_offset = compiler.text_offset;
	set_parse_text(text,(compiler.position < 0) ? 0 : compiler.position);
	ParseList list(compiler.list,compiler.next_list());
	// the groups of the list's scan, for as long as the list is compiled;
	// most lists hold a few, which take no allocation
	const char *inside = compiler.inside;
	compiler.inside = nullptr;
	int shared = (inside && compiler.scanned_groups && compiler.scanned_text && compiler.owned && compiler.scanned_text >= compiler.owned && compiler.scanned_text <= text && inside <= compiler.owned_end);
	VectorStack<ScannedGroup,8> groups;
	ParseRestore<Vector<ScannedGroup>*> groups_list(compiler.scanned_groups,shared ? compiler.scanned_groups : &groups);
	ParseRestore<const char*> groups_text(compiler.scanned_text,shared ? compiler.scanned_text : text);
	ParseRestore<const char*> groups_end(compiler.scanned_end,shared ? inside : nullptr);
	ParseRestore<int> groups_cursor(compiler.scanned_cursor,shared ? compiler.scanned_cursor : 0);
	
	// everything declared in this block is known before its first statement
	parse_prototype(2,text,ns);
	
	int entry_depth = compiler.brace_depth;
	const char *s = text;
	String word;
	for(;;) {
		s += parser.skipSpaces(s);
		if(*s == '\0') {
			if(compiler.brace_depth != entry_depth) error("Interpreter::parse(): some errors with count of '{' and '}' symbols\n");
			// the end of the text is known by the line of its last character,
			// so that an error found by an enclosing list has a file and line
			const char *last = s;
			while(last > text && is_blank(last[-1])) last--;
			compiler.position = get_position((last > text) ? last - 1 : last);
			break;
		}
		compiler.position = get_position(s);
		if(*s == ';') {
			s++;
			continue;
		}
		if(*s == '{') {
			compiler.brace_depth++;
			NameSpace *child = new NameSpace(ns,nullptr);
			s++;
			compiler.position = get_position(s);
			s += parse(s,child);
			continue;
		}
		if(*s == '}') {
			if(--compiler.brace_depth < 0) error("Interpreter::parse(): some errors with count of '{' and '}' symbols\n");
			s++;
			break;
		}
		s += read_name(s,word);
		while(*s == '.' && is_extern_library(word.get()) && is_name(s + 1)) {
			String next;
			s++;
			s += read_name(s,next);
			word += ".";
			word += next;
		}
		s += parse_statement(word.get(),s,ns);
	}
	
	set_parse_text(saved_text,saved_offset);
	return (int)(s - text);
}

/******************************************************************************\
*
* 2. Statements by first word
*
\******************************************************************************/

/* A prototype ("(args);") or a definition ("(args) { body }") of a
 * function whose name is known.
 */
int Interpreter::parse_function_statement(const char *name,const char *text,NameSpace *ns) {
	const char *s = text;
	const char *source = s + parser.skipSpaces(s);
	String args;
	s += read_group(s,args,'(',')');
	s += parser.skipSpaces(s);
	if(*s == '{') {
		const char *begin = s + 1;
		String body;
		s += read_group(s,body,'{','}');
		compiler.position = get_position(begin);
		parse_function_prototype(name,args.get(),body.get(),ns,source);
		return (int)(s - text);
	}
	s += expect_symbol(s,';');
	parse_function_prototype(name,args.get(),nullptr,ns,source);
	return (int)(s - text);
}

// name: a label, bound to the next address
VELMORA_COMPILER_STEP int Interpreter::parse_label_statement(const char *word) {
	String name;
	name.append(word,(int)strlen(word) - 1);
	if(program.labels.find(name) != program.labels.end()) error("Iterator::parse(): label \"%s\" is already defined\n",name.get());
	program.labels.append(name,get_code_size());
	return 0;
}

// Type(expression).member...;
VELMORA_COMPILER_STEP int Interpreter::parse_cast_statement(const char *word,int type,int class_id,const char *text,NameSpace *ns) {
	if(is_builtin_type(word)) error("Interpreter::parse(): unknown token '%s'\n",word);
	const char *s = text;
	String inner;
	String rest;
	s += read_group(s,inner,'(',')');
	s += expect_symbol(s,'.');
	s += read_block(s,rest,0,';');
	String name = trimmed(inner.get());
	int variable = -1;
	if(is_name(name.get())) {
		String read;
		int n = read_name(name.get(),read);
		if(is_blank_text(name.get() + n) && ns->isVariable(read.get())) variable = ns->getVariable(read.get());
	}
	if(variable == -1) {
		parse_expression(inner.get(),ns);
		if(type == VARIABLE_USER_CLASS) {
			parse_user_class(class_id,rest.get(),ns);
			emit(OP_POP);
			return (int)(s - text);
		}
		variable = ns->addVariable(VARIABLE_INT,-1,nullptr);
		emit(OP_POPV,variable);
	}
	if(type == VARIABLE_USER_CLASS) {
		emit(OP_PUSHV,variable);
		parse_user_class(class_id,rest.get(),ns);
	} else {
		parse_extern_class_begin(class_id,rest.get(),ns);
		emit(OP_PUSHV,variable);
		parse_extern_class_end(class_id,rest.get(),ns);
	}
	emit(OP_POP);
	return (int)(s - text);
}

// Type name(args)..., Type operator+(args)... or Type name = value, ...;
VELMORA_COMPILER_STEP int Interpreter::parse_declaration_statement(const char *word,const char *text,NameSpace *ns) {
	const char *s = text;
	String name;
	int n = read_name(s,name);
	if(parser.getSymbol(s + n) == '(') {
		s += n;
		return (int)(s - text) + parse_function_statement(name.get(),s,ns);
	}
	if(name == "operator") {
		s += n;
		return (int)(s - text) + parse_operator_statement(s,ns);
	}
	String rest;
	s += read_block(s,rest,0,';');
	parse_variable_constructor(word,rest.get(),ns);
	return (int)(s - text);
}

// the operator and the function after "operator"
int Interpreter::parse_operator_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	s += parser.skipSpaces(s);
	const char *op = nullptr;
	static const char *const singles[] = { "*", "/", "%", "+", "-", nullptr };
	static const char *const doubles[] = { "==", "!=", "<=", ">=", "<<", ">>", nullptr };
	for(int i = 0; singles[i] && op == nullptr; i++) {
		if(*s == singles[i][0]) op = singles[i];
	}
	for(int i = 0; doubles[i] && op == nullptr; i++) {
		if(strncmp(s,doubles[i],2) == 0) op = doubles[i];
	}
	if(op == nullptr && (*s == '<' || *s == '>')) op = (*s == '<') ? "<" : ">";
	if(op == nullptr) error("Interpreter::parse(): unknown token '%c'\n",*s);
	s += strlen(op);
	String function = String::format("__operator%s__",op);
	return (int)(s - text) + parse_function_statement(function.get(),s,ns);
}

// an assignment to a variable, or a member statement of an object in one
VELMORA_COMPILER_STEP int Interpreter::parse_variable_statement(int variable,const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	parse_variable(variable,rest.get(),ns);
	return (int)(s - text);
}

// a[i] ...;  a.method(args);  a = expression;
VELMORA_COMPILER_STEP int Interpreter::parse_array_statement(int array,const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += parser.skipSpaces(s);
	if(*s == '[') {
		String index;
		s += read_block(s,index,'[',']');
		s += read_block(s,rest,0,';');
		parse_user_array_variable(array,index.get(),rest.get(),ns);
		return (int)(s - text);
	}
	if(*s == '.' && is_name(s + 1)) {
		String method;
		String args;
		s++;
		s += read_name(s,method);
		s += read_group(s,args,'(',')');
		s += expect_symbol(s,';');
		parse_user_array_function(array,method.get(),args.get(),ns);
		emit(OP_POP);
		return (int)(s - text);
	}
	if(*s == '=' && s[1] != '=') {
		s++;
		s += read_block(s,rest,0,';');
		parse_expression_array(rest.get(),ns);
		emit(OP_POPUAID,array);
		return (int)(s - text);
	}
	error("Interpreter::parse(): unknown operation '%c'\n",*s);
}

// a call of a script or registered function whose value is dropped
int Interpreter::parse_call_statement(const char *name,const char *text,NameSpace *ns) {
	const char *s = text;
	String args;
	s += read_group(s,args,'(',')');
	s += expect_symbol(s,';');
	parse_function(name,args.get(),ns);
	emit(OP_POP);
	return (int)(s - text);
}

// class Name [: Base] [{ body }];
VELMORA_COMPILER_STEP int Interpreter::parse_class_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String name;
	String base;
	s += read_name(s,name);
	int has_base = 0;
	if(parser.getSymbol(s) == ':') {
		s += expect_symbol(s,':');
		s += read_name(s,base);
		has_base = 1;
	}
	if(parser.getSymbol(s) == '{') {
		const char *begin = s + parser.skipSpaces(s) + 1;
		String body;
		s += read_group(s,body,'{','}');
		s += expect_symbol(s,';');
		compiler.position = get_position(begin);
		parse_user_class_prototype(name.get(),(has_base) ? base.get() : nullptr,body.get(),ns);
	} else {
		s += expect_symbol(s,';');
		parse_user_class_prototype(name.get(),(has_base) ? base.get() : nullptr,nullptr,ns);
	}
	return (int)(s - text);
}

// this.member ...;
VELMORA_COMPILER_STEP int Interpreter::parse_this_statement(const char *text,NameSpace *ns) {
	int this_class = ns->findClassID();
	if(this_class == -1) error("Interpreter::parse(): can't apply \"this\" statement\n");
	const char *s = text;
	String member;
	String rest;
	s += expect_symbol(s,'.');
	s += read_name(s,member);
	s += read_block(s,rest,0,';');
	NameSpace *scope = get_class_namespace(this_class);
	if(scope->isVariable(member.get())) {
		parse_variable(scope->getVariable(member.get()),rest.get(),ns);
		return (int)(s - text);
	}
	if(scope->isArray(member.get())) {
		const char *r = rest.get();
		r += parser.skipSpaces(r);
		if(*r != '=') error("Interpreter::parse(): unknown \"%s\" class member \"%s\"\n",get_class_name(this_class),member.get());
		parse_expression_array(r + 1,ns);
		emit(OP_POPUAID,scope->getArrayID(member.get()));
		return (int)(s - text);
	}
	error("Interpreter::parse(): unknown \"%s\" class member \"%s\"\n",get_class_name(this_class),member.get());
}

// public: and private: of class members
VELMORA_COMPILER_STEP int Interpreter::parse_access_statement(const char *word,NameSpace *ns) {
	if(ns->findClassID() == -1) error("Interpreter::parse(): can't apply \"%s\" statement\n",word);
	ns->setAccess((word[1] == 'u') ? 0 : 1);
	return 0;
}

// namespace name { body }
VELMORA_COMPILER_STEP int Interpreter::parse_namespace_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String name;
	s += read_name(s,name);
	const char *begin = s + parser.skipSpaces(s);
	String body;
	s += read_group(s,body,'{','}');
	NameSpace *child = ns->getNameSpaceChild(name.get());
	if(child == nullptr) child = new NameSpace(ns,name.get());
	parse_body(body.get(),get_position(begin) + 1,child);
	return (int)(s - text);
}

// enum { ... };
VELMORA_COMPILER_STEP int Interpreter::parse_enum_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String body;
	s += read_group(s,body,'{','}');
	s += expect_symbol(s,';');
	parse_enum(body.get(),ns);
	return (int)(s - text);
}

// new Class(args); the object is dropped
VELMORA_COMPILER_STEP int Interpreter::parse_new_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	String expression = "new ";
	expression += rest;
	parse_expression(expression.get(),ns);
	emit(OP_POP);
	return (int)(s - text);
}

// delete expression;
VELMORA_COMPILER_STEP int Interpreter::parse_delete_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	parse_expression(rest.get(),ns);
	emit(OP_CALLCD);
	return (int)(s - text);
}

// goto label;
VELMORA_COMPILER_STEP int Interpreter::parse_goto_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	parse_goto(rest.get(),ns);
	return (int)(s - text);
}

// call(name, args...); drops the value, thread(name, args...); starts a thread
int Interpreter::parse_dynamic_call_statement(int opcode,const char *text,NameSpace *ns) {
	const char *s = text;
	String args;
	s += read_group(s,args,'(',')');
	s += expect_symbol(s,';');
	parse_function_dynamic(opcode,args.get(),ns);
	if(opcode == OP_CALLFD) emit(OP_POP);
	return (int)(s - text);
}

// yield [expression];
VELMORA_COMPILER_STEP int Interpreter::parse_yield_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	parse_function_yield(rest.get(),ns);
	return (int)(s - text);
}

// return [expression]; and wait [expression]; with 0 when there is none
int Interpreter::parse_return_statement(int opcode,const char *text,NameSpace *ns) {
	const char *s = text;
	String rest;
	s += read_block(s,rest,0,';');
	if(is_blank_text(rest.get())) emit(OP_PUSHC,ns->addConstant(Variable(0)));
	else parse_expression(rest.get(),ns);
	emit(opcode);
	return (int)(s - text);
}

// break; out of the innermost loop or switch
VELMORA_COMPILER_STEP int Interpreter::parse_break_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	s += expect_symbol(s,';');
	NameSpace *target = nullptr;
	if(ns->isLoop()) target = ns->getLoop();
	else if(ns->isSwitch()) target = ns->getSwitch();
	if(target == nullptr) error("Interpreter::parse(): break statement not within loop or switch\n");
	emit(OP_JMP);
	target->getBreaks().append(get_code_size());
	emit(get_code_size() + 1);
	return (int)(s - text);
}

// continue; of the innermost loop
VELMORA_COMPILER_STEP int Interpreter::parse_continue_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	s += expect_symbol(s,';');
	NameSpace *target = ns->getLoop();
	if(target == nullptr) error("Interpreter::parse(): continue statement not within loop\n");
	emit(OP_JMP);
	target->getContinues().append(get_code_size());
	emit(get_code_size() + 1);
	return (int)(s - text);
}

// default: of the innermost switch
VELMORA_COMPILER_STEP int Interpreter::parse_default_statement(NameSpace *ns) {
	NameSpace *target = ns->getSwitch();
	if(target == nullptr) error("Interpreter::parse(): default statement not within switch\n");
	target->setDefaultAddress(get_code_size());
	return 0;
}

// breakpoint; stops in an attached debugger
VELMORA_COMPILER_STEP int Interpreter::parse_breakpoint_statement(const char *text,NameSpace *ns) {
	const char *s = text;
	s += expect_symbol(s,';');
	emit(OP_BREAK,ns->getID());
	return (int)(s - text);
}

/* Dispatches one statement by its first word; text follows the word.
 * Returns the characters consumed after the word. The tests run in a fixed
 * order: names of the scopes and registered names before the keywords.
 */
int Interpreter::parse_statement(const char *word,const char *text,NameSpace *ns) {
	
	int next = parser.getSymbol(text);
	
	if(is_label(word)) return parse_label_statement(word);
	
	// constructor and destructor inside a class body
	if(next == '(' && ns->getClassID() != -1) {
		if(strcmp(word,ns->getName()) == 0) {
			String name = String::format("__%s__",word);
			return parse_function_statement(name.get(),text,ns);
		}
		if(word[0] == '~' && strcmp(word + 1,ns->getName()) == 0) {
			String name = String::format("__~%s__",word + 1);
			return parse_function_statement(name.get(),text,ns);
		}
	}
	
	// a keyword names nothing of the scopes: their tests are skipped, the
	// registered names are still asked in their order
	int reserved = NameSpace::isReserved(word);
	
	int class_id = -1;
	int type = -1;
	if(reserved == 0) {
		type = get_declared_type(word,class_id,ns);
	} else if(is_builtin_type(word)) {
		type = get_builtin_type(word);
	} else if(is_extern_class(word)) {
		class_id = get_extern_class(word);
		type = VARIABLE_EXTERN_CLASS;
	}
	
	if(type != -1 && next == '(') return parse_cast_statement(word,type,class_id,text,ns);
	if(type != -1 && is_name(text + parser.skipSpaces(text))) return parse_declaration_statement(word,text,ns);
	
	int variable = 0;
	if(reserved == 0 && ns->findVariable(word,variable)) return parse_variable_statement(variable,text,ns);
	
	if(is_extern_variable(word)) error("Interpreter::parse(): extern variables is readonly\n");
	
	int array = 0;
	if(reserved == 0 && ns->findArrayID(word,array)) return parse_array_statement(array,text,ns);
	
	if(next == '(' && reserved == 0 && ns->isFunction(word)) return parse_call_statement(word,text,ns);
	
	if(is_keyword(word,"class")) return parse_class_statement(text,ns);
	if(is_keyword(word,"this")) return parse_this_statement(text,ns);
	if(is_keyword(word,"public:") || is_keyword(word,"private:")) return parse_access_statement(word,ns);
	
	if(next == '(' && is_extern_function(word)) return parse_call_statement(word,text,ns);
	
	if(is_keyword(word,"namespace")) return parse_namespace_statement(text,ns);
	if(is_keyword(word,"enum")) return parse_enum_statement(text,ns);
	if(is_keyword(word,"new")) return parse_new_statement(text,ns);
	if(is_keyword(word,"delete")) return parse_delete_statement(text,ns);
	if(is_keyword(word,"goto")) return parse_goto_statement(text,ns);
	if(is_keyword(word,"call")) return parse_dynamic_call_statement(OP_CALLFD,text,ns);
	if(is_keyword(word,"thread")) return parse_dynamic_call_statement(OP_CALLFT,text,ns);
	if(is_keyword(word,"yield")) return parse_yield_statement(text,ns);
	if(is_keyword(word,"wait")) return parse_return_statement(OP_WAIT,text,ns);
	if(is_keyword(word,"return")) return parse_return_statement(OP_RET,text,ns);
	if(is_keyword(word,"if")) return parse_if(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"forloop")) return parse_for_loop(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"foreach")) return parse_for_each(text,0,new NameSpace(ns,nullptr));
	if(is_keyword(word,"foreachkey")) return parse_for_each(text,1,new NameSpace(ns,nullptr));
	if(is_keyword(word,"for")) return parse_for(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"while")) return parse_while(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"do")) return parse_do_while(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"switch")) return parse_switch(text,new NameSpace(ns,nullptr));
	if(is_keyword(word,"break")) return parse_break_statement(text,ns);
	if(is_keyword(word,"continue")) return parse_continue_statement(text,ns);
	if(is_keyword(word,"case")) return parse_case(text,ns);
	if(is_keyword(word,"default:")) return parse_default_statement(ns);
	if(is_keyword(word,"breakpoint")) return parse_breakpoint_statement(text,ns);
	
	error("Interpreter::parse(): unknown token \"%s\"\n",word);
}

/******************************************************************************\
*
* 3. Assignments
*
\******************************************************************************/

/* The assignment operator at s: 0 for "=", the instruction of a compound
 * operator or of ++ and --; -1 when there is none.
 */
static int read_assignment(const char *&s) {
	static const struct {
		const char *text;
		int opcode;
	} operators[] = {
		{ "=", 0 }, { "*=", OP_MUL }, { "/=", OP_DIV }, { "%=", OP_MOD }, { "+=", OP_ADD }, { "-=", OP_SUB },
		{ "<<=", OP_SHL }, { ">>=", OP_SHR }, { "&=", OP_BAND }, { "^=", OP_BXOR }, { "|=", OP_BOR },
		{ "++", OP_INC }, { "--", OP_DEC }, { nullptr, 0 },
	};
	while(is_blank(*s)) s++;
	for(int i = 0; operators[i].text; i++) {
		int length = (int)strlen(operators[i].text);
		if(strncmp(s,operators[i].text,length) == 0) {
			s += length;
			return operators[i].opcode;
		}
	}
	return -1;
}

/* The index of v[i] op= e, on top of the stack, kept for the write: ++ and
 * -- run nothing between the read and the write and keep it in x; any other
 * operator keeps it in a local of its own (answered, else -1), since the
 * right side may run code that uses x (a call, an element ++).
 */
static int keep_index(Interpreter *interpreter,int opcode,NameSpace *ns) {
	if(opcode == OP_INC || opcode == OP_DEC) {
		interpreter->emit(OP_POPX,OP_PUSHX);
		return -1;
	}
	int key = ns->addVariable(VARIABLE_INT,-1,nullptr);
	interpreter->emit(OP_POPV,key,OP_PUSHV,key);
	return key;
}

// the kept index again, for the write
static void push_index(Interpreter *interpreter,int key) {
	if(key != -1) interpreter->emit(OP_PUSHV,key);
	else interpreter->emit(OP_PUSHX);
}

/* v = e, v op= e, v++; the same on a swizzle and on an element.
 */
void Interpreter::parse_variable(int variable,const char *text,NameSpace *ns) {
	const char *s = text;
	s += parser.skipSpaces(s);
	
	const Variable &value = program.variables[variable];
	int type = value.getType();
	if(*s == '.' && type == VARIABLE_USER_CLASS) {
		emit(OP_PUSHV,variable);
		parse_user_class(value.getUserClassID(),s + 1,ns);
		emit(OP_POP);
		return;
	}
	if(*s == '.' && type == VARIABLE_EXTERN_CLASS) {
		int class_index = value.getExternClassID();
		parse_extern_class_begin(class_index,s + 1,ns);
		emit(OP_PUSHV,variable);
		parse_extern_class_end(class_index,s + 1,ns);
		emit(OP_POP);
		return;
	}
	
	String index;
	int element = 0;
	int swizzle = -1;
	if(*s == '[') {
		s += read_block(s,index,'[',']');
		element = 1;
	} else if(*s == '.') {
		String member;
		s++;
		s += read_name(s,member);
		if(member == "call") {
			String args;
			s += read_group(s,args,'(',')');
			s += expect_symbol(s,0);
			parse_class_function_dynamic_begin(args.get(),ns);
			emit(OP_PUSHV,variable);
			parse_class_function_dynamic_end(args.get(),ns);
			emit(OP_POP);
			return;
		}
		swizzle = get_swizzle(member.get());
	}
	
	int opcode = read_assignment(s);
	if(opcode == -1) error("Interpreter::parse_variable(): unknown operation \"%s\" for variable\n",text);
	if(opcode == OP_INC || opcode == OP_DEC) s += expect_symbol(s,0);
	
	if(swizzle != -1) {
		if(opcode == 0) {
			parse_expression(s,ns);
			emit(OP_POPVS,variable,swizzle);
		} else {
			emit(OP_PUSHVS,variable,swizzle);
			if(opcode != OP_INC && opcode != OP_DEC) parse_expression(s,ns);
			emit(opcode);
			emit(OP_POPVS,variable,swizzle);
		}
		return;
	}
	
	if(element) {
		if(opcode == 0) {
			parse_expression(s,ns);
			parse_expression(index.get(),ns);
			emit(OP_POPVE,variable);
		} else {
			parse_expression(index.get(),ns);
			int key = keep_index(this,opcode,ns);
			emit(OP_PUSHVE,variable);
			if(key != -1) parse_expression(s,ns);
			emit(opcode);
			push_index(this,key);
			emit(OP_POPVE,variable);
		}
		return;
	}
	
	if(opcode == 0) {
		parse_expression(s,ns);
		emit(OP_POPV,variable);
	} else if(opcode == OP_INC) {
		emit(OP_INCV,variable);
	} else if(opcode == OP_DEC) {
		emit(OP_DECV,variable);
	} else {
		emit(OP_PUSHV,variable);
		parse_expression(s,ns);
		emit(opcode);
		emit(OP_POPV,variable);
	}
}

/* The same forms on an array element, a[i][j] and member access of object
 * elements included.
 */
void Interpreter::parse_user_array_variable(int array,const char *index,const char *text,NameSpace *ns) {
	int type = VARIABLE_INT;
	int class_id = -1;
	get_array_type(array,type,class_id);
	
	const char *s = text;
	s += parser.skipSpaces(s);
	if(*s == '.' && type == VARIABLE_USER_CLASS) {
		parse_expression(index,ns);
		emit(OP_PUSHUAV,array);
		parse_user_class(class_id,s + 1,ns);
		emit(OP_POP);
		return;
	}
	if(*s == '.' && type == VARIABLE_EXTERN_CLASS) {
		parse_extern_class_begin(class_id,s + 1,ns);
		parse_expression(index,ns);
		emit(OP_PUSHUAV,array);
		parse_extern_class_end(class_id,s + 1,ns);
		emit(OP_POP);
		return;
	}
	
	String second;
	int swizzle = -1;
	if(*s == '[') {
		s += read_block(s,second,'[',']');
	} else if(*s == '.') {
		String member;
		s++;
		s += read_name(s,member);
		if(member == "call") {
			String args;
			s += read_group(s,args,'(',')');
			s += expect_symbol(s,0);
			parse_class_function_dynamic_begin(args.get(),ns);
			parse_expression(index,ns);
			emit(OP_PUSHUAV,array);
			parse_class_function_dynamic_end(args.get(),ns);
			emit(OP_POP);
			return;
		}
		swizzle = get_swizzle(member.get());
	}
	
	int two = (text[parser.skipSpaces(text)] == '[');
	int opcode = read_assignment(s);
	if(opcode == -1) error("Interpreter::parse_user_array_variable(): unknown operation \"%s\" for array variable\n",text);
	if(opcode == OP_INC || opcode == OP_DEC) s += expect_symbol(s,0);
	
	if(two) {
		if(opcode == 0) {
			parse_expression(s,ns);
			parse_expression(index,ns);
			parse_expression(second.get(),ns);
			emit(OP_POPY,OP_POPX,OP_PUSHY,OP_PUSHX);
			emit(OP_POPUAVE,array);
		} else if(opcode == OP_INC || opcode == OP_DEC) {
			parse_expression(index,ns);
			parse_expression(second.get(),ns);
			emit(OP_POPY,OP_POPX,OP_PUSHY,OP_PUSHX);
			emit(OP_PUSHUAVE,array);
			emit(opcode);
			emit(OP_PUSHY,OP_PUSHX);
			emit(OP_POPUAVE,array);
		} else {
			// both indices in locals of their own: the right side may run
			// code that uses x and y (a call, an element ++)
			parse_expression(index,ns);
			int first_key = ns->addVariable(VARIABLE_INT,-1,nullptr);
			emit(OP_POPV,first_key);
			parse_expression(second.get(),ns);
			int second_key = ns->addVariable(VARIABLE_INT,-1,nullptr);
			emit(OP_POPV,second_key);
			emit(OP_PUSHV,second_key,OP_PUSHV,first_key);
			emit(OP_PUSHUAVE,array);
			parse_expression(s,ns);
			emit(opcode);
			emit(OP_PUSHV,second_key,OP_PUSHV,first_key);
			emit(OP_POPUAVE,array);
		}
		return;
	}
	
	if(opcode == 0) {
		parse_expression(s,ns);
		parse_expression(index,ns);
		if(swizzle != -1) emit(OP_POPUAVS,array,swizzle);
		else emit(OP_POPUAV,array);
		return;
	}
	parse_expression(index,ns);
	int key = keep_index(this,opcode,ns);
	if(swizzle != -1) emit(OP_PUSHUAVS,array,swizzle);
	else emit(OP_PUSHUAV,array);
	if(key != -1) parse_expression(s,ns);
	emit(opcode);
	push_index(this,key);
	if(swizzle != -1) emit(OP_POPUAVS,array,swizzle);
	else emit(OP_POPUAV,array);
}

/******************************************************************************\
*
* 4. Control statements
*
\******************************************************************************/

/* A forward jump: its operand starts as the address after itself, so an
 * unpatched one falls through.
 */
int Interpreter::emit_jump(int opcode) {
	emit(opcode);
	int site = get_code_size();
	emit(site + 1);
	return site;
}

static void patch_jumps(Vector<int> &sites,Vector<int> &code,int address) {
	for(int i = 0; i < sites.size(); i++) {
		code[sites[i]] = address;
	}
	sites.clear();
}

/* One statement (a block or up to its semicolon) compiled in a new scope.
 */
int Interpreter::parse_substatement(const char *text,NameSpace *ns,int loop) {
	const char *begin = text + parser.skipSpaces(text);
	// a header with nothing after it would take no statement, and a
	// while(1) at the end of a script would then never end
	if(*begin == '\0') error("Interpreter::parse(): missing statement after the header\n");
	int ret = 0;
	int length = 0;
	{
		String statement;
		ret = read_area(text,statement);
		length = statement.size();
	}
	if(loop) ns->setLoopFlag(1);
	parse_area(begin,length,get_position(begin),ns);
	if(loop) ns->setLoopFlag(0);
	return ret;
}

/* A statement is compiled where it lies, ended for as long as it takes by a
 * zero in place of the character after it: a copy per level would make a
 * chain of headers cost its depth times its length. A text the compiler
 * does not own is copied once, and the statements in the copy end in it.
 */
namespace {
struct ParseEnd {
	explicit ParseEnd(char *end) : end(end), saved(*end) { *end = '\0'; }
	~ParseEnd() { *end = saved; }
	char *end;
	char saved;
};
}

int Interpreter::parse_area(const char *text,int length,int position,NameSpace *ns) {
	if(compiler.owned && text >= compiler.owned && text + length <= compiler.owned_end) {
		ParseEnd end(const_cast<char*>(text + length));
		ParseRestore<const char*> inside(compiler.inside,text + length);
		return parse_body(text,position,ns);
	}
	String copy;
	copy.append(text,length);
	ParseRestore<const char*> owned(compiler.owned,copy.get());
	ParseRestore<const char*> owned_end(compiler.owned_end,copy.get() + copy.size());
	return parse_body(copy.get(),position,ns);
}

/* if (c) S1 [else S2]. An else branch that is an if statement is compiled
 * in place, in the same scopes a cut-out branch would get, so that the
 * nested if meets the rest of the chain itself: a long else-if chain costs
 * linear time instead of re-reading its tail once per branch.
 */
int Interpreter::parse_if(const char *text,NameSpace *ns) {
	
	Nesting nesting(compiler.nesting);
	if(compiler.nesting > MAX_NESTING) error("Interpreter::parse(): too deep nesting of statements\n");
	
	const char *s = text;
	String condition;
	s += read_group(s,condition,'(',')');
	parse_expression(condition.get(),ns);
	int p = emit_jump(OP_JZ);
	s += parse_substatement(s,new NameSpace(ns,nullptr),0);
	
	const char *e = s + parser.skipSpaces(s);
	if(is_word(e,"else") == 0) {
		program.code[p] = get_code_size();
		return (int)(s - text);
	}
	
	int q = emit_jump(OP_JMP);
	program.code[p] = get_code_size();
	s = e + 4;
	const char *begin = s + parser.skipSpaces(s);
	if(*begin == '\0') {
		compiler.position = get_position(e);
		error("Interpreter::parse(): missing statement after the header\n");
	}
	if(is_word(begin,"if")) {
		NameSpace *branch = new NameSpace(ns,nullptr);
		compiler.position = get_position(begin);
		s = begin + 2;
		s += parse_if(s,new NameSpace(branch,nullptr));
	} else {
		String branch;
		s += read_area(s,branch);
		// a further else after a plain branch belongs to no if: the branch's
		// own statement list reports it
		for(;;) {
			e = s + parser.skipSpaces(s);
			if(is_word(e,"else") == 0) break;
			String more;
			s = e + 4;
			s += read_area(s,more);
			branch += " else ";
			branch += more;
		}
		parse_body(branch.get(),get_position(begin),new NameSpace(ns,nullptr));
	}
	program.code[q] = get_code_size();
	return (int)(s - text);
}

/*
 */
int Interpreter::parse_while(const char *text,NameSpace *ns) {
	const char *s = text;
	int top = get_code_size();
	String condition;
	s += read_group(s,condition,'(',')');
	parse_expression(condition.get(),ns);
	int p = emit_jump(OP_JZ);
	NameSpace *loop = new NameSpace(ns,nullptr);
	s += parse_substatement(s,loop,1);
	emit(OP_JMP,top);
	program.code[p] = get_code_size();
	patch_jumps(loop->getBreaks(),program.code,get_code_size());
	patch_jumps(loop->getContinues(),program.code,top);
	return (int)(s - text);
}

int Interpreter::parse_do_while(const char *text,NameSpace *ns) {
	const char *s = text;
	int top = get_code_size();
	NameSpace *loop = new NameSpace(ns,nullptr);
	s += parse_substatement(s,loop,1);
	s += expect_name(s,"while");
	String condition;
	s += read_group(s,condition,'(',')');
	s += expect_symbol(s,';');
	int c = get_code_size();
	parse_expression(condition.get(),ns);
	emit(OP_JNZ,top);
	patch_jumps(loop->getBreaks(),program.code,get_code_size());
	patch_jumps(loop->getContinues(),program.code,c);
	return (int)(s - text);
}

/* The three parts of a loop header, each with its offset in the header.
 */
void Interpreter::split_header(const char *header,String *parts,int *offsets,int count) const {
	const char *s = header;
	for(int i = 0; i < count; i++) {
		const char *begin = s + parser.skipSpaces(s);
		offsets[i] = (int)(begin - header);
		if(i == count - 1) parts[i] = begin;
		else s += read_block(s,parts[i],0,';');
	}
}

// a statement of the header, compiled as one statement of the loop's scope
int Interpreter::parse_header_statement(const String &part,int position,NameSpace *ns) {
	if(is_blank_text(part.get())) return 0;
	String statement = part;
	statement += ";";
	return parse_body(statement.get(),position,ns);
}

/* for (init; c; step) S
 */
int Interpreter::parse_for(const char *text,NameSpace *ns) {
	const char *s = text;
	String header;
	const char *begin = s + parser.skipSpaces(s) + 1;
	s += read_group(s,header,'(',')');
	int base = get_position(begin);
	String parts[3];
	int offsets[3];
	split_header(header.get(),parts,offsets,3);
	
	parse_header_statement(parts[0],base + offsets[0],ns);
	int top = get_code_size();
	if(is_blank_text(parts[1].get())) emit(OP_PUSHC,ns->addConstant(Variable(1)));
	else parse_expression(parts[1].get(),ns);
	int p = emit_jump(OP_JZ);
	
	NameSpace *loop = new NameSpace(ns,nullptr);
	s += parse_substatement(s,loop,1);
	
	int c = get_code_size();
	const char *step = parts[2].get();
	String part;
	while(is_blank_text(step) == 0) {
		int offset = offsets[2] + (int)(step + parser.skipSpaces(step) - parts[2].get());
		step += read_block(step,part,0,',');
		parse_header_statement(part,base + offset,ns);
	}
	emit(OP_JMP,top);
	program.code[p] = get_code_size();
	patch_jumps(loop->getBreaks(),program.code,get_code_size());
	patch_jumps(loop->getContinues(),program.code,c);
	return (int)(s - text);
}

/* The first name of a text that is a variable of the scope.
 */
int Interpreter::find_loop_variable(const char *text,NameSpace *ns) {
	const char *s = text;
	String name;
	while(*s) {
		if(*s == '"' || *s == '\'') {
			s += read_block(s,name,*s,*s);
			continue;
		}
		if(is_name(s) == 0) {
			s++;
			continue;
		}
		s += read_name(s,name);
		if(ns->isVariable(name.get())) return ns->getVariable(name.get());
	}
	error("Interpreter::parse(): can't find loop variable in \"%s\" statement\n",text);
}

/* forloop (init; limit; step) S: the limit and the step are evaluated once.
 */
int Interpreter::parse_for_loop(const char *text,NameSpace *ns) {
	const char *s = text;
	String header;
	const char *begin = s + parser.skipSpaces(s) + 1;
	s += read_group(s,header,'(',')');
	int base = get_position(begin);
	String parts[3];
	int offsets[3];
	split_header(header.get(),parts,offsets,3);
	
	parse_header_statement(parts[0],base + offsets[0],ns);
	int variable = find_loop_variable(parts[0].get(),ns);
	parse_expression(parts[1].get(),ns);
	int limit = ns->addVariable(VARIABLE_INT,-1,nullptr);
	emit(OP_POPV,limit);
	if(is_blank_text(parts[2].get())) emit(OP_PUSHC,ns->addConstant(Variable(1)));
	else parse_expression(parts[2].get(),ns);
	int step = ns->addVariable(VARIABLE_INT,-1,nullptr);
	emit(OP_POPV,step);
	
	int top = get_code_size();
	emit(OP_FORLC,variable,limit);
	int p = get_code_size();
	emit(p + 1);
	NameSpace *loop = new NameSpace(ns,nullptr);
	s += parse_substatement(s,loop,1);
	int c = get_code_size();
	emit(OP_FORLS,variable,step,top);
	program.code[p] = get_code_size();
	patch_jumps(loop->getBreaks(),program.code,get_code_size());
	patch_jumps(loop->getContinues(),program.code,c);
	return (int)(s - text);
}

/* foreach (v; array[; step]) S and foreachkey: a break leaves through the
 * second step instruction, whose target is its own end.
 */
int Interpreter::parse_for_each(const char *text,int key,NameSpace *ns) {
	const char *s = text;
	String header;
	const char *begin = s + parser.skipSpaces(s) + 1;
	s += read_group(s,header,'(',')');
	int base = get_position(begin);
	
	String parts[3];
	int offsets[3];
	const char *h = header.get();
	for(int i = 0; i < 3; i++) {
		const char *b = h + parser.skipSpaces(h);
		offsets[i] = (int)(b - header.get());
		h += read_block(h,parts[i],0,';');
	}
	
	// the loop variable: a variable, or the first variable a declaration makes
	int variable = -1;
	String first = trimmed(parts[0].get());
	if(is_name(first.get())) {
		String name;
		int n = read_name(first.get(),name);
		if(is_blank_text(first.get() + n) && ns->isVariable(name.get())) variable = ns->getVariable(name.get());
	}
	if(variable == -1) {
		parse_header_statement(parts[0],base + offsets[0],ns);
		variable = find_loop_variable(parts[0].get(),ns);
	}
	
	// the array: a named one, or any array expression kept in an anonymous one
	int array = -1;
	String second = trimmed(parts[1].get());
	const char *a = second.get();
	int expression = (*a == '(');
	if(expression == 0 && is_name(a)) {
		String name;
		int n = read_name(a,name);
		const char *after = a + n + parser.skipSpaces(a + n);
		if(*after == '.' && ns->isVariable(name.get())) expression = 1;
		else if(*after == '[' && ns->isArray(name.get())) expression = 1;
		else if(*after == '\0' && ns->isArray(name.get())) array = ns->getArrayID(name.get());
	}
	if(expression) {
		parse_expression_array(second.get(),ns);
		array = ns->addArray(VARIABLE_INT,-1,nullptr);
		emit(OP_POPUAID,array);
	}
	if(array == -1) error("Interpreter::parse_for_each(): \"%s\" is not a user array\n",second.get());
	
	int init = (key) ? OP_FOREKI : OP_FOREI;
	int next = (key) ? OP_FOREKS : OP_FORES;
	emit(init,array,variable);
	int p = get_code_size();
	emit(p + 1);
	int body = get_code_size();
	NameSpace *loop = new NameSpace(ns,nullptr);
	s += parse_substatement(s,loop,1);
	int c = get_code_size();
	const char *step = parts[2].get();
	String part;
	while(is_blank_text(step) == 0) {
		int offset = offsets[2] + (int)(step + parser.skipSpaces(step) - parts[2].get());
		step += read_block(step,part,0,',');
		parse_header_statement(part,base + offset,ns);
	}
	emit(next,array,variable,body);
	int j = emit_jump(OP_JMP);
	int k = get_code_size();
	emit(next,array,variable,k + 4);
	int end = get_code_size();
	program.code[j] = end;
	program.code[p] = end;
	patch_jumps(loop->getBreaks(),program.code,k);
	patch_jumps(loop->getContinues(),program.code,c);
	return (int)(s - text);
}

/* switch (e) { ... }: the value goes to a hidden variable; the instruction
 * looks it up in the case table of the switch's scope.
 */
int Interpreter::parse_switch(const char *text,NameSpace *ns) {
	const char *s = text;
	String value;
	s += read_group(s,value,'(',')');
	parse_expression(value.get(),ns);
	int variable = ns->addVariable(VARIABLE_INT,-1,nullptr);
	emit(OP_POPV,variable);
	NameSpace *scope = new NameSpace(ns,nullptr);
	emit(OP_SWITCH,scope->getID(),variable);
	int d = get_code_size();
	emit(d + 1);
	
	const char *begin = s + parser.skipSpaces(s) + 1;
	String body;
	s += read_group(s,body,'{','}');
	scope->setSwitchFlag(1);
	parse_body(body.get(),get_position(begin),scope);
	scope->setSwitchFlag(0);
	
	program.code[d] = (scope->getDefaultAddress()) ? scope->getDefaultAddress() : get_code_size();
	patch_jumps(scope->getBreaks(),program.code,get_code_size());
	return (int)(s - text);
}

/* case x: maps the value to the next address; the value is a constant of
 * the scope, a registered variable read now, or a literal.
 */
int Interpreter::parse_case(const char *text,NameSpace *ns) {
	NameSpace *target = ns->getSwitch();
	if(target == nullptr) error("Interpreter::parse_case(): case statement not within switch\n");
	const char *s = text;
	String value;
	s += parser.skipSpaces(s);
	if(*s == '(') {
		s += read_block(s,value,'(',')');
		s += expect_symbol(s,':');
	} else {
		s += read_block(s,value,0,':');
	}
	String name = trimmed(value.get());
	int number = 0;
	if(is_name(name.get()) && ns->isConstant(name.get())) {
		number = program.constants[ns->getConstant(name.get())].getIntSafe();
	} else if(is_name(name.get()) && is_extern_variable(name.get())) {
		get_extern_variable_binding(get_extern_variable(name.get()))->push(this);
		number = popStack()->getIntSafe();
	} else {
		number = parse_expression_constant(name.get()).getIntSafe();
	}
	target->getCases().append(number,get_code_size());
	return (int)(s - text);
}

/******************************************************************************\
*
* 5. Goto and yield
*
\******************************************************************************/

/* A label name is resolved at the end of the load; anything else is a value
 * naming the label at run time.
 */
void Interpreter::parse_goto(const char *text,NameSpace *ns) {
	const char *s = text;
	s += parser.skipSpaces(s);
	if(is_name(s)) {
		String name;
		int n = read_name(s,name);
		if(is_blank_text(s + n) && ns->isVariable(name.get()) == 0) {
			emit(OP_GOTO);
			program.gotos.append(get_code_size(),name);
			emit(0);
			return;
		}
	}
	parse_expression(text,ns);
	emit(OP_GOTOD);
}

/* The arguments of the call that resumes a yielded function are dropped.
 */
void Interpreter::parse_function_yield(const char *text,NameSpace *ns) {
	int function = ns->findFunctionID();
	if(function == -1) error("Interpreter::parse_function_yield(): can't yield from this statement\n");
	if(is_blank_text(text)) emit(OP_PUSHC,ns->addConstant(Variable(0)));
	else parse_expression(text,ns);
	emit(OP_YIELD,function);
	const NameSpace::NSFunction &f = program.namespaces[bytecodeNameSpace(function)]->getFunctionRecord(bytecodeIndex(function));
	for(int i = 0; i < f.arguments.size(); i++) {
		emit(OP_POP);
	}
}
