/* RenderRenderer: shadow casters and shadow maps.
 *
 * Sections:
 *   selection  which surfaces cast into a light's maps, whether the maps
 *              must outlive the light's own pass, map size by distance
 *   maps       projected, omni and world depth maps with the colour maps of
 *              translucent casters, and the two caster loops
 */

#include <math.h>
#include <algorithm>

#include "base/Log.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderSort.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "render/RenderScene.h"

/******************************************************************************\
*
* Selection
*
\******************************************************************************/

namespace {

int is_excluded(const Vector<Node*> &exclude,const Node *node) {
	for(int i = 0; i < exclude.size(); i++) {
		if(exclude[i] == node) return 1;
	}
	return 0;
}

} // namespace

/* The shared surface tests: light masks, then reflection masks while a
 * reflection is drawn.
 */
int RenderRenderer::check_shadow_surface(Light *light,ObjectSurface *surface) const {
	Material *material = surface->material;
	if(check_light_mask(light,surface) == 0 || material == nullptr || check_light_mask(light,material) == 0) return 0;
	if(reflection && (check_reflection_mask(surface) == 0 || check_reflection_mask(material) == 0)) return 0;
	return 1;
}

/* A receiver of the light drawn later in the frame keeps the maps alive: a
 * transparent surface, or an object decal on a visible surface.
 */
int RenderRenderer::find_shadow_receiver(Light *light,ObjectSurface *surface,int world) const {
	Object *object = surface->object;
	int s = surface->surface;
	Material *material = surface->material;
	int visible = (bound_frustum.inside(surface->bound_sphere) && occluder.inside(surface->bound_box));
	if(visible && material->isTransparent()) {
		int flag = world ? object->getReceiveWorldShadow(s) : object->getReceiveShadow(s);
		int option = world ? material->getReceiveWorldShadow() : material->getReceiveShadow();
		if(flag && option) return 1;
	}
	if(visible == 0) return 0;
	for(int i = 0; i < object->getNumObjectDecals(s); i++) {
		if(check_receive_decal(light,object->getObjectDecal(i,s),world)) return 1;
	}
	return 0;
}

int RenderRenderer::check_receive_decal(Light *light,ObjectDecal *decal,int world) const {
	if(decal == nullptr || check_light_mask(light,decal) == 0) return 0;
	Material *material = decal->getMaterial();
	if(material == nullptr || check_light_mask(light,material) == 0) return 0;
	return world ? material->getReceiveWorldShadow() : material->getReceiveShadow();
}

/* Decal nodes near the light that receive its shadow.
 */
int RenderRenderer::find_shadow_decal_nodes(Light *light,int world) const {
	for(int i = 0; i < decal_nodes.size(); i++) {
		Decal *decal = decal_nodes[i];
		if(bound_frustum.inside(decal->getWorldBoundSphere()) == 0 || occluder.inside(decal->getWorldBoundBox()) == 0) continue;
		for(int j = 0; j < decal->getNumObjectDecals(); j++) {
			if(check_receive_decal(light,decal->getObjectDecal(j),world)) return 1;
		}
	}
	return 0;
}

/* The deep-caster marks of one world selection; entries below the sorted
 * count come from earlier splits.
 */
int RenderRenderer::is_deep_caster(ObjectSurface *surface) const {
	ObjectSurface *const *begin = deep_surfaces.get();
	ObjectSurface *const *end = begin + deep_sorted;
	return std::binary_search(begin,end,surface);
}

/* One object's surfaces for a world light, appended to the casters.
 */
