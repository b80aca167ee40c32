/* ObjectMeshDraw: what the mesh objects share when they draw chained
 * surfaces: the gathering of equal surfaces into one instanced call, the
 * instance rows for the shader, and the random vertex choice.
 */

#ifndef __VELMORA_OBJECT_MESH_DRAW_H__
#define __VELMORA_OBJECT_MESH_DRAW_H__

#include "base/Base.h"

class ObjectSurface;

// fixed lookup slots of the mesh shader parameters
enum {
	OBJECT_MESH_SLOT_INSTANCES = 11,
	OBJECT_MESH_SLOT_BONES = 173,
	OBJECT_MESH_SLOT_NUM_BONES = 174,
};

/* Copies the transform rows of the surface and of the chained surfaces after
 * it that share type, geometry, material and surface index into the
 * renderer's instance buffer, at most limit in all. Returns how many, and in
 * after the first chained surface not taken (null at the chain's end).
 */
int ObjectMeshGatherInstances(ObjectSurface *surface,int limit,ObjectSurface *&after);

// sets "s_mesh_instances" to the first count rows of the instance buffer
// when the shader has it, then flushes the states
void ObjectMeshWriteInstances(ObjectSurface *surface,int count);

// the same surfaces: type, geometry, material and surface index
int ObjectMeshSameSurface(const ObjectSurface *a,const ObjectSurface *b);

// a number in [0, num) from the game's generator (0 without a game)
int ObjectMeshRandomInt(int num);

#endif /* __VELMORA_OBJECT_MESH_DRAW_H__ */
