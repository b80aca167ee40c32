/* PhysicsInterpreter: the physics event callbacks of one script host, their
 * queues, registries and saved state. The script API itself is registered by
 * PhysicsInterpreterLibrary.cpp.
 */

#include "physics/scripts/PhysicsInterpreter.h"
#include "physics/PhysicsCallbacks.h"

#include "base/Log.h"
#include "base/Stream.h"
#include "engine/scripts/EngineInterpreter.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/Node.h"

namespace {

// compared as B*: a callback's bases sit at different addresses
template <class T,class B> int find_in(const Vector<T*> &list,const B *item) {
	if(item == nullptr) return -1;
	for(int i = 0; i < list.size(); i++) {
		if(static_cast<const B*>(list[i]) == item) return i;
	}
	return -1;
}

template <class T,class B> void remove_from(Vector<T*> &list,const B *item) {
	int index = find_in(list,item);
	if(index != -1) list.remove(index,1);
}

int read_int(const Stream &stream) {
	int value = 0;
	if(stream.read(&value,sizeof(int),1) != 1) throw "short read";
	return value;
}

float read_float(const Stream &stream) {
	float value = 0.0f;
	if(stream.read(&value,sizeof(float),1) != 1) throw "short read";
	return value;
}

// an id, an empty name and two int values
enum { MIN_CALLBACK_SIZE = 4 + 5 + 5 + 5 };

class CurrentInterpreter {
	public:
		explicit CurrentInterpreter(Interpreter *interpreter) : old(Interpreter::get()) { Interpreter::set(interpreter); }
		~CurrentInterpreter() { Interpreter::set(old); }
	private:
		Interpreter *old;
};

} // namespace

/*
 */
PhysicsInterpreter::PhysicsInterpreter(EngineInterpreter *host) : EngineInterpreterInstance<PhysicsInterpreter>(host) {
	if(host) init(host->getInterpreter());
}

/* The callbacks this host made stay on their bodies and joints: they must
 * never reach this host again.
 */
PhysicsInterpreter::~PhysicsInterpreter() {
	clear();
	for(int i = 0; i < PhysicsScriptCallback::getNumCallbacks(); i++) {
		PhysicsScriptCallback *callback = PhysicsScriptCallback::getCallback(i);
		if(callback->getHost() == this) callback->detach();
	}
	frozen_queue.destroy();
	position_queue.destroy();
	contact_queue.destroy();
	broken_queue.destroy();
	frozen_callbacks.destroy();
	position_callbacks.destroy();
	contact_callbacks.destroy();
	broken_callbacks.destroy();
}

Interpreter *PhysicsInterpreter::getInterpreter() const {
	EngineInterpreter *host = getEngineInterpreter();
	return (host) ? host->getInterpreter() : nullptr;
}

/*
 */
void PhysicsInterpreter::clear() {
	frozen_queue.clear();
	position_queue.clear();
	contact_queue.clear();
	broken_queue.clear();
	frozen_callbacks.clear();
	position_callbacks.clear();
	contact_callbacks.clear();
	broken_callbacks.clear();
}

int PhysicsInterpreter::run() {
	Interpreter *interpreter = getInterpreter();
	PhysicsBodyFrozenCallback::run(interpreter,frozen_queue);
	PhysicsBodyPositionCallback::run(interpreter,position_queue);
	PhysicsBodyContactCallback::run(interpreter,contact_queue);
	PhysicsJointBrokenCallback::run(interpreter,broken_queue);
	return 1;
}

void PhysicsInterpreter::removeCallback(PhysicsScriptCallback *callback) {
	remove_from(frozen_callbacks,callback);
	remove_from(position_callbacks,callback);
	remove_from(contact_callbacks,callback);
	remove_from(broken_callbacks,callback);
	remove_from(frozen_queue,callback);
	remove_from(position_queue,callback);
	remove_from(contact_queue,callback);
	remove_from(broken_queue,callback);
}

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

