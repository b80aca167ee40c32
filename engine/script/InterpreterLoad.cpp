/* Interpreter: loading a script, the source readers, the declaration scan
 * that runs ahead of every block, and enumerations.
 *
 * Sections:
 *   1. load
 *   2. source readers
 *   3. declaration scan
 *   4. enumerations
 */

#include <string.h>

#include "base/CRC32.h"
#include "base/Log.h"
#include "filesystem/File.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/UserClass.h"
#include "script/Variable.h"

/* The compiled-script cache: its header, then the interpreter state
 * (InterpreterState.cpp), which verifies what it reads. With the source at
 * hand a cache is used only when it was made by this compiler, with these
 * code options, from this very text; else it is stale and compiled afresh.
 * A cache alone must at least come from this compiler: the code of another
 * may run differently.
 */
static int restore_cache(Interpreter *interpreter,File &file) {
	return interpreter->restore_state(file);
}

static int restore_cache_alone(Interpreter *interpreter,File &file,const char *name) {
	unsigned int options = 0;
	int length = 0;
	unsigned int crc = 0;
	if(interpreter->read_cache_header(file,options,length,crc) == 0) {
		Log::error("Interpreter::load(): \"%s\" is not a cache of this compiler\n",name);
		return 0;
	}
	return restore_cache(interpreter,file);
}

/******************************************************************************\
*
* 1. Load
*
\******************************************************************************/

/*
 */
const Variable &Interpreter::getConstant(int index) const {
	return program.constants[index];
}

/* The first constant of the value's type holding the same bits, -1 when
 * none. A literal must read back exactly as written, so floats and vectors
 * are not matched by the tolerant ==: 1.0000005 after 1.0, or 1e-9 after
 * 0.0, would take the earlier value. Class references are never shared.
 */
namespace {
	// copies the words that make the value, gives their count; 0 for a value that is not shared
	int constant_words(const Variable &v,unsigned int words[16]) {
		static_assert(sizeof(float) == sizeof(unsigned int),"a float is one word");
		switch(v.getType()) {
			case VARIABLE_INT: { int i = v.getInt(); memcpy(words,&i,sizeof(i)); return 1; }
			case VARIABLE_FLOAT: { float f = v.getFloat(); memcpy(words,&f,sizeof(f)); return 1; }
			case VARIABLE_VEC3: memcpy(words,&v.getVec3().x,sizeof(float) * 3); return 3;
			case VARIABLE_VEC4: memcpy(words,&v.getVec4().x,sizeof(float) * 4); return 4;
			case VARIABLE_QUAT: memcpy(words,&v.getQuat().x,sizeof(float) * 4); return 4;
			case VARIABLE_MAT4: memcpy(words,v.getMat4().mat,sizeof(float) * 16); return 16;
			default: return 0;
		}
	}
	
	// a word's bits: most literals are one int or float
	inline unsigned int constant_word(const Variable &v) {
		unsigned int word = 0;
		if(v.getType() == VARIABLE_INT) { int i = v.getInt(); memcpy(&word,&i,sizeof(i)); }
		else { float f = v.getFloat(); memcpy(&word,&f,sizeof(f)); }
		return word;
	}
	
	inline int constant_hash(const Variable &v,unsigned int &hash) {
		unsigned int h = 2166136261u ^ (unsigned int)v.getType();
		if(v.getType() == VARIABLE_INT || v.getType() == VARIABLE_FLOAT) {
			h = (h ^ constant_word(v)) * 16777619u;
		} else if(v.getType() == VARIABLE_STRING) {
			for(const char *s = v.getString(); *s; s++) h = (h ^ (unsigned char)*s) * 16777619u;
		} else {
			unsigned int words[16];
			int count = constant_words(v,words);
			if(count == 0) return 0;
			for(int i = 0; i < count; i++) h = (h ^ words[i]) * 16777619u;
		}
		hash = h ^ (h >> 15);
		return 1;
	}
	
