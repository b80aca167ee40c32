/* RenderRenderer: forward lighting, one additive pass per light (spots in
 * batches) after the ambient pass, with light probes first. The transparent
 * pass calls the same operations with the opaque flag cleared.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/lights/Light.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"

/******************************************************************************\
*
* Draw state
*
\******************************************************************************/

void RenderRenderer::set_forward_light_state(int opacity,int use_scissor) {
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(opacity ? RENDER_DEPTH_EQUAL : RENDER_DEPTH_LEQUAL);
	if(use_scissor && render_use_scissors.get()) state->setScissorTest(scissor.getX(),scissor.getY(),scissor.getWidth(),scissor.getHeight());
}

void RenderRenderer::reset_forward_scissor() {
	if(render_use_scissors.get()) state->setScissorTest(0.0f,0.0f,1.0f,1.0f);
}

static void reset_forward_states(RenderState *state) {
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	state->setAlphaFunc(RENDER_ALPHA_NONE);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

/******************************************************************************\
*
* Lists
*
\******************************************************************************/

/* One chained walk of a list; the light textures, when given, are set on
 * each material around its draw.
 */
void RenderRenderer::render_forward_list(Light *light,Vector<ObjectSurface*> &surfaces,int pass,int textures,Texture *image,Texture *color,Texture *depth,Texture *lit_color) {
	MakeSurfaceChain(surfaces,pass);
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
			setBlendFunc(pass,material);
			setAlphaFunc(pass,material);
			setPolygonOffset(pass,material);
		}
		if(textures) {
			material->setLightImageTexture(image);
			material->setLightColorTexture(material->getReceiveTranslucent() ? color : lit_color);
			material->setLightDepthTexture(depth);
		}
		setObjectSurface(pass,i,surface,shader,material);
		if(light == nullptr) skip = surface->object->render(pass,light_bound_sphere,surface) - 1;
		else if(light->getType() == Node::LIGHT_WORLD) skip = surface->object->render(pass,surface) - 1;
		else skip = surface->object->render(pass,light,surface) - 1;
		if(textures) {
			material->setLightImageTexture(nullptr);
			material->setLightColorTexture(nullptr);
			material->setLightDepthTexture(nullptr);
		}
	}
}

/* Front faces, then the back faces of two-sided surfaces.
 */
void RenderRenderer::render_forward_sides(Light *light,Vector<ObjectSurface*> &surfaces,int pass,int textures,Texture *image,Texture *color,Texture *depth,Texture *lit_color) {
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	render_forward_list(light,surfaces,pass,textures,image,color,depth,lit_color);
	two_sided_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		if(surface->getShader(pass) && surface->material && surface->material->getTwoSided()) two_sided_surfaces.append(surface);
	}
	if(two_sided_surfaces.size()) {
		state->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
		render_forward_list(light,two_sided_surfaces,pass,textures,image,color,depth,lit_color);
	}
	reset_forward_states(state);
}

void RenderRenderer::render_forward_light_surfaces(Vector<ObjectSurface*> &surfaces,int pass) {
	render_forward_sides(nullptr,surfaces,pass,0,nullptr,nullptr,nullptr,nullptr);
}

void RenderRenderer::render_forward_light_receive_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass) {
	Texture *image = light->getImageTexture();
	Texture *lit_color = render->getLightColorTexture(pass);
	Texture *color = light->getColorTexture() ? light->getColorTexture() : lit_color;
	Texture *depth = light->getDepthTexture() ? light->getDepthTexture() : render->getLightDepthTexture(pass);
	render_forward_sides(light,surfaces,pass,1,image,color,depth,lit_color);
}

/* Shaders without shadow lookups: the receive option is off while the list
 * is drawn, and the cached shaders are dropped around it.
 */
void RenderRenderer::render_forward_light_no_receive_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass) {
	for(int i = 0; i < surfaces.size(); i++) {
		if(surfaces[i]->material) surfaces[i]->material->setRenderReceiveShadow(pass,0);
		surfaces[i]->setShader(nullptr);
	}
	Texture *lit_color = render->getLightColorTexture(pass);
	render_forward_sides(light,surfaces,pass,1,light->getImageTexture(),lit_color,render->getLightDepthTexture(pass),lit_color);
	for(int i = 0; i < surfaces.size(); i++) {
		if(surfaces[i]->material) surfaces[i]->material->setRenderReceiveShadow(pass,1);
		surfaces[i]->setShader(nullptr);
	}
}

