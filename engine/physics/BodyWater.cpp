/* BodyWater: the refill of the object's mesh.
 */

#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyWater.h"

/*
 */
BodyWater::BodyWater() : Body(TYPE), changed(0), num_updates(0) {
	
}

BodyWater::~BodyWater() {
	
}

void BodyWater::updateMesh() {
	Object *object = getObject();
	// A failed test leaves changed set, so the refill waits for a later call; below, the flag is
	// cleared only after the flush.
	if(changed == 0 || isEnabled() == 0 || object == 0 || object->getType() != Node::OBJECT_MESH_DYNAMIC) return;
	ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object);
	mesh->getMeshUnique(1);
	mesh->updateSurfaces();
	mesh->updateBounds();
	mesh->flush();
	changed = 0;
	num_updates++;
}
