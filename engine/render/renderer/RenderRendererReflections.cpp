/* RenderRenderer: reflections.
 *
 * Surfaces whose material shows a "reflection_2d" texture get a mirror
 * picture, those with a "reflection_cube" texture an environment cube
 * drawn from the object. Each reflection view is a scene pass of its own
 * into the second visible set without reflections, so they never nest.
 * Shared reflections draw once for a whole object hierarchy; updating cube
 * reflections keep their texture and spread the faces over frames.
 */

#include "base/Map.h"
#include "base/Set.h"
#include "base/String.h"
#include "base/Log.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/Node.h"
#include "world/nodes/WorldSector.h"

namespace {

enum {
	TEXTURE_REFLECTION_2D = 10,
	TEXTURE_REFLECTION_CUBE = 11,
};

// the first shown texture of a type, -1 when none
int find_texture(Material *material,int type) {
	for(int i = 0; i < material->getNumTextures(); i++) {
		if(material->getTextureType(i) == type && material->isTextureHidden(i) == 0) return i;
	}
	return -1;
}

// the top of an object hierarchy for shared reflections
Object *shared_root(Object *object) {
	Node *node = object;
	while(node->getParent() && node->getParent()->isObject()) node = node->getParent();
	return static_cast<Object*>(node);
}

// the visualizer is off while a reflection view draws
struct VisualizerOff {
	VisualizerOff() : enabled(0) {
		if(engine.visualizer) {
			enabled = engine.visualizer->isEnabled();
			engine.visualizer->setEnabled(0);
		}
	}
	~VisualizerOff() { if(engine.visualizer) engine.visualizer->setEnabled(enabled); }
	int enabled;
};

} // namespace

/******************************************************************************\
*
* Sizes
*
\******************************************************************************/

/* A state that is no switch with item texts reads as 0, which callers skip.
 */
int RenderRenderer::get_reflection_size(Material *material,int num) const {
	const char *item = material->getStateSwitchItem(num,material->getState(num));
	if(item == nullptr) return 0;
	return String::atoi(item);
}

/* Halved for every doubling of the distance past 16 radii, never below 32;
 * the low and medium texture qualities reduce it further.
 */
int RenderRenderer::get_reflection_lod_size(const BoundSphere &sphere,int size) const {
	float distance = sphere.distanceValid(camera_position);
	float radius = sphere.getRadius();
	while(distance > radius * 16.0f && size > 32) {
		distance *= 0.5f;
		size /= 2;
	}
	int quality = render->getTextures();
	if(quality == 0 && size >= 132) size /= 4;
	else if(quality == 1 && size >= 66) size /= 2;
	return size;
}

/******************************************************************************\
*
* Collection
*
\******************************************************************************/

/*
 */
void RenderRenderer::render_reflections(RenderScene *scene) {
	Material *last = nullptr;
	int has_2d = 0;
	int has_cube = 0;
	Vector<ObjectSurface*> *lists[2] = { &scene->getOpacitySurfaces(), &scene->getTransparentSurfaces() };
	for(int l = 0; l < 2; l++) {
		Vector<ObjectSurface*> &surfaces = *lists[l];
		for(int i = 0; i < surfaces.size(); i++) {
			ObjectSurface *surface = surfaces[i];
			Material *material = surface->material;
			if(material == nullptr) continue;
			if(material != last) {
				last = material;
				has_2d = (find_texture(material,TEXTURE_REFLECTION_2D) != -1);
				has_cube = (find_texture(material,TEXTURE_REFLECTION_CUBE) != -1);
			}
			if(has_2d == 0 && has_cube == 0) continue;
			Object *object = surface->object;
			// an object its query found hidden reflects nothing
			if(object->isQuery() && object->hasQuery() && render->isQueryCompleted(object) && render->getQueryResult(object) == 0) continue;
			if(has_2d) reflection_2d_surfaces.append(surface);
			if(has_cube) reflection_cube_surfaces.append(surface);
		}
	}
	
	// the reflection views must not disturb the main view's portals
	for(int i = 0; i < scene->getNumSectors(); i++) scene->getSector(i)->saveTraceWorldPortals();
	reflection = 1;
	render_reflection_2d(reflection_2d_surfaces);
	render_reflection_cube(reflection_cube_surfaces);
	reflection = 0;
	for(int i = 0; i < scene->getNumSectors(); i++) scene->getSector(i)->restoreTraceWorldPortals();
}

