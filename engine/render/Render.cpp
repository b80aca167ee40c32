/* Render: construction, settings, capabilities, shared resources and the
 * render entry points.
 *
 * A frame without a camera clears to the background colour.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/SystemInfo.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "gui/Profiler.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"

/* A NaN (from a saved state or a script) takes the lower bound, so that no
 * bounded setting can hold one.
 */
static float bound_min(float value,float min) {
	return (value >= min) ? value : min;
}

static float bound_range(float value,float min,float max) {
	if(!(value >= min)) value = min;
	if(value > max) value = max;
	return value;
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Render::Render() {
	
	ambient_color = vec4(0.0f,0.0f,0.0f,1.0f);
	reflection_color = vec4(0.0f,0.0f,0.0f,1.0f);
	background_color = vec4(0.0f,0.0f,0.0f,1.0f);
	scattering_sun_color = vec4(0.0f,0.0f,0.0f,1.0f);
	scattering_ray_color = vec4(0.0f,0.0f,0.0f,1.0f);
	scattering_mie_color = vec4(0.0f,0.0f,0.0f,1.0f);
	hdr_lens_color = vec4(0.0f,0.0f,0.0f,1.0f);
	hdr_shaft_color = vec4(0.0f,0.0f,0.0f,1.0f);
	hdr_cross_color = vec4(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < 9; i++) environment_coefficients[i] = vec3(0.0f);
	
	Log::message("---- Render ----\n");
	
	gpu_name = get_gpu_name(SystemInfo::getGPUInfo());
	gpu_memory = SystemInfo::getGPUMemory();
	
	state = nullptr;
	renderer = nullptr;
	color_image = nullptr;
	pool_frame = 0;
	pool_width = -1;
	pool_height = -1;
	pool_resized = 0;
	environment_changed = 1;
	color_changed = 1;
	
	box_mesh = nullptr;
	sphere_mesh = nullptr;
	dodecahedron_mesh = nullptr;
	black_2d_texture = nullptr;
	black_cube_texture = nullptr;
	white_2d_texture = nullptr;
	white_cube_texture = nullptr;
	gray_2d_texture = nullptr;
	gray_cube_texture = nullptr;
	
	occluder_texture = nullptr;
	environment_texture = nullptr;
	light_depth_omni_texture = nullptr;
	light_depth_proj_texture = nullptr;
	light_depth_world_texture = nullptr;
	light_color_omni_texture = nullptr;
	light_color_proj_texture = nullptr;
	light_color_world_texture = nullptr;
	light_noise_texture = nullptr;
	light_vcube_texture = nullptr;
	color_texture = nullptr;
	query_mesh = nullptr;
	
	// the setters below compare against the stored values
	environment_exposure = 1.0f;
	hdr_min_luminance = -10.0f;
	hdr_max_luminance = 10.0f;
	
	clear();
	
	// the feature copy starts from the user's values
	stereo = (signed char)render_stereo.get();
	srgb = (signed char)render_srgb.get();
	shaders = (signed char)render_shaders.get();
	textures = (signed char)render_textures.get();
	deferred = (signed char)render_deferred.get();
	translucent = (signed char)render_translucent.get();
	parallax = (signed char)render_parallax.get();
	impostor = (signed char)render_impostor.get();
	occlusion = (signed char)render_occlusion.get();
	auxiliary = (signed char)render_auxiliary.get();
	reflection = (signed char)render_reflection.get();
	refraction = (signed char)render_refraction.get();
	scattering = (signed char)render_scattering.get();
	volumetric = (signed char)render_volumetric.get();
	glow = (signed char)render_glow.get();
	dof = (signed char)render_dof.get();
	hdr = (signed char)render_hdr.get();
	
	Console *console = engine.console;
	if(console) {
		console->addCommand("render_info","print render information",new ConsoleCommand_Const<Render>(this,&Render::render_info));
		console->addCommand("render_list","print render textures",new ConsoleCommand_Const<Render>(this,&Render::render_list));
		console->addCommand("render_restart","restart render",new ConsoleCommand_<Render>(this,&Render::render_restart));
		console->addCommand("render_reload","reload render",new ConsoleCommand_<Render>(this,&Render::render_reload));
	}
}

/* The feature copy goes back into the variables first, so that the
 * configuration keeps what the back end accepted.
 */
Render::~Render() {
	
	render_shaders.set(shaders);
	render_textures.set(textures);
	render_stereo.set(stereo);
	render_srgb.set(srgb);
	render_deferred.set(deferred);
	render_translucent.set(translucent);
	render_parallax.set(parallax);
	render_impostor.set(impostor);
	render_occlusion.set(occlusion);
	render_auxiliary.set(auxiliary);
	render_reflection.set(reflection);
	render_refraction.set(refraction);
	render_scattering.set(scattering);
	render_volumetric.set(volumetric);
	render_glow.set(glow);
	render_dof.set(dof);
	render_hdr.set(hdr);
	
	// the commands point at this object
	Console *console = engine.console;
	if(console) {
		static const char *const commands[] = { "render_info", "render_list", "render_restart", "render_reload" };
		for(int i = 0; i < 4; i++) {
			if(console->isCommand(commands[i])) console->removeCommand(commands[i]);
		}
	}
	
	// the frame renderer may read the state cache while it goes
	delete renderer;
	renderer = nullptr;
	delete state;
	state = nullptr;
	
	delete_resources();
	delete_textures();
	delete_queries();
	
	if(engine.render == this) engine.render = nullptr;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/* Every setter runs, so bounds, change marks and image loading apply.
 */
void Render::clear() {
	setEnabled(1);
	setLightDistance(1e8f);
	setDecalDistance(1e8f);
	setObjectDistance(1e8f);
	setClutterDistance(1e8f);
	setShadowDistance(1e8f);
	setReflectionDistance(1e8f);
	setImpostorDistance(1e8f);
	setImpostorUpdate(2);
	setImpostorCount(8);
	setStereoDistance(10.0f);
	setStereoRadius(0.1f);
	setStereoOffset(1.0f);
	setTessellationScale(1.0f);
	setTessellationFactor(1.0f);
	setTessellationDistance(1.0f);
	setAmbientColor(vec4(0.0f,0.0f,0.0f,1.0f));
	setReflectionColor(vec4(1.0f,1.0f,1.0f,1.0f));
	setBackgroundColor(vec4(0.0f,0.0f,0.0f,1.0f));
	setEnvironmentTextureName("");
	vec3 zero[9];
	setEnvironmentCoefficients(zero);
	setEnvironmentExposure(1.0f);
	setOcclusionRadius(1.0f);
	setOcclusionNormal(0.25f);
	setOcclusionThreshold(1.0f);
	setOcclusionAmbient(0.0f);
	setOcclusionPower(1.0f);
	setScatteringSunColor(vec4(1.0f,1.0f,1.0f,1.0f));
	setScatteringRayColor(vec4(1.0f,1.0f,1.0f,1.0f));
	setScatteringMieColor(vec4(1.0f,1.0f,1.0f,1.0f));
	setScatteringInnerAngle(1.0f);
	setScatteringOuterAngle(2.0f);
	setScatteringRefractive(1.0f);
	setScatteringDensity(1.0f);
	setScatteringDepolarization(1.0f);
	setScatteringTurbidity(1.0f);
	setScatteringGround(0.0f);
	setScatteringAreal(1.0f);
	setScatteringRayHeight(1e8f);
	setScatteringMieHeight(1e8f);
	setScatteringGreenstein(0.5f);
	setScatteringThreshold(1.0f);
	setScatteringEnergy(0.0f);
	setScatteringPower(1.0f);
	setScatteringSun(1.0f);
	setScatteringRay(1.0f);
	setScatteringMie(1.0f);
	setVolumetricExposure(0.5f);
	setVolumetricLength(0.5f);
	setGlowThreshold(0.1f);
	setGlowMultiplier(1.0f);
	setDOFFocalDistance(100.0f);
	setDOFFocalRange(50.0f);
	setDOFBlurRange(50.0f);
	setDOFBlurRadius(1.0f);
	setHDRExposure(0.15f);
	setHDRAdaptation(1.5f);
	setHDRMinLuminance(-10.0f);
	setHDRMaxLuminance(10.0f);
	setHDRThreshold(1.0f);
	setHDRLensEnabled(0);
	setHDRLensColor(vec4(0.0f,0.0f,0.0f,1.0f));
	setHDRLensThreshold(0.0f);
	setHDRShaftEnabled(0);
	setHDRShaftColor(vec4(0.0f,0.0f,0.0f,1.0f));
	setHDRShaftLength(0.5f);
	setHDRShaftThreshold(0.0f);
	setHDRCrossEnabled(0);
	setHDRCrossColor(vec4(0.0f,0.0f,0.0f,1.0f));
	setHDRCrossShafts(4);
	setHDRCrossLength(0.2f);
	setHDRCrossAngle(45.0f);
	setHDRCrossThreshold(0.0f);
	setColorBrightness(0.0f);
	setColorContrast(0.0f);
	setColorSaturation(1.0f);
	setColorGamma(1.0f);
	setColorTextureName("");
	setComposite("");
	setMaterials("");
	setFadeColor(0.0f);
	clear_counters();
}

/*
 */
void Render::setEnabled(int e) { enabled = e; }
void Render::setLightDistance(float distance) { light_distance = distance; }
void Render::setDecalDistance(float distance) { decal_distance = distance; }
void Render::setObjectDistance(float distance) { object_distance = distance; }
void Render::setClutterDistance(float distance) { clutter_distance = distance; }
void Render::setShadowDistance(float distance) { shadow_distance = distance; }
void Render::setReflectionDistance(float distance) { reflection_distance = distance; }
void Render::setImpostorDistance(float distance) { impostor_distance = distance; }
void Render::setImpostorUpdate(int update) { impostor_update = (update < 1) ? 1 : update; }
void Render::setImpostorCount(int count) { impostor_count = (count < 1) ? 1 : count; }

void Render::setStereoDistance(float distance) { stereo_distance = distance; }
void Render::setStereoRadius(float radius) { stereo_radius = bound_min(radius,0.0f); }
void Render::setStereoOffset(float offset) { stereo_offset = bound_min(offset,0.0f); }

void Render::setTessellationScale(float scale) { tessellation_scale = bound_min(scale,0.0f); }
void Render::setTessellationFactor(float factor) { tessellation_factor = bound_min(factor,0.0f); }
void Render::setTessellationDistance(float distance) { tessellation_distance = bound_min(distance,0.0f); }

void Render::setAmbientColor(const vec4 &color) { ambient_color = color; }
void Render::setReflectionColor(const vec4 &color) { reflection_color = color; }
void Render::setBackgroundColor(const vec4 &color) { background_color = color; }

void Render::setEnvironmentExposure(float exposure) {
	exposure = bound_min(exposure,0.0f);
	if(exposure != environment_exposure) environment_changed = 1;
	environment_exposure = exposure;
}

void Render::setOcclusionRadius(float radius) { occlusion_radius = bound_min(radius,0.0f); }
void Render::setOcclusionNormal(float normal) { occlusion_normal = bound_range(normal,0.0f,1.0f); }
void Render::setOcclusionThreshold(float threshold) { occlusion_threshold = bound_min(threshold,0.0f); }
void Render::setOcclusionAmbient(float ambient) { occlusion_ambient = bound_range(ambient,0.0f,1.0f); }
void Render::setOcclusionPower(float power) { occlusion_power = bound_min(power,0.0f); }

static vec4 bound_color(const vec4 &color) {
	return vec4(bound_min(color.x,0.0f),bound_min(color.y,0.0f),bound_min(color.z,0.0f),bound_min(color.w,0.0f));
}

void Render::setScatteringSunColor(const vec4 &color) { scattering_sun_color = bound_color(color); }
void Render::setScatteringRayColor(const vec4 &color) { scattering_ray_color = bound_color(color); }
void Render::setScatteringMieColor(const vec4 &color) { scattering_mie_color = bound_color(color); }
void Render::setScatteringInnerAngle(float angle) { scattering_inner_angle = bound_range(angle,0.0f,180.0f); }
void Render::setScatteringOuterAngle(float angle) { scattering_outer_angle = bound_range(angle,0.0f,180.0f); }
void Render::setScatteringRefractive(float refractive) { scattering_refractive = bound_min(refractive,0.0f); }
void Render::setScatteringDensity(float density) { scattering_density = bound_min(density,0.0f); }
void Render::setScatteringDepolarization(float depolarization) { scattering_depolarization = bound_min(depolarization,0.0f); }
void Render::setScatteringTurbidity(float turbidity) { scattering_turbidity = bound_min(turbidity,1.0f); }
void Render::setScatteringGround(float ground) { scattering_ground = ground; }
void Render::setScatteringAreal(float areal) { scattering_areal = bound_min(areal,1.0f); }
void Render::setScatteringRayHeight(float height) { scattering_ray_height = bound_min(height,0.0f); }
void Render::setScatteringMieHeight(float height) { scattering_mie_height = bound_min(height,0.0f); }
void Render::setScatteringGreenstein(float greenstein) { scattering_greenstein = bound_range(greenstein,0.0f,1.0f); }
void Render::setScatteringThreshold(float threshold) { scattering_threshold = bound_min(threshold,1.0f); }
void Render::setScatteringEnergy(float energy) { scattering_energy = bound_min(energy,0.0f); }
void Render::setScatteringPower(float power) { scattering_power = bound_min(power,0.0f); }
void Render::setScatteringSun(float sun) { scattering_sun = bound_min(sun,0.0f); }
void Render::setScatteringRay(float ray) { scattering_ray = bound_min(ray,0.0f); }
void Render::setScatteringMie(float mie) { scattering_mie = bound_min(mie,0.0f); }

void Render::setVolumetricExposure(float exposure) { volumetric_exposure = bound_range(exposure,0.0f,1.0f); }
void Render::setVolumetricLength(float length) { volumetric_length = bound_range(length,0.0f,1.0f); }

void Render::setGlowThreshold(float threshold) { glow_threshold = bound_min(threshold,0.0f); }
void Render::setGlowMultiplier(float multiplier) { glow_multiplier = bound_min(multiplier,0.0f); }

void Render::setDOFFocalDistance(float distance) { dof_focal_distance = bound_min(distance,0.0f); }
void Render::setDOFFocalRange(float range) { dof_focal_range = bound_min(range,1e-6f); }
void Render::setDOFBlurRange(float range) { dof_blur_range = bound_min(range,1e-6f); }
void Render::setDOFBlurRadius(float radius) { dof_blur_radius = bound_range(radius,1.0f,2.0f); }

void Render::setHDRExposure(float exposure) { hdr_exposure = bound_range(exposure,0.0f,4.0f); }
void Render::setHDRAdaptation(float adaptation) { hdr_adaptation = bound_min(adaptation,1e-6f); }

/* The two luminance bounds never cross: the one set last wins.
 */
void Render::setHDRMinLuminance(float luminance) {
	hdr_min_luminance = bound_range(luminance,-10.0f,10.0f);
	if(hdr_max_luminance < hdr_min_luminance) hdr_max_luminance = hdr_min_luminance;
}

void Render::setHDRMaxLuminance(float luminance) {
	hdr_max_luminance = bound_range(luminance,-10.0f,10.0f);
	if(hdr_min_luminance > hdr_max_luminance) hdr_min_luminance = hdr_max_luminance;
}

void Render::setHDRThreshold(float threshold) { hdr_threshold = bound_min(threshold,0.0f); }
void Render::setHDRLensEnabled(int e) { hdr_lens_enabled = e; }
void Render::setHDRLensColor(const vec4 &color) { hdr_lens_color = color; }
void Render::setHDRLensThreshold(float threshold) { hdr_lens_threshold = bound_min(threshold,0.0f); }
void Render::setHDRShaftEnabled(int e) { hdr_shaft_enabled = e; }
void Render::setHDRShaftColor(const vec4 &color) { hdr_shaft_color = color; }
void Render::setHDRShaftLength(float length) { hdr_shaft_length = bound_range(length,0.0f,1.0f); }
void Render::setHDRShaftThreshold(float threshold) { hdr_shaft_threshold = bound_min(threshold,0.0f); }
void Render::setHDRCrossEnabled(int e) { hdr_cross_enabled = e; }
void Render::setHDRCrossColor(const vec4 &color) { hdr_cross_color = color; }
void Render::setHDRCrossShafts(int shafts) { hdr_cross_shafts = (shafts < 2) ? 2 : ((shafts > 8) ? 8 : shafts); }
void Render::setHDRCrossLength(float length) { hdr_cross_length = bound_range(length,0.0f,1.0f); }
void Render::setHDRCrossAngle(float angle) { hdr_cross_angle = angle; }
void Render::setHDRCrossThreshold(float threshold) { hdr_cross_threshold = bound_min(threshold,0.0f); }

void Render::setColorBrightness(float brightness) { color_brightness = bound_range(brightness,-1.0f,1.0f); color_changed = 1; }
void Render::setColorContrast(float contrast) { color_contrast = bound_range(contrast,-1.0f,1.0f); color_changed = 1; }
void Render::setColorSaturation(float saturation) { color_saturation = bound_range(saturation,0.0f,2.0f); color_changed = 1; }
void Render::setColorGamma(float gamma) { color_gamma = bound_range(gamma,0.5f,1.5f); color_changed = 1; }

void Render::setComposite(const char *name) { composite = (name) ? name : ""; }
void Render::setMaterials(const char *names) { materials = (names) ? names : ""; }
void Render::setFadeColor(float color) { fade_color = bound_range(color,-1.0f,1.0f); }

/*
 */
void Render::clear_counters() {
	num_lights = 0;
	num_shadows = 0;
	num_reflections = 0;
	num_shaders = 0;
	num_materials = 0;
	num_triangles = 0;
	num_primitives = 0;
	num_surfaces = 0;
	num_decals = 0;
	num_impostors = 0;
	num_dips = 0;
}

/******************************************************************************\
*
* Capabilities and the feature copy
*
\******************************************************************************/

/*
 */
int Render::getScreenshot(Image &image) {
	return image.create2D(4,4,IMAGE_FORMAT_RGB8,1,1);
}

int Render::getAPI() const { return API_UNKNOWN; }

int Render::getGPUName() const { return gpu_name; }
int Render::getGPUMemory() const { return gpu_memory; }
int Render::isATI() const { int id = getGPUName(); return (id >= ATI_UNKNOWN && id <= ATI_R800); }
int Render::isNVIDIA() const { int id = getGPUName(); return (id >= NVIDIA_UNKNOWN && id <= NVIDIA_NV60); }

int Render::getInstancing() const { return 0; }
int Render::getReplication() const { return 0; }
int Render::getTransforming() const { return 0; }
int Render::getTessellation() const { return 0; }
int Render::getGeometryShader() const { return 0; }
int Render::getTextureArray() const { return 0; }

int Render::getShaders() const { return shaders; }
int Render::getTextures() const { return textures; }
int Render::getStereo() const { return stereo; }
int Render::getSRGB() const { return srgb; }
int Render::getDeferred() const { return deferred; }
int Render::getTranslucent() const { return translucent; }
int Render::getParallax() const { return parallax; }
int Render::getImpostor() const { return impostor; }
int Render::getOcclusion() const { return occlusion; }
int Render::getAuxiliary() const { return auxiliary; }
int Render::getReflection() const { return reflection; }
int Render::getRefraction() const { return refraction; }
int Render::getScattering() const { return scattering; }
int Render::getVolumetric() const { return volumetric; }
int Render::getGlow() const { return glow; }
int Render::getDOF() const { return dof; }
int Render::getHDR() const { return hdr; }

int Render::getNumInstances() const { return 0; }
int Render::getInstanceUpdate() const { return 0; }
vec4 *Render::getInstanceTransforms() const { return nullptr; }
int Render::getNumBones() const { return 0; }
int Render::getNumBoneInstances() const { return 0; }
vec4 *Render::getBoneTransforms() const { return nullptr; }

int Render::getTextureFlags() const { return 0; }

int Render::getTextureFilterFlags() const {
	return (render_filter.get() == 1) ? TEXTURE_FILTER_TRILINEAR : TEXTURE_FILTER_BILINEAR;
}

int Render::getTextureAnisotropyFlags() const {
	switch(render_anisotropy.get()) {
		case 0: return TEXTURE_ANISOTROPY_1;
		case 1: return TEXTURE_ANISOTROPY_2;
		case 2: return TEXTURE_ANISOTROPY_4;
		case 3: return TEXTURE_ANISOTROPY_8;
	}
	return TEXTURE_ANISOTROPY_16;
}

int Render::getTextureClipmapFlags() const { return 0; }

/*
 */
float Render::getHDRInterpolation() const {
	float k = engine.ifps / hdr_adaptation * 4.0f;
	if(!(k > 0.0f)) return 0.0f;
	if(k > 1.0f) return 1.0f;
	return k;
}

/* Sections flush the render state first so that earlier GPU work is not
 * counted in them.
 */
static int render_profiler_enabled() {
	return (engine.profiler && engine.profiler->isEnabled() && render_profiler.get() != 0);
}

void Render::beginProfiler(const char *name,const float *color) {
	(void)color;
	if(render_profiler_enabled() == 0) return;
	if(state) state->flushRender();
	engine.profiler->begin(name,nullptr);
}

void Render::endProfiler() {
	if(render_profiler_enabled() == 0) return;
	if(state) state->flushRender();
	engine.profiler->end();
}

/******************************************************************************\
*
* Shared resources
*
\******************************************************************************/

/* A 4x4 texture of one byte value in every channel, 2D or cube.
 */
static Texture *create_constant_texture(int cube,int value) {
	Image image;
	if(cube) image.createCube(4,4,IMAGE_FORMAT_RGBA8,1,1);
	else image.create2D(4,4,IMAGE_FORMAT_RGBA8,1,1);
	memset(image.getPixels(),value,image.getSize());
	// grey is opaque, black stays transparent
	if(value == 127) image.set(3,255);
	int flags = (cube) ? (TEXTURE_FILTER_POINT | TEXTURE_CLAMP) : TEXTURE_FILTER_POINT;
	return engine.render_manager->createTexture(image,flags);
}

/* The shared meshes of previews and helper passes: a box of half-size 1,
 * a unit sphere and a unit dodecahedron.
 */
void Render::create_resources() {
	if(box_mesh != nullptr) return;
	if(engine.render_manager == nullptr) return;
	box_mesh = engine.render_manager->createMesh();
	MeshCreateBoxSurface(box_mesh,vec3(2.0f,2.0f,2.0f));
	sphere_mesh = engine.render_manager->createMesh();
	MeshCreateSphereSurface(sphere_mesh,1.0f,18,36);
	dodecahedron_mesh = engine.render_manager->createMesh();
	MeshCreateDodecahedronSurface(dodecahedron_mesh,1.0f);
	black_2d_texture = create_constant_texture(0,0);
	black_cube_texture = create_constant_texture(1,0);
	white_2d_texture = create_constant_texture(0,255);
	white_cube_texture = create_constant_texture(1,255);
	gray_2d_texture = create_constant_texture(0,127);
	gray_cube_texture = create_constant_texture(1,127);
}

void Render::destroy_resources() {
	release_resources(1);
}

void Render::delete_resources() {
	release_resources(0);
}

/* The fixed light textures may share one object (without texture arrays the
 * omni and world textures are the proj ones), so each is freed once.
 */
void Render::release_resources(int destroy) {
	Mesh **meshes[] = { &box_mesh, &sphere_mesh, &dodecahedron_mesh };
	for(Mesh **mesh : meshes) {
		if(*mesh == nullptr) continue;
		if(destroy) (*mesh)->destroy();
		delete *mesh;
		*mesh = nullptr;
	}
	Texture **textures[] = {
		&black_2d_texture, &black_cube_texture, &white_2d_texture, &white_cube_texture, &gray_2d_texture, &gray_cube_texture,
		&occluder_texture, &environment_texture,
		&light_depth_omni_texture, &light_depth_proj_texture, &light_depth_world_texture,
		&light_color_omni_texture, &light_color_proj_texture, &light_color_world_texture,
		&light_noise_texture, &light_vcube_texture, &color_texture,
	};
	int num = (int)(sizeof(textures) / sizeof(textures[0]));
	for(int i = 0; i < num; i++) {
		Texture *texture = *textures[i];
		if(texture == nullptr) continue;
		for(int j = i; j < num; j++) {
			if(*textures[j] == texture) *textures[j] = nullptr;
		}
		if(destroy) texture->destroy();
		delete texture;
	}
	for(int i = 0; i < mipmap_textures.size(); i++) {
		if(destroy) mipmap_textures[i]->destroy();
		delete mipmap_textures[i];
	}
	mipmap_textures.clear();
	delete color_image;
	color_image = nullptr;
	// the lookups are rebuilt from the settings on their next use
	environment_changed = 1;
	color_changed = 1;
}

/******************************************************************************\
*
* Render entry points
*
\******************************************************************************/

/* The camera is the editor's player, else the game's; its post materials
 * come before the root's own.
 */
void Render::renderWorld() {
	if(enabled == 0) return;
	
	EngineCamera camera;
	int seen = engine.getCamera(camera);
	if(renderer) renderer->beginFrame();
	
	if(seen == 0 || renderer == nullptr) {
		// without a camera the frame is the background colour
		if(state) state->clearBuffer(RENDER_BUFFER_ALL,background_color.v,1.0f,0);
		if(engine.visualizer) engine.visualizer->clear();
	} else {
		mat4 projection = *camera.projection;
		int width = state->getWidth();
		int height = state->getHeight();
		if(width > 0) projection.m00 *= (float)height / (float)width;
		mat4 modelview;
		mul(modelview,*camera.offset,*camera.modelview);
		renderer->setProjection(projection);
		renderer->setModelview(modelview);
		if(engine.visualizer) {
			engine.visualizer->setProjection(projection);
			engine.visualizer->setModelview(modelview);
		}
		String list = camera.materials;
		list += ",";
		list += materials;
		if(getStereo()) renderer->renderStereo(list.get(),1);
		else renderer->renderWorld(list.get(),1);
	}
	
	if(render_show_textures.get()) show_textures();
	if(render_show_occluder.get()) show_occluder();
	
	if(renderer) renderer->endFrame();
}

/* Scripts reach this, so a size the device cannot make is refused instead
 * of ending the process in the render-resource manager.
 */
void Render::renderImage(const mat4 &projection,const mat4 &modelview,Image &image,int width,int height,const char *materials,int floating) {
	image.clear();
	if(width < 1 || height < 1 || width > get_texture_width(width) || height > get_texture_height(height)) {
		Log::error("Render::renderImage(): bad image size %dx%d\n",width,height);
		return;
	}
	if(engine.render_manager == nullptr) return;
	
	int flags = (floating) ? (TEXTURE_RENDER_COLOR | TEXTURE_RENDER_COLOR_RGBA16F | TEXTURE_RENDER_DEPTH_24) : (TEXTURE_RENDER_COLOR | TEXTURE_RENDER_COLOR_RGBA8 | TEXTURE_RENDER_DEPTH_24);
	TextureRender *texture_render = engine.render_manager->createTextureRender2D(width,height,flags);
	Texture *texture = texture_render->getColorTexture(0);
	texture_render->enable();
	
	// no debug drawing in images
	Visualizer *visualizer = engine.visualizer;
	int visualizer_enabled = (visualizer) ? visualizer->isEnabled() : 0;
	if(visualizer) visualizer->setEnabled(0);
	int skip_post_processing = render_skip_post_processing.get();
	if(floating) render_skip_post_processing.set(1);
	
	if(renderer) {
		renderer->beginFrame();
		mat4 p = projection;
		p.m00 *= (float)height / (float)width;
		renderer->setProjection(p);
		renderer->setModelview(modelview);
		renderer->renderWorld(materials,1);
		renderer->endFrame();
	}
	
	texture_render->flush();
	if(texture && texture->getImage(image) && texture->isRenderFlipped() == 0) image.flip();
	
	render_skip_post_processing.set(skip_post_processing);
	if(visualizer) visualizer->setEnabled(visualizer_enabled);
	texture_render->disable();
	delete texture_render;
}

/* These three draw with the given camera, its x scale corrected for the
 * current target.
 */
void Render::set_camera(const mat4 &projection,const mat4 &modelview) {
	mat4 p = projection;
	int width = state->getWidth();
	if(width > 0) p.m00 *= (float)state->getHeight() / (float)width;
	renderer->setProjection(p);
	renderer->setModelview(modelview);
}

void Render::renderViewport(const mat4 &projection,const mat4 &modelview,const char *materials,int flags) {
	if(renderer == nullptr) return;
	renderer->beginFrame();
	set_camera(projection,modelview);
	renderer->renderViewport(materials,flags);
	renderer->endFrame();
}

void Render::renderMaterial(const mat4 &projection,const mat4 &modelview,Material *material,Mesh *mesh) {
	if(renderer == nullptr) return;
	renderer->beginFrame();
	set_camera(projection,modelview);
	renderer->renderMaterial(material,mesh);
	renderer->endFrame();
}

void Render::renderNode(const mat4 &projection,const mat4 &modelview,Node *node,int flags) {
	if(renderer == nullptr) return;
	renderer->beginFrame();
	set_camera(projection,modelview);
	renderer->renderNode(node,flags);
	renderer->endFrame();
}
