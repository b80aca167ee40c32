/* ObjectTerrain: an object over a terrain's height grid.
 *
 * For now the least that collisions need: the terrain it owns, whose grid
 * lies in the object's space with its origin at the object's origin.
 */

#ifndef __VELMORA_OBJECT_TERRAIN_H__
#define __VELMORA_OBJECT_TERRAIN_H__

#include "objects/Object.h"

class Terrain;

/*
 */
class VELMORA_API ObjectTerrain : public Object {
	public:
		ObjectTerrain();
		virtual ~ObjectTerrain();
		
		Terrain *getTerrain() const { return terrain; }
		
	private:
		Terrain *terrain;
};

#endif /* __VELMORA_OBJECT_TERRAIN_H__ */
