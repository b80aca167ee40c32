/* Debugger: stops at breakpoints and shows the state of the script.
 *
 * Sections: construction; stopping and reading commands; commands; paths.
 */

#include <poll.h>
#include <string.h>

#include "math/Sort.h"
#include "script/Bytecode.h"
#include "script/Debugger.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"

	#include "script/UserArray.h"
	#include "script/UserClass.h"

namespace {
	
	// how long one wait for a key may last before the input is polled again
	const int INPUT_WAIT_MS = 50;
	
	int is_blank(char c) {
		return (c == ' ' || c == '\t');
	}
	
	// the length of the name at the start of a path
	int name_length(const char *path) {
		return (int)strcspn(path,".[");
	}
	
	/* The terminal's settings come back however run() is left: by "run", at
	 * the end of input or through a script error raised by a command.
	 */
	struct TerminalRestore {
		explicit TerminalRestore(Terminal *t) : terminal(t) { }
		~TerminalRestore() { terminal->shutdown(); }
		Terminal *terminal;
	};
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Debugger::Debugger(Interpreter *i) : terminal(nullptr), interpreter(i), skip(0), address(0) {
	terminal = new Terminal();
	terminal->setCallback(MakeTerminalCallback(this,&Debugger::get_completion));
}

Debugger::~Debugger() {
	if(interpreter && interpreter->getDebugger() == this) interpreter->setDebugger(nullptr);
	delete terminal;
	terminal = nullptr;
	names.clear();
}

/* The scope of a breakpoint comes from the code, which may come from a
 * cache file: an unknown one stands for the global scope.
 */
NameSpace *Debugger::get_namespace(int scope) const {
	if(interpreter == nullptr) return nullptr;
	if(scope >= 0 && scope < interpreter->getNumNameSpaces() && interpreter->getNameSpace(scope)) {
		return interpreter->getNameSpace(scope);
	}
	return interpreter->getGlobalNameSpace();
}

/* Every visible variable and array, with its scope's path and without.
 */
void Debugger::collect_names(int scope) {
	names.clear();
	for(const NameSpace *ns = get_namespace(scope); ns; ns = ns->getParent()) {
		String path = ns->getPath();
		for(int i = 0; i < ns->getNumVariables(); i++) {
			const String &name = ns->getVariableRecord(i).name;
			if(name.size() == 0) continue;
			names.append(path + name);
			names.append(name);
		}
		for(int i = 0; i < ns->getNumArrays(); i++) {
			const String &name = ns->getArrayRecord(i).name;
			if(name.size() == 0) continue;
			names.append(path + name);
			names.append(name);
		}
	}
}

/*
 */
void Debugger::get_completion(const char *text,int length,Vector<String> &candidates) {
	if(text == nullptr || length < 0) return;
	for(Set<String>::Iterator it = names.begin(); it != names.end(); ++it) {
		if(strncmp(it->key.get(),text,(size_t)length) == 0) candidates.append(it->key);
	}
}

/******************************************************************************\
*
* Stopping and reading commands
*
\******************************************************************************/

/*
 */
void Debugger::run(int scope,int addr) {
	
	if(interpreter == nullptr) return;
	
	if(skip > 0) {
		skip--;
		return;
	}
	
	// not a terminal: nobody to ask, the script goes on
	if(terminal->init() == 0) return;
	TerminalRestore restore(terminal);
	
	address = addr;
	terminal->printf("\nBreakpoint at 0x%08x\n",address);
	
	collect_names(scope);
	
	for(;;) {
		const char *line = terminal->getCommand();
		if(line == nullptr) {
			// a terminal that hung up sends nothing more: go on as after "run"
			if(terminal->isEnd()) return;
			struct pollfd p;
			p.fd = 0;
			p.events = POLLIN;
			p.revents = 0;
			poll(&p,1,INPUT_WAIT_MS);
			continue;
		}
		// the terminal reuses its buffer on the next poll
		String command = line;
		if(run_command(scope,command.get())) return;
	}
}

/* Words are split at blanks and tabs; double quotes keep blanks inside a
 * word and are dropped themselves.
 */
int Debugger::run_command(int scope,const char *line) {
	
	const char *s = line;
	while(is_blank(*s)) s++;
	if(*s == '\0') return 0;
	
	Vector<String> words;
	String word;
	int quoted = 0;
	for(s = line; *s; s++) {
		if(*s == '"') {
			quoted = !quoted;
		} else if(quoted == 0 && is_blank(*s)) {
			if(word.size() > 0) words.append(word);
			word.clear();
		} else {
			word.append(*s);
		}
	}
	if(word.size() > 0) words.append(word);
	if(quoted) terminal->print("Unquoted arguments\n");
	if(words.size() == 0) {
		terminal->printf("Can't parse \"%s\"\n",line);
		return 0;
	}
	
	Vector<const char*> argv;
	for(int i = 0; i < words.size(); i++) argv.append(words[i].get());
	int argc = argv.size();
	const char *command = argv[0];
	
	if(strcmp(command,"run") == 0 || strcmp(command,"r") == 0) {
		if(argc > 1) skip = String::atoi(argv[1]);
		terminal->print("Continue\n");
		return 1;
	}
	if(strcmp(command,"help") == 0 || strcmp(command,"h") == 0) do_help(scope,argc,argv.get());
	else if(strcmp(command,"stack") == 0 || strcmp(command,"s") == 0) do_stack(scope,argc,argv.get());
	else if(strcmp(command,"calls") == 0 || strcmp(command,"c") == 0) do_calls(scope,argc,argv.get());
	else if(strcmp(command,"dasm") == 0 || strcmp(command,"d") == 0) do_dasm(scope,argc,argv.get());
	else if(strcmp(command,"info") == 0 || strcmp(command,"i") == 0) do_info(scope,argc,argv.get());
	else if(strcmp(command,"list") == 0 || strcmp(command,"l") == 0) do_list(scope,argc,argv.get());
	else terminal->printf("Unknown command \"%s\" type \"help\" to get info\n",line);
	
	return 0;
}

/******************************************************************************\
*
* Commands
*
\******************************************************************************/

/*
 */
void Debugger::do_help(int,int,const char *const*) const {
	terminal->print("run   (r) - run interpreter\n");
	terminal->print("stack (s) - stack dump\n");
	terminal->print("calls (c) - call stack\n");
	terminal->print("dasm  (d) - disassmeble\n");
	terminal->print("info  (i) - variable or array info\n");
	terminal->print("list  (l) - available variables and arrays\n");
}

void Debugger::do_stack(int,int,const char *const*) const {
	terminal->printf("Stack dump\n%s",interpreter->stackDump().get());
}

void Debugger::do_calls(int,int,const char *const*) const {
	terminal->printf("Call stack\n%s",interpreter->callStack().get());
}

/* A count that would run past the code is cut at its end.
 */
void Debugger::do_dasm(int,int argc,const char *const *argv) const {
	long long num = (argc > 1) ? String::atoi(argv[1]) : 8;
	long long to = (long long)address + num;
	if(to > interpreter->get_code_size()) to = interpreter->get_code_size();
	if(to < address) to = address;
	terminal->printf("Disassemble:\n%s",interpreter->disassemble(address,(int)to).get());
}

void Debugger::do_info(int scope,int argc,const char *const *argv) const {
	if(argc < 2) {
		terminal->printf("Usage: %s name\n",argv[0]);
		return;
	}
	for(int i = 1; i < argc; i++) info(scope,argv[i]);
}

/*
 */
void Debugger::do_list(int scope,int,const char *const*) const {
	
	Vector<String> variables;
	Vector<String> arrays;
	
	for(const NameSpace *ns = get_namespace(scope); ns; ns = ns->getParent()) {
		String path = ns->getPath();
		for(int i = 0; i < ns->getNumVariables(); i++) {
			const NameSpace::NSVariable &v = ns->getVariableRecord(i);
			if(v.name.size() == 0) continue;
			if(v.index < 0 || v.index >= interpreter->getNumVariables()) continue;
			variables.append(String::format("%s%s: %s\n",path.get(),v.name.get(),interpreter->get_variable(v.index).getTypeInfo().get()));
		}
		for(int i = 0; i < ns->getNumArrays(); i++) {
			const NameSpace::NSArray &a = ns->getArrayRecord(i);
			if(a.name.size() == 0) continue;
				UserArray *array = (a.index >= 0 && a.index < interpreter->program.arrays.size()) ? interpreter->program.arrays[a.index] : nullptr;
				if(array && array->isVector()) arrays.append(String::format("%s%s: Vector of %d elements\n",path.get(),a.name.get(),array->getVector().size()));
				else if(array && array->isMap()) arrays.append(String::format("%s%s: Map of %d elements\n",path.get(),a.name.get(),array->getMap().size()));
				// an array whose declaration has not run yet holds nothing to show
				else arrays.append(String::format("%s%s: NULL array\n",path.get(),a.name.get()));
		}
	}
	
	::quickSort(variables.begin(),variables.end());
	::quickSort(arrays.begin(),arrays.end());
	
	if(variables.size() > 0) {
		terminal->print("Variables:\n");
		for(int i = 0; i < variables.size(); i++) terminal->print(variables[i].get());
	}
	if(arrays.size() > 0) {
		terminal->print("Arrays:\n");
		for(int i = 0; i < arrays.size(); i++) terminal->print(arrays[i].get());
	}
}

/******************************************************************************\
*
* Paths
*
\******************************************************************************/

/* Each level prints its label followed by ": "; a deeper level takes those
 * two characters back and appends its own part, so that one line reads as
 * the whole path.
 */
void Debugger::info(int scope,const char *path) const {
	
	NameSpace *ns = get_namespace(scope);
	int length = name_length(path);
	String name;
	name.append(path,length);
	const char *rest = path + length;
	
	if(ns && ns->isVariable(name.get())) {
		int id = ns->getVariableID(name.get());
		NameSpace *owner = interpreter->getNameSpace(bytecodeNameSpace(id));
		const NameSpace::NSVariable &record = owner->getVariableRecord(bytecodeIndex(id));
		if(record.index < 0 || record.index >= interpreter->getNumVariables()) {
			terminal->printf("Unknown name \"%s\"\n",name.get());
			return;
		}
		terminal->printf("%s%s: ",owner->getPath().get(),record.name.get());
		info_variable(interpreter->get_variable(record.index),rest);
		return;
	}
	
	if(ns && ns->isArray(name.get())) {
		int id = ns->getArrayID(name.get());
		NameSpace *owner = interpreter->getNameSpace(bytecodeNameSpace(id));
		const NameSpace::NSArray &record = owner->getArrayRecord(bytecodeIndex(id));
		terminal->printf("%s%s: ",owner->getPath().get(),record.name.get());
		info_user_array(record.index,rest);
		return;
	}
	
	terminal->printf("Unknown name \"%s\"\n",name.get());
}

/*
 */
void Debugger::info_variable(const Variable &value,const char *rest) const {
	if(rest[0] == '\0') {
		terminal->printf("%s\n",value.getTypeInfo().get());
	} else if(rest[0] == '.') {
		if(value.getType() == VARIABLE_USER_CLASS) info_user_class(value.getUserClassID(),value.getUserClassObject(),value.getUserClassInstance(),rest + 1);
		else terminal->print("Is not a user class\n");
	} else if(rest[0] == '[') {
		terminal->print("Is not a user array\n");
	} else {
		terminal->printf("Extra tokens \"%s\"\n",rest);
	}
}

/* A vector takes an index, a map a key read in the type of each key.
 */
void Debugger::info_user_array(int array,const char *rest) const {
		UserArray *a = (array >= 0 && array < interpreter->program.arrays.size()) ? interpreter->program.arrays[array] : nullptr;
		if(a == nullptr || (a->isVector() == 0 && a->isMap() == 0)) {
			terminal->print("NULL array\n");
			return;
		}
		
		if(rest[0] == '\0') {
			if(a->isVector()) {
				const Vector<Variable> &elements = a->getVector();
				terminal->printf("Vector of %d elements\n",elements.size());
				for(int i = 0; i < elements.size(); i++) {
					terminal->printf("%d: %s\n",i,elements[i].getTypeInfo().get());
				}
			} else {
				const Map<Variable,Variable> &entries = a->getMap();
				terminal->printf("Map of %d elements\n",entries.size());
				for(Map<Variable,Variable>::Iterator it = entries.begin(); it != entries.end(); ++it) {
					terminal->printf("%s: %s\n",it->key.getTypeInfo().get(),it->data.getTypeInfo().get());
				}
			}
			return;
		}
		
		if(rest[0] == '[') {
			const char *end = strchr(rest + 1,']');
			String key;
			if(end) key.append(rest + 1,(int)(end - rest - 1));
			else key = rest + 1;
			const char *next = (end) ? end + 1 : rest + strlen(rest);
			
			if(a->isVector()) {
				const Vector<Variable> &elements = a->getVector();
				int index = String::atoi(key.get());
				if(index < 0 || index >= elements.size()) {
					terminal->printf("Bad array index \"%s\"\n",key.get());
					return;
				}
				terminal->clear(2);
				terminal->printf("[%d]: ",index);
				info_variable(elements[index],next);
				return;
			}
			
			const Map<Variable,Variable> &entries = a->getMap();
			for(Map<Variable,Variable>::Iterator it = entries.begin(); it != entries.end(); ++it) {
				const Variable &k = it->key;
				Variable probe;
				if(k.getType() == VARIABLE_INT) probe.setInt(String::atoi(key.get()));
				else if(k.getType() == VARIABLE_FLOAT) probe.setFloat(String::atof(key.get()));
				else if(k.getType() == VARIABLE_STRING) probe.setString(key.get());
				else continue;
				if((k == probe) == 0) continue;
				terminal->clear(2);
				terminal->printf("[%s]: ",key.get());
				info_variable(it->data,next);
				return;
			}
			terminal->printf("Bad array key \"%s\"\n",key.get());
			return;
		}
		
		terminal->printf("Extra tokens \"%s\"\n",rest);
}

/* A member is looked for in the class scope alone; what the class does not
 * declare is looked for in the object's base part.
 */
void Debugger::info_user_class(int class_id,int object,int instance,const char *rest) const {
		const NameSpace::NSClass *record = nullptr;
		int ns = bytecodeNameSpace(class_id);
		if(class_id != -1 && ns < interpreter->getNumNameSpaces() && interpreter->getNameSpace(ns)) {
			const NameSpace *scope = interpreter->getNameSpace(ns);
			if(bytecodeIndex(class_id) < scope->getNumClasses()) record = &scope->getClassRecord(bytecodeIndex(class_id));
		}
		UserClass *cls = nullptr;
		if(record && record->index >= 0 && record->index < interpreter->program.classes.size()) cls = interpreter->program.classes[record->index];
		// a null reference has no members to show; asking the class would fail the script
		if(cls == nullptr || record->body == nullptr || object == -1) {
			terminal->print("NULL user class\n");
			return;
		}
		
		const NameSpace *body = record->body;
		int length = name_length(rest);
		String member;
		member.append(rest,length);
		const char *next = rest + length;
		
		for(int i = 0; i < body->getNumVariables(); i++) {
			if(body->getVariableRecord(i).name != member) continue;
			const Variable *value = cls->getObjectVariable(class_id,object,instance,i);
			terminal->clear(2);
			terminal->printf(".%s: ",member.get());
			info_variable(*value,next);
			return;
		}
		for(int i = 0; i < body->getNumArrays(); i++) {
			if(body->getArrayRecord(i).name != member) continue;
			int array = cls->getObjectArray(class_id,object,instance,i);
			terminal->clear(2);
			terminal->printf(".%s: ",member.get());
			info_user_array(array,next);
			return;
		}
		
		int base = cls->getBaseClassID();
		if(base != -1) {
			info_user_class(base,cls->getBaseObjectNumber(class_id,object,instance),cls->getBaseObjectInstance(class_id,object,instance),rest);
			return;
		}
		terminal->printf("Unknown user class member \"%s\"\n",member.get());
}