	inline int same_constant(const Variable &a,const Variable &b) {
		if(a.getType() != b.getType()) return 0;
		if(a.getType() == VARIABLE_INT || a.getType() == VARIABLE_FLOAT) return (constant_word(a) == constant_word(b));
		if(a.getType() == VARIABLE_STRING) return (strcmp(a.getString(),b.getString()) == 0);
		unsigned int w0[16];
		unsigned int w1[16];
		int count = constant_words(a,w0);
		if(count == 0 || constant_words(b,w1) != count) return 0;
		return (memcmp(w0,w1,sizeof(unsigned int) * count) == 0);
	}
}

int Interpreter::find_constant(const Variable &value) {
	unsigned int hash = 0;
	if(constant_hash(value,hash) == 0) return -1;
	// the index catches up with the table, and starts again after it shrank
	if(compiler.constant_indexed > program.constants.size()) {
		compiler.constant_slots.clear();
		compiler.constant_indexed = 0;
	}
	if(compiler.constant_slots.size() == 0 || program.constants.size() * 2 > compiler.constant_slots.size()) {
		int size = 64;
		while(size < program.constants.size() * 4) size *= 2;
		compiler.constant_slots.resize(size);
		for(int i = 0; i < size; i++) compiler.constant_slots[i] = 0;
		compiler.constant_indexed = 0;
	}
	int mask = compiler.constant_slots.size() - 1;
	for(; compiler.constant_indexed < program.constants.size(); compiler.constant_indexed++) {
		unsigned int h = 0;
		if(constant_hash(program.constants[compiler.constant_indexed],h) == 0) continue;
		int i = (int)(h & (unsigned int)mask);
		while(compiler.constant_slots[i]) i = (i + 1) & mask;
		compiler.constant_slots[i] = compiler.constant_indexed + 1;
	}
	// equal values were indexed in table order, so the first one found comes first
	for(int i = (int)(hash & (unsigned int)mask); compiler.constant_slots[i]; i = (i + 1) & mask) {
		if(same_constant(program.constants[compiler.constant_slots[i] - 1],value)) return compiler.constant_slots[i] - 1;
	}
	return -1;
}

Variable &Interpreter::get_variable(int index) {
	return program.variables[index];
}

/* The definitions and the source map of one load never outlive it: the
 * parser is copied first and put back at the end, whatever happened.
 */
