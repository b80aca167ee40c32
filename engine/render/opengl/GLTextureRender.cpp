/* GLTextureRender: owned textures and the frame buffer behind them.
 */

#include "render/Texture.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLFrameBuffer.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureRender.h"

/*
 */
GLTextureRender::GLTextureRender() : color_texture(nullptr), depth_texture(nullptr), framebuffer(nullptr) {
	clear_description();
}

GLTextureRender::~GLTextureRender() {
	// A virtual call inside a destructor runs this class's own clear, so the owned objects go even
	// when the target is deleted through a base pointer.
	clear();
}

/*
 */
int GLTextureRender::create2D(int w,int h,int f) {
	// clear has to come first: it frees the previous textures and frame buffer and resets the
	// description, so fields set before it would be lost to build.
	clear();
	type = TEXTURE_2D;
	flags = f;
	width = w;
	height = h;
	return build();
}

int GLTextureRender::create3D(int w,int h,int d,int f) {
	clear();
	type = TEXTURE_3D;
	flags = f;
	width = w;
	height = h;
	depth = d;
	return build();
}

int GLTextureRender::createCube(int w,int h,int f) {
	clear();
	type = TEXTURE_CUBE;
	flags = f;
	width = w;
	height = h;
	// One layer for each cube face.
	num_layers = 6;
	return build();
}

int GLTextureRender::create2DArray(int w,int h,int layers,int f) {
	clear();
	type = TEXTURE_2D_ARRAY;
	flags = f;
	width = w;
	height = h;
	num_layers = layers;
	return build();
}

void GLTextureRender::clear() {
	// The frame buffer goes before the textures attached to it. Deleting null does nothing, so a
	// second clear is harmless. The pointers must end up null, because build only assigns those
	// its flags call for.
	delete framebuffer;
	delete color_texture;
	delete depth_texture;
	framebuffer = nullptr;
	color_texture = nullptr;
	depth_texture = nullptr;
	clear_description();
}

/* The context is gone: nothing is deleted through OpenGL, and the target is
 * built again in the new one.
 */
void GLTextureRender::destroy() {
	if(framebuffer) framebuffer->destroy();
	if(color_texture) color_texture->destroy();
	if(depth_texture) depth_texture->destroy();
	delete framebuffer;
	delete color_texture;
	delete depth_texture;
	framebuffer = nullptr;
	color_texture = nullptr;
	depth_texture = nullptr;
	// Unlike clear, the description is kept, since build reads the type, size and flags from it. A
	// target without a size has nothing to rebuild.
	if(width > 0 && height > 0) build();
}

/*
 */
GLTexture *GLTextureRender::make_texture(int format,int texture_flags) const {
	// The caller owns the result; build stores it in a field that clear and destroy delete. Type
	// and size come from the description, which must be set by now.
	GLTexture *texture = new GLTexture();
	switch(type) {
		case TEXTURE_2D: texture->create2D(width,height,format,texture_flags); break;
		case TEXTURE_3D: texture->create3D(width,height,depth,format,texture_flags); break;
		case TEXTURE_CUBE: texture->createCube(width,height,format,texture_flags); break;
		case TEXTURE_2D_ARRAY: texture->create2DArray(width,height,num_layers,format,texture_flags); break;
	}
	return texture;
}

