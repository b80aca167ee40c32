/* The script forms of the physics events. Each belongs to one script host's
 * PhysicsInterpreter: the physics hands it its events during a step (on the
 * physics thread), it queues itself at most once, and the host's run() calls
 * the named script function on the main thread.
 *
 * The body or joint owns its callback. A dying callback leaves its host's
 * queue and registry, so the host never reads a freed one; a dying contact
 * callback also drops, from every queued contact callback, the records that
 * name its body.
 */

#ifndef __VELMORA_PHYSICS_CALLBACKS_H__
#define __VELMORA_PHYSICS_CALLBACKS_H__

#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"

class Interpreter;
class Object;
class PhysicsInterpreter;
class Shape;
class Variable;

/* What the four kinds share: the host, the function name and two values.
 */
class VELMORA_API PhysicsScriptCallback {
	public:
		PhysicsScriptCallback(PhysicsInterpreter *host,const char *name,const Variable &value0,const Variable &value1);
		virtual ~PhysicsScriptCallback();
		
		PhysicsInterpreter *getHost() const { return host; }
		void setName(const char *name);
		const char *getName() const { return name.get(); }
		Variable &getValue0() const { return *value0; }
		Variable &getValue1() const { return *value1; }
		
		// the host is going: nothing reaches it any more
		virtual void detach();
		
		// every live script callback, for hosts that go before their bodies
		static int getNumCallbacks() { return callbacks.size(); }
		static PhysicsScriptCallback *getCallback(int index) { return callbacks[index]; }
		
	protected:
		// values are freed through the interpreter they were made with
		void destroy_values();
		
		PhysicsInterpreter *host;
		String name;
		Variable *value0;
		Variable *value1;
		
	private:
		static Vector<PhysicsScriptCallback*> callbacks;
};

/*
 */
class VELMORA_API PhysicsBodyFrozenCallback : public BodyFrozenCallbackBase, public PhysicsScriptCallback {
	public:
		PhysicsBodyFrozenCallback(PhysicsInterpreter *host,Vector<PhysicsBodyFrozenCallback*> *queue,Body *body,const char *name,const Variable &value0,const Variable &value1);
		~PhysicsBodyFrozenCallback() override;
		
		void operator()(Body *body) override;
		void detach() override;
		
		Body *getBody() const { return body; }
		Body *getPendingBody() const { return pending; }
		Body *get_pending() const { return pending; }
		void clear_pending() { pending = nullptr; }
		
		static void run(Interpreter *interpreter,Vector<PhysicsBodyFrozenCallback*> &queue);
		
	private:
		Vector<PhysicsBodyFrozenCallback*> *queue;
		Body *body;
		Body *pending;
};

/*
 */
class VELMORA_API PhysicsBodyPositionCallback : public BodyPositionCallbackBase, public PhysicsScriptCallback {
	public:
		PhysicsBodyPositionCallback(PhysicsInterpreter *host,Vector<PhysicsBodyPositionCallback*> *queue,Body *body,const char *name,float distance,const Variable &value0,const Variable &value1);
		~PhysicsBodyPositionCallback() override;
		
		void operator()(Body *body) override;
		void detach() override;
		
		Body *getBody() const { return body; }
		Body *getPendingBody() const { return pending; }
		Body *get_pending() const { return pending; }
		void clear_pending() { pending = nullptr; }
		void setDistance(float d) { distance = d; }
		float getDistance() const { return distance; }
		
		static void run(Interpreter *interpreter,Vector<PhysicsBodyPositionCallback*> &queue);
		
	private:
		Vector<PhysicsBodyPositionCallback*> *queue;
		Body *body;
		Body *pending;
		float distance;
		vec3 last_position;
};

/*
 */
class VELMORA_API PhysicsBodyContactCallback : public BodyContactCallbackBase, public PhysicsScriptCallback {
	public:
		// one contact as the callback remembers it; compared field by field
		struct Record {
			int id;
			Body *body;
			Shape *shape0;
			Shape *shape1;
			Object *object;
			int surface;
			int operator==(const Record &r) const {
				return id == r.id && body == r.body && shape0 == r.shape0 && shape1 == r.shape1 && object == r.object && surface == r.surface;
			}
		};
		
		PhysicsBodyContactCallback(PhysicsInterpreter *host,Vector<PhysicsBodyContactCallback*> *queue,Body *body,const char *name,const Variable &value0,const Variable &value1);
		~PhysicsBodyContactCallback() override;
		
		void operator()(Body *body,int contact) override;
		void detach() override;
		
		Body *getBody() const { return body; }
		int getNumRecords() const { return records.size(); }
		const Record &getRecord(int index) const { return records[index]; }
		
		// a body that goes leaves the records of every contact callback
		static void removeBody(const Body *body);
		
		static void run(Interpreter *interpreter,Vector<PhysicsBodyContactCallback*> &queue);
		
	private:
		void remove_records(const Body *body);
		
		Vector<PhysicsBodyContactCallback*> *queue;
		Body *body;
		Vector<Record> records;
		// the record run is calling for, -1 outside it: a function that
		// drops earlier records moves it back, so no record is skipped
		int running;
		
		static Vector<PhysicsBodyContactCallback*> contact_callbacks;
};

/*
 */
class VELMORA_API PhysicsJointBrokenCallback : public JointBrokenCallbackBase, public PhysicsScriptCallback {
	public:
		PhysicsJointBrokenCallback(PhysicsInterpreter *host,Vector<PhysicsJointBrokenCallback*> *queue,Joint *joint,const char *name,const Variable &value0,const Variable &value1);
		~PhysicsJointBrokenCallback() override;
		
		void operator()(Joint *joint) override;
		void detach() override;
		
		Joint *getJoint() const { return joint; }
		Joint *getPendingJoint() const { return pending; }
		Joint *get_pending() const { return pending; }
		void clear_pending() { pending = nullptr; }
		
		static void run(Interpreter *interpreter,Vector<PhysicsJointBrokenCallback*> &queue);
		
	private:
		Vector<PhysicsJointBrokenCallback*> *queue;
		Joint *joint;
		Joint *pending;
};

#endif /* __VELMORA_PHYSICS_CALLBACKS_H__ */
