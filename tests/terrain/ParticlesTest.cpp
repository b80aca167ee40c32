// Particle system on the processor: schedule and spawning, sub-steps,
// forces, deflectors, world contacts and the saved state, with a fake world.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "common/LogCapture.h"
#include "base/Buffer.h"
#include "render/null/NULLParticles.h"

namespace {

// a scene that records what the system asks and answers from tables
class FakeWorld : public ParticlesWorldBase {
	public:
		std::vector<int> enabled;
		int field_queries = 0;
		int intersections = 0;
		Vector<ParticlesWorldBase::Field> fields;
		std::vector<ParticlesWorldBase::Contact> collision;
		
		int setEmitterEnabled(int e) override { enabled.push_back(e); return 1; }
		int getFields(const BoundBox&,int,Vector<Field> &out) override {
			field_queries++;
			out.clear();
			for(int i = 0; i < fields.size(); i++) out.append(fields[i]);
			return out.size();
		}
		int getForces(const BoundBox&,int,Vector<Force> &out) override { out.clear(); return 0; }
		int getIntersection(const vec3&,const vec3&,Contact&) override { intersections++; return 0; }
		int getCollision(const vec3&,const vec3&,float,Vector<Contact> &out,float) override {
			out.clear();
			for(const Contact &c : collision) out.append(c);
			return out.size();
		}
		int getRandomPoint(vec3&,vec3&,vec3&) override { return 0; }
};

class TestParticles : public NULLParticles {
	public:
		void inject(const vec3 &position,const vec3 &velocity,float life = 100.0f,float radius = 1.0f) {
			Particle p;
			memset((void*)&p,0,sizeof(p));
			p.position = position;
			p.old_position = position;
			p.velocity = velocity;
			p.radius = radius;
			p.life = life;
			p.ilife = 1.0f / life;
			particles->append(p);
		}
		using Particles::reflect;
};

// a quiet system: no warming, no spread, seeded
void quiet(Particles &p) {
	p.setSeed(7);
	p.setWarming(0);
	p.setLife(100.0f,0.0f);
	p.setRadius(1.0f,0.0f);
	p.setVelocity(0.0f,0.0f);
}

std::vector<unsigned char> save(const Particles &p) {
	Buffer b;
	p.saveState(b);
	const unsigned char *d = (const unsigned char*)b.getData();
	return std::vector<unsigned char>(d,d + b.getSize());
}

}

TEST(Particles, DefaultsAndSetterClamps) {
	NULLParticles p;
	EXPECT_EQ(p.getNumParticles(),0);
	EXPECT_EQ(p.isEmitterEnabled(),0);
	EXPECT_EQ(p.getDelayLeft(),0.0f);
	EXPECT_EQ(p.getPeriodLeft(),-1.0f);
	EXPECT_EQ(p.getDurationLeft(),-1.0f);
	EXPECT_FLOAT_EQ(p.getRestitution(),0.5f);
	// empty bounds reach where the emitter throws within one life
	EXPECT_GT(p.getBoundSphere().getRadius(),1.5f);
	p.setSpawnRate(-5.0f); EXPECT_EQ(p.getSpawnRate(),0.0f);
	p.setSpawnScale(2.0f); EXPECT_EQ(p.getSpawnScale(),1.0f);
	p.setFadeAttenuation(0.0f); EXPECT_EQ(p.getFadeAttenuation(),1e-6f);
	p.setLife(0.0f,3.0f); EXPECT_EQ(p.getLifeMean(),1e-6f); EXPECT_EQ(p.getLifeSpread(),3.0f);
	p.setRadius(-1.0f,2.0f); EXPECT_EQ(p.getRadiusMean(),1e-6f);
	p.setDelay(-1.0f,3.0f); EXPECT_EQ(p.getDelayMean(),0.0f); EXPECT_EQ(p.getDelaySpread(),3.0f);
	EXPECT_EQ(p.addForce(),0);
	EXPECT_EQ(p.addForce(),1);
	p.setForceRadius(1,7.0f);
	p.removeForce(0);
	ASSERT_EQ(p.getNumForces(),1);
	EXPECT_EQ(p.getForceRadius(0),7.0f);
}

TEST(Particles, SpawnCountCarriesTheFraction) {
	// rate 20 over 0.08 s: 0.8, then 1.6: one particle, 0.6 carried
	NULLParticles p;
	quiet(p);
	p.setEmitterEnabled(1);
	p.update(vec3(0.0f,0.0f,0.0f),0.08f);
	EXPECT_EQ(p.getNumParticles(),1);
	EXPECT_NEAR(p.getSpawnAccumulator(),0.6f,1e-5f);
}

