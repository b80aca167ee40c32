/* ObjectTerrain: the owned terrain.
 */

#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"

ObjectTerrain::ObjectTerrain() : Object(OBJECT_TERRAIN), terrain(new Terrain()) {
	
}

ObjectTerrain::~ObjectTerrain() {
	delete terrain;
}
