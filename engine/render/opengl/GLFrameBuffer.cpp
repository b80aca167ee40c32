/* GLFrameBuffer: attachments, enabling, resolving and status.
 */

#include "base/Log.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLFrameBuffer.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLWrapper.h"

/*
 */
static int is_multisampled(const Texture *texture) {
	return (texture && (texture->getFlags() & TEXTURE_MULTISAMPLE_MASK));
}

static int is_mipmapped(const Texture *texture) {
	return (texture->getFlags() & (TEXTURE_FILTER_BILINEAR | TEXTURE_FILTER_TRILINEAR)) != 0;
}

static int is_depth_stencil(const Texture *texture) {
	return (texture && (texture->getFormat() == TEXTURE_FORMAT_D24S8 || texture->getFormat() == TEXTURE_FORMAT_D32FS8));
}

// a resolve or draw target samples its own mip chain afterwards
static void generate_mipmaps(GLTexture *texture) {
	texture->bind();
	glGenerateMipmap(texture->getTarget());
	texture->unbind();
}

/*
 */
GLFrameBuffer::GLFrameBuffer(int width,int height,int flags) : width(width), height(height), flags(flags), layer(0), enabled(0),
	depth_texture(nullptr), num_colors(0), old_multisample(0), framebuffer_id(0), resolve_id(0), color_id(0), depth_id(0), stencil_id(0),
	old_framebuffer(0), memory_usage(0) {
	
	for(int i = 0; i < NUM_COLORS; i++) color_textures[i] = nullptr;
	for(int i = 0; i < 4; i++) viewport[i] = 0;
	multisample = TextureRender::getMultisample(flags);
	
	dlglGetIntegerv(GL_FRAMEBUFFER_BINDING,&old_framebuffer);
	if(multisample) glGenFramebuffers(1,&resolve_id);
	glGenFramebuffers(1,&framebuffer_id);
	glBindFramebuffer(GL_FRAMEBUFFER,framebuffer_id);
	
	static const struct { int flag; GLenum format; int bytes; } colors[] = {
		{ 0x1, GL_RGB5, 2 }, { 0x2, GL_RGBA8, 4 }, { 0x4, GL_RGB10_A2, 4 }, { 0x8, GL_RGBA16, 8 },
		{ 0x10, GL_RGBA16F, 8 }, { 0x20, GL_RGBA32F, 16 }, { 0x40, GL_R11F_G11F_B10F, 4 },
	};
	for(int i = 0; i < 7; i++) {
		if(flags & colors[i].flag) {
			color_id = make_renderbuffer(colors[i].format,GL_COLOR_ATTACHMENT0,colors[i].bytes);
			break;
		}
	}
	// a stencil with a 24-bit or float depth is one packed renderbuffer
	if(is_packed()) {
		if(flags & 0x100) depth_id = make_renderbuffer(GL_DEPTH24_STENCIL8,GL_DEPTH_STENCIL_ATTACHMENT,4);
		else depth_id = make_renderbuffer(GL_DEPTH32F_STENCIL8,GL_DEPTH_STENCIL_ATTACHMENT,8);
	} else {
		if(flags & 0x80) depth_id = make_renderbuffer(GL_DEPTH_COMPONENT16,GL_DEPTH_ATTACHMENT,2);
		else if(flags & 0x100) depth_id = make_renderbuffer(GL_DEPTH_COMPONENT24,GL_DEPTH_ATTACHMENT,4);
		else if(flags & 0x200) depth_id = make_renderbuffer(GL_DEPTH_COMPONENT32F,GL_DEPTH_ATTACHMENT,4);
		if(flags & 0x400) stencil_id = make_renderbuffer(GL_STENCIL_INDEX8,GL_STENCIL_ATTACHMENT,1);
	}
	
	glBindFramebuffer(GL_FRAMEBUFFER,(GLuint)old_framebuffer);
}

GLFrameBuffer::~GLFrameBuffer() {
	if(framebuffer_id && glIsFramebuffer(framebuffer_id)) glDeleteFramebuffers(1,&framebuffer_id);
	if(resolve_id && glIsFramebuffer(resolve_id)) glDeleteFramebuffers(1,&resolve_id);
	if(color_id && glIsRenderbuffer(color_id)) glDeleteRenderbuffers(1,&color_id);
	if(depth_id && glIsRenderbuffer(depth_id)) glDeleteRenderbuffers(1,&depth_id);
	if(stencil_id && glIsRenderbuffer(stencil_id)) glDeleteRenderbuffers(1,&stencil_id);
}

