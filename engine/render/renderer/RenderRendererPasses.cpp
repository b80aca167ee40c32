/* RenderRenderer: the simple list passes (ambient, auxiliary, refraction,
 * wireframe), the auxiliary and refraction buffers, the occlusion-query
 * passes and the predicates the pipeline asks before it takes a buffer.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectSurface.h"
#include "render/Query.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"

/******************************************************************************\
*
* The list loop
*
\******************************************************************************/

/* Chain heads bind and draw; the object draws as many chained surfaces as it
 * can and the loop skips them. Per-material states change only where the
 * material differs from the previous surface of the chain.
 */
void RenderRenderer::render_surfaces(Vector<ObjectSurface*> &surfaces,int pass,const StateFunc *states,int num_states) {
	MakeSurfaceChain(surfaces,pass);
	
	// the ambient pass draws reflections only where they are live
	int ambient = (pass == RENDER_PASS_AMBIENT);
	int reflections_off = (render->getReflection() == 0 || render_skip_reflection.get() || reflection);
	
	int skip = 0;
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Shader *shader = surface->getShader(pass);
		if(shader == nullptr) continue;
		if(skip > 0) {
			skip--;
			continue;
		}
		Material *material = surface->material;
		if(surface->prev == nullptr || surface->prev->material != material) {
			for(int j = 0; j < num_states; j++) (this->*states[j])(pass,material);
		}
		
		Texture *reflection_2d = nullptr;
		Texture *reflection_cube = nullptr;
		int substitute = (ambient && reflections_off && material);
		if(substitute) {
			reflection_2d = material->getReflection2DTexture();
			reflection_cube = material->getReflectionCubeTexture();
			material->setReflection2DTexture(render->getBlack2DTexture());
			if(render->getReflection() == 0 || render->isReflectionTexture(reflection_cube) == 0) {
				material->setReflectionCubeTexture(render->getBlackCubeTexture());
			}
		}
		
		setObjectSurface(pass,i,surface,shader,material);
		skip = surface->object->render(pass,surface) - 1;
		
		if(substitute) {
			material->setReflection2DTexture(reflection_2d);
			material->setReflectionCubeTexture(reflection_cube);
		}
	}
}

/******************************************************************************\
*
* List passes
*
\******************************************************************************/

/*
 */
