/* Particles: parameters, forces, deflectors and the saved state.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "terrain/Particles.h"

/*
 */
namespace {

// The three scalar helpers carry the range rules of the setters and of restoreState: max0 for
// amounts that may not be negative, maxv for a lower limit, clamp01 for fractions. So max0(-2)
// gives 0 and clamp01(1.5) gives 1.
inline float max0(float v) { return (v < 0.0f) ? 0.0f : v; }
// Used with a limit of 1e-6 where zero is not allowed: a life mean of 0 is stored as 1e-6.
inline float maxv(float v,float m) { return (v < m) ? m : v; }
inline float clamp01(float v) { if(v < 0.0f) return 0.0f; if(v > 1.0f) return 1.0f; return v; }
inline vec3 max0(const vec3 &v) { return vec3(max0(v.x),max0(v.y),max0(v.z)); }

// stream values of a state, little-endian; each reader notes a short read
struct StateReader {
	// Held by reference, so the stream must outlive the reader.
	const Stream &stream;
	// Starts at 1 and is never set back once a read comes up short, so the caller can read a whole
	// group of fields and test it once. Values read short come back as zero.
	int ok;
	explicit StateReader(const Stream &s) : stream(s), ok(1) { }
	unsigned int u32() { unsigned int v = 0; if(stream.read(&v,4,1) != 1) { ok = 0; return 0; } return v; }
	int i32() { return (int)u32(); }
	unsigned char u8() { unsigned char v = 0; if(stream.read(&v,1,1) != 1) { ok = 0; return 0; } return v; }
	// The bits are copied, not converted, so a float comes back exactly as StateWriter::f32 wrote
	// it.
	float f32() { unsigned int u = u32(); float f; memcpy(&f,&u,4); return f; }
	// Three statements rather than three calls inside the constructor's brackets: C++ leaves the
	// order of argument evaluation open, and x, y and z could be swapped.
	vec3 v3() { float x = f32(); float y = f32(); float z = f32(); return vec3(x,y,z); }
	mat4 m4() { mat4 m; for(int i = 0; i < 16; i++) m.mat[i] = f32(); return m; }
};

// Each method writes the bytes that the StateReader method of like name takes back, so a change to
// one needs the same change to the other.
struct StateWriter {
	const Stream &stream;
	explicit StateWriter(const Stream &s) : stream(s) { }
	void u32(unsigned int v) { stream.write(&v,4,1); }
	void i32(int v) { u32((unsigned int)v); }
	// Only the low byte is kept: values from 0 to 255 survive, while 300 would be stored as 44.
	void u8(int v) { unsigned char c = (unsigned char)v; stream.write(&c,1,1); }
	void f32(float f) { unsigned int u; memcpy(&u,&f,4); u32(u); }
	void v3(const vec3 &v) { f32(v.x); f32(v.y); f32(v.z); }
	void m4(const mat4 &m) { for(int i = 0; i < 16; i++) f32(m.mat[i]); }
};

}

const float Particles::MAX_WARMING_TIME = 60.0f;

/*
 */
Particles::Particles() : world(nullptr), update_count(0), type(TYPE_BILLBOARD), warming(1), depth_sort(0),
	variation_x(0), variation_y(0), intersection(0), collision(0), clipping(0),
	spawn_rate(20.0f), spawn_accumulator(0.0), spawn_scale(1.0f), spawn_threshold(0.0f),
	delay_left(0.0), period_left(-1.0), duration_left(-1.0),
	emitter_enabled(0), emitter_continuous(0) {
	// The current and next lists are reached through pointers, so they can change places without
	// copying their elements. They are set before the setters run, as some of those call
	// update_particles() and update_bounds().
	particles = &particle_lists[0];
	new_particles = &particle_lists[1];
	contacts = &contact_lists[0];
	new_contacts = &contact_lists[1];
	setWorldMask(-1);
	setWorldMass(0.0f);
	setLengthStretch(0.0f);
	setLinearDamping(0.0f);
	setAngularDamping(0.0f);
	setGrowthDamping(0.0f);
	setRestitution(0.5f);
	setRoughness(0.0f);
	setVisibleDistance(1e8f);
	setFadeDistance(1e8f);
	setFadeAttenuation(2.0f);
	setEmitterType(EMITTER_POINT);
	// The initialiser list has already put emitter_enabled at 0, so this finds no change and draws
	// no schedule from the random stream.
	setEmitterEnabled(0);
	setEmitterSequence(0);
	setEmitterSize(vec3(0.0f,0.0f,0.0f));
	setEmitterDirection(vec3(0.0f,0.0f,0.0f));
	setEmitterSpread(vec3(1.0f,1.0f,1.0f));
	setEmitterVelocity(vec3(0.0f,0.0f,0.0f));
	// With the emitter off, this also fills old_emitter_transform, so the first measured move
	// starts from the identity.
	setEmitterTransform(mat4_identity);
	setDelay(0.0f,0.0f);
	setPeriod(0.0f,0.0f);
	setDuration(1e8f,0.0f);
	setLife(1.0f,0.5f);
	setVelocity(1.0f,0.5f);
	setAngle(0.0f,180.0f);
	setRotation(0.0f,0.0f);
	setRadius(1.0f,0.5f);
	setGrowth(0.0f,0.0f);
	setGravity(vec3(0.0f,0.0f,0.0f));
	update_bounds();
}

