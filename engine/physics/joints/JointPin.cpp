/* JointPin: collection, the step, skin placement, drawing and records.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointPin.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointPin> joint_pin_creator(Joint::JOINT_PIN);

using namespace joint_common;

// nine digits give every float back exactly
static void set_floats(Xml *x,const float *values,int count) {
	String text;
	for(int i = 0; i < count; i++) text += String::format(i ? " %.9g" : "%.9g",(double)values[i]);
	x->setData(text.get());
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointPin::JointPin() : Joint(JOINT_PIN), size(1.0f,1.0f,1.0f), threshold(0.001f) {
	setWorldAnchor(vec3_zero);
	setSize(vec3(1.0f,1.0f,1.0f));
	setThreshold(0.001f);
}

JointPin::JointPin(Body *b0,Body *b1) : Joint(JOINT_PIN), size(1.0f,1.0f,1.0f), threshold(0.001f) {
	setBody0(b0);
	setBody1(b1);
	setWorldAnchor((b0 && b1) ? get_center_of_mass_0() : vec3_zero);
	setSize(vec3(1.0f,1.0f,1.0f));
	setThreshold(0.001f);
}

JointPin::JointPin(Body *b0,Body *b1,const vec3 &anchor,const vec3 &s) : Joint(JOINT_PIN), size(s), threshold(0.001f) {
	setBody0(b0);
	setBody1(b1);
	setWorldAnchor(anchor);
	setSize(s);
	setThreshold(0.001f);
}

/******************************************************************************\
*
* Settings and collection
*
\******************************************************************************/

void JointPin::setSize(const vec3 &s) {
	size = s;
	update_particles();
}

void JointPin::setThreshold(float t) {
	threshold = (t > 0.0f) ? t : 0.0f;
	update_particles();
}

BodyCloth *JointPin::get_body_cloth() const {
	if(getBody0() == nullptr || getBody1() == nullptr || getBody1()->getType() != Body::BODY_CLOTH) return nullptr;
	return static_cast<BodyCloth*>(getBody1());
}

BodyRagDoll *JointPin::get_body_ragdoll() const {
	if(getBody0() == nullptr || getBody1() == nullptr || getBody0()->getType() != Body::BODY_RAGDOLL) return nullptr;
	return static_cast<BodyRagDoll*>(getBody0());
}

ObjectMeshSkinned *JointPin::get_skinned() const {
	BodyRagDoll *ragdoll = get_body_ragdoll();
	Object *object = ragdoll ? ragdoll->getObject() : nullptr;
	if(object == nullptr || object->getType() != Node::OBJECT_MESH_SKINNED) return nullptr;
	ObjectMeshSkinned *skinned = static_cast<ObjectMeshSkinned*>(object);
	return skinned->getMesh() ? skinned : nullptr;
}

/* A binding read from a file, or kept over a replaced mesh, may name a
 * surface or vertex the skin no longer has: such an entry is skipped.
 */
int JointPin::get_skinned_position(ObjectMeshSkinned *skinned,const Particle &p,vec3 &ret) const {
	MeshSkinned *mesh = skinned->getMesh();
	if(p.surface < 0 || p.surface >= mesh->getNumSurfaces()) return 0;
	if(p.vertex < 0 || p.vertex >= mesh->getNumCoordinateVertex(p.surface)) return 0;
	vec3 v;
	mesh->getCoordinateVertexSurface(v,skinned->getInstance(),p.vertex,p.surface);
	ret = get_transform_0() * v;
	return 1;
}