void RenderRenderer::add_world_casters(Light *light,Object *object,Vector<ObjectSurface*> &casters,const BoundFrustum *split,int &keep) {
	float distance = render->getShadowDistance();
	vec3 direction(light_direction.x,light_direction.y,light_direction.z);
	for(int s = 0; s < object->getNumSurfaces(); s++) {
		if(object->isEnabled(s) == 0 || object->getWorldSector(s) != nullptr || object->isLodEnabled(s) == 0) continue;
		ObjectSurface *os = object->getObjectSurface(s);
		if(os == nullptr) continue;
		// a surface deep inside a finer split stays out of the coarser ones
		if(split && is_deep_caster(os)) continue;
		if(check_shadow_surface(light,os) == 0) continue;
		if(keep == 0) keep = find_shadow_receiver(light,os,1);
		Material *material = os->material;
		if(object->hasShadow() == 0 || object->getCastWorldShadow(s) == 0 || material->getCastWorldShadow() == 0) continue;
		if(bound_frustum.insideShadow(direction,os->bound_sphere) == 0) continue;
		if(os->bound_sphere.distanceValid(camera_position) > distance) continue;
		casters.append(os);
		if(split && split->inside(os->bound_sphere.getCenter(),os->bound_sphere.getRadius() * -2.0f)) deep_surfaces.append(os);
	}
}

int RenderRenderer::get_light_world_shadow_surfaces(Light *l,const Vector<Node*> &exclude) {
	LightWorld *light = static_cast<LightWorld*>(l);
	int keep = stereo ? 1 : 0;
	deep_surfaces.clear();
	deep_sorted = 0;
	
	int num = light->getShadowNumSplits();
	if(num < 1) num = 1;
	if(num > 4) num = 4;
	const mat4 *projections = light->getProjections();
	const mat4 *modelviews = light->getModelviews();
	int frame = engine.frame;
	float distance = render->getShadowDistance();
	World *world = engine.world;
	BoundFrustum frustum;
	
	for(int k = 0; k < num; k++) {
		split_objects[k].clear();
		if(world == nullptr) continue;
		frustum.set(projections[k],modelviews[k]);
		world->getIntersection(frustum,camera_position,distance,split_objects[k]);
		Vector<Object*> &objects = split_objects[k];
		for(int i = 0; i < objects.size(); i++) {
			Object *object = objects[i];
			if(is_excluded(exclude,object) || object->getWorldSector() != nullptr) {
				objects[i] = objects[objects.size() - 1];
				objects.resize(objects.size() - 1);
				i--;
				continue;
			}
			object->setFrame(frame);
		}
	}
	
	// each object once: its LODs, shadow bit and node update
	int replication = render->getReplication();
	for(int k = 0; k < num; k++) {
		for(int i = 0; i < split_objects[k].size(); i++) {
			Object *object = split_objects[k][i];
			if(object->getFrame() != frame) continue;
			if(replication && k > 0) split_objects[0].append(object);
			object->updateLods(camera_position);
			object->setShadow(1);
			object->setFrame(frame - 1);
			if(world) world->addUpdateNode(object);
		}
	}
	for(int k = 0; k < num; k++) {
		for(int i = 0; i < split_objects[k].size(); i++) split_objects[k][i]->setFrame(frame);
	}
	
	if(replication) {
		split_casters[0].clear();
		for(int i = 0; i < split_objects[0].size(); i++) add_world_casters(light,split_objects[0][i],split_casters[0],nullptr,keep);
		if(keep == 0 && world) {
			frustum.set(projections[num - 1],modelviews[num - 1]);
			decal_nodes.clear();
			world->getIntersection(frustum,camera_position,distance,decal_nodes);
			keep = find_shadow_decal_nodes(light,1);
		}
		UpdateTessellation(split_casters[0],camera_position);
		return keep;
	}
	
	for(int k = 0; k < num; k++) {
		frustum.set(projections[k],modelviews[k]);
		split_casters[k].clear();
		for(int i = 0; i < split_objects[k].size(); i++) {
			Object *object = split_objects[k][i];
			if(object->getFrame() != frame) continue;
			add_world_casters(light,object,split_casters[k],&frustum,keep);
			BoundSphere sphere = RenderScene::getWorldBoundSphere(object);
			if(frustum.inside(sphere.getCenter(),sphere.getRadius() * -2.0f)) object->setFrame(frame - 1);
		}
		if(keep == 0 && world) {
			decal_nodes.clear();
			world->getIntersection(frustum,camera_position,distance,decal_nodes);
			keep = find_shadow_decal_nodes(light,1);
		}
		UpdateTessellation(split_casters[k],camera_position);
		std::sort(deep_surfaces.get(),deep_surfaces.get() + deep_surfaces.size());
		deep_sorted = deep_surfaces.size();
	}
	deep_surfaces.clear();
	deep_sorted = 0;
	for(int k = 0; k < num; k++) {
		for(int i = 0; i < split_objects[k].size(); i++) split_objects[k][i]->setFrame(frame);
	}
	return keep;
}

