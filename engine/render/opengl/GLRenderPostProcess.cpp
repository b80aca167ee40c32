/* GLRenderPostProcess: lens depth of field and dual-source scattering.
 */

#include "base/Log.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderPostProcess.h"
#include "render/opengl/GLRenderRenderer.h"

/*
 */
GLRenderPostProcess::GLRenderPostProcess(GLRender *render,GLRenderRenderer *renderer) : RenderPostProcess(render,renderer),
	gl_render(render), gl_renderer(renderer), num_points(0), points_id(0) {
	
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
 */
void GLRenderPostProcess::renderDOF(Texture *screen,Texture *deferred,Texture *&result) {
	if(render->getDOF() != 2 || gl_render->getGeometryShader() == 0) {
		RenderPostProcess::renderDOF(screen,deferred,result);
		return;
	}
	Material *sample = get_material("render_dof_sample");
	Material *lens = get_material("render_dof_lens");
	Material *average = get_material("render_dof_average");
	if(sample == 0 || lens == 0 || average == 0) {
		if(engine.console) engine.console->run("render_dof 1 && render_restart");
		return;
	}
	// the sample, lens and average passes draw through the post pipeline,
	// which joins later; the lens points are drawn by render_dof_points()
	(void)screen;
	(void)deferred;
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
		glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num_points * 4,NULL,GL_STATIC_DRAW);
	}
	glVertexAttribPointer(0,1,GL_FLOAT,GL_FALSE,4,NULL);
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
 * without the material scattering is turned off for the next frames.
 */
void GLRenderPostProcess::renderScattering(Light *light,Texture *texture,TextureRender *target) {
	if(gl_render->getARBBlendFuncExtended() == 0) {
		RenderPostProcess::renderScattering(light,texture,target);
		return;
	}
	Material *material = get_material("render_scattering_sample");
	if(material == 0) {
		if(engine.console) engine.console->run("render_scattering 0 && render_restart");
		return;
	}
	// the dual-source pass draws through the post pipeline, which joins later
	RenderPostProcess::renderScattering(light,texture,target);
}
