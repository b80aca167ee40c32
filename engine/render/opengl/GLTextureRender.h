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
		~GLTextureRender() override;
		
		int create2D(int width,int height,int flags) override;
		int create3D(int width,int height,int depth,int flags) override;
		int createCube(int width,int height,int flags) override;
		int create2DArray(int width,int height,int layers,int flags) override;
		void clear() override;
		void destroy() override;
		
		void setColorTexture(int slot,Texture *texture) override;
		Texture *getColorTexture(int slot) const override;
		void setDepthTexture(Texture *texture) override;
		Texture *getDepthTexture() const override;
		void setLayer(int layer) override;
		int getLayer() const override;
		int isEnabled() const override;
		int isCompleted() const override;
		void enable() override;
		void disable() override;
		void flush() override;
		int getMemoryUsage() const override;
		
		GLFrameBuffer *getFrameBuffer() const { return framebuffer; }
		
	private:
		int build();
		GLTexture *make_texture(int format,int texture_flags) const;
		
		GLTexture *color_texture;
		GLTexture *depth_texture;
		GLFrameBuffer *framebuffer;
};

#endif /* __VELMORA_GL_TEXTURE_RENDER_H__ */
