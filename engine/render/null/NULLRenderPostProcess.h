/* NULLRenderPostProcess: the post-process stage of the do-nothing back end;
 * every operation is the base's.
 */

#ifndef __VELMORA_NULL_RENDER_POST_PROCESS_H__
#define __VELMORA_NULL_RENDER_POST_PROCESS_H__

#include "render/renderer/RenderPostProcess.h"

/*
 */
class NULLRenderPostProcess : public RenderPostProcess {
	public:
		NULLRenderPostProcess(Render *render,RenderRenderer *renderer);
		~NULLRenderPostProcess() override;
};

#endif /* __VELMORA_NULL_RENDER_POST_PROCESS_H__ */
