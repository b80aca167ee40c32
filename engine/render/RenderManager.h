/* RenderManager: the one place where the engine obtains its device objects.
 *
 * An abstract factory: the back end chosen at start-up derives from it and
 * fills the protected creation slots; callers go through the public
 * operations. Every object it makes is owned by the caller.
 */

#ifndef __VELMORA_RENDER_MANAGER_H__
#define __VELMORA_RENDER_MANAGER_H__

#include "base/Base.h"

class App;
class Render;
class Shader;
class Query;
class Image;
class Texture;
class TextureRender;
class TextureClipmap;

/*
 */
class RenderManager {
	public:
		RenderManager();
		virtual ~RenderManager();
		
		// a new window of the back end on each call
		App *createApp();
		
		// the renderer root of the back end; null when the back end has none
		Render *createRender();
		
		// a new empty program and a new occlusion query of the back end
		Shader *createShader() const;
		Query *createQuery() const;
		
		// textures and render targets made and initialised in one call; a
		// back end that refuses the description ends the process
		Texture *createTexture(Image &image,int flags) const;
		Texture *createTexture2D(int width,int height,int format,int flags) const;
		Texture *createTexture3D(int width,int height,int depth,int format,int flags) const;
		Texture *createTextureCube(int width,int height,int format,int flags) const;
		Texture *createTexture2DArray(int width,int height,int layers,int format,int flags) const;
		TextureRender *createTextureRender2D(int width,int height,int flags) const;
		TextureRender *createTextureRender3D(int width,int height,int depth,int flags) const;
		TextureRender *createTextureRenderCube(int width,int height,int flags) const;
		TextureRender *createTextureRender2DArray(int width,int height,int layers,int flags) const;
		
		// a new empty clip-map of the back end; it is filled by its own create or load
		TextureClipmap *createTextureClipmap() const;
		
	protected:
		// creation slots of the back end; none may return null
		virtual App *create_app() = 0;
		// a back end without a root of its own leaves the engine to use the
		// do-nothing one
		virtual Render *create_render();
		virtual Shader *create_shader() const = 0;
		virtual Query *create_query() const = 0;
		// empty objects of the back end
		virtual Texture *create_texture() const = 0;
		virtual TextureRender *create_texturerender() const = 0;
		virtual TextureClipmap *create_textureclipmap() const = 0;
		
	private:
		RenderManager(const RenderManager&) = delete;
		RenderManager &operator=(const RenderManager&) = delete;
};

#endif /* __VELMORA_RENDER_MANAGER_H__ */