void JointPin::update_particles() {
	BodyCloth *cloth = get_body_cloth();
	if(cloth == nullptr) return;
	const mat4 &T0 = get_transform_0();
	int num = cloth->getNumParticles();
	for(int i = 0; i < particles.size(); i++) {
		const Particle &p = particles[i];
		if(p.index < 0 || p.index >= num) continue;
		cloth->setParticlePosition(p.index,T0 * p.position);
		cloth->setParticleMass(p.index,p.mass);
	}
	particles.clear();
	
	mat4 iT0 = inverse(T0);
	vec3 half = size * 0.5f;
	vec3 lo = getAnchor0() - half;
	vec3 hi = getAnchor0() + half;
	for(int i = 0; i < num; i++) {
		vec3 p = iT0 * cloth->getParticlePosition(i);
		if(p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) continue;
		Particle e;
		e.index = i;
		e.position = p;
		e.world_position = cloth->getParticlePosition(i);
		e.mass = cloth->getParticleMass(i);
		e.surface = -1;
		e.vertex = -1;
		particles.append(e);
	}
	
	ObjectMeshSkinned *skinned = get_skinned();
	if(skinned == nullptr) return;
	MeshSkinned *mesh = skinned->getMesh();
	int instance = skinned->getInstance();
	for(int i = 0; i < particles.size(); i++) {
		Particle &e = particles[i];
		float best = 1e8f;
		for(int s = 0; s < mesh->getNumSurfaces(); s++) {
			if(skinned->isEnabled(s) == 0) continue;
			const vec3 *positions = mesh->getCoordinateVertexPositions(instance,s);
			int n = mesh->getNumCoordinateVertex(s);
			for(int j = 0; positions && j < n; j++) {
				vec3 d = positions[j] - e.position;
				float d2 = dot(d,d);
				if(d2 < best) {
					best = d2;
					e.surface = s;
					e.vertex = j;
				}
			}
		}
		if(sqrtf(best) > threshold) {
			particles[i] = particles[particles.size() - 1];
			particles.resize(particles.size() - 1);
			i--;
		}
	}
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointPin::accumulate(float ifps) {
	BodyCloth *cloth = get_body_cloth();
	if(cloth == nullptr) return;
	int num = cloth->getNumParticles();
	if(get_body_ragdoll()) {
		ObjectMeshSkinned *skinned = get_skinned();
		if(skinned) follow_skinned(cloth,skinned,1);
		return;
	}
	BodyRigid *rigid = getBodyRigid0();
	int fixed = (rigid == nullptr || rigid->getMass() == 0.0f);
	const mat4 &T0 = get_transform_0();
	for(int i = 0; i < particles.size(); i++) {
		Particle &p = particles[i];
		if(p.index < 0 || p.index >= num) continue;
		p.world_position = T0 * p.position;
		cloth->setParticlePosition(p.index,p.world_position);
		cloth->setParticleMass(p.index,fixed ? 0.0f : p.mass);
		cloth->setParticleVelocity(p.index,rigid ? rigid->getWorldVelocity(p.world_position) : vec3_zero);
		cloth->setParticlePinned(p.index,1);
	}
}

/* The momentum that moved each particle off its place goes to the holder.
 */
void JointPin::integrate(float ifps) {
	BodyCloth *cloth = get_body_cloth();
	if(cloth == nullptr) return;
	int num = cloth->getNumParticles();
	for(int i = 0; i < particles.size(); i++) {
		const Particle &p = particles[i];
		if(p.index >= 0 && p.index < num) cloth->setParticleMass(p.index,p.mass);
	}
	BodyRigid *rigid = getBodyRigid0();
	if(rigid == nullptr || ifps <= 0.0f) return;
	float k = cloth->getMass() / ifps;
	for(int i = 0; i < particles.size(); i++) {
		const Particle &p = particles[i];
		if(p.index < 0 || p.index >= num) continue;
		vec3 impulse = (cloth->getParticlePosition(p.index) - p.world_position) * (cloth->getParticleMass(p.index) * k);
		rigid->addWorldImpulse(p.world_position,impulse);
	}
}

void JointPin::updateMesh() {
	BodyCloth *cloth = get_body_cloth();
	ObjectMeshSkinned *skinned = cloth ? get_skinned() : nullptr;
	if(skinned) follow_skinned(cloth,skinned,0);
}

/* The particles placed on the skinned mesh at rest; pinned ones also lose
 * their mass and are marked.
 */
void JointPin::follow_skinned(BodyCloth *cloth,ObjectMeshSkinned *skinned,int pin) {
	int num = cloth->getNumParticles();
	for(int i = 0; i < particles.size(); i++) {
		Particle &p = particles[i];
		if(p.index < 0 || p.index >= num) continue;
		vec3 w;
		if(get_skinned_position(skinned,p,w) == 0) continue;
		p.world_position = w;
		cloth->setParticlePosition(p.index,w);
		cloth->setParticleVelocity(p.index,vec3_zero);
		if(pin) {
			cloth->setParticleMass(p.index,0.0f);
			cloth->setParticlePinned(p.index,1);
		}
	}
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointPin::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	BodyCloth *cloth = get_body_cloth();
	if(visualizer == nullptr || isEnabled() == 0 || cloth == nullptr) return;
	const mat4 &T0 = get_transform_0();
	visualizer->renderBox(T0 * translate(getAnchor0()),size,color);
	float s = 0.025f * visualizer->getScale(T0 * getAnchor0());
	for(int i = 0; i < particles.size(); i++) {
		int index = particles[i].index;
		if(index >= 0 && index < cloth->getNumParticles()) visualizer->renderPoint3D(cloth->getParticlePosition(index),s,color);
	}
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointPin *JointPin::copy(JointPin *joint) const {
	joint->size = size;
	joint->threshold = threshold;
	joint->particles = particles;
	Joint::copy(joint);
	return joint;
}

int JointPin::loadWorld(const Xml *xml) {
	const Xml *x = nullptr;
	read_vec3(xml,"size",size);
	if((x = find_child(xml,"threshold"))) threshold = x->getFloatData();
	if((x = find_child(xml,"particles")) && x->isChild("indices") && x->isChild("positions") && x->isChild("masses")) {
		int num = x->isArg("num_particles") ? x->getIntArg("num_particles") : -1;
		Vector<int> indices;
		Vector<float> positions;
		Vector<float> masses;
		Vector<int> bindings;
		x->getChild("indices")->getIntArrayData(indices);
		x->getChild("positions")->getFloatArrayData(positions);
		x->getChild("masses")->getFloatArrayData(masses);
		int bound = x->isChild("vertex");
		if(bound) x->getChild("vertex")->getIntArrayData(bindings);
		if(num < 0 || indices.size() != num || positions.size() != num * 3 || masses.size() != num || (bound && bindings.size() != num * 2)) {
			Log::error("JointPin::loadWorld(): bad pin data\n");
			return 0;
		}
		particles.resize(num);
		for(int i = 0; i < num; i++) {
			Particle &p = particles[i];
			p.index = indices[i];
			p.position = vec3(positions[i * 3 + 0],positions[i * 3 + 1],positions[i * 3 + 2]);
			p.world_position = p.position;
			p.mass = masses[i];
			p.surface = bound ? bindings[i * 2 + 0] : -1;
			p.vertex = bound ? bindings[i * 2 + 1] : -1;
		}
	}
	return Joint::loadWorld(xml);
}

int JointPin::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(size.v,3);
	xml->addChild("threshold")->setFloatData(threshold);
	if(particles.size()) {
		Xml *x = xml->addChild("particles");
		x->setIntArg("num_particles",particles.size());
		Vector<int> indices;
		Vector<float> positions;
		Vector<float> masses;
		Vector<int> bindings;
		int bound = 0;
		for(int i = 0; i < particles.size(); i++) {
			const Particle &p = particles[i];
			indices.append(p.index);
			for(int j = 0; j < 3; j++) positions.append(p.position.v[j]);
			masses.append(p.mass);
			bindings.append(p.surface);
			bindings.append(p.vertex);
			if(p.surface != -1 || p.vertex != -1) bound = 1;
		}
		x->addChild("indices")->setIntArrayData(indices);
		set_floats(x->addChild("positions"),positions.get(),positions.size());
		set_floats(x->addChild("masses"),masses.get(),masses.size());
		if(bound) x->addChild("vertex")->setIntArrayData(bindings);
	}
	return Joint::saveWorld(xml);
}

int JointPin::saveState(const Stream &stream) const {
	stream.writeFloatArray(size.v,3);
	stream.writeFloat(threshold);
	stream.writeInt(particles.size());
	for(int i = 0; i < particles.size(); i++) {
		const Particle &p = particles[i];
		stream.writeInt(p.index);
		stream.writeFloatArray(p.position.v,3);
		stream.writeFloat(p.mass);
		stream.writeInt(p.surface);
		stream.writeInt(p.vertex);
	}
	return Joint::saveState(stream);
}

/* Entries are read one by one, so a count the stream does not hold costs
 * nothing before the read fails; nothing is set before all is read.
 */
int JointPin::restoreState(const Stream &stream) {
	vec3 s;
	float t = 0.0f;
	int num = -1;
	Vector<Particle> list;
	int ok = (stream.readFloatArray(s.v,3) && stream.readFloatArray(&t,1) && stream.readIntArray(&num,1) && num >= 0);
	for(int i = 0; ok && i < num; i++) {
		Particle p;
		ok = (stream.readIntArray(&p.index,1) && stream.readFloatArray(p.position.v,3) && stream.readFloatArray(&p.mass,1) &&
			stream.readIntArray(&p.surface,1) && stream.readIntArray(&p.vertex,1));
		p.world_position = p.position;
		if(ok) list.append(p);
	}
	if(ok == 0) {
		Log::error("JointPin::restoreState(): can't read joint\n");
		return 0;
	}
	size = s;
	threshold = t;
	particles = list;
	return Joint::restoreState(stream);
}
