/* Render: the renderer root, one per engine (registry slot `engine.render`).
 *
 * Holds everything of the renderer that does not depend on the graphics
 * interface: the render settings of the current world with their bounds and
 * persistence, a copy of the feature console variables, the GPU id, the
 * per-frame counters, the shared and generated textures, the pools of
 * intermediate buffers and the frame lifecycle. A back end derives from it,
 * makes the render-state cache (and the frame renderer) in its constructor and
 * implements the pure creation operations.
 *
 * Sources:
 *   Render.cpp          construction, settings, counters, shared resources, entry points
 *   RenderSettings.cpp  world block, settings files, saved-state block
 *   RenderVariables.cpp console variables, commands and the two reports
 *   RenderGPU.cpp       GPU identification and the shader define list
 *   RenderFrame.cpp     frame start and end, restart, reload, release
 *   RenderPools.cpp     pools of intermediate buffers, fixed light textures, luminance ring
 *   RenderRecords.cpp   reflection records, per-object occlusion queries, impostor atlas
 *   RenderLighting.cpp  environment lighting, colour lookup, light lookup textures
 *   RenderDebug.cpp     texture and occluder displays
 *
 * Main thread only; the root takes no locks.
 */

#ifndef __VELMORA_RENDER_H__
#define __VELMORA_RENDER_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Set.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "math/Mat4.h"

class Xml;
class Stream;
class Image;
class Texture;
class TextureRender;
class RenderState;
class RenderRenderer;
class Mesh;
class MeshDynamic;
class Material;
class Node;
class Query;
class Object;
class ObjectImpostor;

/* GPU ids.
 */
enum {
	GPU_UNKNOWN = 0,
	ATI_UNKNOWN,
	ATI_R100,
	ATI_R200,
	ATI_R300,
	ATI_R400,
	ATI_R500,
	ATI_R600,
	ATI_R700,
	ATI_R800,
	NVIDIA_UNKNOWN,
	NVIDIA_NV10,
	NVIDIA_NV20,
	NVIDIA_NV30,
	NVIDIA_NV40,
	NVIDIA_NV50,
	NVIDIA_NV60,
	NUM_GPU_NAMES,
};

/* Graphics interfaces of the back ends.
 */
enum {
	API_UNKNOWN = 0,
	API_NULL,
	API_OPENGL,
};

/* Values of the feature variables.
 */
enum {
	RENDER_QUALITY_LOW = 0,
	RENDER_QUALITY_MEDIUM,
	RENDER_QUALITY_HIGH,
	RENDER_DOF_DISABLED = 0,
	RENDER_DOF_GAUSSIAN,
	RENDER_DOF_LENS,
	RENDER_HDR_DISABLED = 0,
	RENDER_HDR_LOGARITHMIC,
	RENDER_HDR_QUADRATIC,
};

/*
 */
class Render {
	public:
		
		Render();
		virtual ~Render();
		
		// resets every setting to its default and zeroes the counters
		virtual void clear();
		
		// the video context went away: GPU objects are dropped, settings stay
		virtual void destroy();
		
		virtual void beginFrame();
		virtual void endFrame();
		
		// draws the world for the current camera
		virtual void renderWorld();
		// renders the world into the image (cleared first); width and height must
		// lie within the back end's texture limits
		virtual void renderImage(const mat4 &projection,const mat4 &modelview,Image &image,int width,int height,const char *materials,int floating);
		virtual void renderViewport(const mat4 &projection,const mat4 &modelview,const char *materials,int flags);
		virtual void renderMaterial(const mat4 &projection,const mat4 &modelview,Material *material,Mesh *mesh);
		virtual void renderNode(const mat4 &projection,const mat4 &modelview,Node *node,int flags);
		
		// the base gives a zero-filled 4x4 RGB8 image
		virtual int getScreenshot(Image &image);
		
		virtual int getAPI() const;
		
		virtual int getGPUName() const;
		virtual int getGPUMemory() const;
		virtual int isATI() const;
		virtual int isNVIDIA() const;
		
		// device capabilities
		virtual int getInstancing() const;
		virtual int getReplication() const;
		virtual int getTransforming() const;
		virtual int getTessellation() const;
		virtual int getGeometryShader() const;
		virtual int getTextureArray() const;
		
		// the feature copy, never the console variables
		virtual int getShaders() const;
		virtual int getTextures() const;
		virtual int getStereo() const;
		virtual int getSRGB() const;
		virtual int getDeferred() const;
		virtual int getTranslucent() const;
		virtual int getParallax() const;
		virtual int getImpostor() const;
		virtual int getOcclusion() const;
		virtual int getAuxiliary() const;
		virtual int getReflection() const;
		virtual int getRefraction() const;
		virtual int getScattering() const;
		virtual int getVolumetric() const;
		virtual int getGlow() const;
		virtual int getDOF() const;
		virtual int getHDR() const;
		
