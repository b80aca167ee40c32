/* WorldSpatial: the nine trees, the insertion pass and the per-frame pass.
 */

#include <float.h>
#include <string.h>
#include <algorithm>

#include "world/spatial/WorldSpatial.h"
#include "world/World.h"
#include "world/Node.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
static unsigned int spatial_ids = 0;

WorldSpatial::WorldSpatial() : frame(0), id(++spatial_ids), new_positions(nullptr), walked_positions(nullptr), num_positions(0), num_new_positions(0) {
	add_list.allocate(1024);
	update_list.allocate(1024);
	for(int i = 0; i < NUM_TREES; i++) {
		roots[i] = nullptr;
		exact[i] = 1;
		vanished[i] = 0;
	}
}

/* The positions outlive the index: the trees detach theirs, the waiting
 * ones are let go of, and the number they keep is never given again.
 */
WorldSpatial::~WorldSpatial() {
	for(int i = 0; i < NUM_TREES; i++) {
		delete roots[i];
		roots[i] = nullptr;
	}
	while(new_positions) wait_unlink(new_positions);
	while(walked_positions) wait_unlink(walked_positions);
}

/******************************************************************************\
*
* Positions
*
\******************************************************************************/

/*
 */
void WorldSpatial::wait_link(WorldPosition *position,int waiting) {
	WorldPosition *&head = wait_head(waiting);
	position->prev = nullptr;
	position->next = head;
	if(head) head->prev = position;
	head = position;
	position->waiting = (unsigned char)waiting;
	if(waiting == WorldPosition::WAIT_QUEUED) num_new_positions++;
}

void WorldSpatial::wait_unlink(WorldPosition *position) {
	if(position->waiting == WorldPosition::WAIT_NONE) return;
	WorldPosition *&head = wait_head(position->waiting);
	if(position->prev) position->prev->next = position->next;
	else head = position->next;
	if(position->next) position->next->prev = position->prev;
	if(position->waiting == WorldPosition::WAIT_QUEUED) num_new_positions--;
	position->prev = position->next = nullptr;
	position->waiting = WorldPosition::WAIT_NONE;
}

/* A position of an index that is gone comes as a new one. The waiting list
 * takes the tree links: a position still in a tree goes out of it first.
 */
void WorldSpatial::addPosition(WorldPosition *position) {
	if(position->spatial_id != id) {
		position->spatial_id = id;
		position->waiting = WorldPosition::WAIT_NONE;
		num_positions++;
	}
	if(position->waiting != WorldPosition::WAIT_NONE) return;
	if(position->world_node) {
		Log::error("%p\n",(void*)position->world_node);
		int tree = position->getTree();
		if(tree >= 0) {
			set_inexact(tree);
			WorldNode::removePosition(roots[tree],position);
			if(roots[tree] == nullptr) set_refitted(tree);
		}
	}
	wait_link(position,WorldPosition::WAIT_QUEUED);
}

void WorldSpatial::removePosition(WorldPosition *position) {
	if(position->spatial_id != id) return;
	if(position->world_node) {
		int tree = position->getTree();
		if(tree >= 0) {
			set_inexact(tree);
			WorldNode::removePosition(roots[tree],position);
			if(roots[tree] == nullptr) set_refitted(tree);
		}
	}
	wait_unlink(position);
	position->spatial_id = 0;
	num_positions--;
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
		update_list[i].position = nullptr;
		if(previous >= i) break;
		i = previous;
	}
	position->listed = -1;
}

void WorldSpatial::list_position(WorldPosition *position) {
	WorldListed entry = { position, position->listed };
	position->listed = update_list.size();
	update_list.append(entry);
}

void WorldSpatial::updatePosition(WorldPosition *position) {
	if(position->world_node == nullptr) return;
	int tree = position->getTree();
	if(tree < 0) return;
	set_inexact(tree);
	WorldNode::updatePosition(roots[tree],position);
	list_position(position);
}

void WorldSpatial::flushPosition(WorldPosition *position) {
	if(position->world_node == nullptr) return;
	int tree = position->getTree();
	if(tree < 0) return;
	set_inexact(tree);
	WorldNode::flushPosition(roots[tree],position);
}

void WorldSpatial::clearPosition(WorldPosition *position) {
	if(position->world_node == nullptr || position->spatial_id != id) return;
	int tree = position->getTree();
	if(tree < 0) return;
	set_inexact(tree);
	vanished[tree] = 1;
}

/* A refit recomputes every dirty node and its ancestors, which mends all
 * but the bounds cleared unseen; an empty tree is exact.
 */
void WorldSpatial::set_refitted(int tree) {
	if(roots[tree] == nullptr) vanished[tree] = 0;
	exact[tree] = (vanished[tree] == 0);
}