// Turns the flags into owned textures plus a set of bits for the frame buffer, then attaches the
// textures. It expects the old objects to be gone already.
int GLTextureRender::build() {
	int texture_flags = getTextureFlags(flags);
	int samples = flags & TEXTURE_RENDER_MULTISAMPLE_MASK;
	int sample_bit = 0;
	// One sample count is kept; if several bits are set, the lowest count wins.
	if(samples & TEXTURE_RENDER_MULTISAMPLE_2) sample_bit = TEXTURE_RENDER_MULTISAMPLE_2;
	else if(samples & TEXTURE_RENDER_MULTISAMPLE_4) sample_bit = TEXTURE_RENDER_MULTISAMPLE_4;
	else if(samples & TEXTURE_RENDER_MULTISAMPLE_8) sample_bit = TEXTURE_RENDER_MULTISAMPLE_8;
	
	int color_format = getColorFormat(flags);
	if((flags & TEXTURE_RENDER_COLOR) && color_format != -1) color_texture = make_texture(color_format,texture_flags);
	
	int framebuffer_flags = sample_bit;
	if(sample_bit || (flags & TEXTURE_RENDER_COLOR) == 0) {
		int first = flags & TEXTURE_RENDER_COLOR_MASK;
		// Keeps only the lowest set bit, so the frame buffer gets a single colour format: 0x30
		// becomes 0x10, and 0 stays 0.
		framebuffer_flags |= first & -first;
	}
	
	if(flags & TEXTURE_RENDER_DEPTH) {
		int depth_format = getDepthFormat(flags);
		if(depth_format != -1) depth_texture = make_texture(depth_format,texture_flags);
	}
	
	int stencil = (flags & TEXTURE_RENDER_STENCIL);
	// The order of the tests decides the depth: 16 bits come before 24 and 32F, and without
	// samples a requested depth texture comes before them all.
	if(sample_bit && (flags & TEXTURE_RENDER_DEPTH_16)) {
		framebuffer_flags |= TEXTURE_RENDER_DEPTH_16;
	} else if(sample_bit == 0 && (flags & TEXTURE_RENDER_DEPTH)) {
	} else if(sample_bit == 0 && (flags & TEXTURE_RENDER_DEPTH_16)) {
		framebuffer_flags |= TEXTURE_RENDER_DEPTH_16;
	} else if((flags & TEXTURE_RENDER_DEPTH_24) || (flags & TEXTURE_RENDER_DEPTH_32F)) {
		// 24 bits win when both depth flags are set.
		int d24 = (flags & TEXTURE_RENDER_DEPTH_24) != 0;
		if(stencil && sample_bit && GLExt::hasTextureMultisample() == 0) {
			// a driver without multisampled textures: one renderbuffer
			// holds the depth and the stencil
			framebuffer_flags |= ((d24) ? TEXTURE_RENDER_DEPTH_24 : TEXTURE_RENDER_DEPTH_32F) | TEXTURE_RENDER_STENCIL;
		} else if(stencil) {
			// a stencil always comes with its depth as one texture
			delete depth_texture;
			depth_texture = new GLTexture();
			// Only the sample bits carry over from the flags the colour texture was made with.
			int multisample_bits = texture_flags & TEXTURE_MULTISAMPLE_MASK;
			depth_texture->create2D(width,height,(d24) ? TEXTURE_FORMAT_D24S8 : TEXTURE_FORMAT_D32FS8,0x870 | multisample_bits);
		} else {
			framebuffer_flags |= (d24) ? TEXTURE_RENDER_DEPTH_24 : TEXTURE_RENDER_DEPTH_32F;
		}
	}
	
	framebuffer = new GLFrameBuffer(width,height,framebuffer_flags);
	// Either texture may be null here, when the flags did not ask for one.
	framebuffer->setColorTexture(0,color_texture);
	framebuffer->setDepthTexture(depth_texture);
	return 1;
}

/*
 */
void GLTextureRender::setColorTexture(int slot,Texture *texture) {
	// Null in slot 0 brings back the target's own colour texture; in other slots it is passed on
	// as null. A texture given here stays the caller's, as the owned pointer does not change.
	if(slot == 0 && texture == nullptr) texture = color_texture;
	framebuffer->setColorTexture(slot,static_cast<GLTexture*>(texture));
}

Texture *GLTextureRender::getColorTexture(int slot) const { return framebuffer->getColorTexture(slot); }

void GLTextureRender::setDepthTexture(Texture *texture) {
	if(texture == nullptr) texture = depth_texture;
	// The cast is unchecked, so the texture must be a GLTexture.
	framebuffer->setDepthTexture(static_cast<GLTexture*>(texture));
}

Texture *GLTextureRender::getDepthTexture() const { return framebuffer->getDepthTexture(); }
void GLTextureRender::setLayer(int layer) { framebuffer->setLayer(layer); }
int GLTextureRender::getLayer() const { return framebuffer->getLayer(); }
int GLTextureRender::isEnabled() const { return framebuffer->isEnabled(); }
int GLTextureRender::isCompleted() const { return framebuffer->isCompleted(); }
void GLTextureRender::enable() { framebuffer->enable(); }
void GLTextureRender::disable() { framebuffer->disable(); }
void GLTextureRender::flush() { framebuffer->flush(); }

int GLTextureRender::getMemoryUsage() const {
	// The sum is 64-bit so that it can pass the int range before the clamp: three parts of 1 GiB
	// make 3221225472, returned as 2147483647.
	long long size = 0;
	if(color_texture) size += color_texture->getMemoryUsage();
	if(depth_texture) size += depth_texture->getMemoryUsage();
	if(framebuffer) size += framebuffer->getMemoryUsage();
	return (size > 0x7fffffff) ? 0x7fffffff : (int)size;
}
