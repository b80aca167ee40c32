/* Particles: the data of one particle system and its processor step.
 *
 * Keeps the emission and simulation parameters, the live particles, the own
 * point forces and deflectors, the queued sparks and the contacts found while
 * moving the particles. Everything it needs from the scene it asks through
 * ParticlesWorldBase. Render back ends derive from it and supply destroy and
 * render; update and the rest stay here.
 *
 *   Particles.cpp          parameters, forces, deflectors, state
 *   ParticlesEmit.cpp      schedule and spawning
 *   ParticlesUpdate.cpp    sub-steps, deflectors, world contacts, bounds
 *
 * A system is used by one thread at a time; it has no lock.
 */

#ifndef __VELMORA_PARTICLES_H__
#define __VELMORA_PARTICLES_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Mat4.h"
#include "math/Random.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

// Simulates particles in sub-steps of at most 0.04 seconds, then resolves contacts once over the
// whole frame's path. In a sub-step, update runs the schedule, spawns, applies own forces, then
// world fields and forces, and moves the survivors into the second particle list. Deflectors,
// scene intersections and sphere collisions follow in that order, before the length end points and
// the bounds are refreshed. Bounds carry over: distance fading and the world queries use those of
// the update before. The vertex builders read the finished particles, so they belong after update.
class Stream;

/* The scene as a particle system sees it.
 */
class ParticlesWorldBase {
	public:
		
		// A box in its own space: a particle's position goes through itransform and must lie
		// within half_size on all three axes. The particle's velocity is then blended towards the
		// field's by radius² x damping x pi x step / world_mass, capped at 1 so that it cannot
		// overshoot.
		struct Field {
			mat4 itransform;
			vec3 half_size;
			vec3 velocity;
			float damping;
		};
		
		// The weight at distance r is (1 - r x iradius) to the power attenuation, and zero beyond
		// the radius. With iradius 0.25, attenuation 2 and r = 2 it is 0.25. A positive attractor
		// pushes away from position, because it scales the vector from the force to the particle.
		struct Force {
			vec3 position;
			vec3 axis;
			float iradius;
			float attenuation;
			float attractor;
			float rotator;
		};
		
		// The restitution here is multiplied by the system's own. Only the collision pass reads
		// time and depth, to move the particle out, and only the intersection pass reads
		// roughness.
		struct Contact {
			vec3 point;
			vec3 normal;
			float time;
			float depth;
			float restitution;
			float roughness;
		};
		
		virtual ~ParticlesWorldBase() { }
		
		// Called in each sub-step with whether the emitter is emitting, so one frame may pass both
		// values.
		virtual int setEmitterEnabled(int enabled) = 0;
		virtual int getFields(const BoundBox &bounds,int mask,Vector<Field> &fields) = 0;
		virtual int getForces(const BoundBox &bounds,int mask,Vector<Force> &forces) = 0;
		// Returns 0 for no hit. It gets the path of the whole frame, and a hit whose normal the
		// particle is not moving against is ignored.
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,Contact &contact) = 0;
		// The list is emptied before the call, and 0 means no contact. ifps is the caller's frame
		// time, even when warming simulates longer.
		virtual int getCollision(const vec3 &position,const vec3 &velocity,float radius,Vector<Contact> &contacts,float ifps) = 0;
		// A return of 0 skips that particle. The velocity is compared with the spawn threshold and
		// added to the new particle's own.
		virtual int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity) = 0;
};

/*
 */
class Particles {
	public:
		
		enum {
			TYPE_BILLBOARD = 0,
			TYPE_FLAT,
			TYPE_POINT,
			TYPE_LENGTH,
			TYPE_RANDOM,
			TYPE_CHAIN,
		};
		
		// The order matters: spawn_particles treats everything up to EMITTER_BOX as a shape placed
		// by the emitter transform. A new local shape has to go before the entries that supply
		// their own positions.
		enum {
			EMITTER_POINT = 0,
			EMITTER_SPHERE,
			EMITTER_CYLINDER,
			EMITTER_BOX,
			EMITTER_RANDOM,
			EMITTER_SPARK,
			EMITTER_SHIFT,
		};
		