TEST(Particles, SubStepsOfAFrame) {
	struct Case { float ifps; int warming; std::vector<int> steps; };
	// sub-steps seen through the world's per-step call; warming covers 1.52 s once
	const Case cases[] = {
		{ 0.1f, 0, { 3, 3 } },
		{ 0.08f, 0, { 2, 2 } },
		{ 0.0f, 0, { 1, 1 } },
		{ 0.02f, 1, { 38, 1 } },
	};
	// 1.52 s less 38 float sub-steps leaves a hair, which may take one more
	const int slack = 1;
	for(const Case &c : cases) {
		FakeWorld world;
		NULLParticles p;
		p.setWarming(c.warming);
		p.setWorld(&world);
		for(int n : c.steps) {
			world.enabled.clear();
			p.update(vec3(0.0f,0.0f,0.0f),c.ifps);
			EXPECT_GE((int)world.enabled.size(),n) << c.ifps << " warming " << c.warming;
			EXPECT_LE((int)world.enabled.size(),n + (n > 3 ? slack : 0)) << c.ifps << " warming " << c.warming;
		}
		EXPECT_EQ(world.field_queries,0) << "a massless system asks for no fields";
	}
}

TEST(Particles, WarmingIsCapped) {
	FakeWorld world;
	NULLParticles p;
	p.setWorld(&world);
	p.setLife(1e6f,0.0f);
	std::string log = test_common::logOf([&] { p.update(vec3(0.0f,0.0f,0.0f),0.02f); });
	EXPECT_EQ(log,"Particles::update(): warming limited to 60 seconds\n");
	EXPECT_EQ((int)world.enabled.size(),(int)(Particles::MAX_WARMING_TIME / 0.04f + 0.5f));
}

TEST(Particles, ShiftEmitsAlongTheMove) {
	NULLParticles p;
	quiet(p);
	p.setEmitterType(Particles::EMITTER_SHIFT);
	p.setSpawnRate(4.0f);
	p.setEmitterEnabled(1);
	// past the zero delay
	p.update(vec3(0.0f,0.0f,0.0f),0.04f);
	mat4 m = mat4_identity;
	m.setColumn3(3,vec3(2.0f,0.0f,0.0f));
	p.setEmitterTransform(m);
	p.update(vec3(0.0f,0.0f,0.0f),0.0f);
	ASSERT_EQ(p.getNumParticles(),8);
	for(int i = 0; i < 8; i++) EXPECT_NEAR(p.getParticlePosition(i).x,0.25f * i,1e-5f);
	// a short move emits none and keeps the pose, so moves add up
	m.setColumn3(3,vec3(2.1f,0.0f,0.0f));
	p.setEmitterTransform(m);
	p.update(vec3(0.0f,0.0f,0.0f),0.0f);
	EXPECT_EQ(p.getNumParticles(),8);
	m.setColumn3(3,vec3(2.3f,0.0f,0.0f));
	p.setEmitterTransform(m);
	p.update(vec3(0.0f,0.0f,0.0f),0.0f);
	EXPECT_EQ(p.getNumParticles(),9);
}

TEST(Particles, SparksEmitByTheirSpeed) {
	struct Case { float threshold; vec3 velocity; int expected; };
	const Case cases[] = {
		{ 2.0f, vec3(1.0f,0.0f,0.0f), 5 },
		{ 2.0f, vec3(0.0f,4.0f,0.0f), 10 },
		{ 0.0f, vec3(0.0f,0.0f,0.1f), 10 },
		{ 0.0f, vec3(0.0f,0.0f,0.0f), 0 },
	};
	for(const Case &c : cases) {
		NULLParticles p;
		quiet(p);
		p.setEmitterType(Particles::EMITTER_SPARK);
		p.setSpawnThreshold(c.threshold);
		// 250 per second over one 0.04 s step: a count of 10
		p.setSpawnRate(250.0f);
		p.setEmitterEnabled(1);
		p.addEmitterSpark(vec3(3.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f),c.velocity);
		p.update(vec3(0.0f,0.0f,0.0f),0.04f);
		EXPECT_EQ(p.getNumParticles(),c.expected) << c.threshold;
		EXPECT_EQ(p.getNumSparks(),0);
	}
}

