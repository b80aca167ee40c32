/* GLRender: capabilities, toggles, frame hooks and render targets.
 *
 *   Variables     the OpenGL strings and the gl_render_use_* toggles
 *   Construction  strings, required and optional extensions, limits
 *   Restart       toggles applied, shaders, meshes and textures reloaded
 *   Frame         viewport, errors, screenshot
 *   Targets       formats and flags of the root's textures and targets
 */

#include <stdio.h>

#include "base/Log.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "math/Math.h"
#include "render/RenderManager.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "render/TextureRender.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderRenderer.h"
#include "render/opengl/GLRenderState.h"
#include "render/opengl/GLWrapper.h"

/******************************************************************************\
*
* Variables
*
\******************************************************************************/

ConsoleVariable<String> gl_render_vendor("gl_render_vendor","opengl render vendor",String(""));
ConsoleVariable<String> gl_render_renderer("gl_render_renderer","opengl render renderer",String(""));
ConsoleVariable<String> gl_render_version("gl_render_version","opengl render version",String(""));
ConsoleVariable<String> gl_render_extensions("gl_render_extensions","opengl render extensions",String(""));
ConsoleVariable<String> gl_render_shading_language("gl_render_shading_language","opengl shading language version",String(""));
ConsoleVariableClamp<int> gl_render_use_pseudo_instancing("gl_render_use_pseudo_instancing","OpenGL pseudo instancing toggle\n0 is not to use OpenGL pseudo instancing\n1 is to use OpenGL pseudo instancing\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_pseudo_transform("gl_render_use_pseudo_transform","OpenGL pseudo transformation toggle\n0 is not to use OpenGL pseudo transformation\n1 is to use OpenGL pseudo transformation\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_draw_instanced("gl_render_use_arb_draw_instanced","GL_ARB_draw_instanced extension toggle\n0 is not to use ARB_draw_instanced\n1 is to use ARB_draw_instanced\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_geometry_replication("gl_render_use_geometry_replication","OpenGL geometry replication toggle\n0 is not to use OpenGL geometry replication\n1 is to use OpenGL geometry replication\n",0,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_transform_feedback("gl_render_use_arb_transform_feedback","GL_ARB_transform_feedback extension toggle\n0 is not to use ARB_transform_feedback\n1 is to use ARB_transform_feedback\n",0,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_blend_func_extended("gl_render_use_arb_blend_func_extended","GL_ARB_blend_func_extended extension toggle\n0 is not to use ARB_blend_func_extended\n1 is to use ARB_blend_func_extended\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_uniform_buffer_object("gl_render_use_arb_uniform_buffer_object","GL_ARB_uniform_buffer_object extension toggle\n0 is not to use ARB_uniform_buffer_object\n1 is to use ARB_uniform_buffer_object\n",0,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_tessellation_shader("gl_render_use_arb_tessellation_shader","GL_ARB_tessellation_shader extension toggle\n0 is not to use ARB_tessellation_shader\n1 is to use ARB_tessellation_shader\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_geometry_shader4("gl_render_use_arb_geometry_shader4","GL_ARB_geometry_shader4 extension toggle\n0 is not to use ARB_geometry_shader4\n1 is to use ARB_geometry_shader4\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_sample_shading("gl_render_use_arb_sample_shading","GL_ARB_sample_shading extension toggle\n0 is not to use ARB_sample_shading\n1 is to use ARB_sample_shading\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_ext_cg_shader("gl_render_use_ext_cg_shader","GL_EXT_Cg_shader extension toggle\n0 is not to use EXT_Cg_shader\n1 is to use EXT_Cg_shader\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_texture_array("gl_render_use_arb_texture_array","GL_ARB_texture_array extension toggle\n0 is not to use ARB_texture_array\n1 is to use ARB_texture_array\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_texture_snorm("gl_render_use_arb_texture_snorm","GL_ARB_texture_snorm extension toggle\n0 is not to use ARB_texture_snorm\n1 is to use ARB_texture_snorm\n",1,0,1);
ConsoleVariableClamp<int> gl_render_use_arb_texture_multisample("gl_render_use_arb_texture_multisample","GL_ARB_texture_multisample extension toggle\n0 is not to use ARB_texture_multisample\n1 is to use ARB_texture_multisample\n",1,0,1);
ConsoleVariableClamp<int> gl_render_skip_errors("gl_render_skip_errors","skip OpenGL errors\n0 is to check OpenGL errors\n1 is to skip OpenGL errors\n",0,0,1);

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
int GLRender::require_extension(const char *name,int implied) {
	if(implied || GLExt::checkExtension(name)) {
		Log::message("Found required %s\n",name);
		return 1;
	}
	Log::fatal("GLRender::require_extension(): required extension %s is not supported\n",name);
}

int GLRender::has_extension(const char *name,int implied) {
	if(implied || GLExt::checkExtension(name)) {
		Log::message("Found optional %s\n",name);
		return 1;
	}
	return 0;
}

static int get_integer(GLenum name) {
	GLint value = 0;
	if(dlglGetIntegerv) dlglGetIntegerv(name,&value);
	return value;
}

/* The shaders are written for the compatibility profile: a core or
 * forward-compatible context compiles none of them. Before 3.2 there is no
 * profile to ask; a 3.1 context without GL_ARB_compatibility is core-like.
 */
int GLRender::require_compatibility(int v) {
	const char *found = nullptr;
	if(v >= 32 && (get_integer(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT)) found = "a core profile context";
	else if(v >= 30 && (get_integer(GL_CONTEXT_FLAGS) & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT)) found = "a forward-compatible context";
	else if(v == 31 && GLExt::checkExtension("GL_ARB_compatibility") == 0) found = "a 3.1 context without GL_ARB_compatibility";
	if(found == nullptr) return 1;
	Log::fatal("GLRender::require_compatibility(): required compatibility profile is not supported, the driver gave %s\n",found);
}

int GLRender::require_shading_language(int version) {
	if(version >= SHADING_LANGUAGE) return 1;
	const char *found = GLExt::getShadingLanguage();
	Log::fatal("GLRender::require_shading_language(): required shading language %d.%02d is not supported, the driver has %s\n",
		SHADING_LANGUAGE / 100,SHADING_LANGUAGE % 100,(found && found[0]) ? found : "none");
}

// the assembly-program limits come through an entry point of their own
static int get_program_integer(GLenum target,GLenum name) {
	typedef void (*GetProgramiv)(GLenum,GLenum,GLint*);
	if(dlglXGetProcAddressARB == nullptr) return 0;
	GetProgramiv function = (GetProgramiv)dlglXGetProcAddressARB((const GLubyte*)"glGetProgramivARB");
	if(function == nullptr) return 0;
	GLint value = 0;
	function(target,name,&value);
	return value;
}

static const char *safe(const char *s) {
	return (s) ? s : "";
}

/*
 */
GLRender::GLRender() {
	Math::setGL();
	
	if(is_gpu_name_unknown(gpu_name)) gpu_name = get_gpu_name(safe(GLExt::getRenderer()));
	switch(gpu_name) {
		case GPU_UNKNOWN: Log::error("GLRender::GLRender(): Unknown GPU\n"); break;
		case ATI_UNKNOWN: Log::error("GLRender::GLRender(): Unknown ATI GPU\n"); break;
		case NVIDIA_UNKNOWN: Log::error("GLRender::GLRender(): Unknown NVidia GPU\n"); break;
		default: Log::message("Renderer: %s %dMb\n",get_gpu_name(gpu_name),getGPUMemory()); break;
	}
	
	Log::message("OpenGL vendor:   %s\n",safe(GLExt::getVendor()));
	Log::message("OpenGL renderer: %s\n",safe(GLExt::getRenderer()));
	Log::message("OpenGL version:  %s\n",safe(GLExt::getVersion()));
	gl_render_vendor.set(String(safe(GLExt::getVendor())));
	gl_render_renderer.set(String(safe(GLExt::getRenderer())));
	gl_render_version.set(String(safe(GLExt::getVersion())));
	gl_render_extensions.set(String(safe(GLExt::getExtensions())));
	gl_render_shading_language.set(String(safe(GLExt::getShadingLanguage())));
	
	int v = GLExt::getVersionNumber();
	shading_language = GLExt::getShadingLanguageNumber();
	
	require_extension("GL_ARB_map_buffer_range",v > 29);
	require_extension("GL_ARB_vertex_array_object",v > 29);
	require_extension("GL_ARB_vertex_buffer_object",v > 14);
	require_extension("GL_ARB_half_float_vertex",v > 29);
	require_extension("GL_ARB_half_float_pixel",v > 29);
	require_extension("GL_ARB_occlusion_query",v > 14);
	require_extension("GL_EXT_texture3D",v > 11);
	require_extension("GL_EXT_texture_cube_map",v > 12);
	require_extension("GL_EXT_texture_sRGB",v > 20);
	require_extension("GL_EXT_texture_swizzle",v > 32);
	require_extension("GL_ARB_shader_object",v > 19);
	require_extension("GL_ARB_vertex_shader",v > 19);
	require_extension("GL_ARB_fragment_shader",v > 19);
	require_extension("GL_ARB_draw_buffers",v > 19);
	require_extension("GL_ARB_framebuffer_object",v > 29);
	require_extension("GL_EXT_framebuffer_blit",v > 29);
	require_extension("GL_EXT_framebuffer_multisample",v > 29);
	require_compatibility(v);
	require_shading_language(shading_language);
	
	// the meshes draw instances by the same rule the shaders are given
	has_draw_instanced = has_extension("GL_ARB_draw_instanced",GLExt::hasDrawInstanced());
	has_transform_feedback = has_extension("GL_ARB_transform_feedback",v > 29) || has_extension("GL_EXT_transform_feedback",0) || has_extension("GL_NV_transform_feedback",0);
	has_draw_elements_base_vertex = has_extension("GL_ARB_draw_elements_base_vertex",v > 31);
	has_blend_func_extended = has_extension("GL_ARB_blend_func_extended",v > 32);
	has_uniform_buffer_object = has_extension("GL_ARB_uniform_buffer_object",v > 30);
	has_tessellation_shader = has_extension("GL_ARB_tessellation_shader",v > 39) || has_extension("GL_EXT_tessellation_shader",0);
	has_geometry_shader4 = has_extension("GL_ARB_geometry_shader4",v > 31) || has_extension("GL_EXT_geometry_shader4",0);
	has_sample_shading = has_extension("GL_ARB_sample_shading",v > 39);
	has_gpu_shader4 = has_extension("GL_ARB_gpu_shader4",v > 29) || has_extension("GL_EXT_gpu_shader4",0);
	has_gpu_shader5 = has_extension("GL_ARB_gpu_shader5",v > 39) || has_extension("GL_EXT_gpu_shader5",0);
	has_cg_shader = has_extension("GL_EXT_Cg_shader",0);
	has_texture_rg = has_extension("GL_ARB_texture_rg",v > 29);
	has_texture_array = has_extension("GL_ARB_texture_array",v > 29) || has_extension("GL_EXT_texture_array",0);
	has_texture_snorm = has_extension("GL_ARB_texture_snorm",v > 30);
	has_texture_multisample = has_extension("GL_ARB_texture_multisample",GLExt::hasTextureMultisample());
	has_texture_compression = has_extension("GL_ARB_texture_compression",v > 12);
	has_texture_compression_rgtc = has_extension("GL_ARB_texture_compression_rgtc",v > 29);
	has_seamless_cube_map = has_extension("GL_ARB_seamless_cube_map",v > 31);
	
	if(hasRGB10A2()) Log::message("Found optional RGB10A2 render texture format\n");
	
	max_texture_size = get_integer(GL_MAX_TEXTURE_SIZE);
	max_texture_units = get_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
	max_draw_buffers = get_integer(GL_MAX_DRAW_BUFFERS);
	max_vertex_instructions = get_program_integer(GL_VERTEX_PROGRAM_ARB,GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
	max_fragment_instructions = get_program_integer(GL_FRAGMENT_PROGRAM_ARB,GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
	
	Log::message("Shading language:      %s\n",safe(GLExt::getShadingLanguage()));
	Log::message("Maximum texture size:  %d\n",max_texture_size);
	Log::message("Maximum texture units: %d\n",max_texture_units);
	Log::message("Maximum draw buffers:  %d\n",max_draw_buffers);
	
	state = new GLRenderState(this);
	renderer = new GLRenderRenderer(this);
	
	instance_transforms = new vec4[NUM_INSTANCES * 3];
	bone_transforms = new vec4[NUM_BONES * 2];
	for(int i = 0; i < NUM_INSTANCES * 3; i++) instance_transforms[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < NUM_BONES * 2; i++) bone_transforms[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	
	copy_toggles();
	use_uniform_buffer_object = gl_render_use_arb_uniform_buffer_object.get();
	
	render_restart();
	
	Log::message("\n");
}

GLRender::~GLRender() {
	delete [] instance_transforms;
	delete [] bone_transforms;
	save_toggles();
}

/******************************************************************************\
*
* Restart
*
\******************************************************************************/

/* Every toggle but the uniform buffers: shaders are made of one class for
 * the renderer's whole life.
 */
void GLRender::copy_toggles() {
	pseudo_instancing = gl_render_use_pseudo_instancing.get();
	pseudo_transform = gl_render_use_pseudo_transform.get();
	use_draw_instanced = gl_render_use_arb_draw_instanced.get();
	use_geometry_replication = gl_render_use_geometry_replication.get();
	use_transform_feedback = gl_render_use_arb_transform_feedback.get();
	use_blend_func_extended = gl_render_use_arb_blend_func_extended.get();
	use_tessellation_shader = gl_render_use_arb_tessellation_shader.get();
	use_geometry_shader4 = gl_render_use_arb_geometry_shader4.get();
	use_cg_shader = gl_render_use_ext_cg_shader.get();
	use_sample_shading = gl_render_use_arb_sample_shading.get();
	use_texture_array = gl_render_use_arb_texture_array.get();
	use_texture_snorm = gl_render_use_arb_texture_snorm.get();
	use_texture_multisample = gl_render_use_arb_texture_multisample.get();
}

// the configuration keeps the values in effect, not those never applied
void GLRender::save_toggles() const {
	gl_render_use_pseudo_instancing.set(pseudo_instancing);
	gl_render_use_pseudo_transform.set(pseudo_transform);
	gl_render_use_arb_draw_instanced.set(use_draw_instanced);
	gl_render_use_geometry_replication.set(use_geometry_replication);
	gl_render_use_arb_transform_feedback.set(use_transform_feedback);
	gl_render_use_arb_blend_func_extended.set(use_blend_func_extended);
	gl_render_use_arb_tessellation_shader.set(use_tessellation_shader);
	gl_render_use_arb_geometry_shader4.set(use_geometry_shader4);
	gl_render_use_ext_cg_shader.set(use_cg_shader);
	gl_render_use_arb_sample_shading.set(use_sample_shading);
	gl_render_use_arb_texture_array.set(use_texture_array);
	gl_render_use_arb_texture_snorm.set(use_texture_snorm);
	gl_render_use_arb_texture_multisample.set(use_texture_multisample);
}

void GLRender::render_restart() {
	int old_transforming = use_transform_feedback;
	int old_texture_array = use_texture_array;
	int old_texture_snorm = use_texture_snorm;
	
	int changed = 0;
	changed |= (pseudo_instancing != gl_render_use_pseudo_instancing.get());
	changed |= (pseudo_transform != gl_render_use_pseudo_transform.get());
	if(has_geometry_shader4) changed |= (use_geometry_replication != gl_render_use_geometry_replication.get());
	if(has_draw_instanced) changed |= (use_draw_instanced != gl_render_use_arb_draw_instanced.get());
	if(has_transform_feedback) changed |= (use_transform_feedback != gl_render_use_arb_transform_feedback.get());
	if(has_blend_func_extended) changed |= (use_blend_func_extended != gl_render_use_arb_blend_func_extended.get());
	if(has_tessellation_shader) changed |= (use_tessellation_shader != gl_render_use_arb_tessellation_shader.get());
	if(has_geometry_shader4) changed |= (use_geometry_shader4 != gl_render_use_arb_geometry_shader4.get());
	if(has_sample_shading) changed |= (use_sample_shading != gl_render_use_arb_sample_shading.get());
	if(has_cg_shader) changed |= (use_cg_shader != gl_render_use_ext_cg_shader.get());
	if(has_texture_array) changed |= (use_texture_array != gl_render_use_arb_texture_array.get());
	if(has_texture_snorm) changed |= (use_texture_snorm != gl_render_use_arb_texture_snorm.get());
	if(has_texture_multisample) changed |= (use_texture_multisample != gl_render_use_arb_texture_multisample.get());
	
	if(changed) {
		copy_toggles();
		// every shader is made again by the base's restart
		shaders = -1;
	}
	
	// skinned meshes change class with transform feedback
	if(use_transform_feedback != old_transforming && engine.render_manager) engine.render_manager->reloadMeshes();
	
	if(use_texture_array != old_texture_array || use_texture_snorm != old_texture_snorm) textures = -1;
	
	Render::render_restart();
}

/******************************************************************************\
*
* Capabilities
*
\******************************************************************************/

/*
 */
int GLRender::getAPI() const { return API_OPENGL; }
int GLRender::getInstancing() const { return (has_draw_instanced) ? use_draw_instanced : pseudo_instancing; }
int GLRender::getReplication() const { return (getGeometryShader() && getTextureArray() && use_geometry_replication); }
int GLRender::getTransforming() const { return (has_transform_feedback && use_transform_feedback); }
int GLRender::getTessellation() const { return (has_tessellation_shader && use_tessellation_shader); }
int GLRender::getGeometryShader() const { return (has_geometry_shader4 && use_geometry_shader4); }
int GLRender::getTextureArray() const { return (has_texture_array && use_texture_array); }
int GLRender::getNumInstances() const { return NUM_INSTANCES; }
int GLRender::getInstanceUpdate() const { return 1; }
vec4 *GLRender::getInstanceTransforms() const { return instance_transforms; }
int GLRender::getNumBones() const { return NUM_BONES; }
int GLRender::getNumBoneInstances() const { return NUM_BONE_INSTANCES; }
vec4 *GLRender::getBoneTransforms() const { return bone_transforms; }

int GLRender::hasRGB10A2() const {
	int id = getGPUName();
	return ((isATI() && id > ATI_R400) || (isNVIDIA() && id > NVIDIA_NV40));
}

/*
 */
int GLRender::getTextureFlags() const {
	int flags = Render::getTextureFlags();
	if(has_texture_rg) flags |= 0x2000000;
	if(getARBTextureSnorm()) flags |= 0x4000000;
	if(has_texture_compression) flags |= 0x4;
	if(has_texture_compression_rgtc) flags |= 0x8000000;
	return flags;
}

int GLRender::getTextureClipmapFlags() const {
	int flags = Render::getTextureClipmapFlags();
	if(getTextureArray()) flags |= 0x1000;
	if(has_texture_rg) flags |= 0x2000;
	if(getARBTextureSnorm()) flags |= 0x4000;
	if(has_texture_compression_rgtc) flags |= 0x8000;
	if(has_texture_compression) flags |= 0x2;
	return flags;
}

void GLRender::getShaderDefines(String &defines) const {
	Render::getShaderDefines(defines);
	defines += ",OPENGL";
	if(getPseudoInstancing()) defines += ",USE_PSEUDO_INSTANCING";
	if(getPseudoTransform()) defines += ",USE_PSEUDO_TRANSFORM";
	if(getARBBlendFuncExtended()) defines += ",USE_ARB_BLEND_FUNC_EXTENDED";
	if(getARBUniformBufferObject()) defines += ",USE_ARB_UNIFORM_BUFFER_OBJECT";
	if(getARBSampleShading()) defines += ",USE_ARB_SAMPLE_SHADING";
	if(getEXTCgShader()) defines += ",USE_EXT_CG_SHADER";
	if(getARBTextureSnorm()) defines += ",USE_ARB_TEXTURE_SNORM";
	if(getARBTextureMultisample()) defines += ",USE_ARB_TEXTURE_MULTISAMPLE";
	if(hasARBDrawInstanced()) defines += ",HAS_ARB_DRAW_INSTANCED";
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void GLRender::destroy() {
	// the frame renderer forgets the buffers of the context that is gone
	if(renderer) renderer->destroy();
	Render::destroy();
}

void GLRender::beginFrame() {
	App *app = App::get();
	if(app) {
		GLExt::setViewport(0,0,app->getWidth(),app->getHeight());
		GLExt::setMultisample(app->getMultisample());
	}
	Render::beginFrame();
}

void GLRender::endFrame() {
	Render::endFrame();
	if(gl_render_skip_errors.get() == 0) GLExt::error();
}

/* Rows are read tightly packed; OpenGL gives the bottom row first.
 */
int GLRender::getScreenshot(Image &image) {
	App *app = App::get();
	int width = (app) ? app->getWidth() : 0;
	int height = (app) ? app->getHeight() : 0;
	if(image.create2D(width,height,IMAGE_FORMAT_RGB8,1,1) == 0) return 0;
	dlglPixelStorei(GL_PACK_ALIGNMENT,1);
	dlglReadPixels(0,0,width,height,GL_RGB,GL_UNSIGNED_BYTE,image.getPixels());
	return image.flip();
}

/******************************************************************************\
*
* Targets
*
\******************************************************************************/

enum {
	POINT_REPEAT = 0x800,
	POINT_CLAMP = 0x870,
	LINEAR_CLAMP = 0x1070,
	LINEAR_BORDER = 0x1780,
	DEPTH_POINT = 0x800870,
	DEPTH_LINEAR = 0x801070,
};

#define MANAGER engine.render_manager

static int window_samples() {
	App *app = App::get();
	return (app) ? app->getMultisample() : 0;
}

// RGBA16F with HDR, else RGB10A2 where it is fast, else RGBA8
int GLRender::get_color_format() const {
	if(getHDR()) return TEXTURE_FORMAT_RGBA16F;
	if(hasRGB10A2()) return TEXTURE_FORMAT_RGB10A2;
	return TEXTURE_FORMAT_RGBA8;
}

int GLRender::get_shadow_color_format() const {
	if(getTranslucent() == 0) return TEXTURE_FORMAT_RGBA8;
	int id = getGPUName();
	if(id >= ATI_UNKNOWN && id <= ATI_R500) return TEXTURE_FORMAT_RGBA16;
	return TEXTURE_FORMAT_RGBA16F;
}

int GLRender::get_multisample_texture_flag() const {
	if(getARBTextureMultisample() == 0) return 0;
	switch(window_samples()) {
		case 2: return TEXTURE_MULTISAMPLE_2;
		case 4: return TEXTURE_MULTISAMPLE_4;
		case 8: return TEXTURE_MULTISAMPLE_8;
	}
	return 0;
}

static int target_samples_flag(int samples) {
	switch(samples) {
		case 2: return TEXTURE_RENDER_MULTISAMPLE_2;
		case 4: return TEXTURE_RENDER_MULTISAMPLE_4;
		case 8: return TEXTURE_RENDER_MULTISAMPLE_8;
	}
	return 0;
}

int GLRender::get_multisample_target_flag() const {
	if(getARBTextureMultisample() == 0) return 0;
	return target_samples_flag(window_samples());
}

static int color_target_flag(int format) {
	if(format == TEXTURE_FORMAT_RGBA16F) return TEXTURE_RENDER_COLOR_RGBA16F;
	if(format == TEXTURE_FORMAT_RGB10A2) return TEXTURE_RENDER_COLOR_RGB10A2;
	return TEXTURE_RENDER_COLOR_RGBA8;
}

/*
 */
Texture *GLRender::create_occluder_texture(Image &image) const { return MANAGER->createTexture(image,POINT_CLAMP); }
Texture *GLRender::create_environment_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }
Texture *GLRender::create_light_noise_texture(Image &image) const { return MANAGER->createTexture(image,POINT_REPEAT); }
Texture *GLRender::create_light_vcube_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }
Texture *GLRender::create_color_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }

int GLRender::get_texture_size(int size) const { return (size < max_texture_size) ? size : max_texture_size; }
int GLRender::get_texture_width(int width) const { return get_texture_size(width); }
int GLRender::get_texture_height(int height) const { return get_texture_size(height); }

/*
 */
Texture *GLRender::create_deferred_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,POINT_CLAMP | get_multisample_texture_flag());
}

TextureRender *GLRender::create_deferred_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,TEXTURE_RENDER_DEPTH_24 | get_multisample_target_flag());
}

Texture *GLRender::create_deferred_sample_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,POINT_CLAMP);
}

Texture *GLRender::create_deferred_light_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,(getHDR()) ? TEXTURE_FORMAT_RGBA16F : TEXTURE_FORMAT_RGBA8,POINT_CLAMP);
}

