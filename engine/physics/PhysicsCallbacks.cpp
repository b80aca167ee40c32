/* PhysicsCallbacks: queueing, running and the end of the script callbacks
 * of the physics events.
 */

#include "physics/PhysicsCallbacks.h"
#include "physics/scripts/PhysicsInterpreter.h"

#include "base/Log.h"
#include "base/VectorStack.h"
#include "math/Mat4.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

/*
 */
Vector<PhysicsScriptCallback*> PhysicsScriptCallback::callbacks;
Vector<PhysicsBodyContactCallback*> PhysicsBodyContactCallback::contact_callbacks;

namespace {

// bound values take and give back their references through the interpreter
// of the host they were made in
class CurrentInterpreter {
	public:
		explicit CurrentInterpreter(Interpreter *interpreter) : old(Interpreter::get()) { Interpreter::set(interpreter); }
		~CurrentInterpreter() { Interpreter::set(old); }
	private:
		Interpreter *old;
};

template <class T> int find_in(const Vector<T*> &list,const T *item) {
	for(int i = 0; i < list.size(); i++) {
		if(list[i] == item) return i;
	}
	return -1;
}

template <class T> void leave(Vector<T*> *queue,const T *item) {
	if(queue == nullptr) return;
	int index = find_in(*queue,item);
	if(index != -1) queue->remove(index,1);
}

Interpreter *host_interpreter(PhysicsInterpreter *host) {
	return (host) ? host->getInterpreter() : nullptr;
}

// the first arity from 0 up to max that the script defines, -1 for none
int find_arity(Interpreter *interpreter,const char *name,int max) {
	for(int n = 0; n <= max; n++) {
		if(interpreter->isFunction(name,n)) return n;
	}
	return -1;
}

/* The frozen, position and broken queues run alike: one call per queued
 * callback with its pending body or joint.
 */
template <class C,class T> void run_single(Interpreter *interpreter,Vector<C*> &queue,const char *type,const char *kind) {
	if(queue.size() == 0) return;
	if(interpreter == nullptr) {
		for(int i = 0; i < queue.size(); i++) queue[i]->clear_pending();
		queue.clear();
		return;
	}
	VectorStack<C*,128> copy;
	for(int i = 0; i < queue.size(); i++) copy.append(queue[i]);
	String types1 = String(type);
	String types2 = types1 + ",*";
	String types3 = types1 + ",*,*";
	for(int i = 0; i < copy.size(); i++) {
		C *callback = copy[i];
		// deleted by an earlier function of this run
		if(find_in(queue,callback) == -1) continue;
		// the name may change inside the call
		String name = callback->getName();
		T *object = callback->get_pending();
		int arity = find_arity(interpreter,name.get(),3);
		if(arity == 0) interpreter->runFunction(name.get());
		else if(arity == 1) interpreter->runFunction(name.get(),1,types1.get(),object);
		else if(arity == 2) interpreter->runFunction(name.get(),2,types2.get(),object,&callback->getValue0());
		else if(arity == 3) interpreter->runFunction(name.get(),3,types3.get(),object,&callback->getValue0(),&callback->getValue1());
		else Log::error("%s::run(): can't find \"%s\" callback function\n",kind,name.get());
		if(find_in(queue,callback) != -1) callback->clear_pending();
	}
	queue.clear();
}

} // namespace

/******************************************************************************\
*
* PhysicsScriptCallback
*
\******************************************************************************/

/*
 */
PhysicsScriptCallback::PhysicsScriptCallback(PhysicsInterpreter *h,const char *n,const Variable &v0,const Variable &v1) : host(h), name(n ? n : "") {
	CurrentInterpreter current(host_interpreter(host));
	value0 = new Variable(v0);
	value1 = new Variable(v1);
	callbacks.append(this);
}

PhysicsScriptCallback::~PhysicsScriptCallback() {
	if(host) host->removeCallback(this);
	destroy_values();
	int index = find_in(callbacks,this);
	if(index != -1) callbacks.removeFast(index);
	if(callbacks.size() == 0) callbacks.destroy();
}

void PhysicsScriptCallback::setName(const char *n) {
	name = n ? n : "";
}

void PhysicsScriptCallback::destroy_values() {
	CurrentInterpreter current(host_interpreter(host));
	delete value0;
	delete value1;
	value0 = nullptr;
	value1 = nullptr;
}

/* The host's interpreter is being torn down: the values are dropped
 * without a release through it.
 */