TEST(Particles, ScheduleDelayDurationPeriod) {
	NULLParticles p;
	quiet(p);
	p.setSpawnRate(25.0f);
	p.setDuration(1.0f,0.0f);
	p.setPeriod(2.0f,0.0f);
	p.setEmitterEnabled(1);
	std::vector<int> spawned;
	for(int second = 0; second < 4; second++) {
		int before = p.getNumParticles();
		for(int i = 0; i < 25; i++) p.update(vec3(0.0f,0.0f,0.0f),0.04f);
		spawned.push_back(p.getNumParticles() - before);
	}
	EXPECT_GT(spawned[0],20);
	EXPECT_EQ(spawned[1],0);
	EXPECT_EQ(spawned[2],0);
	EXPECT_GT(spawned[3],20);
}

TEST(Particles, ReflectorsAndClippers) {
	struct Case { int type; int clipping; vec3 from; float vz; int survivors; int contacts; float z; float velz; };
	const Case cases[] = {
		// restitution 0.85 x 0.5; placed 0.001 above the plane plus the rest of the path
		{ Particles::DEFLECTOR_REFLECTOR, 0, vec3(0.5f,0.0f,0.5f), -25.0f, 1, 1, 0.425f * 25.0f * 0.02f + 0.001f, 0.425f * 25.0f },
		// outside the rectangle: passes through
		{ Particles::DEFLECTOR_REFLECTOR, 0, vec3(1.5f,0.0f,0.5f), -25.0f, 1, 0, -0.5f, -25.0f },
		// moving up through it: untouched
		{ Particles::DEFLECTOR_REFLECTOR, 0, vec3(0.5f,0.0f,-0.5f), 25.0f, 1, 0, 0.5f, 25.0f },
		{ Particles::DEFLECTOR_REFLECTOR, 1, vec3(0.5f,0.0f,0.5f), -25.0f, 0, 1, 0.0f, 0.0f },
		{ Particles::DEFLECTOR_CLIPPER, 0, vec3(0.5f,0.0f,0.5f), -25.0f, 0, 0, 0.0f, 0.0f },
	};
	for(const Case &c : cases) {
		TestParticles p;
		quiet(p);
		p.setClipping(c.clipping);
		int d = p.addDeflector();
		p.setDeflectorType(d,c.type);
		p.inject(c.from,vec3(0.0f,0.0f,c.vz));
		p.update(vec3(0.0f,0.0f,0.0f),0.04f);
		ASSERT_EQ(p.getNumParticles(),c.survivors);
		if(c.survivors) {
			EXPECT_NEAR(p.getParticlePosition(0).z,c.z,1e-5f);
			EXPECT_NEAR(p.getParticleVelocity(0).z,c.velz,1e-4f);
		}
		// contacts are published by the next update
		EXPECT_EQ(p.getNumContacts(),0);
		p.update(vec3(0.0f,0.0f,0.0f),0.0f);
		EXPECT_EQ(p.getNumContacts(),c.contacts);
	}
}

TEST(Particles, LinearDampingOverOneSecond) {
	TestParticles p;
	quiet(p);
	p.setLinearDamping(1.0f);
	p.inject(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f));
	for(int i = 0; i < 25; i++) p.update(vec3(0.0f,0.0f,0.0f),0.04f);
	EXPECT_NEAR(p.getParticleVelocity(0).x,expf(-1.0f),1e-5f);
}

TEST(Particles, DeathByShrinkingOrAge) {
	TestParticles p;
	quiet(p);
	p.setGrowth(0.0f,0.0f);
	p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f),0.1f);
	p.update(vec3(0.0f,0.0f,0.0f),0.08f);
	EXPECT_EQ(p.getNumParticles(),1);
	p.update(vec3(0.0f,0.0f,0.0f),0.04f);
	EXPECT_EQ(p.getNumParticles(),0);
}

