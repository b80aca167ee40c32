/* WorldTriggerCallback: queueing, running and the end of script trigger
 * callbacks.
 */

#include "world/nodes/WorldTriggerCallback.h"
#include "world/scripts/WorldInterpreter.h"
#include "world/nodes/WorldTrigger.h"
#include "base/Log.h"
#include "base/VectorStack.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

/*
 */
Vector<WorldTriggerCallback*> WorldTriggerCallback::callbacks;

namespace {

// bound values take and give back their references through the interpreter
// of the context they were made in
class CurrentInterpreter {
	public:
		explicit CurrentInterpreter(Interpreter *interpreter) : old(Interpreter::get()) { Interpreter::set(interpreter); }
		~CurrentInterpreter() { Interpreter::set(old); }
	private:
		Interpreter *old;
};

int find_callback(const Vector<WorldTriggerCallback*> &list,const WorldTriggerCallback *callback) {
	for(int i = 0; i < list.size(); i++) {
		if(list[i] == callback) return i;
	}
	return -1;
}

} // namespace

/*
 */
WorldTriggerCallback::WorldTriggerCallback(WorldInterpreter *h,Vector<WorldTriggerCallback*> *q,WorldTrigger *t,const char *name,const Variable &v0,const Variable &v1)
	: host(h), queue(q), trigger(t), function(name ? name : "") {
	CurrentInterpreter current(host ? host->getInterpreter() : nullptr);
	first = new Variable(v0);
	second = new Variable(v1);
	callbacks.append(this);
}

WorldTriggerCallback::~WorldTriggerCallback() {
	leave_queue();
	nodes.destroy();
	if(host) host->removeCallback(this);
	{
		CurrentInterpreter current(host ? host->getInterpreter() : nullptr);
		delete first;
		delete second;
	}
	int index = find_callback(callbacks,this);
	if(index != -1) callbacks.removeFast(index);
	if(callbacks.size() == 0) callbacks.destroy();
}

void WorldTriggerCallback::setFunction(const char *name) {
	function = name ? name : "";
}

/* The host's interpreter is being torn down: the values are dropped
 * without a release through it, and the callback stays idle for good.
 */
void WorldTriggerCallback::detach() {
	leave_queue();
	CurrentInterpreter current(nullptr);
	first->setInt(0);
	second->setInt(0);
	host = nullptr;
	queue = nullptr;
}

// looked up even without nodes: a run empties a callback's nodes before
// it empties the queue
void WorldTriggerCallback::leave_queue() {
	if(queue) {
		int index = find_callback(*queue,this);
		if(index != -1) queue->remove(index,1);
	}
	nodes.clear();
}

void WorldTriggerCallback::clearNodes() {
	leave_queue();
}

/*
 */
void WorldTriggerCallback::operator()(Node *node) {
	if(queue == nullptr || node == nullptr) return;
	if(nodes.size() == 0) queue->append(this);
	nodes.append(node);
}

void WorldTriggerCallback::removeNode(Node *node) {
	for(int i = 0; i < callbacks.size(); i++) {
		Vector<Node*> &list = callbacks[i]->nodes;
		for(int j = 0; j < list.size(); j++) {
			if(list[j] == node) list[j] = nullptr;
		}
	}
}

/*
 */
void WorldTriggerCallback::run(Interpreter *interpreter,Vector<WorldTriggerCallback*> &queue) {
	if(queue.size() == 0 || interpreter == nullptr) return;
	
	VectorStack<WorldTriggerCallback*,128> copy;
	for(int i = 0; i < queue.size(); i++) copy.append(queue[i]);
	
	for(int i = 0; i < copy.size(); i++) {
		WorldTriggerCallback *callback = copy[i];
		// destroyed or taken out by an earlier call of this run
		if(find_callback(queue,callback) == -1) continue;
		
		const char *name = callback->function.get();
		int num_args = -1;
		for(int n = 0; n <= 3 && num_args == -1; n++) {
			if(interpreter->isFunction(name,n)) num_args = n;
		}
		if(num_args == -1) {
			Log::error("WorldTriggerCallback::run(): can't find \"%s\" callback function\n",name);
			callback->nodes.clear();
			continue;
		}
		
		int gone = 0;
		for(int j = 0; j < callback->nodes.size(); j++) {
			Node *node = callback->nodes[j];
			// deleted after its event was queued
			if(node == nullptr) continue;
			// the name may change inside the call
			String function = callback->function;
			if(num_args == 0) interpreter->runFunction(function.get());
			else if(num_args == 1) interpreter->runFunction(function.get(),1,"Node",node);
			else if(num_args == 2) interpreter->runFunction(function.get(),2,"Node,*",node,callback->first);
			else interpreter->runFunction(function.get(),3,"Node,*,*",node,callback->first,callback->second);
			if(find_callback(queue,callback) == -1) {
				gone = 1;
				break;
			}
		}
		if(gone == 0) callback->nodes.clear();
	}
	
	// every callback that ran is idle now; keep any that still waits so that
	// no callback holds nodes outside its queue
	for(int i = queue.size() - 1; i >= 0; i--) {
		if(queue[i]->nodes.size() == 0) queue.remove(i,1);
	}
}
