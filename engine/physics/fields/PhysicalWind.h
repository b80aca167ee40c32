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
		explicit PhysicalWind(const vec3 &size);
		virtual ~PhysicalWind();
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return box.size; }
		void setThreshold(const vec3 &threshold);
		const vec3 &getThreshold() const { return threshold; }
		void setVelocity(const vec3 &v) { velocity = v; }
		const vec3 &getVelocity() const { return velocity; }
		void setLinearDamping(float damping);
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		
		// 0 outside, rising to 1 at the threshold distance inside each face
		float inside(const vec3 &point) const;
		const vec4 &getPlane(int num) const { return box.planes[num]; }
		
		virtual void update(Body *body,float ifps);
		using Physical::update;
		
		virtual int isWorldBounds() const { return 1; }
		virtual const BoundBox &getBoundBox() const { return box.bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return box.bound_sphere; }
		
		virtual void renderHandler();
		virtual void renderVisualizer();
		
		virtual Node *clone() const;
		PhysicalWind *copy(PhysicalWind *wind) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	protected:
		
		virtual void update_transform();
		
	private:
		
		void init(const vec3 &size);
		
		PhysicalBox box;
		vec3 threshold;
		vec3 velocity;
		float linear_damping;
		float angular_damping;
};

#endif /* __VELMORA_PHYSICAL_WIND_H__ */