/******************************************************************************\
*
* Mirrors
*
\******************************************************************************/

/*
 */
void RenderRenderer::render_reflection_2d(Vector<ObjectSurface*> &surfaces) {
	if(surfaces.size() == 0) return;
	Map<Object*,Texture*> shared;
	
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Material *m = surface->getMaterialInherit();
		if(m == nullptr) continue;
		
		int size_id = m->findState("reflection_size");
		int shared_id = m->findState("reflection_shared");
		int shadow_id = m->findState("reflection_shadow");
		int two_sided_id = m->findState("reflection_two_sided");
		int size = (size_id != -1) ? get_reflection_size(m,size_id) : 0;
		if(size_id == -1 || shared_id == -1 || shadow_id == -1 || two_sided_id == -1 || size <= 0) {
			Log::error("RenderRenderer::render_reflection_2d(): can't find reflection states in \"%s\" material\n",m->getName());
			continue;
		}
		int mask_id = m->findParameter("reflection_mask");
		int plane_id = m->findParameter("reflection_plane");
		const char *mask = (mask_id != -1) ? m->getParameterExpression(mask_id) : nullptr;
		if(mask_id == -1 || plane_id == -1 || mask == nullptr || mask[0] == '\0') {
			Log::error("RenderRenderer::render_reflection_2d(): can't find reflection parameters in \"%s\" material\n",m->getName());
			continue;
		}
		int texture_id = find_texture(m,TEXTURE_REFLECTION_2D);
		if(texture_id == -1) {
			Log::error("RenderRenderer::render_reflection_2d(): can't find reflection 2d texture in \"%s\" material\n",m->getName());
			continue;
		}
		
		Object *o = surface->object;
		int is_shared = m->getState(shared_id);
		if(is_shared) {
			o = shared_root(o);
			auto it = shared.find(o);
			if(it != shared.end()) {
				m->setReflection2DTexture(it->data);
				continue;
			}
		}
		if(RenderScene::getWorldBoundSphere(o).distanceValid(camera_position) > render->getReflectionDistance()) {
			m->setReflection2DTexture(nullptr);
			continue;
		}
		reflection_mask = String::atoi(mask);
		
		// the mirror plane in world space, negated
		vec4 plane = -m->getParameter(plane_id);
		vec4 q = plane * o->getIWorldTransform();
		float side = dot(camera_position,vec3(q.x,q.y,q.z)) + q.w;
		if(m->getState(two_sided_id) == 0 && side > 0.0f) {
			m->setReflection2DTexture(nullptr);
			continue;
		}
		
		size = get_reflection_lod_size(surface->object->getWorldBoundSphere(surface->surface),size);
		Texture *texture = render->getReflection2DTexture(size);
		m->setReflection2DTexture(texture);
		
		VectorStack<Material*,128> materials;
		get_materials(m->getReflectionMaterials(texture_id),materials);
		Texture *spare = (materials.size()) ? render->getReflection2DTexture(size) : nullptr;
		
		VectorStack<Node*,128> exclude;
		if(is_shared) {
			Vector<Node*> hierarchy;
			o->getHierarchy(hierarchy);
			for(int j = 0; j < hierarchy.size(); j++) exclude.append(hierarchy[j]);
			shared.append(o,texture);
		} else {
			exclude.append(surface->object);
		}
		
		TextureRender *target = render->getReflection2DTextureRender(texture);
		Texture *scene_texture = texture;
		if(materials.size() & 1) {
			scene_texture = spare;
			spare = texture;
		}
		target->setColorTexture(0,scene_texture);
		render->setReflectionTransform(texture,translate(0.5f,0.5f,0.5f) * scale(0.5f,0.5f,0.5f) * modelview_projection * reflect(q));
		
		saveState();
		target->enable();
		state->clearStates();
		
		if(side > 0.0f) q = -q;
		mat4 saved_projection = projection;
		mat4 view = modelview;
		int flipped = scene_texture->isRenderFlipped();
		mat4 mirrored;
		if(flipped) {
			mat4 flip = scale(1.0f,-1.0f,1.0f);
			projection = obliqueProjection(saved_projection,flip * view,q);
			mirrored = flip * view * reflect(q);
		} else {
			projection = obliqueProjection(saved_projection,view,q);
			mirrored = view * reflect(q);
		}
		setModelview(mirrored);
		projection = saved_projection;
		occluder.set(projection,mirrored);
		scissor.set(projection,mirrored);
		
		{
			VisualizerOff off;
			if(flipped == 0) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
			secondary_scene->getIntersection(bound_frustum,occluder,exclude);
			render_scene(secondary_scene,nullptr,nullptr,0,m->getState(shadow_id));
			if(flipped == 0) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
			render->addReflections(1);
		}
		target->flush();
		
		for(int j = 0; j < materials.size(); j++) {
			state->clearTextures();
			target->setColorTexture(0,spare);
			post_process->renderPostMaterial2d(materials[j],"color",scene_texture);
			target->flush();
			Texture *t = scene_texture;
			scene_texture = spare;
			spare = t;
		}
		if(materials.size()) render->releaseTexture(spare);
		
		target->disable();
		restoreState();
		render->releaseTextureRender(target);
	}
}