int Interpreter::load(const char *name,const char *cache) {
	
	Parser saved(parser);
	char *text = nullptr;
	int ret = 0;
	int pushed = 0;
	
	try {
		push_state();
		pushed = 1;
		
		clear();
		
		parser.setDefine("__VERSION__","\"2.31\"",nullptr);
		
		// obtain the program: a matching cache is restored, else the source compiled
		int name_opens = 0;
		if(name) {
			File file;
			if(file.open(name,"rb")) {
				name_opens = 1;
				file.close();
			}
		}
		if(name == nullptr && cache == nullptr) error("Interpreter::load(): bad arguments\n");
		
		int length = 0;
		unsigned int crc = 0;
		if(name_opens) {
			text = parser.load(name);
			if(text) {
				length = (int)strlen(text);
				crc = CRC32::calculate(text,length);
				if(cache) {
					File file;
					if(file.open(cache,"rb")) {
						unsigned int cache_options = 0;
						int cache_length = 0;
						unsigned int cache_crc = 0;
						int fresh = (read_cache_header(file,cache_options,cache_length,cache_crc) && cache_options == get_cache_options());
						if(fresh && cache_length == length && cache_crc == crc && restore_cache(this,file) == 0) {
							// a failed restore leaves nothing behind but the source
							// map, which the compile below reports its errors with
							Parser sources(parser);
							clear();
							parser = sources;
						}
						file.close();
					}
				}
			} else {
				File file;
				if(cache == nullptr || file.open(cache,"rb") == 0) error("Interpreter::load(): can't open \"%s\" file\n",name);
				int restored = restore_cache_alone(this,file,cache);
				file.close();
				if(restored == 0) error("Interpreter::load(): can't restore interpreter from \"%s\" file\n",cache);
			}
		} else if(cache) {
			File file;
			if(file.open(cache,"rb") == 0) error("Interpreter::load(): can't open \"%s\" file\n",cache);
			int restored = restore_cache_alone(this,file,cache);
			file.close();
			if(restored == 0) error("Interpreter::load(): can't restore interpreter from \"%s\" file\n",cache);
		} else {
			error("Interpreter::load(): can't open \"%s\" file\n",name);
		}
		
		// compile unless something was restored
		if(program.global_namespace == nullptr) {
			
			program.global_namespace = new NameSpace(nullptr,nullptr);
			
			compiler.brace_depth = 0;
			compiler.nesting = 0;
			compiler.position = 0;
			compiler.text = text;
			compiler.text_offset = 0;
			compiler.owned = text;
			compiler.owned_end = text + length;
			parse(text,program.global_namespace);
			compiler.owned = nullptr;
			compiler.owned_end = nullptr;
			compiler.brace_depth = 0;
			compiler.position = -1;
			compiler.text = nullptr;
			compiler.text_offset = 0;
			
			// the implicit return of the top-level code
			emit(OP_PUSHC,program.global_namespace->addConstant(Variable(0)));
			emit(OP_RET);
			
			// labels are known only now
			for(Map<int,String>::Iterator it = program.gotos.begin(); it != program.gotos.end(); ++it) {
				Map<String,int>::Iterator label = program.labels.find(it->data);
				if(label == program.labels.end()) error("Interpreter::load(): can't find \"%s\" label\n",it->data.get());
				program.code[it->key] = label->data;
			}
			program.gotos.clear();
			
			for(int i = 0; i < program.namespaces.size(); i++) {
				if(i + 1 < program.namespaces.size()) NameSpace::prefetch(program.namespaces[i + 1]);
				program.namespaces[i]->check();
			}
			
			// operator functions are known only once every class is parsed
			for(int i = 0; i < program.classes.size(); i++) {
				if(program.classes[i]) program.classes[i]->getOperators();
			}
			
			if(optimize_enabled) optimize(0);
			
			if(cache) save_cache(cache,length,crc);
		}
		
		// the top-level code leaves exactly its result
		run(0);
		if(getState().wait) program.waits.append(-1);
		if(depth != 1) error("Interpreter::load(): depth of stack is not zero\n%s\n",stackDump().get());
		popStack();
		
		ret = 1;
	}
	catch(const char *message) {
		const char *source = (compiler.position != -1) ? parser.getSourceName(compiler.position) : nullptr;
		if(source) {
			String line = parser.getSource(text,compiler.position);
			Log::warning("%s\n",line.get());
			Log::error("%s:%d: %s",source,parser.getSourceLine(compiler.position),message);
		} else {
			Log::error("%s",message);
		}
		clear();
		ret = 0;
	}
	
	if(text) Memory::deallocate(text);
	compiler.text = nullptr;
	compiler.text_offset = 0;
	compiler.owned = nullptr;
	compiler.owned_end = nullptr;
	if(pushed) pop_state();
	parser = saved;
	
	return ret;
}

/******************************************************************************\
*
* 2. Source readers
*
\******************************************************************************/

/*
 */
int Interpreter::read_name(const char *text,String &out) const {
	return parser.readName(text,out);
}

int Interpreter::expect_name(const char *text,const char *name) const {
	return parser.expectName(text,name);
}

int Interpreter::expect_symbol(const char *text,int symbol) const {
	return parser.expectSymbol(text,symbol);
}

int Interpreter::get_symbol(const char *text) const {
	return parser.getSymbol(text);
}

