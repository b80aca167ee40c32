/* WorldPortal: corners, sector links, persistence and debug drawing.
 */

#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"
#include "world/World.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldPortal> world_portal_creator(Node::WORLD_PORTAL);

/*
 */
WorldPortal::WorldPortal() : Node(WORLD_PORTAL), width(0.0f), height(0.0f) {
	for(int i = 0; i < 4; i++) points[i] = vec3(0.0f);
	setSize(1.0f,1.0f);
}

WorldPortal::WorldPortal(float w,float h) : Node(WORLD_PORTAL), width(0.0f), height(0.0f) {
	for(int i = 0; i < 4; i++) points[i] = vec3(0.0f);
	setSize(w,h);
}

// Sectors hold raw pointers to this portal, so they must drop them before it goes.
// removeWorldPortal() edits the sector's list and does not call back, so the list walked here
// stays unchanged during the loop.
WorldPortal::~WorldPortal() {
	for(int i = 0; i < sectors.size(); i++) sectors[i]->removeWorldPortal(this);
	sectors.destroy();
}

/*
 */
void WorldPortal::setSize(float w,float h) {
	width = (w > 0.0f) ? w : 0.0f;
	height = (h > 0.0f) ? h : 0.0f;
	update_bounds();
}

void WorldPortal::update_transform() {
	update_bounds();
}

void WorldPortal::update_bounds() {
	float hw = width * 0.5f;
	float hh = height * 0.5f;
	// The corners run around the rectangle, an order the outline drawing relies on. A 4 by 2
	// portal gives (-2, -1), (2, -1), (2, 1), (-2, 1), all at z = 0.
	vec3 local[4] = { vec3(-hw,-hh,0.0f), vec3(hw,-hh,0.0f), vec3(hw,hh,0.0f), vec3(-hw,hh,0.0f) };
	const mat4 &m = getWorldTransform();
	for(int i = 0; i < 4; i++) mul(points[i],m,local[i]);
	bound_box.set(points,4);
	bound_sphere.set(bound_box);
	update_world_position();
}

/*
 */
void WorldPortal::addWorldSector(WorldSector *sector) {
	sectors.append(sector);
}

// Drops the first match and ignores an unknown sector. The sector is not told: its destructor
// calls this while walking its portal list, which a call back would alter under the loop.
void WorldPortal::removeWorldSector(WorldSector *sector) {
	for(int i = 0; i < sectors.size(); i++) {
		if(sectors[i] == sector) {
			sectors.remove(i,1);
			return;
		}
	}
}

/* The portal's own list changes before the sector is told.
 */
void WorldPortal::update_position() {
	VectorStack<Node*,128> candidates;
	if(engine.world) engine.world->getIntersection(bound_box,WORLD_SECTOR,candidates);
	// Sectors already linked join the candidates even when the box query misses them. Otherwise a
	// portal moved from sector A to a distant B would link B but never be tested against A, and
	// the old link would stay.
	for(int i = 0; i < sectors.size(); i++) {
		int found = 0;
		for(int j = 0; j < candidates.size() && found == 0; j++) found = (candidates[j] == sectors[i]);
		if(found == 0) candidates.append(sectors[i]);
	}
	for(int i = 0; i < candidates.size(); i++) {
		WorldSector *sector = dynamic_cast<WorldSector*>(candidates[i]);
		if(sector == nullptr) continue;
		// The position is looked up afresh for each candidate, since an earlier removal shifts the
		// entries behind it.
		int index = -1;
		for(int j = 0; j < sectors.size() && index == -1; j++) {
			if(sectors[j] == sector) index = j;
		}
		// All four corners must pass, within the sector's tolerance. Only a change of state edits
		// the lists: inside and unlinked adds, outside and linked removes, so repeated calls
		// create no duplicate links.
		if(sector->inside(points,4)) {
			if(index == -1) {
				sectors.append(sector);
				sector->addWorldPortal(this);
			}
		} else if(index != -1) {
			sectors.remove(index,1);
			sector->removeWorldPortal(this);
		}
	}
}

/*
 */
int WorldPortal::isWorldBounds() const {
	// The bounds come from the transformed corners and are therefore already in world space.
	return 1;
}

const BoundBox &WorldPortal::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldPortal::getBoundSphere() const {
	return bound_sphere;
}

void WorldPortal::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f,1.0f / 3.0f,1.0f / 27.0f),vec4(0.0f,1.0f,0.0f,1.0f));
}

void WorldPortal::renderVisualizer() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	vec4 color;
	// The colour shows the link count: dark yellow for none, bright yellow for one sector (an
	// opening to the outside), green for two or more.
	if(sectors.size() == 0) color = vec4(0.5f,0.5f,0.0f,0.25f);
	else if(sectors.size() == 1) color = vec4(1.0f,1.0f,0.0f,0.25f);
	else color = vec4(0.0f,1.0f,0.0f,0.25f);
	// The mask wraps 3 + 1 back to 0 and closes the outline.
	for(int i = 0; i < 4; i++) visualizer->renderLine3D(points[i],points[(i + 1) & 3],color);
	visualizer->renderQuad3D(points[0],points[1],points[2],points[3],color);
}

WorldPortal *WorldPortal::clone() const {
	return copy(new WorldPortal(width,height));
}

// Sector links are not copied: pointers taken over here would be unknown to the sectors' own
// portal lists. The size comes from the constructor call in clone().
WorldPortal *WorldPortal::copy(WorldPortal *portal) const {
	Node::copy(portal);
	return portal;
}

/*
 */
int WorldPortal::loadWorld(const Xml *xml) {
	// A missing child keeps the current value, and both go through one setSize() call, so the
	// bounds are rebuilt once with the final pair.
	float w = width;
	float h = height;
	if(xml->isChild("width")) w = xml->getChild("width")->getFloatData();
	if(xml->isChild("height")) h = xml->getChild("height")->getFloatData();
	setSize(w,h);
	return Node::loadWorld(xml);
}

int WorldPortal::saveWorld(Xml *xml) const {
	if(width != 1.0f) xml->addChild("width")->setFloatData(width);
	if(height != 1.0f) xml->addChild("height")->setFloatData(height);
	return Node::saveWorld(xml);
}

int WorldPortal::saveState(const Stream &stream) const {
	stream.writeFloat(width);
	stream.writeFloat(height);
	return Node::saveState(stream);
}

int WorldPortal::restoreState(const Stream &stream) {
	// Same order as saveState(): width, then height. The size changes only after both were read.
	float s[2];
	if(stream.readFloatArray(s,2) == 0) {
		Log::error("WorldPortal::restoreState(): can't read size\n");
		return 0;
	}
	setSize(s[0],s[1]);
	return Node::restoreState(stream);
}
