/* PhysicalWind: settings, depth, drag, drawing and persistence.
 */

#include <math.h>

#include "physics/fields/PhysicalWind.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/shapes/Shape.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Mat3.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Node,PhysicalWind> physical_wind_creator(Node::PHYSICAL_WIND);

namespace {

vec3 max_zero(const vec3 &v) {
	return vec3(v.x > 0.0f ? v.x : 0.0f,v.y > 0.0f ? v.y : 0.0f,v.z > 0.0f ? v.z : 0.0f);
}

// NaN goes to 0 with the negatives
float clamp_zero(float v) {
	return (v > 0.0f) ? v : 0.0f;
}

}

/*
 */
PhysicalWind::PhysicalWind() : Physical(PHYSICAL_WIND) {
	init(vec3(1.0f));
}

PhysicalWind::PhysicalWind(const vec3 &size) : Physical(PHYSICAL_WIND) {
	init(size);
}

PhysicalWind::~PhysicalWind() {
	
}

void PhysicalWind::init(const vec3 &size) {
	box.size = vec3(0.0f);
	setSize(size);
	threshold = vec3(0.0f);
	velocity = vec3(0.0f);
	linear_damping = 0.0f;
	angular_damping = 0.0f;
}

/*
 */
void PhysicalWind::setSize(const vec3 &size) {
	box.size = max_zero(size);
	update_transform();
}

void PhysicalWind::setThreshold(const vec3 &t) {
	threshold = max_zero(t);
}

void PhysicalWind::setLinearDamping(float damping) {
	linear_damping = clamp_zero(damping);
}

void PhysicalWind::setAngularDamping(float damping) {
	angular_damping = clamp_zero(damping);
}

void PhysicalWind::update_transform() {
	box.update(getWorldTransform());
	update_world_position();
}

/*
 */
float PhysicalWind::inside(const vec3 &point) const {
	float ret = 1.0f;
	for(int i = 0; i < 6; i++) {
		float e = PhysicalBox::distance(box.planes[i],point);
		if(!(e >= 0.0f)) return 0.0f;
		float t = threshold[i >> 1];
		if(t > 1e-6f && e / t < ret) ret = e / t;
	}
	return ret;
}

/*
 */
void PhysicalWind::update(Body *body,float ifps) {
	if(acts_on(body) == 0) return;
	vec3 flow = mat3(getWorldTransform()) * velocity;
	if(body->getType() == Body::BODY_CLOTH) {
		BodyCloth *cloth = static_cast<BodyCloth*>(body);
		for(int i = 0; i < cloth->getNumTriangles(); i++) {
			float k = 0.0f;
			for(int j = 0; j < 3; j++) k += inside(cloth->getParticlePosition(cloth->getTriangleParticle(i,j)));
			if(k < 1e-6f) continue;
			cloth_drag(cloth,i,flow,linear_damping,k,ifps);
		}
		return;
	}
	if(body->getType() != Body::BODY_RIGID) return;
	BodyRigid *rigid = static_cast<BodyRigid*>(body);
	Drag drag = { vec3(0.0f), vec3(0.0f) };
	for(int i = 0; i < rigid->getNumShapes(); i++) {
		const Shape *shape = rigid->getShape(i);
		if(shape == nullptr || shape->isEnabled() == 0) continue;
		vec3 center;
		mul(center,shape->getTransform(),shape->getCenterOfMass());
		float k = inside(center);
		if(k < 1e-6f) continue;
		shape_drag(rigid,shape,flow,k * linear_damping,k * angular_damping * 0.5f,drag);
	}
	apply_drag(rigid,flow,drag,ifps);
}

/*
 */
void PhysicalWind::renderHandler() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(0.0f,0.0f,1.0f,1.0f));
}

void PhysicalWind::renderVisualizer() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderSolidBox(getWorldTransform(),box.size,vec4(0.0f,0.0f,1.0f,0.25f));
}

Node *PhysicalWind::clone() const {
	return copy(new PhysicalWind(box.size));
}

PhysicalWind *PhysicalWind::copy(PhysicalWind *wind) const {
	wind->threshold = threshold;
	wind->velocity = velocity;
	wind->linear_damping = linear_damping;
	wind->angular_damping = angular_damping;
	Physical::copy(wind);
	return wind;
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

/* The size always goes through its setter, so the planes follow the current
 * transform even without a "size" child.
 */
int PhysicalWind::loadWorld(const Xml *xml) {
	vec3 s = box.size;
	if(xml->isChild("size")) {
		vec3 v = s;
		if(xml->getChild("size")->getFloatArrayData(&v.x,3)) s = v;
	}
	setSize(s);
	if(xml->isChild("threshold")) {
		vec3 v = threshold;
		if(xml->getChild("threshold")->getFloatArrayData(&v.x,3)) threshold = v;
	}
	if(xml->isChild("velocity")) {
		vec3 v = velocity;
		if(xml->getChild("velocity")->getFloatArrayData(&v.x,3)) velocity = v;
	}
	if(xml->isChild("linear_damping")) setLinearDamping(xml->getChild("linear_damping")->getFloatData());
	if(xml->isChild("angular_damping")) setAngularDamping(xml->getChild("angular_damping")->getFloatData());
	int ret = Physical::loadWorld(xml);
	update_transform();
	return ret;
}

int PhysicalWind::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&box.size.x,3);
	xml->addChild("threshold")->setFloatArrayData(&threshold.x,3);
	xml->addChild("velocity")->setFloatArrayData(&velocity.x,3);
	xml->addChild("linear_damping")->setFloatData(linear_damping);
	xml->addChild("angular_damping")->setFloatData(angular_damping);
	return Physical::saveWorld(xml);
}

int PhysicalWind::saveState(const Stream &stream) const {
	stream.writeFloatArray(&box.size.x,3);
	stream.writeFloatArray(&threshold.x,3);
	stream.writeFloatArray(&velocity.x,3);
	stream.writeFloatArray(&linear_damping,1);
	stream.writeFloatArray(&angular_damping,1);
	return Physical::saveState(stream);
}

int PhysicalWind::restoreState(const Stream &stream) {
	float v[11];
	if(stream.readFloatArray(v,11) == 0) {
		Log::error("PhysicalWind::restoreState(): can't read wind\n");
		return 0;
	}
	setSize(vec3(v[0],v[1],v[2]));
	threshold = vec3(v[3],v[4],v[5]);
	velocity = vec3(v[6],v[7],v[8]);
	setLinearDamping(v[9]);
	setAngularDamping(v[10]);
	return Physical::restoreState(stream);
}
