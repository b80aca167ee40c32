/* RenderPostProcess: the post-process stage of the frame renderer.
 *
 * For now the renderer it works for and the slots a back end overrides; the
 * post passes join with the frame pipeline. Main thread only.
 */

#ifndef __VELMORA_RENDER_POST_PROCESS_H__
#define __VELMORA_RENDER_POST_PROCESS_H__

#include "base/Base.h"

class Render;
class RenderState;
class RenderRenderer;
class Material;
class Texture;
class TextureRender;
class LightProj;

/*
 */
class RenderPostProcess {
	public:
		RenderPostProcess(Render *render,RenderRenderer *renderer);
		virtual ~RenderPostProcess();
		
		// drops GPU data after a lost context
		virtual void destroy();
		
		// depth of field of the screen into the result; the result is left
		// as it was when the pass is skipped
		virtual void renderDOF(Texture *screen,Texture *deferred,Texture *&result);
		// light scattering of the light into the enabled target
		virtual void renderScattering(LightProj *light,Texture *texture,TextureRender *target);
		
	protected:
		// a post material by name, logged when missing
		Material *get_material(const char *name) const;
		
		Render *render;
		RenderState *state;
		RenderRenderer *renderer;
		
	private:
		RenderPostProcess(const RenderPostProcess&) = delete;
		RenderPostProcess &operator=(const RenderPostProcess&) = delete;
};

#endif /* __VELMORA_RENDER_POST_PROCESS_H__ */
