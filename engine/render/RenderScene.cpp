/* RenderScene: gathering the visible set of a view.
 *
 * Sections:
 *   Lists         clear, reserves
 *   Gathering     the frustum walk: occluders, nodes, sectors, object surfaces
 *   One node      the set for drawing a node with its hierarchy
 *   Split         opaque and transparent surfaces, decal expiry
 *   Spot lights   the runs the renderer lights in one pass
 */

#include <math.h>

#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Occluder.h"
#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderScene.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"
#include "world/lights/LightWorld.h"
#include "world/NodeReference.h"
#include "world/World.h"
#include "world/nodes/WorldOccluder.h"
#include "world/nodes/WorldOccluderMesh.h"
#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"

/******************************************************************************\
*
* Lists
*
\******************************************************************************/

/*
 */
RenderScene::RenderScene() : light_world(nullptr), renderer(nullptr), reflection(0), reflection_mask(0), camera(vec3_zero) {
	
}

RenderScene::~RenderScene() {
	
}

/* The usual sizes are reserved every time, so an ordinary view allocates
 * nothing while it gathers.
 */
void RenderScene::clear() {
	lights.clear();
	deferred_lights.clear();
	forward_lights.clear();
	objects.clear();
	gathered_surfaces.clear();
	opacity_surfaces.clear();
	transparent_surfaces.clear();
	impostors.clear();
	decals.clear();
	sectors.clear();
	exclude.clear();
	light_world = nullptr;
	
	lights.allocate(128);
	deferred_lights.allocate(128);
	forward_lights.allocate(128);
	objects.allocate(512);
	gathered_surfaces.allocate(1024);
	opacity_surfaces.allocate(1024);
	transparent_surfaces.allocate(1024);
	impostors.allocate(1024);
	decals.allocate(1024);
	sectors.allocate(128);
}

/******************************************************************************\
*
* Gathering
*
\******************************************************************************/

/* Without a renderer there is no camera of a view: the frustum's own camera
 * stands in and no reflection is gathered.
 */
void RenderScene::begin_view(const vec3 &fallback_camera) {
	renderer = engine.render ? engine.render->getRenderer() : nullptr;
	if(renderer) {
		camera = renderer->getCameraPosition();
		reflection = renderer->isReflection();
		reflection_mask = renderer->getReflectionMask();
	} else {
		camera = fallback_camera;
		reflection = 0;
		reflection_mask = 0;
	}
}

int RenderScene::is_excluded(Node *node) const {
	for(int i = 0; i < exclude.size(); i++) {
		if(exclude[i] == node) return 1;
	}
	return 0;
}

/*
 */
void RenderScene::getIntersection(BoundFrustum &frustum,Occluder &occluder,const Vector<Node*> &e) {
	// the caller may pass the scene's own list, which clear empties
	if(&e == &exclude) {
		Vector<Node*> copy;
		for(int i = 0; i < e.size(); i++) copy.append(e[i]);
		clear();
		for(int i = 0; i < copy.size(); i++) exclude.append(copy[i]);
	} else {
		clear();
		for(int i = 0; i < e.size(); i++) exclude.append(e[i]);
	}
	begin_view(frustum.getCamera());
	
	{
		// the bounds the walk found stay as they were until the sets are made
		EngineWorldHold hold(engine.threads);
		
		// the distance limits live in the renderer root: nothing to see without it
		if(engine.world && engine.render) engine.world->getIntersection(frustum,visible);
		else visible.clear();
		
		// every occluder in view before any node is tested against them
		for(int i = 0; i < visible.size(); i++) {
			Node *node = visible[i];
			if(node->isWorld() && is_excluded(node) == 0) add_world(node,occluder);
		}
		for(int i = 0; i < visible.size(); i++) {
			Node *node = visible[i];
			if(is_excluded(node) == 0) add_node(node,frustum,occluder);
		}
		for(int i = 0; i < objects.size(); i++) {
			add_object(objects[i],frustum,occluder);
		}
	}
	
	update();
}

BoundBox RenderScene::getWorldBoundBox(const Node *node) {
	EngineWorldHold hold(engine.threads);
	return node->getWorldBoundBox();
}

BoundSphere RenderScene::getWorldBoundSphere(const Node *node) {
	EngineWorldHold hold(engine.threads);
	return node->getWorldBoundSphere();
}

/*
 */