void PhysicsScriptCallback::detach() {
	CurrentInterpreter current(nullptr);
	value0->setInt(0);
	value1->setInt(0);
	host = nullptr;
}

/******************************************************************************\
*
* Frozen
*
\******************************************************************************/

/*
 */
PhysicsBodyFrozenCallback::PhysicsBodyFrozenCallback(PhysicsInterpreter *h,Vector<PhysicsBodyFrozenCallback*> *q,Body *b,const char *n,const Variable &v0,const Variable &v1)
	: PhysicsScriptCallback(h,n,v0,v1), queue(q), body(b), pending(nullptr) {
	
}

PhysicsBodyFrozenCallback::~PhysicsBodyFrozenCallback() {
	leave(queue,this);
}

void PhysicsBodyFrozenCallback::detach() {
	leave(queue,this);
	queue = nullptr;
	pending = nullptr;
	PhysicsScriptCallback::detach();
}

void PhysicsBodyFrozenCallback::operator()(Body *b) {
	if(pending || queue == nullptr || b == nullptr) return;
	pending = b;
	queue->append(this);
}

void PhysicsBodyFrozenCallback::run(Interpreter *interpreter,Vector<PhysicsBodyFrozenCallback*> &queue) {
	run_single<PhysicsBodyFrozenCallback,Body>(interpreter,queue,"Body","PhysicsBodyFrozenCallback");
}

/******************************************************************************\
*
* Position
*
\******************************************************************************/

/*
 */
PhysicsBodyPositionCallback::PhysicsBodyPositionCallback(PhysicsInterpreter *h,Vector<PhysicsBodyPositionCallback*> *q,Body *b,const char *n,float d,const Variable &v0,const Variable &v1)
	: PhysicsScriptCallback(h,n,v0,v1), queue(q), body(b), pending(nullptr), distance(d), last_position(0.0f,0.0f,0.0f) {
	
}

PhysicsBodyPositionCallback::~PhysicsBodyPositionCallback() {
	leave(queue,this);
}

void PhysicsBodyPositionCallback::detach() {
	leave(queue,this);
	queue = nullptr;
	pending = nullptr;
	PhysicsScriptCallback::detach();
}

// fires only when the body is strictly farther than the distance from where
// it last fired
void PhysicsBodyPositionCallback::operator()(Body *b) {
	if(pending || queue == nullptr || b == nullptr) return;
	const mat4 &t = b->getTransform();
	vec3 p(t.m03,t.m13,t.m23);
	vec3 d = last_position - p;
	if(distance * distance >= d.x * d.x + d.y * d.y + d.z * d.z) return;
	pending = b;
	queue->append(this);
	last_position = p;
}

void PhysicsBodyPositionCallback::run(Interpreter *interpreter,Vector<PhysicsBodyPositionCallback*> &queue) {
	run_single<PhysicsBodyPositionCallback,Body>(interpreter,queue,"Body","PhysicsBodyPositionCallback");
}

/******************************************************************************\
*
* Contact
*
\******************************************************************************/

/*
 */
PhysicsBodyContactCallback::PhysicsBodyContactCallback(PhysicsInterpreter *h,Vector<PhysicsBodyContactCallback*> *q,Body *b,const char *n,const Variable &v0,const Variable &v1)
	: PhysicsScriptCallback(h,n,v0,v1), queue(q), body(b), running(-1) {
	contact_callbacks.append(this);
}

/* Records of any callback that name this callback's body go with it, so
 * that no run follows a freed body.
 */
PhysicsBodyContactCallback::~PhysicsBodyContactCallback() {
	leave(queue,this);
	int index = find_in(contact_callbacks,this);
	if(index != -1) contact_callbacks.removeFast(index);
	removeBody(body);
	records.destroy();
	if(contact_callbacks.size() == 0) contact_callbacks.destroy();
}

void PhysicsBodyContactCallback::detach() {
	leave(queue,this);
	queue = nullptr;
	records.clear();
	PhysicsScriptCallback::detach();
}

void PhysicsBodyContactCallback::remove_records(const Body *b) {
	for(int i = records.size() - 1; i >= 0; i--) {
		if(records[i].body != b) continue;
		records.remove(i,1);
		if(i <= running) running--;
	}
}

void PhysicsBodyContactCallback::removeBody(const Body *b) {
	if(b == nullptr) return;
	for(int i = 0; i < contact_callbacks.size(); i++) {
		contact_callbacks[i]->remove_records(b);
	}
}