int WorldSpatial::isPosition(const WorldPosition *position) const {
	return position->spatial_id == id;
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/* A radix sort of the radii, as unsigned keys in the order of the floats,
 * then each run of equal radii by address: the order of comparing the
 * radii and then the addresses, in four linear passes.
 */
static inline unsigned int radius_key(float radius) {
	unsigned int bits;
	if(radius == 0.0f) radius = 0.0f;
	memcpy(&bits,&radius,sizeof(bits));
	return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

void WorldSpatial::sort_by_radius(Vector<WorldPosition*> &list,Vector<WorldSorted> &keys,Vector<WorldSorted> &scratch) {
	int count = list.size();
	keys.resize(count);
	scratch.resize(count);
	int histograms[4][256];
	memset(histograms,0,sizeof(histograms));
	for(int i = 0; i < count; i++) {
		unsigned int key = radius_key(list[i]->bound_sphere.getRadius());
		keys[i].key = key;
		keys[i].position = list[i];
		for(int j = 0; j < 4; j++) histograms[j][(key >> (j * 8)) & 0xff]++;
	}
	WorldSorted *from = keys.get();
	WorldSorted *to = scratch.get();
	for(int j = 0; j < 4; j++) {
		int *histogram = histograms[j];
		// a byte that every key shares moves nothing
		if(count == 0 || histogram[(from[0].key >> (j * 8)) & 0xff] == count) continue;
		int offset = 0;
		for(int k = 0; k < 256; k++) {
			int n = histogram[k];
			histogram[k] = offset;
			offset += n;
		}
		for(int i = 0; i < count; i++) to[histogram[(from[i].key >> (j * 8)) & 0xff]++] = from[i];
		WorldSorted *swap = from;
		from = to;
		to = swap;
	}
	for(int i = 0; i < count;) {
		int end = i + 1;
		while(end < count && from[end].key == from[i].key) end++;
		if(end - i > 1) {
			std::sort(from + i,from + end,[](const WorldSorted &s0,const WorldSorted &s1) {
				return s0.position < s1.position;
			});
		}
		for(; i < end; i++) list[i] = from[i].position;
	}
}

/* Positions wait here and go in smallest first. The walk takes the waiting
 * list whole: updating a position may take it out and put it back, which
 * queues it anew, and a position that goes meanwhile leaves the walk.
 */
void WorldSpatial::add_positions() {
	
	if(new_positions == nullptr) return;
	
	add_list.clear();
	add_list.allocate(num_new_positions);
	walked_positions = new_positions;
	new_positions = nullptr;
	num_new_positions = 0;
	for(WorldPosition *p = walked_positions; p; p = p->next) p->waiting = WorldPosition::WAIT_WALKED;
	// the node a few steps ahead is fetched early, its state and bounds lie
	// on its first lines; the steps follow the list as it is now, which
	// holds only live positions. The position one step further is fetched
	// too: reading its node then waits for nothing
	while(walked_positions) {
		WorldPosition *position = walked_positions;
		const WorldPosition *ahead = position;
		for(int i = 0; i < 3 && ahead; i++) ahead = ahead->next;
		if(ahead) {
			const char *node = reinterpret_cast<const char*>(ahead->node);
			for(int j = 0; j < 4; j++) __builtin_prefetch(node + j * 64);
			const char *further = reinterpret_cast<const char*>(ahead->next);
			if(further) {
				__builtin_prefetch(further);
				__builtin_prefetch(further + 64);
			}
		}
		wait_unlink(position);
		position->update();
		if(position->flags & WorldPosition::ENABLED) add_list.append(position);
	}
	// the walk has read the positions that queued themselves again
	while(new_positions) wait_unlink(new_positions);
	
	// smallest first, equal radii by address
	sort_by_radius(add_list,sorted,sorted_scratch);
	
	// the bounds are the ones just read: the position is re-filed where the
	// descent sends it and listed for its update_position. The descent goes
	// on from where the filing one stopped: the nodes above it only grew,
	// unless one came out smaller
	for(int i = 0; i < add_list.size(); i++) {
		if(i + 8 < add_list.size()) {
			const char *ahead = reinterpret_cast<const char*>(add_list[i + 8]);
			__builtin_prefetch(ahead);
			__builtin_prefetch(ahead + 64);
		}
		WorldPosition *position = add_list[i];
		int tree = position->getTree();
		if(tree < 0) continue;
		// a waiting position is in no tree; one that is goes out first
		if(position->world_node) {
			Log::error("%p\n",(void*)position->world_node);
			set_inexact(tree);
			WorldNode::removePosition(roots[tree],position);
		}
		int shrunk = 0;
		WorldNode *n = WorldNode::addPosition(roots[tree],position,exact[tree],&shrunk,&file_list);
		if(position->bound_sphere.isValid() == 0) continue;
		WorldNode *m = (shrunk) ? roots[tree]->get_node(position) : n->get_node(position);
		if(m == position->world_node) {
			// a refit of an exact node would find its bounds as they are
			if(exact[tree] == 0) m->dirty = 1;
		} else {
			set_inexact(tree);
			WorldNode::removePosition(roots[tree],position);
			WorldNode::addPosition(roots[tree],position,0,nullptr,&file_list);
		}
		list_position(position);
	}
	add_list.clear();
}

/*
 */
void WorldSpatial::update() {
	
	add_positions();
	
	// an exact tree has no dirty node
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i] && exact[i] == 0) roots[i]->update();
		set_refitted(i);
	}
	
	// entries appended meanwhile run in the same pass; a position destroyed
	// meanwhile has left null entries. The positions and their nodes ahead
	// are fetched early: the list is in filing order, not in memory order
	for(int i = 0; i < update_list.size(); i++) {
		if(i + 16 < update_list.size() && update_list[i + 16].position) __builtin_prefetch(update_list[i + 16].position);
		if(i + 8 < update_list.size() && update_list[i + 8].position) __builtin_prefetch(update_list[i + 8].position->node);
		WorldPosition *position = update_list[i].position;
		if(position == nullptr) continue;
		if(position->listed == i) position->listed = -1;
		position->updatePosition();
	}
	update_list.clear();
}

void WorldSpatial::flush() {
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i] && exact[i] == 0) roots[i]->update();
		set_refitted(i);
	}
}

/*
 */
void WorldSpatial::render() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	float limits[NUM_TREES];
	getTreeDistances(FLT_MAX,limits);
	vec3 camera = visualizer->getCameraPosition();
	for(int i = 0; i < NUM_TREES; i++) {
		if(roots[i]) roots[i]->render(camera,limits[i]);
	}
}
