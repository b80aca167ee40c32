/* Object: construction, per-surface settings, levels of detail, materials
 * and properties, and the walks that clear them.
 */

#include <cstring>

#include "base/Log.h"
#include "base/String.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "math/BoundFrustum.h"
#include "objects/Object.h"
#include "objects/decals/Decal.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "base/VectorStack.h"
#include "physics/bodies/Body.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "world/nodes/WorldSector.h"

/*
 */
Object::Object(int type) : Node(type), body(nullptr), object_decal_lock(0), impostor(nullptr),
	lod_used(0), lod_object(0), min_distance(-1e8f), max_distance(1e8f), render_distance(0.0f) {
	
}

/* The body leaves the object before it goes; each decal takes itself out of
 * its list when deleted, so the walk runs over a copy.
 */
Object::~Object() {
	if(body) {
		// the object lets go first: the body finds nothing to call back
		Body *b = body;
		body = nullptr;
		b->setObject(nullptr,1);
		delete b;
	}
	delete impostor;
	impostor = nullptr;
	// records a decal node still owns here would outlive the object
	Decal::clearObjectDecals(this);
	release_surfaces();
	surfaces.destroy();
	object_surfaces.destroy();
}

/* What the records own or hold elsewhere: inherited copies, sector
 * registrations, object decals. Shared by the destructor and a rebuild of
 * the surfaces, so a dynamic mesh that rebuilds leaves nothing dangling.
 */
void Object::release_surfaces() {
	for(int i = 0; i < surfaces.size(); i++) {
		Surface &s = surfaces[i];
		if(s.material_inherited) delete s.material;
		if(s.property_inherited) delete s.property;
		s.material_inherited = 0;
		s.property_inherited = 0;
		s.material = nullptr;
		s.property = nullptr;
		WorldSector *sector = s.sector;
		s.sector = nullptr;
		if(sector) sector->removeObjectSurface(this,i);
		// emptied first: each decal then finds nothing to take itself out of
		VectorStack<ObjectDecal*,128> decals;
		decals = s.object_decals;
		s.object_decals.clear();
		for(int j = 0; j < decals.size(); j++) delete decals[j];
	}
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

/*
 */
Object::Surface::Surface() {
	reset();
}

void Object::Surface::reset() {
	enabled = 1;
	hidden = 0;
	parent = -1;
	flags = FLAG_ALL;
	light_mask = -1;
	decal_mask = -1;
	intersection_mask = -1;
	collision_mask = -1;
	reflection_mask = -1;
	lod_min_parent = 1;
	lod_max_parent = 1;
	lod_min_distance = -1e8f;
	lod_max_distance = 1e8f;
	lod_enabled = 1;
	material_inherited = 0;
	property_inherited = 0;
	material = nullptr;
	property = nullptr;
	sector = nullptr;
	object_decals.clear();
}

int Object::findSurface(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < getNumSurfaces(); i++) {
		const char *n = getSurfaceName(i);
		if(n && strcmp(n,name) == 0) return i;
	}
	return -1;
}

/*
 */
void Object::update_surfaces() {
	release_surfaces();
	lod_used = 0;
	lod_object = 0;
	min_distance = -1e8f;
	max_distance = 1e8f;
	int num = getNumSurfaces();
	if(num < 0) num = 0;
	if(num > MAX_SURFACES) num = MAX_SURFACES;
	surfaces.resize(num);
	for(int i = 0; i < num; i++) surfaces[i].reset();
	object_surfaces.resize(num);
	for(int i = 0; i < num; i++) object_surfaces[i] = ObjectSurface(this,i);
}

#define SURFACE_SET(FIELD,VALUE) \
	if(surface < 0 || surface >= surfaces.size()) return; \
	surfaces[surface].FIELD = VALUE;
#define SURFACE_GET(FIELD,DEFAULT) \
	if(surface < 0 || surface >= surfaces.size()) return DEFAULT; \
	return surfaces[surface].FIELD;

