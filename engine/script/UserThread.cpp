/* UserThread and Interpreter::runWaits.
 *
 * Sections: the thread; its saved state; resuming the waits list.
 *
 * The waits list is a sequence of groups: pairs of (resume address, thread
 * number), innermost frame first, closed by -1. Each resumed frame runs in a
 * run of its own and leaves its result where the next pair of the group, its
 * caller resumed after the call, expects it. A method frame's pair follows
 * -2, class id, number and instance of its object: the object is left while
 * the frame waits (the entry holds a reference) and entered again first.
 * A thread's frame runs with the function's own values (UserThread::push)
 * below what its group keeps on the stack.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "script/UserClass.h"
#include "script/UserThread.h"
#include "script/VirtualMachine.h"

namespace {
	
	// more values than the value stack holds can only come from a damaged state
	enum {
		MAX_THREAD_VALUES = Interpreter::STACK_SIZE,
	};
	
	// moves the top of the stack into a value, without a copy
	void pop_into(Interpreter *interpreter,Variable &value) {
		InterpreterVM::swap(value,InterpreterVM::pop(interpreter));
	}
	
	// the function whose body holds a code address, the innermost; nullptr
	// outside every function
	NameSpace::NSFunction *function_at(const Interpreter *interpreter,int address) {
		NameSpace::NSFunction *found = nullptr;
		for(int i = 0; i < interpreter->getNumNameSpaces(); i++) {
			NameSpace *ns = interpreter->getNameSpace(i);
			if(ns == nullptr) continue;
			for(int j = 0; j < ns->getNumFunctions(); j++) {
				NameSpace::NSFunction &f = ns->getFunctionRecord(j);
				if(f.address < 0 || address < f.address || address >= f.end_address) continue;
				if(found == nullptr || f.address > found->address) found = &f;
			}
		}
		return found;
	}
}

/******************************************************************************\
*
* The thread
*
\******************************************************************************/

/*
 */
UserThread::UserThread() : interpreter(Interpreter::get()), function(-1), address(-1) {
	
}

UserThread::UserThread(int function) : interpreter(Interpreter::get()), function(function), address(-1) {
	NameSpace::NSFunction *f = InterpreterVM::get_function(interpreter,function);
	if(f->address < 0 || f->body == nullptr) Interpreter::error("UserThread::UserThread(): function \"%s\" has no body\n",f->name.get());
	// the body's first word, not the entry: a yield never moves where a thread starts
	address = f->address;
	
	int num_arguments = f->arguments.size();
	arguments.resize(num_arguments);
	for(int i = num_arguments - 1; i >= 0; i--) {
		pop_into(interpreter,arguments[i]);
	}
	
	// the thread starts with the function's variables as they are now
	int old_depth = interpreter->getStack();
	f->body->pushVariables();
	int num_locals = interpreter->getStack() - old_depth;
	locals.resize(num_locals);
	for(int i = num_locals - 1; i >= 0; i--) {
		pop_into(interpreter,locals[i]);
	}
}

UserThread::~UserThread() {
	arguments.destroy();
	locals.destroy();
}

/*
 */
NameSpace *UserThread::get_body() const {
	NameSpace::NSFunction *f = InterpreterVM::get_function(interpreter,function);
	if(f->body == nullptr) Interpreter::error("UserThread::get_body(): function \"%s\" has no body\n",f->name.get());
	return f->body;
}

/* The function's own values stay on the stack until pop() puts them back.
 */
int UserThread::push() const {
	NameSpace *body = get_body();
	if(locals.size() != body->getNumPushVariables()) Interpreter::error("UserThread::push(): bad number of locals %d\n",locals.size());
	body->pushVariables();
	for(int i = 0; i < locals.size(); i++) {
		InterpreterVM::push(interpreter) = locals[i];
	}
	body->popVariables();
	return 1;
}

int UserThread::pop() {
	NameSpace *body = get_body();
	int old_depth = interpreter->getStack();
	body->pushVariables();
	int num = interpreter->getStack() - old_depth;
	locals.resize(num);
	for(int i = num - 1; i >= 0; i--) {
		pop_into(interpreter,locals[i]);
	}
	body->popVariables();
	return 1;
}

/*
 */
