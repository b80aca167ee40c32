/* ObjectParticles: a particle system in the scene graph (node type 28).
 *
 * Owns the system (made by the render back end) and its ParticlesWorld. Adds
 * the emitter transform, the per-frame step, persistence, drawing and the
 * driving of children: sparks and decals at contacts, child emitters riding
 * on particles and switched with this one's emitter. The step may run on a
 * job thread; whatever it does to children waits for flush, which the world
 * calls on the main thread under its lock.
 *
 *   ObjectParticles.cpp        construction, update, children, drawing
 *   ObjectParticlesFile.cpp    world elements and states
 *   ParticlesWorld.cpp         the world queries of the system
 */

#ifndef __VELMORA_OBJECT_PARTICLES_H__
#define __VELMORA_OBJECT_PARTICLES_H__

#include "objects/Object.h"
#include "render/RenderManager.h"
#include "terrain/Particles.h"

// Wraps a particle system as a scene object whose parameter calls are forwarded to the system. A
// frame has two halves: update steps the system and marks the children as pending, then flush lets
// the world object finish and passes contacts and particle positions on to the children. The
// contacts and particles must stay readable between the two, as flush takes them from the system
// itself. Transform changes reach the emitter through update_transform, and bounds, sorting and
// drawing read the system's present state.
class ParticlesWorld;

/*
 */
class VELMORA_API ObjectParticles : public Object {
	public:
		// Falls back to a NULLParticles when there is no render manager or it returns null, so the
		// forwarding calls below need no null test. The system gets a seed from the game if one
		// exists, and its world last.
		ObjectParticles();
		// Detaches the world from the system before deleting it. The system is a member and goes
		// only after the destructor body, so it would otherwise hold a dangling pointer for a
		// while.
		~ObjectParticles() override;
		
		// Builds a new object and fills it through copy.
		Node *clone() const override;
		// Copies parameters through the public calls, not the live particles. Forces and
		// deflectors are appended at the index that the add call returns, so those already in dest
		// stay: 2 copied onto 1 make 3.
		ObjectParticles *copy(ObjectParticles *dest) const;
		
		Particles *getParticles() const { return particles.get(); }
		// Deleted with this object, so don't keep the pointer longer than that.
		ParticlesWorld *getParticlesWorld() const { return world; }
		
		// parameters, forwarded to the system
		void setParticlesType(int type) { particles->setType(type); }
		int getParticlesType() const { return particles->getType(); }
		void setWarming(int w) { particles->setWarming(w); }
		int getWarming() const { return particles->getWarming(); }
		void setDepthSort(int s) { particles->setDepthSort(s); }
		int getDepthSort() const { return particles->getDepthSort(); }
		void setVariationX(int v) { particles->setVariationX(v); }
		int getVariationX() const { return particles->getVariationX(); }
		void setVariationY(int v) { particles->setVariationY(v); }
		int getVariationY() const { return particles->getVariationY(); }
		void setIntersection(int i) { particles->setIntersection(i); }
		// Hides the base overloads of the same name, which the using line restores; getCollision
		// below is treated the same way.
		int getIntersection() const { return particles->getIntersection(); }
		using Object::getIntersection;
		void setCollision(int c) { particles->setCollision(c); }
		int getCollision() const { return particles->getCollision(); }
		using Object::getCollision;
		void setClipping(int c) { particles->setClipping(c); }
		int getClipping() const { return particles->getClipping(); }
		void setSpawnRate(float r) { particles->setSpawnRate(r); }
		float getSpawnRate() const { return particles->getSpawnRate(); }
		void setSpawnScale(float s) { particles->setSpawnScale(s); }
		float getSpawnScale() const { return particles->getSpawnScale(); }
		void setSpawnThreshold(float t) { particles->setSpawnThreshold(t); }
		float getSpawnThreshold() const { return particles->getSpawnThreshold(); }
		// The system calls this the world mask, and the mass below the world mass.
		void setPhysicalMask(int m) { particles->setWorldMask(m); }
		int getPhysicalMask() const { return particles->getWorldMask(); }
		void setPhysicalMass(float m) { particles->setWorldMass(m); }
		float getPhysicalMass() const { return particles->getWorldMass(); }
		void setLengthStretch(float s) { particles->setLengthStretch(s); }
		float getLengthStretch() const { return particles->getLengthStretch(); }
		void setLinearDamping(float d) { particles->setLinearDamping(d); }
		float getLinearDamping() const { return particles->getLinearDamping(); }
		void setAngularDamping(float d) { particles->setAngularDamping(d); }
		float getAngularDamping() const { return particles->getAngularDamping(); }
		void setGrowthDamping(float d) { particles->setGrowthDamping(d); }
		float getGrowthDamping() const { return particles->getGrowthDamping(); }
		void setRestitution(float r) { particles->setRestitution(r); }
		float getRestitution() const { return particles->getRestitution(); }
		void setRoughness(float r) { particles->setRoughness(r); }
		float getRoughness() const { return particles->getRoughness(); }
		void setVisibleDistance(float d) { particles->setVisibleDistance(d); }
		float getVisibleDistance() const { return particles->getVisibleDistance(); }
		void setFadeDistance(float d) { particles->setFadeDistance(d); }
		float getFadeDistance() const { return particles->getFadeDistance(); }
		void setFadeAttenuation(float a) { particles->setFadeAttenuation(a); }
		float getFadeAttenuation() const { return particles->getFadeAttenuation(); }
		
