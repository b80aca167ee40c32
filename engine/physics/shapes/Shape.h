/* Shape: the base of the collision shapes that bodies are made of.
 *
 * A shape keeps what every kind shares (id, flags, name, masks, mass,
 * friction, restitution, placement, velocity and bounds), creates kinds by
 * number or name and tells its body when its mass or size changes. Kinds keep
 * their derived data in world space: every placement recomputes it. A shape
 * belongs to one body, which places it, or is free and placed by hand.
 *
 * No lock of its own: a shape is changed by one thread at a time; the kinds'
 * pools lock their own mutex.
 */

#ifndef __VELMORA_SHAPE_H__
#define __VELMORA_SHAPE_H__

#include "base/Base.h"
#include "base/Factory.h"
#include "base/Instance.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Body;
class Object;
class Stream;
class String;
class Xml;

/*
 */
class VELMORA_API Shape : public Factory<Shape>, public Instance<Shape> {
		
	public:
		
		enum {
			SHAPE_SPHERE = 0,
			SHAPE_CAPSULE,
			SHAPE_CYLINDER,
			SHAPE_BOX,
			SHAPE_CONVEX,
			NUM_SHAPES,
		};
		
		// one contact of a shape with a shape or with static geometry
		struct Contact {
			int id;				// feature key chosen by the collider
			vec3 point;			// world space
			vec3 normal;		// unit, from the second party towards shape0
			float time;			// of impact within the step, 0 for a resting overlap
			float depth;		// never negative
			Shape *shape0;
			Shape *shape1;		// null against static geometry
			Object *object;
			int surface;		// -1 for shape-shape contacts
		};
		
		explicit Shape(int type);
		virtual ~Shape();
		
		// registry and factory
		static Shape *createShape(int type);
		static Shape *createShape(const char *name);
		static int isShape(const Shape *shape);
		static Shape *getShape(int id);
		static void clearID();
		
		int getType() const { return type; }
		const char *getTypeName() const;
		static const char *getTypeName(int type);
		
		Body *getBody() const { return body; }
		void setBody(Body *body);
		
		void setName(const char *name);
		const char *getName() const;
		
		void setEnabled(int enable);
		int isEnabled() const;
		int isEnabledSelf() const { return enabled; }
		
		void setIntersectionMask(int mask) { intersection_mask = mask; }
		int getIntersectionMask() const { return intersection_mask; }
		void setCollisionMask(int mask) { collision_mask = mask; }
		int getCollisionMask() const { return collision_mask; }
		
		void setMass(float mass);
		float getMass() const { return mass; }
		void setDensity(float density);
		float getDensity() const;
		void setFriction(float friction);
		float getFriction() const { return friction; }
		void setRestitution(float restitution);
		float getRestitution() const { return restitution; }
		
		// placement by matrix records a full matrix; by position leaves the shape unrotated
		void setTransform(const mat4 &transform);
		void setTransform(const vec3 &position);
		const mat4 &getTransform() const { return transform; }
		int isIdentity() const { return identity; }
		
		// the step's velocity; sweeping kinds widen their bounds by velocity x ifps
		void setVelocity(const vec3 &velocity,float ifps);
		const vec3 &getVelocity() const { return velocity; }
		
		const BoundBox &getBoundBox() const { return bound_box; }
		const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		// mass properties in the shape's local frame
		virtual vec3 getArea() const = 0;
		virtual float getVolume() const = 0;
		virtual mat3 getInertia() const = 0;
		virtual vec3 getCenterOfMass() const = 0;
		
		// submerged volume under a liquid plane (n points into the liquid) and its centre
		virtual float getBuoyancy(const vec4 &plane,vec3 &center) const;
		
		// segment tests from p0 to p1, world space
		virtual int getIntersection(const vec3 &p0,const vec3 &p1) const;
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const;
		
		virtual void renderVisualizer(const vec4 &color) = 0;
		
		virtual Shape *clone() const;
		void copy(Shape *shape) const;
		
		// persistence: the kinds write their own parameters first
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		static int savePointer(const Stream &stream,const Shape *shape);
		static Shape *restorePointer(const Stream &stream);
		
		// the lengths of a matrix's first three columns, each exactly 1 within
		// rounding of a rotation; 0 when the columns are not square to each other
		static int getScale(const mat4 &m,vec3 &scale);
		
		// 1 when a comes first: earlier, then deeper
		static int contact_compare(const Contact &a,const Contact &b);
		
		// contacts of the shape as placed with the world's bodies and static
		// objects, earlier then deeper first; 1 when there is any
		int getCollision(Vector<Contact> &contacts,float ifps);
		int getCollision(Object *exclude,Vector<Contact> &contacts,float ifps);
		// against one body's shapes and its child bodies, stamped with the object
		void get_collision(Object *object,Body *other,Vector<Contact> &contacts,float ifps);
		// 1 when the first object's node id is smaller
		static int object_compare(const Object *a,const Object *b);
		
		// the owning body rebuilds its bounds and mass properties
		void update_parameters();
		virtual void update_velocity(float ifps);
		virtual void update_transform();
		
		// buoyancy of a tetrahedron, a quadrilateral fan and a triangle clipped by the plane
		float get_buoyancy(const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &apex,vec3 &center) const;
		float get_buoyancy(const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &d,const vec3 &apex,vec3 &center) const;
		float get_buoyancy(float da,float db,float dc,const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &apex,vec3 &center) const;
		
	protected:
		
		// a child element or null, without the getter's log
		static const Xml *get_child(const Xml *xml,const char *name);
		
		// the bound box widened along the motion, for the sweeping kinds
		void widen_bounds(float ifps);
		
		// getScale of the placement
		int get_scale(vec3 &scale) const { return getScale(transform,scale); }
		// a column of the placement at unit length, given its length
		vec3 get_axis(int column,float length) const;
		// once a shape: its kind can't take its placement's scale as it is
		void warn_scale(const char *what);
		// a round kind's unit axis (column 2) and its scale along the axis and
		// across it (the larger of columns 0 and 1)
		void get_round_scale(vec3 &axis,float &along,float &across);
		
		signed char type;
		unsigned char enabled;
		String *name;
		Body *body;
		int intersection_mask;
		int collision_mask;
		float mass;
		float friction;
		float restitution;
		vec3 velocity;
		mat4 transform;
		unsigned char identity;
		unsigned char scale_warned;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		
		Shape(const Shape&) = delete;
		Shape &operator=(const Shape&) = delete;
};

#endif /* __VELMORA_SHAPE_H__ */
