/* GLFrameBuffer: one OpenGL frame buffer object of a render target.
 *
 * Four colour slots and a depth slot take textures; renderbuffers of its own
 * supply what no texture does. A multisampled frame buffer resolves into
 * the single-sampled textures of its slots through a second object.
 */

#ifndef __VELMORA_GL_FRAME_BUFFER_H__
#define __VELMORA_GL_FRAME_BUFFER_H__

#include "render/opengl/GLTypes.h"

class Texture;
class GLTexture;

/*
 */
class GLFrameBuffer {
	public:
		enum {
			NUM_COLORS = 4,
		};
		
		GLFrameBuffer(int width,int height,int flags);
		~GLFrameBuffer();
		
		// forgets every OpenGL name without a call: the context is gone
		void destroy();
		
		void setColorTexture(int slot,GLTexture *texture);
		GLTexture *getColorTexture(int slot) const;
		void setDepthTexture(GLTexture *texture);
		GLTexture *getDepthTexture() const { return depth_texture; }
		
		// -1 attaches every layer
		void setLayer(int layer);
		int getLayer() const { return layer; }
		
		int isEnabled() const { return enabled; }
		int isCompleted();
		
		void enable();
		void disable();
		void flush();
		void check_status();
		
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		int getFlags() const { return flags; }
		int getMultisample() const { return multisample; }
		int getMemoryUsage() const { return memory_usage; }
		
	private:
		GLFrameBuffer(const GLFrameBuffer&) = delete;
		GLFrameBuffer &operator=(const GLFrameBuffer&) = delete;
		
		void attach_color(int slot);
		void attach_depth();
		void attach_all();
		void attach_texture(GLenum point,GLTexture *texture,int depth);
		GLuint make_renderbuffer(GLenum format,GLenum point,int bytes);
		// a stencil with a D24 or D32F depth and no D16 shares the depth's
		// renderbuffer
		int is_packed() const { return (flags & 0x400) && (flags & 0x300) && (flags & 0x80) == 0; }
		GLuint get_stencil_id() const { return (is_packed()) ? depth_id : stencil_id; }
		
		int width;
		int height;
		int flags;
		int multisample;
		int layer;
		int enabled;
		GLTexture *color_textures[NUM_COLORS];
		GLTexture *depth_texture;
		int num_colors;
		int viewport[4];
		int old_multisample;
		GLuint framebuffer_id;
		GLuint resolve_id;
		GLuint color_id;
		GLuint depth_id;
		GLuint stencil_id;
		GLint old_framebuffer;
		int memory_usage;
};

#endif /* __VELMORA_GL_FRAME_BUFFER_H__ */
