/* GLRenderManager: the factory of the OpenGL back end.
 *
 * Opens the OpenGL library for its whole life and makes the OpenGL class of
 * every device object; named resources, budgets and reloads are the base's.
 */

#ifndef __VELMORA_GL_RENDER_MANAGER_H__
#define __VELMORA_GL_RENDER_MANAGER_H__

#include "render/RenderManager.h"

/*
 */
class GLRenderManager : public RenderManager {
	public:
		GLRenderManager();
		virtual ~GLRenderManager();
		
	protected:
		virtual App *create_app();
		virtual Render *create_render();
		virtual Gui *create_gui(const char *path) const;
		virtual Shader *create_shader() const;
		virtual Query *create_query() const;
		virtual Mesh *create_mesh() const;
		virtual MeshSkinned *create_meshskinned() const;
		virtual MeshDynamic *create_meshdynamic(int mode) const;
		virtual Texture *create_texture() const;
		virtual TextureRender *create_texturerender() const;
		virtual TextureClipmap *create_textureclipmap() const;
		virtual Terrain *create_terrain(const char *name) const;
		virtual Grass *create_grass() const;
		virtual Particles *create_particles() const;
};

#endif /* __VELMORA_GL_RENDER_MANAGER_H__ */
