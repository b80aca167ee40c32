/* BodyCloth: the refill of the object's mesh.
 */

#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyCloth.h"

/*
 */
BodyCloth::BodyCloth() : Body(TYPE), changed(0), num_updates(0) {
	
}

BodyCloth::~BodyCloth() {
	
}

void BodyCloth::updateMesh() {
	Object *object = getObject();
	if(changed == 0 || isEnabled() == 0 || object == 0 || object->getType() != Node::OBJECT_MESH_DYNAMIC) return;
	ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object);
	mesh->getMeshUnique(1);
	mesh->updateSurfaces();
	mesh->updateBounds();
	mesh->flush();
	changed = 0;
	num_updates++;
}