		// instancing and skinning limits and buffers
		virtual int getNumInstances() const;
		virtual int getInstanceUpdate() const;
		virtual vec4 *getInstanceTransforms() const;
		virtual int getNumBones() const;
		virtual int getNumBoneInstances() const;
		virtual vec4 *getBoneTransforms() const;
		
		// flag bits added to loaded textures
		virtual int getTextureFlags() const;
		virtual int getTextureFilterFlags() const;
		virtual int getTextureAnisotropyFlags() const;
		virtual int getTextureClipmapFlags() const;
		
		// appends the global shader define list
		virtual void getShaderDefines(String &defines) const;
		
		// console commands
		virtual void render_info() const;
		virtual void render_list() const;
		virtual void render_restart();
		virtual void render_reload();
		
		// textures made from the root's generated images, owned by the root
		virtual Texture *create_occluder_texture(Image &image) const = 0;
		virtual Texture *create_environment_texture(Image &image) const = 0;
		virtual Texture *create_light_noise_texture(Image &image) const = 0;
		virtual Texture *create_light_vcube_texture(Image &image) const = 0;
		virtual Texture *create_color_texture(Image &image) const = 0;
		
		// a requested size clamped to the device's limit
		virtual int get_texture_size(int size) const = 0;
		virtual int get_texture_width(int width) const = 0;
		virtual int get_texture_height(int height) const = 0;
		
		// creation operations of the pools, in pool order
		virtual Texture *create_deferred_texture(int width,int height) const = 0;
		virtual TextureRender *create_deferred_texturerender(int width,int height) const = 0;
		virtual Texture *create_deferred_sample_texture(int width,int height) const = 0;
		virtual Texture *create_deferred_light_texture(int width,int height) const = 0;
		virtual TextureRender *create_deferred_light_texturerender(int width,int height) const = 0;
		virtual Texture *create_screen_ldr_texture(int width,int height) const = 0;
		virtual Texture *create_screen_hdr_texture(int width,int height) const = 0;
		virtual TextureRender *create_screen_texturerender(int width,int height) const = 0;
		virtual Texture *create_transparent_texture(int width,int height) const = 0;
		virtual Texture *create_occlusion_texture(int width,int height) const = 0;
		virtual Texture *create_auxiliary_texture(int width,int height) const = 0;
		virtual Texture *create_refraction_texture(int width,int height) const = 0;
		virtual Texture *create_volumetric_texture(int width,int height) const = 0;
		virtual Texture *create_glow_texture(int width,int height) const = 0;
		virtual Texture *create_dof_texture(int width,int height) const = 0;
		virtual Texture *create_hdr_texture(int width,int height) const = 0;
		virtual TextureRender *create_post_texturerender(int width,int height) const = 0;
		virtual Texture *create_shadow_depth_omni_texture(int size) const = 0;
		virtual Texture *create_shadow_depth_proj_texture(int size) const = 0;
		virtual Texture *create_shadow_depth_world_texture(int size) const = 0;
		virtual TextureRender *create_shadow_depth_omni_texturerender(int size) const = 0;
		virtual TextureRender *create_shadow_depth_proj_texturerender(int size) const = 0;
		virtual TextureRender *create_shadow_depth_world_texturerender(int size) const = 0;
		virtual Texture *create_shadow_color_omni_texture(int size) const = 0;
		virtual Texture *create_shadow_color_proj_texture(int size) const = 0;
		virtual Texture *create_shadow_color_world_texture(int size) const = 0;
		virtual TextureRender *create_shadow_color_omni_texturerender(int size) const = 0;
		virtual TextureRender *create_shadow_color_proj_texturerender(int size) const = 0;
		virtual TextureRender *create_shadow_color_world_texturerender(int size) const = 0;
		virtual Texture *create_impostor_texture(int size) const = 0;
		virtual TextureRender *create_impostor_texturerender(int size) const = 0;
		virtual Texture *create_reflection_2d_texture(int size) const = 0;
		virtual Texture *create_reflection_cube_texture(int size) const = 0;
		virtual TextureRender *create_reflection_2d_texturerender(int size) const = 0;
		virtual TextureRender *create_reflection_cube_texturerender(int size) const = 0;
		
		/////////////////////////////////
		// non-virtual operations
		/////////////////////////////////
		
		RenderState *getState() const { return state; }
		RenderRenderer *getRenderer() const { return renderer; }
		
