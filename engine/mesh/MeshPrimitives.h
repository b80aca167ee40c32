/* Generated surfaces: a sphere, a dodecahedron and a box, each welded,
 * with tangents and in vertex-cache order.
 */

#ifndef __VELMORA_MESH_PRIMITIVES_H__
#define __VELMORA_MESH_PRIMITIVES_H__

#include "math/MathLib.h"

class Mesh;

// stacks of at least two and slices of at least one give a visible sphere
void MeshCreateSphereSurface(Mesh *mesh,float radius,int stacks,int slices);
void MeshCreateDodecahedronSurface(Mesh *mesh,float radius);
// size holds the full extents
void MeshCreateBoxSurface(Mesh *mesh,const vec3 &size);

#endif /* __VELMORA_MESH_PRIMITIVES_H__ */
