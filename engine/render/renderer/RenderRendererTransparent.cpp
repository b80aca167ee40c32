/* RenderRenderer: transparent surfaces.
 *
 * The sorted transparent surfaces are drawn back to front in batches that
 * share one ambient pass and one set of light passes. Lit surfaces with a
 * blend other than additive are drawn alone, which keeps the order exact
 * where it shows. Half-resolution (up_sample) batches go through a small
 * target blended up; post_deferred batches are written into the deferred
 * buffer after they were drawn.
 */

#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"
#include "world/Node.h"

namespace {

// a surface with a program for any light pass takes part in lighting
int is_lit(ObjectSurface *surface) {
	for(int pass = RENDER_PASS_LIGHT_PROB; pass <= RENDER_PASS_LIGHT_WORLD; pass++) {
		if(surface->getShader(pass)) return 1;
	}
	return 0;
}

} // namespace

/*
 */
void RenderRenderer::render_transparent(RenderScene *scene,Texture *deferred_texture,TextureRender *deferred_target,int scattering) {
	int num = scene->getNumTransparentSurfaces();
	if(num == 0) return;
	
	Texture *half_texture = nullptr;
	TextureRender *half_target = nullptr;
	if(get_up_sample_surfaces(scene)) {
		int width = state->getWidth() / 2;
		int height = state->getHeight() / 2;
		half_texture = render->getTransparentTexture(width,height);
		half_target = render->getPostTextureRender(width,height);
	}
	
	int i = 0;
	while(i < num) {
		ObjectSurface *s = scene->getTransparentSurface(i);
		Material *m = s->material;
		if(m == nullptr || (m->getPostScattering() != 0) != (scattering != 0)) {
			i++;
			continue;
		}
		
		// the batch
		batch_surfaces.clear();
		batch_surfaces.append(s);
		int up = m->getUpSample();
		int pd = m->getPostDeferred();
		int src = m->getBlendSrcFunc();
		int dest = m->getBlendDestFunc();
		int lit = is_lit(s);
		int j = i + 1;
		if(lit == 0 || (src == RENDER_BLEND_ONE && dest == RENDER_BLEND_ONE)) {
			for(; j < num; j++) {
				ObjectSurface *t = scene->getTransparentSurface(j);
				Material *n = t->material;
				if(n == nullptr) break;
				if(n->getUpSample() != up || n->getPostDeferred() != pd) break;
				if((n->getPostScattering() != 0) != (scattering != 0)) continue;
				if(n->getBlendSrcFunc() != src || n->getBlendDestFunc() != dest) break;
				if(lit == 0 && is_lit(t)) break;
				batch_surfaces.append(t);
			}
		}
		
		int use_half = (up && half_texture && half_target);
		if(use_half) {
			half_target->setColorTexture(0,half_texture);
			saveState();
			state->clearTextures();
			half_target->enable();
			state->clearStates();
			state->setBufferMask(RENDER_BUFFER_COLOR);
			static const float clear_color[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
			state->clearBuffer(RENDER_BUFFER_COLOR,clear_color,1.0f,0);
		}
		
		if(render_skip_transparent_ambient.get() == 0) render_ambient(batch_surfaces);
		if(lit && render_skip_transparent_light.get() == 0) render_transparent_lights(scene,batch_surfaces,scene->getExclude());
		
		if(use_half) {
			half_target->flush();
			half_target->disable();
			state->setPolygonCull(RENDER_POLYGON_CULL_NONE);
			state->setBlendFunc(RENDER_BLEND_ONE,dest);
			post_process->renderPostMaterial2d("render_copy","color",half_texture);
			state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
			state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
			restoreState();
		}
		
		if(pd && deferred_texture && deferred_target) {
			int has_deferred = 0;
			for(int k = 0; k < batch_surfaces.size() && has_deferred == 0; k++) {
				if(batch_surfaces[k]->getShader(RENDER_PASS_DEFERRED)) has_deferred = 1;
			}
			if(has_deferred) {
				deferred_target->setColorTexture(0,deferred_texture);
				saveState();
				state->clearTextures();
				deferred_target->enable();
				state->clearStates();
				state->setBufferMask(RENDER_BUFFER_COLOR_DEPTH);
				if(render_skip_deferred.get() == 0) {
					// the buffer being written cannot be read as well
					state->setDeferredColorTexture(nullptr);
					state->setDeferredDepthTexture(nullptr);
					render_deferred(batch_surfaces,1);
					state->setDeferredColorTexture(deferred_texture);
					state->setDeferredDepthTexture(deferred_target->getDepthTexture());
				}
				deferred_target->flush();
				deferred_target->disable();
				restoreState();
			}
		}
		
		i = j;
	}
	
	if(half_texture) render->releaseTexture(half_texture);
	if(half_target) render->releaseTextureRender(half_target);
}

/* Transparent light passes read the shadow maps the opaque passes left on
 * the lights and count no lights.
 */
void RenderRenderer::render_transparent_lights(RenderScene *scene,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude) {
	render_forward_light_prob(surfaces,exclude,0);
	Vector<Light*> &lights = scene->getLights();
	for(int i = 0; i < lights.size(); i++) {
		Light *light = lights[i];
		switch(light->getType()) {
			case Node::LIGHT_SPOT: {
				int n = scene->getNumSpotLights(i);
				if(n < 1) n = 1;
				if(n > lights.size() - i) n = lights.size() - i;
				render_forward_light_spot(&lights[i],n,surfaces,0);
				i += n - 1;
				break;
			}
			case Node::LIGHT_OMNI: render_forward_light_omni(light,surfaces,exclude,0,0); break;
			case Node::LIGHT_PROJ: render_forward_light_proj(light,surfaces,exclude,0,0); break;
			case Node::LIGHT_WORLD: render_forward_light_world(light,surfaces,exclude,0,0); break;
			default: break;
		}
	}
}