		// Also decides how a parent particle system treats this one. A spark emitter receives the
		// parent's contacts, while a shift emitter is placed on one of the parent's particles.
		void setEmitterType(int type) { particles->setEmitterType(type); }
		int getEmitterType() const { return particles->getEmitterType(); }
		// For a shift emitter under another particle system the parent sets this on each of its
		// child updates, so a value set by hand may not last.
		void setEmitterEnabled(int enabled) { particles->setEmitterEnabled(enabled); }
		int isEmitterEnabled() const { return particles->isEmitterEnabled(); }
		// A value other than 0 also changes getDistance, which then measures to the root of the
		// hierarchy.
		void setEmitterSequence(int s) { particles->setEmitterSequence(s); }
		int getEmitterSequence() const { return particles->getEmitterSequence(); }
		// The visualizer reads x as a sphere's radius, x and y for a cylinder and the whole vector
		// for a box.
		void setEmitterSize(const vec3 &s) { particles->setEmitterSize(s); }
		const vec3 &getEmitterSize() const { return particles->getEmitterSize(); }
		void setEmitterDirection(const vec3 &d) { particles->setEmitterDirection(d); }
		const vec3 &getEmitterDirection() const { return particles->getEmitterDirection(); }
		void setEmitterSpread(const vec3 &s) { particles->setEmitterSpread(s); }
		const vec3 &getEmitterSpread() const { return particles->getEmitterSpread(); }
		// A parent system calls this from flush, once per contact for every enabled spark child: 3
		// contacts and 2 such children make 6 calls.
		void addEmitterSpark(const vec3 &point,const vec3 &normal,const vec3 &velocity) { particles->addEmitterSpark(point,normal,velocity); }
		
		void setDelay(float mean,float spread) { particles->setDelay(mean,spread); }
		float getDelayMean() const { return particles->getDelayMean(); }
		float getDelaySpread() const { return particles->getDelaySpread(); }
		void setPeriod(float mean,float spread) { particles->setPeriod(mean,spread); }
		float getPeriodMean() const { return particles->getPeriodMean(); }
		float getPeriodSpread() const { return particles->getPeriodSpread(); }
		void setDuration(float mean,float spread) { particles->setDuration(mean,spread); }
		float getDurationMean() const { return particles->getDurationMean(); }
		float getDurationSpread() const { return particles->getDurationSpread(); }
		void setLife(float mean,float spread) { particles->setLife(mean,spread); }
		float getLifeMean() const { return particles->getLifeMean(); }
		float getLifeSpread() const { return particles->getLifeSpread(); }
		void setVelocity(float mean,float spread) { particles->setVelocity(mean,spread); }
		float getVelocityMean() const { return particles->getVelocityMean(); }
		float getVelocitySpread() const { return particles->getVelocitySpread(); }
		void setAngle(float mean,float spread) { particles->setAngle(mean,spread); }
		float getAngleMean() const { return particles->getAngleMean(); }
		float getAngleSpread() const { return particles->getAngleSpread(); }
		void setRotation(float mean,float spread) { particles->setRotation(mean,spread); }
		float getRotationMean() const { return particles->getRotationMean(); }
		float getRotationSpread() const { return particles->getRotationSpread(); }
		void setRadius(float mean,float spread) { particles->setRadius(mean,spread); }
		// render also hands this to the shader as s_particles_radius, if the shader has that
		// parameter.
		float getRadiusMean() const { return particles->getRadiusMean(); }
		float getRadiusSpread() const { return particles->getRadiusSpread(); }
		void setGrowth(float mean,float spread) { particles->setGrowth(mean,spread); }
		float getGrowthMean() const { return particles->getGrowthMean(); }
		float getGrowthSpread() const { return particles->getGrowthSpread(); }
		void setGravity(const vec3 &g) { particles->setGravity(g); }
		const vec3 &getGravity() const { return particles->getGravity(); }
		
