/* NULLRenderManager: creation slots of the do-nothing back end.
 */

#include "render/null/NULLTerrain.h"
#include "render/null/NULLGrass.h"
#include "render/null/NULLParticles.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLMesh.h"
#include "render/null/NULLQuery.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLGui.h"
#include "render/null/NULLShader.h"
#include "render/null/NULLTexture.h"
#include "render/null/NULLTextureClipmap.h"
#include "render/null/NULLTextureRender.h"

/*
 */
NULLRenderManager::NULLRenderManager() {
	
}

NULLRenderManager::~NULLRenderManager() {
	
}

/*
 */
App *NULLRenderManager::create_app() {
	// Each slot here hands back a fresh heap object through its base pointer, and this class keeps
	// no copy, so releasing it falls to the caller.
	return new NULLAppWindow();
}

Render *NULLRenderManager::create_render() {
	return new NULLRender();
}

Gui *NULLRenderManager::create_gui(const char *path) const {
	return new NULLGui(path);
}

Shader *NULLRenderManager::create_shader() const {
	// The default constructor loads no stage, but later loadVertex, loadFragment and compile calls
	// on it still report success.
	return new NULLShader();
}

Query *NULLRenderManager::create_query() const {
	return new NULLQuery();
}

Mesh *NULLRenderManager::create_mesh() const {
	return new NULLMesh();
}

MeshSkinned *NULLRenderManager::create_meshskinned() const {
	return new NULLMeshSkinned();
}

MeshDynamic *NULLRenderManager::create_meshdynamic(int mode) const {
	// The mode is passed on unread; nothing here checks its range.
	return new NULLMeshDynamic(mode);
}

Texture *NULLRenderManager::create_texture() const {
	// A new texture has no storage description yet; one of its create calls or load fills it in.
	return new NULLTexture();
}

TextureRender *NULLRenderManager::create_texturerender() const {
	return new NULLTextureRender();
}

TextureClipmap *NULLRenderManager::create_textureclipmap() const {
	// Starts without an image, unlike the two constructors that create or load at once.
	return new NULLTextureClipmap();
}

Terrain *NULLRenderManager::create_terrain(const char *name) const {
	// Each terrain made here raises NULLTerrain's shared counter, so it must be deleted for the
	// common index area to be freed.
	return new NULLTerrain(name);
}

Grass *NULLRenderManager::create_grass() const {
	return new NULLGrass();
}

Particles *NULLRenderManager::create_particles() const {
	return new NULLParticles();
}
