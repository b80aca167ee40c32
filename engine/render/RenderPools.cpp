/* Render: pools of intermediate buffers, fixed light textures, the HDR
 * luminance ring and the mip-level debug texture.
 *
 * A request names the kind and size; the pool returns a buffer of exactly
 * that size that nobody took this frame, and makes one only when none is
 * free. Lookups are linear: pools hold a handful of buffers. Screen-sized
 * buffers of a size no longer asked for are dropped at the frame end.
 */

#include <string.h>

#include "engine/App.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"

// material pass numbers of the three light kinds
enum {
	PASS_LIGHT_OMNI = 7,
	PASS_LIGHT_PROJ = 8,
	PASS_LIGHT_WORLD = 9,
};

/******************************************************************************\
*
* Search and creation
*
\******************************************************************************/

/*
 */
template <class Type> static int is_taken(const Vector<Type*> &taken,const Type *object) {
	for(int i = 0; i < taken.size(); i++) {
		if(taken[i] == object) return 1;
	}
	return 0;
}

/* Null elements (kinds a back end cannot make) never match.
 */
Texture *Render::get_texture(int width,int height,Vector<Texture*> &pool) {
	for(int i = 0; i < pool.size(); i++) {
		Texture *texture = pool[i];
		if(texture == nullptr || texture->getWidth() != width || texture->getHeight() != height) continue;
		if(is_taken(taken_textures,texture)) continue;
		taken_textures.append(texture);
		return texture;
	}
	return nullptr;
}

TextureRender *Render::get_texturerender(int width,int height,Vector<TextureRender*> &pool) {
	for(int i = 0; i < pool.size(); i++) {
		TextureRender *texture_render = pool[i];
		if(texture_render == nullptr || texture_render->getWidth() != width || texture_render->getHeight() != height) continue;
		if(is_taken(taken_texturerenders,texture_render)) continue;
		taken_texturerenders.append(texture_render);
		return texture_render;
	}
	return nullptr;
}

Texture *Render::get_texture(int width,int height,Vector<Texture*> &pool,Texture *(Render::*create)(int,int) const) {
	width = get_texture_width(width);
	height = get_texture_height(height);
	Texture *texture = get_texture(width,height,pool);
	if(texture == nullptr) {
		texture = (this->*create)(width,height);
		pool.append(texture);
		taken_textures.append(texture);
	}
	if(texture) pool_frames.append(texture,pool_frame);
	return texture;
}

Texture *Render::get_texture(int size,Vector<Texture*> &pool,Texture *(Render::*create)(int) const) {
	size = get_texture_size(size);
	Texture *texture = get_texture(size,size,pool);
	if(texture == nullptr) {
		texture = (this->*create)(size);
		pool.append(texture);
		taken_textures.append(texture);
	}
	if(texture) pool_frames.append(texture,pool_frame);
	return texture;
}

TextureRender *Render::get_texturerender(int width,int height,Vector<TextureRender*> &pool,TextureRender *(Render::*create)(int,int) const) {
	width = get_texture_width(width);
	height = get_texture_height(height);
	TextureRender *texture_render = get_texturerender(width,height,pool);
	if(texture_render == nullptr) {
		texture_render = (this->*create)(width,height);
		pool.append(texture_render);
		taken_texturerenders.append(texture_render);
	}
	if(texture_render) pool_frames.append(texture_render,pool_frame);
	return texture_render;
}

TextureRender *Render::get_texturerender(int size,Vector<TextureRender*> &pool,TextureRender *(Render::*create)(int) const) {
	size = get_texture_size(size);
	TextureRender *texture_render = get_texturerender(size,size,pool);
	if(texture_render == nullptr) {
		texture_render = (this->*create)(size);
		pool.append(texture_render);
		taken_texturerenders.append(texture_render);
	}
	if(texture_render) pool_frames.append(texture_render,pool_frame);
	return texture_render;
}

/******************************************************************************\
*
* Pool getters
*
\******************************************************************************/

#define SCREEN_TEXTURE(NAME,POOL,CREATE) \
Texture *Render::NAME(int width,int height) { return get_texture(width,height,POOL,&Render::CREATE); }
#define SCREEN_TEXTURERENDER(NAME,POOL,CREATE) \
TextureRender *Render::NAME(int width,int height) { return get_texturerender(width,height,POOL,&Render::CREATE); }
#define SQUARE_TEXTURE(NAME,POOL,CREATE) \
Texture *Render::NAME(int size) { return get_texture(size,POOL,&Render::CREATE); }
#define SQUARE_TEXTURERENDER(NAME,POOL,CREATE) \
TextureRender *Render::NAME(Texture *texture) { return get_texturerender(texture->getWidth(),POOL,&Render::CREATE); }