int Interpreter::skip_spaces(const char *text) const {
	return parser.skipSpaces(text);
}

int Interpreter::read_block(const char *text,String &out,char open,char close) const {
	return parser.readBlock(text,out,open,close);
}

int Interpreter::read_area(const char *text,String &out) const {
	return parser.readArea(text,out);
}

int Interpreter::read_constant(const char *text,String &out) const {
	return parser.readConstant(text,out);
}

/* A string literal kept as written (escapes are resolved by the caller);
 * adjacent literals are joined.
 */
int Interpreter::read_string(const char *text,String &out) const {
	out.clear();
	const char *s = text;
	s += expect_symbol(s,'"');
	for(;;) {
		while(*s && *s != '"') {
			if(*s == '\\' && s[1]) out.append(*s++);
			out.append(*s++);
		}
		if(*s == '"') s++;
		int n = skip_spaces(s);
		if(s[n] != '"') break;
		s += n + 1;
	}
	return (int)(s - text);
}

/*
 */
int Interpreter::get_num_args(const char *text) const {
	if(text == nullptr) return 0;
	int ret = 0;
	const char *s = text;
	for(;;) {
		s += skip_spaces(s);
		if(*s == '\0') break;
		s += parser.skipBlock(s,0,',');
		ret++;
	}
	return ret;
}

