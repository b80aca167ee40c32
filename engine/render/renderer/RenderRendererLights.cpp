/* RenderRenderer: light parameter setup and deferred lighting.
 *
 * Sections:
 *   setup      the current-light fields and scissor of each light kind
 *   deferred   the deferred surface pass, the light-sample pass and the
 *              screen-space light passes
 */

#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/lights/Light.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"

/******************************************************************************\
*
* Setup
*
\******************************************************************************/

namespace {

// clip space to texture space, whole map and one cell of a 2 x 2 atlas
mat4 bias_matrix() { return translate(0.5f,0.5f,0.5f) * scale(-0.5f,0.5f,0.5f); }
mat4 bias4_matrix() { return translate(0.25f,0.25f,0.5f) * scale(-0.25f,0.25f,0.5f); }

vec4 light_color(const Light *light) { return light->getColor() * light->getMultiplier(); }

vec4 point4(const vec3 &v) { return vec4(v.x,v.y,v.z,1.0f); }

// a size index that maps to nothing must not divide by zero
int at_least_one(int size) { return (size < 1) ? 1 : size; }

} // namespace

/* The batch's scissor is the union of each spot's rectangle, each one cut by
 * the portals the view entered its sector through.
 */
int RenderRenderer::set_light_spot_parameters(Light **lights,int num) {
	if(num < 0) num = 0;
	if(num > 4) num = 4;
	for(int i = 0; i < num; i++) {
		LightSpot *light = static_cast<LightSpot*>(lights[i]);
		float distance = light->getRenderDistance();
		light_positions[i] = point4(light->getWorldTransform().getColumn3(3));
		light_colors[i] = light_color(light);
		light_radius[i] = light->getRadius();
		light_attenuation[i] = light->getAttenuation();
		light_diffuse_scale[i] = light->getRenderDiffuseScale(distance);
		light_specular_scale[i] = light->getRenderSpecularScale(distance);
		light_specular_power[i] = light->getSpecularPower();
	}
	for(int i = num; i < 4; i++) {
		light_positions[i] = vec4_zero;
		light_colors[i] = vec4_zero;
		light_radius[i] = 1.0f;
		light_attenuation[i] = 1.0f;
		light_diffuse_scale[i] = 1.0f;
		light_specular_power[i] = 1.0f;
		light_specular_scale[i] = 1.0f;
	}
	
	light_bound_box.clear();
	for(int i = 0; i < num; i++) {
		light_spheres[i] = lights[i]->getBoundSphere();
		light_spheres[i].setTransform(lights[i]->getWorldTransform());
		light_bound_box.expand(light_spheres[i]);
	}
	light_bound_sphere.set(light_bound_box);
	
	if(num < 1) {
		scissor.set(1.0f,0.0f,1.0f,0.0f);
		return 0;
	}
	
	float x0 = 1.0f, y0 = 1.0f, x1 = 0.0f, y1 = 0.0f;
	for(int i = 0; i < num; i++) {
		Light *light = lights[i];
		scissor.clear();
		int visible = 1;
		WorldSector *sector = light->getWorldSector();
		if(sector) {
			for(int j = 0; j < sector->getNumTraceWorldPortals(); j++) {
				WorldPortal *portal = sector->getTraceWorldPortal(j);
				if(light_spheres[i].inside(portal->getWorldBoundBox())) break;
				if(scissor.addPortal(portal->getPoints(),4) == 0) {
					visible = 0;
					break;
				}
			}
		}
		if(visible == 0) continue;
		if(scissor.addLight(light->getWorldTransform(),light_radius[i])) {
			x0 = fminf(x0,scissor.getX());
			y0 = fminf(y0,scissor.getY());
			x1 = fmaxf(x1,scissor.getX() + scissor.getWidth());
			y1 = fmaxf(y1,scissor.getY() + scissor.getHeight());
		}
	}
	scissor.set(x0,x1,y0,y1);
	return (x1 > x0 && y1 > y0);
}

/* The shadow offset, radius and ambient the omni and projected lights share.
 */
