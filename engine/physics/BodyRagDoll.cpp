/* BodyRagDoll: the bones it drives.
 */

#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRagDoll.h"

/*
 */
BodyRagDoll::BodyRagDoll() : Body(TYPE) {
	
}

BodyRagDoll::~BodyRagDoll() {
	
}

// Holds each bone index once: a linear search finds an earlier entry and overwrites its transform.
// The index is stored unchecked.
void BodyRagDoll::setBoneTransform(int bone,const mat4 &transform) {
	for(int i = 0; i < bones.size(); i++) {
		if(bones[i].bone == bone) {
			bones[i].transform = transform;
			return;
		}
	}
	Bone b;
	b.bone = bone;
	b.transform = transform;
	bones.append(b);
}

void BodyRagDoll::updateBones() {
	Object *object = getObject();
	if(isEnabled() == 0 || object == 0 || object->getType() != Node::OBJECT_MESH_SKINNED) return;
	ObjectMeshSkinned *skinned = static_cast<ObjectMeshSkinned*>(object);
	for(int i = 0; i < bones.size(); i++) {
		// The range is tested here, against the current mesh; entries outside it are skipped but
		// stay in the list.
		if(bones[i].bone >= 0 && bones[i].bone < skinned->getNumBones()) skinned->setBoneTransform(bones[i].bone,bones[i].transform);
	}
}
