/* ObjectMeshSkinned: an object drawn from an animated skinned mesh.
 *
 * For now the least that bone followers need: the mesh it owns, bone lookup
 * by name and the bone's current transform in the object's space.
 */

#ifndef __VELMORA_OBJECT_MESH_SKINNED_H__
#define __VELMORA_OBJECT_MESH_SKINNED_H__

#include "objects/Object.h"

class MeshSkinned;

/*
 */
class VELMORA_API ObjectMeshSkinned : public Object {
	public:
		ObjectMeshSkinned();
		// the mesh loads from the file; a failed load leaves an empty mesh
		explicit ObjectMeshSkinned(const char *name);
		virtual ~ObjectMeshSkinned();
		
		// the mesh with the object's animation instance selected
		MeshSkinned *getMesh() const;
		int getInstance() const { return instance; }
		
		// -1 when the mesh has no such bone
		int findBone(const char *name) const;
		mat4 getBoneTransform(int bone) const;
		
	private:
		MeshSkinned *mesh;
		mutable int instance;
};

#endif /* __VELMORA_OBJECT_MESH_SKINNED_H__ */