void RenderRenderer::render_ambient(Vector<ObjectSurface*> &surfaces) {
	static const StateFunc states[] = {
		&RenderRenderer::setBufferMask, &RenderRenderer::setBlendFunc, &RenderRenderer::setAlphaFunc,
		&RenderRenderer::setPolygonCull, &RenderRenderer::setPolygonOffset,
	};
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	render_surfaces(surfaces,RENDER_PASS_AMBIENT,states,5);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setAlphaFunc(RENDER_ALPHA_NONE);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

void RenderRenderer::render_auxiliary(Vector<ObjectSurface*> &surfaces) {
	static const StateFunc states[] = { &RenderRenderer::setPolygonCull };
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	render_surfaces(surfaces,RENDER_PASS_AUXILIARY,states,1);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}

/* Refracted contributions add up.
 */
void RenderRenderer::render_refraction(Vector<ObjectSurface*> &surfaces) {
	static const StateFunc states[] = { &RenderRenderer::setPolygonCull };
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	render_surfaces(surfaces,RENDER_PASS_REFRACTION,states,1);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}

/* 1 draws the lines over the surfaces, 2 through everything, 3 also the
 * back faces.
 */
void RenderRenderer::render_wireframe(Vector<ObjectSurface*> &surfaces) {
	solid_color = vec4(1.0f,1.0f,1.0f,1.0f);
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
	switch(render_show_triangles.get()) {
		case 1:
			state->setDepthFunc(RENDER_DEPTH_LEQUAL);
			state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
			state->setPolygonOffset(-1.0f,-0.2f,nullptr);
			break;
		case 2:
			state->setDepthFunc(RENDER_DEPTH_ALWAYS);
			state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
			break;
		case 3:
			state->setDepthFunc(RENDER_DEPTH_ALWAYS);
			state->setPolygonCull(RENDER_POLYGON_CULL_NONE);
			break;
	}
	state->flushStates();
	render_surfaces(surfaces,RENDER_PASS_WIREFRAME,nullptr,0);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonFill(RENDER_POLYGON_FILL_SOLID);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

/* The buffer is drawn through the deferred target, whose depth the surfaces
 * test against; it stays taken for the frame.
 */
void RenderRenderer::render_auxiliary(RenderScene *scene,Texture *color,TextureRender *target,Texture *&out) {
	out = render->getAuxiliaryTexture(state->getWidth(),state->getHeight());
	target->setColorTexture(0,out);
	saveState();
	target->enable();
	state->clearStates();
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->clearBuffer(RENDER_BUFFER_COLOR,nullptr,1.0f,0);
	state->setDeferredColorTexture(color);
	state->setDeferredDepthTexture(target->getDepthTexture());
	render_auxiliary(scene->getOpacitySurfaces());
	render_auxiliary(scene->getTransparentSurfaces());
	state->setDeferredColorTexture(nullptr);
	state->setDeferredDepthTexture(nullptr);
	target->flush();
	target->disable();
	restoreState();
}

void RenderRenderer::render_refraction(RenderScene *scene,Texture *color,TextureRender *target,Texture *&out) {
	out = render->getRefractionTexture(state->getWidth(),state->getHeight());
	target->setColorTexture(0,out);
	saveState();
	target->enable();
	state->clearStates();
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->clearBuffer(RENDER_BUFFER_COLOR,nullptr,1.0f,0);
	state->setDeferredColorTexture(color);
	state->setDeferredDepthTexture(target->getDepthTexture());
	render_refraction(scene->getTransparentSurfaces());
	state->setDeferredColorTexture(nullptr);
	state->setDeferredDepthTexture(nullptr);
	target->flush();
	target->disable();
	restoreState();
}

/******************************************************************************\
*
* Occlusion queries
*
\******************************************************************************/

/* Results lag by the queries' latency: the pass never waits, and an object
 * without a completed query counts as visible.
 */
void RenderRenderer::render_query_deferred(RenderScene *scene) {
	Material *material = get_material("render_query");
	if(material == nullptr) {
		Log::error("RenderRenderer::render_query_deferred(): material is NULL\n");
		return;
	}
	Shader *shader = material->getShader(RENDER_PASS_DEFERRED);
	if(shader == nullptr) {
		Log::error("RenderRenderer::render_query_deferred(): shader is NULL\n");
		return;
	}
	state->setBufferMask(0);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setPolygonCull(RENDER_POLYGON_CULL_NONE);
	setShader(RENDER_PASS_DEFERRED,shader);
	state->flushStates();
	
	Vector<ObjectSurface*> &opacity = scene->getOpacitySurfaces();
	Vector<ObjectSurface*> &transparent = scene->getTransparentSurfaces();
	for(int i = 0; i < scene->getNumObjects(); i++) {
		Object *object = scene->getObject(i);
		if(object->isQuery() == 0 || object->hasQuery() == 0) continue;
		Query *query = render->getQuery(object);
		if(query) {
			query->begin();
			object->renderQuery();
			query->end();
		}
		if(render->isQueryCompleted(object) == 0 || render->getQueryResult(object) != 0) continue;
		// hidden: its surfaces leave this frame's lists, the others keep their order
		Vector<ObjectSurface*> *lists[2] = { &opacity, &transparent };
		for(int l = 0; l < 2; l++) {
			Vector<ObjectSurface*> &list = *lists[l];
			int num = 0;
			for(int j = 0; j < list.size(); j++) {
				if(list[j]->object != object) list[num++] = list[j];
			}
			list.resize(num);
		}
	}
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}

void RenderRenderer::render_query_ambient(RenderScene *scene) {
	Material *material = get_material("render_query");
	if(material == nullptr) {
		Log::error("RenderRenderer::render_query_ambient(): material is NULL\n");
		return;
	}
	Shader *shader = material->getShader(RENDER_PASS_AMBIENT);
	if(shader == nullptr) {
		Log::error("RenderRenderer::render_query_ambient(): shader is NULL\n");
		return;
	}
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	state->setPolygonCull(RENDER_POLYGON_CULL_NONE);
	setShader(RENDER_PASS_AMBIENT,shader);
	state->flushStates();
	for(int i = 0; i < scene->getNumObjects(); i++) {
		Object *object = scene->getObject(i);
		if(object->isQuery() == 0 || object->hasQuery() == 0) continue;
		object->renderQuery();
	}
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}

/******************************************************************************\
*
* Predicates
*
\******************************************************************************/

/* Asking a surface for its shader caches it for that pass.
 */
int RenderRenderer::get_auxiliary_surfaces(RenderScene *scene) const {
	Vector<ObjectSurface*> &opacity = scene->getOpacitySurfaces();
	for(int i = 0; i < opacity.size(); i++) {
		if(opacity[i]->getShader(RENDER_PASS_AUXILIARY)) return 1;
	}
	Vector<ObjectSurface*> &transparent = scene->getTransparentSurfaces();
	for(int i = 0; i < transparent.size(); i++) {
		if(transparent[i]->getShader(RENDER_PASS_AUXILIARY)) return 1;
	}
	return 0;
}

int RenderRenderer::get_refraction_surfaces(RenderScene *scene) const {
	Vector<ObjectSurface*> &transparent = scene->getTransparentSurfaces();
	for(int i = 0; i < transparent.size(); i++) {
		if(transparent[i]->getShader(RENDER_PASS_REFRACTION)) return 1;
	}
	return 0;
}

int RenderRenderer::get_up_sample_surfaces(RenderScene *scene) const {
	Vector<ObjectSurface*> &transparent = scene->getTransparentSurfaces();
	for(int i = 0; i < transparent.size(); i++) {
		Material *material = transparent[i]->material;
		if(material && material->getUpSample()) return 1;
	}
	return 0;
}

int RenderRenderer::get_emission_glow_surfaces(RenderScene *scene) const {
	Vector<ObjectSurface*> *lists[2] = { &scene->getOpacitySurfaces(), &scene->getTransparentSurfaces() };
	for(int l = 0; l < 2; l++) {
		Vector<ObjectSurface*> &list = *lists[l];
		for(int i = 0; i < list.size(); i++) {
			Material *material = list[i]->material;
			if(material && material->getEmissionGlow() && list[i]->getShader(RENDER_PASS_DEFERRED)) return 1;
		}
	}
	Vector<ObjectDecal*> &decals = scene->getDecals();
	for(int i = 0; i < decals.size(); i++) {
		Material *material = decals[i]->getMaterial();
		if(material && material->getEmissionGlow() && decals[i]->getShader(RENDER_PASS_DEFERRED)) return 1;
	}
	return 0;
}
