/* RenderPostProcess: the base stage.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/RenderPostProcess.h"

/*
 */
RenderPostProcess::RenderPostProcess(Render *r,RenderRenderer *rr) : render(r), state(r ? r->getState() : 0), renderer(rr) {
	
}

RenderPostProcess::~RenderPostProcess() {
	
}

void RenderPostProcess::destroy() {
	
}

/* The Gaussian depth of field and the base scattering join with the post
 * pipeline.
 */
void RenderPostProcess::renderDOF(Texture *screen,Texture *deferred,Texture *&result) {
	(void)screen;
	(void)deferred;
	(void)result;
}

void RenderPostProcess::renderScattering(LightProj *light,Texture *texture,TextureRender *target) {
	(void)light;
	(void)texture;
	(void)target;
}

/*
 */
Material *RenderPostProcess::get_material(const char *name) const {
	Material *material = engine.material_manager ? engine.material_manager->findMaterial(name) : 0;
	if(material == 0) Log::error("RenderPostProcess::get_material(): can't find \"%s\" material\n",name);
	return material;
}