SCREEN_TEXTURE(getDeferredTexture,deferred_textures,create_deferred_texture)
SCREEN_TEXTURERENDER(getDeferredTextureRender,deferred_texturerenders,create_deferred_texturerender)
SCREEN_TEXTURE(getDeferredSampleTexture,deferred_sample_textures,create_deferred_sample_texture)
SCREEN_TEXTURE(getDeferredLightTexture,deferred_light_textures,create_deferred_light_texture)
SCREEN_TEXTURERENDER(getDeferredLightTextureRender,deferred_light_texturerenders,create_deferred_light_texturerender)
SCREEN_TEXTURE(getScreenLDRTexture,screen_ldr_textures,create_screen_ldr_texture)
SCREEN_TEXTURE(getScreenHDRTexture,screen_hdr_textures,create_screen_hdr_texture)
SCREEN_TEXTURERENDER(getScreenTextureRender,screen_texturerenders,create_screen_texturerender)
SCREEN_TEXTURE(getTransparentTexture,transparent_textures,create_transparent_texture)
SCREEN_TEXTURE(getOcclusionTexture,occlusion_textures,create_occlusion_texture)
SCREEN_TEXTURE(getAuxiliaryTexture,auxiliary_textures,create_auxiliary_texture)
SCREEN_TEXTURE(getRefractionTexture,refraction_textures,create_refraction_texture)
SCREEN_TEXTURE(getVolumetricTexture,volumetric_textures,create_volumetric_texture)
SCREEN_TEXTURE(getGlowTexture,glow_textures,create_glow_texture)
SCREEN_TEXTURE(getDOFTexture,dof_textures,create_dof_texture)
SCREEN_TEXTURE(getHDRTexture,hdr_textures,create_hdr_texture)
SCREEN_TEXTURERENDER(getPostTextureRender,post_texturerenders,create_post_texturerender)
SQUARE_TEXTURE(getShadowDepthOmniTexture,shadow_depth_omni_textures,create_shadow_depth_omni_texture)
SQUARE_TEXTURE(getShadowDepthProjTexture,shadow_depth_proj_textures,create_shadow_depth_proj_texture)
SQUARE_TEXTURE(getShadowDepthWorldTexture,shadow_depth_world_textures,create_shadow_depth_world_texture)
SQUARE_TEXTURERENDER(getShadowDepthOmniTextureRender,shadow_depth_omni_texturerenders,create_shadow_depth_omni_texturerender)
SQUARE_TEXTURERENDER(getShadowDepthProjTextureRender,shadow_depth_proj_texturerenders,create_shadow_depth_proj_texturerender)
SQUARE_TEXTURERENDER(getShadowDepthWorldTextureRender,shadow_depth_world_texturerenders,create_shadow_depth_world_texturerender)
SQUARE_TEXTURE(getShadowColorOmniTexture,shadow_color_omni_textures,create_shadow_color_omni_texture)
SQUARE_TEXTURE(getShadowColorProjTexture,shadow_color_proj_textures,create_shadow_color_proj_texture)
SQUARE_TEXTURE(getShadowColorWorldTexture,shadow_color_world_textures,create_shadow_color_world_texture)
SQUARE_TEXTURERENDER(getShadowColorOmniTextureRender,shadow_color_omni_texturerenders,create_shadow_color_omni_texturerender)
SQUARE_TEXTURERENDER(getShadowColorProjTextureRender,shadow_color_proj_texturerenders,create_shadow_color_proj_texturerender)
SQUARE_TEXTURERENDER(getShadowColorWorldTextureRender,shadow_color_world_texturerenders,create_shadow_color_world_texturerender)
SQUARE_TEXTURE(getReflection2DTexture,reflection_2d_textures,create_reflection_2d_texture)
SQUARE_TEXTURE(getReflectionCubeTexture,reflection_cube_textures,create_reflection_cube_texture)
SQUARE_TEXTURERENDER(getReflection2DTextureRender,reflection_2d_texturerenders,create_reflection_2d_texturerender)
SQUARE_TEXTURERENDER(getReflectionCubeTextureRender,reflection_cube_texturerenders,create_reflection_cube_texturerender)

