/* Physical: the base of the force fields (wind, force, water).
 *
 * A field is a world node that acts on the bodies inside it when a body
 * asks (update(Body*, ifps)); it never looks for bodies itself. The base
 * keeps the physical mask, the box geometry of the wind and water fields and
 * the drag both apply to rigid bodies and cloth.
 */

#ifndef __VELMORA_PHYSICAL_H__
#define __VELMORA_PHYSICAL_H__

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "world/Node.h"

class Body;
class BodyCloth;
class BodyRigid;
class Shape;

/*
 */
class VELMORA_API Physical : public Node {
		
	public:
		
		explicit Physical(int type);
		~Physical() override;
		
		void setPhysicalMask(int mask) { physical_mask = mask; }
		int getPhysicalMask() const { return physical_mask; }
		
		// the field acts on one body for one step
		virtual void update(Body *body,float ifps) = 0;
		// every field of the world meeting the body's bound sphere acts on it
		static void updateBody(Body *body,float ifps);
		using Node::update;
		
		Node *clone() const override;
		Physical *copy(Physical *physical) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		// the masks share a bit
		int acts_on(const Body *body) const;
		
		/* Drag sums of one rigid body: each shape adds its drag towards the
		 * flow, then the limits keep one step from passing the flow velocity
		 * or from changing the spin by more than the spin itself.
		 */
		struct Drag {
			vec3 force;
			vec3 torque;
		};
		static void shape_drag(const BodyRigid *body,const Shape *shape,const vec3 &flow,float linear,float angular,Drag &drag);
		// the force before its limit is returned through raw_change2: |F ifps / m|^2
		static void apply_drag(BodyRigid *body,const vec3 &flow,Drag &drag,float ifps,float *raw_change2 = nullptr);
		// one cloth triangle dragged by the normal part of the flow, weighted by k
		static void cloth_drag(BodyCloth *cloth,int triangle,const vec3 &flow,float linear,float k,float ifps);
		
		int physical_mask;
};

/* The box of the wind and water fields: corners, the six inward face planes
 * (+x, -x, +y, -y, +z, -z; a face with a vanished edge gets a plane no point
 * is inside) and the world bounds, all in world space.
 */
struct VELMORA_API PhysicalBox {
	vec3 size;
	vec3 corners[8];
	vec4 planes[6];
	BoundBox bound_box;
	BoundSphere bound_sphere;
	void update(const mat4 &transform);
	static float distance(const vec4 &plane,const vec3 &point) {
		return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
	}
};

#endif /* __VELMORA_PHYSICAL_H__ */