TEST(Particles, WorldMassGatesFieldsAndCollisionsBounce) {
	FakeWorld world;
	ParticlesWorldBase::Field f;
	f.itransform = mat4_identity;
	f.half_size = vec3(10.0f,10.0f,10.0f);
	f.velocity = vec3(5.0f,0.0f,0.0f);
	f.damping = 100.0f;
	world.fields.append(f);
	for(float mass : { 0.0f, 1.0f }) {
		TestParticles p;
		quiet(p);
		p.setWorld(&world);
		p.setWorldMass(mass);
		p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
		p.update(vec3(0.0f,0.0f,0.0f),0.04f);
		EXPECT_FLOAT_EQ(p.getParticleVelocity(0).x,(mass > 0.0f) ? 5.0f : 0.0f);
	}
	// a collision reverses the normal speed with restitution 0.5 x 1
	ParticlesWorldBase::Contact c;
	c.point = vec3(0.0f,0.0f,0.0f);
	c.normal = vec3(0.0f,0.0f,1.0f);
	c.time = 0.0f;
	c.depth = 0.0f;
	c.restitution = 1.0f;
	c.roughness = 0.0f;
	FakeWorld walls;
	walls.collision.push_back(c);
	TestParticles p;
	quiet(p);
	p.setWorld(&walls);
	p.setCollision(1);
	p.inject(vec3(0.0f,0.0f,1.0f),vec3(0.0f,0.0f,-2.0f));
	p.update(vec3(0.0f,0.0f,0.0f),0.04f);
	EXPECT_FLOAT_EQ(p.getParticleVelocity(0).z,1.0f);
}

TEST(Particles, StateRoundTripIsBitExact) {
	NULLParticles p;
	p.setSeed(11);
	p.setType(Particles::TYPE_LENGTH);
	p.setLengthStretch(0.5f);
	p.setVariationX(1);
	p.setGravity(vec3(0.0f,0.0f,-9.8f));
	p.setEmitterType(Particles::EMITTER_SPHERE);
	p.setEmitterSize(vec3(2.0f,2.0f,2.0f));
	p.setEmitterEnabled(1);
	int f = p.addForce();
	p.setForceAttractor(f,-3.0f);
	p.addDeflector();
	for(int i = 0; i < 10; i++) p.update(vec3(0.0f,0.0f,0.0f),0.03f);
	ASSERT_GT(p.getNumParticles(),0);
	std::vector<unsigned char> a = save(p);
	// fixed part, then 81 bytes a force, 86 a deflector, 73 a particle
	NULLParticles empty;
	size_t fixed = save(empty).size();
	EXPECT_EQ(a.size(),fixed + 81 + 86 + 73 * (size_t)p.getNumParticles());
	
	NULLParticles q;
	q.setEmitterEnabled(1);
	Buffer b;
	b.write(a.data(),1,(unsigned int)a.size());
	b.seekSet(0);
	ASSERT_EQ(q.restoreState(b),1);
	std::vector<unsigned char> c = save(q);
	// the accumulator too: a restored emitter spawns on where it was
	ASSERT_EQ(a.size(),c.size());
	EXPECT_EQ(a,c);
	// both go on alike; a life counts down finer than its stored float, so
	// the lives may part in their last bit
	p.update(vec3(0.0f,0.0f,0.0f),0.03f);
	q.update(vec3(0.0f,0.0f,0.0f),0.03f);
	std::vector<unsigned char> x = save(p);
	std::vector<unsigned char> y = save(q);
	ASSERT_EQ(x.size(),y.size());
	ASSERT_EQ(p.getNumParticles(),q.getNumParticles());
	size_t particles_at = x.size() - 40 - 73 * (size_t)p.getNumParticles();
	for(int i = 0; i < p.getNumParticles(); i++) {
		size_t life_at = particles_at + 73 * (size_t)i + 64;
		float lx,ly;
		memcpy(&lx,&x[life_at],4);
		memcpy(&ly,&y[life_at],4);
		EXPECT_FLOAT_EQ(lx,ly) << i;
		memcpy(&y[life_at],&x[life_at],4);
	}
	EXPECT_EQ(x,y);
}

// a new system has its emitter off: switching it on while reading must not
// draw a schedule of its own nor step the random stream
TEST(Particles, RestoreIntoANewSystemKeepsTheScheduleAndTheStream) {
	NULLParticles p;
	p.setSeed(5);
	p.setSpawnRate(60.0f);
	p.setDelay(0.5f,0.2f);
	p.setDuration(3.0f,1.0f);
	p.setEmitterEnabled(1);
	for(int i = 0; i < 20; i++) p.update(vec3(0.0f,0.0f,0.0f),0.01f);
	NULLParticles q;
	ASSERT_EQ(q.isEmitterEnabled(),0);
	std::vector<unsigned char> a = save(p);
	Buffer b;
	b.write(a.data(),1,(unsigned int)a.size());
	b.seekSet(0);
	ASSERT_EQ(q.restoreState(b),1);
	EXPECT_EQ(q.getSeed(),p.getSeed());
	EXPECT_FLOAT_EQ((float)q.getDelayLeft(),(float)p.getDelayLeft());
	EXPECT_FLOAT_EQ((float)q.getPeriodLeft(),(float)p.getPeriodLeft());
	EXPECT_FLOAT_EQ((float)q.getDurationLeft(),(float)p.getDurationLeft());
	EXPECT_FLOAT_EQ((float)q.getSpawnAccumulator(),(float)p.getSpawnAccumulator());
	EXPECT_EQ(save(q),a);
}