		// shared meshes and constant textures, made at the frame start
		Mesh *getBoxMesh() const { return box_mesh; }
		Mesh *getSphereMesh() const { return sphere_mesh; }
		Mesh *getDodecahedronMesh() const { return dodecahedron_mesh; }
		Texture *getBlack2DTexture() const { return black_2d_texture; }
		Texture *getBlackCubeTexture() const { return black_cube_texture; }
		Texture *getWhite2DTexture() const { return white_2d_texture; }
		Texture *getWhiteCubeTexture() const { return white_cube_texture; }
		Texture *getGray2DTexture() const { return gray_2d_texture; }
		Texture *getGrayCubeTexture() const { return gray_cube_texture; }
		
		// generated textures, rebuilt only after their inputs changed
		Texture *getEnvironmentTexture();
		Texture *getColorTexture();
		// null below the highest shader quality
		Texture *getLightNoiseTexture();
		Texture *getLightVCubeTexture();
		
		// debug overlays over the finished frame
		void show_textures();
		void show_occluder();
		// a memory size as the texture display labels it: "64.0b", "16.0Mb"
		static String getMemoryLabel(int bytes);
		
		// eye-adaptation blend factor of this frame, 0 to 1
		float getHDRInterpolation() const;
		
		// renderer sections of the on-screen profiler
		void beginProfiler(const char *name,const float *color);
		void endProfiler();
		
		// persistence
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		int loadSettings(const char *name);
		int saveSettings(const char *name) const;
		
		// GPU names
		int get_gpu_name(const char *description) const;
		const char *get_gpu_name(int id) const;
		int is_gpu_name_unknown(int id) const;
		
		// shared resources
		void create_resources();
		void destroy_resources();
		void delete_resources();
		
		// pools: emptied as a whole, with or without the GPU objects
		void create_textures();
		// keep_luminance keeps the adapted HDR luminance: new shaders or
		// textures leave the eye's adaptation as it was
		void delete_textures(int keep_luminance = 0);
		void destroy_textures();
		
		/////////////////////////////////
		// settings
		/////////////////////////////////
		
		void setEnabled(int enabled);
		int isEnabled() const { return enabled; }
		
		void setLightDistance(float distance);
		float getLightDistance() const { return light_distance; }
		void setDecalDistance(float distance);
		float getDecalDistance() const { return decal_distance; }
		void setObjectDistance(float distance);
		float getObjectDistance() const { return object_distance; }
		void setClutterDistance(float distance);
		float getClutterDistance() const { return clutter_distance; }
		void setShadowDistance(float distance);
		float getShadowDistance() const { return shadow_distance; }
		void setReflectionDistance(float distance);
		float getReflectionDistance() const { return reflection_distance; }
		void setImpostorDistance(float distance);
		float getImpostorDistance() const { return impostor_distance; }
		void setImpostorUpdate(int update);
		int getImpostorUpdate() const { return impostor_update; }
		void setImpostorCount(int count);
		int getImpostorCount() const { return impostor_count; }
		
		void setStereoDistance(float distance);
		float getStereoDistance() const { return stereo_distance; }
		void setStereoRadius(float radius);
		float getStereoRadius() const { return stereo_radius; }
		void setStereoOffset(float offset);
		float getStereoOffset() const { return stereo_offset; }
		
		void setTessellationScale(float scale);
		float getTessellationScale() const { return tessellation_scale; }
		void setTessellationFactor(float factor);
		float getTessellationFactor() const { return tessellation_factor; }
		void setTessellationDistance(float distance);
		float getTessellationDistance() const { return tessellation_distance; }
		
		void setAmbientColor(const vec4 &color);
		const vec4 &getAmbientColor() const { return ambient_color; }
		void setReflectionColor(const vec4 &color);
		const vec4 &getReflectionColor() const { return reflection_color; }
		void setBackgroundColor(const vec4 &color);
		const vec4 &getBackgroundColor() const { return background_color; }
		
		// loads and projects the image: 1 on success or for an empty name;
		// 0 empties the name and zeroes the coefficients
		int setEnvironmentTextureName(const char *name);
		const char *getEnvironmentTextureName() const { return environment_texture_name.get(); }
		// nine coefficients, null for zeros; changes under 1e-6 are ignored
		void setEnvironmentCoefficients(const vec3 *coefficients);
		const vec3 *getEnvironmentCoefficients() const { return environment_coefficients; }
		void setEnvironmentExposure(float exposure);
		float getEnvironmentExposure() const { return environment_exposure; }
		
		void setOcclusionRadius(float radius);
		float getOcclusionRadius() const { return occlusion_radius; }
		void setOcclusionNormal(float normal);
		float getOcclusionNormal() const { return occlusion_normal; }
		void setOcclusionThreshold(float threshold);
		float getOcclusionThreshold() const { return occlusion_threshold; }
		void setOcclusionAmbient(float ambient);
		float getOcclusionAmbient() const { return occlusion_ambient; }
		void setOcclusionPower(float power);
		float getOcclusionPower() const { return occlusion_power; }
		
