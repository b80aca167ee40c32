/* World: the spatial index, the visible distance and the removed nodes.
 */

#include "world/World.h"
#include "world/WorldSpatial.h"
#include "world/Node.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "render/Render.h"

/*
 */
static ConsoleVariableClamp<int> world_show_spatial("world_show_spatial","show spatial tree\n0 is not to show spatial tree\n1 is to show spatial tree",0,0,1);

/*
 */
World::World() : distance(100000000.0f) {
	spatial = new WorldSpatial();
}

World::~World() {
	delete spatial;
	spatial = 0;
}

void World::setDistance(float d) {
	distance = d;
}

/*
 */
void World::removeNode(Node *node) {
	removed_nodes.append(node);
	for(int i = 0; i < update_nodes.size(); i++) {
		if(update_nodes[i] == node) {
			update_nodes.remove(i,1);
			i--;
		}
	}
}

int World::isRemovedNode(Node *node) const {
	return removed_nodes.find(node) != removed_nodes.end();
}

void World::addUpdateNode(Node *node) {
	update_nodes.append(node);
}

/*
 */
void World::update() {
	removed_nodes.clear();
	spatial->update();
	if(world_show_spatial.get()) spatial->render();
}

void World::flush() {
	spatial->flush();
}

/*
 */
void World::getRenderDistances(float &light,float &decal,float &object,float &clutter) {
	Render *render = engine.render;
	if(render == 0) return;
	light = render->getLightDistance();
	decal = render->getDecalDistance();
	object = render->getObjectDistance();
	clutter = render->getClutterDistance();
}
