/* RenderManager: the public side of the creation slots.
 */

#include "base/Log.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/Query.h"
#include "render/Render.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"
#include "render/RenderManager.h"
#include "render/RenderManagerData.h"
#include "render/Shader.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "render/TextureRender.h"

/*
 */
RenderManager::RenderManager() {
	// Holds the console the commands get registered with; the destructor compares that pointer
	// with engine.console before it removes anything.
	data = new RenderManagerData();
	data->console = engine.console;
	if(data->console) {
		// commands left by an earlier manager would call a dead object
		if(data->console->isCommand("render_manager_info")) data->console->removeCommand("render_manager_info");
		if(data->console->isCommand("render_manager_reload")) data->console->removeCommand("render_manager_reload");
		// Both command objects keep this manager's address, so they must be gone from the console
		// before the manager is. Adding comes after the removals above, so each name ends up bound
		// to this instance.
		data->console->addCommand("render_manager_info","print render manager information",new ConsoleCommand_Const<RenderManager>(this,&RenderManager::render_manager_info));
		data->console->addCommand("render_manager_reload","reload render manager's resources",new ConsoleCommand_ArgsConst<RenderManager>(this,&RenderManager::render_manager_reload));
	}
}

// The order matters at the end: data->console is still read after clear() and free_resources(), so
// data is deleted last. If the engine has replaced or dropped its console since construction, the
// stored pointer is compared but not followed.
RenderManager::~RenderManager() {
	clear();
	free_resources();
	// only from the console that still exists and holds our commands
	if(data->console && data->console == engine.console) {
		data->console->removeCommand("render_manager_info");
		data->console->removeCommand("render_manager_reload");
	}
	delete data;
}

/*
 */
App *RenderManager::createApp() {
	return create_app();
}

Render *RenderManager::createRender() {
	return create_render();
}

// The default slot makes no renderer, and createRender() passes the null on unchanged, so its
// caller has to be ready for it.
Render *RenderManager::create_render() {
	return nullptr;
}

Gui *RenderManager::createGui(const char *path) const {
	return create_gui(path);
}

// Shaders, like queries and meshes, come back just as their slot made them: no create step follows
// and no failure is reported here, unlike the textures below.
Shader *RenderManager::createShader() const {
	return create_shader();
}

Query *RenderManager::createQuery() const {
	return create_query();
}

Mesh *RenderManager::createMesh() const {
	return create_mesh();
}

Grass *RenderManager::createGrass() const {
	return create_grass();
}

Particles *RenderManager::createParticles() const {
	return create_particles();
}

MeshDynamic *RenderManager::createMeshDynamic(int mode) const {
	return create_meshdynamic(mode);
}

/* The renderer root's sRGB switch; before the root exists sRGB data stays
 * sRGB.
 */
static int render_srgb_enabled() {
	// The 1 without a root makes createTexture() leave its flags alone, so images loaded before
	// the renderer exists keep their sRGB flag.
	return (engine.render) ? engine.render->getSRGB() : 1;
}

/*
 */
Texture *RenderManager::createTexture(Image &image,int flags) const {
	// Only the sRGB bit is cleared and the other flags pass through. The choice is fixed at
	// creation: a later change of the switch doesn't reach this texture until it is created again,
	// which is why Render::render_restart() reloads the named textures.
	if(render_srgb_enabled() == 0) flags &= ~TEXTURE_SRGB;
	Texture *texture = create_texture();
	// The slot yields an empty object and create() fills it from the image. A zero result goes to
	// Log::fatal(), so callers get no error value to test.
	if(texture->create(image,flags) == 0) Log::fatal("RenderManager::createTexture(): can't create texture\n");
	return texture;
}

// Flags reach the texture as given here and in the 3D, cube and array variants: the sRGB switch is
// applied to images only, so a caller passing TEXTURE_SRGB must consult it itself.
Texture *RenderManager::createTexture2D(int width,int height,int format,int flags) const {
	Texture *texture = create_texture();
	if(texture->create2D(width,height,format,flags) == 0) Log::fatal("RenderManager::createTexture2D(): can't create texture\n");
	return texture;
}

Texture *RenderManager::createTexture3D(int width,int height,int depth,int format,int flags) const {
	Texture *texture = create_texture();
	if(texture->create3D(width,height,depth,format,flags) == 0) Log::fatal("RenderManager::createTexture3D(): can't create texture\n");
	return texture;
}

Texture *RenderManager::createTextureCube(int width,int height,int format,int flags) const {
	Texture *texture = create_texture();
	if(texture->createCube(width,height,format,flags) == 0) Log::fatal("RenderManager::createTextureCube(): can't create texture\n");
	return texture;
}

Texture *RenderManager::createTexture2DArray(int width,int height,int layers,int format,int flags) const {
	Texture *texture = create_texture();
	if(texture->create2DArray(width,height,layers,format,flags) == 0) Log::fatal("RenderManager::createTexture2DArray(): can't create texture\n");
	return texture;
}

/*
 */
TextureRender *RenderManager::createTextureRender2D(int width,int height,int flags) const {
	// Render targets follow the same two steps as textures, but take no format: size and flags are
	// all that is set at this point.
	TextureRender *texture_render = create_texturerender();
	if(texture_render->create2D(width,height,flags) == 0) Log::fatal("RenderManager::createTextureRender2D(): can't create texturerender\n");
	return texture_render;
}

TextureRender *RenderManager::createTextureRender3D(int width,int height,int depth,int flags) const {
	TextureRender *texture_render = create_texturerender();
	if(texture_render->create3D(width,height,depth,flags) == 0) Log::fatal("RenderManager::createTextureRender3D(): can't create texturerender\n");
	return texture_render;
}

TextureRender *RenderManager::createTextureRenderCube(int width,int height,int flags) const {
	TextureRender *texture_render = create_texturerender();
	if(texture_render->createCube(width,height,flags) == 0) Log::fatal("RenderManager::createTextureRenderCube(): can't create texturerender\n");
	return texture_render;
}

TextureRender *RenderManager::createTextureRender2DArray(int width,int height,int layers,int flags) const {
	TextureRender *texture_render = create_texturerender();
	if(texture_render->create2DArray(width,height,layers,flags) == 0) Log::fatal("RenderManager::createTextureRender2DArray(): can't create texturerender\n");
	return texture_render;
}

/*
 */
TextureClipmap *RenderManager::createTextureClipmap() const {
	// No size is passed and no create call follows, so setting the clipmap up is left to the
	// caller.
	return create_textureclipmap();
}
