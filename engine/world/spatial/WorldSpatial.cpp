/* WorldSpatial: the nine trees, the insertion pass and the per-frame pass.
 */

#include <float.h>
#include <algorithm>

#include "world/spatial/WorldSpatial.h"
#include "world/World.h"
#include "world/Node.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
WorldSpatial::WorldSpatial() : frame(0) {
	add_list.allocate(1024);
	update_list.allocate(1024);
	for(int i = 0; i < NUM_TREES; i++) roots[i] = 0;
}

WorldSpatial::~WorldSpatial() {
	for(int i = 0; i < NUM_TREES; i++) {
		delete roots[i];
		roots[i] = 0;
	}
}

/******************************************************************************\
*
* Positions
*
\******************************************************************************/

/*
 */
void WorldSpatial::addPosition(WorldPosition *position) {
	positions.append(position);
	new_positions.append(position);
}

void WorldSpatial::removePosition(WorldPosition *position) {
	if(position->world_node) {
		int tree = position->getTree();
		if(tree >= 0) WorldNode::removePosition(roots[tree],position);
	}
	positions.remove(position);
	new_positions.remove(position);
}

/* A position that goes leaves null entries in the update list, which the
 * per-frame pass skips: the list never holds a dangling pointer. Its chain
 * runs to ever earlier entries; one left from another index ends at the
 * first entry that is not its own.
 */
void WorldSpatial::releasePosition(WorldPosition *position) {
	removePosition(position);
	int i = position->listed;
	while(i >= 0 && i < update_list.size() && update_list[i].position == position) {
		int previous = update_list[i].previous;
		update_list[i].position = 0;
		if(previous >= i) break;
		i = previous;
	}
	position->listed = -1;
}

void WorldSpatial::updatePosition(WorldPosition *position) {
	if(position->world_node == 0) return;
	int tree = position->getTree();
	if(tree < 0) return;
	WorldNode::updatePosition(roots[tree],position);
	WorldListed entry = { position, position->listed };
	position->listed = update_list.size();
	update_list.append(entry);
}

void WorldSpatial::flushPosition(WorldPosition *position) {
	if(position->world_node == 0) return;
	int tree = position->getTree();
	if(tree < 0) return;
	WorldNode::flushPosition(roots[tree],position);
}

int WorldSpatial::isPosition(const WorldPosition *position) const {
	return positions.find(const_cast<WorldPosition*>(position)) != positions.end();
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/* Positions wait here and go in smallest first. The walk runs over a copy
 * of the waiting set: updating a position may take it out and put it back.
 */
void WorldSpatial::add_positions() {
	
	if(new_positions.size() == 0) return;
	
	Vector<WorldPosition*> waiting;
	waiting.allocate(new_positions.size());
	for(Set<WorldPosition*>::Iterator it = new_positions.begin(); it != new_positions.end(); ++it) {
		waiting.append(it->key);
	}
	
	add_list.clear();
	add_list.allocate(waiting.size());
	for(int i = 0; i < waiting.size(); i++) {
		WorldPosition *position = waiting[i];
		if(isPosition(position) == 0) continue;
		position->update();
		if(position->flags & WorldPosition::ENABLED) add_list.append(position);
	}
	new_positions.clear();
	
	// smallest first; the radii sort beside their positions, which the
	// comparisons then never reach
	struct Sorted {
		float radius;
		WorldPosition *position;
	};
	Vector<Sorted> sorted;
	sorted.resize(add_list.size());
	for(int i = 0; i < add_list.size(); i++) {
		sorted[i].radius = add_list[i]->bound_sphere.getRadius();
		sorted[i].position = add_list[i];
	}
	std::sort(sorted.get(),sorted.get() + sorted.size(),[](const Sorted &s0,const Sorted &s1) {
		if(s0.radius != s1.radius) return s0.radius < s1.radius;
		return s0.position < s1.position;
	});
	for(int i = 0; i < sorted.size(); i++) add_list[i] = sorted[i].position;
	
	// the bounds are the ones just read: the position is re-filed where the
	// descent sends it and listed for its update_position
	for(int i = 0; i < add_list.size(); i++) {
		WorldPosition *position = add_list[i];
		int tree = position->getTree();
		if(tree < 0) continue;
		// a waiting position is in no tree; one that is goes out first
		if(position->world_node) {
			Log::error("%p\n",(void*)position->world_node);
			WorldNode::removePosition(roots[tree],position);
		}
		WorldNode::addPosition(roots[tree],position);
		if(position->bound_sphere.isValid()) updatePosition(position);
	}
	add_list.clear();
}

/*
 */
void WorldSpatial::update() {
	
	add_positions();
	
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i]) roots[i]->update();
	}
	
	// entries appended meanwhile run in the same pass; a position destroyed
	// meanwhile has left null entries
	for(int i = 0; i < update_list.size(); i++) {
		WorldPosition *position = update_list[i].position;
		if(position == 0) continue;
		if(position->listed == i) position->listed = -1;
		position->updatePosition();
	}
	update_list.clear();
}

void WorldSpatial::flush() {
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i]) roots[i]->update();
	}
}

/*
 */
void WorldSpatial::render() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == 0) return;
	float limits[NUM_TREES];
	getTreeDistances(FLT_MAX,limits);
	vec3 camera = visualizer->getCameraPosition();
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i]) roots[i]->render(camera,limits[i]);
	}
}