GLuint GLFrameBuffer::make_renderbuffer(GLenum format,GLenum point,int bytes) {
	GLuint id = 0;
	glGenRenderbuffers(1,&id);
	glBindRenderbuffer(GL_RENDERBUFFER,id);
	if(multisample) glRenderbufferStorageMultisample(GL_RENDERBUFFER,multisample,format,width,height);
	else glRenderbufferStorage(GL_RENDERBUFFER,format,width,height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER,point,GL_RENDERBUFFER,id);
	long long size = (long long)memory_usage + (long long)width * height * bytes;
	memory_usage = (size > 0x7fffffff) ? 0x7fffffff : (int)size;
	glBindRenderbuffer(GL_RENDERBUFFER,0);
	return id;
}

void GLFrameBuffer::destroy() {
	framebuffer_id = 0;
	resolve_id = 0;
	color_id = 0;
	depth_id = 0;
	stencil_id = 0;
	for(int i = 0; i < NUM_COLORS; i++) color_textures[i] = nullptr;
	depth_texture = nullptr;
	num_colors = 0;
	multisample = 0;
	layer = 0;
}

/******************************************************************************\
*
* Attachments
*
\******************************************************************************/

/* One texture on one attachment point, by its type; cube faces go through
 * the face target for depth as for colour.
 */
void GLFrameBuffer::attach_texture(GLenum point,GLTexture *texture,int depth) {
	const char *func = (depth) ? "GLFrameBuffer::setDepthTexture()" : "GLFrameBuffer::setColorTexture()";
	GLuint id = texture->getTextureID();
	switch(texture->getType()) {
		case TEXTURE_2D:
			glFramebufferTexture2D(GL_FRAMEBUFFER,point,texture->getTarget(),id,0);
			return;
		case TEXTURE_3D:
			if(depth == 0 && multisample == 0) {
				if(layer == -1) glFramebufferTexture(GL_FRAMEBUFFER,point,id,0);
				else glFramebufferTexture3D(GL_FRAMEBUFFER,point,GL_TEXTURE_3D,id,0,layer);
				return;
			}
			break;
		case TEXTURE_CUBE:
			if(multisample == 0) {
				if(layer == -1) glFramebufferTexture(GL_FRAMEBUFFER,point,id,0);
				else glFramebufferTexture2D(GL_FRAMEBUFFER,point,GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,id,0);
				return;
			}
			break;
		case TEXTURE_2D_ARRAY:
			if(layer == -1) glFramebufferTexture(GL_FRAMEBUFFER,point,id,0);
			else glFramebufferTextureLayer(GL_FRAMEBUFFER,point,id,0,layer);
			return;
	}
	Log::error("%s: unknown texture type %s\n",func,texture->getTypeName());
}

void GLFrameBuffer::attach_color(int slot) {
	GLenum point = GL_COLOR_ATTACHMENT0 + slot;
	GLTexture *texture = color_textures[slot];
	if(multisample) {
		// single-sampled textures are resolve targets, filled by flush
		if(texture == nullptr || is_multisampled(texture) == 0) return;
		attach_texture(point,texture,0);
		return;
	}
	if(texture == nullptr) {
		if(slot == 0) glFramebufferRenderbuffer(GL_FRAMEBUFFER,point,GL_RENDERBUFFER,color_id);
		else glFramebufferTexture2D(GL_FRAMEBUFFER,point,GL_TEXTURE_2D,0,0);
		return;
	}
	if(is_mipmapped(texture)) generate_mipmaps(texture);
	attach_texture(point,texture,0);
}

void GLFrameBuffer::attach_depth() {
	GLTexture *texture = depth_texture;
	if(multisample) {
		if(texture == nullptr || is_multisampled(texture) == 0) return;
	} else if(texture == nullptr) {
		glFramebufferRenderbuffer(GL_FRAMEBUFFER,GL_DEPTH_ATTACHMENT,GL_RENDERBUFFER,depth_id);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER,GL_STENCIL_ATTACHMENT,GL_RENDERBUFFER,get_stencil_id());
		return;
	}
	if(texture->getType() == TEXTURE_3D || (multisample && texture->getType() == TEXTURE_CUBE)) {
		Log::error("GLFrameBuffer::setDepthTexture(): unknown texture type %s\n",texture->getTypeName());
		return;
	}
	attach_texture(GL_DEPTH_ATTACHMENT,texture,1);
	if(is_depth_stencil(texture)) attach_texture(GL_STENCIL_ATTACHMENT,texture,1);
	else glFramebufferRenderbuffer(GL_FRAMEBUFFER,GL_STENCIL_ATTACHMENT,GL_RENDERBUFFER,get_stencil_id());
}