		void setScatteringSunColor(const vec4 &color);
		const vec4 &getScatteringSunColor() const { return scattering_sun_color; }
		void setScatteringRayColor(const vec4 &color);
		const vec4 &getScatteringRayColor() const { return scattering_ray_color; }
		void setScatteringMieColor(const vec4 &color);
		const vec4 &getScatteringMieColor() const { return scattering_mie_color; }
		void setScatteringInnerAngle(float angle);
		float getScatteringInnerAngle() const { return scattering_inner_angle; }
		void setScatteringOuterAngle(float angle);
		float getScatteringOuterAngle() const { return scattering_outer_angle; }
		void setScatteringRefractive(float refractive);
		float getScatteringRefractive() const { return scattering_refractive; }
		void setScatteringDensity(float density);
		float getScatteringDensity() const { return scattering_density; }
		void setScatteringDepolarization(float depolarization);
		float getScatteringDepolarization() const { return scattering_depolarization; }
		void setScatteringTurbidity(float turbidity);
		float getScatteringTurbidity() const { return scattering_turbidity; }
		void setScatteringGround(float ground);
		float getScatteringGround() const { return scattering_ground; }
		void setScatteringAreal(float areal);
		float getScatteringAreal() const { return scattering_areal; }
		void setScatteringRayHeight(float height);
		float getScatteringRayHeight() const { return scattering_ray_height; }
		void setScatteringMieHeight(float height);
		float getScatteringMieHeight() const { return scattering_mie_height; }
		void setScatteringGreenstein(float greenstein);
		float getScatteringGreenstein() const { return scattering_greenstein; }
		void setScatteringThreshold(float threshold);
		float getScatteringThreshold() const { return scattering_threshold; }
		void setScatteringEnergy(float energy);
		float getScatteringEnergy() const { return scattering_energy; }
		void setScatteringPower(float power);
		float getScatteringPower() const { return scattering_power; }
		void setScatteringSun(float sun);
		float getScatteringSun() const { return scattering_sun; }
		void setScatteringRay(float ray);
		float getScatteringRay() const { return scattering_ray; }
		void setScatteringMie(float mie);
		float getScatteringMie() const { return scattering_mie; }
		
		void setVolumetricExposure(float exposure);
		float getVolumetricExposure() const { return volumetric_exposure; }
		void setVolumetricLength(float length);
		float getVolumetricLength() const { return volumetric_length; }
		
		void setGlowThreshold(float threshold);
		float getGlowThreshold() const { return glow_threshold; }
		void setGlowMultiplier(float multiplier);
		float getGlowMultiplier() const { return glow_multiplier; }
		
		void setDOFFocalDistance(float distance);
		float getDOFFocalDistance() const { return dof_focal_distance; }
		void setDOFFocalRange(float range);
		float getDOFFocalRange() const { return dof_focal_range; }
		void setDOFBlurRange(float range);
		float getDOFBlurRange() const { return dof_blur_range; }
		void setDOFBlurRadius(float radius);
		float getDOFBlurRadius() const { return dof_blur_radius; }
		
		void setHDRExposure(float exposure);
		float getHDRExposure() const { return hdr_exposure; }
		void setHDRAdaptation(float adaptation);
		float getHDRAdaptation() const { return hdr_adaptation; }
		void setHDRMinLuminance(float luminance);
		float getHDRMinLuminance() const { return hdr_min_luminance; }
		void setHDRMaxLuminance(float luminance);
		float getHDRMaxLuminance() const { return hdr_max_luminance; }
		void setHDRThreshold(float threshold);
		float getHDRThreshold() const { return hdr_threshold; }
		void setHDRLensEnabled(int enabled);
		int isHDRLensEnabled() const { return hdr_lens_enabled; }
		void setHDRLensColor(const vec4 &color);
		const vec4 &getHDRLensColor() const { return hdr_lens_color; }
		void setHDRLensThreshold(float threshold);
		float getHDRLensThreshold() const { return hdr_lens_threshold; }
		void setHDRShaftEnabled(int enabled);
		int isHDRShaftEnabled() const { return hdr_shaft_enabled; }
		void setHDRShaftColor(const vec4 &color);
		const vec4 &getHDRShaftColor() const { return hdr_shaft_color; }
		void setHDRShaftLength(float length);
		float getHDRShaftLength() const { return hdr_shaft_length; }
		void setHDRShaftThreshold(float threshold);
		float getHDRShaftThreshold() const { return hdr_shaft_threshold; }
		void setHDRCrossEnabled(int enabled);
		int isHDRCrossEnabled() const { return hdr_cross_enabled; }
		void setHDRCrossColor(const vec4 &color);
		const vec4 &getHDRCrossColor() const { return hdr_cross_color; }
		void setHDRCrossShafts(int shafts);
		int getHDRCrossShafts() const { return hdr_cross_shafts; }
		void setHDRCrossLength(float length);
		float getHDRCrossLength() const { return hdr_cross_length; }
		void setHDRCrossAngle(float angle);
		float getHDRCrossAngle() const { return hdr_cross_angle; }
		void setHDRCrossThreshold(float threshold);
		float getHDRCrossThreshold() const { return hdr_cross_threshold; }
		