int Interpreter::is_label(const char *word) const {
	if(word == nullptr) return 0;
	int length = (int)strlen(word);
	if(length < 2 || word[length - 1] != ':') return 0;
	if(strcmp(word,"public:") == 0 || strcmp(word,"private:") == 0 || strcmp(word,"default:") == 0) return 0;
	for(int i = 0; i < length - 1; i++) {
		char c = word[i];
		if((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') continue;
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* 3. Declaration scan
*
\******************************************************************************/

/* Declares the classes, constructors and functions of one block at the
 * block's own level, so that statements may use them before their
 * definitions. Pass 0 declares classes and namespaces, pass 1 also functions.
 */
void Interpreter::parse_prototype(int pass,const char *text,NameSpace *ns) {
	
	/* Pass 2 is pass 0 and pass 1 in one walk while the text declares no
	 * class and no namespace: pass 0 would then only check the groups, which
	 * the same walk does. The prototypes it finds are declared once the walk
	 * reached the end of the block, in their order; a class or a namespace
	 * starts the two passes over (nothing was declared yet).
	 */
	int check = (pass == 2);
	if(pass == 2) pass = 1;
	
	int saved_position = compiler.position;
	const char *saved_text = compiler.text;
	int saved_offset = compiler.text_offset;
	
	// a prototype found by pass 2: where its words lie in the text
	struct Pending {
		const char *name;
		int name_length;
		const char *args;
		int args_length;
		int position;
		int constructor;
	};
	Vector<Pending> pending;
	auto start_over = [&]() {
		compiler.position = saved_position;
		// the second pass gathers the groups again
		if(compiler.scanned_groups && text == compiler.scanned_text) compiler.scanned_groups->clear();
		parse_prototype(0,text,ns);
		parse_prototype(1,text,ns);
	};
	
	/* Characters that start nothing here are stepped over at once: all but
	 * the end, names, groups and literals.
	 */
	static const struct Plain {
		unsigned char table[256];
		Plain() : table() {
			for(int c = 1; c < 256; c++) table[c] = 1;
			for(const char *c = "}{(\"'_:~"; *c; c++) table[(unsigned char)*c] = 0;
			for(int c = 'a'; c <= 'z'; c++) table[c] = 0;
			for(int c = 'A'; c <= 'Z'; c++) table[c] = 0;
		}
	} plain;
	auto is_name_char = [](char c) {
		return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '~');
	};
	
	const char *s = text;
	String word;
	String args;
	for(;;) {
		while(plain.table[(unsigned char)*s]) s++;
		if(*s == '\0' || *s == '}') break;
		compiler.position = get_position(s);
		
		// groups and literals are skipped whole; a literal may hold braces
		if(*s == '{' || *s == '(') {
			int n = (*s == '{') ? parser.skipBlock(s,'{','}') : parser.skipBlock(s,'(',')');
			if(pass == 1) compiler.scanned_group(s,n,text);
			s += n;
			continue;
		}
		if(*s == '"' || *s == '\'') {
			s += parser.skipBlock(s,*s,*s);
			continue;
		}
		
		// the word is read in place: most words are neither a type nor a keyword
		const char *begin = s;
		while(is_name_char(*s)) s++;
		int length = (int)(s - begin);
		
		if(pass == 1) {
			
			int class_scope = (ns->getClassID() != -1);
			char next = s[parser.skipSpaces(s)];
			int next_name = (is_name_char(next) && (next < '0' || next > '9'));
			if(class_scope || next_name) {
				word.clear();
				word.append(begin,length);
			}
			
			// constructor prototype inside a class body
			if(class_scope && word == ns->getName() && parser.getSymbol(s) == '(') {
				// a fault of the group is reported at the group, as pass 0 did
				int position = compiler.position;
				const char *open = s + parser.skipSpaces(s);
				if(check) compiler.position = get_position(open);
				s += read_block(s,args,'(',')');
				if(check) {
					compiler.position = position;
					pending.append(Pending{ begin,length,open + 1,args.size(),position,1 });
					continue;
				}
				String constructor = String::format("__%s__",word.get());
				parse_function_prototype(constructor.get(),args.get(),nullptr,ns,open);
				continue;
			}
			
			// function prototype: a type, a plain name and an argument list
			// (the cheap test of the next word first: most words fail it)
			int type = 0;
			if(next_name) {
				type = is_builtin_type(word.get());
				// a keyword before a name ("return x") is no class
				int reserved = (type == 0 && NameSpace::isReserved(word.get()));
				if(type == 0 && reserved == 0 && ns->isClass(word.get())) {
					// the prototypes held back may hide an outer class of this
					// name once declared: the two passes decide
					if(pending.size()) {
						start_over();
						return;
					}
					type = 1;
				}
				if(type == 0) type = is_extern_class(word.get());
			}
			if(type) {
				// the next name is looked at in place: most are of variables
				const char *name = s + parser.skipSpaces(s);
				const char *end = name;
				int qualified = 0;
				for(; is_name_char(*end); end++) {
					if(end[0] == ':' && end[1] == ':') qualified = 1;
				}
				if(parser.getSymbol(end) == '(' && qualified == 0) {
					int position = compiler.position;
					s = end;
					const char *open = s + parser.skipSpaces(s);
					if(check) compiler.position = get_position(open);
					int n = read_block(s,args,'(',')');
					compiler.scanned_group(open,n - (int)(open - s),text);
					s += n;
					if(check) {
						compiler.position = position;
						pending.append(Pending{ name,(int)(end - name),open + 1,args.size(),position,0 });
						continue;
					}
					String function;
					function.append(name,(int)(end - name));
					parse_function_prototype(function.get(),args.get(),nullptr,ns,open);
				}
				continue;
			}
		}
		
		int is_class = (length == 5 && strncmp(begin,"class",5) == 0);
		int is_namespace = (length == 9 && strncmp(begin,"namespace",9) == 0);
		if(check && (is_class || is_namespace)) {
			start_over();
			return;
		}
		
		if(is_class) {
			s += parse_prototype_class(pass,s,saved_text,saved_offset,ns);
			continue;
		}
		if(is_namespace) {
			s += parse_prototype_namespace(pass,s,saved_text,saved_offset,ns);
			continue;
		}
	}
	
	// the walk found every group sound: the prototypes follow in order
	String name;
	for(int i = 0; i < pending.size(); i++) {
		const Pending &p = pending[i];
		compiler.position = p.position;
		name.clear();
		if(p.constructor) name.append("__");
		name.append(p.name,p.name_length);
		if(p.constructor) name.append("__");
		args.clear();
		args.append(p.args,p.args_length);
		parse_function_prototype(name.get(),args.get(),nullptr,ns,p.args - 1);
	}
	
	compiler.position = saved_position;
}

/* A class of the scan, after its keyword: declared, and its body scanned
 * in its own scope. The text and its offset are restored to the saved ones
 * after the body. Returns the characters consumed.
 */
int Interpreter::parse_prototype_class(int pass,const char *text,const char *saved_text,int saved_offset,NameSpace *ns) {
	const char *s = text;
	String block;
	String name;
	s += read_name(s,name);
	if(strstr(name.get(),"::")) return (int)(s - text);
	int scan = 1;
	if(parser.getSymbol(s) == ':') {
		s += expect_symbol(s,':');
		String base;
		s += read_name(s,base);
		if(strstr(base.get(),"::")) {
			parse_user_class_prototype(name.get(),nullptr,nullptr,ns);
			scan = 0;
		} else {
			parse_user_class_prototype(name.get(),base.get(),nullptr,ns);
		}
	} else {
		parse_user_class_prototype(name.get(),nullptr,nullptr,ns);
	}
	if(parser.getSymbol(s) == '{') {
		const char *begin = s + parser.skipSpaces(s) + 1;
		s += read_block(s,block,'{','}');
		if(scan) {
			NameSpace *body = ns->getNameSpaceRelative(name.get());
			if(body && body != ns) parse_prototype_body(pass,block,begin,saved_text,saved_offset,body);
		}
	}
	return (int)(s - text);
}

/* A namespace of the scan, after its keyword: its body scanned in its own
 * scope. Returns the characters consumed.
 */
int Interpreter::parse_prototype_namespace(int pass,const char *text,const char *saved_text,int saved_offset,NameSpace *ns) {
	const char *s = text;
	String block;
	String name;
	s += read_name(s,name);
	if(parser.getSymbol(s) != '{') s += expect_symbol(s,'{');
	const char *begin = s + parser.skipSpaces(s) + 1;
	s += read_block(s,block,'{','}');
	NameSpace *child = ns->getNameSpaceChild(name.get());
	if(child == nullptr) child = new NameSpace(ns,name.get());
	parse_prototype_body(pass,block,begin,saved_text,saved_offset,child);
	return (int)(s - text);
}

/* The body of a class or a namespace, from a copy of its own list that
 * starts at begin in the text being scanned.
 */
void Interpreter::parse_prototype_body(int pass,const String &block,const char *begin,const char *saved_text,int saved_offset,NameSpace *body) {
	String copy = block;
	unsigned int list = compiler.list;
	compiler.list = compiler.next_list();
	set_parse_text(copy.get(),get_position(begin));
	parse_prototype(pass,copy.get(),body);
	set_parse_text(saved_text,saved_offset);
	compiler.list = list;
}

/******************************************************************************\
*
* 4. Enumerations
*
\******************************************************************************/

/* Plain integer constants of the enclosing scope, counted from 0 or from the
 * last given value.
 */
void Interpreter::parse_enum(const char *text,NameSpace *ns) {
	int counter = 0;
	const char *s = text;
	String name;
	String value;
	for(;;) {
		s += skip_spaces(s);
		if(*s == '\0') break;
		s += read_name(s,name);
		s += skip_spaces(s);
		if(*s == '=') {
			s++;
			s += read_block(s,value,0,',');
			counter = parse_expression_constant(value.get()).getIntSafe();
		} else if(*s == ',') {
			s++;
		} else if(*s != '\0') {
			error("Interpreter::parse_enum(): unknown token '%c' in \"%s\" expression\n",*s,text);
		}
		ns->addConstant(name.get(),Variable(counter));
		counter++;
	}
}