/*
 */
void GLFrameBuffer::setColorTexture(int slot,GLTexture *texture) {
	if(slot < 0 || slot >= NUM_COLORS) return;
	if(texture && texture->isColorFormat() == 0) {
		Log::error("GLFrameBuffer::setColorTexture(): unknown texture format %s\n",texture->getFormatName());
		return;
	}
	color_textures[slot] = texture;
	if(enabled) attach_color(slot);
}

GLTexture *GLFrameBuffer::getColorTexture(int slot) const {
	if(slot < 0 || slot >= NUM_COLORS) return nullptr;
	return color_textures[slot];
}

void GLFrameBuffer::setDepthTexture(GLTexture *texture) {
	if(texture && texture->isDepthFormat() == 0) {
		Log::error("GLFrameBuffer::setDepthTexture(): unknown texture format %s\n",texture->getFormatName());
		return;
	}
	depth_texture = texture;
	if(enabled) attach_depth();
}

void GLFrameBuffer::setLayer(int l) {
	layer = l;
	if(enabled == 0) return;
	for(int i = 0; i < num_colors; i++) {
		GLTexture *texture = color_textures[i];
		if(texture && texture->getType() != TEXTURE_2D) attach_color(i);
	}
	if(depth_texture && (depth_texture->getType() == TEXTURE_CUBE || depth_texture->getType() == TEXTURE_2D_ARRAY)) attach_depth();
}

/******************************************************************************\
*
* Enabling
*
\******************************************************************************/

/* Slots in use, every attachment, and the single draw and read buffer.
 */
void GLFrameBuffer::attach_all() {
	num_colors = (color_id) ? 1 : 0;
	for(int i = 0; i < NUM_COLORS; i++) {
		if(color_textures[i] && i + 1 > num_colors) num_colors = i + 1;
	}
	for(int i = 0; i < num_colors; i++) attach_color(i);
	attach_depth();
	GLenum buffer = (num_colors) ? GL_COLOR_ATTACHMENT0 : GL_NONE;
	dlglDrawBuffer(buffer);
	dlglReadBuffer(buffer);
}

/* Draw buffers go by attachment, so outputs reach their own slot even with
 * empty slots between the occupied ones.
 */
void GLFrameBuffer::enable() {
	enabled = 1;
	GLExt::getViewport(viewport);
	old_multisample = GLExt::getMultisample();
	dlglGetIntegerv(GL_FRAMEBUFFER_BINDING,&old_framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER,framebuffer_id);
	
	attach_all();
	
	if(num_colors > 1) {
		GLenum buffers[NUM_COLORS];
		for(int i = 0; i < num_colors; i++) {
			int occupied = (color_textures[i] != nullptr) || (i == 0 && color_id);
			buffers[i] = (occupied) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
		}
		glDrawBuffers(num_colors,buffers);
	}
	
	check_status();
	
	if(color_textures[0]) GLExt::setViewport(0,0,color_textures[0]->getWidth(),color_textures[0]->getHeight());
	else GLExt::setViewport(0,0,width,height);
	GLExt::setMultisample(multisample);
}

void GLFrameBuffer::disable() {
	if(num_colors > 1) {
		GLenum buffer = GL_COLOR_ATTACHMENT0;
		glDrawBuffers(1,&buffer);
	}
	enabled = 0;
	glBindFramebuffer(GL_FRAMEBUFFER,(GLuint)old_framebuffer);
	GLExt::setViewport(viewport[0],viewport[1],viewport[2],viewport[3]);
	GLExt::setMultisample(old_multisample);
}

/* The mip chain of a resolve target comes from its earlier contents.
 */