void PhysicsBodyContactCallback::operator()(Body *b,int contact) {
	if(queue == nullptr || b == nullptr) return;
	if(contact < 0 || contact >= b->getNumContacts()) return;
	Record r;
	r.id = b->getContactID(contact);
	r.body = b;
	r.shape0 = b->getContactShape0(contact);
	r.shape1 = b->getContactShape1(contact);
	r.object = b->getContactObject(contact);
	r.surface = b->getContactSurface(contact);
	for(int i = 0; i < records.size(); i++) {
		if(records[i] == r) return;
	}
	if(records.size() == 0) queue->append(this);
	records.append(r);
}

/* A function may delete bodies: every record is checked against the live
 * bodies before it is read, and a callback that left the queue stops.
 */
void PhysicsBodyContactCallback::run(Interpreter *interpreter,Vector<PhysicsBodyContactCallback*> &queue) {
	if(queue.size() == 0) return;
	if(interpreter == nullptr) {
		for(int i = 0; i < queue.size(); i++) queue[i]->records.clear();
		queue.clear();
		return;
	}
	VectorStack<PhysicsBodyContactCallback*,128> copy;
	for(int i = 0; i < queue.size(); i++) copy.append(queue[i]);
	for(int i = 0; i < copy.size(); i++) {
		PhysicsBodyContactCallback *callback = copy[i];
		if(find_in(queue,callback) == -1) continue;
		String name = callback->getName();
		int arity = find_arity(interpreter,name.get(),4);
		if(arity == -1) {
			Log::error("PhysicsBodyContactCallback::run(): can't find \"%s\" callback function\n",name.get());
			continue;
		}
		int gone = 0;
		for(callback->running = 0; callback->running < callback->records.size(); callback->running++) {
			Record r = callback->records[callback->running];
			// a dying body takes its records with it; this is a last guard
			if(Body::isBody(r.body) == 0) continue;
			int found = -1;
			for(int h = 0; h < r.body->getNumContacts(); h++) {
				if(r.body->getContactID(h) != r.id) continue;
				if(r.body->getContactShape0(h) != r.shape0 || r.body->getContactShape1(h) != r.shape1) continue;
				if(r.body->getContactObject(h) != r.object || r.body->getContactSurface(h) != r.surface) continue;
				if(r.body->getContactImpulse(h) < 1e-6f) continue;
				found = h;
				break;
			}
			if(found == -1) continue;
			if(arity == 0) interpreter->runFunction(name.get());
			else if(arity == 1) interpreter->runFunction(name.get(),1,"Body",r.body);
			else if(arity == 2) interpreter->runFunction(name.get(),2,"Body,int",r.body,&found);
			else if(arity == 3) interpreter->runFunction(name.get(),3,"Body,int,*",r.body,&found,&callback->getValue0());
			else interpreter->runFunction(name.get(),4,"Body,int,*,*",r.body,&found,&callback->getValue0(),&callback->getValue1());
			// the function deleted this callback (its body went, or it was
			// replaced): its other records are not run
			if(find_in(queue,callback) == -1) {
				gone = 1;
				break;
			}
		}
		if(gone) continue;
		callback->running = -1;
		callback->records.clear();
	}
	// a callback without a function keeps its records: it is queued again
	// only with a first record, so it is not run (nor reported) again
	queue.clear();
}

/******************************************************************************\
*
* Broken
*
\******************************************************************************/

/*
 */
PhysicsJointBrokenCallback::PhysicsJointBrokenCallback(PhysicsInterpreter *h,Vector<PhysicsJointBrokenCallback*> *q,Joint *j,const char *n,const Variable &v0,const Variable &v1)
	: PhysicsScriptCallback(h,n,v0,v1), queue(q), joint(j), pending(nullptr) {
	
}

PhysicsJointBrokenCallback::~PhysicsJointBrokenCallback() {
	leave(queue,this);
}

void PhysicsJointBrokenCallback::detach() {
	leave(queue,this);
	queue = nullptr;
	pending = nullptr;
	PhysicsScriptCallback::detach();
}

void PhysicsJointBrokenCallback::operator()(Joint *j) {
	if(pending || queue == nullptr || j == nullptr) return;
	pending = j;
	queue->append(this);
}

void PhysicsJointBrokenCallback::run(Interpreter *interpreter,Vector<PhysicsJointBrokenCallback*> &queue) {
	run_single<PhysicsJointBrokenCallback,Joint>(interpreter,queue,"Joint","PhysicsJointBrokenCallback");
}