TextureRender *GLRender::create_deferred_light_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,0);
}

Texture *GLRender::create_screen_ldr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,(hasRGB10A2()) ? TEXTURE_FORMAT_RGB10A2 : TEXTURE_FORMAT_RGBA8,LINEAR_CLAMP);
}

Texture *GLRender::create_screen_hdr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

/* A multisampled window draws into a colour buffer of the target's own.
 */
TextureRender *GLRender::create_screen_texturerender(int width,int height) const {
	int flags = TEXTURE_RENDER_DEPTH_24 | TEXTURE_RENDER_STENCIL;
	int samples = target_samples_flag(window_samples());
	if(samples) flags |= color_target_flag(get_color_format()) | samples;
	return MANAGER->createTextureRender2D(width,height,flags);
}

Texture *GLRender::create_transparent_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,(getHDR()) ? TEXTURE_FORMAT_RGBA16F : TEXTURE_FORMAT_RGBA8,LINEAR_CLAMP);
}

Texture *GLRender::create_occlusion_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,POINT_CLAMP);
}

Texture *GLRender::create_auxiliary_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,POINT_CLAMP | get_multisample_texture_flag());
}

Texture *GLRender::create_refraction_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,POINT_CLAMP | get_multisample_texture_flag());
}

Texture *GLRender::create_volumetric_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,LINEAR_BORDER);
}

