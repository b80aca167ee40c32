/* NULLRenderRenderer: the frame renderer of the do-nothing back end.
 *
 * Every operation is the base's; it only makes the do-nothing post-process
 * stage, so the whole frame pipeline runs without a graphics library.
 */

#ifndef __VELMORA_NULL_RENDER_RENDERER_H__
#define __VELMORA_NULL_RENDER_RENDERER_H__

#include "render/renderer/RenderRenderer.h"

/*
 */
class NULLRenderRenderer : public RenderRenderer {
	public:
		explicit NULLRenderRenderer(Render *render);
		~NULLRenderRenderer() override;
};

#endif /* __VELMORA_NULL_RENDER_RENDERER_H__ */