/* Projected and omni lights share one selection; only the projected light
 * also tests its own frustum.
 */
int RenderRenderer::get_local_shadow_surfaces(Light *light,const Vector<Node*> &exclude,int proj) {
	int keep = stereo ? 1 : 0;
	World *world = engine.world;
	Vector<Object*> &objects = split_objects[0];
	objects.clear();
	split_casters[0].clear();
	if(world == nullptr) return keep;
	
	world->getIntersection(light_bound_sphere,objects);
	for(int i = 0; i < objects.size(); i++) {
		world->addUpdateNode(objects[i]);
		objects[i]->setShadow(1);
	}
	
	vec3 offset(shadow_offset.x,shadow_offset.y,shadow_offset.z);
	float distance = render->getShadowDistance();
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(is_excluded(exclude,object)) continue;
		BoundBox box = light_bound_box;
		if(object->isWorldBounds() == 0) box.setTransform(light_bound_sphere,object->getIWorldTransform());
		surface_indices.clear();
		object->getCollision(box,surface_indices);
		for(int j = 0; j < surface_indices.size(); j++) {
			int s = surface_indices[j];
			if(object->isEnabled(s) == 0) continue;
			object->updateLods(camera_position,s);
			if(object->isLodEnabled(s) == 0) continue;
			ObjectSurface *os = object->getObjectSurface(s);
			if(os == nullptr || check_shadow_surface(light,os) == 0) continue;
			if(keep == 0) keep = find_shadow_receiver(light,os,0);
			Material *material = os->material;
			if(object->hasShadow() == 0 || object->getCastShadow(s) == 0 || material->getCastShadow() == 0) continue;
			if(proj && light_bound_frustum.insideShadow(light_bound_sphere,offset,os->bound_sphere) == 0) continue;
			if(bound_frustum.insideShadow(light_bound_sphere,offset,os->bound_sphere) == 0) continue;
			if(os->bound_sphere.distanceValid(camera_position) > distance) continue;
			if(object->isEmptyRender(light,os)) continue;
			split_casters[0].append(os);
		}
	}
	
	if(keep == 0) {
		decal_nodes.clear();
		world->getIntersection(light_bound_sphere,decal_nodes);
		keep = find_shadow_decal_nodes(light,0);
	}
	return keep;
}

int RenderRenderer::get_light_proj_shadow_surfaces(Light *light,const Vector<Node*> &exclude) {
	return get_local_shadow_surfaces(light,exclude,1);
}

int RenderRenderer::get_light_omni_shadow_surfaces(Light *light,const Vector<Node*> &exclude) {
	return get_local_shadow_surfaces(light,exclude,0);
}

/* Halves the map while the camera is farther than two radii from the
 * bounds, never below 16.
 */
int RenderRenderer::get_shadow_lod_size(const BoundSphere &bounds,int size) const {
	float r = bounds.getRadius();
	float d = bounds.distanceValid(camera_position);
	if(d <= r * 2.0f) return size;
	while(size > 16) {
		d *= 0.5f;
		size /= 2;
		if(d <= r * 2.0f) break;
	}
	return size;
}

/******************************************************************************\
*
* Maps
*
\******************************************************************************/

namespace {

// placement of splits and omni faces in maps without layers
const int world_column[4] = { 0, 1, 0, 1 };
const int world_row[4] = { 0, 0, 1, 1 };
const int omni_column[6] = { 1, 1, 2, 0, 0, 2 };
const int omni_row[6] = { 0, 1, 1, 1, 0, 0 };

const float white[4] = { 1.0f, 1.0f, 1.0f, 1.0f };

} // namespace

/* Every map pass opens and closes its target the same way; depth passes
 * also keep the viewer's camera for LOD and distance decisions.
 */