Texture *GLRender::create_glow_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

Texture *GLRender::create_dof_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,get_color_format(),LINEAR_CLAMP);
}

Texture *GLRender::create_hdr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

TextureRender *GLRender::create_post_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,0);
}

/*
 */
Texture *GLRender::create_shadow_depth_omni_texture(int size) const {
	if(has_texture_array == 0) return nullptr;
	return MANAGER->createTexture2DArray(size,size,6,TEXTURE_FORMAT_D24,DEPTH_LINEAR);
}

// older ATI processors compare depth with point filtering only
Texture *GLRender::create_shadow_depth_proj_texture(int size) const {
	int id = getGPUName();
	int flags = (id >= ATI_UNKNOWN && id <= ATI_R500) ? DEPTH_POINT : DEPTH_LINEAR;
	return MANAGER->createTexture2D(size,size,TEXTURE_FORMAT_D24,flags);
}

Texture *GLRender::create_shadow_depth_world_texture(int size) const {
	if(has_texture_array == 0) return nullptr;
	return MANAGER->createTexture2DArray(size,size,4,TEXTURE_FORMAT_D24,DEPTH_LINEAR);
}

TextureRender *GLRender::create_shadow_depth_omni_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,0); }
TextureRender *GLRender::create_shadow_depth_proj_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,0); }
TextureRender *GLRender::create_shadow_depth_world_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,0); }

