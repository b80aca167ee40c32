/* PhysicalWind: a box of moving air that drags rigid bodies towards its
 * velocity, fading in over a threshold distance from its faces.
 */

#ifndef __VELMORA_PHYSICAL_WIND_H__
#define __VELMORA_PHYSICAL_WIND_H__

#include "physics/fields/Physical.h"

/*
 */
class VELMORA_API PhysicalWind : public Physical {
		
	public:
		
		PhysicalWind();
		// Explicit, so a bare vec3 never turns into a wind by implicit conversion.
		explicit PhysicalWind(const vec3 &size);
		~PhysicalWind() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return box.size; }
		void setThreshold(const vec3 &threshold);
		const vec3 &getThreshold() const { return threshold; }
		// Stored exactly as given: no range is applied and nothing else is refreshed here.
		void setVelocity(const vec3 &v) { velocity = v; }
		const vec3 &getVelocity() const { return velocity; }
		void setLinearDamping(float damping);
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		
		// 0 outside, rising to 1 at the threshold distance inside each face
		float inside(const vec3 &point) const;
		// The index goes to the box's array unchecked, so the caller must keep it in range.
		const vec4 &getPlane(int num) const { return box.planes[num]; }
		
		// Declaring this overload hides the base's other update() forms by name; the using line
		// below brings them back.
		void update(Body *body,float ifps) override;
		using Physical::update;
		
		int isWorldBounds() const override { return 1; }
		// Both bounds are references into the box, computed nowhere in these getters, so they are
		// only as current as the box itself.
		const BoundBox &getBoundBox() const override { return box.bound_box; }
		const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		Node *clone() const override;
		PhysicalWind *copy(PhysicalWind *wind) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		void init(const vec3 &size);
		
		// Single holder of the size, face planes and bounds that the getters above hand out by
		// reference.
		PhysicalBox box;
		vec3 threshold;
		vec3 velocity;
		float linear_damping;
		float angular_damping;
};

#endif /* __VELMORA_PHYSICAL_WIND_H__ */
