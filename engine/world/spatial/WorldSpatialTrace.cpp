/* WorldSpatial: the visibility query.
 *
 * A tree pass finds what the frustum sees within the distances; the portal
 * trace then starts in the camera's sector (or outside) and walks through
 * the portals the frustum sees, narrowing it by each. Portals that fail the
 * test are remembered so the lights of hidden sectors behind them can still
 * reach the visible ones.
 */

#include <float.h>

#include "world/spatial/WorldSpatial.h"
#include "world/nodes/WorldSector.h"
#include "world/nodes/WorldPortal.h"
#include "world/World.h"
#include "world/Node.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"

/*
 */
int WorldSpatial::is_visited(const Node *node) const {
	// A node counts as visited while its position holds the current frame number, so the single
	// increment in getIntersection drops the marks of the previous query without a pass over the
	// nodes.
	return node->getPosition()->frame == frame;
}

void WorldSpatial::set_visited(const Node *node) {
	node->getPosition()->frame = frame;
}

// LIGHT_WORLD is left out here; trace_invisible_outdoor accepts it by a test of its own.
static inline int is_trace_light(int type) {
	return (type == Node::LIGHT_SPOT || type == Node::LIGHT_OMNI || type == Node::LIGHT_PROJ);
}

/*
 */
int WorldSpatial::getIntersection(const BoundFrustum &bf,Vector<Node*> &result) {
	
	result.clear();
	// Both tree queries below take the hold again on this thread, so it has to nest.
	EngineWorldHold hold(engine.threads);
	frame++;
	
	// Portals are pushed onto and popped from this member copy; the caller's frustum is never
	// narrowed.
	frustum = bf;
	nodes.clear();
	sectors.clear();
	entry_sectors.clear();
	invisible_indoor.clear();
	invisible_outdoor.clear();
	
	const vec3 &camera = frustum.getCamera();
	// FLT_MAX leaves the limits to getTreeDistances: with a world distance of 5000 and a light
	// distance of 300, the light tree is cut at 300 and the sound tree at 5000.
	getIntersection(bf,camera,FLT_MAX,nodes);
	
	if(nodes.size()) {
		
		WorldSector *camera_sector = nullptr;
		// The tiny sphere only gathers sectors whose bounds touch the camera; inside() decides,
		// and the first sector to pass wins.
		getIntersection(BoundSphere(camera,1e-6f),Node::WORLD_SECTOR,sectors);
		for(int i = 0; i < sectors.size() && camera_sector == nullptr; i++) {
			WorldSector *sector = dynamic_cast<WorldSector*>(sectors[i]);
			if(sector && sector->inside(camera)) camera_sector = sector;
		}
		
		if(camera_sector) {
			camera_sector->clearTraceNodes();
			camera_sector->clearTraceWorldPortals();
			// The flag 1 lets the trace leave through an outdoor portal. A trace that begins
			// outside passes 0, so it cannot come back out through the sectors it enters.
			trace_indoor(camera_sector,1,result);
		} else {
			trace_outdoor(0,result);
		}
		
		for(int depth = 0; depth < 4; depth++) {
			for(int i = 0; i < invisible_indoor.size(); i++) {
				// The reference stays valid through the loop because the hidden passes append
				// nothing to the record lists.
				const WorldInvisible &r = invisible_indoor[i];
				// a later failed branch into the same hidden sector rewrote
				// its trace list: its path is the record's own again
				if(depth == 0 && is_visited(r.hidden_sector) == 0) {
					r.hidden_sector->clearTraceWorldPortals();
					// The record's source sector is visited, and a visited sector's list is not
					// rewritten, so it still holds the path it was traced with. With A in that
					// list and B as the failed portal, the hidden sector gets A, B.
					for(int j = 0; j < r.sector->getNumTraceWorldPortals(); j++) r.hidden_sector->addTraceWorldPortal(r.sector->getTraceWorldPortal(j));
					r.hidden_sector->addTraceWorldPortal(r.portal);
				}
				trace_invisible_indoor(r.sector,r.portal,r.hidden_sector,depth);
			}
		}
		// Light marks are shared with the exits met in the depth loop above, so a light already
		// tested there is not tested again.
		for(int i = 0; i < invisible_outdoor.size(); i++) {
			const WorldInvisible &r = invisible_outdoor[i];
			trace_invisible_outdoor(r.sector,r.portal,r.hidden_sector);
		}
		if(camera_sector == nullptr) trace_invisible_indoor(result);
	}
	
	if(engine.world) engine.world->renderVisualizer(nodes);
	
	return result.size() != 0;
}