#undef SCREEN_TEXTURE
#undef SCREEN_TEXTURERENDER
#undef SQUARE_TEXTURE
#undef SQUARE_TEXTURERENDER

/******************************************************************************\
*
* Idle buffers
*
\******************************************************************************/

// pools 1 to 17 (report order) hold screen-sized buffers
static const int NUM_SCREEN_POOLS = 17;

// frame ends a screen-sized buffer may stay untaken before it goes
static const unsigned int POOL_IDLE_FRAMES = 64;

/* Screen-sized buffers follow the window: one no frame took in the last
 * POOL_IDLE_FRAMES frame ends goes, and once the window has changed size
 * every one the frame just ended did not take goes at once, for a window
 * resized live asks for another size every few frames. The other pools
 * hold maps of the settings' sizes and are emptied only as a whole.
 * Nothing keeps a pointer to what goes: the state cache's textures and the
 * attachments of every pooled target are let go first.
 */
void Render::drop_idle_textures() {
	App *app = App::get();
	int width = (app) ? app->getWidth() : 0;
	int height = (app) ? app->getHeight() : 0;
	// the frame that sees a new size may have been drawn at the old one: the
	// next frame end drops as well
	if(pool_width != -1 && (width != pool_width || height != pool_height)) pool_resized = 2;
	pool_width = width;
	pool_height = height;
	int resized = (pool_resized > 0);
	if(pool_resized > 0) pool_resized--;
	
	Vector<Texture*> textures;
	Vector<TextureRender*> texturerenders;
	auto idle = [&](const void *object) {
		Map<const void*,unsigned int>::Iterator it = pool_frames.find(object);
		if(it == pool_frames.end()) {
			pool_frames.append(object,pool_frame);
			return 0;
		}
		unsigned int age = pool_frame - it->data;
		return (age >= POOL_IDLE_FRAMES || (resized && age > 0)) ? 1 : 0;
	};
	for(int i = 0; i < NUM_SCREEN_POOLS; i++) {
		const PoolInfo &info = pool_info[i];
		if(info.textures) {
			Vector<Texture*> &pool = this->*info.textures;
			for(int j = 0; j < pool.size(); j++) {
				if(pool[j] == nullptr || idle(pool[j]) == 0) continue;
				textures.append(pool[j]);
				pool.remove(j--,1);
			}
		} else {
			Vector<TextureRender*> &pool = this->*info.texturerenders;
			for(int j = 0; j < pool.size(); j++) {
				if(pool[j] == nullptr || idle(pool[j]) == 0) continue;
				texturerenders.append(pool[j]);
				pool.remove(j--,1);
			}
		}
	}
	pool_frame++;
	if(textures.size() == 0 && texturerenders.size() == 0) return;
	
	if(state) {
		state->clearTextures();
		if(is_taken(textures,state->getDeferredColorTexture())) state->setDeferredColorTexture(nullptr);
		if(is_taken(textures,state->getDeferredDepthTexture())) state->setDeferredDepthTexture(nullptr);
		if(is_taken(textures,state->getDeferredLightTexture())) state->setDeferredLightTexture(nullptr);
	}
	auto detach = [&](TextureRender *texture_render) {
		if(texture_render == nullptr) return;
		for(int slot = 0; slot < 4; slot++) {
			Texture *texture = texture_render->getColorTexture(slot);
			if(texture && is_taken(textures,texture)) texture_render->setColorTexture(slot,nullptr);
		}
		Texture *depth = texture_render->getDepthTexture();
		if(depth && is_taken(textures,depth)) texture_render->setDepthTexture(nullptr);
	};
	for(int i = 0; i < NUM_POOLS; i++) {
		if(pool_info[i].texturerenders == nullptr) continue;
		const Vector<TextureRender*> &pool = this->*pool_info[i].texturerenders;
		for(int j = 0; j < pool.size(); j++) detach(pool[j]);
	}
	for(int i = 0; i < texturerenders.size(); i++) detach(texturerenders[i]);
	
	for(int i = 0; i < texturerenders.size(); i++) {
		pool_frames.remove(texturerenders[i]);
		delete texturerenders[i];
	}
	for(int i = 0; i < textures.size(); i++) {
		pool_frames.remove(textures[i]);
		delete textures[i];
	}
}

/* The first occurrence goes; the order of the rest stays.
 */
void Render::releaseTexture(Texture *texture) {
	for(int i = 0; i < taken_textures.size(); i++) {
		if(taken_textures[i] != texture) continue;
		taken_textures.remove(i,1);
		return;
	}
}