Texture *GLRender::create_shadow_color_omni_texture(int size) const {
	return MANAGER->createTextureCube(size,size,get_shadow_color_format(),LINEAR_CLAMP);
}

Texture *GLRender::create_shadow_color_proj_texture(int size) const {
	return MANAGER->createTexture2D(size,size,get_shadow_color_format(),LINEAR_CLAMP);
}

Texture *GLRender::create_shadow_color_world_texture(int size) const {
	if(has_texture_array == 0) return nullptr;
	return MANAGER->createTexture2DArray(size,size,4,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

TextureRender *GLRender::create_shadow_color_omni_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,TEXTURE_RENDER_DEPTH_24); }
TextureRender *GLRender::create_shadow_color_proj_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,TEXTURE_RENDER_DEPTH_24); }
TextureRender *GLRender::create_shadow_color_world_texturerender(int size) const { return MANAGER->createTextureRender2DArray(size,size,4,TEXTURE_RENDER_COLOR_R5G6B5); }

/*
 */
Texture *GLRender::create_impostor_texture(int size) const {
	return MANAGER->createTexture2D(size,size,get_color_format(),POINT_CLAMP);
}

TextureRender *GLRender::create_impostor_texturerender(int size) const {
	return MANAGER->createTextureRender2D(size,size,TEXTURE_RENDER_DEPTH_24 | color_target_flag(get_color_format()));
}

Texture *GLRender::create_reflection_2d_texture(int size) const {
	return MANAGER->createTexture2D(size,size,get_color_format(),LINEAR_CLAMP);
}

Texture *GLRender::create_reflection_cube_texture(int size) const {
	return MANAGER->createTextureCube(size,size,get_color_format(),LINEAR_CLAMP);
}

TextureRender *GLRender::create_reflection_2d_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,TEXTURE_RENDER_DEPTH_24); }
TextureRender *GLRender::create_reflection_cube_texturerender(int size) const { return MANAGER->createTextureRender2D(size,size,TEXTURE_RENDER_DEPTH_24); }