/*
 */
void WorldSpatial::trace_indoor(WorldSector *sector,int outdoor,Vector<Node*> &result) {
	
	// The first path to reach a sector decides its trace list and the frustum it is traced with;
	// later paths stop here.
	if(is_visited(sector)) return;
	set_visited(sector);
	result.append(sector);
	
	const vec3 &camera = frustum.getCamera();
	sector->sortWorldPortals(camera);
	
	for(int i = 0; i < sector->getNumWorldPortals(); i++) {
		WorldPortal *portal = sector->getWorldPortal(i);
		if(portal->isEnabled() == 0 || is_visited(portal)) continue;
		// The mark is set before the portal is tested, so it gets one attempt per query and is not
		// crossed back from the other side.
		set_visited(portal);
		int camera_inside = portal->getWorldBoundSphere().inside(camera);
		
		if(portal->getNumWorldSectors() == 1) {
			// A portal with a single sector opens to the outside.
			if(outdoor == 0) continue;
			if(camera_inside) trace_outdoor(outdoor,result);
			else if(frustum.addPortal(portal->getPoints(),portal->getNumPoints())) {
				trace_outdoor(outdoor,result);
				// Each successful addPortal needs its removePortal once the branch returns; a
				// failed one pushed nothing and must not be popped.
				frustum.removePortal();
			} else {
				WorldInvisible r = { sector, portal, sector };
				invisible_outdoor.append(r);
			}
			continue;
		}
		
		for(int j = 0; j < portal->getNumWorldSectors(); j++) {
			WorldSector *next = portal->getWorldSector(j);
			if(next->isEnabled() == 0 || is_visited(next)) continue;
			next->clearTraceNodes();
			next->clearTraceWorldPortals();
			// The new list is the path so far, and the portal joins it only where the camera has
			// not already passed it: from A through B it becomes A, B, but stays A with the camera
			// inside B's sphere.
			for(int k = 0; k < sector->getNumTraceWorldPortals(); k++) next->addTraceWorldPortal(sector->getTraceWorldPortal(k));
			if(camera_inside || next->inside(camera)) {
				trace_indoor(next,outdoor,result);
			} else if(frustum.addPortal(portal->getPoints(),portal->getNumPoints())) {
				next->addTraceWorldPortal(portal);
				trace_indoor(next,outdoor,result);
				frustum.removePortal();
			} else {
				next->addTraceWorldPortal(portal);
				// The sector stays unmarked, so another portal may still make it visible; its own
				// lights are then skipped at depth 0.
				WorldInvisible r = { sector, portal, next };
				invisible_indoor.append(r);
			}
		}
	}
}

/*
 */
void WorldSpatial::trace_outdoor(int outdoor,Vector<Node*> &result) {
	
	// Nested calls share these lists. The entry loop below has work only when outdoor is 0, and
	// trace_indoor then never calls back here, so the list is not cleared while it is being read.
	sectors.clear();
	entry_sectors.clear();
	
	const vec3 &camera = frustum.getCamera();
	
	for(int i = 0; i < nodes.size(); i++) {
		Node *node = nodes[i];
		// Nodes that belong to a sector are left to that sector, which trace_indoor appends as a
		// whole.
		if(node->getWorldSector()) continue;
		if(frustum.insidePortals(node->getWorldBoundBox()) == 0) continue;
		int type = node->getType();
		if(type == Node::WORLD_SECTOR) {
			if(outdoor || is_visited(node)) continue;
			WorldSector *sector = dynamic_cast<WorldSector*>(node);
			if(sector == nullptr) continue;
			sector->clearTraceNodes();
			sector->clearTraceWorldPortals();
			sector->sortWorldPortals(camera);
			WorldEntry entry = { sector, nullptr };
			for(int j = 0; j < sector->getNumWorldPortals(); j++) {
				WorldPortal *portal = sector->getWorldPortal(j);
				if(portal->isEnabled() == 0 || is_visited(portal) || portal->getNumWorldSectors() != 1) continue;
				// Only the first usable outdoor portal in sorted order becomes the entry; the
				// others are marked and skipped from then on.
				if(entry.portal) set_visited(portal);
				else {
					entry.portal = portal;
					sector->addTraceWorldPortal(portal);
				}
			}
			if(entry.portal) entry_sectors.append(entry);
			else sectors.append(sector);
		} else if(type == Node::WORLD_PORTAL) {
			continue;
		} else if(is_visited(node) == 0) {
			// The mark also keeps lights already in the result out of the hidden outdoor pass.
			set_visited(node);
			result.append(node);
		}
	}
	
	// a sector that an earlier sector's branch failed to reach holds that
	// branch's trace list: it is entered with its own portal again
	for(int i = 0; i < entry_sectors.size(); i++) {
		WorldSector *sector = entry_sectors[i].sector;
		WorldPortal *portal = entry_sectors[i].portal;
		if(is_visited(sector) || is_visited(portal)) continue;
		set_visited(portal);
		// If neither branch is taken no record is kept; a sector that stays unvisited can still
		// give its lights to the last pass of the query.
		if(portal->getWorldBoundSphere().inside(camera)) {
			sector->clearTraceNodes();
			sector->clearTraceWorldPortals();
			trace_indoor(sector,outdoor,result);
		} else if(frustum.addPortal(portal->getPoints(),portal->getNumPoints())) {
			sector->clearTraceNodes();
			sector->clearTraceWorldPortals();
			sector->addTraceWorldPortal(portal);
			trace_indoor(sector,outdoor,result);
			frustum.removePortal();
		}
	}
}