void UserThread::run(int number) {
	if(address == -1) return;
	push();
	int arguments_pushed = arguments.size();
	for(int i = 0; i < arguments.size(); i++) {
		InterpreterVM::push(interpreter) = arguments[i];
	}
	arguments.destroy();
	
	Interpreter::State &state = interpreter->getState();
	state.wait = 0;
	state.thread = number;
	int start = address;
	address = -1;
	int saved_depth = interpreter->getStack() - arguments_pushed;
	try {
		interpreter->run(start);
	} catch(const char*) {
		// the function takes its own values back before the error goes on
		state.thread = -1;
		interpreter->depth = saved_depth;
		pop();
		throw;
	}
	
	Interpreter::State &after = interpreter->getState();
	after.thread = -1;
	if(after.wait) interpreter->program.waits.append(-1);
	
	// the result, or the value given to wait, lies above the saved variables
	Variable result;
	pop_into(interpreter,result);
	pop();
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

/*
 */
void UserThread::saveState(const Stream &stream) const {
	stream.writeInt(function);
	stream.writeInt(address);
	stream.writeInt(arguments.size());
	for(int i = 0; i < arguments.size(); i++) {
		arguments[i].saveState(stream);
	}
	stream.writeInt(locals.size());
	for(int i = 0; i < locals.size(); i++) {
		locals[i].saveState(stream);
	}
}

void UserThread::restoreState(const Stream &stream) {
	function = stream.readInt();
	address = stream.readInt();
	int num_arguments = stream.readInt();
	if(num_arguments < 0 || num_arguments > MAX_THREAD_VALUES) Interpreter::error("UserThread::restoreState(): bad number of arguments %d\n",num_arguments);
	arguments.destroy();
	arguments.resize(num_arguments);
	for(int i = 0; i < num_arguments; i++) {
		arguments[i].restoreState(stream);
	}
	int num_locals = stream.readInt();
	if(num_locals < 0 || num_locals > MAX_THREAD_VALUES) Interpreter::error("UserThread::restoreState(): bad number of locals %d\n",num_locals);
	locals.destroy();
	locals.resize(num_locals);
	for(int i = 0; i < num_locals; i++) {
		locals[i].restoreState(stream);
	}
}

/******************************************************************************\
*
* Resuming the waits list
*
\******************************************************************************/

/* The method frames of a group (InterpreterVM::suspend_method) resume with
 * their objects entered and on the stack as the calls left them, so the
 * objects are entered outermost first before the group's innermost frame
 * runs. An entered entry becomes -3: its reference went to the stack.
 */
void InterpreterVM::enter_waiting_objects(Interpreter *interpreter,int *list,int size,int i) {
	VectorStack<int,16> entries;
	for(int j = i; j < size && list[j] != -1; j += 2) {
		if(list[j] > -2) continue;
		if(j + 5 >= size || list[j + 4] < 0) Interpreter::error("Interpreter::runWaits(): bad waits list\n");
		if(list[j] == -2) entries.append(j);
		j += 4;
	}
	for(int k = entries.size() - 1; k >= 0; k--) {
		int *entry = list + entries[k];
		UserClass *cls = get_user_class(interpreter,entry[1]);
		if(interpreter->depth + 1 > Interpreter::STACK_SIZE) stack_overflow();
		cls->setObject(entry[2],entry[3]);
		push(interpreter).setUserClass(entry[1],entry[2],entry[3]);
		cls->releaseObject(entry[2],entry[3]);
		entry[0] = -3;
	}
}

void InterpreterVM::release_waiting_object(Interpreter *interpreter,int class_id,int number,int instance) {
	get_user_class(interpreter,class_id)->releaseObject(number,instance);
}

/* A frame of the group waited again: an entered object right below the
 * value given to wait is left as suspend_method leaves it; 1 when it was.
 */
int InterpreterVM::leave_waiting_object(Interpreter *interpreter,int class_id,int number,int instance) {
	if(interpreter->depth < 3) return 0;
	const Variable &o = interpreter->stack[interpreter->depth - 2];
	if(o.getType() != VARIABLE_USER_CLASS || o.getUserClassID() != class_id || o.getUserClassObject() != number || o.getUserClassInstance() != instance) return 0;
	Variable value;
	pop_into(interpreter,value);
	Variable object;
	pop_into(interpreter,object);
	UserClass *cls = get_user_class(interpreter,class_id);
	cls->getObject(number,instance);
	cls->grabObject(number,instance);
	swap(push(interpreter),value);
	return 1;
}

/*
 */
int Interpreter::runWaits() {
	try {
		push_state();
	} catch(const char *message) {
		Log::error("%s",message);
		return 0;
	}
	
	// code that waits again appends to the emptied list while this walks the copy
	VectorStack<int,128> list;
	list.resize(program.waits.size());
	for(int i = 0; i < program.waits.size(); i++) list[i] = program.waits[i];
	program.waits.clear();
	
	int old_depth = depth;
	int ret = 1;
	
	// the thread whose locals are swapped in, so that an error can swap them back
	UserThread *active = nullptr;
	int active_depth = 0;
	// the function of the frame being resumed, counted as running
	NameSpace::NSFunction *counted = nullptr;
	
	int i = 0;
	int group = 1;
	int group_depth = depth;
	// swaps the low values of the stack from base with the high ones above
	// them, each run keeping its order
	auto rotate_values = [this](int base,int low,int high) {
		if(low == 0 || high == 0) return;
		Variable *s = stack + base;
		int n = low + high;
		for(int a = 0, b = n - 1; a < b; a++, b--) InterpreterVM::swap(s[a],s[b]);
		for(int a = 0, b = high - 1; a < b; a++, b--) InterpreterVM::swap(s[a],s[b]);
		for(int a = high, b = n - 1; a < b; a++, b--) InterpreterVM::swap(s[a],s[b]);
	};
	try {
		while(i < list.size()) {
			
			// the end of a group: the result of its outermost call
			if(list[i] == -1) {
				InterpreterVM::pop(this);
				i++;
				group = 1;
				continue;
			}
			if(group) {
				group_depth = depth;
				InterpreterVM::enter_waiting_objects(this,list.get(),list.size(),i);
				group = 0;
			}
			
			// a method frame, its object entered
			int object = -1;
			if(list[i] <= -2) {
				object = i;
				i += 4;
			}
			if(i + 1 >= list.size() || list[i] < 0) error("Interpreter::runWaits(): bad waits list\n");
			
			int address = list[i];
			int number = list[i + 1];
			UserThread *thread = nullptr;
			if(number != -1) {
				if(number < 0 || number >= program.threads.size() || program.threads[number] == nullptr) error("Interpreter::runWaits(): bad thread %d\n",number);
				thread = program.threads[number];
			}
			
			State &state = states.top();
			state.thread = number;
			state.wait = 0;
			// the resumed frame counts as a running call of its function, so
			// that a recursion after the wait saves the frame's locals; not
			// when another call of it runs (its locals are in the variables)
			NameSpace::NSFunction *resumed = function_at(this,address);
			if(resumed && resumed->depth != 0) resumed = nullptr;
			if(resumed) resumed->depth = 1;
			counted = resumed;
			if(thread) {
				// the function's saved values go below what the group keeps on
				// the stack (its objects, the result of the frame inside), so
				// the frame finds those on top as it left them
				int kept = depth - group_depth;
				thread->push();
				int saved = depth - group_depth - kept;
				rotate_values(group_depth,kept,saved);
				active = thread;
				active_depth = group_depth + saved;
				run(address);
				// the frame's result rides above; the saved values go back on
				// top for pop()
				if(depth < group_depth + saved + 1) error("Interpreter::runWaits(): depth of stack is not zero\n");
				Variable result;
				pop_into(this,result);
				rotate_values(group_depth,saved,depth - group_depth - saved);
				active_depth = depth;
				thread->pop();
				active = nullptr;
				InterpreterVM::push(this) = result;
			} else {
				run(address);
			}
			if(counted) counted->depth = 0;
			counted = nullptr;
			states.top().thread = -1;
			
			// the end of this group, at its -1 or at the end of the list
			int end = i + 2;
			while(end < list.size() && list[end] != -1) end += (list[end] <= -2) ? 4 : 2;
			
			if(states.top().wait) {
				// this frame's object goes before the pair the wait appended last
				if(object != -1 && program.waits.size() >= 2 && InterpreterVM::leave_waiting_object(this,list[object + 1],list[object + 2],list[object + 3])) {
					int n = program.waits.size();
					int address = program.waits[n - 2];
					int thread = program.waits[n - 1];
					program.waits[n - 2] = -2;
					program.waits[n - 1] = list[object + 1];
					program.waits.append(list[object + 2]);
					program.waits.append(list[object + 3]);
					program.waits.append(address);
					program.waits.append(thread);
				}
				// waited again: the outer frames follow the new pairs with
				// their objects left, and the value given to wait is not
				// anyone's result
				for(int j = i + 2; j < end && j < list.size();) {
					if(list[j] <= -2) {
						if(j + 3 < list.size() && InterpreterVM::leave_waiting_object(this,list[j + 1],list[j + 2],list[j + 3])) {
							program.waits.append(-2);
							for(int k = 1; k < 4; k++) program.waits.append(list[j + k]);
						}
						j += 4;
						continue;
					}
					program.waits.append(list[j]);
					if(j + 1 < list.size()) program.waits.append(list[j + 1]);
					j += 2;
				}
				program.waits.append(-1);
				InterpreterVM::pop(this);
				i = end + 1;
				group = 1;
				continue;
			}
			
			// the last frame of a thread returned: the thread is done
			if(thread && i + 2 >= end) {
				program.free_threads.append(number);
				program.threads[number] = nullptr;
				delete thread;
			}
			i += 2;
		}
		
		InterpreterVM::run_threads(this);
		
		if(depth != old_depth) error("Interpreter::runWaits(): depth of stack is not zero\n");
		
		garbage_collector();
	}
	catch(const char *message) {
		get_error(message);
		if(counted) counted->depth = 0;
		// method frames not resumed give their objects back
		for(int j = i; j < list.size();) {
			if(list[j] != -2) {
				j += (list[j] == -1) ? 1 : 2;
				continue;
			}
			if(j + 3 < list.size()) {
				try {
					InterpreterVM::release_waiting_object(this,list[j + 1],list[j + 2],list[j + 3]);
				} catch(const char *message) {
					Log::error("%s",message);
				}
			}
			j += 4;
		}
		// a thread stopped halfway takes its locals back and returns the
		// function's own values
		if(active) {
			try {
				depth = active_depth;
				active->pop();
			} catch(const char *message) {
				Log::error("%s",message);
			}
		}
		depth = old_depth;
		states.top().thread = -1;
		ret = 0;
	}
	
	pop_state();
	return ret;
}