/* The registries hold the script-side types, and a body's callback may be
 * native: it is looked up by address only, never cast.
 */
void PhysicsInterpreter::setBodyFrozenCallback(Body *body,const char *name,const Variable &value0,const Variable &value1) {
	if(body == nullptr) return;
	int index = find_in(frozen_callbacks,body->getFrozenCallback());
	if(name) {
		PhysicsBodyFrozenCallback *callback = new PhysicsBodyFrozenCallback(this,&frozen_queue,body,name,value0,value1);
		if(index != -1) frozen_callbacks.remove(index,1);
		frozen_callbacks.append(callback);
		body->setFrozenCallback(callback);
	} else if(index != -1) {
		frozen_callbacks.remove(index,1);
		body->setFrozenCallback(nullptr);
	}
}

void PhysicsInterpreter::setBodyPositionCallback(Body *body,const char *name,float distance,const Variable &value0,const Variable &value1) {
	if(body == nullptr) return;
	int index = find_in(position_callbacks,body->getPositionCallback());
	if(name) {
		PhysicsBodyPositionCallback *callback = new PhysicsBodyPositionCallback(this,&position_queue,body,name,distance,value0,value1);
		if(index != -1) position_callbacks.remove(index,1);
		position_callbacks.append(callback);
		body->setPositionCallback(callback);
	} else if(index != -1) {
		position_callbacks.remove(index,1);
		body->setPositionCallback(nullptr);
	}
}

void PhysicsInterpreter::setBodyContactCallback(Body *body,const char *name,const Variable &value0,const Variable &value1) {
	if(body == nullptr) return;
	int index = find_in(contact_callbacks,body->getContactCallback());
	if(name) {
		PhysicsBodyContactCallback *callback = new PhysicsBodyContactCallback(this,&contact_queue,body,name,value0,value1);
		if(index != -1) contact_callbacks.remove(index,1);
		contact_callbacks.append(callback);
		body->setContactCallback(callback);
	} else if(index != -1) {
		contact_callbacks.remove(index,1);
		body->setContactCallback(nullptr);
	}
}