Particles::~Particles() {
	
}

int Particles::getMemoryUsage() const {
	return 0;
}

/*
 */
void Particles::setWorld(ParticlesWorldBase *w) { world = w; }
ParticlesWorldBase *Particles::getWorld() const { return world; }
void Particles::setSeed(unsigned int seed) { random.setSeed(seed); }
unsigned int Particles::getSeed() const { return random.getSeed(); }

// Drops what the simulation has produced, in both the current and the next lists. The parameters,
// forces, deflectors, emitter schedule and spawn accumulator stay as they are.
void Particles::clear() {
	particles->clear();
	new_particles->clear();
	distances.clear();
	sparks.clear();
	contacts->clear();
	new_contacts->clear();
}

// Moves the live particles themselves; the emitter transform is left alone. The old position gets
// the same matrix as the position, so the jump does not look like motion between the two.
void Particles::setTransform(const mat4 &m) {
	for(int i = 0; i < particles->size(); i++) {
		Particle &p = (*particles)[i];
		vec3 v;
		p.position = mul(v,m,p.position);
		p.old_position = mul(v,m,p.old_position);
		// A velocity is a direction, so it goes through mul3 and not mul: the matrix's translation
		// must not be added to it.
		p.velocity = mul3(v,m,p.velocity);
	}
	update_particles();
	update_bounds();
}

/*
 */
void Particles::setType(int t) { type = t; update_particles(); update_bounds(); }
// Whatever had built up towards the next spawn is dropped, even when the new rate equals the old
// one.
void Particles::setSpawnRate(float rate) { spawn_rate = max0(rate); spawn_accumulator = 0.0f; }
void Particles::setSpawnScale(float scale) { spawn_scale = clamp01(scale); }
void Particles::setSpawnThreshold(float threshold) { spawn_threshold = max0(threshold); }
void Particles::setWorldMass(float mass) { world_mass = max0(mass); }
void Particles::setLengthStretch(float stretch) { length_stretch = max0(stretch); update_particles(); update_bounds(); }
void Particles::setLinearDamping(float d) { linear_damping = max0(d); }
void Particles::setAngularDamping(float d) { angular_damping = max0(d); }
void Particles::setGrowthDamping(float d) { growth_damping = max0(d); }
void Particles::setRestitution(float r) { restitution = clamp01(r); }
void Particles::setRoughness(float r) { roughness = clamp01(r); }
void Particles::setVisibleDistance(float d) { visible_distance = max0(d); }
void Particles::setFadeDistance(float d) { fade_distance = max0(d); }
void Particles::setFadeAttenuation(float a) { fade_attenuation = maxv(a,1e-6f); }

// A new schedule is drawn on a change in either direction, on or off. Setting the value it already
// has leaves the running countdowns and the random stream untouched.
void Particles::setEmitterEnabled(int enabled) {
	if(enabled != emitter_enabled) updateEmitter();
	emitter_enabled = enabled;
}

void Particles::setEmitterSize(const vec3 &size) { emitter_size = max0(size); update_bounds(); }
void Particles::setEmitterDirection(const vec3 &direction) { emitter_direction = direction; update_bounds(); }
void Particles::setEmitterSpread(const vec3 &spread) { emitter_spread = max0(spread); update_bounds(); }