void RenderScene::add_world(Node *node,Occluder &occluder) {
	int type = node->getType();
	if(type == Node::WORLD_SECTOR) {
		WorldSector *sector = static_cast<WorldSector*>(node);
		for(int i = 0; i < sector->getNumNodes(); i++) {
			Node *n = sector->getNode(i);
			if(n->isEnabled()) add_world(n,occluder);
		}
		sectors.append(sector);
	}
	else if(type == Node::WORLD_OCCLUDER) {
		WorldOccluder *o = static_cast<WorldOccluder*>(node);
		if(o->getWorldBoundSphere().distanceValid(camera) > o->getDistance()) return;
		vec3 vertex[8];
		unsigned short indices[18];
		int num_vertex = 0,num_indices = 0;
		o->update(camera,vertex,num_vertex,indices,num_indices);
		if(num_indices) occluder.addOccluder(vertex,num_vertex,indices,num_indices);
	}
	else if(type == Node::WORLD_OCCLUDER_MESH) {
		WorldOccluderMesh *o = static_cast<WorldOccluderMesh*>(node);
		if(o->getWorldBoundSphere().distanceValid(camera) > o->getDistance()) return;
		if(o->getNumIndices() == 0) return;
		occluder.setTransform(o->getWorldTransform());
		occluder.addOccluder(o->getVertex(),o->getNumVertex(),o->getIndices(),o->getNumIndices());
		occluder.setTransform(mat4_identity);
	}
}

/*
 */
void RenderScene::add_node(Node *node,BoundFrustum &frustum,Occluder &occluder) {
	if(node->getType() == Node::WORLD_SECTOR) {
		add_sector(static_cast<WorldSector*>(node),frustum,occluder);
		return;
	}
	
	const BoundBox &bb = node->getWorldBoundBox();
	if(frustum.insidePortals(bb.getMin(),bb.getMax()) == 0) return;
	if(occluder.inside(bb.getMin(),bb.getMax()) == 0) return;
	
	float distance = node->getWorldBoundSphere().distanceValid(camera);
	
	if(node->isLight()) {
		Light *light = static_cast<Light*>(node);
		if(check_reflection_mask(light) == 0) return;
		if(node->getType() == Node::LIGHT_PROB) return;
		if(distance > engine.render->getLightDistance() || distance > node->getMaxDistance()) return;
		light->setRenderDistance(distance);
		const vec4 &color = light->getColor();
		if(fabsf(color.x) >= 1e-6f || fabsf(color.y) >= 1e-6f || fabsf(color.z) >= 1e-6f) {
			lights.append(light);
			if(engine.render->getDeferred() == 0) forward_lights.append(light);
			else if(render_force_deferred.get() || light->getDeferred() || distance > light->getDeferredDistance()) deferred_lights.append(light);
			else forward_lights.append(light);
		}
		// a black sun still scatters
		if(light_world == nullptr && node->getType() == Node::LIGHT_WORLD) {
			LightWorld *world = static_cast<LightWorld*>(light);
			if(world->getScattering()) light_world = world;
		}
	}
	else if(node->isDecal()) {
		if(distance > engine.render->getDecalDistance()) return;
		Decal *decal = static_cast<Decal*>(node);
		for(int i = 0; i < decal->getNumObjectDecals(); i++) {
			ObjectDecal *d = decal->getObjectDecal(i);
			if(d->getMaterial() && check_reflection_mask(d)) decals.append(d);
		}
	}
	else if(node->isObject()) {
		if(distance > engine.render->getObjectDistance() || distance > node->getMaxDistance()) return;
		Object *object = static_cast<Object*>(node);
		object->setRenderDistance(distance);
		if(render_force_no_impostors.get() == 0 && object->isImpostor() && engine.render->getImpostor() && distance > engine.render->getImpostorDistance()) {
			ObjectImpostor *impostor = object->getObjectImpostor();
			if(impostor == nullptr) {
				impostor = new ObjectImpostor(object);
				object->setObjectImpostor(impostor);
			}
			impostors.append(impostor);
			return;
		}
		objects.append(object);
	}
}

/* The sector's portals narrow the frustum for what lies beyond them while
 * the sector is walked, and are taken away again after it.
 */
