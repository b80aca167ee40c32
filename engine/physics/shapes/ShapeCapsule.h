/* ShapeCapsule: a cylinder closed by two half-spheres, its axis along the
 * shape's local z axis and its middle at the shape's position.
 *
 * Like the sphere it is swept by the colliders, so a velocity widens its
 * bounds along the motion.
 */

#ifndef __VELMORA_SHAPE_CAPSULE_H__
#define __VELMORA_SHAPE_CAPSULE_H__

#include "base/Allocator.h"
#include "physics/shapes/Shape.h"

/*
 */
class VELMORA_API ShapeCapsule : public Shape, public Allocator<ShapeCapsule,64> {
	public:
		using Allocator<ShapeCapsule,64>::operator new;
		using Allocator<ShapeCapsule,64>::operator delete;
		
		ShapeCapsule();
		ShapeCapsule(float radius,float height);
		ShapeCapsule(Body *body,float radius,float height);
		~ShapeCapsule() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		// the distance between the two cap centres
		void setHeight(float height);
		float getHeight() const { return height; }
		
		const vec3 &getCenter() const { return center; }
		const vec3 &getAxis() const { return axis; }
		const vec3 &getPoint0() const { return point0; }
		const vec3 &getPoint1() const { return point1; }
		
		vec3 getArea() const override;
		float getVolume() const override;
		mat3 getInertia() const override;
		vec3 getCenterOfMass() const override;
		
		float getBuoyancy(const vec4 &plane,vec3 &center) const override;
		
		int getIntersection(const vec3 &p0,const vec3 &p1) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const override;
		
		void renderVisualizer(const vec4 &color) override;
		
		Shape *clone() const override;
		ShapeCapsule *copy(ShapeCapsule *shape) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_velocity(float ifps) override;
		void update_transform() override;
		void update_bounds();
		
		float radius;
		float height;
		float half_height;
		vec3 center;
		vec3 axis;
		vec3 point0;		// lower cap centre
		vec3 point1;		// upper cap centre
		// the placement's scale reaches the colliders' values: the radius in
		// world space, the half height above along the unit axis
		float world_radius;
		float scale_along;
		float scale_across;
		
	private:
		
		// the hit's t and its unit normal, or -1
		float intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const;
		float cap_intersection(const vec3 &p0,const vec3 &d,const vec3 &c) const;
};

#endif /* __VELMORA_SHAPE_CAPSULE_H__ */