void RenderRenderer::open_shadow_target(TextureRender *target,int mask,int camera) {
	saveState();
	if(camera) saveCamera();
	state->clearTextures();
	target->enable();
	state->clearStates();
	state->setBufferMask(mask);
	state->setDepthFunc(RENDER_DEPTH_LEQUAL);
}

void RenderRenderer::close_shadow_target(TextureRender *target) {
	target->flush();
	target->disable();
	restoreState();
	render->releaseTextureRender(target);
}

/* Casters of translucent shadows go to the colour map only.
 */
int RenderRenderer::split_shadow_casters(const Vector<ObjectSurface*> &casters) {
	shadow_opacity_surfaces.clear();
	shadow_translucent_surfaces.clear();
	for(int i = 0; i < casters.size(); i++) {
		ObjectSurface *surface = casters[i];
		if(surface->material && surface->material->getCastTranslucent()) shadow_translucent_surfaces.append(surface);
		else shadow_opacity_surfaces.append(surface);
	}
	return shadow_translucent_surfaces.size();
}

int RenderRenderer::translucent_shadows(Light *light,int casters) const {
	return (render_force_no_translucent.get() == 0 && render->getTranslucent() && light->getTranslucent() && casters > 0);
}

/* The light's map of one kind is replaced, the old one goes back to the pool.
 */
static void attach_depth(Render *render,Light *light,Texture *texture) {
	if(light->getDepthTexture() != texture) render->releaseTexture(light->getDepthTexture());
	light->setDepthTexture(texture);
}

static void attach_color(Render *render,Light *light,Texture *texture) {
	if(light->getColorTexture() != texture) render->releaseTexture(light->getColorTexture());
	light->setColorTexture(texture);
}

void RenderRenderer::render_shadow(Light *light,Vector<ObjectSurface*> &surfaces) {
	if(light->getType() == Node::LIGHT_OMNI) render_shadow_omni(light,surfaces);
	else if(light->getType() == Node::LIGHT_PROJ) render_shadow_proj(light,surfaces);
}

void RenderRenderer::draw_shadow_list(Light *light,Vector<ObjectSurface*> &list,int pass,int invert,int depth) {
	if(depth) state->setPolygonOffset(light->getShadowBias(),light->getShadowSlope(),light->getDepthTexture());
	if(invert) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
	SortSurfaceShader(list,pass);
	if(depth) render_shadow_opacity_surfaces(light,list,pass);
	else render_shadow_translucent_surfaces(light,list,pass);
	if(invert) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
	if(depth) state->setPolygonOffset(0.0f,0.0f,nullptr);
}

void RenderRenderer::render_shadow_proj(Light *l,const Vector<ObjectSurface*> &surfaces) {
	LightProj *light = static_cast<LightProj*>(l);
	if(node == 0) render->addShadows(1);
	int size = get_shadow_lod_size(light_bound_sphere,render->getShadowProjSize(light->getShadowSize()));
	int color_size = get_shadow_lod_size(light_bound_sphere,render->getShadowProjSize(light->getTranslucentSize()));
	const mat4 &projection = light->getProjection();
	vec3 offset(shadow_offset.x,shadow_offset.y,shadow_offset.z);
	mat4 view = inverse(rotation(light->getWorldTransform())) * translate(-offset);
	int translucent = split_shadow_casters(surfaces);
	
	Texture *depth = render->getShadowDepthProjTexture(size);
	if(depth == nullptr) return;
	attach_depth(render,light,depth);
	TextureRender *target = render->getShadowDepthProjTextureRender(depth);
	if(target == nullptr) return;
	target->setDepthTexture(depth);
	open_shadow_target(target,RENDER_BUFFER_DEPTH,1);
	state->clearBuffer(RENDER_BUFFER_DEPTH,nullptr,1.0f,0);
	int flipped = depth->isRenderFlipped();
	setProjection(projection);
	setModelview(scale(-1.0f,flipped ? -1.0f : 1.0f,1.0f) * view);
	restoreCamera();
	draw_shadow_list(light,shadow_opacity_surfaces,RENDER_PASS_SHADOW_PROJ,flipped == 0,1);
	close_shadow_target(target);
	
	if(translucent_shadows(light,translucent) == 0) return;
	Texture *color = render->getShadowColorProjTexture(color_size);
	if(color == nullptr) return;
	attach_color(render,light,color);
	target = render->getShadowColorProjTextureRender(color);
	if(target == nullptr) return;
	target->setColorTexture(0,color);
	open_shadow_target(target,RENDER_BUFFER_COLOR_DEPTH,0);
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,white,1.0f,0);
	flipped = color->isRenderFlipped();
	setProjection(projection);
	setModelview(scale(-1.0f,flipped ? -1.0f : 1.0f,1.0f) * view);
	restoreCamera();
	draw_shadow_list(light,shadow_translucent_surfaces,RENDER_PASS_TRANSLUCENT_PROJ,flipped == 0,0);
	close_shadow_target(target);
}

