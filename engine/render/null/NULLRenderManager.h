/* NULLRenderManager: the factory of the do-nothing back end.
 *
 * Lets the engine run with no display and no graphics library: its window
 * draws nothing and reports idle input.
 */

#ifndef __VELMORA_NULL_RENDER_MANAGER_H__
#define __VELMORA_NULL_RENDER_MANAGER_H__

#include "render/RenderManager.h"

/*
 */
class NULLRenderManager : public RenderManager {
	public:
		NULLRenderManager();
		~NULLRenderManager() override;
		
	protected:
		App *create_app() override;
		Render *create_render() override;
		Gui *create_gui(const char *path) const override;
		Shader *create_shader() const override;
		Query *create_query() const override;
		Mesh *create_mesh() const override;
		MeshSkinned *create_meshskinned() const override;
		MeshDynamic *create_meshdynamic(int mode) const override;
		Texture *create_texture() const override;
		TextureRender *create_texturerender() const override;
		TextureClipmap *create_textureclipmap() const override;
		Terrain *create_terrain(const char *name) const override;
		Grass *create_grass() const override;
		Particles *create_particles() const override;
};

#endif /* __VELMORA_NULL_RENDER_MANAGER_H__ */