void PhysicsInterpreter::setJointBrokenCallback(Joint *joint,const char *name,const Variable &value0,const Variable &value1) {
	if(joint == nullptr) return;
	int index = find_in(broken_callbacks,joint->getBrokenCallback());
	if(name) {
		PhysicsJointBrokenCallback *callback = new PhysicsJointBrokenCallback(this,&broken_queue,joint,name,value0,value1);
		if(index != -1) broken_callbacks.remove(index,1);
		broken_callbacks.append(callback);
		joint->setBrokenCallback(callback);
	} else if(index != -1) {
		broken_callbacks.remove(index,1);
		joint->setBrokenCallback(nullptr);
	}
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

/*
 */
int PhysicsInterpreter::saveState(const Stream &stream) {
	CurrentInterpreter current(getInterpreter());
	try {
		stream.writeInt(frozen_callbacks.size());
		for(int i = 0; i < frozen_callbacks.size(); i++) {
			PhysicsBodyFrozenCallback *c = frozen_callbacks[i];
			stream.writeInt(c->getBody()->getID());
			stream.writeString(c->getName());
			c->getValue0().saveState(stream);
			c->getValue1().saveState(stream);
		}
		stream.writeInt(position_callbacks.size());
		for(int i = 0; i < position_callbacks.size(); i++) {
			PhysicsBodyPositionCallback *c = position_callbacks[i];
			stream.writeInt(c->getBody()->getID());
			stream.writeFloat(c->getDistance());
			stream.writeString(c->getName());
			c->getValue0().saveState(stream);
			c->getValue1().saveState(stream);
		}
		stream.writeInt(contact_callbacks.size());
		for(int i = 0; i < contact_callbacks.size(); i++) {
			PhysicsBodyContactCallback *c = contact_callbacks[i];
			stream.writeInt(c->getBody()->getID());
			stream.writeString(c->getName());
			c->getValue0().saveState(stream);
			c->getValue1().saveState(stream);
		}
		stream.writeInt(broken_callbacks.size());
		for(int i = 0; i < broken_callbacks.size(); i++) {
			PhysicsJointBrokenCallback *c = broken_callbacks[i];
			stream.writeInt(c->getJoint()->getID());
			stream.writeString(c->getName());
			c->getValue0().saveState(stream);
			c->getValue1().saveState(stream);
		}
	} catch(const char *message) {
		Log::error("PhysicsInterpreter::saveState(): %s",message);
		return 0;
	}
	return 1;
}

/* The body (joint) is found before the callback is set, so a failed restore
 * leaves no callback without one.
 */
int PhysicsInterpreter::restore_callbacks(const Stream &stream,int kind) {
	static const char *const errors[4] = {
		"PhysicsInterpreter::restoreState(): can't restore body frozen callback state\n",
		"PhysicsInterpreter::restoreState(): can't restore body position callback state\n",
		"PhysicsInterpreter::restoreState(): can't restore body contact callback state\n",
		"PhysicsInterpreter::restoreState(): can't restore joint broken callback state\n",
	};
	CurrentInterpreter current(getInterpreter());
	Variable zero(0);
	try {
		int num = read_int(stream);
		int left = Node::getStreamLeft(stream);
		if(num < 0 || (left >= 0 && num > left / MIN_CALLBACK_SIZE)) throw "bad count";
		if(kind == 0) frozen_callbacks.clear();
		else if(kind == 1) position_callbacks.clear();
		else if(kind == 2) contact_callbacks.clear();
		else broken_callbacks.clear();
		for(int i = 0; i < num; i++) {
			int id = read_int(stream);
			PhysicsScriptCallback *callback = nullptr;
			if(kind == 3) {
				Joint *joint = Joint::getJoint(id);
				if(joint == nullptr) throw "no joint";
				PhysicsJointBrokenCallback *c = new PhysicsJointBrokenCallback(this,&broken_queue,joint,"",zero,zero);
				remove_from(broken_callbacks,joint->getBrokenCallback());
				joint->setBrokenCallback(c);
				broken_callbacks.append(c);
				callback = c;
			} else {
				Body *body = Body::getBody(id);
				if(body == nullptr) throw "no body";
				if(kind == 0) {
					PhysicsBodyFrozenCallback *c = new PhysicsBodyFrozenCallback(this,&frozen_queue,body,"",zero,zero);
					remove_from(frozen_callbacks,body->getFrozenCallback());
					body->setFrozenCallback(c);
					frozen_callbacks.append(c);
					callback = c;
				} else if(kind == 1) {
					PhysicsBodyPositionCallback *c = new PhysicsBodyPositionCallback(this,&position_queue,body,"",0.0f,zero,zero);
					remove_from(position_callbacks,body->getPositionCallback());
					body->setPositionCallback(c);
					position_callbacks.append(c);
					c->setDistance(read_float(stream));
					callback = c;
				} else {
					PhysicsBodyContactCallback *c = new PhysicsBodyContactCallback(this,&contact_queue,body,"",zero,zero);
					remove_from(contact_callbacks,body->getContactCallback());
					body->setContactCallback(c);
					contact_callbacks.append(c);
					callback = c;
				}
			}
			callback->setName(stream.readString());
			callback->getValue0().restoreState(stream);
			callback->getValue1().restoreState(stream);
		}
	} catch(const char*) {
		Log::error("%s",errors[kind]);
		return 0;
	}
	return 1;
}

int PhysicsInterpreter::restoreState(const Stream &stream) {
	for(int kind = 0; kind < 4; kind++) {
		if(restore_callbacks(stream,kind) == 0) return 0;
	}
	return 1;
}
