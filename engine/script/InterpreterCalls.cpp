/* Interpreter: calls from native code into a loaded script.
 *
 * Sections: helpers; calls by name (runFunction); function tests; script
 * variables; user-class constructors and operators.
 *
 * The entry points for native callers bracket their work with push_state
 * and pop_state, catch script errors and report them, and leave the value
 * stack as deep as they found it, also after an error: a native callback
 * that calls a script while another script is running must not take the
 * running script's values with it.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "base/VectorStack.h"
#include "math/MathLib.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

#include "script/UserArray.h"
#include "script/UserClass.h"
	#include "script/UserThread.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

namespace {
	
	/* Values with room for a few without allocation.
	 */
	class ValueList {
			
		public:
			
			enum {
				LOCAL = 8,
			};
			
			explicit ValueList(int size) : values(local), size(size) {
				if(size > LOCAL) values = new Variable[size];
			}
			~ValueList() {
				if(values != local) delete [] values;
			}
			
			Variable &operator[](int index) { return values[index]; }
			int getSize() const { return size; }
			
		private:
			
			ValueList(const ValueList&) = delete;
			ValueList &operator=(const ValueList&) = delete;
			
			Variable local[LOCAL];
			Variable *values;
			int size;
	};
	
	// the next item of a type string; the position moves past its comma
	const char *next_item(const Parser &parser,const char *&types,String &item) {
		if(types == nullptr) types = "";
		types += parser.readBlock(types,item,0,',');
		return item.get();
	}
}

/* Every script thread in the table gets a run: new ones start, finished
 * ones do nothing. The table may grow meanwhile; those wait for next time.
 */
void InterpreterVM::run_threads(Interpreter *interpreter) {
		int num = interpreter->program.threads.size();
		if(num == 0) return;
		UserThread *local[128];
		UserThread **snapshot = (num <= 128) ? local : new UserThread*[num];
		for(int i = 0; i < num; i++) snapshot[i] = interpreter->program.threads[i];
		try {
			for(int i = 0; i < num; i++) {
				if(snapshot[i]) snapshot[i]->run(i);
			}
		} catch(const char*) {
			if(snapshot != local) delete [] snapshot;
			throw;
		}
		if(snapshot != local) delete [] snapshot;
}

/******************************************************************************\
*
* Calls by name
*
\******************************************************************************/

/*
 */
Variable Interpreter::runFunction(const char *name) {
	Variable ret;
	if(name == nullptr) name = "";
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s",message);
		return ret;
	}
	int entry = depth;
	try {
		if(program.global_namespace == nullptr) error("Interpreter::runFunction(): global namespace is NULL\n");
		states.top().wait = 0;
		if(program.global_namespace->isFunction(name,0)) {
			int id = program.global_namespace->getFunctionID(name,0);
			int old_depth = depth;
			run_frame(0,id);
			if(states.top().wait) program.waits.append(-1);
			InterpreterVM::swap(ret,InterpreterVM::pop(this));
			InterpreterVM::run_threads(this);
			if(depth != old_depth) error("Interpreter::runFunction(): depth of stack is not zero\n");
			garbage_collector();
		} else if(is_extern_function(name)) {
			int old_depth = depth;
			InterpreterVM::run_extern_function(this,get_extern_function(name,0),0);
			if(states.top().wait) program.waits.append(-1);
			InterpreterVM::swap(ret,InterpreterVM::pop(this));
			if(depth != old_depth) error("Interpreter::runFunction(): depth of stack is not zero\n");
		} else {
			error("Interpreter::runFunction(): can't find \"%s\" function\n",name);
		}
	} catch(const char *message) {
		get_error(message);
		depth = entry;
	}
	pop_state();
	return ret;
}

Variable Interpreter::runFunction(const char *name,int count,const char *types,...) {
	va_list arguments;
	va_start(arguments,types);
	Variable ret = runFunction(name,count,types,arguments);
	va_end(arguments);
	return ret;
}

/* Each item of the type string takes one pointer from the arguments.
 */
