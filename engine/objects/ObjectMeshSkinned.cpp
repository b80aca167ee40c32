/* ObjectMeshSkinned: the owned skinned mesh and its bones.
 */

#include "objects/ObjectMeshSkinned.h"
#include "mesh/MeshSkinned.h"

ObjectMeshSkinned::ObjectMeshSkinned() : Object(OBJECT_MESH_SKINNED), mesh(new MeshSkinned()), instance(-1) {
	
}

ObjectMeshSkinned::ObjectMeshSkinned(const char *name) : Object(OBJECT_MESH_SKINNED), mesh(new MeshSkinned(name)), instance(-1) {
	
}

ObjectMeshSkinned::~ObjectMeshSkinned() {
	delete mesh;
}

/* The animation instance is made at the first pose query, so that it is
 * sized for the bones the mesh has by then.
 */
MeshSkinned *ObjectMeshSkinned::getMesh() const {
	if(instance != -1) mesh->setInstance(instance);
	return mesh;
}

int ObjectMeshSkinned::findBone(const char *name) const {
	return mesh->findBone(name ? name : "");
}

mat4 ObjectMeshSkinned::getBoneTransform(int bone) const {
	if(instance == -1) instance = mesh->addInstance();
	return getMesh()->getBoneTransform(bone);
}
