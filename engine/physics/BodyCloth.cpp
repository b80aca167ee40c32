/* BodyCloth: the refill of the object's mesh, particles and triangles.
 */

#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyCloth.h"
#include "physics/Physical.h"

/*
 */
BodyCloth::BodyCloth() : Body(TYPE), changed(0), num_updates(0), mass(1.0f) {
	
}

BodyCloth::~BodyCloth() {
	
}

void BodyCloth::updateMesh() {
	Object *object = getObject();
	// An early return leaves changed set, so a refill wanted while the body is disabled or has no
	// object happens on a later call. The type test is what makes the cast below valid.
	if(changed == 0 || isEnabled() == 0 || object == 0 || object->getType() != Node::OBJECT_MESH_DYNAMIC) return;
	ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic*>(object);
	mesh->getMeshUnique(1);
	mesh->updateSurfaces();
	mesh->updateBounds();
	mesh->flush();
	changed = 0;
	num_updates++;
}

/*
 */
void BodyCloth::setMass(float m) {
	// Negative and NaN masses both fail the comparison and are stored as 0.
	mass = (m > 0.0f) ? m : 0.0f;
}

// Returns the new particle's index, which holds until clearParticles() because particles are never
// removed singly. A negative imass is stored as 0.
int BodyCloth::addParticle(const vec3 &position,float imass) {
	Particle p;
	p.position = position;
	p.velocity = vec3(0.0f);
	p.imass = (imass > 0.0f) ? imass : 0.0f;
	p.force = vec3(0.0f);
	p.impulse = vec3(0.0f);
	particles.append(p);
	return particles.size() - 1;
}

void BodyCloth::clearParticles() {
	particles.clear();
	// Triangles hold indexes into particles, so they must go too, or they would name particles
	// that no longer exist.
	triangles.clear();
}

// The range check behind the particle accessors and addTriangle(). The pointer aims into the
// array, so don't keep it across addParticle() or clearParticles().
const BodyCloth::Particle *BodyCloth::get_particle(int num) const {
	if(num < 0 || num >= particles.size()) return 0;
	return &particles[num];
}

vec3 BodyCloth::getParticlePosition(int num) const {
	const Particle *p = get_particle(num);
	return (p) ? p->position : vec3(0.0f);
}

void BodyCloth::setParticleVelocity(int num,const vec3 &velocity) {
	if(get_particle(num)) particles[num].velocity = velocity;
}

vec3 BodyCloth::getParticleVelocity(int num) const {
	const Particle *p = get_particle(num);
	return (p) ? p->velocity : vec3(0.0f);
}

float BodyCloth::getParticleIMass(int num) const {
	const Particle *p = get_particle(num);
	return (p) ? p->imass : 0.0f;
}

void BodyCloth::addParticleForce(int num,const vec3 &force) {
	if(get_particle(num)) particles[num].force += force;
}

vec3 BodyCloth::getParticleForce(int num) const {
	const Particle *p = get_particle(num);
	return (p) ? p->force : vec3(0.0f);
}

void BodyCloth::addParticleImpulse(int num,const vec3 &impulse) {
	if(get_particle(num)) particles[num].impulse += impulse;
}

vec3 BodyCloth::getParticleImpulse(int num) const {
	const Particle *p = get_particle(num);
	return (p) ? p->impulse : vec3(0.0f);
}

int BodyCloth::addTriangle(int p0,int p1,int p2) {
	// All three indexes are checked before the first append, so the list length stays a multiple
	// of three.
	if(get_particle(p0) == 0 || get_particle(p1) == 0 || get_particle(p2) == 0) return -1;
	triangles.append(p0);
	triangles.append(p1);
	triangles.append(p2);
	return getNumTriangles() - 1;
}

int BodyCloth::getTriangleParticle(int triangle,int corner) const {
	if(triangle < 0 || triangle >= getNumTriangles() || corner < 0 || corner > 2) return -1;
	// Triangle 2, corner 1 reads entry 2 * 3 + 1 = 7.
	return triangles[triangle * 3 + corner];
}

/* The bounds around the particles, then the fields meeting them.
 */
void BodyCloth::update(float ifps) {
	// Without particles the box would stay empty, so the previous world bounds are kept and the
	// fields are skipped.
	if(particles.size() == 0) return;
	BoundBox box;
	box.clear();
	for(int i = 0; i < particles.size(); i++) box.expand(particles[i].position);
	BoundSphere sphere;
	sphere.set(box);
	setWorldBounds(box,sphere);
	Physical::updateBody(this,ifps);
}
