/* GLRenderManager: creation slots of the OpenGL back end.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "render/opengl/GLTerrain.h"
#include "render/opengl/GLGrass.h"
#include "render/opengl/GLParticles.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLMesh.h"
#include "render/opengl/GLMeshDynamic.h"
#include "render/opengl/GLMeshSkinned.h"
#include "render/opengl/GLMeshSkinnedFeedback.h"
#include "render/opengl/GLQuery.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderManager.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLShaderUniform.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureClipmap.h"
#include "render/opengl/GLTextureRender.h"
#include "render/opengl/GLWrapper.h"

/*
 */
GLRenderManager::GLRenderManager() {
	// A zero from init() counts as fatal because the objects the create methods make issue OpenGL
	// calls.
	if(GLWrapper::init() == 0) Log::fatal("Can't initialize OpenGL wrapper\nInstall latest OpenGL\n");
}

GLRenderManager::~GLRenderManager() {
	// This body runs before the base destructor, so the wrapper is already shut down when
	// ~RenderManager() starts.
	GLWrapper::shutdown();
}

/*
 */
App *GLRenderManager::create_app() {
	// As in the other slots, no pointer to the new object is kept here and nothing in this class
	// deletes it.
	return new GLAppWindow();
}

Render *GLRenderManager::create_render() {
	return new GLRender();
}

Gui *GLRenderManager::create_gui(const char *path) const {
	return new GLGui(path);
}

// one class of program for the renderer's whole life
Shader *GLRenderManager::create_shader() const {
	// The cast gives null both when engine.render is null and when it is another class, and either
	// case ends in a plain GLShader. GLRenderState::setShader() picks its cast by the same flag,
	// so the two tests have to agree or a shader would not get bound.
	GLRender *render = dynamic_cast<GLRender*>(engine.render);
	if(render && render->getARBUniformBufferObject()) return new GLShaderUniform();
	return new GLShader();
}

Query *GLRenderManager::create_query() const {
	return new GLQuery();
}

Mesh *GLRenderManager::create_mesh() const {
	return new GLMesh();
}

// skinned on the device by transform feedback when the renderer allows it
MeshSkinned *GLRenderManager::create_meshskinned() const {
	// The choice is made per mesh at creation: a later change of getTransforming() leaves existing
	// meshes as they are. Without a renderer the mesh is a GLMeshSkinned.
	if(engine.render && engine.render->getTransforming()) return new GLMeshSkinnedFeedback();
	return new GLMeshSkinned();
}

MeshDynamic *GLRenderManager::create_meshdynamic(int mode) const {
	return new GLMeshDynamic(mode);
}

Texture *GLRenderManager::create_texture() const {
	return new GLTexture();
}

TextureRender *GLRenderManager::create_texturerender() const {
	return new GLTextureRender();
}

TextureClipmap *GLRenderManager::create_textureclipmap() const {
	return new GLTextureClipmap();
}

Terrain *GLRenderManager::create_terrain(const char *name) const {
	return new GLTerrain(name);
}

Grass *GLRenderManager::create_grass() const {
	return new GLGrass();
}

Particles *GLRenderManager::create_particles() const {
	return new GLParticles();
}
