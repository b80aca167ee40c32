/* NULLTextureRender: the render target of the do-nothing back end.
 *
 * Keeps sizes, flags and attachments, makes the own textures the flags ask
 * for as NULLTexture records, and moves the NULLExt viewport and sample count
 * on enable and back on disable, as a real target moves the device's.
 */

#ifndef __VELMORA_NULL_TEXTURE_RENDER_H__
#define __VELMORA_NULL_TEXTURE_RENDER_H__

#include "render/TextureRender.h"

class NULLTexture;

/*
 */
class NULLTextureRender : public TextureRender {
	public:
		enum {
			NUM_COLOR_TEXTURES = 4,
		};
		
		// an empty 1x1 2D target with flags 0
		NULLTextureRender();
		~NULLTextureRender() override;
		
		int create2D(int width,int height,int flags) override;
		int create3D(int width,int height,int depth,int flags) override;
		int createCube(int width,int height,int flags) override;
		int create2DArray(int width,int height,int layers,int flags) override;
		void clear() override;
		// drops the own textures and makes them again from the kept flags
		void destroy() override;
		
		// a slot outside 0 to 3 is refused with an error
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
		
	private:
		
		int create_target(const char *func,int type,int width,int height,int depth,int layers,int flags);
		// makes the own textures from the flags and binds them
		void create_textures();
		NULLTexture *create_texture(int format);
		
		int layer;
		int enabled;
		int saved_viewport[4];			// viewport before enable
		int saved_multisample;			// sample count before enable
		NULLTexture *own_color;			// made from the flags, owned
		NULLTexture *own_depth;
		Texture *color_textures[NUM_COLOR_TEXTURES];	// bound, not owned
		Texture *depth_texture;
};

#endif /* __VELMORA_NULL_TEXTURE_RENDER_H__ */