/* Face lists: bit 0 of a caster's flag says the light sits inside it (it
 * reaches every face), bit 1 that it casts translucent shadows.
 */
void RenderRenderer::gather_omni_face(const Vector<ObjectSurface*> &surfaces,int face,int translucent,const vec3 &offset) {
	shadow_opacity_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		unsigned char flag = omni_casters[i];
		if(((flag >> 1) & 1) != translucent) continue;
		if((flag & 1) || surfaces[i]->bound_box.insideCube(face,offset)) shadow_opacity_surfaces.append(surfaces[i]);
	}
}

void RenderRenderer::render_shadow_omni(Light *l,const Vector<ObjectSurface*> &surfaces) {
	LightOmni *light = static_cast<LightOmni*>(l);
	if(node == 0) render->addShadows(1);
	vec3 offset(shadow_offset.x,shadow_offset.y,shadow_offset.z);
	int translucent = 0;
	omni_casters.resize(surfaces.size());
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		unsigned char flag = surface->bound_box.inside(offset) ? 1 : 0;
		if(surface->material && surface->material->getCastTranslucent()) {
			flag |= 2;
			translucent++;
		}
		omni_casters[i] = flag;
	}
	
	int s = get_shadow_lod_size(light_bound_sphere,render->getShadowOmniSize(light->getShadowSize()));
	int color_size = get_shadow_lod_size(light_bound_sphere,render->getShadowOmniSize(light->getTranslucentSize()));
	float r = shadow_radius;
	float t = r * 0.002f;
	mat4 face_projection = frustum(-t,t,-t,t,t,r);
	int mask = light->getShadowMask();
	int layers = render->getTextureArray();
	
	Texture *depth = layers ? render->getShadowDepthOmniTexture(s) : render->getShadowDepthProjTexture(s * 2);
	if(depth == nullptr) return;
	attach_depth(render,light,depth);
	TextureRender *target = layers ? render->getShadowDepthOmniTextureRender(depth) : render->getShadowDepthProjTextureRender(depth);
	if(target == nullptr) return;
	target->setDepthTexture(depth);
	open_shadow_target(target,RENDER_BUFFER_DEPTH,1);
	const BoundFrustum &view_frustum = saved_states[num_saved_states - 1]->bound_frustum;
	mat4 projection = face_projection;
	if(layers == 0) {
		state->clearBuffer(RENDER_BUFFER_DEPTH,nullptr,1.0f,0);
		float border = (float)s - (float)(s / 32);
		projection = perspective(2.0f * atanf((float)s / border) * MATH_RAD2DEG,1.0f,t,r);
	}
	int flipped = depth->isRenderFlipped();
	setProjection(projection);
	for(int i = 0; i < 6; i++) {
		mat4 view = cubeTransform(i) * translate(-offset);
		if(flipped) view = scale(1.0f,-1.0f,1.0f) * view;
		setModelview(view);
		restoreCamera();
		if(view_frustum.inside(BoundFrustum(face_projection,view)) == 0) continue;
		if(layers) {
			target->setLayer(i);
			state->clearBuffer(RENDER_BUFFER_DEPTH,nullptr,1.0f,0);
		} else {
			state->setViewport(s * 2 * omni_column[i] / 3,s * omni_row[i],s * 2 / 3,s);
		}
		if(((mask >> i) & 1) == 0) continue;
		gather_omni_face(surfaces,i,0,offset);
		if(shadow_opacity_surfaces.size() == 0) continue;
		draw_shadow_list(light,shadow_opacity_surfaces,RENDER_PASS_SHADOW_OMNI,flipped,1);
		if(layers == 0) target->flush();
	}
	if(layers) target->flush();
	close_shadow_target(target);
	
	if(translucent_shadows(light,translucent) == 0) return;
	Texture *color = render->getShadowColorOmniTexture(color_size);
	if(color == nullptr) return;
	attach_color(render,light,color);
	target = render->getShadowColorOmniTextureRender(color);
	if(target == nullptr) return;
	target->setColorTexture(0,color);
	open_shadow_target(target,RENDER_BUFFER_COLOR_DEPTH,0);
	const BoundFrustum &color_frustum = saved_states[num_saved_states - 1]->bound_frustum;
	flipped = color->isRenderFlipped();
	setProjection(face_projection);
	for(int i = 0; i < 6; i++) {
		mat4 view = cubeTransform(i) * translate(-offset);
		if(flipped) view = scale(1.0f,-1.0f,1.0f) * view;
		setModelview(view);
		restoreCamera();
		if(color_frustum.inside(BoundFrustum(face_projection,view)) == 0) continue;
		target->setLayer(i);
		state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,white,1.0f,0);
		if(((mask >> i) & 1) == 0) continue;
		gather_omni_face(surfaces,i,1,offset);
		if(shadow_opacity_surfaces.size() == 0) continue;
		draw_shadow_list(light,shadow_opacity_surfaces,RENDER_PASS_TRANSLUCENT_OMNI,flipped,0);
		target->flush();
	}
	close_shadow_target(target);
}