void RenderScene::add_sector(WorldSector *sector,BoundFrustum &frustum,Occluder &occluder) {
	int num_portals = 0;
	for(int i = 0; i < sector->getNumTraceWorldPortals(); i++) {
		WorldPortal *portal = sector->getTraceWorldPortal(i);
		num_portals += frustum.addPortal(portal->getPoints(),portal->getNumPoints());
	}
	
	int num_nodes = sector->getNumNodes();
	int num_trace = sector->getNumTraceNodes();
	for(int i = 0; i < num_nodes + num_trace; i++) {
		Node *node = (i < num_nodes) ? sector->getNode(i) : sector->getTraceNode(i - num_nodes);
		if(node->isEnabled() == 0) continue;
		const BoundBox &bb = node->getWorldBoundBox();
		if(frustum.inside(node->getWorldBoundSphere()) && frustum.inside(bb.getMin(),bb.getMax())) add_node(node,frustum,occluder);
	}
	
	for(int i = 0; i < sector->getNumObjectSurfaces(); i++) {
		int surface = 0;
		Object *object = sector->getObjectSurface(i,surface);
		if(object->isEnabled() == 0 || object->isEnabled(surface) == 0) continue;
		object->updateLods(camera,surface);
		if(object->isLodEnabled(surface) == 0 || object->getMaterial(surface) == nullptr) continue;
		if(check_reflection_mask(object,surface) == 0) continue;
		ObjectSurface *s = object->getObjectSurface(surface);
		if(s == nullptr) continue;
		if(frustum.inside(s->bound_sphere) == 0) continue;
		if(frustum.inside(s->bound_box.getMin(),s->bound_box.getMax()) == 0) continue;
		if(occluder.inside(s->bound_box.getMin(),s->bound_box.getMax()) == 0) continue;
		gathered_surfaces.append(s);
		add_decals(object,surface);
	}
	
	for(int i = 0; i < num_portals; i++) frustum.removePortal();
}

/* Per-surface frustum tests only where they can tell anything: none for one
 * surface or an object wholly inside, one object-space query for many.
 */
void RenderScene::add_object(Object *object,const BoundFrustum &frustum,const Occluder &occluder) {
	object->updateLods(camera);
	
	int num_surfaces = object->getNumSurfaces();
	enum { ALL, LISTED, BOXES };
	int mode = BOXES;
	if(num_surfaces == 1 || frustum.insideAll(object->getWorldBoundSphere())) mode = ALL;
	else if(num_surfaces > 15) {
		mode = LISTED;
		BoundFrustum local(frustum);
		if(object->isWorldBounds() == 0) local.setTransform(object->getIWorldTransform());
		object->getCollision(local,surfaces);
	}
	
	int num = (mode == LISTED) ? surfaces.size() : num_surfaces;
	int gathered = 0;
	for(int i = 0; i < num; i++) {
		int surface = (mode == LISTED) ? surfaces[i] : i;
		if(surface < 0 || surface >= num_surfaces) continue;
		if(object->getWorldSector(surface) != nullptr) continue;
		if(object->isEnabled(surface) == 0 || object->isLodEnabled(surface) == 0) continue;
		if(object->getMaterial(surface) == nullptr) continue;
		if(check_reflection_mask(object,surface) == 0) continue;
		const BoundBox &bb = object->getWorldBoundBox(surface);
		if(mode == BOXES && frustum.inside(bb.getMin(),bb.getMax()) == 0) continue;
		if(occluder.inside(bb.getMin(),bb.getMax()) == 0) continue;
		ObjectSurface *s = object->getObjectSurface(surface);
		if(s == nullptr) continue;
		gathered_surfaces.append(s);
		add_decals(object,surface);
		gathered = 1;
	}
	if(gathered) object->setVisible(1);
}

void RenderScene::add_decals(Object *object,int surface) {
	int num = object->getNumObjectDecals(surface);
	for(int i = 0; i < num; i++) {
		ObjectDecal *d = object->getObjectDecal(i,surface);
		if(d->getMaterial() && check_reflection_mask(d)) decals.append(d);
	}
}

/* Outside a reflection everything passes.
 */
int RenderScene::check_reflection_mask(const Light *light) const {
	if(reflection == 0) return 1;
	return (light->getReflectionMask() & reflection_mask) != 0;
}

int RenderScene::check_reflection_mask(Object *object,int surface) const {
	if(reflection == 0) return 1;
	if((object->getReflectionMask(surface) & reflection_mask) == 0) return 0;
	Material *material = object->getMaterial(surface);
	return material && (material->getReflectionMask() & reflection_mask) != 0;
}

int RenderScene::check_reflection_mask(const ObjectDecal *decal) const {
	if(reflection == 0) return 1;
	Material *material = decal->getMaterial();
	return material && (material->getReflectionMask() & reflection_mask) != 0;
}

/******************************************************************************\
*
* One node
*
\******************************************************************************/

/* No frustum, occluder, distance or reflection test: the node is drawn whole,
 * lit by the lights that reach its surfaces.
 */
