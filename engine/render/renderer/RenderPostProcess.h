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

/*
 */
class RenderPostProcess {
	public:
		RenderPostProcess(Render *render,RenderRenderer *renderer);
		virtual ~RenderPostProcess();
		
		// drops GPU data after a lost context
		virtual void destroy();
		
	protected:
		Render *render;
		RenderState *state;
		RenderRenderer *renderer;
		
	private:
		RenderPostProcess(const RenderPostProcess&) = delete;
		RenderPostProcess &operator=(const RenderPostProcess&) = delete;
};

#endif /* __VELMORA_RENDER_POST_PROCESS_H__ */
