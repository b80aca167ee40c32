/* NULLRender: construction and the creation slots of the do-nothing back end.
 */

#include "base/Log.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/RenderManager.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderRenderer.h"
#include "render/null/NULLRenderState.h"

// texture flag words of the pools
enum {
	LINEAR_CLAMP = TEXTURE_FILTER_LINEAR | TEXTURE_CLAMP,
	POINT_CLAMP = TEXTURE_FILTER_POINT | TEXTURE_CLAMP,
	POINT_REPEAT = TEXTURE_FILTER_POINT,
	LINEAR_BORDER = TEXTURE_FILTER_LINEAR | TEXTURE_BORDER | TEXTURE_BORDER_ONE,
	DEPTH_24 = TEXTURE_RENDER_DEPTH_24,
	DEPTH_24_STENCIL = TEXTURE_RENDER_DEPTH_24 | TEXTURE_RENDER_STENCIL,
};

/*
 */
NULLRender::NULLRender() {
	Log::message("NULL\n");
	
	state = new NULLRenderState();
	renderer = new NULLRenderRenderer(this);
	
	instance_transforms = new vec4[NUM_INSTANCES * 3];
	bone_transforms = new vec4[NUM_BONES * 2];
	for(int i = 0; i < NUM_INSTANCES * 3; i++) instance_transforms[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < NUM_BONES * 2; i++) bone_transforms[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	
	Render::render_restart();
	
	Log::message("\n");
}

NULLRender::~NULLRender() {
	delete [] instance_transforms;
	delete [] bone_transforms;
}

/*
 */
void NULLRender::beginFrame() {
	App *app = App::get();
	if(app) {
		NULLExt::setViewport(0,0,app->getWidth(),app->getHeight());
		NULLExt::setMultisample(app->getMultisample());
	}
	Render::beginFrame();
}

/*
 */
int NULLRender::getAPI() const { return API_NULL; }
int NULLRender::getInstancing() const { return 1; }
int NULLRender::getNumInstances() const { return NUM_INSTANCES; }
int NULLRender::getInstanceUpdate() const { return 1; }
vec4 *NULLRender::getInstanceTransforms() const { return instance_transforms; }
int NULLRender::getNumBones() const { return NUM_BONES; }
int NULLRender::getNumBoneInstances() const { return NUM_INSTANCES; }
vec4 *NULLRender::getBoneTransforms() const { return bone_transforms; }

/*
 */
int NULLRender::get_hdr_format() const {
	return (getHDR()) ? TEXTURE_FORMAT_RGBA16F : TEXTURE_FORMAT_RGBA8;
}

int NULLRender::get_multisample_flag() {
	App *app = App::get();
	switch((app) ? app->getMultisample() : 0) {
		case 2: return TEXTURE_RENDER_MULTISAMPLE_2;
		case 4: return TEXTURE_RENDER_MULTISAMPLE_4;
		case 8: return TEXTURE_RENDER_MULTISAMPLE_8;
	}
	return 0;
}

/******************************************************************************\
*
* Creation slots
*
\******************************************************************************/

#define MANAGER engine.render_manager

/*
 */
Texture *NULLRender::create_occluder_texture(Image &image) const { return MANAGER->createTexture(image,POINT_CLAMP); }
Texture *NULLRender::create_environment_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }
Texture *NULLRender::create_light_noise_texture(Image &image) const { return MANAGER->createTexture(image,POINT_REPEAT); }
Texture *NULLRender::create_light_vcube_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }
Texture *NULLRender::create_color_texture(Image &image) const { return MANAGER->createTexture(image,LINEAR_CLAMP); }

int NULLRender::get_texture_size(int size) const { return size; }
int NULLRender::get_texture_width(int width) const { return width; }
int NULLRender::get_texture_height(int height) const { return height; }

/*
 */
Texture *NULLRender::create_deferred_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

TextureRender *NULLRender::create_deferred_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,DEPTH_24_STENCIL | get_multisample_flag());
}

Texture *NULLRender::create_deferred_sample_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,POINT_CLAMP);
}

Texture *NULLRender::create_deferred_light_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,get_hdr_format(),POINT_CLAMP);
}

TextureRender *NULLRender::create_deferred_light_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,0);
}

Texture *NULLRender::create_screen_ldr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,LINEAR_CLAMP);
}

Texture *NULLRender::create_screen_hdr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

/* A multisampled window resolves through a colour buffer of the target's own.
 */