Variable Interpreter::runFunction(const char *name,int count,const char *types,va_list arguments) {
	Variable ret;
	if(name == nullptr) name = "";
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s",message);
		return ret;
	}
	int entry = depth;
	va_list args;
	va_copy(args,arguments);
	try {
		if(program.global_namespace == nullptr) error("Interpreter::runFunction(): global namespace is NULL\n");
		if(count < 0) error("Interpreter::runFunction(): bad number of arguments %d in \"%s\" function\n",count,name);
		states.top().wait = 0;
		
		// the arguments as values
		ValueList values(count);
		const char *s = types;
		String item;
		for(int i = 0; i < count; i++) {
			const char *type = next_item(parser,s,item);
			Variable &value = values[i];
			if(strcmp(type,"*") == 0) {
				const Variable *v = va_arg(args,const Variable*);
				if(v) value = *v;
				else value.setInt(0);
			} else if(strcmp(type,"int") == 0 || strcmp(type,"void") == 0 || strcmp(type,"auto") == 0) {
				const int *v = va_arg(args,const int*);
				value.setInt((v) ? *v : 0);
			} else if(strcmp(type,"float") == 0) {
				const float *v = va_arg(args,const float*);
				if(v) value.setFloat(*v);
				else value.setInt(0);
			} else if(strcmp(type,"vec3") == 0) {
				const vec3 *v = va_arg(args,const vec3*);
				if(v) value.setVec3(*v);
				else value.setInt(0);
			} else if(strcmp(type,"vec4") == 0) {
				const vec4 *v = va_arg(args,const vec4*);
				if(v) value.setVec4(*v);
				else value.setInt(0);
			} else if(strcmp(type,"mat4") == 0) {
				const mat4 *v = va_arg(args,const mat4*);
				if(v) value.setMat4(*v);
				else value.setInt(0);
			} else if(strcmp(type,"quat") == 0) {
				const quat *v = va_arg(args,const quat*);
				if(v) value.setQuat(*v);
				else value.setInt(0);
			} else if(strcmp(type,"string") == 0) {
				const char *v = va_arg(args,const char*);
				if(v) value.setString(v);
				else value.setInt(0);
			} else if(is_extern_class(type)) {
				void *v = va_arg(args,void*);
				Variable object(type,v,0,0);
				value = object;
			} else {
				error("Interpreter::runFunction(): unknown type of argument %d in \"%s\" function",i,name);
			}
		}
		
		if(program.global_namespace->isFunction(name,count)) {
			int id = program.global_namespace->getFunctionID(name,count);
			NameSpace::NSFunction *function = InterpreterVM::get_function(this,id);
			
			// the items must name the declared types, and no more items follow
			s = types;
			for(int i = 0; i < function->arguments.size(); i++) {
				const char *type = next_item(parser,s,item);
				const String &declared = function->arguments[i].type;
				if(strcmp(type,"*") != 0 && strcmp(type,declared.get()) != 0) {
					error("Interpreter::runFunction(): bad argument type \"%s\" in \"%s\" function mustbe \"%s\"\n",type,name,declared.get());
				}
			}
			for(; s && *s; s++) {
				if(*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') error("Interpreter::runFunction(): too many arguments\n");
			}
			
			int old_depth = depth;
			if(depth + count > STACK_SIZE) InterpreterVM::stack_overflow();
			for(int i = count - 1; i >= 0; i--) InterpreterVM::copy(stack[depth++],values[i]);
			run_frame(0,id);
			if(states.top().wait) program.waits.append(-1);
			InterpreterVM::swap(ret,InterpreterVM::pop(this));
			InterpreterVM::run_threads(this);
			if(depth != old_depth) error("Interpreter::runFunction(): depth of stack is not zero\n");
			garbage_collector();
		} else if(is_extern_function(name)) {
			int id = get_extern_function(name,count);
			int old_depth = depth;
			if(depth + count > STACK_SIZE) InterpreterVM::stack_overflow();
			for(int i = count - 1; i >= 0; i--) InterpreterVM::copy(stack[depth++],values[i]);
			InterpreterVM::run_extern_function(this,id,count);
			if(states.top().wait) program.waits.append(-1);
			InterpreterVM::swap(ret,InterpreterVM::pop(this));
			if(depth != old_depth) error("Interpreter::runFunction(): depth of stack is not zero\n");
		} else {
			error("Interpreter::runFunction(): can't find \"%s\" function\n",name);
		}
	} catch(const char *message) {
		get_error(message);
		depth = entry;
	}
	va_end(args);
	pop_state();
	return ret;
}

/******************************************************************************\
*
* Function tests
*
\******************************************************************************/

/*
 */
int Interpreter::isFunction(const char *name,int count) {
	int ret = 0;
	if(name == nullptr) name = "";
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s",message);
		return 0;
	}
	try {
		if(program.global_namespace == nullptr) error("Interpreter::isFunction(): global namespace is NULL\n");
		if(program.global_namespace->isFunction(name,count)) {
			ret = 1;
		} else {
			const char *n = (name[0] == ':' && name[1] == ':') ? name + 2 : name;
			Map<String,int>::Iterator it = registry.function_names.find(String(n));
			if(it != registry.function_names.end()) {
				for(int i = it->data; i < registry.functions.size(); i++) {
					if(registry.functions[i].name == n && registry.functions[i].function->get_num_args() == count) {
						ret = 1;
						break;
					}
				}
			}
		}
	} catch(const char *message) {
		Log::error("%s",message);
		ret = 0;
	}
	pop_state();
	return ret;
}

