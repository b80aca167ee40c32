/* GLRenderRenderer: the frame renderer of the OpenGL back end.
 *
 * Sends the object's transform as constant vertex attributes when pseudo
 * transforms are on, and makes the OpenGL post-process stage.
 */

#ifndef __VELMORA_GL_RENDER_RENDERER_H__
#define __VELMORA_GL_RENDER_RENDERER_H__

#include "render/renderer/RenderRenderer.h"

class GLRender;

/*
 */
class GLRenderRenderer : public RenderRenderer {
	public:
		explicit GLRenderRenderer(GLRender *render);
		~GLRenderRenderer() override;
		
		void destroy() override;
		
		void set_shader_transform_parameter(const vec4 *transform) const override;
		
	private:
		GLRender *gl_render;
};

#endif /* __VELMORA_GL_RENDER_RENDERER_H__ */
