// The particles object: world elements with pairs and appended forces, the
// step with and without a camera player, contacts handed to spark children
// one update late, SHIFT children riding on particles, emitter switches of
// children, the world queries' fallbacks, and damaged states.

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "engine/EngineJob.h"
#include "engine/EngineThreads.h"
#include "math/Transform.h"
#include "game/Game.h"
#include "objects/decals/DecalOrtho.h"
#include "players/Player.h"
#include "render/null/NULLParticles.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "terrain/ObjectParticles.h"
#include "terrain/ParticlesWorld.h"

using test_common::logOf;

namespace {

// a system whose particles a test places itself
class PlacedParticles : public NULLParticles {
	public:
		void inject(const vec3 &position,const vec3 &velocity) {
			Particle p;
			memset((void*)&p,0,sizeof(p));
			p.position = position;
			p.old_position = position;
			p.velocity = velocity;
			p.radius = 0.1f;
			p.life = 100.0f;
			p.ilife = 0.01f;
			particles->append(p);
		}
};

class PlacedManager : public NULLRenderManager {
	protected:
		Particles *create_particles() const override { return new PlacedParticles(); }
};

class ObjectParticlesTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.frame = 10;
			engine.world = nullptr;
			engine.editor = nullptr;
			engine.physics = nullptr;
			engine.visualizer = nullptr;
			engine.render = nullptr;
			engine.render_manager = &manager;
			game.setSeed(5);
			game.setEnabled(1);
			game.setIFps(0.04f);
			engine.game = &game;
		}
		void TearDown() override {
			owned.clear();
			engine = saved;
		}
		void withPlayer() {
			player.setWorldTransform(mat4_identity);
			game.setPlayer(&player);
		}
		void frame(ObjectParticles &o) {
			engine.frame++;
			o.update(0.04f);
			o.flush(0.04f);
		}
		ObjectParticles *quiet() {
			ObjectParticles *o = new ObjectParticles();
			owned.emplace_back(o);
			o->setWarming(0);
			o->setLife(100.0f,0.0f);
			o->setVelocity(0.0f,0.0f);
			return o;
		}
		static PlacedParticles *placed(ObjectParticles *o) { return static_cast<PlacedParticles*>(o->getParticles()); }
		EngineRegistry saved;
		PlacedManager manager;
		std::vector<std::unique_ptr<ObjectParticles>> owned;
		Game game;
		PlayerDummy player;
};

} // namespace

TEST_F(ObjectParticlesTest, SurfacesAndDefaults) {
	ObjectParticles o;
	EXPECT_EQ(o.getType(),Node::OBJECT_PARTICLES);
	EXPECT_EQ(o.getNumSurfaces(),1);
	EXPECT_STREQ(o.getSurfaceName(0),"particles");
	EXPECT_EQ(o.getSurfaceName(1),nullptr);
	EXPECT_EQ(o.getNumTriangles(1),0);
	EXPECT_FLOAT_EQ(o.getRestitution(),0.5f);
	EXPECT_EQ(o.getPhysicalMask(),-1);
	vec3 p,n,v;
	EXPECT_EQ(o.getRandomPoint(p,n,v,0),0);
	// no parent: the world's emission points are this object's own particles
	EXPECT_EQ(o.getParticlesWorld()->getRandomPoint(p,n,v),0);
	EXPECT_FLOAT_EQ(ParticlesWorld::getSurfaceRestitution(nullptr,0),0.5f);
}