void Particles::setEmitterTransform(const mat4 &transform) {
	emitter_transform = transform;
	// A disabled emitter leaves no path behind: its old transform follows the new one, so the
	// distance below is 0.
	if(emitter_enabled == 0) old_emitter_transform = transform;
	float d = length(emitter_transform.getColumn3(3) - old_emitter_transform.getColumn3(3));
	// The move counts as continuous while it is shorter than the bounding radius. With a radius of
	// 2, a move of 0.5 gives 1 and a move of 3 gives 0. The sphere is the one from before this
	// move, since update_bounds() runs afterwards.
	emitter_continuous = (bound_sphere.getRadius() > d);
	update_bounds();
}

// Each countdown is its mean plus a random offset within its spread: a mean of 2 and a spread of
// 0.5 give 1.5 to 2.5. The order of the three draws matters, as another order would give different
// values for the same seed.
void Particles::updateEmitter() {
	delay_left = delay_mean + random.getFloat(-delay_spread,delay_spread);
	period_left = period_mean + random.getFloat(-period_spread,period_spread);
	duration_left = duration_mean + random.getFloat(-duration_spread,duration_spread);
}

// The spark is queued in sparks, and the bounds grow at once to take in its point. The sphere is
// derived from the box, so it has to be set after the box has grown.
void Particles::addEmitterSpark(const vec3 &point,const vec3 &normal,const vec3 &velocity) {
	Spark s;
	s.point = point;
	s.normal = normal;
	s.velocity = velocity;
	sparks.append(s);
	bound_box.expand(point);
	bound_sphere.set(bound_box);
}

// The means are limited here but the spreads are stored as given. A new delay does not touch a
// countdown already running.
void Particles::setDelay(float mean,float spread) { delay_mean = max0(mean); delay_spread = spread; }
// Both countdowns go back to -1, their value in a new object, so time drawn from the old settings
// is not used up first. setDuration does the same.
void Particles::setPeriod(float mean,float spread) { period_mean = max0(mean); period_spread = spread; period_left = -1.0f; duration_left = -1.0f; }
void Particles::setDuration(float mean,float spread) { duration_mean = max0(mean); duration_spread = spread; period_left = -1.0f; duration_left = -1.0f; }
void Particles::setLife(float mean,float spread) { life_mean = maxv(mean,1e-6f); life_spread = spread; update_bounds(); }
void Particles::setVelocity(float mean,float spread) { velocity_mean = mean; velocity_spread = spread; update_bounds(); }
void Particles::setAngle(float mean,float spread) { angle_mean = mean; angle_spread = spread; }
void Particles::setRotation(float mean,float spread) { rotation_mean = mean; rotation_spread = spread; }
void Particles::setRadius(float mean,float spread) { radius_mean = maxv(mean,1e-6f); radius_spread = spread; update_bounds(); }
void Particles::setGrowth(float mean,float spread) { growth_mean = mean; growth_spread = spread; update_bounds(); }
void Particles::setGravity(const vec3 &g) { gravity = g; update_bounds(); }

/*
 */
int Particles::addForce() {
	Force f;
	f.attached = 1;
	f.transform = mat4_identity;
	f.position = vec3(0.0f,0.0f,0.0f);
	f.axis = vec3(0.0f,0.0f,1.0f);
	f.radius = 1.0f;
	f.iradius = 1.0f;
	f.attenuation = 1.0f;
	f.attractor = 0.0f;
	f.rotator = 0.0f;
	forces.append(f);
	return forces.size() - 1;
}

void Particles::removeForce(int num) { forces.remove(num,1); }
void Particles::setForceRadius(int num,float radius) { forces[num].radius = max0(radius); }
void Particles::setForceAttenuation(int num,float attenuation) { forces[num].attenuation = maxv(attenuation,1e-6f); }

int Particles::addDeflector() {
	Deflector d;
	d.type = DEFLECTOR_REFLECTOR;
	d.attached = 1;
	d.transform = mat4_identity;
	d.size = vec3(1.0f,1.0f,0.0f);
	d.restitution = 0.85f;
	d.roughness = 0.0f;
	deflectors.append(d);
	return deflectors.size() - 1;
}

void Particles::removeDeflector(int num) { deflectors.remove(num,1); }
void Particles::setDeflectorSize(int num,const vec3 &size) { deflectors[num].size = max0(size); }
void Particles::setDeflectorRestitution(int num,float r) { deflectors[num].restitution = clamp01(r); }
void Particles::setDeflectorRoughness(int num,float r) { deflectors[num].roughness = clamp01(r); }