TEST(Particles, DamagedStatesFailCleanly) {
	TestParticles p;
	quiet(p);
	p.addForce();
	p.inject(vec3(1.0f,2.0f,3.0f),vec3(0.0f,0.0f,0.0f));
	std::vector<unsigned char> a = save(p);
	// every cut returns 0
	for(size_t cut : { (size_t)0, (size_t)3, (size_t)100, a.size() - 80, a.size() - 1 }) {
		NULLParticles q;
		Buffer b;
		b.write(a.data(),1,(unsigned int)cut);
		b.seekSet(0);
		EXPECT_EQ(q.restoreState(b),0) << cut;
	}
	// a huge count the stream cannot back
	NULLParticles empty;
	std::vector<unsigned char> e = save(empty);
	size_t forces_at = e.size() - 4 * 3 - 40;
	memset(&e[forces_at],0x7f,4);
	Buffer b;
	b.write(e.data(),1,(unsigned int)e.size());
	b.seekSet(0);
	NULLParticles q;
	EXPECT_EQ(q.restoreState(b),0);
	// a mean below the smallest life comes back as 1e-6 and spawning stays bounded
	std::vector<unsigned char> z = save(empty);
	size_t life_at = 4 + 4 + 12 + 4 + 8 + 12 + 4 + 40 + 2 + 4 + 48 + 128 + 1 + 6 * 4;
	float zero = 0.0f;
	float wide = -1e30f;
	memcpy(&z[life_at],&zero,4);
	memcpy(&z[life_at + 4],&wide,4);
	Buffer zb;
	zb.write(z.data(),1,(unsigned int)z.size());
	zb.seekSet(0);
	NULLParticles r;
	ASSERT_EQ(r.restoreState(zb),1);
	EXPECT_EQ(r.getLifeMean(),1e-6f);
	r.setWarming(0);
	r.setEmitterEnabled(1);
	r.update(vec3(0.0f,0.0f,0.0f),0.1f);
	// an update count at the top of its range stays there
	std::vector<unsigned char> top = save(empty);
	memset(&top[4],0xff,3);
	top[7] = 0x7f;
	Buffer tb;
	tb.write(top.data(),1,(unsigned int)top.size());
	tb.seekSet(0);
	NULLParticles t;
	ASSERT_EQ(t.restoreState(tb),1);
	t.update(vec3(0.0f,0.0f,0.0f),0.04f);
	EXPECT_EQ(t.getUpdateCount(),2147483647);
}

namespace {

std::vector<Particles::RenderVertex> build(Particles &p,const mat4 &view,const vec3 &camera) {
	std::vector<Particles::RenderVertex> v(4 * p.getNumParticles() + 1);
	memset(v.data(),0xcd,v.size() * sizeof(v[0]));
	p.create_particles(v.data(),view,camera);
	// the builders write four vertices a particle and nothing beyond
	EXPECT_EQ(v.back().texcoord[0],0xcd);
	v.pop_back();
	return v;
}

}

TEST(Particles, RenderVerticesAgeAndCorners) {
	TestParticles p;
	quiet(p);
	p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f),1.0f);
	p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f),1.0f);
	// life of 1 as given, and of 0: ages 0 and 65535
	const_cast<Particles::Particle&>(p.getParticle(1)).life = 0.0f;
	const_cast<Particles::Particle&>(p.getParticle(0)).angle = -45.0f * 3.14159265f / 180.0f;
	std::vector<Particles::RenderVertex> v = build(p,mat4_identity,vec3(0.0f,0.0f,5.0f));
	EXPECT_EQ(v[0].age,0);
	EXPECT_EQ(v[4].age,65535);
	// upright square of half-size r: lower-left, lower-right, upper-right, upper-left
	const float expect[4][2] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
	const unsigned char uv[4][2] = { { 0, 255 }, { 255, 255 }, { 255, 0 }, { 0, 0 } };
	for(int k = 0; k < 4; k++) {
		EXPECT_NEAR(v[k].xyz[0],expect[k][0],2e-3f) << k;
		EXPECT_NEAR(v[k].xyz[1],expect[k][1],2e-3f) << k;
		EXPECT_EQ(v[k].texcoord[0],uv[k][0]);
		EXPECT_EQ(v[k].texcoord[1],uv[k][1]);
	}
	// a mirrored view flips the second axis so the winding stays
	mat4 mirrored = mat4_identity;
	mirrored.mat[0] = -1.0f;
	std::vector<Particles::RenderVertex> m = build(p,mirrored,vec3(0.0f,0.0f,5.0f));
	EXPECT_NEAR(m[0].xyz[0],1.0f,2e-3f);
	EXPECT_NEAR(m[0].xyz[1],1.0f,2e-3f);
	// a type outside the six writes nothing
	p.setType(6);
	build(p,mat4_identity,vec3(0.0f,0.0f,5.0f));
}

