/* NULLTextureRender: sizes, own textures, attachments and the NULLExt viewport.
 */

#include "base/Log.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLTexture.h"
#include "render/null/NULLTextureRender.h"

/*
 */
NULLTextureRender::NULLTextureRender()
	: layer(0), enabled(0), saved_multisample(0), own_color(nullptr), own_depth(nullptr), depth_texture(nullptr) {
	for(int i = 0; i < 4; i++) saved_viewport[i] = 0;
	for(int i = 0; i < NUM_COLOR_TEXTURES; i++) color_textures[i] = nullptr;
	create2D(1,1,0);
}

NULLTextureRender::~NULLTextureRender() {
	clear();
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/* Sizes below 1 are refused: the own textures could not be made from them
 * and a real device refuses them as well.
 */
int NULLTextureRender::create_target(const char *func,int type,int width,int height,int depth,int layers,int flags) {
	clear();
	if(width < 1 || height < 1 || depth < 1 || layers < 1) {
		Log::error("NULLTextureRender::%s(): bad size %dx%dx%d with %d layers\n",func,width,height,depth,layers);
		return 0;
	}
	this->type = type;
	this->flags = flags;
	this->width = width;
	this->height = height;
	this->depth = depth;
	this->num_layers = layers;
	create_textures();
	color_textures[0] = own_color;
	depth_texture = own_depth;
	return 1;
}

int NULLTextureRender::create2D(int width,int height,int flags) {
	return create_target("create2D",TEXTURE_2D,width,height,1,1,flags);
}

int NULLTextureRender::create3D(int width,int height,int depth,int flags) {
	return create_target("create3D",TEXTURE_3D,width,height,depth,1,flags);
}

int NULLTextureRender::createCube(int width,int height,int flags) {
	return create_target("createCube",TEXTURE_CUBE,width,height,1,6,flags);
}

int NULLTextureRender::create2DArray(int width,int height,int layers,int flags) {
	return create_target("create2DArray",TEXTURE_2D_ARRAY,width,height,1,layers,flags);
}

/*
 */
NULLTexture *NULLTextureRender::create_texture(int format) {
	NULLTexture *texture = new NULLTexture();
	int texture_flags = getTextureFlags(flags);
	int ret = 0;
	switch(type) {
		case TEXTURE_2D: ret = texture->create2D(width,height,format,texture_flags); break;
		case TEXTURE_3D: ret = texture->create3D(width,height,depth,format,texture_flags); break;
		case TEXTURE_CUBE: ret = texture->createCube(width,height,format,texture_flags); break;
		case TEXTURE_2D_ARRAY: ret = texture->create2DArray(width,height,num_layers,format,texture_flags); break;
	}
	if(ret == 0) {
		delete texture;
		return nullptr;
	}
	return texture;
}

void NULLTextureRender::create_textures() {
	if(flags & TEXTURE_RENDER_COLOR) {
		int format = getColorFormat(flags);
		if(format != -1) own_color = create_texture(format);
	}
	if(flags & TEXTURE_RENDER_DEPTH) {
		int format = getDepthFormat(flags);
		if(format != -1) own_depth = create_texture(format);
	}
}

/*
 */
void NULLTextureRender::clear() {
	clear_description();
	layer = 0;
	enabled = 0;
	delete own_color;
	delete own_depth;
	own_color = nullptr;
	own_depth = nullptr;
	for(int i = 0; i < NUM_COLOR_TEXTURES; i++) color_textures[i] = nullptr;
	depth_texture = nullptr;
}

/* The own textures are made again after a lost context. Slot 0 and the depth
 * slot take the new ones; other slots that held an old own texture take its
 * replacement rather than keep a pointer to a deleted texture.
 */
void NULLTextureRender::destroy() {
	int held_color[NUM_COLOR_TEXTURES];
	for(int i = 0; i < NUM_COLOR_TEXTURES; i++) {
		held_color[i] = (own_color != nullptr && color_textures[i] == own_color);
	}
	int held_depth = (own_depth != nullptr && depth_texture == own_depth);
	if(own_color) own_color->destroy();
	if(own_depth) own_depth->destroy();
	delete own_color;
	delete own_depth;
	own_color = nullptr;
	own_depth = nullptr;
	for(int i = 0; i < NUM_COLOR_TEXTURES; i++) {
		if(held_color[i]) color_textures[i] = nullptr;
	}
	if(held_depth) depth_texture = nullptr;
	create_textures();
	for(int i = 1; i < NUM_COLOR_TEXTURES; i++) {
		if(held_color[i]) color_textures[i] = own_color;
	}
	color_textures[0] = own_color;
	depth_texture = own_depth;
}

/******************************************************************************\
*
* Attachments
*
\******************************************************************************/

/*
 */
void NULLTextureRender::setColorTexture(int slot,Texture *texture) {
	if(slot < 0 || slot >= NUM_COLOR_TEXTURES) {
		Log::error("NULLTextureRender::setColorTexture(): bad slot %d\n",slot);
		return;
	}
	if(slot == 0 && texture == nullptr) texture = own_color;
	color_textures[slot] = texture;
}

Texture *NULLTextureRender::getColorTexture(int slot) const {
	if(slot < 0 || slot >= NUM_COLOR_TEXTURES) {
		Log::error("NULLTextureRender::getColorTexture(): bad slot %d\n",slot);
		return nullptr;
	}
	return color_textures[slot];
}

void NULLTextureRender::setDepthTexture(Texture *texture) {
	if(texture == nullptr) texture = own_depth;
	depth_texture = texture;
}

Texture *NULLTextureRender::getDepthTexture() const {
	return depth_texture;
}

/*
 */
void NULLTextureRender::setLayer(int layer) {
	this->layer = layer;
}

int NULLTextureRender::getLayer() const {
	return layer;
}

/******************************************************************************\
*
* Enable and disable
*
\******************************************************************************/

/*
 */
int NULLTextureRender::isEnabled() const {
	return enabled;
}

int NULLTextureRender::isCompleted() const {
	return 1;
}

/* A second enable without a disable keeps the state saved by the first, so
 * that the disable still returns to the viewport from before the target.
 */
void NULLTextureRender::enable() {
	if(enabled == 0) {
		NULLExt::getViewport(saved_viewport);
		saved_multisample = NULLExt::getMultisample();
		enabled = 1;
	}
	Texture *color = color_textures[0];
	if(color) NULLExt::setViewport(0,0,color->getWidth(),color->getHeight());
	else NULLExt::setViewport(0,0,width,height);
	NULLExt::setMultisample(getMultisample());
}

// a disable without its enable has nothing to restore
void NULLTextureRender::disable() {
	if(enabled == 0) return;
	enabled = 0;
	NULLExt::setViewport(saved_viewport[0],saved_viewport[1],saved_viewport[2],saved_viewport[3]);
	NULLExt::setMultisample(saved_multisample);
}

void NULLTextureRender::flush() {
	
}
