/* WorldInterpreter: the node classes of the script API.
 *
 * Scripts hold nodes they did not make by reference (saved as the node's
 * id); nodes a script constructs are saved with their whole state.
 */

#include "world/WorldInterpreter.h"
#include "world/Node.h"
#include "world/WorldTrigger.h"
#include "base/Set.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

namespace {

/* The setters need the host of the running context; nesting past the
 * host stack leaves none, and that is a script error, not a null host.
 */
WorldInterpreter *get_host(const char *func) {
	// Picks the host at call time, so one binding serves whichever world script is running. The
	// callers dereference the result unchecked and so rely on error() not returning when host is
	// NULL.
	WorldInterpreter *host = WorldInterpreter::get();
	if(host == NULL) Interpreter::error("%s(): no world script host is running\n",func);
	return host;
}

// Goes through the running host instead of straight to the trigger, because the name and its two
// values belong to a function in that host's script.
void trigger_set_enter_callback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second) {
	get_host("WorldTrigger::setEnterCallback")->setWorldTriggerEnterCallback(trigger,name,first,second);
}

void trigger_set_leave_callback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second) {
	get_host("WorldTrigger::setLeaveCallback")->setWorldTriggerLeaveCallback(trigger,name,first,second);
}

// zeros stand for null nodes and are dropped
void trigger_set_target_nodes(WorldTrigger *trigger,const Variable &id) {
	Interpreter *interpreter = Interpreter::get();
	// The script passes an array as an id; getIntSafe() reads it and the interpreter looks up the
	// vector behind it.
	const Vector<Variable> &array = interpreter->getArrayVector(id.getIntSafe());
	Set<Node*> nodes;
	for(int i = 0; i < array.size(); i++) {
		const Variable &value = array[i];
		// Must come before the conversion below, since a plain integer holds no node object. Only
		// an integer zero is skipped here; any other value goes on to the conversion.
		if(value.getType() == VARIABLE_INT && value.getInt() == 0) continue;
		// The type asked for and the type in the cast must stay the same, as the cast itself
		// checks nothing.
		Node *node = static_cast<Node*>(value.getExternClassObject(TypeInfo(typeid(Node*))));
		if(node) nodes.append(node);
	}
	trigger->setTargetNodes(nodes);
}

void trigger_get_target_nodes(WorldTrigger *trigger,const Variable &id) {
	Interpreter *interpreter = Interpreter::get();
	// A non-const reference, so the script's own array is refilled in place. Its old contents are
	// lost, and a trigger without targets leaves it empty.
	Vector<Variable> &array = interpreter->getArrayVector(id.getIntSafe());
	array.clear();
	const Set<Node*> &nodes = trigger->getTargetNodes();
	for(Set<Node*>::Iterator it = nodes.begin(); it != nodes.end(); ++it) {
		// The class name must match the one registered in init(). Elements come in the set's
		// iteration order, so scripts should not count on the order they passed in.
		array.append(Variable("Node",it->key));
	}
}

Node *trigger_get_node(WorldTrigger *trigger,int index) {
	// With three nodes, 0 to 2 pass while -1 and 3 raise the error; with none, every index does.
	if(index < 0 || index >= trigger->getNumNodes()) Interpreter::error("WorldTrigger::getNode(): bad node number %d\n",index);
	return trigger->getNode(index);
}

WorldTrigger *trigger_clone(WorldTrigger *trigger) { return trigger->clone(); }

} // namespace

/*
 */
void WorldInterpreter::init(Interpreter *interpreter) {
	
	// No constructor is added to this class, so scripts only receive existing nodes; that is why
	// it takes the pointer pair for saving and restoring.
	ExternClass<Node> *node = MakeExternClassSaveRestorePointer<Node>(ExternClassSavePointer<Node>,ExternClassRestorePointer<Node>);
	node->addFunction("getID",&Node::getID);
	node->addFunction("getType",&Node::getType);
	// The cast selects the const overload without arguments, which the template could not deduce
	// from an overloaded name.
	node->addFunction("getTypeName",static_cast<const char *(Node::*)() const>(&Node::getTypeName));
	node->addFunction("setName",&Node::setName);
	node->addFunction("getName",&Node::getName);
	interpreter->addExternClass("Node",node);
	
	// Scripts can construct triggers through the constructor below, so the state pair is used
	// here.
	ExternClass<WorldTrigger> *trigger = MakeExternClassSaveRestoreState<WorldTrigger>(ExternClassSaveState<WorldTrigger>,ExternClassRestoreState<WorldTrigger>);
	trigger->add_constructor(MakeExternClassConstructor<WorldTrigger,const vec3&>());
	trigger->addFunction("setSize",&WorldTrigger::setSize);
	trigger->addFunction("getSize",&WorldTrigger::getSize);
	trigger->addFunction("setEnterCallbackName",&WorldTrigger::setEnterCallbackName);
	trigger->addFunction("getEnterCallbackName",&WorldTrigger::getEnterCallbackName);
	trigger->addFunction("setLeaveCallbackName",&WorldTrigger::setLeaveCallbackName);
	trigger->addFunction("getLeaveCallbackName",&WorldTrigger::getLeaveCallbackName);
	// The default list lines up with name, first and second: the name has no default, the two
	// values fall back to 0.
	trigger->add_function("setEnterCallback",MakeExternClassFunction(trigger_set_enter_callback,",0,0"));
	trigger->add_function("setLeaveCallback",MakeExternClassFunction(trigger_set_leave_callback,",0,0"));
	trigger->add_function("setTargetNodes",MakeExternClassFunction(trigger_set_target_nodes,"[]"));
	trigger->add_function("getTargetNodes",MakeExternClassFunction(trigger_get_target_nodes,"[]"));
	trigger->addFunction("setContact",&WorldTrigger::setContact);
	trigger->addFunction("getContact",&WorldTrigger::getContact);
	trigger->addFunction("getNumNodes",&WorldTrigger::getNumNodes);
	trigger->add_function("getNode",MakeExternClassFunction(trigger_get_node));
	trigger->add_function("clone",MakeExternClassFunction(trigger_clone));
	// Lets a trigger use the Node functions bound above, such as getID; node must therefore be
	// created first.
	trigger->addBaseClass(node);
	interpreter->addExternClass("WorldTrigger",trigger);
}