/*
 */
int Particles::saveState(const Stream &stream) const {
	StateWriter w(stream);
	w.u32(random.getSeed());
	w.i32(update_count);
	// the state keeps its float fields
	w.f32((float)delay_left); w.f32((float)period_left); w.f32((float)duration_left);
	w.f32((float)spawn_accumulator);
	w.u8(type); w.u8(warming); w.u8(depth_sort); w.u8(variation_x);
	w.u8(variation_y); w.u8(intersection); w.u8(collision); w.u8(clipping);
	w.f32(spawn_rate); w.f32(spawn_scale); w.f32(spawn_threshold);
	w.i32(world_mask);
	w.f32(world_mass); w.f32(length_stretch); w.f32(linear_damping); w.f32(angular_damping); w.f32(growth_damping);
	w.f32(restitution); w.f32(roughness); w.f32(visible_distance); w.f32(fade_distance); w.f32(fade_attenuation);
	w.u8(emitter_type); w.u8(emitter_enabled);
	w.i32(emitter_sequence);
	w.v3(emitter_size); w.v3(emitter_direction); w.v3(emitter_spread); w.v3(emitter_velocity);
	w.m4(emitter_transform); w.m4(old_emitter_transform);
	w.u8(emitter_continuous);
	// The order of these pairs must match the pointer table in restoreState.
	const float pairs[18] = { delay_mean, delay_spread, period_mean, period_spread, duration_mean, duration_spread,
		life_mean, life_spread, velocity_mean, velocity_spread, angle_mean, angle_spread,
		rotation_mean, rotation_spread, radius_mean, radius_spread, growth_mean, growth_spread };
	for(int i = 0; i < 18; i++) w.f32(pairs[i]);
	w.v3(gravity);
	w.i32(forces.size());
	for(int i = 0; i < forces.size(); i++) {
		const Force &f = forces[i];
		// A force takes 81 bytes. Its position, axis and inverse radius are left out, as
		// restoreState derives them from the transform and the radius.
		w.u8(f.attached); w.m4(f.transform);
		w.f32(f.radius); w.f32(f.attenuation); w.f32(f.attractor); w.f32(f.rotator);
	}
	w.i32(deflectors.size());
	for(int i = 0; i < deflectors.size(); i++) {
		const Deflector &d = deflectors[i];
		w.u8(d.type); w.u8(d.attached); w.m4(d.transform); w.v3(d.size);
		w.f32(d.restitution); w.f32(d.roughness);
	}
	// Only the current list is stored, at 73 bytes a particle; old positions, sparks and contacts
	// are not part of the state.
	w.i32(particles->size());
	for(int i = 0; i < particles->size(); i++) {
		const Particle &p = (*particles)[i];
		w.v3(p.position); w.v3(p.parameter); w.v3(p.velocity); w.v3(p.emitter_velocity);
		w.f32(p.angle); w.f32(p.rotation); w.f32(p.radius); w.f32(p.growth); w.f32((float)p.life); w.f32(p.ilife);
		w.u8(p.variation);
	}
	w.v3(bound_box.getMin()); w.v3(bound_box.getMax());
	w.v3(bound_sphere.getCenter()); w.f32(bound_sphere.getRadius());
	return 1;
}

/* Counts are never trusted: entries are read one at a time, so a count the
 * stream cannot back ends in a short read instead of a huge allocation.
 */
