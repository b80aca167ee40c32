/* WorldPosition: a node's entry in the spatial trees.
 *
 * The position keeps the node's world bounds and the enabled, collider and
 * clutter state it last saw; a change of state takes it out of its tree and
 * queues it for insertion, a change of bounds re-files it or marks its tree
 * node for a refit.
 */

#include "world/spatial/WorldSpatial.h"
#include "world/World.h"
#include "world/Node.h"
#include "engine/Engine.h"
#include "objects/Object.h"

/*
 */
static inline WorldSpatial *get_spatial() {
	return (engine.world) ? engine.world->getSpatial() : nullptr;
}

/*
 */
WorldPosition::WorldPosition(Node *node) : node(node), world_node(nullptr), frame(-1), type((signed char)node->getType()), flags(ENABLED | COLLIDER), waiting(WAIT_NONE), distance(1e8f), listed(-1), prev(nullptr), next(nullptr), spatial_id(0) {
	bound_box.clear();
	bound_sphere.clear();
	WorldSpatial *spatial = get_spatial();
	if(spatial) spatial->addPosition(this);
}

WorldPosition::~WorldPosition() {
	WorldSpatial *spatial = get_spatial();
	if(spatial) spatial->releasePosition(this);
}

/*
 */
int WorldPosition::getTree() const {
	unsigned int t = (unsigned int)(int)type;
	if(t - Node::WORLD_BEGIN <= (unsigned int)(Node::WORLD_END - Node::WORLD_BEGIN)) return WorldSpatial::TREE_WORLD;
	if(t - Node::SOUND_BEGIN <= (unsigned int)(Node::SOUND_END - Node::SOUND_BEGIN)) return WorldSpatial::TREE_SOUND;
	if(t - Node::LIGHT_BEGIN <= (unsigned int)(Node::LIGHT_END - Node::LIGHT_BEGIN)) return WorldSpatial::TREE_LIGHT;
	if(t - Node::DECAL_BEGIN <= (unsigned int)(Node::DECAL_END - Node::DECAL_BEGIN)) return WorldSpatial::TREE_DECAL;
	if(t - Node::OBJECT_BEGIN <= (unsigned int)(Node::OBJECT_END - Node::OBJECT_BEGIN)) {
		if(flags & COLLIDER) return WorldSpatial::TREE_COLLIDER;
		if(flags & CLUTTER) return WorldSpatial::TREE_CLUTTER;
		return WorldSpatial::TREE_OBJECT;
	}
	if(t - Node::PLAYER_BEGIN <= (unsigned int)(Node::PLAYER_END - Node::PLAYER_BEGIN)) return WorldSpatial::TREE_PLAYER;
	if(t - Node::PHYSICAL_BEGIN <= (unsigned int)(Node::PHYSICAL_END - Node::PHYSICAL_BEGIN)) return WorldSpatial::TREE_PHYSICAL;
	return -1;
}

/*
 */
BoundSphere WorldPosition::get_bound_sphere() const {
	BoundSphere sphere(node->getBoundSphere());
	if(node->isWorldBounds() == 0) sphere.setTransform(node->getWorldTransform());
	if(node->isObject()) {
		const BoundSphere *body = static_cast<const Object*>(node)->getBodyBoundSphere();
		if(body) sphere.expand(*body);
	}
	return sphere;
}

BoundBox WorldPosition::get_bound_box() const {
	BoundBox box(node->getBoundBox());
	if(node->isWorldBounds() == 0) box.setTransform(node->getBoundSphere(),node->getWorldTransform());
	if(node->isObject()) {
		const BoundBox *body = static_cast<const Object*>(node)->getBodyBoundBox();
		if(body) box.expand(*body);
	}
	return box;
}

/* Both bounds as the two getters make them, with the node's sphere
 * transformed once: the box is its transform clipped to that sphere's box.
 */
void WorldPosition::get_bounds(BoundSphere &sphere,BoundBox &box) const {
	sphere = node->getBoundSphere();
	box = node->getBoundBox();
	if(node->isWorldBounds() == 0) {
		const mat4 &transform = node->getWorldTransform();
		sphere.setTransform(transform);
		box.setTransform(transform);
		box.clip(sphere);
	}
	if(node->isObject()) {
		const Object *object = static_cast<const Object*>(node);
		const BoundSphere *body = object->getBodyBoundSphere();
		if(body) {
			sphere.expand(*body);
			box.expand(*object->getBodyBoundBox());
		}
	}
}

/*
 */
void WorldPosition::update() {
	
	WorldSpatial *spatial = get_spatial();
	
	// a changed state takes the position out of its tree and queues it
	static const int bits[3] = { ENABLED, COLLIDER, CLUTTER };
	for(int i = 0; i < 3; i++) {
		int value = 0;
		if(i == 0) value = node->isEnabled();
		else if(i == 1) value = node->isCollider();
		else value = node->isClutter();
		int bit = (flags & bits[i]) != 0;
		if(value != bit) {
			if(spatial) {
				spatial->removePosition(this);
				spatial->addPosition(this);
			}
			if(value) flags |= bits[i];
			else flags &= ~bits[i];
		}
		if(i == 0 && value == 0) return;
	}
	
	distance = node->getMaxDistance();
	
	update_bounds(0);
}

void WorldPosition::setTransform() {
	if(flags & ENABLED) update_bounds(0);
}

void WorldPosition::flush() {
	if(flags & ENABLED) update_bounds(1);
}

/* A position whose bounds vanish keeps its place with cleared bounds; the
 * tree is told only of real changes.
 */
void WorldPosition::update_bounds(int refit) {
	// the node's sphere is transformed once, for the sphere and for the
	// box, which is clipped to it
	BoundSphere sphere;
	BoundBox box;
	get_bounds(sphere,box);
	if(sphere.isValid() == 0) {
		clear();
		return;
	}
	if(sphere.compare(bound_sphere)) {
		if(box.compare(bound_box)) return;
		bound_box = box;
	} else {
		bound_sphere = sphere;
		bound_box = box;
	}
	if(world_node == nullptr) return;
	WorldSpatial *spatial = get_spatial();
	if(spatial == nullptr) return;
	if(refit) spatial->flushPosition(this);
	else spatial->updatePosition(this);
}

void WorldPosition::updatePosition() {
	if(flags & ENABLED) node->update_position();
}

void WorldPosition::clear() {
	bound_box.clear();
	bound_sphere.clear();
	if(world_node == nullptr) return;
	WorldSpatial *index = get_spatial();
	if(index) index->clearPosition(this);
}
