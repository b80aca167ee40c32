/* NULLRenderState: the state cache of the do-nothing back end.
 */

#include <math.h>

#include "base/Log.h"
#include "render/TextureClipmap.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLRenderState.h"

/*
 */
NULLRenderState::NULLRenderState() {
	
}

NULLRenderState::~NULLRenderState() {
	
}

/*
 */
void NULLRenderState::clearStates() {
	// The full window rectangle is what switches the scissor test off; there is no separate call
	// for it.
	setScissorTest(0.0f,0.0f,1.0f,1.0f);
	setBufferMask(RENDER_BUFFER_ALL);
	setDepthFunc(RENDER_DEPTH_NONE);
	setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	setAlphaFunc(RENDER_ALPHA_NONE);
	// the winding is applied again, not reset
	setPolygonFront(polygon_front);
	setPolygonCull(RENDER_POLYGON_CULL_NONE);
	setPolygonFill(RENDER_POLYGON_FILL_SOLID);
	setPolygonOffset(0.0f,0.0f,nullptr);
	setShader(nullptr);
	setMaterial(nullptr);
	clearTextures();
	clear_states();
}

// Empty units are skipped, so setTexture runs only for slots that hold a texture.
void NULLRenderState::clearTextures() {
	for(int i = 0; i < NUM_STAGES; i++) {
		for(int j = 0; j < NUM_UNITS; j++) {
			if(textures[i][j]) setTexture(i,j,nullptr);
		}
	}
}

/*
 */
void NULLRenderState::clearBuffer(int mask,const float *color,float depth,int stencil) {
	
}

// Nothing is ever pending, since the setters write straight into the cache.
void NULLRenderState::flushStates() {
	
}

void NULLRenderState::flushRender() {
	
}

/*
 */
void NULLRenderState::setViewport(int x,int y,int width,int height) {
	// The viewport is kept by NULLExt rather than in this cache, and getWidth and getHeight read
	// it back from there.
	NULLExt::setViewport(x,y,width,height);
}

void NULLRenderState::setScissorTest(float x,float y,float width,float height) {
	// Only the flag is recorded, not the rectangle. The tolerance absorbs rounding: 0,0,1,1 gives
	// 0, while 0,0,0.5,1 gives 1.
	if(x <= 1e-6f && y <= 1e-6f && width >= 0.999999f && height >= 0.999999f) scissor_test = 0;
	else scissor_test = 1;
}

void NULLRenderState::setBufferMask(int mask) {
	// The cast narrows the mask to a signed char, so only values from -128 to 127 read back
	// unchanged.
	buffer_mask = (signed char)mask;
}

void NULLRenderState::setDepthFunc(int func) {
	depth_func = (signed char)func;
}

void NULLRenderState::setBlendFunc(int src,int dest) {
	if(src == blend_src_func && dest == blend_dest_func) return;
	// Blending needs both factors, so NONE on either side stores NONE for both. The cached pair is
	// therefore never left half disabled by this setter.
	if(src == RENDER_BLEND_NONE || dest == RENDER_BLEND_NONE) {
		blend_src_func = RENDER_BLEND_NONE;
		blend_dest_func = RENDER_BLEND_NONE;
	} else {
		blend_src_func = (signed char)src;
		blend_dest_func = (signed char)dest;
	}
}

void NULLRenderState::setAlphaFunc(int func) {
	alpha_func = (signed char)func;
}

void NULLRenderState::setPolygonFront(int front) {
	// INVERT is resolved against the cached winding and never stored itself: CCW becomes CW, and a
	// second INVERT brings CCW back.
	if(front == RENDER_POLYGON_FRONT_INVERT) polygon_front = (polygon_front == RENDER_POLYGON_FRONT_CCW) ? RENDER_POLYGON_FRONT_CW : RENDER_POLYGON_FRONT_CCW;
	else polygon_front = (signed char)front;
}

void NULLRenderState::setPolygonCull(int cull) {
	polygon_cull = (signed char)cull;
}

void NULLRenderState::setPolygonFill(int fill) {
	polygon_fill = (signed char)fill;
}

void NULLRenderState::setPolygonOffset(float bias,float slope,Texture *depth_texture) {
	// Both values must be within 1e-6 of the cached ones to be skipped; a change in either one
	// stores the pair. The depth texture plays no part.
	if(fabsf(bias - polygon_bias) < 1e-6f && fabsf(slope - polygon_slope) < 1e-6f) return;
	polygon_bias = bias;
	polygon_slope = slope;
}

void NULLRenderState::setShader(Shader *s) {
	shader = s;
}

/*
 */
void NULLRenderState::setTexture(int stage,int unit,Texture *texture) {
	// The slot check must come before the write, as stage and unit index the array directly.
	if(isTextureSlot(stage,unit) == 0) {
		Log::error("NULLRenderState::setTexture(): bad stage %d or unit %d\n",stage,unit);
		return;
	}
	// A null texture is valid and empties the unit, which is how clearTextures unbinds.
	textures[stage][unit] = texture;
}

void NULLRenderState::setTextureClipmap(int stage,int unit,TextureClipmap *clipmap) {
	if(clipmap == nullptr) {
		Log::error("NULLRenderState::setTextureClipmap(): clipmap is NULL\n");
		return;
	}
	// Level textures take consecutive units: 3 textures from unit 4 fill units 4 to 6, so 6 is the
	// last one checked. With 0 textures only the first unit is checked and nothing is bound.
	int num = clipmap->getNumTextures();
	// the whole range is checked first, so a clip-map is never bound in part
	if(isTextureSlot(stage,unit) == 0 || (num > 0 && isTextureSlot(stage,unit + num - 1) == 0)) {
		Log::error("NULLRenderState::setTextureClipmap(): bad stage %d or units %d to %d\n",stage,unit,unit + num - 1);
		return;
	}
	for(int i = 0; i < num; i++) {
		textures[stage][unit + i] = clipmap->getTexture(i);
	}
}

/*
 */
int NULLRenderState::getWidth() {
	// The four values come in setViewport's order, x, y, width, height, so the width is at index
	// 2.
	int viewport[4];
	NULLExt::getViewport(viewport);
	return viewport[2];
}

int NULLRenderState::getHeight() {
	int viewport[4];
	NULLExt::getViewport(viewport);
	return viewport[3];
}
