/* Body: the base of the physical bodies, the dummy body and the rigid body.
 *
 * A body has a kind (type number and class name), an id among live bodies,
 * an optional object whose node it moves, a world transform, its shapes
 * placed relative to its frame, the joints that tie it to other bodies,
 * bounds over its shapes and three optional event objects. The physics step
 * and the scene drive every kind only through the virtual operations; the
 * base does nothing in the step phases. A body owns its shapes, joints and
 * event objects; the object that carries a body owns it.
 *
 * Events never run inside the step: the run*Callback operations only queue
 * them with the physics, which runs them after the step.
 *
 * Sources:
 *   Body.cpp         kinds, creation, object link, transforms, shapes, joints,
 *                    events, queries, drawing, copying
 *   BodyRecords.cpp  world elements, state and snapshot records
 *   BodyRigid.cpp    the rigid body's dynamics and records
 */

#ifndef __VELMORA_BODY_H__
#define __VELMORA_BODY_H__

#include "base/Allocator.h"
#include "base/Base.h"
#include "base/Factory.h"
#include "base/Instance.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "physics/shapes/Shape.h"

class Body;
class Joint;
class Object;
class Stream;
class Xml;
struct PhysicsContact;

/* Event objects, owned by the body that holds them.
 */
class VELMORA_API BodyFrozenCallbackBase {
	public:
		virtual ~BodyFrozenCallbackBase() { }
		virtual void operator()(Body *body) = 0;
};

class VELMORA_API BodyPositionCallbackBase {
	public:
		virtual ~BodyPositionCallbackBase() { }
		virtual void operator()(Body *body) = 0;
};

// contact indexes the contacts of body, which need not hold the callback
class VELMORA_API BodyContactCallbackBase {
	public:
		virtual ~BodyContactCallbackBase() { }
		virtual void operator()(Body *body,int contact) = 0;
};

/*
 */
class VELMORA_API Body : public Instance<Body>, public Factory<Body> {
	public:
		enum {
			BODY_DUMMY = 0,
			BODY_RIGID,
			BODY_RAGDOLL,
			BODY_FRACTURE,
			BODY_CLOTH,
			BODY_WATER,
			NUM_BODIES,
		};
		
		explicit Body(int type);
		// leaves the physics, detaches its object, destroys its shapes,
		// joints and event objects
		virtual ~Body();
		
		// a new body of a kind; null with a log entry when unknown
		static Body *createBody(int type);
		static Body *createBody(const char *name);
		static const char *getTypeName(int type);
		static int isBody(const Body *body);
		static Body *getBody(int id);
		// the next body made takes the first free id from 0 again
		static void clearID();
		// a byte 1 and the id for a live body, else a byte 0
		static int savePointer(const Stream &stream,const Body *body);
		static Body *restorePointer(const Stream &stream);
		
		int getType() const { return type; }
		const char *getTypeName() const;
		
		// with link 0 only the pointer is stored; with link 1 the previous
		// object lets go, the new one takes the body and the body takes its
		// transform
		void setObject(Object *object,int link = 0);
		Object *getObject() const { return object; }
		// the object takes the body's transform now
		void flushTransform();
		
		// refused while physics writes transforms into the scene and while
		// no world is loaded; mode 0 places, 1 keeps the motion, 2 derives
		// the motion from the move
		void setTransform(const mat4 &transform);
		void setPreserveTransform(const mat4 &transform);
		void setVelocityTransform(const mat4 &transform);
		const mat4 &getTransform() const { return transform; }
		
		void setName(const char *name);
		const char *getName() const { return name.get(); }
		void setParent(Body *body) { parent = body; }
		Body *getParent() const { return parent; }
		void setPhysicalMask(int mask) { physical_mask = mask; }
		int getPhysicalMask() const { return physical_mask; }
		// a change in either direction queues the frozen event
		void setFrozen(int frozen);
		int isFrozen() const { return frozen; }
		
		// the own switch; the object's enabled state counts too
		void setEnabled(int enable);
		int isEnabledSelf() const { return enabled; }
		void updateEnabled();
		int isEnabled() const;
		
		// the scene's gathering counter at the body's last gathering
		void setStamp(int s) { stamp = s; }
		int getStamp() const { return stamp; }
		// the island of the last gathering, marked by the step before the
		// contacts are restored; -1 until then
		void setIsland(int i) { island = i; }
		int getIsland() const { return island; }
		
		// shapes: a shape already listed is ignored; a shape of another
		// body moves here
		void addShape(Shape *shape);
		void addShape(Shape *shape,const mat4 &transform);
		void removeShape(Shape *shape);
		int isShape(const Shape *shape) const { return find_shape(shape) != -1; }
		int getNumShapes() const { return shapes.size(); }
		// an index outside the list gives null and the identity; scripts reach these
		Shape *getShape(int num) const;
		const mat4 &getShapeTransform(int num) const;
		// the local transform; ignored for an index outside the list
		void setShapeTransform(int num,const mat4 &transform);
		// the first shape of that name; -1 when none or for a null name
		int findShape(const char *name) const;
		// bounds, then what the kind derives from its shapes; kinds take
		// part through update_shapes, not by replacing this
		void updateShapes();
		
		// joints: the body takes one end of an added joint
		void addJoint(Joint *joint);
		void removeJoint(Joint *joint);
		int isJoint(const Joint *joint) const { return find_joint(joint) != -1; }
		int getNumJoints() const { return joints.size(); }
		// null outside the list
		Joint *getJoint(int num) const;
		int findJoint(const char *name) const;
		void updateJoints() { update_joints(); }
		
		// world bounds over the shapes
		void setWorldBounds(const BoundBox &box,const BoundSphere &sphere);
		const BoundBox &getWorldBoundBox() const { return bound_box; }
		const BoundSphere &getWorldBoundSphere() const { return bound_sphere; }
		
