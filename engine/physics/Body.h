/* Body: the physics body of an object, as far as its neighbours read it.
 *
 * The node base reads a body's bounds (the union of its shapes' bounds) and
 * a rigid body's velocities; the physics core fills them. A body owns its
 * shapes: it places them at its transform times their local transforms, and
 * a body kind rebuilds its shape-derived data in updateShapes. The object
 * that carries a body owns it.
 */

#ifndef __VELMORA_BODY_H__
#define __VELMORA_BODY_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class Object;
class Shape;

/*
 */
class VELMORA_API Body {
	public:
		enum {
			BODY_DUMMY = 0,
			BODY_RIGID,
		};
		
		explicit Body(int type);
		virtual ~Body();
		
		int getType() const { return type; }
		
		Object *getObject() const { return object; }
		void setObject(Object *object) { this->object = object; }
		
		// world bounds of the shapes
		void setWorldBounds(const BoundBox &box,const BoundSphere &sphere);
		const BoundBox &getWorldBoundBox() const { return bound_box; }
		const BoundSphere &getWorldBoundSphere() const { return bound_sphere; }
		
		// the body's own flag; isEnabled also asks the object
		void setEnabled(int enable) { enabled_flag = (enable != 0); }
		// re-reads the object's enabled state
		void updateEnabled();
		int isEnabled() const { return enabled && enabled_flag; }
		
		// places the shapes
		void setTransform(const mat4 &transform);
		const mat4 &getTransform() const { return transform; }
		
		// shapes: a shape the body holds (or does not hold) is ignored
		void addShape(Shape *shape);
		void addShape(Shape *shape,const mat4 &transform);
		void removeShape(Shape *shape);
		int getNumShapes() const { return shapes.size(); }
		Shape *getShape(int num) const { return shapes[num].shape; }
		const mat4 &getShapeTransform(int num) const { return shapes[num].transform; }
		int findShape(const Shape *shape) const;
		
		// the bounds from the shapes' bounds; body kinds add their shape-derived data
		virtual void updateShapes();
		
	private:
		
		struct BodyShape {
			Shape *shape;
			mat4 transform;			// in the body
		};
		
		int type;
		int enabled;
		int enabled_flag;
		Object *object;
		mat4 transform;
		Vector<BodyShape> shapes;
		BoundBox bound_box;
		BoundSphere bound_sphere;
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