		// forces and deflectors; indices are the caller's to keep in range
		int addForce() { return particles->addForce(); }
		void removeForce(int num) { particles->removeForce(num); }
		int getNumForces() const { return particles->getNumForces(); }
		// The visualizer multiplies an attached force's transform by this object's world transform
		// and takes a detached one as it stands. Deflectors follow the same rule.
		void setForceAttached(int num,int a) { particles->setForceAttached(num,a); }
		int isForceAttached(int num) const { return particles->isForceAttached(num); }
		void setForceTransform(int num,const mat4 &t) { particles->setForceTransform(num,t); }
		const mat4 &getForceTransform(int num) const { return particles->getForceTransform(num); }
		void setForceRadius(int num,float r) { particles->setForceRadius(num,r); }
		float getForceRadius(int num) const { return particles->getForceRadius(num); }
		void setForceAttenuation(int num,float a) { particles->setForceAttenuation(num,a); }
		float getForceAttenuation(int num) const { return particles->getForceAttenuation(num); }
		// The visualizer draws a value above 0 as blue arrows pointing outward, and 0 or less as
		// red arrows pointing inward.
		void setForceAttractor(int num,float a) { particles->setForceAttractor(num,a); }
		float getForceAttractor(int num) const { return particles->getForceAttractor(num); }
		void setForceRotator(int num,float r) { particles->setForceRotator(num,r); }
		float getForceRotator(int num) const { return particles->getForceRotator(num); }
		
		int addDeflector() { return particles->addDeflector(); }
		void removeDeflector(int num) { particles->removeDeflector(num); }
		int getNumDeflectors() const { return particles->getNumDeflectors(); }
		// Shown by the visualizer as blue for 0, red for 1 and black for other values.
		void setDeflectorType(int num,int t) { particles->setDeflectorType(num,t); }
		int getDeflectorType(int num) const { return particles->getDeflectorType(num); }
		void setDeflectorAttached(int num,int a) { particles->setDeflectorAttached(num,a); }
		int isDeflectorAttached(int num) const { return particles->isDeflectorAttached(num); }
		void setDeflectorTransform(int num,const mat4 &t) { particles->setDeflectorTransform(num,t); }
		const mat4 &getDeflectorTransform(int num) const { return particles->getDeflectorTransform(num); }
		// The visualizer treats x and y as half extents: with unit axes, x = 2 and y = 1 give a 4
		// by 2 rectangle around the position. It ignores z.
		void setDeflectorSize(int num,const vec3 &s) { particles->setDeflectorSize(num,s); }
		const vec3 &getDeflectorSize(int num) const { return particles->getDeflectorSize(num); }
		void setDeflectorRestitution(int num,float r) { particles->setDeflectorRestitution(num,r); }
		float getDeflectorRestitution(int num) const { return particles->getDeflectorRestitution(num); }
		void setDeflectorRoughness(int num,float r) { particles->setDeflectorRoughness(num,r); }
		float getDeflectorRoughness(int num) const { return particles->getDeflectorRoughness(num); }
		