void Object::setEnabled(int enable,int surface) { SURFACE_SET(enabled,(unsigned char)(enable != 0)) }
int Object::isEnabled(int surface) const { SURFACE_GET(enabled,0) }
void Object::setHidden(int hidden,int surface) { SURFACE_SET(hidden,(unsigned char)(hidden != 0)) }
int Object::isHidden(int surface) const { SURFACE_GET(hidden,0) }
void Object::setLightMask(int mask,int surface) { SURFACE_SET(light_mask,mask) }
int Object::getLightMask(int surface) const { SURFACE_GET(light_mask,-1) }
void Object::setDecalMask(int mask,int surface) { SURFACE_SET(decal_mask,mask) }
int Object::getDecalMask(int surface) const { SURFACE_GET(decal_mask,-1) }
void Object::setIntersectionMask(int mask,int surface) { SURFACE_SET(intersection_mask,mask) }
int Object::getIntersectionMask(int surface) const { SURFACE_GET(intersection_mask,0) }
void Object::setCollisionMask(int mask,int surface) { SURFACE_SET(collision_mask,mask) }
int Object::getCollisionMask(int surface) const { SURFACE_GET(collision_mask,-1) }
void Object::setReflectionMask(int mask,int surface) { SURFACE_SET(reflection_mask,mask) }
int Object::getReflectionMask(int surface) const { SURFACE_GET(reflection_mask,1) }
int Object::getSurfaceFlags(int surface) const { SURFACE_GET(flags,0) }
int Object::isLodEnabled(int surface) const {
	if(lod_used == 0 || surface < 0 || surface >= surfaces.size()) return 1;
	return surfaces[surface].lod_enabled;
}
WorldSector *Object::getWorldSector(int surface) const { SURFACE_GET(sector,nullptr) }
void Object::setWorldSector(WorldSector *sector,int surface) { SURFACE_SET(sector,sector) }
int Object::getLodMinParent(int surface) const { SURFACE_GET(lod_min_parent,1) }
int Object::getLodMaxParent(int surface) const { SURFACE_GET(lod_max_parent,1) }
float Object::getLodMinDistance(int surface) const { SURFACE_GET(lod_min_distance,-1e8f) }
float Object::getLodMaxDistance(int surface) const { SURFACE_GET(lod_max_distance,1e8f) }
Material *Object::getMaterial(int surface) const { SURFACE_GET(material,nullptr) }
int Object::isMaterialInherited(int surface) const { SURFACE_GET(material_inherited,0) }
Property *Object::getProperty(int surface) const { SURFACE_GET(property,nullptr) }
int Object::isPropertyInherited(int surface) const { SURFACE_GET(property_inherited,0) }

/* A parent outside the surface list would send the level-of-detail chain
 * outside it too.
 */
void Object::setParent(int parent,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	if(parent < -1 || parent >= surfaces.size()) {
		Log::warning("Object::setParent(): bad parent surface %d\n",parent);
		parent = -1;
	}
	surfaces[surface].parent = parent;
}

int Object::getParent(int surface) const { SURFACE_GET(parent,-1) }

void Object::set_flag(int flag,int enable,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	if(enable) surfaces[surface].flags |= flag;
	else surfaces[surface].flags &= ~flag;
}

int Object::get_flag(int flag,int surface) const {
	if(surface < 0 || surface >= surfaces.size()) return (flag == FLAG_INTERSECTION) ? 0 : 1;
	return (surfaces[surface].flags & flag) != 0;
}

int Object::getIntersection(int surface) const {
	return get_flag(FLAG_INTERSECTION,surface);
}

/******************************************************************************\
*
* Levels of detail
*
\******************************************************************************/

/*
 */
void Object::setLodMinParent(int parent,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	if(parent < 0) parent = 0;
	if(parent > 32767) parent = 32767;
	surfaces[surface].lod_min_parent = (short)parent;
	update_lods();
}

void Object::setLodMaxParent(int parent,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	if(parent < 0) parent = 0;
	if(parent > 32767) parent = 32767;
	surfaces[surface].lod_max_parent = (short)parent;
	update_lods();
}

void Object::setLodMinDistance(float distance,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	surfaces[surface].lod_min_distance = distance;
	update_lods();
}

void Object::setLodMaxDistance(float distance,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	surfaces[surface].lod_max_distance = distance;
	update_lods();
}

void Object::update_lods() {
	lod_used = 0;
	lod_object = 1;
	float min = 1e8f;
	float max = -1e8f;
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		if(s.lod_min_distance != -1e8f || s.lod_max_distance != 1e8f) lod_used = 1;
		if(s.lod_min_parent != 1 || s.lod_max_parent != 1) lod_object = 0;
		if(min > s.lod_min_distance) min = s.lod_min_distance;
		if(max < s.lod_max_distance) max = s.lod_max_distance;
	}
	if(lod_object) {
		min_distance = min;
		max_distance = max;
	} else {
		min_distance = -1e8f;
		max_distance = 1e8f;
	}
}