/******************************************************************************\
*
* Cubes
*
\******************************************************************************/

/*
 */
void RenderRenderer::render_reflection_cube(Vector<ObjectSurface*> &surfaces) {
	if(surfaces.size() == 0) return;
	Map<Object*,Texture*> shared;
	Set<Texture*> drawn;
	
	for(int i = 0; i < surfaces.size(); i++) {
		ObjectSurface *surface = surfaces[i];
		Material *m = surface->getMaterialInherit();
		if(m == nullptr) continue;
		
		int size_id = m->findState("reflection_size");
		int update_id = m->findState("reflection_update");
		int shared_id = m->findState("reflection_shared");
		int shadow_id = m->findState("reflection_shadow");
		int size = (size_id != -1) ? get_reflection_size(m,size_id) : 0;
		if(size_id == -1 || update_id == -1 || shared_id == -1 || shadow_id == -1 || size <= 0) {
			Log::error("RenderRenderer::render_reflection_cube(): can't find reflection states in \"%s\" material\n",m->getName());
			continue;
		}
		int mask_id = m->findParameter("reflection_mask");
		int znear_id = m->findParameter("reflection_znear");
		int zfar_id = m->findParameter("reflection_zfar");
		int offset_id = m->findParameter("reflection_offset");
		const char *mask = (mask_id != -1) ? m->getParameterExpression(mask_id) : nullptr;
		if(mask_id == -1 || znear_id == -1 || zfar_id == -1 || offset_id == -1 || mask == nullptr || mask[0] == '\0') {
			Log::error("RenderRenderer::render_reflection_cube(): can't find reflection parameters in \"%s\" material\n",m->getName());
			continue;
		}
		int texture_id = find_texture(m,TEXTURE_REFLECTION_CUBE);
		if(texture_id == -1) {
			Log::error("RenderRenderer::render_reflection_cube(): can't find reflection cube texture in \"%s\" material\n",m->getName());
			continue;
		}
		
		Object *o = surface->object;
		int is_shared = m->getState(shared_id);
		if(is_shared) {
			o = shared_root(o);
			auto it = shared.find(o);
			if(it != shared.end()) {
				Texture *current = m->getReflectionCubeTexture();
				if(current && current != it->data) render->setReflectionFace(current,-1);
				m->setReflectionCubeTexture(it->data);
				continue;
			}
		} else {
			Texture *current = m->getReflectionCubeTexture();
			for(auto it = shared.begin(); it != shared.end(); ++it) {
				if(it->data == current) {
					m->setReflectionCubeTexture(nullptr);
					break;
				}
			}
		}
		BoundSphere bs = RenderScene::getWorldBoundSphere(o);
		if(bs.distanceValid(camera_position) > render->getReflectionDistance()) {
			m->setReflectionCubeTexture(nullptr);
			continue;
		}
		reflection_mask = String::atoi(mask);
		size = get_reflection_lod_size(bs,size);
		
		Texture *texture = m->getReflectionCubeTexture();
		int update = m->getState(update_id);
		int first = 0;
		int count = 6;
		int in_drawn = (texture && drawn.find(texture) != drawn.end());
		// a material may still name a map freed with a lost context: only a
		// live reflection texture is read
		if(update != 0 && texture && render->isReflectionTexture(texture) && texture->getWidth() == size && in_drawn == 0) {
			first = render->getReflectionFace(texture);
			if(first < 0 || first > 5) first = 0;
			count = (update < 1) ? 1 : ((update > 6) ? 6 : update);
			render->setReflectionFace(texture,(first + count) % 6);
		} else {
			if(in_drawn == 0) render->releaseReflectionTexture(texture);
			texture = render->getReflectionCubeTexture(size);
			m->setReflectionCubeTexture(texture);
			if(update != 0) render->setReflectionFace(texture,0);
		}
		in_drawn = 0;
		
		VectorStack<Material*,128> materials;
		get_materials(m->getReflectionMaterials(texture_id),materials);
		Texture *spare = nullptr;
		if(materials.size()) {
			if(update != 0) {
				spare = render->getReflectionPostTexture(texture);
				if(spare == nullptr || spare->getWidth() != size || drawn.find(texture) != drawn.end()) {
					spare = render->getReflectionCubeTexture(size);
					render->setReflectionPostTexture(texture,spare);
				}
			} else {
				spare = render->getReflectionCubeTexture(size);
			}
		} else if(update != 0 && render->getReflectionPostTexture(texture)) {
			render->setReflectionPostTexture(texture,nullptr);
		}
		
		VectorStack<Node*,128> exclude;
		if(is_shared) {
			Vector<Node*> hierarchy;
			o->getHierarchy(hierarchy);
			for(int j = 0; j < hierarchy.size(); j++) exclude.append(hierarchy[j]);
		} else {
			exclude.append(surface->object);
		}
		drawn.append(texture);
		if(is_shared) shared.append(o,texture);
		
		TextureRender *target = render->getReflectionCubeTextureRender(texture);
		Texture *scene_texture = texture;
		if(materials.size() & 1) {
			scene_texture = spare;
			spare = texture;
		}
		target->setColorTexture(0,scene_texture);
		
		const vec4 &offset = m->getParameter(offset_id);
		vec3 center = o->getWorldTransform() * vec3(offset.x,offset.y,offset.z);
		render->setReflectionCenter(texture,center);
		render->setReflectionRadius(texture,bs.getRadius());
		
		saveState();
		target->enable();
		state->clearStates();
		float zn = m->getParameter(znear_id).x;
		float zf = m->getParameter(zfar_id).x;
		if(zn < 0.0f) zn = znear;
		if(zf < 0.0f) zf = zfar;
		setProjection(frustum(-zn,zn,-zn,zn,zn,zf));
		
		int flipped = scene_texture->isRenderFlipped();
		for(int j = 0; j < count; j++) {
			int face = (first + j) % 6;
			target->setLayer(face);
			mat4 view = cubeTransform(face) * translate(-center);
			if(flipped) view = scale(1.0f,-1.0f,1.0f) * view;
			setModelview(view);
			VisualizerOff off;
			if(flipped) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
			secondary_scene->getIntersection(bound_frustum,occluder,exclude);
			render_scene(secondary_scene,nullptr,nullptr,0,m->getState(shadow_id));
			if(flipped) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
			render->addReflections(1);
			target->flush();
		}
		
		for(int k = 0; k < materials.size(); k++) {
			state->clearTextures();
			target->setColorTexture(0,spare);
			for(int j = 0; j < count; j++) {
				int face = (first + j) % 6;
				target->setLayer(face);
				RenderPostProcess::PTexture textures[2] = { { "color", scene_texture }, { nullptr, nullptr } };
				post_process->renderPostMaterialCube(materials[k],face,textures);
				target->flush();
			}
			Texture *t = scene_texture;
			scene_texture = spare;
			spare = t;
		}
		if(materials.size() && update == 0) render->releaseTexture(spare);
		
		target->disable();
		restoreState();
		render->releaseTextureRender(target);
	}
}