/******************************************************************************\
*
* Script variables
*
\******************************************************************************/

namespace {
	
	/* The storage of a script variable, or of an element of a script array
	 * written "name[index]"; null after a logged failure.
	 */
	Variable *find_variable(Interpreter *interpreter,NameSpace *global,Vector<Variable> &variables,Vector<UserArray*> &arrays,const char *name,const char *function) {
		if(global == nullptr) {
			Log::error("Interpreter::%s(): interpreter is not loaded\n",function);
			return nullptr;
		}
		if(name == nullptr) name = "";
		if(global->isVariable(name)) {
			int index = global->getVariable(name);
			if(index < 0 || index >= variables.size()) {
				Log::error("Interpreter::%s(): unknown variable \"%s\"\n",function,name);
				return nullptr;
			}
			return &variables[index];
		}
		const char *bracket = strchr(name,'[');
		if(bracket == nullptr) {
			Log::error("Interpreter::%s(): unknown variable \"%s\"\n",function,name);
			return nullptr;
		}
		int index = 0;
		sscanf(bracket,"[%d]",&index);
		String array_name;
		array_name.append(name,(int)(bracket - name));
		if(global->isArray(array_name.get()) == 0) {
			Log::error("Interpreter::%s(): unknown variable \"%s\"\n",function,array_name.get());
			return nullptr;
		}
		const NameSpace::NSArray *record = InterpreterVM::get_array_record(interpreter,global->getArrayID(array_name.get()));
		UserArray *array = ((unsigned int)record->index < (unsigned int)arrays.size()) ? arrays[record->index] : nullptr;
		if(array == nullptr || index < 0 || index >= array->getVector().size()) {
			Log::error("Interpreter::%s(): bad array index \"%d\" for \"%s\" variable\n",function,index,array_name.get());
			return nullptr;
		}
		return &array->getVector()[index];
	}
}

/*
 */
Variable Interpreter::getVariable(const char *name) const {
	Variable ret;
	try {
		Interpreter *self = const_cast<Interpreter*>(this);
		const Variable *v = find_variable(self,program.global_namespace,self->program.variables,self->program.arrays,name,"getVariable");
		if(v) ret = *v;
	} catch(const char *message) {
		Log::error("%s",message);
	}
	return ret;
}

void Interpreter::setVariable(const char *name,const Variable &value) {
	try {
		Variable *v = find_variable(this,program.global_namespace,program.variables,program.arrays,name,"setVariable");
		if(v) *v = value;
	} catch(const char *message) {
		Log::error("%s",message);
	}
}

/******************************************************************************\
*
* User-class constructors and operators
*
\******************************************************************************/

/* The constructor "__" + class name + "__" of a count in the class's scope,
 * found once per class and count while no name, scope or class changes.
 */
int Interpreter::find_constructor(int class_id,int count) {
	enum { NUM_CONSTRUCTORS = 32 };
	if(VELMORA_UNLIKELY(vm.constructors.size() != NUM_CONSTRUCTORS)) vm.constructors.resize(NUM_CONSTRUCTORS);
	unsigned int hash = ((unsigned int)class_id * 2654435761u) ^ ((unsigned int)count * 40503u);
	VMConstructor &kept = vm.constructors[(hash ^ (hash >> 16)) & (NUM_CONSTRUCTORS - 1)];
	unsigned int generation = InterpreterVM::lookup_generation();
	if(VELMORA_LIKELY(kept.generation == generation && kept.class_id == class_id && kept.count == count)) return kept.function_id;
	const NameSpace::NSClass *record = InterpreterVM::get_class_record(this,class_id);
	String name = String::format("__%s__",record->name.get());
	NameSpace *ns = record->body;
	int id = -1;
	if(ns && ns->isFunction(name.get(),count)) id = ns->getFunctionID(name.get(),count);
	kept.class_id = class_id;
	kept.count = count;
	kept.function_id = id;
	kept.generation = (generation == InterpreterVM::lookup_generation()) ? generation : 0;
	return id;
}

/* Code that only returns, perhaps after jumps over the class's methods (the
 * initialisers of members without initial values): a run of it would do
 * nothing.
 */
