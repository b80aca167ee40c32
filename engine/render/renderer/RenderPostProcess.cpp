/* RenderPostProcess: the base stage.
 */

#include "render/Render.h"
#include "render/renderer/RenderPostProcess.h"

/*
 */
RenderPostProcess::RenderPostProcess(Render *r,RenderRenderer *rr) : render(r), state(r ? r->getState() : 0), renderer(rr) {
	
}

RenderPostProcess::~RenderPostProcess() {
	
}

void RenderPostProcess::destroy() {
	
}