TEST_F(ObjectParticlesTest, ElementsPairsAndAppendedForces) {
	Xml xml("node");
	xml.addChild("life_mean")->setFloatData(7.0f);
	xml.addChild("radius_mean")->setFloatData(2.0f);
	xml.addChild("radius_spread")->setFloatData(0.25f);
	xml.addChild("spawn_rate")->setFloatData(40.0f);
	xml.addChild("emitter_type")->setIntData(5);
	Xml *force = xml.addChild("force");
	force->addChild("radius")->setFloatData(2.0f);
	force->addChild("attractor")->setFloatData(3.0f);
	Xml *deflector = xml.addChild("deflector");
	deflector->addChild("type")->setIntData(1);
	const float size[3] = { 4.0f, 5.0f, 0.0f };
	deflector->addChild("size")->setFloatArrayData(size,3);
	ObjectParticles o;
	o.setGravity(vec3(0.0f,0.0f,-9.8f));
	o.loadWorld(&xml);
	// a pair with one half stays, an absent vector stays
	EXPECT_FLOAT_EQ(o.getLifeMean(),1.0f);
	EXPECT_FLOAT_EQ(o.getLifeSpread(),0.5f);
	EXPECT_FLOAT_EQ(o.getRadiusMean(),2.0f);
	EXPECT_FLOAT_EQ(o.getRadiusSpread(),0.25f);
	EXPECT_FLOAT_EQ(o.getGravity().z,-9.8f);
	EXPECT_FLOAT_EQ(o.getSpawnRate(),40.0f);
	EXPECT_EQ(o.getEmitterType(),Particles::EMITTER_SPARK);
	ASSERT_EQ(o.getNumForces(),1);
	EXPECT_EQ(o.isForceAttached(0),1);
	EXPECT_FLOAT_EQ(o.getForceRadius(0),2.0f);
	EXPECT_FLOAT_EQ(o.getForceAttractor(0),3.0f);
	ASSERT_EQ(o.getNumDeflectors(),1);
	EXPECT_EQ(o.getDeflectorType(0),1);
	EXPECT_FLOAT_EQ(o.getDeflectorSize(0).y,5.0f);
	EXPECT_FLOAT_EQ(o.getDeflectorRestitution(0),0.85f);
	// loading again appends
	o.loadWorld(&xml);
	EXPECT_EQ(o.getNumForces(),2);
	EXPECT_EQ(o.getNumDeflectors(),2);
	// what is written reads back into the same object
	Xml out("node");
	o.saveWorld(&out);
	EXPECT_TRUE(out.isChild("life_spread"));
	EXPECT_TRUE(out.isChild("gravity"));
	ObjectParticles back;
	back.loadWorld(&out);
	EXPECT_FLOAT_EQ(back.getRadiusSpread(),0.25f);
	EXPECT_FLOAT_EQ(back.getGravity().z,-9.8f);
	EXPECT_EQ(back.getNumForces(),2);
	EXPECT_EQ(back.getNumDeflectors(),2);
	EXPECT_FLOAT_EQ(back.getDeflectorSize(1).x,4.0f);
	// clone copies forces and deflectors
	Node *copy = o.clone();
	EXPECT_EQ(static_cast<ObjectParticles*>(copy)->getNumDeflectors(),2);
	delete copy;
}

TEST_F(ObjectParticlesTest, NoPlayerNoStepButStamped) {
	ObjectParticles *o = quiet();
	o->setSpawnRate(100.0f);
	o->setEmitterEnabled(1);
	engine.frame++;
	o->update(0.04f);
	EXPECT_EQ(o->needUpdate(),0);
	EXPECT_EQ(o->getNumParticles(),0);
	EXPECT_EQ(o->getParticles()->getUpdateCount(),0);
	// with a player it steps, once a frame
	withPlayer();
	engine.frame++;
	o->update(0.04f);
	o->update(0.04f);
	EXPECT_EQ(o->getParticles()->getUpdateCount(),1);
	EXPECT_GT(o->getNumParticles(),0);
}

TEST_F(ObjectParticlesTest, ContactsSparkChildrenOneUpdateLate) {
	withPlayer();
	ObjectParticles *parent = quiet();
	int d = parent->addDeflector();
	parent->setDeflectorSize(d,vec3(100.0f,100.0f,0.0f));
	ObjectParticles *spark = quiet();
	spark->setEmitterType(Particles::EMITTER_SPARK);
	ObjectParticles *off = quiet();
	off->setEmitterType(Particles::EMITTER_SPARK);
	off->setEnabled(0);
	parent->addChild(spark);
	parent->addChild(off);
	std::unique_ptr<DecalOrtho> decal(new DecalOrtho(2.0f,1.0f,1.0f,""));
	parent->addChild(decal.get());
	// three particles cross the reflector plane in the first step
	for(int i = 0; i < 3; i++) placed(parent)->inject(vec3((float)i,0.0f,0.1f),vec3(0.0f,0.0f,-10.0f));
	frame(*parent);
	EXPECT_EQ(parent->getNumContacts(),0);
	EXPECT_EQ(spark->getParticles()->getNumSparks(),0);
	frame(*parent);
	EXPECT_EQ(parent->getNumContacts(),3);
	EXPECT_EQ(spark->getParticles()->getNumSparks(),3);
	EXPECT_EQ(off->getParticles()->getNumSparks(),0);
	// the decal went to each contact in turn and stays at the third, facing the hit
	vec3 at = decal->getWorldTransform().getColumn3(3);
	EXPECT_NEAR(at.x,2.0f,1e-4f);
	// the fast inverse square root with one Newton step is short by about 0.15 %
	EXPECT_NEAR(at.z,1.0f,2e-3f);
	EXPECT_NEAR(decal->getWorldTransform().getColumn3(2).z,1.0f,2e-3f);
	decal.reset();
}

