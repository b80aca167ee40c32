/* GLRenderRenderer: transforms through constant vertex attributes.
 */

#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderPostProcess.h"
#include "render/opengl/GLRenderRenderer.h"

/*
 */
GLRenderRenderer::GLRenderRenderer(GLRender *render) : RenderRenderer(render), gl_render(render) {
	post_process = new GLRenderPostProcess(render,this);
}

GLRenderRenderer::~GLRenderRenderer() {
	
}

void GLRenderRenderer::destroy() {
	RenderRenderer::destroy();
}

/* The rows go to the attributes 13, 14 and 15 the pseudo-transform shaders
 * read; the shader parameter is set as well for the shaders that use it.
 */
void GLRenderRenderer::set_shader_transform_parameter(const vec4 *transform) const {
	if(gl_render->getPseudoTransform() && transform) {
		glVertexAttrib4fv(13,transform[0].v);
		glVertexAttrib4fv(14,transform[1].v);
		glVertexAttrib4fv(15,transform[2].v);
	}
	RenderRenderer::set_shader_transform_parameter(transform);
}
