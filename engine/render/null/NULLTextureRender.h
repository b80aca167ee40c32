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
		virtual ~NULLTextureRender();
		
		virtual int create2D(int width,int height,int flags);
		virtual int create3D(int width,int height,int depth,int flags);
		virtual int createCube(int width,int height,int flags);
		virtual int create2DArray(int width,int height,int layers,int flags);
		virtual void clear();
		// drops the own textures and makes them again from the kept flags
		virtual void destroy();
		
		// a slot outside 0 to 3 is refused with an error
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
