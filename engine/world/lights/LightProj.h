/* LightProj: a light projected along the node's -Z through a perspective
 * frustum (field of view, near distance, radius as the far plane), with an
 * optional 2D image.
 */

#ifndef __VELMORA_LIGHT_PROJ_H__
#define __VELMORA_LIGHT_PROJ_H__

#include "world/lights/Light.h"
#include "base/String.h"
#include "math/Mat4.h"
#include "render/RenderManager.h"

/*
 */
class VELMORA_API LightProj : public Light {
	public:
		// sRGB, black border on S, T and R, bilinear, anisotropic
		enum { IMAGE_TEXTURE_FLAGS = 0xA381 };
		
		LightProj();
		LightProj(const vec4 &color,float radius,float fov,const char *name);
		~LightProj() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setFov(float fov);
		float getFov() const { return fov; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		const mat4 &getProjection() const { return projection; }
		
		void setImageTextureName(const char *name);
		const char *getImageTextureName() const { return image_texture_name.get(); }
		// the image, or the renderer's white 2D texture
		Texture *getImageTexture() const override;
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		LightProj *clone() const override;
		LightProj *copy(LightProj *light) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		void update_shape();
		
		float radius;
		float fov;
		float znear;
		mat4 projection;
		String image_texture_name;
		mutable RenderManagedPtr<Texture> image_texture;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_PROJ_H__ */