/******************************************************************************\
*
* Lights
*
\******************************************************************************/

void RenderRenderer::render_forward_lights(RenderScene *scene,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int shadows) {
	render_forward_light_prob(surfaces,exclude,1);
	Vector<Light*> &lights = scene->getForwardLights();
	for(int i = 0; i < lights.size(); i++) {
		Light *light = lights[i];
		switch(light->getType()) {
			case Node::LIGHT_SPOT: {
				int num = scene->getNumForwardSpotLights(i);
				if(num < 1) num = 1;
				if(num > lights.size() - i) num = lights.size() - i;
				render_forward_light_spot(&lights[i],num,surfaces,1);
				i += num - 1;
				break;
			}
			case Node::LIGHT_OMNI: render_forward_light_omni(light,surfaces,exclude,1,shadows); break;
			case Node::LIGHT_PROJ: render_forward_light_proj(light,surfaces,exclude,1,shadows); break;
			case Node::LIGHT_WORLD:
				if(shadows) static_cast<LightWorld*>(light)->updateMatrices();
				render_forward_light_world(light,surfaces,exclude,1,shadows);
				break;
		}
	}
}

/* Each surface gets the probes around it, groups of equal size averaged and
 * smaller groups laid over larger ones.
 */
void RenderRenderer::render_forward_light_prob(const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &,int opacity) {
	static const float basis[9] = { 0.282095f, 0.488603f, 0.488603f, 0.488603f, 1.092548f, 1.092548f, 0.315392f, 1.092548f, 0.546274f };
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(opacity ? RENDER_DEPTH_EQUAL : RENDER_DEPTH_LEQUAL);
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	light_diffuse_scale[0] = 1.0f;
	light_specular_power[0] = 1.0f;
	light_specular_scale[0] = 1.0f;
	vec3 accumulator[9];
	World *world = engine.world;
	int drawn = 0;
	
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Shader *shader = surface->getShader(RENDER_PASS_LIGHT_PROB);
		if(shader == nullptr || world == nullptr) continue;
		prob_lights.clear();
		world->getIntersection(surface->bound_sphere,prob_lights);
		for(int j = 0; j < prob_lights.size(); j++) {
			Light *light = prob_lights[j];
			if(light->getType() == Node::LIGHT_PROB && check_light_mask(light,surface) && check_light_mask(light,surface->material)) continue;
			prob_lights[j] = prob_lights[prob_lights.size() - 1];
			prob_lights.resize(prob_lights.size() - 1);
			j--;
		}
		if(prob_lights.size() == 0) continue;
		SortLightProb(prob_lights);
		blend_probes(prob_lights,surface->bound_sphere.getCenter(),accumulator);
		for(int k = 0; k < 9; k++) {
			light_coefficients[k].x *= basis[k];
			light_coefficients[k].y *= basis[k];
			light_coefficients[k].z *= basis[k];
		}
		
		Material *material = surface->material;
		setBlendFunc(RENDER_PASS_LIGHT_PROB,material);
		setAlphaFunc(RENDER_PASS_LIGHT_PROB,material);
		setPolygonOffset(RENDER_PASS_LIGHT_PROB,material);
		// drawn alone: each surface has its own coefficients
		surface->prev = nullptr;
		surface->next = nullptr;
		setObjectSurface(RENDER_PASS_LIGHT_PROB,drawn++,surface,shader,material);
		set_shader_light_parameters(RENDER_PASS_LIGHT_PROB);
		state->flushStates();
		surface->object->render(RENDER_PASS_LIGHT_PROB,surface);
		if(material->getTwoSided()) {
			state->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
			set_shader_light_parameters(RENDER_PASS_LIGHT_PROB);
			state->flushStates();
			surface->object->render(RENDER_PASS_LIGHT_PROB,surface);
			state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
		}
	}
	reset_forward_states(state);
}

/* Sorted largest first; a group of equal radii is averaged by weight and
 * laid over what came before with an opacity of its squared weight.
 */