TEST_F(ObjectParticlesTest, ShiftChildrenRideOnParticles) {
	withPlayer();
	ObjectParticles *parent = quiet();
	ObjectParticles *first = quiet();
	ObjectParticles *second = quiet();
	first->setEmitterType(Particles::EMITTER_SHIFT);
	second->setEmitterType(Particles::EMITTER_SHIFT);
	second->setEmitterEnabled(1);
	parent->addChild(first);
	parent->addChild(second);
	placed(parent)->inject(vec3(1.0f,2.0f,3.0f),vec3(1.0f,0.0f,0.0f));
	frame(*parent);
	// the particle was elsewhere: moved with the emitter off first
	EXPECT_EQ(first->isEmitterEnabled(),0);
	EXPECT_EQ(second->isEmitterEnabled(),0);
	vec3 at = first->getWorldTransform().getColumn3(3);
	EXPECT_FLOAT_EQ(at.x,parent->getParticles()->getParticlePosition(0).x);
	EXPECT_FLOAT_EQ(first->getWorldTransform().getColumn3(2).x,1.0f);
	// the next frame finds it where it was left and switches on
	frame(*parent);
	EXPECT_EQ(first->isEmitterEnabled(),1);
	EXPECT_EQ(second->isEmitterEnabled(),0);
}

TEST_F(ObjectParticlesTest, ChildEmittersFollowTheParentsAtFlush) {
	withPlayer();
	ObjectParticles *parent = quiet();
	parent->setEmitterEnabled(1);
	const int types[] = { Particles::EMITTER_POINT, Particles::EMITTER_BOX, Particles::EMITTER_RANDOM, Particles::EMITTER_SPARK, Particles::EMITTER_SHIFT };
	std::vector<ObjectParticles*> children;
	for(int type : types) {
		ObjectParticles *c = quiet();
		c->setEmitterType(type);
		parent->addChild(c);
		children.push_back(c);
	}
	engine.frame++;
	parent->update(0.04f);
	// nothing changes on the stepping thread
	for(ObjectParticles *c : children) EXPECT_EQ(c->isEmitterEnabled(),0);
	parent->flush(0.04f);
	EXPECT_EQ(children[0]->isEmitterEnabled(),1);
	EXPECT_EQ(children[1]->isEmitterEnabled(),1);
	EXPECT_EQ(children[2]->isEmitterEnabled(),0);
	EXPECT_EQ(children[3]->isEmitterEnabled(),0);
	EXPECT_EQ(children[4]->isEmitterEnabled(),0);
}

