/* Body: the physics body of an object, as far as the scene graph reads it.
 *
 * The node base reads a body's bounds (the union of its shapes' bounds) and
 * a rigid body's velocities; the physics core fills them. The object that
 * carries a body owns it.
 */

#ifndef __VELMORA_BODY_H__
#define __VELMORA_BODY_H__

#include "base/Base.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"

class Object;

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
		
		// re-reads the object's enabled state
		void updateEnabled();
		int isEnabled() const { return enabled; }
		
	private:
		int type;
		int enabled;
		Object *object;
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