void RenderRenderer::blend_probes(const Vector<Light*> &probes,const vec3 &point,vec3 *accumulator) {
	for(int k = 0; k < 9; k++) {
		accumulator[k] = vec3(0.0f);
		light_coefficients[k] = vec4_zero;
	}
	float w = 0.0f;
	for(int j = 0; j < probes.size(); j++) {
		const LightProb *probe = static_cast<const LightProb*>(probes[j]);
		w += probe->getCoefficients(accumulator,point);
		int last = (j + 1 == probes.size());
		if(last == 0) {
			const vec3 &a = probe->getRadius();
			const vec3 &b = static_cast<const LightProb*>(probes[j + 1])->getRadius();
			last = (fabsf(a.x - b.x) >= 1e-6f || fabsf(a.y - b.y) >= 1e-6f || fabsf(a.z - b.z) >= 1e-6f);
		}
		if(last == 0) continue;
		if(w > 1e-6f) {
			float opacity = (w * w < 1.0f) ? w * w : 1.0f;
			for(int k = 0; k < 9; k++) {
				vec3 a = accumulator[k] * (1.0f / w);
				light_coefficients[k].x += opacity * (a.x - light_coefficients[k].x);
				light_coefficients[k].y += opacity * (a.y - light_coefficients[k].y);
				light_coefficients[k].z += opacity * (a.z - light_coefficients[k].z);
			}
		}
		for(int k = 0; k < 9; k++) accumulator[k] = vec3(0.0f);
		w = 0.0f;
	}
}

void RenderRenderer::draw_forward_scissor(int opacity) const {
	if(opacity) draw_scissor();
}

void RenderRenderer::render_forward_light_spot(Light **lights,int num,const Vector<ObjectSurface*> &surfaces,int opacity) {
	if(set_light_spot_parameters(lights,num) == 0) return;
	draw_forward_scissor(opacity);
	light_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		if(surface->getShader(RENDER_PASS_LIGHT_SPOT) == nullptr) continue;
		for(int j = 0; j < num; j++) {
			if(check_light_mask(lights[j],surface) && check_light_mask(lights[j],surface->material) && light_spheres[j].inside(surface->bound_box)) {
				light_surfaces.append(surface);
				break;
			}
		}
	}
	if(opacity && node == 0) render->addLights(num);
	if(light_surfaces.size()) {
		set_forward_light_state(opacity,1);
		render_forward_light_surfaces(light_surfaces,RENDER_PASS_LIGHT_SPOT);
	}
	reset_forward_scissor();
}

/* Receivers of the light's shadow and the rest, by the surface flag and the
 * material option.
 */
void RenderRenderer::split_forward_receivers(const Vector<ObjectSurface*> &surfaces,int world) {
	light_receive_surfaces.clear();
	light_no_receive_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Material *material = surface->material;
		int flag = world ? surface->object->getReceiveWorldShadow(surface->surface) : surface->object->getReceiveShadow(surface->surface);
		int option = world ? material->getReceiveWorldShadow() : material->getReceiveShadow();
		if(flag && option) light_receive_surfaces.append(surface);
		else light_no_receive_surfaces.append(surface);
	}
}

void RenderRenderer::draw_forward_receivers(Light *light,int opacity,int pass,int use_scissor) {
	if(light_no_receive_surfaces.size()) {
		set_forward_light_state(opacity,use_scissor);
		render_forward_light_no_receive_surfaces(light,light_no_receive_surfaces,pass);
	}
	if(light_receive_surfaces.size()) {
		set_forward_light_state(opacity,use_scissor);
		render_forward_light_receive_surfaces(light,light_receive_surfaces,pass);
	}
}

/* Omni and projected lights differ in their setup, volume test and caster
 * selection only.
 */