TEST(Particles, DepthSortAndChain) {
	TestParticles p;
	quiet(p);
	p.setDepthSort(1);
	p.setType(Particles::TYPE_POINT);
	const float z[3] = { 1.0f, 3.0f, 2.0f };
	for(float d : z) p.inject(vec3(0.0f,0.0f,d),vec3(0.0f,0.0f,0.0f));
	std::vector<Particles::RenderVertex> v = build(p,mat4_identity,vec3(0.0f,0.0f,0.0f));
	// squared distances 1, 9, 4 draw 9, 4, 1
	EXPECT_FLOAT_EQ(v[0].xyz[2],3.0f);
	EXPECT_FLOAT_EQ(v[4].xyz[2],2.0f);
	EXPECT_FLOAT_EQ(v[8].xyz[2],1.0f);
	
	TestParticles chain;
	quiet(chain);
	chain.setType(Particles::TYPE_CHAIN);
	chain.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	chain.inject(vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	std::vector<Particles::RenderVertex> two = build(chain,mat4_identity,vec3(0.0f,0.0f,5.0f));
	for(const Particles::RenderVertex &r : two) EXPECT_EQ(r.xyz[0],0.0f);
	for(int i = 2; i < 5; i++) chain.inject(vec3((float)i,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	std::vector<Particles::RenderVertex> five = build(chain,mat4_identity,vec3(0.0f,0.0f,5.0f));
	const int u[4] = { 0, 51, 102, 153 };
	for(int q = 0; q < 3; q++) {
		EXPECT_EQ(five[q * 4].texcoord[0],u[q]);
		EXPECT_EQ(five[q * 4 + 2].texcoord[0],u[q + 1]);
	}
	for(int i = 12; i < 20; i++) EXPECT_FLOAT_EQ(five[i].xyz[0],3.0f);
}

TEST(Particles, SortOfManyDistances) {
	const int n = 100000;
	for(int kind = 0; kind < 4; kind++) {
		std::vector<Particles::Distance> d(n);
		unsigned int seed = 5;
		for(int i = 0; i < n; i++) {
			seed = seed * 1103515245u + 12345u;
			float v = (kind == 0) ? (float)(seed >> 8) : (kind == 1) ? (float)i : (kind == 2) ? (float)(n - i) : 7.0f;
			d[i].distance = v;
			d[i].index = i;
		}
		Particles::sort_distances(d.data(),n);
		for(int i = 1; i < n; i++) ASSERT_GE(d[i - 1].distance,d[i].distance) << kind << " at " << i;
	}
}

// Equal distances have no order of their own: the sort leaves a range of one
// distance, and a range already in order, as it finds them, and otherwise
// only has to end far to near with every particle once.
TEST(Particles, SortLeavesSettledRangesAsTheyStand) {
	enum { EQUAL, IN_ORDER, RUNS, FEW, HALF_EQUAL, ORGAN };
	struct Row { int shape; int count; };
	const Row rows[] = {
		{ EQUAL, 2 }, { EQUAL, 3 }, { EQUAL, 17 }, { EQUAL, 1000 }, { EQUAL, 100001 },
		{ IN_ORDER, 1000 },
		{ RUNS, 17 }, { RUNS, 1000 }, { RUNS, 100001 },
		{ FEW, 1000 }, { FEW, 100001 },
		{ HALF_EQUAL, 1000 }, { HALF_EQUAL, 100001 },
		{ ORGAN, 1000 }, { ORGAN, 100001 },
	};
	for(const Row &row : rows) {
		std::mt19937 rng(row.count);
		std::vector<Particles::Distance> d(row.count);
		for(int i = 0; i < row.count; i++) {
			float v = 0.0f;
			switch(row.shape) {
				case EQUAL: v = 7.0f; break;
				case IN_ORDER: v = (float)(row.count - i); break;
				case RUNS: v = (float)((row.count - i) / 3); break;
				case FEW: v = (float)(rng() % 3); break;
				case HALF_EQUAL: v = (i < row.count / 2) ? (float)row.count : (float)(row.count - i); break;
				case ORGAN: v = (float)((i < row.count / 2) ? i / 2 : (row.count - i) / 2); break;
			}
			d[i].distance = v;
			d[i].index = i;
		}
		Particles::sort_distances(d.data(),row.count);
		std::vector<int> seen(row.count,0);
		for(int i = 0; i < row.count; i++) {
			ASSERT_TRUE(d[i].index >= 0 && d[i].index < row.count && seen[d[i].index]++ == 0) << "shape " << row.shape << " at " << i;
			if(i > 0) { ASSERT_GE(d[i - 1].distance,d[i].distance) << "shape " << row.shape << " at " << i; }
			if(row.shape == EQUAL || row.shape == IN_ORDER) { ASSERT_EQ(d[i].index,i) << "shape " << row.shape << ", " << row.count << " distances"; }
		}
	}
}

TEST(Particles, LongScheduleAndLifeKeepTheirTime) {
	// a ten-hour emission and a ten-hour life: small frame steps on large
	// counters must not drift; the end is watched to the frame at low rates,
	// the counters at high ones
	struct Case { int fps; double watch; int to_the_end; };
	const Case cases[] = {
		{ 7, 36010.0, 1 },
		{ 24, 36010.0, 1 },
		{ 60, 600.0, 0 },
		{ 144, 600.0, 0 },
		{ 240, 600.0, 0 },
	};
	const double duration = 36000.0;
	for(const Case &c : cases) {
		FakeWorld world;
		TestParticles p;
		quiet(p);
		p.setSpawnRate(0.0f);
		p.setWorld(&world);
		p.setDuration((float)duration,0.0f);
		p.setPeriod(1e8f,0.0f);
		p.setEmitterEnabled(1);
		p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f),(float)duration);
		float ifps = 1.0f / (float)c.fps;
		double frame = (double)ifps;
		double now = 0.0;
		double end = -1.0;
		double death = -1.0;
		long frames = (long)(c.watch / frame + 0.5);
		for(long i = 0; i < frames && end < 0.0; i++) {
			world.enabled.clear();
			p.update(vec3(0.0f,0.0f,0.0f),ifps);
			now += frame;
			if(world.enabled.back() == 0) end = now - frame;
			if(death < 0.0 && p.getNumParticles() == 0) death = now - frame;
		}
		if(c.to_the_end) {
			EXPECT_NEAR(end,duration,frame) << c.fps << " fps";
			EXPECT_NEAR(death,duration,frame) << c.fps << " fps";
		} else {
			EXPECT_EQ(end,-1.0) << c.fps << " fps";
			EXPECT_NEAR(p.getDurationLeft(),duration - now,frame) << c.fps << " fps";
			ASSERT_EQ(p.getNumParticles(),1) << c.fps << " fps";
			EXPECT_NEAR(p.getParticleLife(0),duration - now,frame) << c.fps << " fps";
		}
	}
}

namespace {

/* A particle dropped from 1.6 m with a slight sideways drift onto a wide
 * reflector at z = 0, stepped for 30 s. What each flight could reach, from
 * the positions alone: three frames around a top lie on one throw, the vertex
 * of the parabola through them is its apex, and the sideways speed adds the
 * height it would buy were it turned up.
 */
const double PARTICLES_DROP = 1.6;
const double PARTICLES_DRIFT = 0.5;

std::vector<double> particlesBounceReaches(int fps,float restitution,float roughness) {
	TestParticles p;
	quiet(p);
	p.setGravity(vec3(0.0f,0.0f,-9.81f));
	p.setRestitution(1.0f);
	p.setRoughness(1.0f);
	int d = p.addDeflector();
	p.setDeflectorSize(d,vec3(1e4f,1e4f,0.0f));
	p.setDeflectorRestitution(d,restitution);
	p.setDeflectorRoughness(d,roughness);
	p.inject(vec3(0.0f,0.0f,(float)PARTICLES_DROP),vec3((float)PARTICLES_DRIFT,0.0f,0.0f),1e6f);
	std::vector<vec3> x;
	float ifps = 1.0f / (float)fps;
	for(int i = 0; i < 30 * fps; i++) {
		p.update(vec3(0.0f,0.0f,0.0f),ifps);
		if(p.getNumParticles() != 1) break;
		x.push_back(p.getParticlePosition(0));
	}
	std::vector<double> reaches;
	for(size_t i = 1; i + 1 < x.size(); i++) {
		double z0 = x[i - 1].z, z1 = x[i].z, z2 = x[i + 1].z;
		if(!(z1 > z0 && z1 >= z2)) continue;
		double curve = z2 - 2.0 * z1 + z0;
		double apex = (curve < 0.0) ? z1 - (z2 - z0) * (z2 - z0) / (8.0 * curve) : z1;
		double vx = (x[i + 1].x - x[i - 1].x) * 0.5 / (double)ifps;
		double vy = (x[i + 1].y - x[i - 1].y) * 0.5 / (double)ifps;
		reaches.push_back(apex + (vx * vx + vy * vy) / (2.0 * 9.81));
	}
	return reaches;
}

}

TEST(Particles, BouncesNeverGainEnergy) {
	// restitution 1 keeps the drop height at every frame rate; below 1 the
	// first rebound reaches e^2 of it; a rough bounce turns speed aside but
	// never adds any
	struct Case { int fps; float restitution; float roughness; };
	const Case cases[] = {
		{ 7, 1.0f, 0.0f }, { 24, 1.0f, 0.0f }, { 60, 1.0f, 0.0f }, { 144, 1.0f, 0.0f },
		{ 7, 0.425f, 0.0f }, { 60, 0.425f, 0.0f },
		{ 7, 1.0f, 1.0f }, { 60, 1.0f, 1.0f },
	};
	const double side = PARTICLES_DRIFT * PARTICLES_DRIFT / (2.0 * 9.81);
	const double start = PARTICLES_DROP + side;
	for(const Case &c : cases) {
		std::vector<double> reaches = particlesBounceReaches(c.fps,c.restitution,c.roughness);
		ASSERT_GE(reaches.size(),1u) << c.fps << " fps";
		double e2 = (double)c.restitution * c.restitution;
		if(c.roughness > 0.0f) {
			for(double r : reaches) ASSERT_LE(r,start + 0.01) << c.fps << " fps, rough";
		} else if(c.restitution < 1.0f) {
			EXPECT_NEAR(reaches[0],e2 * PARTICLES_DROP + side,0.01) << c.fps << " fps, restitution " << c.restitution;
		} else {
			ASSERT_GE(reaches.size(),10u) << c.fps << " fps";
			for(size_t i = 0; i < reaches.size(); i++) {
				ASSERT_NEAR(reaches[i],start,0.01) << c.fps << " fps, flight " << i;
			}
		}
	}
}

TEST(Particles, BouncesLeaveAtTheSameSpeedAtAnyHeight) {
	// one bounce on a level reflector at heights where the heights' floats
	// are coarse: the particle on the plane or 2^-9 m past it (exact at every
	// height), so only where the bounce happens differs
	const float heights[] = { 0.0f, 1e3f, 8e3f, 3e4f };
	const float speeds[] = { 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, 2.0f, 5.0f };
	const float restitutions[] = { 1.0f, 0.425f };
	const float depths[] = { 0.0f, 1.0f / 512.0f };
	const float span = 1.0f / 60.0f;
	TestParticles p;
	quiet(p);
	p.setGravity(vec3(0.0f,0.0f,-9.81f));
	p.inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	for(float speed : speeds) {
		for(float restitution : restitutions) {
			for(float depth : depths) {
				SCOPED_TRACE(testing::Message() << speed << " m/s, restitution " << restitution << ", " << depth << " m past");
				vec3 level;
				for(float height : heights) {
					Particles::Particle particle = p.getParticle(0);
					particle.position = vec3(0.0f,0.0f,height - depth);
					particle.velocity = vec3(0.3f * speed,0.0f,-speed);
					p.reflect(particle,vec3(0.0f,0.0f,height),vec3(0.0f,0.0f,1.0f),restitution,0.0f,span * 0.5f,span);
					if(height == 0.0f) level = particle.velocity;
					EXPECT_NEAR(length(particle.velocity),length(level),length(level) * 1e-5f) << "at " << height << " m";
					EXPECT_NEAR(particle.velocity.z,level.z,length(level) * 1e-5f) << "at " << height << " m";
				}
			}
		}
	}
}