		// A reflector records a contact and bounces the particle, or removes it when clipping is
		// set. A clipper removes it without a contact.
		enum {
			DEFLECTOR_REFLECTOR = 0,
			DEFLECTOR_CLIPPER,
		};
		
		struct Particle {
			vec3 position;
			// Set once at the start of update and at spawn, not at each sub-step, so the deflector
			// and intersection tests cover the whole frame's path.
			vec3 old_position;
			// Meaning depends on the type: the emitter's first axis times the square root of 2 for
			// flat, a normal direction for random, the far end point for length, otherwise zero.
			vec3 parameter;
			vec3 velocity;
			vec3 emitter_velocity;
			float angle;
			float rotation;
			float radius;
			float growth;
			// seconds left, counted down by every sub-step: double for long lives
			double life;
			// One over the life at spawn, so life x ilife falls from 1 to 0 whatever the length of
			// the life.
			float ilife;
			int variation;
		};
		
		// Position, axis and iradius are derived from transform and radius in every sub-step, so
		// writing them directly has no lasting effect. The radius must not be zero, because it is
		// divided by.
		struct Force {
			int attached;
			mat4 transform;
			vec3 position;
			vec3 axis;
			float radius;
			float iradius;
			float attenuation;
			float attractor;
			float rotator;
		};
		
		// The plane passes through the transform's origin with its third axis as the normal, and
		// only particles moving against that normal are stopped. An attached one is placed
		// relative to the emitter.
		struct Deflector {
			int type;
			int attached;
			mat4 transform;
			vec3 size;
			float restitution;
			float roughness;
		};
		
		// Becomes a temporary emitter frame with the normal as its third axis, so the emitter
		// direction is taken relative to the surface that was hit.
		struct Spark {
			vec3 point;
			vec3 normal;
			vec3 velocity;
		};
		
		// The velocity is the one before the bounce.
		struct Contact {
			vec3 point;
			vec3 normal;
			vec3 velocity;
		};
		
		struct Distance {
			float distance;
			int index;
		};
		
		// the packed vertex of the render-vertex builders
		struct RenderVertex {
			float xyz[3];
			unsigned char texcoord[2];
			unsigned short age;
		};
		
		Particles();
		virtual ~Particles();
		
		// A frame of 0.1 seconds runs as 0.04, 0.04 and 0.02; a frame of zero still runs one
		// sub-step of no length. The first update simulates a full life more when warming is set.
		virtual void update(const vec3 &camera,float ifps);
		virtual void destroy() = 0;
		virtual int render(const mat4 &modelview,const vec3 &camera) = 0;
		virtual int getMemoryUsage() const;
		
