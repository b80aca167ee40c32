/* NULLRenderPostProcess: nothing of its own.
 */

#include "render/null/NULLRenderPostProcess.h"

/*
 */
NULLRenderPostProcess::NULLRenderPostProcess(Render *render,RenderRenderer *renderer) : RenderPostProcess(render,renderer) {
	
}

// Nothing to release: the constructor only forwards both of its pointers to the base.
NULLRenderPostProcess::~NULLRenderPostProcess() {
	
}
