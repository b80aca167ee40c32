/* ShapeSphere: a sphere of a radius around the shape's position.
 *
 * A sphere has no orientation: every placement leaves its transform a pure
 * translation. It is swept by the colliders, so a velocity widens its bounds
 * along the motion.
 */

#ifndef __VELMORA_SHAPE_SPHERE_H__
#define __VELMORA_SHAPE_SPHERE_H__

#include "base/Allocator.h"
#include "physics/shapes/Shape.h"

/*
 */
class VELMORA_API ShapeSphere : public Shape, public Allocator<ShapeSphere,64> {
	public:
		using Allocator<ShapeSphere,64>::operator new;
		using Allocator<ShapeSphere,64>::operator delete;
		
		ShapeSphere();
		explicit ShapeSphere(float radius);
		ShapeSphere(Body *body,float radius);
		~ShapeSphere() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		// the radius in world space: times the placement's scale
		float getWorldRadius() const { return world_radius; }
		
		void setCenter(const vec3 &center);
		const vec3 &getCenter() const { return center; }
		
		vec3 getArea() const override;
		float getVolume() const override;
		mat3 getInertia() const override;
		vec3 getCenterOfMass() const override;
		
		float getBuoyancy(const vec4 &plane,vec3 &center) const override;
		
		int getIntersection(const vec3 &p0,const vec3 &p1) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const override;
		
		void renderVisualizer(const vec4 &color) override;
		
		Shape *clone() const override;
		ShapeSphere *copy(ShapeSphere *shape) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_velocity(float ifps) override;
		void update_transform() override;
		void update_bounds();
		
	private:
		
		// the nearer root in 0 .. 1, or -1
		float intersection(const vec3 &p0,const vec3 &p1) const;
		
		float radius;
		vec3 center;
		float world_radius;
		float scale;
};

#endif /* __VELMORA_SHAPE_SPHERE_H__ */
