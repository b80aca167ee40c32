/* EditorMesh: a set of nodes written as one world-space static mesh file,
 * and a mesh object made from a mesh file.
 */

#ifndef __VELMORA_EDITOR_MESH_H__
#define __VELMORA_EDITOR_MESH_H__

#include "base/Base.h"
#include "base/Vector.h"

class Node;
class Object;

/*
 */
class VELMORA_API EditorMesh {
	public:
		EditorMesh();
		virtual ~EditorMesh();
		
		// the enabled surfaces of the mesh objects among the nodes, in world
		// space and the current pose; null entries are skipped
		int save(const char *name,const Vector<Node*> &nodes);
		// a new static or skinned mesh object chosen by the name, or null
		Object *load(const char *name);
};

#endif /* __VELMORA_EDITOR_MESH_H__ */