		// each colour setter marks the colour lookup stale, changed value or not
		void setColorBrightness(float brightness);
		float getColorBrightness() const { return color_brightness; }
		void setColorContrast(float contrast);
		float getColorContrast() const { return color_contrast; }
		void setColorSaturation(float saturation);
		float getColorSaturation() const { return color_saturation; }
		void setColorGamma(float gamma);
		float getColorGamma() const { return color_gamma; }
		// loads a 3D lookup image in an 8-bit raw format: 1 on success or for
		// an empty name; 0 empties the name
		int setColorTextureName(const char *name);
		const char *getColorTextureName() const { return color_texture_name.get(); }
		
		void setComposite(const char *name);
		const char *getComposite() const { return composite.get(); }
		void setMaterials(const char *names);
		const char *getMaterials() const { return materials.get(); }
		
		void setFadeColor(float color);
		float getFadeColor() const { return fade_color; }
		
		/////////////////////////////////
		// per-frame counters
		/////////////////////////////////
		
		void addLights(int num) { num_lights += num; }
		void addShadows(int num) { num_shadows += num; }
		void addReflections(int num) { num_reflections += num; }
		void addShaders(int num) { num_shaders += num; }
		void addMaterials(int num) { num_materials += num; }
		void addTriangles(int num) { num_triangles += num; }
		void addPrimitives(int num) { num_primitives += num; }
		void addSurfaces(int num) { num_surfaces += num; }
		void addDecals(int num) { num_decals += num; }
		void addImpostors(int num) { num_impostors += num; }
		void addDips(int num) { num_dips += num; }
		int getNumLights() const { return num_lights; }
		int getNumShadows() const { return num_shadows; }
		int getNumReflections() const { return num_reflections; }
		int getNumShaders() const { return num_shaders; }
		int getNumMaterials() const { return num_materials; }
		int getNumTriangles() const { return num_triangles; }
		int getNumPrimitives() const { return num_primitives; }
		int getNumSurfaces() const { return num_surfaces; }
		int getNumDecals() const { return num_decals; }
		int getNumImpostors() const { return num_impostors; }
		int getNumDips() const { return num_dips; }
		
		/////////////////////////////////
		// pools
		/////////////////////////////////
		
		enum {
			NUM_POOLS = 35,
		};
		
		// label, element count and summed bytes of one pool in report order
		static const char *getPoolName(int num);
		int getPoolSize(int num) const;
		long long getPoolMemory(int num) const;
		
		// a buffer of exactly the (clamped) size that nobody took this frame;
		// owned by the root, free again at the frame end
		Texture *getDeferredTexture(int width,int height);
		TextureRender *getDeferredTextureRender(int width,int height);
		Texture *getDeferredSampleTexture(int width,int height);
		Texture *getDeferredLightTexture(int width,int height);
		TextureRender *getDeferredLightTextureRender(int width,int height);
		Texture *getScreenLDRTexture(int width,int height);
		Texture *getScreenHDRTexture(int width,int height);
		TextureRender *getScreenTextureRender(int width,int height);
		Texture *getTransparentTexture(int width,int height);
		Texture *getOcclusionTexture(int width,int height);
		Texture *getAuxiliaryTexture(int width,int height);
		Texture *getRefractionTexture(int width,int height);
		Texture *getVolumetricTexture(int width,int height);
		Texture *getGlowTexture(int width,int height);
		Texture *getDOFTexture(int width,int height);
		Texture *getHDRTexture(int width,int height);
		TextureRender *getPostTextureRender(int width,int height);
		Texture *getShadowDepthOmniTexture(int size);
		Texture *getShadowDepthProjTexture(int size);
		Texture *getShadowDepthWorldTexture(int size);
		// square targets of the texture's width
		TextureRender *getShadowDepthOmniTextureRender(Texture *texture);
		TextureRender *getShadowDepthProjTextureRender(Texture *texture);
		TextureRender *getShadowDepthWorldTextureRender(Texture *texture);
		Texture *getShadowColorOmniTexture(int size);
		Texture *getShadowColorProjTexture(int size);
		Texture *getShadowColorWorldTexture(int size);
		TextureRender *getShadowColorOmniTextureRender(Texture *texture);
		TextureRender *getShadowColorProjTextureRender(Texture *texture);
		TextureRender *getShadowColorWorldTextureRender(Texture *texture);
		Texture *getReflection2DTexture(int size);
		Texture *getReflectionCubeTexture(int size);
		TextureRender *getReflection2DTextureRender(Texture *texture);
		TextureRender *getReflectionCubeTextureRender(Texture *texture);
		