static void set_shadow_common(RenderRenderer *renderer,Light *light,const vec3 &position) {
	vec3 offset = light->getWorldTransform() * light->getShadowOffset();
	renderer->shadow_offset = point4(offset);
	renderer->shadow_radius = light->getBoundSphere().getRadius() + length(offset - position);
	renderer->shadow_ambient = light->getRenderShadowAmbient(light->getRenderDistance());
	renderer->shadow_bias = light->getShadowBias();
	renderer->shadow_slope = light->getShadowSlope();
	renderer->translucent_bias = light->getTranslucentBias();
}

/* Omni and projected lights in a sector: the traced portals narrow the
 * scissor until one of them touches the light; a portal that leaves nothing
 * hides the light.
 */
static int narrow_by_portals(Scissor &scissor,Light *light,const BoundSphere *sphere,const BoundFrustum *frustum) {
	WorldSector *sector = light->getWorldSector();
	if(sector == nullptr) return 1;
	for(int j = 0; j < sector->getNumTraceWorldPortals(); j++) {
		WorldPortal *portal = sector->getTraceWorldPortal(j);
		const BoundBox &box = portal->getWorldBoundBox();
		if(sphere && sphere->inside(box)) break;
		if(frustum && frustum->inside(box)) break;
		if(scissor.addPortal(portal->getPoints(),4) == 0) return 0;
	}
	return 1;
}

int RenderRenderer::set_light_omni_parameters(Light *l) {
	LightOmni *light = static_cast<LightOmni*>(l);
	const mat4 &transform = light->getWorldTransform();
	vec3 position = transform.getColumn3(3);
	float distance = light->getRenderDistance();
	const vec3 &radius = light->getRadius();
	
	light_positions[0] = point4(position);
	light_colors[0] = light_color(light);
	light_radius[0] = radius.x;
	light_radius[1] = radius.y;
	light_radius[2] = radius.z;
	light_radius[3] = 1.0f;
	for(int i = 0; i < 4; i++) light_attenuation[i] = light->getAttenuation();
	light_diffuse_scale[0] = light->getRenderDiffuseScale(distance);
	light_specular_scale[0] = light->getRenderSpecularScale(distance);
	light_specular_power[0] = light->getSpecularPower();
	light_transform = transform;
	
	set_shadow_common(this,light,position);
	shadow_softness = light->getShadowSoftness() / (float)at_least_one(render->getShadowOmniSize(light->getShadowSize()));
	if(render->getTextureArray() == 0) shadow_softness *= 0.5f;
	
	float r = shadow_radius;
	float t = r * 0.002f;
	shadow_depth_range[0] = (r - t) / (r * t);
	shadow_depth_range[1] = ((r + t) / (r - t) + 1.0f) * 0.5f;
	
	light_bound_sphere = light->getBoundSphere();
	light_bound_sphere.setTransform(transform);
	light_bound_box.set(light_bound_sphere);
	
	scissor.clear();
	if(narrow_by_portals(scissor,light,&light_bound_sphere,nullptr) == 0) return 0;
	return scissor.addLight(light_transform,radius);
}

int RenderRenderer::set_light_proj_parameters(Light *l) {
	LightProj *light = static_cast<LightProj*>(l);
	const mat4 &transform = light->getWorldTransform();
	const mat4 &itransform = light->getIWorldTransform();
	vec3 position = transform.getColumn3(3);
	float distance = light->getRenderDistance();
	
	light_positions[0] = point4(position);
	vec3 direction = normalize(transform.getColumn3(2));
	light_direction = vec4(direction.x,direction.y,direction.z,0.0f);
	light_colors[0] = light_color(light);
	for(int i = 0; i < 4; i++) {
		light_radius[i] = light->getRadius();
		light_attenuation[i] = light->getAttenuation();
	}
	light_diffuse_scale[0] = light->getRenderDiffuseScale(distance);
	light_specular_scale[0] = light->getRenderSpecularScale(distance);
	light_specular_power[0] = light->getSpecularPower();
	light_transform = transform;
	
	set_shadow_common(this,light,position);
	const mat4 &proj = light->getProjection();
	light_projection = bias_matrix() * proj * itransform;
	vec3 offset(shadow_offset.x,shadow_offset.y,shadow_offset.z);
	shadow_projections[0] = bias_matrix() * proj * inverse(rotation(transform)) * translate(-offset);
	shadow_softness = light->getShadowSoftness() / (float)at_least_one(render->getShadowProjSize(light->getShadowSize()));
	
	light_bound_sphere = light->getBoundSphere();
	light_bound_sphere.setTransform(transform);
	light_bound_box.set(light_bound_sphere);
	light_bound_frustum.set(proj,itransform);
	
	scissor.clear();
	if(narrow_by_portals(scissor,light,nullptr,&light_bound_frustum) == 0) return 0;
	return scissor.addLight(proj * itransform);
}