TEST_F(ObjectParticlesTest, StatesRoundTripAndDamagedOnesFail) {
	withPlayer();
	ObjectParticles *o = quiet();
	o->setSpawnRate(100.0f);
	o->setEmitterEnabled(1);
	for(int i = 0; i < 3; i++) frame(*o);
	Buffer b;
	ASSERT_EQ(o->saveState(b),1);
	std::vector<unsigned char> bytes((const unsigned char*)b.getData(),(const unsigned char*)b.getData() + b.getSize());
	ObjectParticles back;
	b.seekSet(0);
	ASSERT_EQ(back.restoreState(b),1);
	EXPECT_EQ(back.getNumParticles(),o->getNumParticles());
	// the enabled node restarts its schedule on restore, so the particles are what must match
	ASSERT_GT(o->getNumParticles(),0);
	for(int i = 0; i < o->getNumParticles(); i++) {
		const Particles::Particle &a = back.getParticles()->getParticle(i);
		const Particles::Particle &e = o->getParticles()->getParticle(i);
		EXPECT_EQ(memcmp(&a.position.x,&e.position.x,12),0);
		EXPECT_EQ(memcmp(&a.velocity.x,&e.velocity.x,12),0);
		// the state keeps a life in float
		EXPECT_EQ(a.life,(double)(float)e.life);
		EXPECT_EQ(a.radius,e.radius);
	}
	// cut short
	Buffer cut;
	cut.write(bytes.data(),1,bytes.size() / 2);
	cut.seekSet(0);
	ObjectParticles victim;
	int ret = 1;
	std::string log = logOf([&] { ret = victim.restoreState(cut); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("ObjectParticles::restoreState(): can't restore particles state"),std::string::npos);
}

namespace {

struct UpdateJob : public EngineJobBase {
	ObjectParticles *object;
	void process() override { object->update(0.04f); }
};

} // namespace

/* As the world runs them: every object (parents and children alike) steps on
 * four job threads at once, then the main thread flushes them in turn. Only
 * flush touches another object, so the jobs share nothing.
 */
TEST_F(ObjectParticlesTest, ObjectsWithChildrenStepOnJobThreads) {
	withPlayer();
	EngineThreads threads(5);
	std::vector<ObjectParticles*> all;
	std::vector<ObjectParticles*> sparks;
	for(int i = 0; i < 8; i++) {
		ObjectParticles *parent = quiet();
		parent->setSpawnRate(200.0f);
		parent->setVelocity(5.0f,1.0f);
		parent->setEmitterDirection(vec3(0.0f,0.0f,-1.0f));
		parent->setEmitterEnabled(1);
		int d = parent->addDeflector();
		parent->setDeflectorTransform(d,translate(vec3(0.0f,0.0f,-0.2f)));
		parent->setDeflectorSize(d,vec3(10.0f,10.0f,0.0f));
		ObjectParticles *spark = quiet();
		spark->setEmitterType(Particles::EMITTER_SPARK);
		ObjectParticles *shift = quiet();
		shift->setEmitterType(Particles::EMITTER_SHIFT);
		ObjectParticles *follower = quiet();
		parent->addChild(spark);
		parent->addChild(shift);
		parent->addChild(follower);
		for(ObjectParticles *o : { parent, spark, shift, follower }) all.push_back(o);
		sparks.push_back(spark);
	}
	std::vector<UpdateJob> jobs(all.size());
	for(size_t i = 0; i < all.size(); i++) jobs[i].object = all[i];
	for(int frame = 0; frame < 20; frame++) {
		engine.frame++;
		threads.waitJobs(threads.runJobs(jobs.data(),sizeof(UpdateJob),(int)jobs.size()));
		for(ObjectParticles *o : all) o->flush(0.04f);
	}
	for(ObjectParticles *s : sparks) EXPECT_GT(s->getParticles()->getUpdateCount(),0);
	int sparked = 0;
	for(ObjectParticles *s : sparks) sparked += s->getNumParticles() + s->getParticles()->getNumSparks();
	EXPECT_GT(sparked,0);
}

/* A first warming past its limit warns once per process, whichever job
 * thread meets it first; all of them may meet it in the same frame.
 */
TEST_F(ObjectParticlesTest, OverlongWarmingsOnJobThreadsWarnOnce) {
	withPlayer();
	EngineThreads threads(5);
	std::vector<UpdateJob> jobs(8);
	for(UpdateJob &job : jobs) {
		job.object = quiet();
		job.object->setWarming(1);
		job.object->setLife(1e6f,0.0f);
	}
	engine.frame++;
	std::string log = logOf([&]() { threads.waitJobs(threads.runJobs(jobs.data(),sizeof(UpdateJob),(int)jobs.size())); });
	int told = 0;
	for(size_t at = log.find("warming limited"); at != std::string::npos; at = log.find("warming limited",at + 1)) told++;
	EXPECT_LE(told,1) << log;
	for(UpdateJob &job : jobs) EXPECT_EQ(job.object->getParticles()->getUpdateCount(),1);
}

/* The transparent sort: sequence 0 measures to the object's own bounds, any
 * other sequence to the topmost ancestor's, so a hierarchy sorts together.
 */
TEST_F(ObjectParticlesTest, SortDistanceBySequence) {
	ObjectParticles *root = quiet();
	ObjectParticles *middle = quiet();
	ObjectParticles *leaf = quiet();
	root->addChild(middle);
	middle->addChild(leaf);
	root->setWorldTransform(translate(vec3(0.0f,0.0f,0.0f)));
	placed(root)->inject(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	placed(leaf)->inject(vec3(50.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	withPlayer();
	engine.frame++;
	for(ObjectParticles *o : { root, middle, leaf }) {
		o->update(0.04f);
		// as the world does: the flush after the update refreshes the world bounds
		o->setFrame(engine.frame - 1);
		o->flush(0.04f);
	}
	vec3 camera(100.0f,0.0f,0.0f);
	float own = leaf->getDistance(camera,0);
	leaf->setEmitterSequence(3);
	EXPECT_EQ(leaf->getSequence(camera,0),3);
	float shared = leaf->getDistance(camera,0);
	EXPECT_FLOAT_EQ(shared,root->getDistance(camera,0));
	EXPECT_LT(own,shared);
}