		// give a buffer back before the frame ends; nothing when it is not taken
		virtual void releaseTexture(Texture *texture);
		virtual void releaseTextureRender(TextureRender *texture_render);
		
		// shadow-map sizes for a light's setting, -1 for the default
		int getShadowOmniSize(int size) const;
		int getShadowProjSize(int size) const;
		int getShadowWorldSize(int size) const;
		
		// 4x4 stand-ins for the shadow maps of a light without shadows
		Texture *getLightDepthOmniTexture();
		Texture *getLightDepthProjTexture();
		Texture *getLightDepthWorldTexture();
		Texture *getLightColorOmniTexture();
		Texture *getLightColorProjTexture();
		Texture *getLightColorWorldTexture();
		// by render pass: light_omni, light_proj, light_world; null for others
		Texture *getLightDepthTexture(int pass);
		Texture *getLightColorTexture(int pass);
		
		// eye adaptation: this frame's luminance, and the one of three frames ago
		Texture *getHDRFirstTexture(int width,int height);
		Texture *getHDRLastTexture(int width,int height);
		
		// every mip level painted in a colour of its own
		Texture *getMipmap2DTexture(int width,int height);
		
		// reflection records: writers stamp the frame, readers give the
		// defaults for a texture without a record
		void setReflectionPostTexture(Texture *texture,Texture *post_texture);
		void setReflectionTransform(Texture *texture,const mat4 &transform);
		void setReflectionCenter(Texture *texture,const vec3 &center);
		void setReflectionRadius(Texture *texture,float radius);
		void setReflectionFace(Texture *texture,int face);
		Texture *getReflectionPostTexture(Texture *texture) const;
		const mat4 &getReflectionTransform(Texture *texture) const;
		const vec3 &getReflectionCenter(Texture *texture) const;
		float getReflectionRadius(Texture *texture) const;
		int getReflectionFace(Texture *texture) const;
		// a live record written within the last 63 frames
		int isReflectionTexture(Texture *texture) const;
		void releaseReflectionTexture(Texture *texture);
		
		// per-object occlusion queries: one enters each test, one leaves each read
		Query *getQuery(Object *object);
		int isQueryCompleted(Object *object);
		// 1 (visible) without a pending query
		int getQueryResult(Object *object);
		// the object goes: its queries return to the free list
		void releaseQuery(Object *object);
		// the mesh of the query pass, made at the frame start or on first use
		MeshDynamic *getQueryMesh();
		int getNumQueries() const { return all_queries.size(); }
		int getNumFreeQueries() const { return free_queries.size(); }
		void delete_queries();
		void destroy_queries();
		
		// impostor atlases: a tile for an on-screen size, or none
		void setImpostorTexture(ObjectImpostor *impostor,int size);
		void releaseImpostorTexture(ObjectImpostor *impostor);
		int getNumImpostorTextures() const { return impostors.size(); }
		Texture *getImpostorTexture(int num);
		TextureRender *getImpostorTextureRender(int num);
		int getImpostorTextureTile(int num) const;
		int getImpostorTextureSize(int num) const;
		
		// frames since a stamp, across the counter's wrap; a stamp of -1 is
		// older than any other
		static int getFrameAge(int frame);
		
		// the records
		struct RenderReflection {
			RenderReflection();
			void clear();
			Texture *post_texture;
			mat4 transform;
			vec3 center;
			float radius;
			int face;
			int frame;
		};
		struct RenderQuery {
			RenderQuery() : frame(-1) { }
			Vector<Query*> queries;		// pending, oldest first
			int frame;
		};
		
		struct RenderImpostor {
			RenderImpostor() : tiles(0), size(0) { }
			Set<ObjectImpostor*> impostors;
			Vector<int> positions;		// free tiles, used as a stack
			int tiles;					// per side
			int size;					// pixels per tile
		};
		
	protected:
		
