// Water sparks: contacts made fast enough spark every enabled SPARK child
// by its spawn threshold once the world flushes the water; other children,
// disabled ones and slow contacts get nothing.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "math/Transform.h"
#include "base/Allocator.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"
#include "render/null/NULLRenderManager.h"
#include "terrain/ObjectParticles.h"

namespace {

class WaterSparks : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = nullptr;
			engine.game = nullptr;
			engine.editor = nullptr;
			engine.render_manager = &manager;
			engine.physics = new Physics();
			engine.physics->setGravity(vec3(0.0f,0.0f,-9.81f));
			engine.frame = 10;
		}
		void TearDown() override {
			children.clear();
			delete engine.physics;
			engine = saved;
		}
		ObjectParticles *child(PhysicalWater &water,int type,float threshold,int enabled) {
			ObjectParticles *p = new ObjectParticles();
			children.emplace_back(p);
			p->setEmitterType(type);
			p->setSpawnThreshold(threshold);
			water.addChild(p);
			p->setEnabled(enabled);
			return p;
		}
		// one body moving through the water at a speed
		void contact(PhysicalWater &water,const vec3 &velocity) {
			std::unique_ptr<BodyRigid> body(new BodyRigid());
			body->addShape(new ShapeSphere(1.0f));
			body->setTransform(translate(vec3(0.0f,0.0f,-5.0f)));
			body->setLinearVelocity(velocity);
			water.update(body.get(),0.01f);
		}
		EngineRegistry saved;
		NULLRenderManager manager;
		std::vector<std::unique_ptr<ObjectParticles>> children;
};

} // namespace

TEST_F(WaterSparks, FastContactsSparkSparkChildren) {
	PhysicalWater water(vec3(20.0f));
	water.setWorldTransform(translate(vec3(0.0f,0.0f,-10.0f)));
	ObjectParticles *low = child(water,Particles::EMITTER_SPARK,5.0f,1);
	ObjectParticles *high = child(water,Particles::EMITTER_SPARK,20.0f,1);
	ObjectParticles *off = child(water,Particles::EMITTER_SPARK,0.0f,0);
	ObjectParticles *point = child(water,Particles::EMITTER_POINT,0.0f,1);
	engine.frame++;
	water.update(0.01f);
	// contact speeds 10 and 30 (the flow is still)
	contact(water,vec3(10.0f,0.0f,0.0f));
	contact(water,vec3(0.0f,30.0f,0.0f));
	engine.frame++;
	water.update(0.01f);
	ASSERT_EQ(water.getNumContacts(),2);
	// nothing before the flush: children may be stepping elsewhere
	EXPECT_EQ(low->getParticles()->getNumSparks(),0);
	water.flush(0.01f);
	EXPECT_EQ(low->getParticles()->getNumSparks(),2);
	EXPECT_EQ(high->getParticles()->getNumSparks(),1);
	EXPECT_EQ(off->getParticles()->getNumSparks(),0);
	EXPECT_EQ(point->getParticles()->getNumSparks(),0);
	// a second flush in the frame sparks nothing more
	water.flush(0.01f);
	EXPECT_EQ(low->getParticles()->getNumSparks(),2);
}
