/* GLTextureClipmap: the level textures of a clip-map.
 *
 * The base builds the levels and streams their tiles; this class makes one
 * GLTexture per clip level (or one 2D array of all of them where arrays are
 * available, flag TEXTURE_CLIPMAP_DEVICE_ARRAY) plus the mip-mapped texture
 * of the last level, and writes streamed blocks into them. Textures for
 * unit N onwards bind in list order.
 */

#ifndef __VELMORA_GL_TEXTURE_CLIPMAP_H__
#define __VELMORA_GL_TEXTURE_CLIPMAP_H__

#include "base/Vector.h"
#include "render/TextureClipmap.h"

class GLTexture;

/*
 */
class GLTextureClipmap : public TextureClipmap {
	public:
		GLTextureClipmap();
		GLTextureClipmap(Image &image,int clip,int flags);
		GLTextureClipmap(const char *name,int flags);
		~GLTextureClipmap() override;
		
		void clear() override;
		void destroy() override;
		int getMemoryUsage() const override;
		
		void bind(int unit) const override;
		void unbind(int unit) const override;
		
		// the texture flags of the level textures for a clip-map flag word
		static int getTextureFlags(int clipmap_flags);
		
	protected:
		
		void create_textures() override;
		Texture *get_texture(int index) const override;
		void copy_texture(int level,Image &image) const override;
		void copy_texture(int level,int x,int y,Image &image) const override;
		void set_flags(int level_flags,int last_flags) const override;
		
	private:
		
		void delete_textures(int forget);
		
		Vector<GLTexture*> textures;
		int array_layout;
};

#endif /* __VELMORA_GL_TEXTURE_CLIPMAP_H__ */