void RenderRenderer::render_shadow_world(Light *l,Vector<ObjectSurface*> *surfaces) {
	LightWorld *light = static_cast<LightWorld*>(l);
	if(node == 0) render->addShadows(1);
	int num = light->getShadowNumSplits();
	if(num < 1) num = 1;
	if(num > 4) num = 4;
	const mat4 *projections = light->getProjections();
	const mat4 *modelviews = light->getModelviews();
	int s = render->getShadowWorldSize(light->getShadowSize());
	int c = render->getShadowWorldSize(light->getTranslucentSize());
	int replication = render->getReplication();
	int translucent[4] = { 0, 0, 0, 0 };
	
	Texture *depth = replication ? render->getShadowDepthWorldTexture(s) : render->getShadowDepthProjTexture(s * 2);
	if(depth == nullptr) return;
	attach_depth(render,light,depth);
	TextureRender *target = replication ? render->getShadowDepthWorldTextureRender(depth) : render->getShadowDepthProjTextureRender(depth);
	if(target == nullptr) return;
	target->setDepthTexture(depth);
	int flipped = depth->isRenderFlipped();
	float f = flipped ? -1.0f : 1.0f;
	if(replication) target->setLayer(-1);
	open_shadow_target(target,RENDER_BUFFER_DEPTH,1);
	state->clearBuffer(RENDER_BUFFER_DEPTH,nullptr,1.0f,0);
	if(replication) {
		for(int k = 0; k < num; k++) {
			light_modelviewprojections[k] = hardwareProjection(projections[k] * scale(-1.0f,f,1.0f) * modelviews[k],s * 2,s * 2);
		}
		setProjection(projections[num - 1]);
		setModelview(scale(-1.0f,f,1.0f) * modelviews[num - 1]);
		restoreCamera();
		translucent[0] = split_shadow_casters(surfaces[0]);
		draw_shadow_list(light,shadow_opacity_surfaces,RENDER_PASS_SHADOW_WORLD,flipped,1);
	} else {
		for(int k = 0; k < num; k++) {
			setProjection(projections[k]);
			setModelview(scale(-1.0f,f,1.0f) * modelviews[k]);
			restoreCamera();
			state->setViewport(s * world_column[k],s * world_row[k],s,s);
			translucent[k] = split_shadow_casters(surfaces[k]);
			if(shadow_opacity_surfaces.size() == 0) continue;
			draw_shadow_list(light,shadow_opacity_surfaces,RENDER_PASS_SHADOW_PROJ,flipped,1);
		}
	}
	close_shadow_target(target);
	
	int any = translucent[0] + translucent[1] + translucent[2] + translucent[3];
	if(translucent_shadows(light,any) == 0) return;
	Texture *color = replication ? render->getShadowColorWorldTexture(c) : render->getShadowColorProjTexture(c * 2);
	if(color == nullptr) return;
	attach_color(render,light,color);
	target = replication ? render->getShadowColorWorldTextureRender(color) : render->getShadowColorProjTextureRender(color);
	if(target == nullptr) return;
	target->setColorTexture(0,color);
	flipped = color->isRenderFlipped();
	f = flipped ? -1.0f : 1.0f;
	if(replication) target->setLayer(-1);
	open_shadow_target(target,RENDER_BUFFER_COLOR_DEPTH,1);
	state->clearBuffer(RENDER_BUFFER_COLOR_DEPTH,white,1.0f,0);
	if(replication) {
		setProjection(projections[num - 1]);
		setModelview(scale(-1.0f,f,1.0f) * modelviews[num - 1]);
		restoreCamera();
		split_shadow_casters(surfaces[0]);
		draw_shadow_list(light,shadow_translucent_surfaces,RENDER_PASS_TRANSLUCENT_WORLD,flipped,0);
	} else {
		for(int k = 0; k < num; k++) {
			if(translucent[k] == 0) continue;
			setProjection(projections[k]);
			setModelview(scale(-1.0f,f,1.0f) * modelviews[k]);
			restoreCamera();
			shadow_offset = shadow_offsets[k];
			state->setViewport(c * world_column[k],c * world_row[k],c,c);
			split_shadow_casters(surfaces[k]);
			draw_shadow_list(light,shadow_translucent_surfaces,RENDER_PASS_TRANSLUCENT_PROJ,flipped,0);
		}
	}
	close_shadow_target(target);
}