int RenderRenderer::set_light_world_parameters(Light *l) {
	LightWorld *light = static_cast<LightWorld*>(l);
	vec3 direction = normalize(light->getWorldTransform().getColumn3(2));
	light_direction = vec4(direction.x,direction.y,direction.z,0.0f);
	light_colors[0] = light_color(light);
	light_diffuse_scale[0] = light->getDiffuseScale();
	light_specular_scale[0] = light->getSpecularScale();
	light_specular_power[0] = light->getSpecularPower();
	shadow_radius = light->getShadowRange();
	shadow_ambient = light->getShadowAmbient();
	
	shadow_softness = light->getShadowSoftness() / (float)at_least_one(render->getShadowWorldSize(light->getShadowSize())) * 0.5f;
	int replication = render->getReplication();
	if(replication == 0) shadow_softness *= 0.5f;
	shadow_bias = light->getShadowBias();
	shadow_slope = light->getShadowSlope();
	translucent_bias = light->getTranslucentBias();
	
	static const float X[4] = { 0.0f, 0.5f, 0.0f, 0.5f };
	static const float Y[4] = { 0.0f, 0.0f, 0.5f, 0.5f };
	int num = light->getShadowNumSplits();
	if(num < 1) num = 1;
	if(num > 4) num = 4;
	const mat4 *projections = light->getProjections();
	const mat4 *modelviews = light->getModelviews();
	for(int i = 0; i < num; i++) {
		vec3 offset = inverse(modelviews[i]).getColumn3(3);
		shadow_offsets[i] = point4(offset);
		if(replication) shadow_projections[i] = bias_matrix() * projections[i] * modelviews[i];
		else shadow_projections[i] = translate(X[i],Y[i],0.0f) * bias4_matrix() * projections[i] * modelviews[i];
	}
	
	light_bound_box = light->getBoundBox();
	light_bound_sphere = light->getBoundSphere();
	return 1;
}

/******************************************************************************\
*
* Deferred
*
\******************************************************************************/

/* Opaque surfaces are drawn in shader chains; per-material states change only
 * where the material changes along the chain.
 */
void RenderRenderer::render_deferred(Vector<ObjectSurface*> &surfaces,int post_deferred) {
	deferred_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Material *material = surface->material;
		if(material == nullptr || material->getPostDeferred() != post_deferred) continue;
		if(surface->getShader(RENDER_PASS_DEFERRED) == nullptr) continue;
		deferred_surfaces.append(surface);
	}
	SortSurfaceShader(deferred_surfaces,RENDER_PASS_DEFERRED);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
	MakeSurfaceChain(deferred_surfaces,RENDER_PASS_DEFERRED);
	
	int skip = 0;
	for(int i = 0; i < deferred_surfaces.size(); i++) {
		ObjectSurface *surface = deferred_surfaces[i];
		Shader *shader = surface->getShader(RENDER_PASS_DEFERRED);
		if(shader == nullptr) continue;
		if(skip > 0) {
			skip--;
			continue;
		}
		Material *material = surface->material;
		if(surface->prev == nullptr || surface->prev->material != material) {
			setBufferMask(RENDER_PASS_DEFERRED,material);
			setPolygonCull(RENDER_PASS_DEFERRED,material);
			setPolygonOffset(RENDER_PASS_DEFERRED,material);
		}
		setObjectSurface(RENDER_PASS_DEFERRED,i,surface,shader,material);
		skip = surface->object->render(RENDER_PASS_DEFERRED,surface) - 1;
	}
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

/* The sample pass condenses the deferred buffer once; every light pass then
 * reads the sample texture and adds into the light texture.
 */