		// pool search (no creation) and search-or-create by the creation slot;
		// a recording back end watches the searches
		virtual Texture *get_texture(int width,int height,Vector<Texture*> &pool);
		virtual TextureRender *get_texturerender(int width,int height,Vector<TextureRender*> &pool);
		Texture *get_texture(int width,int height,Vector<Texture*> &pool,Texture *(Render::*create)(int,int) const);
		Texture *get_texture(int size,Vector<Texture*> &pool,Texture *(Render::*create)(int) const);
		TextureRender *get_texturerender(int width,int height,Vector<TextureRender*> &pool,TextureRender *(Render::*create)(int,int) const);
		TextureRender *get_texturerender(int size,Vector<TextureRender*> &pool,TextureRender *(Render::*create)(int) const);
		
		// the screen-sized buffers no frame asks for any more go (frame end)
		void drop_idle_textures();
		
		// makes and clears one fixed light texture
		Texture *create_light_texture(Texture *(Render::*create)(int) const,TextureRender *(Render::*target)(Texture*),int depth,int layers);
		
		RenderReflection &get_reflection(Texture *texture);
		
		// the frame end's visits
		void update_reflections();
		void update_queries();
		// builds the three atlases for the window height
		void create_impostors();
		// gives an impostor's tile back to its atlas
		void release_impostor(ObjectImpostor *impostor);
		
		// the pool release of destroy_queries() and delete_queries()
		void release_queries(int destroy);
		
		// the nine coefficients of a cube image
		static void project_environment(const Image &image,vec3 *coefficients);
		
		// the settings files without the world test; the tests reach it
		int load_settings(const char *name);
		int save_settings(const char *name) const;
		
		// zeroes the 11 counters
		void clear_counters();
		
		// the camera of renderViewport, renderMaterial and renderNode
		void set_camera(const mat4 &projection,const mat4 &modelview);
		
		// the shared resource release of destroy_resources() and delete_resources()
		void release_resources(int destroy);
		// the pool release of destroy_textures() and delete_textures()
		void release_textures(int destroy,int keep_luminance = 0);
		
		// one key of the world block, in read and write order
		struct SettingKey;
		static const SettingKey setting_keys[];
		
		// one pool of the report table
		struct PoolInfo {
			const char *name;
			Vector<Texture*> Render::*textures;
			Vector<TextureRender*> Render::*texturerenders;
		};
		static const PoolInfo pool_info[NUM_POOLS];
		
		int gpu_name;
		int gpu_memory;
		
		// the feature copy
		signed char stereo;
		signed char srgb;
		signed char shaders;
		signed char textures;
		signed char deferred;
		signed char translucent;
		signed char parallax;
		signed char impostor;
		signed char occlusion;
		signed char auxiliary;
		signed char reflection;
		signed char refraction;
		signed char scattering;
		signed char volumetric;
		signed char glow;
		signed char dof;
		signed char hdr;
		
		int enabled;
		
		RenderState *state;
		RenderRenderer *renderer;
		
		// settings, in table order
		float light_distance;
		float decal_distance;
		float object_distance;
		float clutter_distance;
		float shadow_distance;
		float reflection_distance;
		float impostor_distance;
		int impostor_update;
		int impostor_count;
		float stereo_distance;
		float stereo_radius;
		float stereo_offset;
		float tessellation_scale;
		float tessellation_factor;
		float tessellation_distance;
		vec4 ambient_color;
		vec4 reflection_color;
		vec4 background_color;
		String environment_texture_name;
		vec3 environment_coefficients[9];
		float environment_exposure;
		int environment_changed;
		float occlusion_radius;
		float occlusion_normal;
		float occlusion_threshold;
		float occlusion_ambient;
		float occlusion_power;
		vec4 scattering_sun_color;
		vec4 scattering_ray_color;
		vec4 scattering_mie_color;
		float scattering_inner_angle;
		float scattering_outer_angle;
		float scattering_refractive;
		float scattering_density;
		float scattering_depolarization;
		float scattering_turbidity;
		float scattering_ground;
		float scattering_areal;
		float scattering_ray_height;
		float scattering_mie_height;
		float scattering_greenstein;
		float scattering_threshold;
		float scattering_energy;
		float scattering_power;
		float scattering_sun;
		float scattering_ray;
		float scattering_mie;
		float volumetric_exposure;
		float volumetric_length;
		float glow_threshold;
		float glow_multiplier;
		float dof_focal_distance;
		float dof_focal_range;
		float dof_blur_range;
		float dof_blur_radius;
		float hdr_exposure;
		float hdr_adaptation;
		float hdr_min_luminance;
		float hdr_max_luminance;
		float hdr_threshold;
		int hdr_lens_enabled;
		vec4 hdr_lens_color;
		float hdr_lens_threshold;
		int hdr_shaft_enabled;
		vec4 hdr_shaft_color;
		float hdr_shaft_length;
		float hdr_shaft_threshold;
		int hdr_cross_enabled;
		vec4 hdr_cross_color;
		int hdr_cross_shafts;
		float hdr_cross_length;
		float hdr_cross_angle;
		float hdr_cross_threshold;
		float color_brightness;
		float color_contrast;
		float color_saturation;
		float color_gamma;
		String color_texture_name;
		Image *color_image;
		int color_changed;
		String composite;
		String materials;
		float fade_color;
		