void RenderRenderer::render_forward_light_local(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows,int pass) {
	int proj = (pass == RENDER_PASS_LIGHT_PROJ);
	if((proj ? set_light_proj_parameters(light) : set_light_omni_parameters(light)) == 0) return;
	draw_forward_scissor(opacity);
	light_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		if(surface->getShader(pass) == nullptr) continue;
		if(check_light_mask(light,surface) == 0 || check_light_mask(light,surface->material) == 0) continue;
		if(proj ? light_bound_frustum.inside(surface->bound_box) == 0 : light_bound_box.inside(surface->bound_box) == 0) continue;
		if(surface->object->isEmptyRender(light,surface)) continue;
		light_surfaces.append(surface);
	}
	if(opacity && node == 0) render->addLights(1);
	
	float distance = light->getRenderDistance();
	int apply = (render_force_no_shadows.get() == 0 && light->getShadow() &&
		distance <= light->getFadeDistance() + light->getShadowDistance() && distance <= render->getShadowDistance());
	if(apply == 0) {
		if(light_surfaces.size() == 0) return;
		set_forward_light_state(opacity,1);
		render_forward_light_no_receive_surfaces(light,light_surfaces,pass);
	} else if(shadows == 0) {
		split_forward_receivers(light_surfaces,0);
		draw_forward_receivers(light,opacity,pass,1);
	} else {
		int keep = proj ? get_light_proj_shadow_surfaces(light,exclude) : get_light_omni_shadow_surfaces(light,exclude);
		if(light_surfaces.size() == 0 && keep == 0) return;
		UpdateTessellation(split_casters[0],camera_position);
		render_forward_light_shadow(light,light_surfaces,split_casters[0],opacity,pass);
		if(light_surfaces.size() && keep == 0) {
			render->releaseTexture(light->getColorTexture());
			render->releaseTexture(light->getDepthTexture());
			light->setColorTexture(nullptr);
			light->setDepthTexture(nullptr);
		}
	}
	reset_forward_scissor();
}

void RenderRenderer::render_forward_light_omni(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows) {
	render_forward_light_local(light,surfaces,exclude,opacity,shadows,RENDER_PASS_LIGHT_OMNI);
}

void RenderRenderer::render_forward_light_proj(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows) {
	render_forward_light_local(light,surfaces,exclude,opacity,shadows,RENDER_PASS_LIGHT_PROJ);
}

/* Non-receivers are drawn before the maps exist, receivers after.
 */
void RenderRenderer::render_forward_light_shadow(Light *light,const Vector<ObjectSurface*> &surfaces,Vector<ObjectSurface*> &casters,int opacity,int pass) {
	split_forward_receivers(surfaces,0);
	if(light_no_receive_surfaces.size()) {
		set_forward_light_state(opacity,1);
		render_forward_light_no_receive_surfaces(light,light_no_receive_surfaces,pass);
	}
	shadow_surfaces.clear();
	for(int i = 0; i < casters.size(); i++) shadow_surfaces.append(casters[i]);
	render_shadow(light,shadow_surfaces);
	if(light_receive_surfaces.size()) {
		set_forward_light_state(opacity,1);
		render_forward_light_receive_surfaces(light,light_receive_surfaces,pass);
	}
}

void RenderRenderer::render_forward_light_world(Light *light,const Vector<ObjectSurface*> &surfaces,const Vector<Node*> &exclude,int opacity,int shadows) {
	if(set_light_world_parameters(light) == 0) return;
	const int pass = RENDER_PASS_LIGHT_WORLD;
	light_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		if(surface->getShader(pass) == nullptr) continue;
		if(check_light_mask(light,surface) && check_light_mask(light,surface->material)) light_surfaces.append(surface);
	}
	if(opacity && node == 0) render->addLights(1);
	
	int apply = (render_force_no_shadows.get() == 0 && light->getShadow());
	if(apply == 0) {
		if(light_surfaces.size()) {
			set_forward_light_state(opacity,0);
			render_forward_light_no_receive_surfaces(light,light_surfaces,pass);
		}
		return;
	}
	if(shadows == 0) {
		split_forward_receivers(light_surfaces,1);
		draw_forward_receivers(light,opacity,pass,0);
		return;
	}
	int keep = get_light_world_shadow_surfaces(light,exclude);
	if(light_surfaces.size() == 0 && keep == 0) return;
	split_forward_receivers(light_surfaces,1);
	if(light_no_receive_surfaces.size()) {
		set_forward_light_state(opacity,0);
		render_forward_light_no_receive_surfaces(light,light_no_receive_surfaces,pass);
	}
	if(light_receive_surfaces.size() || keep) {
		render_shadow_world(light,split_casters);
		if(light_receive_surfaces.size()) {
			set_forward_light_state(opacity,0);
			render_forward_light_receive_surfaces(light,light_receive_surfaces,pass);
		}
	}
	if(keep) return;
	render->releaseTexture(light->getColorTexture());
	render->releaseTexture(light->getDepthTexture());
	light->setColorTexture(nullptr);
	light->setDepthTexture(nullptr);
}