/* The chain: the surface, its parent surface or else the object, then the
 * object's ancestors; a root repeats itself. A parent outside the surface
 * list counts as none.
 */
float Object::get_lod_distance(const vec3 &camera,int surface,int level,float object_distance) const {
	if(level <= 0) return getWorldBoundSphere(surface).distanceValid(camera);
	int current = surface;
	while(level > 0 && current != -1) {
		int parent = surfaces[current].parent;
		current = (parent >= 0 && parent < surfaces.size()) ? parent : -1;
		level--;
	}
	if(current != -1) return getWorldBoundSphere(current).distanceValid(camera);
	const Node *node = this;
	while(level > 0 && node->getParent()) {
		node = node->getParent();
		level--;
	}
	if(node == this) return object_distance;
	return node->getWorldBoundSphere().distanceValid(camera);
}

/* The distances come from world bounds, which the physics job moves for
 * bodies under the world lock while the frame is drawn.
 */
void Object::updateLods(const vec3 &camera) {
	if(lod_used == 0) return;
	EngineWorldHold hold(engine.threads);
	float d = getWorldBoundSphere().distanceValid(camera);
	if(lod_object) {
		int outside = (d < min_distance || d > max_distance);
		for(int i = 0; i < surfaces.size(); i++) {
			Surface &s = surfaces[i];
			s.lod_enabled = (unsigned char)(outside == 0 && d >= s.lod_min_distance && d < s.lod_max_distance);
		}
		return;
	}
	for(int i = 0; i < surfaces.size(); i++) {
		Surface &s = surfaces[i];
		if(s.lod_min_distance == -1e8f && s.lod_max_distance == 1e8f) {
			s.lod_enabled = 1;
			continue;
		}
		float dmin = get_lod_distance(camera,i,s.lod_min_parent,d);
		float dmax = (s.lod_max_parent == s.lod_min_parent) ? dmin : get_lod_distance(camera,i,s.lod_max_parent,d);
		s.lod_enabled = (unsigned char)(dmin >= s.lod_min_distance && dmax < s.lod_max_distance);
	}
}

void Object::updateLods(const vec3 &camera,int surface) {
	if(lod_used == 0 || surface < 0 || surface >= surfaces.size()) return;
	EngineWorldHold hold(engine.threads);
	Surface &s = surfaces[surface];
	if(s.lod_min_distance == -1e8f && s.lod_max_distance == 1e8f) {
		s.lod_enabled = 1;
		return;
	}
	float dmin,dmax;
	if(lod_object) {
		dmin = dmax = getWorldBoundSphere().distanceValid(camera);
	} else {
		float d = getWorldBoundSphere().distanceValid(camera);
		dmin = get_lod_distance(camera,surface,s.lod_min_parent,d);
		dmax = (s.lod_max_parent == s.lod_min_parent) ? dmin : get_lod_distance(camera,surface,s.lod_max_parent,d);
	}
	s.lod_enabled = (unsigned char)(dmin >= s.lod_min_distance && dmax < s.lod_max_distance);
}

float Object::getMinDistance() const {
	return lod_object ? min_distance : -1e8f;
}

float Object::getMaxDistance() const {
	return lod_object ? max_distance : 1e8f;
}

/******************************************************************************\
*
* Materials and properties
*
\******************************************************************************/

/* Materials and properties sit on a surface alike: shared, or an inherited
 * copy the surface owns and drops when something else takes its place.
 */
template <class T> static void set_surface_slot(T *&slot,unsigned char &inherited,T *value) {
	if(inherited) delete slot;
	inherited = 0;
	slot = value;
}

template <class T> static T *inherit_surface_slot(T *&slot,unsigned char &inherited) {
	if(inherited) return slot;
	if(slot == nullptr) return nullptr;
	slot = slot->inherit(nullptr);
	inherited = 1;
	return slot;
}

/*
 */
void Object::setMaterial(const char *name,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	Surface &s = surfaces[surface];
	set_surface_slot(s.material,s.material_inherited,(name && engine.material_manager) ? engine.material_manager->findMaterial(name) : (Material*)nullptr);
	if(s.material == nullptr && name) Log::error("Object::setMaterial(): can't find \"%s\" material\n",name);
}