		// shared meshes
		Mesh *box_mesh;
		Mesh *sphere_mesh;
		Mesh *dodecahedron_mesh;
		
		// constant textures
		Texture *black_2d_texture;
		Texture *black_cube_texture;
		Texture *white_2d_texture;
		Texture *white_cube_texture;
		Texture *gray_2d_texture;
		Texture *gray_cube_texture;
		
		// generated textures
		Texture *occluder_texture;
		Texture *environment_texture;
		Texture *light_depth_omni_texture;
		Texture *light_depth_proj_texture;
		Texture *light_depth_world_texture;
		Texture *light_color_omni_texture;
		Texture *light_color_proj_texture;
		Texture *light_color_world_texture;
		Texture *light_noise_texture;
		Texture *light_vcube_texture;
		Texture *color_texture;
		Vector<Texture*> mipmap_textures;
		
		// pools, in report order
		Vector<Texture*> deferred_textures;
		Vector<TextureRender*> deferred_texturerenders;
		Vector<Texture*> deferred_sample_textures;
		Vector<Texture*> deferred_light_textures;
		Vector<TextureRender*> deferred_light_texturerenders;
		Vector<Texture*> screen_ldr_textures;
		Vector<Texture*> screen_hdr_textures;
		Vector<TextureRender*> screen_texturerenders;
		Vector<Texture*> transparent_textures;
		Vector<Texture*> occlusion_textures;
		Vector<Texture*> auxiliary_textures;
		Vector<Texture*> refraction_textures;
		Vector<Texture*> volumetric_textures;
		Vector<Texture*> glow_textures;
		Vector<Texture*> dof_textures;
		Vector<Texture*> hdr_textures;
		Vector<Vector<Texture*> > hdr_luminance_textures;
		Vector<TextureRender*> post_texturerenders;
		Vector<Texture*> shadow_depth_omni_textures;
		Vector<Texture*> shadow_depth_proj_textures;
		Vector<Texture*> shadow_depth_world_textures;
		Vector<TextureRender*> shadow_depth_omni_texturerenders;
		Vector<TextureRender*> shadow_depth_proj_texturerenders;
		Vector<TextureRender*> shadow_depth_world_texturerenders;
		Vector<Texture*> shadow_color_omni_textures;
		Vector<Texture*> shadow_color_proj_textures;
		Vector<Texture*> shadow_color_world_textures;
		Vector<TextureRender*> shadow_color_omni_texturerenders;
		Vector<TextureRender*> shadow_color_proj_texturerenders;
		Vector<TextureRender*> shadow_color_world_texturerenders;
		Vector<Texture*> impostor_textures;
		Vector<TextureRender*> impostor_texturerenders;
		Vector<Texture*> reflection_2d_textures;
		Vector<Texture*> reflection_cube_textures;
		Vector<TextureRender*> reflection_2d_texturerenders;
		Vector<TextureRender*> reflection_cube_texturerenders;
		
		// reflection maps outlive their frame
		Map<Texture*,RenderReflection> reflections;
		
		// handed out since the frame began, not owned
		Vector<Texture*> taken_textures;
		Vector<TextureRender*> taken_texturerenders;
		
		// the frame end count at each pooled buffer's last taking, the count,
		// the window's size at the last frame end and the frame ends left
		// that drop what their frame did not take
		Map<const void*,unsigned int> pool_frames;
		unsigned int pool_frame;
		int pool_width;
		int pool_height;
		int pool_resized;
		
		// query records; all_queries owns every query made
		Map<Object*,RenderQuery> queries;
		Vector<Query*> all_queries;
		Vector<Query*> free_queries;
		
		// atlas records, element i with impostor pool element i
		Vector<RenderImpostor> impostors;
		
		// made at the frame start or on first use
		MeshDynamic *query_mesh;
		
		// per-frame counters
		int num_lights;
		int num_shadows;
		int num_reflections;
		int num_shaders;
		int num_materials;
		int num_triangles;
		int num_primitives;
		int num_surfaces;
		int num_decals;
		int num_impostors;
		int num_dips;
		
	private:
		Render(const Render&) = delete;
		Render &operator=(const Render&) = delete;
};

#endif /* __VELMORA_RENDER_H__ */