void Render::releaseTextureRender(TextureRender *texture_render) {
	for(int i = 0; i < taken_texturerenders.size(); i++) {
		if(taken_texturerenders[i] != texture_render) continue;
		taken_texturerenders.remove(i,1);
		return;
	}
}

/******************************************************************************\
*
* Shadow sizes
*
\******************************************************************************/

/* Settings outside 0 to 23 would shift past the int; they take the nearest
 * valid one.
 */
static int shadow_shift(int size,int base) {
	int shift = size + base;
	if(shift < 0) shift = 0;
	if(shift > 30) shift = 30;
	return 1 << shift;
}

int Render::getShadowProjSize(int size) const {
	return get_texture_size((size == -1) ? 1024 : shadow_shift(size,7));
}

int Render::getShadowOmniSize(int size) const {
	int s = (size == -1) ? 512 : shadow_shift(size,6);
	if(getTextureArray()) return get_texture_size(s);
	return get_texture_size(s * 2) / 2;
}

int Render::getShadowWorldSize(int size) const {
	int s = (size == -1) ? 512 : shadow_shift(size,6);
	if(getReplication()) return get_texture_size(s);
	return get_texture_size(s * 2) / 2;
}

/******************************************************************************\
*
* Fixed light textures
*
\******************************************************************************/

/* A 4x4 depth map cleared to the far plane, or a colour map cleared to
 * white: a light without shadows samples "fully lit" from them.
 */
