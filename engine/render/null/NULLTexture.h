/* NULLTexture: the texture of the do-nothing back end.
 *
 * Keeps the description the engine asks for (type, format, sizes, levels,
 * layers, flags, mip offset, memory use) and holds no pixels; files are still
 * loaded, so the description matches what a real device would have.
 */

#ifndef __VELMORA_NULL_TEXTURE_H__
#define __VELMORA_NULL_TEXTURE_H__

#include "render/Texture.h"

/*
 */
class NULLTexture : public Texture {
	public:
		NULLTexture();
		NULLTexture(int width,int height,int format,int flags);
		NULLTexture(const char *name,int flags);
		NULLTexture(Image &image,int flags);
		~NULLTexture() override;
		
		int create(Image &image,int flags) override;
		int create2D(int width,int height,int format,int flags) override;
		int create3D(int width,int height,int depth,int format,int flags) override;
		int createCube(int width,int height,int format,int flags) override;
		int create2DArray(int width,int height,int layers,int format,int flags) override;
		int load(const char *name,int flags) override;
		
		// nothing is kept: setImage succeeds, getImage fails
		int setImage(Image &image) override;
		int getImage(Image &image) override;
		
		void clear() override;
		void destroy() override;
		
		void setFlags(int flags) override;
		void setMipOffset(int offset) override;
		
		int copy2D(int x_offset,int y_offset,int x,int y,int width,int height) override;
		int copyCube(int face,int x_offset,int y_offset,int x,int y,int width,int height) override;
		
		int isRenderFlipped() const override;
		
	private:
		
		// the shared part of the empty-storage creations
		int create_storage(const char *func,int type,int width,int height,int depth,int layers,int format,int flags);
};

#endif /* __VELMORA_NULL_TEXTURE_H__ */
