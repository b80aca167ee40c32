/* GLRenderPostProcess: lens depth of field and dual-source scattering.
 */

#include "base/Log.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderPostProcess.h"
#include "render/opengl/GLRenderRenderer.h"

/*
 */
GLRenderPostProcess::GLRenderPostProcess(GLRender *render,GLRenderRenderer *renderer) : RenderPostProcess(render,renderer),
	gl_render(render), num_points(0), points_id(0) {
	
}

GLRenderPostProcess::~GLRenderPostProcess() {
	if(points_id && glIsBuffer && glIsBuffer(points_id)) glDeleteBuffers(1,&points_id);
}

void GLRenderPostProcess::destroy() {
	RenderPostProcess::destroy();
	num_points = 0;
	points_id = 0;
}

/******************************************************************************\
*
* Depth of field
*
\******************************************************************************/

/* Lens blur needs a geometry stage and its three materials; without the
 * materials the engine switches to the Gaussian blur for the next frames.
 * Each quarter-size pixel is one point the geometry stage grows into its
 * blur disc; the discs add up and the average pass divides by the weight.
 */
void GLRenderPostProcess::renderDOF(Texture *screen,Texture *deferred,Texture *&result) {
	if(render->getDOF() != 2 || gl_render->getGeometryShader() == 0) {
		RenderPostProcess::renderDOF(screen,deferred,result);
		return;
	}
	Material *sample = get_material("render_dof_sample");
	Material *lens = get_material("render_dof_lens");
	Material *average = get_material("render_dof_average");
	if(sample == nullptr || lens == nullptr || average == nullptr) {
		if(engine.console) engine.console->run("render_dof 1 && render_restart");
		return;
	}
	Shader *shader = lens->getShader(RENDER_PASS_POST);
	if(shader == nullptr) {
		Log::error("GLRenderPostProcess::render_dof(): can't find post shader in \"%s\" material\n",lens->getName());
		if(engine.console) engine.console->run("render_dof 1 && render_restart");
		return;
	}
	int width = state->getWidth();
	int height = state->getHeight();
	// a quarter-size pass of a tiny target would have no pixel
	if(width < 4 || height < 4) return;
	
	set_dof_parameters(sample);
	int id = lens->findParameter("blur_radius");
	if(id != -1) {
		float radius = render->getDOFBlurRadius() * 2.0f;
		lens->setParameter(id,vec4(radius,radius,radius,radius));
	}
	
	// sample, half size
	Texture *sampled = render->getDOFTexture(width / 2,height / 2);
	TextureRender *target = render->getPostTextureRender(width / 2,height / 2);
	target->setColorTexture(0,sampled);
	renderer->saveState();
	target->enable();
	state->clearStates();
	PTexture inputs[] = { { "screen", screen }, { "deferred", deferred }, { nullptr, nullptr } };
	renderPostMaterial2d(sample,inputs);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTextureRender(target);
	
	// lens discs, quarter size, added up
	Texture *discs = render->getHDRTexture(width / 4,height / 4);
	target = render->getPostTextureRender(width / 4,height / 4);
	target->setColorTexture(0,discs);
	renderer->saveState();
	target->enable();
	state->clearStates();
	state->clearBuffer(RENDER_BUFFER_COLOR,nullptr,1.0f,0);
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_NONE);
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	renderer->setMaterial(RENDER_PASS_POST,lens);
	PTexture color[] = { { "color", sampled }, { nullptr, nullptr } };
	set_post_textures(lens,color);
	renderer->setShader(RENDER_PASS_POST,shader);
	state->flushStates();
	// the enabled target's viewport is exactly this quarter size
	render_dof_points(width / 4,height / 4);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTexture(sampled);
	render->releaseTextureRender(target);
	
	// average, quarter size
	result = render->getDOFTexture(width / 4,height / 4);
	target = render->getPostTextureRender(width / 4,height / 4);
	target->setColorTexture(0,result);
	renderer->saveState();
	target->enable();
	state->clearStates();
	renderPostMaterial2d(average,"color",discs);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTexture(discs);
	render->releaseTextureRender(target);
}

/* The buffer's contents are never written: only the number of points
 * matters, the geometry stage finds its pixel from the vertex id.
 */
void GLRenderPostProcess::render_dof_points(int width,int height) {
	if(width <= 0 || height <= 0) return;
	int count = width * height;
	if(points_id == 0) glGenBuffers(1,&points_id);
	glBindBuffer(GL_ARRAY_BUFFER,points_id);
	if(num_points < count) {
		num_points = count;
		glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num_points * 4,nullptr,GL_STATIC_DRAW);
	}
	glVertexAttribPointer(0,1,GL_FLOAT,GL_FALSE,4,nullptr);
	glEnableVertexAttribArray(0);
	dlglDrawArrays(GL_POINTS,0,count);
	glDisableVertexAttribArray(0);
	render->addTriangles(count * 2);
	render->addDips(1);
}

/******************************************************************************\
*
* Light scattering
*
\******************************************************************************/

/* The one-pass scattering needs dual-source blending and its material;
 * without the material scattering is turned off for the next frames. The
 * second colour output multiplies what is there, the first adds to it. With
 * per-sample shading on a multisampled window the edge samples get a second
 * pass through the stencil.
 */
void GLRenderPostProcess::renderScattering(Light *light,Texture *texture,TextureRender *target) {
	(void)target;
	if(gl_render->getARBBlendFuncExtended() == 0) {
		RenderPostProcess::renderScattering(light,texture,target);
		return;
	}
	Material *material = get_material("render_scattering_sample");
	if(material == nullptr) {
		if(engine.console) engine.console->run("render_scattering 0 && render_restart");
		return;
	}
	set_scattering_parameters(material,light,texture);
	
	App *app = App::get();
	int multisample = (app && app->getMultisample() && gl_render->getARBSampleShading());
	renderer->saveState();
	state->clearStates();
	if(multisample == 0) {
		state->setBufferMask(RENDER_BUFFER_COLOR);
		state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_SRC1_COLOR);
		renderPostMaterial2d(material,"deferred",texture);
	} else {
		int id = material->findState("multisample");
		state->clearBuffer(RENDER_BUFFER_STENCIL,nullptr,1.0f,0);
		state->setBufferMask(RENDER_BUFFER_COLOR);
		state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_SRC1_COLOR);
		dlglEnable(GL_STENCIL_TEST);
		dlglStencilOp(GL_REPLACE,GL_REPLACE,GL_REPLACE);
		dlglStencilFunc(GL_ALWAYS,1,~0u);
		if(id != -1) material->setState(id,0);
		renderPostMaterial2d(material,"deferred",texture);
		dlglStencilOp(GL_KEEP,GL_KEEP,GL_KEEP);
		dlglStencilFunc(GL_EQUAL,0,~0u);
		if(id != -1) material->setState(id,1);
		renderPostMaterial2d(material,"deferred",texture);
		dlglDisable(GL_STENCIL_TEST);
	}
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	renderer->restoreState();
}