void GLFrameBuffer::flush() {
	if(multisample == 0) return;
	glBindFramebuffer(GL_FRAMEBUFFER,resolve_id);
	
	GLbitfield mask = 0;
	GLTexture *color = color_textures[0];
	if(color && is_multisampled(color) == 0) {
		if(is_mipmapped(color)) generate_mipmaps(color);
		GLuint id = color->getTextureID();
		switch(color->getType()) {
			case TEXTURE_2D: glFramebufferTexture2D(GL_FRAMEBUFFER,GL_COLOR_ATTACHMENT0,color->getTarget(),id,0); mask |= GL_COLOR_BUFFER_BIT; break;
			case TEXTURE_3D: glFramebufferTexture3D(GL_FRAMEBUFFER,GL_COLOR_ATTACHMENT0,GL_TEXTURE_3D,id,0,layer); mask |= GL_COLOR_BUFFER_BIT; break;
			case TEXTURE_CUBE: glFramebufferTexture2D(GL_FRAMEBUFFER,GL_COLOR_ATTACHMENT0,GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,id,0); mask |= GL_COLOR_BUFFER_BIT; break;
			case TEXTURE_2D_ARRAY: glFramebufferTextureLayer(GL_FRAMEBUFFER,GL_COLOR_ATTACHMENT0,id,0,layer); mask |= GL_COLOR_BUFFER_BIT; break;
			default: Log::error("GLFrameBuffer::flush(): unknown color texture type %s\n",color->getTypeName()); break;
		}
	} else {
		glFramebufferTexture2D(GL_FRAMEBUFFER,GL_COLOR_ATTACHMENT0,GL_TEXTURE_2D,0,0);
	}
	
	GLTexture *depth = depth_texture;
	if(depth && is_multisampled(depth) == 0) {
		GLuint id = depth->getTextureID();
		switch(depth->getType()) {
			case TEXTURE_2D: glFramebufferTexture2D(GL_FRAMEBUFFER,GL_DEPTH_ATTACHMENT,depth->getTarget(),id,0); mask |= GL_DEPTH_BUFFER_BIT; break;
			case TEXTURE_CUBE: glFramebufferTexture2D(GL_FRAMEBUFFER,GL_DEPTH_ATTACHMENT,GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,id,0); mask |= GL_DEPTH_BUFFER_BIT; break;
			case TEXTURE_2D_ARRAY: glFramebufferTextureLayer(GL_FRAMEBUFFER,GL_DEPTH_ATTACHMENT,id,0,layer); mask |= GL_DEPTH_BUFFER_BIT; break;
			default: Log::error("GLFrameBuffer::flush(): unknown depth texture type %s\n",depth->getTypeName()); break;
		}
	} else {
		glFramebufferTexture2D(GL_FRAMEBUFFER,GL_DEPTH_ATTACHMENT,GL_TEXTURE_2D,0,0);
	}
	
	if(mask) {
		glBindFramebuffer(GL_READ_FRAMEBUFFER,framebuffer_id);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER,resolve_id);
		glBlitFramebuffer(0,0,width,height,0,0,width,height,mask,GL_NEAREST);
	}
	glBindFramebuffer(GL_FRAMEBUFFER,framebuffer_id);
}

/*
 */
void GLFrameBuffer::check_status() {
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	switch(status) {
		case GL_FRAMEBUFFER_COMPLETE: break;
		case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: Log::error("GLFrameBuffer::check_status(): incomplete attachment\n"); break;
		case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: Log::error("GLFrameBuffer::check_status(): incomplete missing attachment\n"); break;
		case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: Log::error("GLFrameBuffer::check_status(): incomplete draw buffer\n"); break;
		case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: Log::error("GLFrameBuffer::check_status(): incomplete read buffer\n"); break;
		case GL_FRAMEBUFFER_UNSUPPORTED: Log::error("GLFrameBuffer::check_status(): unsupported\n"); break;
		case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: Log::error("GLFrameBuffer::check_status(): incomplete multisample\n"); break;
		case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: Log::error("GLFrameBuffer::check_status(): incomplete layer targets\n"); break;
		default: Log::error("GLFrameBuffer::check_status(): failed 0x%04X\n",status); break;
	}
}

int GLFrameBuffer::isCompleted() {
	if(enabled) return (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
	enabled = 1;
	GLint previous = 0;
	dlglGetIntegerv(GL_FRAMEBUFFER_BINDING,&previous);
	glBindFramebuffer(GL_FRAMEBUFFER,framebuffer_id);
	attach_all();
	enabled = 0;
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER,(GLuint)previous);
	return (status == GL_FRAMEBUFFER_COMPLETE);
}