void RenderRenderer::render_deferred_light(RenderScene *scene,Texture *color,TextureRender *target,Texture *&light_texture,int shadows) {
	Material *material = get_material("render_light_sample");
	if(material == nullptr) return;
	
	int width = state->getWidth();
	int height = state->getHeight();
	Texture *sample_texture = render->getDeferredSampleTexture(width,height);
	TextureRender *light_target = render->getDeferredLightTextureRender(width,height);
	static const float zero[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
	
	light_target->setColorTexture(0,sample_texture);
	saveState();
	light_target->enable();
	state->clearStates();
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->clearBuffer(RENDER_BUFFER_COLOR,zero,1.0f,0);
	post_process->setCameraParameters(material,color);
	post_process->renderPostMaterial2d(material,color,target);
	light_target->flush();
	light_target->disable();
	restoreState();
	
	light_texture = render->getDeferredLightTexture(width,height);
	light_target->setColorTexture(0,light_texture);
	saveState();
	light_target->enable();
	state->clearStates();
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->clearBuffer(RENDER_BUFFER_COLOR,zero,1.0f,0);
	render_deferred_lights(scene,sample_texture,target,scene->getExclude(),shadows);
	light_target->flush();
	light_target->disable();
	restoreState();
	
	light_target->setColorTexture(0,nullptr);
	render->releaseTexture(sample_texture);
	render->releaseTextureRender(light_target);
}

void RenderRenderer::render_deferred_lights(RenderScene *scene,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows) {
	Material *spot = get_material("render_light_spot");
	Material *omni = get_material("render_light_omni");
	Material *proj = get_material("render_light_proj");
	Material *world = get_material("render_light_world");
	Material *materials[4] = { spot, omni, proj, world };
	for(int i = 0; i < 4; i++) {
		if(materials[i]) post_process->setCameraParameters(materials[i],color);
	}
	
	Vector<Light*> &lights = scene->getDeferredLights();
	for(int c = 0; c < lights.size(); c++) {
		Light *light = lights[c];
		switch(light->getType()) {
			case Node::LIGHT_SPOT: {
				int num = scene->getNumDeferredSpotLights(c);
				if(num < 1) num = 1;
				if(num > lights.size() - c) num = lights.size() - c;
				if(spot) render_deferred_light_spot(&lights[c],num,spot,color,target);
				c += num - 1;
				break;
			}
			case Node::LIGHT_OMNI:
				if(omni) render_deferred_light_omni(light,omni,color,target,nodes,shadows);
				break;
			case Node::LIGHT_PROJ:
				if(proj) render_deferred_light_proj(light,proj,color,target,nodes,shadows);
				break;
			case Node::LIGHT_WORLD:
				if(world) {
					if(shadows) static_cast<LightWorld*>(light)->updateMatrices();
					render_deferred_light_world(light,world,color,target,nodes,shadows);
				}
				break;
		}
	}
}

/* Shadow maps of omni and projected lights only within reach of the view.
 */
static int local_shadows(const Light *light,const Render *render,int shadows) {
	if(render_force_no_shadows.get() || light->getShadow() == 0 || shadows == 0) return 0;
	float distance = light->getRenderDistance();
	if(distance > light->getShadowDistance() + light->getFadeDistance()) return 0;
	return (distance <= render->getShadowDistance());
}

/* The maps go back to the pool unless a later pass samples them.
 */
static void release_light_textures(Render *render,Light *light) {
	render->releaseTexture(light->getColorTexture());
	render->releaseTexture(light->getDepthTexture());
	light->setColorTexture(nullptr);
	light->setDepthTexture(nullptr);
}

void RenderRenderer::draw_scissor() const {
	if(render_use_scissors.get() && render_show_scissors.get() && engine.visualizer) {
		engine.visualizer->renderScissor(scissor.getX(),scissor.getY(),scissor.getWidth(),scissor.getHeight(),vec4(1.0f,1.0f,0.0f,1.0f));
	}
}

void RenderRenderer::render_deferred_light_spot(Light **lights,int num,Material *material,Texture *color,TextureRender *target) {
	if(material == nullptr) return;
	if(set_light_spot_parameters(lights,num) == 0) return;
	draw_scissor();
	if(node == 0) render->addLights(num);
	
	const mat4 &m = modelview;
	for(int i = 0; i < num; i++) light_positions[i] = m * light_positions[i];
	
	saveState();
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	int scissors = render_use_scissors.get();
	if(scissors) state->setScissorTest(scissor.getX(),scissor.getY(),scissor.getWidth(),scissor.getHeight());
	post_process->renderPostMaterial2d(material,color,target);
	if(scissors) state->setScissorTest(0.0f,0.0f,1.0f,1.0f);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	restoreState();
}

/* The shared tail of the omni, projected and world passes: light textures,
 * the receive option, one screen draw and the release of unneeded maps.
 */
void RenderRenderer::render_deferred_light_shaded(Light *light,Material *material,Texture *color,TextureRender *target,int pass,int keep,int use_scissor) {
	Texture *color_texture = light->getColorTexture();
	Texture *depth_texture = light->getDepthTexture();
	int has_depth = (depth_texture != nullptr);
	if(color_texture == nullptr) color_texture = render->getLightColorTexture(pass);
	if(depth_texture == nullptr) depth_texture = render->getLightDepthTexture(pass);
	Texture *image_texture = (pass != RENDER_PASS_LIGHT_WORLD) ? light->getImageTexture() : nullptr;
	
	saveState();
	material->setRenderReceiveShadow(pass,has_depth);
	if(pass != RENDER_PASS_LIGHT_WORLD) material->setLightImageTexture(image_texture);
	material->setLightColorTexture(color_texture);
	material->setLightDepthTexture(depth_texture);
	
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	int scissors = (use_scissor && render_use_scissors.get());
	if(scissors) state->setScissorTest(scissor.getX(),scissor.getY(),scissor.getWidth(),scissor.getHeight());
	post_process->renderPostMaterial2d(material,color,target);
	if(scissors) state->setScissorTest(0.0f,0.0f,1.0f,1.0f);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	material->setLightImageTexture(nullptr);
	material->setLightColorTexture(nullptr);
	material->setLightDepthTexture(nullptr);
	restoreState();
	
	if(keep == 0) release_light_textures(render,light);
}

void RenderRenderer::render_deferred_light_omni(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows) {
	if(material == nullptr) return;
	if(set_light_omni_parameters(light) == 0) return;
	draw_scissor();
	if(node == 0) render->addLights(1);
	
	int keep = 0;
	if(local_shadows(light,render,shadows)) {
		keep = get_light_omni_shadow_surfaces(light,nodes);
		render_shadow(light,split_casters[0]);
	}
	
	light_positions[0] = modelview * light_positions[0];
	light_transform = modelview * light_transform;
	shadow_offset = modelview * shadow_offset;
	render_deferred_light_shaded(light,material,color,target,RENDER_PASS_LIGHT_OMNI,keep,1);
}

void RenderRenderer::render_deferred_light_proj(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows) {
	if(material == nullptr) return;
	if(set_light_proj_parameters(light) == 0) return;
	draw_scissor();
	if(node == 0) render->addLights(1);
	
	int keep = 0;
	if(local_shadows(light,render,shadows)) {
		keep = get_light_proj_shadow_surfaces(light,nodes);
		render_shadow(light,split_casters[0]);
	}
	
	light_positions[0] = modelview * light_positions[0];
	light_direction = rotation(modelview) * light_direction;
	light_transform = modelview * light_transform;
	shadow_offset = modelview * shadow_offset;
	light_projection = light_projection * imodelview;
	shadow_projections[0] = shadow_projections[0] * imodelview;
	render_deferred_light_shaded(light,material,color,target,RENDER_PASS_LIGHT_PROJ,keep,1);
}

void RenderRenderer::render_deferred_light_world(Light *light,Material *material,Texture *color,TextureRender *target,const Vector<Node*> &nodes,int shadows) {
	if(material == nullptr) return;
	if(set_light_world_parameters(light) == 0) return;
	if(node == 0) render->addLights(1);
	
	int keep = 0;
	if(render_force_no_shadows.get() == 0 && light->getShadow() && shadows) {
		keep = get_light_world_shadow_surfaces(light,nodes);
		render_shadow_world(light,split_casters);
	}
	
	light_direction = rotation(modelview) * light_direction;
	int num = static_cast<LightWorld*>(light)->getShadowNumSplits();
	if(num > 4) num = 4;
	for(int i = 0; i < num; i++) {
		shadow_offsets[i] = modelview * shadow_offsets[i];
		shadow_projections[i] = shadow_projections[i] * imodelview;
	}
	render_deferred_light_shaded(light,material,color,target,RENDER_PASS_LIGHT_WORLD,keep,0);
}
