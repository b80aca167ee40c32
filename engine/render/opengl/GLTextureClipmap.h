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
		virtual ~GLTextureClipmap();
		
		virtual void clear();
		virtual void destroy();
		virtual int getMemoryUsage() const;
		
		virtual void bind(int unit) const;
		virtual void unbind(int unit) const;
		
		// the texture flags of the level textures for a clip-map flag word
		static int getTextureFlags(int clipmap_flags);
		
	protected:
		
		virtual void create_textures();
		virtual Texture *get_texture(int index) const;
		virtual void copy_texture(int level,Image &image) const;
		virtual void copy_texture(int level,int x,int y,Image &image) const;
		virtual void set_flags(int level_flags,int last_flags) const;
		
	private:
		
		void delete_textures(int forget);
		
		Vector<GLTexture*> textures;
		int array_layout;
};

#endif /* __VELMORA_GL_TEXTURE_CLIPMAP_H__ */