int Particles::restoreState(const Stream &stream) {
	StateReader r(stream);
	// the stream, the schedule and the accumulator are stored last: the
	// setters below would draw a new schedule (switching the emitter on)
	// and empty the accumulator, and the emitter would start over
	unsigned int seed = r.u32();
	int count = r.i32();
	float delay = r.f32(),period = r.f32(),duration = r.f32();
	float accumulator = r.f32();
	setType(r.u8()); setWarming(r.u8()); setDepthSort(r.u8()); setVariationX(r.u8());
	setVariationY(r.u8()); setIntersection(r.u8()); setCollision(r.u8()); setClipping(r.u8());
	setSpawnRate(r.f32()); setSpawnScale(r.f32()); setSpawnThreshold(r.f32());
	setWorldMask(r.i32());
	setWorldMass(r.f32()); setLengthStretch(r.f32()); setLinearDamping(r.f32()); setAngularDamping(r.f32()); setGrowthDamping(r.f32());
	setRestitution(r.f32()); setRoughness(r.f32()); setVisibleDistance(r.f32()); setFadeDistance(r.f32()); setFadeAttenuation(r.f32());
	setEmitterType(r.u8()); setEmitterEnabled(r.u8());
	setEmitterSequence(r.i32());
	// Assigned directly because setEmitterTransform() would overwrite the old transform of a
	// disabled emitter and work out emitter_continuous anew, losing the stored values.
	emitter_size = r.v3(); emitter_direction = r.v3(); emitter_spread = r.v3(); emitter_velocity = r.v3();
	emitter_transform = r.m4(); old_emitter_transform = r.m4();
	emitter_continuous = r.u8();
	float *pairs[18] = { &delay_mean, &delay_spread, &period_mean, &period_spread, &duration_mean, &duration_spread,
		&life_mean, &life_spread, &velocity_mean, &velocity_spread, &angle_mean, &angle_spread,
		&rotation_mean, &rotation_spread, &radius_mean, &radius_spread, &growth_mean, &growth_spread };
	for(int i = 0; i < 18; i++) *pairs[i] = r.f32();
	// a mean below the smallest life or radius would make every draw fail
	life_mean = maxv(life_mean,1e-6f);
	radius_mean = maxv(radius_mean,1e-6f);
	gravity = r.v3();
	// One test covers every read so far. It comes before the seed and schedule are put in place,
	// so zeros from a short read never reach them.
	if(r.ok == 0) return 0;
	random.setSeed(seed);
	update_count = count;
	delay_left = delay; period_left = period; duration_left = duration;
	spawn_accumulator = accumulator;
	
	int num = r.i32();
	if(r.ok == 0 || num < 0) return 0;
	Vector<Force> new_forces;
	// Stops at the first short read: a count of 1000 with data for three forces ends in the fourth
	// pass. The entries gather in a local list, and the object's own forces are replaced only once
	// all have been read.
	for(int i = 0; i < num && r.ok; i++) {
		Force f;
		f.attached = r.u8(); f.transform = r.m4();
		f.radius = max0(r.f32()); f.attenuation = maxv(r.f32(),1e-6f); f.attractor = r.f32(); f.rotator = r.f32();
		// Rebuilt from the transform: column 3 is the origin and column 2 the z axis.
		f.position = f.transform.getColumn3(3);
		f.axis = f.transform.getColumn3(2);
		f.iradius = 1.0f / f.radius;
		if(r.ok) new_forces.append(f);
	}
	if(r.ok == 0) return 0;
	forces = new_forces;
	
	num = r.i32();
	if(r.ok == 0 || num < 0) return 0;
	Vector<Deflector> new_deflectors;
	for(int i = 0; i < num && r.ok; i++) {
		Deflector d;
		d.type = r.u8(); d.attached = r.u8(); d.transform = r.m4(); d.size = r.v3();
		d.restitution = clamp01(r.f32()); d.roughness = clamp01(r.f32());
		if(r.ok) new_deflectors.append(d);
	}
	if(r.ok == 0) return 0;
	deflectors = new_deflectors;
	
	num = r.i32();
	if(r.ok == 0 || num < 0) return 0;
	// The spare list takes the incoming particles, so the current ones stay in place until the
	// whole list has been read. Then the pointers are exchanged, and the former list is emptied to
	// serve as the spare.
	new_particles->clear();
	for(int i = 0; i < num && r.ok; i++) {
		Particle p;
		p.position = r.v3(); p.parameter = r.v3(); p.velocity = r.v3(); p.emitter_velocity = r.v3();
		p.angle = r.f32(); p.rotation = r.f32(); p.radius = r.f32(); p.growth = r.f32(); p.life = r.f32(); p.ilife = r.f32();
		p.variation = r.u8();
		// the state holds no old position: the particle has not moved yet
		p.old_position = p.position;
		if(r.ok) new_particles->append(p);
	}
	if(r.ok == 0) return 0;
	Vector<Particle> *swap = particles;
	particles = new_particles;
	new_particles = swap;
	new_particles->clear();
	
	vec3 bmin = r.v3();
	vec3 bmax = r.v3();
	vec3 center = r.v3();
	float radius = r.f32();
	if(r.ok == 0) return 0;
	// Set last and straight from the state, replacing the bounds that the setters above computed
	// while the object was only partly restored.
	bound_box.set(bmin,bmax);
	bound_sphere.set(center,radius);
	return 1;
}