void RenderScene::getIntersection(Node *node) {
	clear();
	renderer = engine.render ? engine.render->getRenderer() : nullptr;
	camera = renderer ? renderer->getCameraPosition() : vec3_zero;
	if(node == nullptr) return;
	
	EngineWorldHold hold(engine.threads);
	add_hierarchy(node);
	if(gathered_surfaces.size() == 0) {
		objects.clear();
		decals.clear();
		return;
	}
	
	BoundBox bounds = gathered_surfaces[0]->bound_box;
	for(int i = 1; i < gathered_surfaces.size(); i++) bounds.expand(gathered_surfaces[i]->bound_box);
	if(engine.world) engine.world->getIntersection(bounds,visible);
	else visible.clear();
	for(int i = 0; i < visible.size(); i++) {
		Node *n = visible[i];
		int type = n->getType();
		if(type < Node::LIGHT_SPOT || type > Node::LIGHT_WORLD) continue;
		const vec4 &color = static_cast<Light*>(n)->getColor();
		if(fabsf(color.x) < 1e-6f && fabsf(color.y) < 1e-6f && fabsf(color.z) < 1e-6f) continue;
		lights.append(static_cast<Light*>(n));
		forward_lights.append(static_cast<Light*>(n));
	}
	
	update();
}

/* A reference walks its referenced node; the depth of reference chains is
 * bounded by the node files, which can not reference themselves.
 */
void RenderScene::add_hierarchy(Node *node) {
	Vector<Node*> hierarchy;
	node->getHierarchy(hierarchy);
	for(int i = 0; i < hierarchy.size(); i++) {
		Node *n = hierarchy[i];
		if(n->isEnabled() == 0) continue;
		if(n->getType() == Node::NODE_REFERENCE) {
			Node *referenced = static_cast<NodeReference*>(n)->getNode();
			if(referenced) add_hierarchy(referenced);
		}
		else if(n->isObject()) {
			Object *object = static_cast<Object*>(n);
			object->updateLods(camera);
			for(int s = 0; s < object->getNumSurfaces(); s++) {
				if(object->getWorldSector(s) != nullptr) continue;
				if(object->isEnabled(s) == 0 || object->isLodEnabled(s) == 0 || object->getMaterial(s) == nullptr) continue;
				ObjectSurface *surface = object->getObjectSurface(s);
				if(surface == nullptr) continue;
				gathered_surfaces.append(surface);
				int num = object->getNumObjectDecals(s);
				for(int j = 0; j < num; j++) {
					ObjectDecal *d = object->getObjectDecal(j,s);
					if(d->getMaterial()) decals.append(d);
				}
			}
			objects.append(object);
		}
	}
}

/******************************************************************************\
*
* Split
*
\******************************************************************************/

/*
 */
void RenderScene::update() {
	for(int i = 0; i < gathered_surfaces.size(); i++) {
		ObjectSurface *s = gathered_surfaces[i];
		if(s->material && s->material->isTransparent()) transparent_surfaces.append(s);
		else opacity_surfaces.append(s);
	}
	
	// a sector reached twice lists its decals twice: every entry of an
	// expired decal goes before it is destroyed, so none is left dangling
	for(int i = 0; i < decals.size();) {
		ObjectDecal *d = decals[i];
		if(d->needRemove() == 0) {
			i++;
			continue;
		}
		decals.removeFast(i);
		for(int j = decals.size() - 1; j >= i; j--) {
			if(decals[j] == d) decals.removeFast(j);
		}
		delete d;
	}
}

/******************************************************************************\
*
* Spot lights
*
\******************************************************************************/

/*
 */
int RenderScene::get_num_spot_lights(const Vector<Light*> &list,int index) const {
	if(index < 0 || index >= list.size()) return 0;
	Light *head = list[index];
	if(head->getType() != Node::LIGHT_SPOT) return 0;
	int mask = head->getLightMask();
	int num = 1;
	while(num < 4 && index + num < list.size()) {
		Light *light = list[index + num];
		if(light->getType() != Node::LIGHT_SPOT || light->getLightMask() != mask) break;
		num++;
	}
	return num;
}

int RenderScene::getNumSpotLights(int index) const {
	return get_num_spot_lights(lights,index);
}

int RenderScene::getNumDeferredSpotLights(int index) const {
	return get_num_spot_lights(deferred_lights,index);
}

int RenderScene::getNumForwardSpotLights(int index) const {
	return get_num_spot_lights(forward_lights,index);
}
