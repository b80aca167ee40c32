/* WorldInterpreter: the trigger callbacks of one script context, their
 * binding at world load and their record in the world state.
 *
 * The script API itself is registered by WorldInterpreterLibrary.cpp and
 * WorldInterpreterNodes.cpp.
 */

#include "world/scripts/WorldInterpreter.h"
#include "world/editor/Editor.h"
#include "world/Node.h"
#include "world/nodes/WorldTrigger.h"
#include "world/nodes/WorldTriggerCallback.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

namespace {

int find_callback(const Vector<WorldTriggerCallback*> &list,const WorldTriggerCallbackBase *callback) {
	for(int i = 0; i < list.size(); i++) {
		if(list[i] == callback) return i;
	}
	return -1;
}

int read_int(const Stream &stream) {
	int value = 0;
	if(stream.read(&value,sizeof(int),1) != 1) throw "short read";
	return value;
}

// trigger id, an empty name and two int values
enum { MIN_CALLBACK_SIZE = 4 + 5 + 5 + 5 };

} // namespace

/*
 */
WorldInterpreter::WorldInterpreter(EngineInterpreter *host) : EngineInterpreterInstance<WorldInterpreter>(host) {
	if(host) init(host->getInterpreter());
}

WorldInterpreter::~WorldInterpreter() {
	clear();
	// callbacks this host made stay on their triggers: they must never
	// reach this host again
	for(int i = 0; i < WorldTriggerCallback::getNumCallbacks(); i++) {
		WorldTriggerCallback *callback = WorldTriggerCallback::getCallback(i);
		if(callback->getHost() == this) callback->detach();
	}
	enter_queue.destroy();
	leave_queue.destroy();
	enter_callbacks.destroy();
	leave_callbacks.destroy();
}

void WorldInterpreter::init(Interpreter *interpreter) {
	init_library(interpreter);
	init_nodes(interpreter);
}

Interpreter *WorldInterpreter::getInterpreter() const {
	EngineInterpreter *host = getEngineInterpreter();
	return (host) ? host->getInterpreter() : nullptr;
}

/* The callbacks stay with their triggers and queue again at their next
 * event; the nodes they wait with are dropped, so none is left holding
 * nodes outside a queue.
 */
void WorldInterpreter::clear() {
	Vector<WorldTriggerCallback*> queued;
	for(int i = 0; i < enter_queue.size(); i++) queued.append(enter_queue[i]);
	for(int i = 0; i < leave_queue.size(); i++) queued.append(leave_queue[i]);
	for(int i = 0; i < queued.size(); i++) queued[i]->clearNodes();
	enter_queue.destroy();
	leave_queue.destroy();
	enter_callbacks.destroy();
	leave_callbacks.destroy();
}

int WorldInterpreter::run() {
	Interpreter *interpreter = getInterpreter();
	WorldTriggerCallback::run(interpreter,enter_queue);
	WorldTriggerCallback::run(interpreter,leave_queue);
	return 1;
}

void WorldInterpreter::removeCallback(WorldTriggerCallback *callback) {
	int index = find_callback(enter_callbacks,callback);
	if(index != -1) enter_callbacks.remove(index,1);
	index = find_callback(leave_callbacks,callback);
	if(index != -1) leave_callbacks.remove(index,1);
}

/******************************************************************************\
*
* Callbacks
*
\******************************************************************************/

/*
 */
void WorldInterpreter::set_callback(int leave,WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second) {
	if(trigger == nullptr) return;
	Vector<WorldTriggerCallback*> &list = (leave) ? leave_callbacks : enter_callbacks;
	WorldTriggerCallbackBase *current = (leave) ? trigger->getLeaveCallback() : trigger->getEnterCallback();
	if(name) {
		WorldTriggerCallback *callback = new WorldTriggerCallback(this,(leave) ? &leave_queue : &enter_queue,trigger,name,first,second);
		int index = find_callback(list,current);
		if(index != -1) list.remove(index,1);
		list.append(callback);
		if(leave) trigger->setLeaveCallback(callback);
		else trigger->setEnterCallback(callback);
		return;
	}
	// another host's callback stays
	int index = find_callback(list,current);
	if(index == -1) return;
	list.remove(index,1);
	if(leave) trigger->setLeaveCallback(nullptr);
	else trigger->setEnterCallback(nullptr);
}

