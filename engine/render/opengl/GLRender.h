/* GLRender: the renderer root of the OpenGL back end.
 *
 * Made once the window's context is current: it reads the OpenGL strings,
 * turns the version and the extension string into fixed capability flags,
 * ends the process when a required extension is missing, keeps the feature
 * toggles in step with their console variables and answers the render
 * target slots of the root with the formats this device handles.
 */

#ifndef __VELMORA_GL_RENDER_H__
#define __VELMORA_GL_RENDER_H__

#include "render/Render.h"

/*
 */
class GLRender : public Render {
	public:
		enum {
			NUM_INSTANCES = 32,
			NUM_BONES = 96,
			NUM_BONE_INSTANCES = 8,
			// the shading language every shader is written for (1.50)
			SHADING_LANGUAGE = 150,
			// the dual-source scattering shader's (3.30)
			SHADING_LANGUAGE_DUAL_SOURCE = 330,
		};
		
		GLRender();
		~GLRender() override;
		
		void destroy() override;
		void beginFrame() override;
		void endFrame() override;
		
		// the window's colour buffer, top row first
		int getScreenshot(Image &image) override;
		
		int getAPI() const override;
		int getInstancing() const override;
		int getReplication() const override;
		int getTransforming() const override;
		int getTessellation() const override;
		int getGeometryShader() const override;
		int getTextureArray() const override;
		int getNumInstances() const override;
		int getInstanceUpdate() const override;
		vec4 *getInstanceTransforms() const override;
		int getNumBones() const override;
		int getNumBoneInstances() const override;
		vec4 *getBoneTransforms() const override;
		int getTextureFlags() const override;
		int getTextureClipmapFlags() const override;
		void getShaderDefines(String &defines) const override;
		void render_restart() override;
		
		// features in use: present and allowed
		int getPseudoInstancing() const { return pseudo_instancing; }
		int getPseudoTransform() const { return pseudo_transform; }
		// dual-source blending also needs the shading language of its shader
		int getARBBlendFuncExtended() const { return has_blend_func_extended && use_blend_func_extended && shading_language >= SHADING_LANGUAGE_DUAL_SOURCE; }
		int getARBUniformBufferObject() const { return has_uniform_buffer_object && use_uniform_buffer_object; }
		int getARBSampleShading() const { return has_sample_shading && use_sample_shading; }
		int getEXTCgShader() const { return has_cg_shader && use_cg_shader; }
		int getARBTextureSnorm() const { return has_texture_snorm && use_texture_snorm; }
		int getARBTextureMultisample() const { return has_texture_multisample && use_texture_multisample; }
		
		// features present
		int hasARBDrawInstanced() const { return has_draw_instanced; }
		int hasARBTransformFeedback() const { return has_transform_feedback; }
		int hasARBDrawElementsBaseVertex() const { return has_draw_elements_base_vertex; }
		int hasARBBlendFuncExtended() const { return has_blend_func_extended; }
		int hasARBUniformBufferObject() const { return has_uniform_buffer_object; }
		int hasARBTessellationShader() const { return has_tessellation_shader; }
		int hasARBGeometryShader4() const { return has_geometry_shader4; }
		int hasARBSampleShading() const { return has_sample_shading; }
		int hasARBGPUShader4() const { return has_gpu_shader4; }
		int hasARBGPUShader5() const { return has_gpu_shader5; }
		int hasEXTCgShader() const { return has_cg_shader; }
		int hasARBTextureRG() const { return has_texture_rg; }
		int hasARBTextureArray() const { return has_texture_array; }
		int hasARBTextureSnorm() const { return has_texture_snorm; }
		int hasARBTextureMultisample() const { return has_texture_multisample; }
		int hasARBTextureCompression() const { return has_texture_compression; }
		int hasARBTextureCompressionRGTC() const { return has_texture_compression_rgtc; }
		int hasARBSeamlessCubeMap() const { return has_seamless_cube_map; }
		
		// implementation limits; 0 when the query failed
		int getMaxTextureSize() const { return max_texture_size; }
		int getMaxTextureUnits() const { return max_texture_units; }
		int getMaxDrawBuffers() const { return max_draw_buffers; }
		int getMaxVertexShaderInstructions() const { return max_vertex_instructions; }
		int getMaxFragmentShaderInstructions() const { return max_fragment_instructions; }
		
		// the RGB10A2 render format is fast enough on these processors
		int hasRGB10A2() const;
		
		// the version and extension checks, for tests of fake strings
		static int require_extension(const char *name,int implied);
		static int has_extension(const char *name,int implied);
		// the context the shaders need, by the version number (major * 10 +
		// minor) and the shading language (major * 100 + minor); a driver
		// without it ends the process, as a missing required extension does
		static int require_compatibility(int version);
		static int require_shading_language(int version);
		// the shading language as major * 100 + minor
		int getShadingLanguage() const { return shading_language; }
		
	protected:
		Texture *create_occluder_texture(Image &image) const override;
		Texture *create_environment_texture(Image &image) const override;
		Texture *create_light_noise_texture(Image &image) const override;
		Texture *create_light_vcube_texture(Image &image) const override;
		Texture *create_color_texture(Image &image) const override;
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
		
		// format rules of the render targets
		int get_color_format() const;
		int get_shadow_color_format() const;
		int get_multisample_texture_flag() const;
		int get_multisample_target_flag() const;
		
		void copy_toggles();
		void save_toggles() const;
		
		int has_draw_instanced;
		int has_transform_feedback;
		int has_draw_elements_base_vertex;
		int has_blend_func_extended;
		int has_uniform_buffer_object;
		int has_tessellation_shader;
		int has_geometry_shader4;
		int has_sample_shading;
		int has_gpu_shader4;
		int has_gpu_shader5;
		int has_cg_shader;
		int has_texture_rg;
		int has_texture_array;
		int has_texture_snorm;
		int has_texture_multisample;
		int has_texture_compression;
		int has_texture_compression_rgtc;
		int has_seamless_cube_map;
		
		int pseudo_instancing;
		int pseudo_transform;
		int use_draw_instanced;
		int use_geometry_replication;
		int use_transform_feedback;
		int use_blend_func_extended;
		int use_uniform_buffer_object;
		int use_tessellation_shader;
		int use_geometry_shader4;
		int use_cg_shader;
		int use_sample_shading;
		int use_texture_array;
		int use_texture_snorm;
		int use_texture_multisample;
		
		vec4 *instance_transforms;
		vec4 *bone_transforms;
		
		int max_texture_size;
		int max_texture_units;
		int max_draw_buffers;
		int max_vertex_instructions;
		int max_fragment_instructions;
		int shading_language;
};

#endif /* __VELMORA_GL_RENDER_H__ */