void Object::setMaterial(const char *name,const char *pattern) {
	Material *material = (name && engine.material_manager) ? engine.material_manager->findMaterial(name) : nullptr;
	if(material == nullptr && name) {
		Log::error("Object::setMaterial(): can't find \"%s\" material\n",name);
		return;
	}
	for(int i = 0; i < surfaces.size(); i++) {
		const char *surface_name = getSurfaceName(i);
		if(pattern == nullptr || String::match(pattern,surface_name ? surface_name : "") == 0) continue;
		set_surface_slot(surfaces[i].material,surfaces[i].material_inherited,material);
	}
}

const char *Object::getMaterialName(int surface) const {
	Material *material = getMaterial(surface);
	return material ? material->getName() : nullptr;
}

Material *Object::getMaterialInherit(int surface) {
	if(surface >= surfaces.size()) ensure_surfaces();
	if(surface < 0 || surface >= surfaces.size()) return nullptr;
	Surface &s = surfaces[surface];
	// a class that keeps its own materials hands its one over
	if(s.material == nullptr && s.material_inherited == 0) s.material = getMaterial(surface);
	return inherit_surface_slot(s.material,s.material_inherited);
}

void Object::setProperty(const char *name,int surface) {
	if(surface < 0 || surface >= surfaces.size()) return;
	Surface &s = surfaces[surface];
	set_surface_slot(s.property,s.property_inherited,(name && engine.property_manager) ? engine.property_manager->findProperty(name) : (Property*)nullptr);
	if(s.property == nullptr && name) Log::error("Object::setProperty(): can't find \"%s\" property\n",name);
}

void Object::setProperty(const char *name,const char *pattern) {
	Property *property = (name && engine.property_manager) ? engine.property_manager->findProperty(name) : nullptr;
	if(property == nullptr && name) {
		Log::error("Object::setProperty(): can't find \"%s\" property\n",name);
		return;
	}
	for(int i = 0; i < surfaces.size(); i++) {
		const char *surface_name = getSurfaceName(i);
		if(pattern == nullptr || String::match(pattern,surface_name ? surface_name : "") == 0) continue;
		set_surface_slot(surfaces[i].property,surfaces[i].property_inherited,property);
	}
}

const char *Object::getPropertyName(int surface) const {
	Property *property = getProperty(surface);
	return property ? property->getName() : nullptr;
}

Property *Object::getPropertyInherit(int surface) {
	if(surface < 0 || surface >= surfaces.size()) return nullptr;
	return inherit_surface_slot(surfaces[surface].property,surfaces[surface].property_inherited);
}

/* Only the material itself and its direct children (inherited copies among
 * them) are recognised.
 */
void Object::clearObjectMaterial(Material *material) {
	if(material == nullptr) return;
	for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) {
		Node *node = it->key;
		if(node->getType() < Node::OBJECT_BEGIN || node->getType() > Node::OBJECT_END) continue;
		Object *object = static_cast<Object*>(node);
		for(int i = 0; i < object->surfaces.size(); i++) {
			Material *m = object->surfaces[i].material;
			if(m && (m == material || m->getParent() == material)) object->setMaterial((const char*)nullptr,i);
			for(int j = 0; j < object->getNumObjectDecals(i); j++) {
				ObjectDecal *decal = object->getObjectDecal(j,i);
				Material *d = decal->getMaterial();
				if(d && (d == material || d->getParent() == material)) decal->setMaterial(nullptr);
			}
		}
	}
}

void Object::clearObjectProperty(Property *property) {
	if(property == nullptr) return;
	for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) {
		Node *node = it->key;
		if(node->getType() < Node::OBJECT_BEGIN || node->getType() > Node::OBJECT_END) continue;
		Object *object = static_cast<Object*>(node);
		for(int i = 0; i < object->surfaces.size(); i++) {
			Property *p = object->surfaces[i].property;
			if(p && (p == property || p->getParent() == property)) object->setProperty((const char*)nullptr,i);
		}
	}
}

void Object::clearObjectReflections() {
	for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) {
		Node *node = it->key;
		if(node->getType() < Node::OBJECT_BEGIN || node->getType() > Node::OBJECT_END) continue;
		Object *object = static_cast<Object*>(node);
		for(int i = 0; i < object->surfaces.size(); i++) {
			Material *m = object->surfaces[i].material;
			if(m == nullptr) continue;
			m->setReflection2DTexture(nullptr);
			m->setReflectionCubeTexture(nullptr);
		}
	}
}