void WorldInterpreter::setWorldTriggerEnterCallback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second) {
	set_callback(0,trigger,name,first,second);
}

void WorldInterpreter::setWorldTriggerLeaveCallback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second) {
	set_callback(1,trigger,name,first,second);
}

/******************************************************************************\
*
* World files
*
\******************************************************************************/

/* A trigger that already has a callback keeps it; the bound function
 * receives the node, the trigger and 0.
 */
int WorldInterpreter::loadWorld() {
	Editor *editor = engine.editor;
	Interpreter *interpreter = getInterpreter();
	if(editor == nullptr || interpreter == nullptr) return 1;
	Variable second(0);
	for(int i = 0; i < editor->getNumNodes(); i++) {
		Node *node = editor->getNode(i);
		if(node->getType() != Node::WORLD_TRIGGER) continue;
		WorldTrigger *trigger = static_cast<WorldTrigger*>(node);
		for(int leave = 0; leave < 2; leave++) {
			WorldTriggerCallbackBase *callback = (leave) ? trigger->getLeaveCallback() : trigger->getEnterCallback();
			const char *name = (leave) ? trigger->getLeaveCallbackName() : trigger->getEnterCallbackName();
			if(callback || name == nullptr || name[0] == '\0') continue;
			Interpreter *old = Interpreter::get();
			Interpreter::set(interpreter);
			try {
				Variable first("WorldTrigger",trigger);
				set_callback(leave,trigger,name,first,second);
			} catch(const char *message) {
				Log::error("%s",message);
			}
			Interpreter::set(old);
		}
	}
	return 1;
}

int WorldInterpreter::saveWorld() {
	return 1;
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

/*
 */
int WorldInterpreter::saveState(const Stream &stream) {
	try {
		for(int leave = 0; leave < 2; leave++) {
			const Vector<WorldTriggerCallback*> &list = (leave) ? leave_callbacks : enter_callbacks;
			stream.writeInt(list.size());
			for(int i = 0; i < list.size(); i++) {
				WorldTriggerCallback *callback = list[i];
				stream.writeInt(callback->getTrigger()->getID());
				stream.writeString(callback->getFunction());
				callback->getFirst().saveState(stream);
				callback->getSecond().saveState(stream);
			}
		}
	} catch(const char *message) {
		Log::error("WorldInterpreter::saveState(): %s",message);
		return 0;
	}
	return 1;
}

/* The trigger is found before the callback is made, so a failed restore
 * leaves no callback without a trigger.
 */
int WorldInterpreter::restore_callbacks(const Stream &stream,int leave) {
	const char *error = (leave) ? "WorldInterpreter::restoreState(): can't restore world trigger leave callback state\n" : "WorldInterpreter::restoreState(): can't restore world trigger enter callback state\n";
	Vector<WorldTriggerCallback*> &list = (leave) ? leave_callbacks : enter_callbacks;
	Interpreter *old = Interpreter::get();
	Interpreter::set(getInterpreter());
	int ret = 1;
	try {
		int num = read_int(stream);
		int left = Node::getStreamLeft(stream);
		if(num < 0 || (left >= 0 && num > left / MIN_CALLBACK_SIZE)) throw "bad count";
		list.clear();
		for(int i = 0; i < num; i++) {
			Node *node = Node::getNode(read_int(stream));
			if(node == nullptr || node->getType() != Node::WORLD_TRIGGER) throw "no trigger";
			WorldTrigger *trigger = static_cast<WorldTrigger*>(node);
			Variable zero(0);
			WorldTriggerCallback *callback = new WorldTriggerCallback(this,(leave) ? &leave_queue : &enter_queue,trigger,"",zero,zero);
			int index = find_callback(list,(leave) ? trigger->getLeaveCallback() : trigger->getEnterCallback());
			if(index != -1) list.remove(index,1);
			list.append(callback);
			if(leave) trigger->setLeaveCallback(callback);
			else trigger->setEnterCallback(callback);
			callback->setFunction(stream.readString());
			callback->getFirst().restoreState(stream);
			callback->getSecond().restoreState(stream);
		}
	} catch(const char*) {
		Log::error("%s",error);
		ret = 0;
	}
	Interpreter::set(old);
	return ret;
}

int WorldInterpreter::restoreState(const Stream &stream) {
	if(restore_callbacks(stream,0) == 0) return 0;
	return restore_callbacks(stream,1);
}
