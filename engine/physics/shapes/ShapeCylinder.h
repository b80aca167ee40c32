/* ShapeCylinder: a solid circular cylinder closed by two flat caps, its axis
 * along the shape's local z axis and its middle at the shape's position.
 *
 * It keeps both cap planes in world space for the colliders. It is not
 * swept: a velocity does not widen its bounds.
 */

#ifndef __VELMORA_SHAPE_CYLINDER_H__
#define __VELMORA_SHAPE_CYLINDER_H__

#include "base/Allocator.h"
#include "physics/shapes/Shape.h"

/*
 */
class VELMORA_API ShapeCylinder : public Shape, public Allocator<ShapeCylinder,64> {
	public:
		using Allocator<ShapeCylinder,64>::operator new;
		using Allocator<ShapeCylinder,64>::operator delete;
		
		ShapeCylinder();
		ShapeCylinder(float radius,float height);
		ShapeCylinder(Body *body,float radius,float height);
		~ShapeCylinder() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		// the full height between the caps
		void setHeight(float height);
		float getHeight() const { return height; }
		
		const vec3 &getCenter() const { return center; }
		const vec3 &getAxis() const { return axis; }
		
		vec3 getArea() const override;
		float getVolume() const override;
		mat3 getInertia() const override;
		vec3 getCenterOfMass() const override;
		
		float getBuoyancy(const vec4 &plane,vec3 &center) const override;
		
		int getIntersection(const vec3 &p0,const vec3 &p1) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const override;
		
		void renderVisualizer(const vec4 &color) override;
		
		Shape *clone() const override;
		ShapeCylinder *copy(ShapeCylinder *shape) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_transform() override;
		void update_bounds();
		
		float radius;
		float height;
		float half_height;
		vec3 center;
		vec3 axis;
		vec3 point0;		// lower cap centre
		vec3 point1;		// upper cap centre
		vec4 plane0;		// lower cap, outward normal -axis
		vec4 plane1;		// upper cap, outward normal +axis
		// the placement's scale reaches the colliders' values: the radius in
		// world space, the half height above along the unit axis
		float world_radius;
		float scale_along;
		float scale_across;
		
	private:
		
		// the hit's t and its normal, or -1
		float intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const;
};

#endif /* __VELMORA_SHAPE_CYLINDER_H__ */