		// four vertices a live particle, by the current type
		void create_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_billboard_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_flat_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_point_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_length_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_random_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		virtual void create_chain_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera);
		// fills the distances, farthest first
		void sort_particles(const vec3 &camera);
		const Vector<Distance> &getDistances() const { return distances; }
		// sorts by decreasing distance; any length, no recursion
		static void sort_distances(Distance *d,int count);
		
		// world and random generator
		void setWorld(ParticlesWorldBase *world);
		ParticlesWorldBase *getWorld() const;
		void setSeed(unsigned int seed);
		unsigned int getSeed() const;
		
		void clear();
		void setTransform(const mat4 &m);
		
		// parameters
		void setType(int type);
		int getType() const { return type; }
		void setWarming(int w) { warming = w; }
		int getWarming() const { return warming; }
		void setDepthSort(int s) { depth_sort = s; }
		int getDepthSort() const { return depth_sort; }
		void setVariationX(int v) { variation_x = v; }
		int getVariationX() const { return variation_x; }
		void setVariationY(int v) { variation_y = v; }
		int getVariationY() const { return variation_y; }
		void setIntersection(int i) { intersection = i; }
		int getIntersection() const { return intersection; }
		void setCollision(int c) { collision = c; }
		int getCollision() const { return collision; }
		void setClipping(int c) { clipping = c; }
		int getClipping() const { return clipping; }
		void setSpawnRate(float rate);
		float getSpawnRate() const { return spawn_rate; }
		void setSpawnScale(float scale);
		float getSpawnScale() const { return spawn_scale; }
		void setSpawnThreshold(float threshold);
		float getSpawnThreshold() const { return spawn_threshold; }
		void setWorldMask(int mask) { world_mask = mask; }
		int getWorldMask() const { return world_mask; }
		void setWorldMass(float mass);
		float getWorldMass() const { return world_mass; }
		void setLengthStretch(float stretch);
		float getLengthStretch() const { return length_stretch; }
		void setLinearDamping(float damping);
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		void setGrowthDamping(float damping);
		float getGrowthDamping() const { return growth_damping; }
		void setRestitution(float r);
		float getRestitution() const { return restitution; }
		void setRoughness(float r);
		float getRoughness() const { return roughness; }
		void setVisibleDistance(float d);
		float getVisibleDistance() const { return visible_distance; }
		void setFadeDistance(float d);
		float getFadeDistance() const { return fade_distance; }
		void setFadeAttenuation(float a);
		float getFadeAttenuation() const { return fade_attenuation; }
		
		// emitter
		void setEmitterType(int type) { emitter_type = type; }
		int getEmitterType() const { return emitter_type; }
		void setEmitterEnabled(int enabled);
		int isEmitterEnabled() const { return emitter_enabled; }
		void setEmitterSequence(int sequence) { emitter_sequence = sequence; }
		int getEmitterSequence() const { return emitter_sequence; }
		void setEmitterSize(const vec3 &size);
		const vec3 &getEmitterSize() const { return emitter_size; }
		void setEmitterDirection(const vec3 &direction);
		const vec3 &getEmitterDirection() const { return emitter_direction; }
		void setEmitterSpread(const vec3 &spread);
		const vec3 &getEmitterSpread() const { return emitter_spread; }
		void setEmitterVelocity(const vec3 &velocity) { emitter_velocity = velocity; }
		const vec3 &getEmitterVelocity() const { return emitter_velocity; }
		void setEmitterTransform(const mat4 &transform);
		const mat4 &getEmitterTransform() const { return emitter_transform; }
		int isEmitterContinuous() const { return emitter_continuous; }
		void updateEmitter();
		void addEmitterSpark(const vec3 &point,const vec3 &normal,const vec3 &velocity);
		int getNumSparks() const { return sparks.size(); }
		
		// mean and spread pairs
		void setDelay(float mean,float spread);
		float getDelayMean() const { return delay_mean; }
		float getDelaySpread() const { return delay_spread; }
		void setPeriod(float mean,float spread);
		float getPeriodMean() const { return period_mean; }
		float getPeriodSpread() const { return period_spread; }
		void setDuration(float mean,float spread);
		float getDurationMean() const { return duration_mean; }
		float getDurationSpread() const { return duration_spread; }
		void setLife(float mean,float spread);
		float getLifeMean() const { return life_mean; }
		float getLifeSpread() const { return life_spread; }
		void setVelocity(float mean,float spread);
		float getVelocityMean() const { return velocity_mean; }
		float getVelocitySpread() const { return velocity_spread; }
		void setAngle(float mean,float spread);
		float getAngleMean() const { return angle_mean; }
		float getAngleSpread() const { return angle_spread; }
		void setRotation(float mean,float spread);
		float getRotationMean() const { return rotation_mean; }
		float getRotationSpread() const { return rotation_spread; }
		void setRadius(float mean,float spread);
		float getRadiusMean() const { return radius_mean; }
		float getRadiusSpread() const { return radius_spread; }
		void setGrowth(float mean,float spread);
		float getGrowthMean() const { return growth_mean; }
		float getGrowthSpread() const { return growth_spread; }
		void setGravity(const vec3 &gravity);
		const vec3 &getGravity() const { return gravity; }
		
		// schedule, for tests and tools
		double getDelayLeft() const { return delay_left; }
		double getPeriodLeft() const { return period_left; }
		double getDurationLeft() const { return duration_left; }
		double getSpawnAccumulator() const { return spawn_accumulator; }
		int getUpdateCount() const { return update_count; }
		// what a restore read, put back after the steps that redraw it
		void setSchedule(double delay,double period,double duration) {
			delay_left = delay;
			period_left = period;
			duration_left = duration;
		}
		
		// forces
		int addForce();
		void removeForce(int num);
		int getNumForces() const { return forces.size(); }
		void setForceAttached(int num,int attached) { forces[num].attached = attached; }
		int isForceAttached(int num) const { return forces[num].attached; }
		void setForceTransform(int num,const mat4 &transform) { forces[num].transform = transform; }
		const mat4 &getForceTransform(int num) const { return forces[num].transform; }
		void setForceRadius(int num,float radius);
		float getForceRadius(int num) const { return forces[num].radius; }
		void setForceAttenuation(int num,float attenuation);
		float getForceAttenuation(int num) const { return forces[num].attenuation; }
		void setForceAttractor(int num,float attractor) { forces[num].attractor = attractor; }
		float getForceAttractor(int num) const { return forces[num].attractor; }
		void setForceRotator(int num,float rotator) { forces[num].rotator = rotator; }
		float getForceRotator(int num) const { return forces[num].rotator; }
		
		// deflectors
		int addDeflector();
		void removeDeflector(int num);
		int getNumDeflectors() const { return deflectors.size(); }
		void setDeflectorType(int num,int type) { deflectors[num].type = type; }
		int getDeflectorType(int num) const { return deflectors[num].type; }
		void setDeflectorAttached(int num,int attached) { deflectors[num].attached = attached; }
		int isDeflectorAttached(int num) const { return deflectors[num].attached; }
		void setDeflectorTransform(int num,const mat4 &transform) { deflectors[num].transform = transform; }
		const mat4 &getDeflectorTransform(int num) const { return deflectors[num].transform; }
		void setDeflectorSize(int num,const vec3 &size);
		const vec3 &getDeflectorSize(int num) const { return deflectors[num].size; }
		void setDeflectorRestitution(int num,float restitution);
		float getDeflectorRestitution(int num) const { return deflectors[num].restitution; }
		void setDeflectorRoughness(int num,float roughness);
		float getDeflectorRoughness(int num) const { return deflectors[num].roughness; }
		
		// live particles
		int getNumParticles() const { return particles->size(); }
		// Particle numbers hold only until the next update, which drops dead particles and may
		// reorder the rest when it removes some.
		const vec3 &getParticlePosition(int num) const { return (*particles)[num].position; }
		const vec3 &getParticleOldPosition(int num) const { return (*particles)[num].old_position; }
		const vec3 &getParticleVelocity(int num) const { return (*particles)[num].velocity; }
		float getParticleRadius(int num) const { return (*particles)[num].radius; }
		float getParticleLife(int num) const { return (float)(*particles)[num].life; }
		const Particle &getParticle(int num) const { return (*particles)[num]; }
		
		// contacts of the previous update
		int getNumContacts() const { return contacts->size(); }
		const vec3 &getContactPoint(int num) const { return (*contacts)[num].point; }
		const vec3 &getContactNormal(int num) const { return (*contacts)[num].normal; }
		const vec3 &getContactVelocity(int num) const { return (*contacts)[num].velocity; }
		
		const BoundBox &getBoundBox() const { return bound_box; }
		const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		int saveState(const Stream &stream) const;
		// 0 on a short or damaged state
		int restoreState(const Stream &stream);
		
		// the longest time the first update simulates while warming
		static const float MAX_WARMING_TIME;
		
	protected:
		
		void update_particles();
		// With live particles the box is grown around them and the emitter origin. With none it is
		// predicted from the spread directions, top speed, longest life and gravity, so that an
		// empty system still has a usable extent.
		void update_bounds();
		
		// When nothing is asked for and fade is not near zero, it leaves the old emitter transform
		// alone. A slow shift emitter thus adds up its motion: 0.1 units at 5 a unit gives none,
		// but 0.2 units gives one.
		void spawn_particles(int count,float fade,float step);
		// k is the fraction of the sub-step by which the particle is set back along its velocity,
		// which spaces a batch evenly. For random, spark and shift emitters the caller must set
		// the position first, as it is only adjusted here.
		void spawn_particle(Particle &p,float k,float step);
		
		// draws mean + [-spread, spread) until at least 1e-6, a bounded number of times
		float draw_positive(float mean,float spread) const;
		
		// lag: how far the frame's throw trails the stored velocity, in seconds
		// of gravity; span: the frame's simulated time
		void reflect(Particle &p,const vec3 &hit,const vec3 &normal,float restitution,float roughness,float lag,float span);
		
		Random random;
		ParticlesWorldBase *world;
		// Zero marks the first update, the only one that warms.
		int update_count;
		
		int type;
		int warming;
		int depth_sort;
		int variation_x;
		int variation_y;
		int intersection;
		int collision;
		// Nonzero removes particles on contact instead of bouncing them, in all three contact
		// passes.
		int clipping;
		
		// Scale x rate x fade x step is added up and its whole part spawned: 10 a second gives 0.4
		// a sub-step, so the third one spawns 1 and keeps 0.2. This also runs while not emitting,
		// where the whole part is dropped, so no burst builds up. A shift emitter counts by
		// distance travelled instead.
		float spawn_rate;
		// the schedule runs for hours in steps of milliseconds: in float the
		// steps would round away on the large counters
		double spawn_accumulator;
		float spawn_scale;
		// A minimum speed for random points. For sparks it is the speed of full emission: with
		// threshold 4, a spark at speed 2 spawns half the count.
		float spawn_threshold;
		// Emission waits until this is below zero, not at zero.
		double delay_left;
		// Counts only after the duration has run below zero, so it is the pause between bursts,
		// not the whole cycle: duration 1 and period 2 give one second on and two off. Both are
		// redrawn when it runs out.
		double period_left;
		double duration_left;
		
		int world_mask;
		// At 1e-6 or less, world fields and forces are not queried at all.
		float world_mass;
		float length_stretch;
		// Applied as exp(-damping x step), so the loss over a second does not depend on how it is
		// divided: damping 1 leaves about 37 percent.
		float linear_damping;
		float angular_damping;
		float growth_damping;
		float restitution;
		float roughness;
		// Fading thins out spawning only; live particles are untouched. With visible 50 and fade
		// 10, a distance of 55 gives 0.5, raised to fade_attenuation, and 60 gives none.
		float visible_distance;
		float fade_distance;
		float fade_attenuation;
		
		int emitter_type;
		int emitter_enabled;
		int emitter_sequence;
		// Full extents: x is the diameter of a sphere or cylinder, y the cylinder's height, and a
		// box uses all three as edge lengths.
		vec3 emitter_size;
		vec3 emitter_direction;
		vec3 emitter_spread;
		vec3 emitter_velocity;
		int emitter_continuous;
		mat4 emitter_transform;
		// The start of the motion since the last spawn, along which continuous and shift emitters
		// spread new particles.
		mat4 old_emitter_transform;
		
		float delay_mean,delay_spread;
		float period_mean,period_spread;
		float duration_mean,duration_spread;
		float life_mean,life_spread;
		float velocity_mean,velocity_spread;
		float angle_mean,angle_spread;
		float rotation_mean,rotation_spread;
		float radius_mean,radius_spread;
		float growth_mean,growth_spread;
		vec3 gravity;
		
		Vector<Force> forces;
		Vector<Deflector> deflectors;
		Vector<Distance> distances;
		// the two particle and contact lists exchange roles through these pointers
		Vector<Particle> particle_lists[2];
		Vector<Particle> *particles;
		// Each sub-step fills this list with the survivors and swaps the two pointers, so a
		// reference to a particle must not be kept across a sub-step.
		Vector<Particle> *new_particles;
		// Emptied only when a spark emitter emits; until then the waiting points also enlarge the
		// bounds.
		Vector<Spark> sparks;
		Vector<Contact> contact_lists[2];
		// Filled during an update and exchanged at the start of the next, which is when its
		// contacts become readable.
		Vector<Contact> *new_contacts;
		Vector<Contact> *contacts;
		
		// per update scratch of the world queries
		Vector<ParticlesWorldBase::Field> world_fields;
		Vector<ParticlesWorldBase::Force> world_forces;
		Vector<ParticlesWorldBase::Contact> world_contacts;
		
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		
		// Not copyable: the list pointers of a copy would still point into the lists of the
		// source.
		Particles(const Particles&);
		Particles &operator=(const Particles&);
};

static_assert(sizeof(Particles::RenderVertex) == 16,"a particle vertex is 16 bytes");

#endif /* __VELMORA_PARTICLES_H__ */
