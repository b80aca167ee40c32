/* GLTextureRender: the render target of the OpenGL back end.
 *
 * Makes the colour and depth textures its flags ask for, leaves the rest to
 * the renderbuffers of its frame buffer, and forwards the drawing operations
 * to that frame buffer.
 */

#ifndef __VELMORA_GL_TEXTURE_RENDER_H__
#define __VELMORA_GL_TEXTURE_RENDER_H__

#include "render/TextureRender.h"

class GLTexture;
class GLFrameBuffer;

/*
 */
class GLTextureRender : public TextureRender {
	public:
		GLTextureRender();
		virtual ~GLTextureRender();
		
		virtual int create2D(int width,int height,int flags);
		virtual int create3D(int width,int height,int depth,int flags);
		virtual int createCube(int width,int height,int flags);
		virtual int create2DArray(int width,int height,int layers,int flags);
		virtual void clear();
		virtual void destroy();
		
		virtual void setColorTexture(int slot,Texture *texture);
		virtual Texture *getColorTexture(int slot) const;
		virtual void setDepthTexture(Texture *texture);
		virtual Texture *getDepthTexture() const;
		virtual void setLayer(int layer);
		virtual int getLayer() const;
		virtual int isEnabled() const;
		virtual int isCompleted() const;
		virtual void enable();
		virtual void disable();
		virtual void flush();
		virtual int getMemoryUsage() const;
		
		GLFrameBuffer *getFrameBuffer() const { return framebuffer; }
		
	private:
		int build();
		GLTexture *make_texture(int format,int texture_flags) const;
		
		GLTexture *color_texture;
		GLTexture *depth_texture;
		GLFrameBuffer *framebuffer;
};

#endif /* __VELMORA_GL_TEXTURE_RENDER_H__ */
