/* LightWorld: the directional light of the whole world, along its -Z.
 *
 * It covers the world, joins no sector or trigger, and casts its shadow as
 * a cascade of one to four orthographic splits over the camera's depth.
 */

#ifndef __VELMORA_LIGHT_WORLD_H__
#define __VELMORA_LIGHT_WORLD_H__

#include "world/lights/Light.h"
#include "math/Mat4.h"

/*
 */
class VELMORA_API LightWorld : public Light {
	public:
		enum { MAX_SPLITS = 4 };
		
		LightWorld();
		explicit LightWorld(const vec4 &color);
		~LightWorld() override;
		
		void setScattering(int s) { scattering = s; }
		int getScattering() const { return scattering; }
		void setShadowRange(float range);
		float getShadowRange() const { return shadow_range; }
		void setShadowDistribute(float distribute);
		float getShadowDistribute() const { return shadow_distribute; }
		void setShadowNumSplits(int num);
		int getShadowNumSplits() const { return shadow_num_splits; }
		
		const mat4 *getProjections() const { return projections; }
		const mat4 *getModelviews() const { return modelviews; }
		
		// the split matrices for the renderer's current camera
		void updateMatrices();
		// the same for a given camera: near and far distances, projection,
		// camera-to-world matrix, shadow distance and world shadow map size
		void updateMatrices(float znear,float zfar,const mat4 &projection,const mat4 &imodelview,float shadow_distance,int shadow_size);
		
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		LightWorld *clone() const override;
		LightWorld *copy(LightWorld *light) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_position() override;
		
	private:
		void init();
		
		int scattering;
		float shadow_range;
		float shadow_distribute;
		int shadow_num_splits;
		mat4 projections[MAX_SPLITS];
		mat4 modelviews[MAX_SPLITS];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_WORLD_H__ */