TextureRender *NULLRender::create_screen_texturerender(int width,int height) const {
	int flags = DEPTH_24_STENCIL;
	int multisample = get_multisample_flag();
	if(multisample) flags |= ((getHDR()) ? TEXTURE_RENDER_COLOR_RGBA16F : TEXTURE_RENDER_COLOR_RGBA8) | multisample;
	return MANAGER->createTextureRender2D(width,height,flags);
}

Texture *NULLRender::create_transparent_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,get_hdr_format(),LINEAR_CLAMP);
}

Texture *NULLRender::create_occlusion_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,POINT_CLAMP);
}

Texture *NULLRender::create_auxiliary_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,POINT_CLAMP);
}

Texture *NULLRender::create_refraction_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,POINT_CLAMP);
}

Texture *NULLRender::create_volumetric_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA8,LINEAR_BORDER);
}

Texture *NULLRender::create_glow_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

Texture *NULLRender::create_dof_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,get_hdr_format(),LINEAR_CLAMP);
}

Texture *NULLRender::create_hdr_texture(int width,int height) const {
	return MANAGER->createTexture2D(width,height,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

TextureRender *NULLRender::create_post_texturerender(int width,int height) const {
	return MANAGER->createTextureRender2D(width,height,0);
}

/*
 */
Texture *NULLRender::create_shadow_depth_omni_texture(int size) const {
	return MANAGER->createTextureCube(size,size,TEXTURE_FORMAT_D24,LINEAR_CLAMP);
}

Texture *NULLRender::create_shadow_depth_proj_texture(int size) const {
	return MANAGER->createTexture2D(size,size,TEXTURE_FORMAT_D24,LINEAR_CLAMP);
}

Texture *NULLRender::create_shadow_depth_world_texture(int size) const {
	return MANAGER->createTexture2DArray(size,size,4,TEXTURE_FORMAT_D24,LINEAR_CLAMP);
}

TextureRender *NULLRender::create_shadow_depth_omni_texturerender(int size) const {
	return MANAGER->createTextureRenderCube(size,size,0);
}

TextureRender *NULLRender::create_shadow_depth_proj_texturerender(int size) const {
	return MANAGER->createTextureRender2D(size,size,0);
}

TextureRender *NULLRender::create_shadow_depth_world_texturerender(int size) const {
	return MANAGER->createTextureRender2DArray(size,size,4,0);
}

Texture *NULLRender::create_shadow_color_omni_texture(int size) const {
	return MANAGER->createTextureCube(size,size,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

Texture *NULLRender::create_shadow_color_proj_texture(int size) const {
	return MANAGER->createTexture2D(size,size,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

Texture *NULLRender::create_shadow_color_world_texture(int size) const {
	return MANAGER->createTexture2DArray(size,size,4,TEXTURE_FORMAT_RGBA16F,LINEAR_CLAMP);
}

TextureRender *NULLRender::create_shadow_color_omni_texturerender(int size) const {
	return MANAGER->createTextureRenderCube(size,size,DEPTH_24);
}

TextureRender *NULLRender::create_shadow_color_proj_texturerender(int size) const {
	return MANAGER->createTextureRender2D(size,size,DEPTH_24);
}

TextureRender *NULLRender::create_shadow_color_world_texturerender(int size) const {
	return MANAGER->createTextureRender2DArray(size,size,4,DEPTH_24);
}

/*
 */
Texture *NULLRender::create_impostor_texture(int size) const {
	return MANAGER->createTexture2D(size,size,get_hdr_format(),POINT_CLAMP);
}

TextureRender *NULLRender::create_impostor_texturerender(int size) const {
	int color = (getHDR()) ? TEXTURE_RENDER_COLOR_RGBA16F : TEXTURE_RENDER_COLOR_RGBA8;
	return MANAGER->createTextureRender2D(size,size,DEPTH_24 | color);
}

Texture *NULLRender::create_reflection_2d_texture(int size) const {
	return MANAGER->createTexture2D(size,size,get_hdr_format(),LINEAR_CLAMP);
}

Texture *NULLRender::create_reflection_cube_texture(int size) const {
	return MANAGER->createTextureCube(size,size,get_hdr_format(),LINEAR_CLAMP);
}

TextureRender *NULLRender::create_reflection_2d_texturerender(int size) const {
	return MANAGER->createTextureRender2D(size,size,DEPTH_24);
}

TextureRender *NULLRender::create_reflection_cube_texturerender(int size) const {
	return MANAGER->createTextureRenderCube(size,size,DEPTH_24);
}

#undef MANAGER
