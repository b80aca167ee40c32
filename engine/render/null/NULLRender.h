/* NULLRender: the renderer root of the do-nothing back end.
 *
 * Lets every renderer path run headless: the state cache only remembers what
 * it is told, the pools hold description-only textures and targets, and
 * sizes are never clamped. The instancing and skinning buffers exist, so the
 * frame renderer can fill them as it would on a device.
 */

#ifndef __VELMORA_NULL_RENDER_H__
#define __VELMORA_NULL_RENDER_H__

#include "render/Render.h"

/*
 */
class NULLRender : public Render {
	public:
		enum {
			NUM_INSTANCES = 32,
			NUM_BONES = 96,
		};
		
		NULLRender();
		~NULLRender() override;
		
		// the viewport follows the window, then the base's frame start
		void beginFrame() override;
		
		int getAPI() const override;
		int getInstancing() const override;
		int getNumInstances() const override;
		int getInstanceUpdate() const override;
		vec4 *getInstanceTransforms() const override;
		int getNumBones() const override;
		int getNumBoneInstances() const override;
		vec4 *getBoneTransforms() const override;
		
		Texture *create_occluder_texture(Image &image) const override;
		Texture *create_environment_texture(Image &image) const override;
		Texture *create_light_noise_texture(Image &image) const override;
		Texture *create_light_vcube_texture(Image &image) const override;
		Texture *create_color_texture(Image &image) const override;
		
		// requests are never clamped
		int get_texture_size(int size) const override;
		int get_texture_width(int width) const override;
		int get_texture_height(int height) const override;
		
		Texture *create_deferred_texture(int width,int height) const override;
		TextureRender *create_deferred_texturerender(int width,int height) const override;
		Texture *create_deferred_sample_texture(int width,int height) const override;
		Texture *create_deferred_light_texture(int width,int height) const override;
		TextureRender *create_deferred_light_texturerender(int width,int height) const override;
		Texture *create_screen_ldr_texture(int width,int height) const override;
		Texture *create_screen_hdr_texture(int width,int height) const override;
		TextureRender *create_screen_texturerender(int width,int height) const override;
		Texture *create_transparent_texture(int width,int height) const override;
		Texture *create_occlusion_texture(int width,int height) const override;
		Texture *create_auxiliary_texture(int width,int height) const override;
		Texture *create_refraction_texture(int width,int height) const override;
		Texture *create_volumetric_texture(int width,int height) const override;
		Texture *create_glow_texture(int width,int height) const override;
		Texture *create_dof_texture(int width,int height) const override;
		Texture *create_hdr_texture(int width,int height) const override;
		TextureRender *create_post_texturerender(int width,int height) const override;
		Texture *create_shadow_depth_omni_texture(int size) const override;
		Texture *create_shadow_depth_proj_texture(int size) const override;
		Texture *create_shadow_depth_world_texture(int size) const override;
		TextureRender *create_shadow_depth_omni_texturerender(int size) const override;
		TextureRender *create_shadow_depth_proj_texturerender(int size) const override;
		TextureRender *create_shadow_depth_world_texturerender(int size) const override;
		Texture *create_shadow_color_omni_texture(int size) const override;
		Texture *create_shadow_color_proj_texture(int size) const override;
		Texture *create_shadow_color_world_texture(int size) const override;
		TextureRender *create_shadow_color_omni_texturerender(int size) const override;
		TextureRender *create_shadow_color_proj_texturerender(int size) const override;
		TextureRender *create_shadow_color_world_texturerender(int size) const override;
		Texture *create_impostor_texture(int size) const override;
		TextureRender *create_impostor_texturerender(int size) const override;
		Texture *create_reflection_2d_texture(int size) const override;
		Texture *create_reflection_cube_texture(int size) const override;
		TextureRender *create_reflection_2d_texturerender(int size) const override;
		TextureRender *create_reflection_cube_texturerender(int size) const override;
		
	private:
		
		// RGBA16F with HDR, else RGBA8
		int get_hdr_format() const;
		// the window's sample count as a target flag
		static int get_multisample_flag();
		
		vec4 *instance_transforms;		// 3 per instance
		vec4 *bone_transforms;			// 2 per bone
};

#endif /* __VELMORA_NULL_RENDER_H__ */