/* Chains of one shader; culling follows the material at each change.
 */
void RenderRenderer::render_shadow_opacity_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass) {
	MakeSurfaceChain(surfaces,pass);
	int world = (light->getType() == Node::LIGHT_WORLD);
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
			if(material->getTwoSided()) state->setPolygonCull(RENDER_POLYGON_CULL_NONE);
			else if(world ? material->getBackWorldShadow() : material->getBackShadow()) state->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
			else state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
		}
		setObjectSurface(pass,i,surface,shader,material);
		if(world) skip = surface->object->renderShadow(pass,surface) - 1;
		else skip = surface->object->renderShadow(pass,light,surface) - 1;
	}
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}

void RenderRenderer::render_translucent_list(Light *light,Vector<ObjectSurface*> &surfaces,int pass) {
	MakeSurfaceChain(surfaces,pass);
	int world = (light->getType() == Node::LIGHT_WORLD);
	int skip = 0;
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Shader *shader = surface->getShader(pass);
		if(shader == nullptr) continue;
		if(skip > 0) {
			skip--;
			continue;
		}
		setObjectSurface(pass,i,surface,shader,surface->material);
		if(world) skip = surface->object->render(pass,surface) - 1;
		else skip = surface->object->render(pass,light,surface) - 1;
	}
}

/* Two-sided casters are drawn again with their back faces.
 */
void RenderRenderer::render_shadow_translucent_surfaces(Light *light,Vector<ObjectSurface*> &surfaces,int pass) {
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state->flushStates();
	render_translucent_list(light,surfaces,pass);
	shadow_two_sided_surfaces.clear();
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		if(surface->getShader(pass) && surface->material && surface->material->getTwoSided()) shadow_two_sided_surfaces.append(surface);
	}
	if(shadow_two_sided_surfaces.size()) {
		state->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
		state->flushStates();
		render_translucent_list(light,shadow_two_sided_surfaces,pass);
	}
	state->setPolygonCull(RENDER_POLYGON_CULL_BACK);
}
