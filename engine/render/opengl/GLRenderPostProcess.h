/* GLRenderPostProcess: the post-process stage of the OpenGL back end.
 *
 * Lens depth of field (one point per quarter-size pixel, expanded by a
 * geometry stage) and light scattering with dual-source blending; without
 * those the base passes run. Main thread only.
 */

#ifndef __VELMORA_GL_RENDER_POST_PROCESS_H__
#define __VELMORA_GL_RENDER_POST_PROCESS_H__

#include "render/renderer/RenderPostProcess.h"

class GLRender;
class GLRenderRenderer;

/*
 */
class GLRenderPostProcess : public RenderPostProcess {
	public:
		GLRenderPostProcess(GLRender *render,GLRenderRenderer *renderer);
		~GLRenderPostProcess() override;
		
		// forgets the point buffer: the context that owned it is gone
		void destroy() override;
		
		void renderDOF(Texture *screen,Texture *deferred,Texture *&result) override;
		void renderScattering(Light *light,Texture *texture,TextureRender *target) override;
		
		int getNumPoints() const { return num_points; }
		
	protected:
		// draws one point per pixel of a width by height pass from the shared
		// point buffer, which grows but never shrinks
		void render_dof_points(int width,int height);
		
	private:
		GLRender *gl_render;
		
		int num_points;
		unsigned int points_id;
};

#endif /* __VELMORA_GL_RENDER_POST_PROCESS_H__ */
