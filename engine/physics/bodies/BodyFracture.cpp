/* BodyFracture: the inner body, breaking and the step.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyRigid.h"
#include "world/World.h"

static FactoryCreator<Body,BodyFracture> body_fracture_creator(Body::BODY_FRACTURE);

/*
 */
BodyFracture::BodyFracture() : Body(TYPE), broken(0), error(0.01f), threshold(1.0f), dummy(nullptr), rigid(nullptr), shape(nullptr) {
	dummy = new ObjectDummy();
	rigid = new BodyRigid(dummy);
	shape = new ShapeConvex(rigid,dummy,-1);
	rigid->setParent(this);
}

BodyFracture::BodyFracture(Object *object) : BodyFracture() {
	setObject(object,1);
}

BodyFracture::~BodyFracture() {
	clear_pieces();
	delete dummy;
}

void BodyFracture::clear_pieces() {
	for(int i = 0; i < pieces.size(); i++) delete pieces[i];
	pieces.clear();
}

void BodyFracture::set_dummy(ObjectDummy *object) {
	delete dummy;
	dummy = object;
	rigid = static_cast<BodyRigid*>(object->getBody());
	shape = static_cast<ShapeConvex*>(rigid->getShape(0));
	rigid->setParent(this);
	if(broken) dummy->setEnabled(0);
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

void BodyFracture::setBroken(int b) {
	broken = (b != 0);
	if(broken) dummy->setEnabled(0);
	else {
		dummy->setEnabled(isEnabled());
		clear_pieces();
	}
	show_object();
}

void BodyFracture::show_object() {
	Object *object = getObject();
	if(object == nullptr) return;
	for(int i = 0; i < object->getNumSurfaces(); i++) object->setEnabled(!broken,i);
}

void BodyFracture::setError(float e) {
	error = (e > 0.0f) ? e : 0.0f;
	update_object();
}

void BodyFracture::setThreshold(float t) {
	threshold = (t > 0.0f) ? t : 0.0f;
}

float BodyFracture::getDensity() const {
	float volume = shape->getVolume();
	return (volume > 0.0f) ? shape->getMass() / volume : 0.0f;
}

/******************************************************************************\
*
* Pieces
*
\******************************************************************************/

int BodyFracture::isChild(const Body *body) const {
	if(body == nullptr) return 0;
	for(int i = 0; i < pieces.size(); i++) {
		if(pieces[i]->getBody() == body) return 1;
	}
	return 0;
}

int BodyFracture::findChild(const char *name) const {
	if(name == nullptr) return -1;
	for(int i = 0; i < pieces.size(); i++) {
		const Body *body = pieces[i]->getBody();
		if(body && strcmp(body->getName(),name) == 0) return i;
	}
	return -1;
}

Body *BodyFracture::getChild(int num) const {
	return (num >= 0 && num < pieces.size()) ? pieces[num]->getBody() : nullptr;
}

/******************************************************************************\
*
* Object, step, transform
*
\******************************************************************************/

void BodyFracture::update_object() {
	Object *object = getObject();
	if(object == nullptr) return;
	if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		// the hull over the triangles of the enabled surfaces
		const ObjectMeshDynamic *mesh = static_cast<const ObjectMeshDynamic*>(object);
		Vector<vec3> points;
		int num_vertex = mesh->getNumVertex();
		int num_indices = mesh->getNumIndices();
		for(int s = 0; s < mesh->getNumSurfaces(); s++) {
			if(mesh->isEnabled(s) == 0) continue;
			for(int t = mesh->getSurfaceBegin(s); t < mesh->getSurfaceEnd(s); t++) {
				for(int k = 0; k < 3; k++) {
					int i = t * 3 + k;
					if(i < 0 || i >= num_indices) continue;
					int index = mesh->getIndex(i);
					if(index < num_vertex) points.append(mesh->getVertex(index));
				}
			}
		}
		if(points.size()) shape->setVertex(points.get(),points.size(),error);
		else shape->clear();
		rigid->updateShapes();
		return;
	}
	Log::error("BodyFracture::update_object(): can't set %s to %s\n",getTypeName(),object->getTypeName());
	setObject(nullptr,0);
	object->setBody(nullptr,1);
}

void BodyFracture::update_enabled() {
	int enabled = isEnabled();
	if(broken == 0) dummy->setEnabled(enabled);
	for(int i = 0; i < pieces.size(); i++) pieces[i]->setEnabled(enabled);
}

void BodyFracture::update_transform(int mode) {
	if(engine.world && engine.world->isLoaded() == 0) return;
	if(mode == 1) rigid->setPreserveTransform(transform);
	else if(mode == 2) rigid->setVelocityTransform(transform);
	else rigid->setTransform(transform);
	Body::update_transform(mode);
}

void BodyFracture::update_shapes() {
	while(getNumShapes()) {
		Shape *s = getShape(getNumShapes() - 1);
		Log::error("BodyFracture::update_shapes(): can't create shape\n");
		removeShape(s);
		delete s;
	}
}

void BodyFracture::integrate(float ifps) {
	transform = rigid->getTransform();
}

void BodyFracture::flush(float time) {
	if(getObject() == nullptr) return;
	if(time <= 1e-6f) {
		write_object_transform(rigid->getTransform());
		return;
	}
	quat q = rigid->getPredictedOrientation(time);
	vec3 p = rigid->getPredictedPosition(q,time);
	write_object_transform(mat4(q,p));
}
