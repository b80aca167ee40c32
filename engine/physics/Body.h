/* Body: the physics body of an object, as far as the scene graph reads it.
 *
 * A body has a kind (type number and class name), an id among live bodies,
 * a link to the object whose node it moves, a world transform, and bounds
 * (the union of its shapes' bounds) that the physics core fills. Bodies are
 * made by type number or class name through the creator table. A body owns
 * its shapes: it places them at its transform times their local transforms,
 * and a body kind rebuilds its shape-derived data in updateShapes. The object
 * that carries a body owns it.
 */

#ifndef __VELMORA_BODY_H__
#define __VELMORA_BODY_H__

#include "base/Base.h"
#include "base/Factory.h"
#include "base/Instance.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class Object;
class Shape;
class Stream;
class Xml;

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
		// leaves the physics and detaches its object
		virtual ~Body();
		
		// a new body of a kind; null with a log entry when unknown
		static Body *createBody(int type);
		static Body *createBody(const char *name);
		static const char *getTypeName(int type);
		static int isBody(const Body *body);
		static Body *getBody(int id);
		// the next body made takes the first free id from 0 again
		static void clearID();
		
		int getType() const { return type; }
		const char *getTypeName() const;
		
		// with link 0 only the pointer is stored; with link 1 the previous
		// object lets go, the new one takes the body and the body takes its
		// transform
		void setObject(Object *object,int link = 0);
		Object *getObject() const { return object; }
		
		// ignored while physics writes transforms into the scene
		void setTransform(const mat4 &transform);
		const mat4 &getTransform() const { return transform; }
		// the object takes the body's transform
		void flushTransform();
		
		void setName(const char *name);
		const char *getName() const { return name.get(); }
		void setPhysicalMask(int mask) { physical_mask = mask; }
		int getPhysicalMask() const { return physical_mask; }
		void setFrozen(int frozen) { this->frozen = (frozen != 0); }
		int isFrozen() const { return frozen; }
		
		// shapes: a shape the body holds (or does not hold) is ignored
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
		
		// the bounds from the shapes' bounds; body kinds add their shape-derived data
		virtual void updateShapes();
		
		// world bounds of the shapes
		void setWorldBounds(const BoundBox &box,const BoundSphere &sphere);
		const BoundBox &getWorldBoundBox() const { return bound_box; }
		const BoundSphere &getWorldBoundSphere() const { return bound_sphere; }
		
		// the own switch, and the object's enabled state re-read
		void setEnabled(int enable) { enabled = (enable != 0); }
		int isEnabledSelf() const { return enabled; }
		void updateEnabled();
		int isEnabled() const { return enabled && object_enabled; }
		
		// a copy of the same kind bound to the object by pointer only
		virtual Body *clone(Object *object) const;
		Body *copy(Body *body) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		virtual int saveHierarchy(const Stream &stream) const;
		virtual int restoreHierarchy(const Stream &stream);
		
	protected:
		// a kind checks or adopts a new object and a new transform
		virtual void update_object() { }
		virtual void update_transform(int mode) { }
		
	private:
		Body(const Body&) = delete;
		Body &operator=(const Body&) = delete;
		
		// places the shapes at the transform
		void place_shapes();
		int find_shape(const Shape *shape) const;
		// one shape child of a world element
		void load_shape(const Xml *xml);
		
		struct BodyShape {
			Shape *shape;
			mat4 transform;			// in the body
		};
		
		Object *object;
		signed char type;
		unsigned char enabled;
		unsigned char frozen;
		unsigned char object_enabled;
		String name;
		int physical_mask;
		mat4 transform;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		Vector<BodyShape> shapes;
};

/*
 */
class VELMORA_API BodyDummy : public Body {
	public:
		BodyDummy();
		explicit BodyDummy(Object *object);
		virtual ~BodyDummy();
};

/*
 */
class VELMORA_API BodyRigid : public Body {
	public:
		BodyRigid();
		virtual ~BodyRigid();
		
		void setLinearVelocity(const vec3 &velocity) { linear_velocity = velocity; }
		const vec3 &getLinearVelocity() const { return linear_velocity; }
		void setAngularVelocity(const vec3 &velocity) { angular_velocity = velocity; }
		const vec3 &getAngularVelocity() const { return angular_velocity; }
		void setCenterOfMass(const vec3 &center) { center_of_mass = center; }
		
		// the linear velocity plus angular x (point - centre of mass)
		vec3 getWorldVelocity(const vec3 &point) const;
		
	private:
		vec3 linear_velocity;
		vec3 angular_velocity;
		vec3 center_of_mass;
};

#endif /* __VELMORA_BODY_H__ */