/* Hidden sectors one portal further per depth, each handled once.
 */
void WorldSpatial::trace_invisible_indoor(WorldSector *sector,WorldPortal *portal,WorldSector *hidden_sector,int depth) {
	
	if(depth == 0) {
		if(is_visited(hidden_sector)) return;
		// The first record to arrive claims the sector, and the mark also excludes it from that
		// last pass.
		set_visited(hidden_sector);
		for(int i = 0; i < hidden_sector->getNumNodes(); i++) {
			Node *light = hidden_sector->getNode(i);
			if(light->isEnabled() == 0 || is_trace_light(light->getType()) == 0) continue;
			// The light goes to the visible sector's trace nodes, not to the result.
			if(hidden_sector->getTracePath(light->getWorldBoundSphere(),portal)) sector->addTraceNode(light);
		}
		return;
	}
	
	for(int i = 0; i < hidden_sector->getNumWorldPortals(); i++) {
		WorldPortal *next_portal = hidden_sector->getWorldPortal(i);
		if(next_portal->isEnabled() == 0 || is_visited(next_portal)) continue;
		if(next_portal->getNumWorldSectors() == 1) {
			set_visited(next_portal);
			trace_invisible_outdoor(sector,portal,hidden_sector);
			continue;
		}
		for(int j = 0; j < next_portal->getNumWorldSectors(); j++) {
			WorldSector *next = next_portal->getWorldSector(j);
			if(next->isEnabled() == 0 || is_visited(next)) continue;
			next->clearTraceNodes();
			next->clearTraceWorldPortals();
			for(int k = 0; k < hidden_sector->getNumTraceWorldPortals(); k++) next->addTraceWorldPortal(hidden_sector->getTraceWorldPortal(k));
			// Only the hidden end moves on; the visible sector and its portal stay those of the
			// record.
			next->addTraceWorldPortal(next_portal);
			trace_invisible_indoor(sector,portal,next,depth - 1);
		}
	}
}

/* A light is marked before its test: the first record that meets it decides.
 */
void WorldSpatial::trace_invisible_outdoor(WorldSector *sector,WorldPortal *portal,WorldSector *hidden_sector) {
	// Candidates come from the tree pass, whereas depth 0 above reads the hidden sector's own
	// nodes.
	for(int i = 0; i < nodes.size(); i++) {
		Node *light = nodes[i];
		int type = light->getType();
		if(is_trace_light(type) == 0 && type != Node::LIGHT_WORLD) continue;
		if(light->getWorldSector() || is_visited(light)) continue;
		set_visited(light);
		if(hidden_sector->getTracePath(light->getWorldBoundSphere(),portal)) sector->addTraceNode(light);
	}
}

void WorldSpatial::trace_invisible_indoor(Vector<Node*> &result) {
	for(int i = 0; i < nodes.size(); i++) {
		Node *light = nodes[i];
		if(is_trace_light(light->getType()) == 0) continue;
		WorldSector *sector = light->getWorldSector();
		// Visited sectors are already in the result or were handled as hidden, so only lights of
		// untouched sectors remain.
		if(sector == nullptr || is_visited(sector)) continue;
		if(sector->getTraceOutdoor(light->getWorldBoundSphere(),4)) result.append(light);
	}
}