		// events
		void setFrozenCallback(BodyFrozenCallbackBase *callback);
		BodyFrozenCallbackBase *getFrozenCallback() const { return frozen_callback; }
		void setPositionCallback(BodyPositionCallbackBase *callback);
		BodyPositionCallbackBase *getPositionCallback() const { return position_callback; }
		void setContactCallback(BodyContactCallbackBase *callback);
		BodyContactCallbackBase *getContactCallback() const { return contact_callback; }
		void runFrozenCallback();
		void runPositionCallback();
		// this body's callback and its ancestors' callbacks, naming this body
		void runContactCallback(int contact);
		// the same walk naming another body as the contact's owner
		void runContactCallback(Body *body,int contact);
		
		// inner bodies of compound kinds
		virtual int isChild(const Body *body) const { return 0; }
		virtual int getNumChilds() const { return 0; }
		virtual int findChild(const char *name) const { return -1; }
		virtual Body *getChild(int num) const { return nullptr; }
		
		// the step's bounds pass
		virtual void updateBounds(float ifps) { }
		
		// segment tests against the enabled shapes that share a bit with the mask:
		// the first shape hit in list order, and the nearest hit
		virtual Shape *getIntersection(const vec3 &p0,const vec3 &p1,int mask);
		virtual Shape *getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal);
		
		// stored contacts; an index outside the list gives zeros and nulls
		virtual int getNumContacts() const { return 0; }
		virtual int getContactID(int num) const { return 0; }
		virtual vec3 getContactPoint(int num) const { return vec3_zero; }
		virtual vec3 getContactNormal(int num) const { return vec3_zero; }
		virtual vec3 getContactVelocity(int num) const { return vec3_zero; }
		virtual float getContactImpulse(int num) const { return 0.0f; }
		virtual float getContactTime(int num) const { return 0.0f; }
		virtual float getContactDepth(int num) const { return 0.0f; }
		virtual float getContactFriction(int num) const { return 0.0f; }
		virtual float getContactRestitution(int num) const { return 0.0f; }
		virtual Body *getContactBody0(int num) const { return nullptr; }
		virtual Body *getContactBody1(int num) const { return nullptr; }
		virtual Shape *getContactShape0(int num) const { return nullptr; }
		virtual Shape *getContactShape1(int num) const { return nullptr; }
		virtual Object *getContactObject(int num) const { return nullptr; }
		virtual int getContactSurface(int num) const { return 0; }
		
		// the step: new contacts from the narrow phase, the solver records
		// before solving and their results after integrating
		virtual void addContacts(Vector<Shape::Contact> &contacts) { }
		virtual void restoreContacts(Vector<PhysicsContact> &contacts) { }
		virtual void saveContacts(Vector<PhysicsContact> &contacts) { }
		// a disabled body met by the gathering drops its motion and contacts
		virtual void clear() { }
		virtual void accumulate(float ifps) { }
		virtual void update(float ifps) { }
		virtual void response(float ifps) { }
		virtual void integrate(float ifps) { }
		// the pose to the object at buffer swap, time being the step remainder
		virtual void flush(float time);
		
		// debug drawing; a frozen body draws nothing
		virtual void renderShapes();
		virtual void renderJoints();
		virtual void renderContacts();
		virtual void renderVisualizer();
		
		// a copy of the same kind, bound to the object by pointer only
		virtual Body *clone(Object *object) const { return nullptr; }
		Body *copy(Body *body) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveScene(const Stream &stream) const;
		virtual int restoreScene(const Stream &stream);
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		virtual int saveHierarchy(const Stream &stream) const;
		virtual int restoreHierarchy(const Stream &stream);
		
	protected:
		// a kind checks or adopts a new object, enabled state or transform,
		// and recomputes what depends on its shapes or joints
		virtual void update_object() { }
		virtual void update_enabled() { }
		virtual void update_transform(int mode);
		virtual void update_shapes() { }
		virtual void update_joints() { }
		virtual void update_bounds();
		
		// writes a pose into the object without feeding it back
		void write_object_transform(const mat4 &m);
		// whether transforms are taken now
		static int transforms_allowed();
		
		mat4 transform;
		
	private:
		Body(const Body&) = delete;
		Body &operator=(const Body&) = delete;
		
		void set_transform(const mat4 &m,int mode);
		int find_shape(const Shape *shape) const;
		int find_joint(const Joint *joint) const;
		void load_shape(const Xml *xml);
		void load_joint(const Xml *xml);
		
		struct BShape {
			Shape *shape;
			mat4 transform;			// in the body
		};
		struct BJoint {
			Joint *joint;
		};
		
		Object *object;
		signed char type;
		unsigned char enabled;
		unsigned char frozen;
		String name;
		int physical_mask;
		int stamp;
		int island;
		Body *parent;
		Vector<BShape> shapes;
		Vector<BJoint> joints;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		BodyFrozenCallbackBase *frozen_callback;
		BodyPositionCallbackBase *position_callback;
		BodyContactCallbackBase *contact_callback;
};

/* A body without dynamics: an obstacle and a fixed joint end.
 */
class VELMORA_API BodyDummy : public Body, public Allocator<BodyDummy,64> {
	public:
		using Allocator<BodyDummy,64>::operator new;
		using Allocator<BodyDummy,64>::operator delete;
		
		BodyDummy();
		explicit BodyDummy(Object *object);
		~BodyDummy() override;
		
		Body *clone(Object *object) const override;
		BodyDummy *copy(BodyDummy *body) const;
};

#include "physics/bodies/BodyRigid.h"

#endif /* __VELMORA_BODY_H__ */