int Interpreter::bare_return(int address) const {
	for(int i = 0; i < 4; i++) {
		if((unsigned int)address >= (unsigned int)program.code.size()) return 0;
		if(program.code[address] == OP_RET) return 1;
		if(program.code[address] != OP_JMP || (unsigned int)address + 1 >= (unsigned int)program.code.size()) return 0;
		address = program.code[address + 1];
	}
	return 0;
}

/* The arguments lie on the stack; the object is made current while its
 * members are initialised, base parts first, and its constructors run.
 */
Variable Interpreter::user_class_constructor(int class_id,int count) {
	Variable ret;
	const NameSpace::NSClass *record = InterpreterVM::get_class_record(this,class_id);
	UserClass *cls = InterpreterVM::get_user_class(this,class_id);
	if(count < 0 || depth < count) InterpreterVM::stack_underflow();
	
	// the base classes, nearest first
	VectorStack<int,8> bases;
	for(int id = cls->getBaseClassID(); id != -1; id = InterpreterVM::get_user_class(this,id)->getBaseClassID()) {
		if(bases.size() >= program.namespaces.size()) error("Interpreter::user_class_constructor(): bad base class of \"%s\" class\n",record->name.get());
		bases.append(id);
	}
	
	// the constructor of the given count, whose running instance is saved
	NameSpace *ns = record->body;
	NameSpace::NSFunction *constructor = nullptr;
	int constructor_id = find_constructor(class_id,count);
	if(constructor_id != -1) {
		constructor = InterpreterVM::get_function(this,constructor_id);
		if(constructor->depth > 0) InterpreterVM::push_variables(this,ns);
		constructor->depth++;
	} else if(count != 0) {
		error("Interpreter::user_class_constructor(): can't find \"%s\" constructor with %d arguments\n",record->name.get(),count);
	}
	
	try {
		int old_depth = depth;
		int number = -1;
		int instance = -1;
		cls->constructor(number,instance);
		cls->setObject(number,instance);
		ret.setUserClass(class_id,number,instance);
		
		// member initialisers, from the most distant base down
		for(int i = bases.size() - 1; i >= 0; i--) {
			int address = InterpreterVM::get_class_record(this,bases[i])->address;
			if(bare_return(address) == 0) run(address);
		}
		if(bare_return(record->address) == 0) run(record->address);
		
		// base constructors without arguments
		for(int i = bases.size() - 1; i >= 0; i--) {
			int base_id = find_constructor(bases[i],0);
			if(base_id != -1) {
				run(InterpreterVM::get_function(this,base_id)->entry_address);
				InterpreterVM::pop(this);
			}
		}
		
		// the constructor with the arguments pushed again in call order
		if(constructor) {
			if(depth + count > STACK_SIZE) InterpreterVM::stack_overflow();
			for(int i = 0; i < count; i++) InterpreterVM::copy(stack[depth],stack[old_depth - count + i]), depth++;
			run(constructor->entry_address);
			InterpreterVM::pop(this);
		}
		
		cls->getObject(number,instance);
	} catch(const char*) {
		if(constructor) constructor->depth--;
		throw;
	}
	
	if(constructor) {
		if(constructor->depth >= 2) InterpreterVM::pop_variables(this,ns);
		constructor->depth--;
	}
	depth -= count;
	return ret;
}

/* The callers copy the operands first: they may be slots of the value stack.
 */
static Variable run_user_class_operator(Interpreter *interpreter,int class_id,int op,const Variable *operands,int num) {
	const NameSpace::NSClass *record = InterpreterVM::get_class_record(interpreter,class_id);
	UserClass *cls = InterpreterVM::get_user_class(interpreter,class_id);
	int address = cls->getOperator(op);
	if(address == -1) {
		Interpreter::error("Interpreter::user_class_operator(): can't find operator \"%s\" in \"%s\" class\n",cls->getOperatorName(op),record->name.get());
	}
	cls->push(1);
	for(int i = num - 1; i >= 0; i--) InterpreterVM::copy(InterpreterVM::push(interpreter),operands[i]);
	interpreter->run(address);
	Variable ret;
	InterpreterVM::swap(ret,InterpreterVM::pop(interpreter));
	cls->pop(1);
	return ret;
}

Variable Interpreter::user_class_operator(int class_id,int op,const Variable &a,const Variable &b) {
	Variable values[2];
	values[0] = a;
	values[1] = b;
	return run_user_class_operator(this,class_id,op,values,2);
}

Variable Interpreter::user_class_operator(int class_id,int op,const Variable &a,const Variable &b,const Variable &c) {
	Variable values[3];
	values[0] = a;
	values[1] = b;
	values[2] = c;
	return run_user_class_operator(this,class_id,op,values,3);
}