Texture *Render::create_light_texture(Texture *(Render::*create)(int) const,TextureRender *(Render::*target)(Texture*),int depth,int layers) {
	int buffer_mask = (state) ? state->getBufferMask() : RENDER_BUFFER_ALL;
	Texture *texture = (this->*create)(4);
	if(texture == nullptr) return nullptr;
	TextureRender *texture_render = (this->*target)(texture);
	if(depth) texture_render->setDepthTexture(texture);
	else texture_render->setColorTexture(0,texture);
	texture_render->enable();
	if(state) {
		state->clearStates();
		state->setBufferMask((depth) ? RENDER_BUFFER_DEPTH : RENDER_BUFFER_COLOR);
	}
	static const float white[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
	for(int i = 0; i < layers; i++) {
		if(layers > 1) texture_render->setLayer(i);
		if(state) state->clearBuffer((depth) ? RENDER_BUFFER_DEPTH : RENDER_BUFFER_COLOR,white,1.0f,0);
		texture_render->flush();
	}
	texture_render->disable();
	if(depth) texture_render->setDepthTexture(nullptr);
	else texture_render->setColorTexture(0,nullptr);
	releaseTextureRender(texture_render);
	if(state) {
		state->clearStates();
		state->setBufferMask(buffer_mask);
	}
	return texture;
}

/*
 */
Texture *Render::getLightDepthProjTexture() {
	if(light_depth_proj_texture == nullptr) {
		light_depth_proj_texture = create_light_texture(&Render::create_shadow_depth_proj_texture,&Render::getShadowDepthProjTextureRender,1,1);
	}
	return light_depth_proj_texture;
}

Texture *Render::getLightDepthOmniTexture() {
	if(light_depth_omni_texture == nullptr) {
		if(getTextureArray() == 0) light_depth_omni_texture = getLightDepthProjTexture();
		else light_depth_omni_texture = create_light_texture(&Render::create_shadow_depth_omni_texture,&Render::getShadowDepthOmniTextureRender,1,6);
	}
	return light_depth_omni_texture;
}

Texture *Render::getLightDepthWorldTexture() {
	if(light_depth_world_texture == nullptr) {
		if(getReplication() == 0) light_depth_world_texture = getLightDepthProjTexture();
		else light_depth_world_texture = create_light_texture(&Render::create_shadow_depth_world_texture,&Render::getShadowDepthProjTextureRender,1,4);
	}
	return light_depth_world_texture;
}

Texture *Render::getLightColorProjTexture() {
	if(light_color_proj_texture == nullptr) {
		light_color_proj_texture = create_light_texture(&Render::create_shadow_color_proj_texture,&Render::getShadowColorProjTextureRender,0,1);
	}
	return light_color_proj_texture;
}

Texture *Render::getLightColorOmniTexture() {
	if(light_color_omni_texture == nullptr) {
		light_color_omni_texture = create_light_texture(&Render::create_shadow_color_omni_texture,&Render::getShadowColorOmniTextureRender,0,6);
	}
	return light_color_omni_texture;
}

Texture *Render::getLightColorWorldTexture() {
	if(light_color_world_texture == nullptr) {
		if(getReplication() == 0) light_color_world_texture = getLightColorProjTexture();
		else light_color_world_texture = create_light_texture(&Render::create_shadow_color_world_texture,&Render::getShadowDepthProjTextureRender,0,4);
	}
	return light_color_world_texture;
}

/*
 */
Texture *Render::getLightDepthTexture(int pass) {
	switch(pass) {
		case PASS_LIGHT_OMNI: return getLightDepthOmniTexture();
		case PASS_LIGHT_PROJ: return getLightDepthProjTexture();
		case PASS_LIGHT_WORLD: return getLightDepthWorldTexture();
	}
	return nullptr;
}

Texture *Render::getLightColorTexture(int pass) {
	switch(pass) {
		case PASS_LIGHT_OMNI: return getLightColorOmniTexture();
		case PASS_LIGHT_PROJ: return getLightColorProjTexture();
		case PASS_LIGHT_WORLD: return getLightColorWorldTexture();
	}
	return nullptr;
}

/******************************************************************************\
*
* HDR luminance ring
*
\******************************************************************************/

/* The frame start makes the ring while HDR is on; a request before that
 * makes it here rather than reading a set that does not exist.
 */
Texture *Render::getHDRFirstTexture(int width,int height) {
	if(hdr_luminance_textures.size() == 0) hdr_luminance_textures.resize(4);
	Vector<Texture*> &set = hdr_luminance_textures[0];
	Texture *texture = get_texture(width,height,set);
	if(texture) return texture;
	int old_size = set.size();
	texture = get_texture(width,height,set,&Render::create_hdr_texture);
	if(set.size() == old_size || texture == nullptr) return texture;
	
	// a new one starts from the neutral luminance
	TextureRender *texture_render = getPostTextureRender(width,height);
	int buffer_mask = (state) ? state->getBufferMask() : RENDER_BUFFER_ALL;
	texture_render->setColorTexture(0,texture);
	texture_render->enable();
	if(state) {
		static const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
		static const float one[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
		state->clearStates();
		state->setBufferMask(RENDER_BUFFER_COLOR);
		state->clearBuffer(RENDER_BUFFER_COLOR,(getHDR() == RENDER_HDR_LOGARITHMIC) ? zero : one,1.0f,0);
	}
	texture_render->flush();
	texture_render->disable();
	texture_render->setColorTexture(0,nullptr);
	releaseTextureRender(texture_render);
	if(state) {
		state->clearStates();
		state->setBufferMask(buffer_mask);
	}
	return texture;
}

Texture *Render::getHDRLastTexture(int width,int height) {
	if(hdr_luminance_textures.size() == 0) hdr_luminance_textures.resize(4);
	return get_texture(width,height,hdr_luminance_textures[1],&Render::create_hdr_texture);
}

/******************************************************************************\
*
* Mip-level debug texture
*
\******************************************************************************/

/*
 */
Texture *Render::getMipmap2DTexture(int width,int height) {
	for(int i = 0; i < mipmap_textures.size(); i++) {
		Texture *texture = mipmap_textures[i];
		if(texture->getWidth() == width && texture->getHeight() == height) return texture;
	}
	if(engine.render_manager == nullptr) return nullptr;
	
	static const unsigned char colors[12][3] = {
		{ 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 }, { 255, 0, 255 }, { 0, 255, 255 },
		{ 127, 0, 0 }, { 0, 127, 0 }, { 0, 0, 127 }, { 127, 127, 0 }, { 127, 0, 127 }, { 0, 127, 127 },
	};
	Image image;
	if(image.create2D(width,height,IMAGE_FORMAT_RGBA8,1,0) == 0) return nullptr;
	if(image.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0) return nullptr;
	for(int level = 0; level < image.getNumMipmaps(); level++) {
		unsigned char *pixels = image.getPixels2D(level);
		size_t size = image.getSize(level);
		memset(pixels,0,size);
		if(level >= 12) continue;
		for(size_t j = 0; j + 3 < size; j += 4) {
			pixels[j + 0] = colors[level][0];
			pixels[j + 1] = colors[level][1];
			pixels[j + 2] = colors[level][2];
			pixels[j + 3] = 255;
		}
	}
	Texture *texture = engine.render_manager->createTexture(image,TEXTURE_FILTER_BILINEAR | TEXTURE_ANISOTROPY_1);
	mipmap_textures.append(texture);
	return texture;
}
