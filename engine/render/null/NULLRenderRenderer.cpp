/* NULLRenderRenderer: the base renderer with a do-nothing post process.
 */

#include "render/null/NULLRenderPostProcess.h"
#include "render/null/NULLRenderRenderer.h"

/*
 */
NULLRenderRenderer::NULLRenderRenderer(Render *render) : RenderRenderer(render) {
	post_process = new NULLRenderPostProcess(render,this);
}

NULLRenderRenderer::~NULLRenderRenderer() {
	
}