		// the simulation as it stands
		int getNumParticles() const { return particles->getNumParticles(); }
		// Contact indices run from 0 to one less than this. With no contacts, update_children
		// skips sparks and decals but still places the shift emitters.
		int getNumContacts() const { return particles->getNumContacts(); }
		const vec3 &getContactPoint(int num) const { return particles->getContactPoint(num); }
		const vec3 &getContactNormal(int num) const { return particles->getContactNormal(num); }
		// Gives a child decal its direction. The decal is set back from the contact against this
		// velocity by half its radius, so a radius of 2 puts it 1 unit before the point.
		const vec3 &getContactVelocity(int num) const { return particles->getContactVelocity(num); }
		
		// Gives the system the change from the old pose to the new one, then moves the node. The
		// order matters, since the inverse must still be that of the old pose: going from x = 2 to
		// x = 5 yields a shift of 3, while moving first would yield no change at all.
		void setPreserveWorldTransform(const mat4 &transform);
		
		// Node and Object
		void update(float ifps) override;
		// the step of a world job: the camera position was taken on the main
		// thread before the jobs started (getCameraPosition), null without a
		// camera player
		void update(float ifps,const vec3 *camera);
		// Leads to the same step as update. Without a camera, or with lod 0 off, the system isn't
		// stepped and the children aren't marked, but Node::update still runs. The system advances
		// by the game's frame time, 0 without a game, and ifps goes to Node::update.
		void updateJob(float ifps,const vec3 *camera) override { update(ifps,camera); }
		// the camera player's eye: the editor's player, else the game's; 0
		// without one
		static int getCameraPosition(vec3 &camera);
		// Runs the world's flush first, then the children if a step marked them, then the base
		// class. The mark is cleared before the children are updated, so a flush with no new step
		// leaves them alone.
		void flush(float ifps) override;
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		void renderHandler() override;
		// Draws the emitter shape, gravity, forces and deflectors, and does nothing without a
		// visualizer. Emitter types other than sphere, cylinder and box get no shape.
		void renderVisualizer() override;
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int getNumSurfaces() const override { return 1; }
		const char *getSurfaceName(int surface) const override;
		// Ignores both arguments and returns the emitter's sequence.
		int getSequence(const vec3 &camera,int surface) const override;
		// With sequence 0 this measures to the object's own bounds. Otherwise it climbs to the
		// topmost parent and uses its bounds, so systems under one root report equal distances and
		// their sequence can tell them apart.
		float getDistance(const vec3 &camera,int surface) const override;
		// Picks one live particle, the first when there is no game to draw a random number from.
		// The normal comes back as zero. With no particles it returns 0 and leaves the outputs
		// untouched.
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) override;
		int getNumTriangles(int surface) const override { return (surface == 0) ? num_triangles : 0; }
		// The surface index is ignored here and below; both overloads return the bounds of the
		// whole system.
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		int isWorldRender() const override { return 1; }
		// Returns 1 even when there is no renderer, in which case nothing is drawn and the
		// triangle count keeps its old value. The radius parameter is set before flushStates so
		// that it is in place for the draw. A draw call is counted only if triangles came out.
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
	protected:
		// Refreshes the emitter only on enabling, before the base class handles the change.
		void update_enabled() override;
		void update_position() override;
		// The base class goes first. The system then gets the velocity at the object's origin,
		// followed by the world transform.
		void update_transform() override;
		
	private:
		// ParticlesWorld may use the private and protected members here, so check it when changing
		// them.
		friend class ParticlesWorld;
		
		// what the last step asks of the children, done on the main thread
		void update_children();
		
		// Set once in the constructor and never null afterwards.
		RenderPtr<Particles> particles;
		ParticlesWorld *world;
		// Result of the last draw, not of the last step, so it doesn't change while the object
		// isn't rendered.
		int num_triangles;
		// Set by a step and cleared by flush. It is a flag, not a count: two steps before one
		// flush still update the children once. In that update shift emitters take particles in
		// child order, so with 2 particles the third is switched off. A child not within 1e-6 of
		// its particle's old position on each axis is switched off before it is moved, so it
		// doesn't emit across the jump.
		int children_pending;
};

#endif /* __VELMORA_OBJECT_PARTICLES_H__ */
