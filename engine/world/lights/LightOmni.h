/* LightOmni: a light whose volume is an ellipsoid of three radii along the
 * node's axes, with an optional cube image that colours it by direction and
 * a mask of the cube shadow faces to draw.
 */

#ifndef __VELMORA_LIGHT_OMNI_H__
#define __VELMORA_LIGHT_OMNI_H__

#include "world/lights/Light.h"
#include "base/String.h"
#include "render/RenderManager.h"

/*
 */
class VELMORA_API LightOmni : public Light {
	public:
		// sRGB, clamped on S, T and R, bilinear, anisotropic
		enum { IMAGE_TEXTURE_FLAGS = 0xA071 };
		
		LightOmni();
		LightOmni(const vec4 &color,const vec3 &radius,const char *name);
		~LightOmni() override;
		
		void setRadius(const vec3 &radius);
		const vec3 &getRadius() const { return radius; }
		void setImageTextureName(const char *name);
		const char *getImageTextureName() const { return image_texture_name.get(); }
		// the image, or the renderer's white cube
		Texture *getImageTexture() const override;
		void setShadowMask(int mask) { shadow_mask = mask; }
		int getShadowMask() const { return shadow_mask; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		LightOmni *clone() const override;
		LightOmni *copy(LightOmni *light) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		vec3 radius;
		String image_texture_name;
		mutable RenderManagedPtr<Texture> image_texture;
		int shadow_mask;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_OMNI_H__ */
