// The particle system's view of a loaded world: wind and water boxes as
// fields (wind first), point forces with their inverse radius, the physical
// mask on both, and the world-space velocity of a turned field.

#include <gtest/gtest.h>

#include <memory>

#include "world/WorldFixture.h"
#include "math/Transform.h"
#include "physics/fields/PhysicalForce.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "terrain/ObjectParticles.h"
#include "terrain/ParticlesWorld.h"

namespace {

class ParticlesWorldTest : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			loadEmptyWorld();
		}
};

}

TEST_F(ParticlesWorldTest, FieldsAndForces) {
	std::unique_ptr<PhysicalWater> water(new PhysicalWater(vec3(10.0f)));
	water->setVelocity(vec3(0.0f,1.0f,0.0f));
	water->setLinearDamping(3.0f);
	std::unique_ptr<PhysicalWind> wind(new PhysicalWind(vec3(8.0f)));
	wind->setWorldTransform(rotateZ(90.0f));
	wind->setVelocity(vec3(2.0f,0.0f,0.0f));
	wind->setLinearDamping(1.0f);
	std::unique_ptr<PhysicalForce> force(new PhysicalForce(2.0f));
	force->setWorldTransform(translate(vec3(1.0f,0.0f,0.0f)));
	force->setAttractor(4.0f);
	force->setPhysicalMask(1);
	std::unique_ptr<PhysicalForce> masked(new PhysicalForce(3.0f));
	masked->setPhysicalMask(2);
	spatial()->update();
	
	std::unique_ptr<ObjectParticles> object(new ObjectParticles());
	ParticlesWorld *world = object->getParticlesWorld();
	BoundBox box(vec3(-1.0f),vec3(1.0f));
	Vector<ParticlesWorldBase::Field> fields;
	ASSERT_EQ(world->getFields(box,1,fields),1);
	ASSERT_EQ(fields.size(),2);
	// the wind first, its velocity turned with the node
	EXPECT_FLOAT_EQ(fields[0].damping,1.0f);
	EXPECT_NEAR(fields[0].velocity.y,2.0f,1e-5f);
	EXPECT_NEAR(fields[0].velocity.x,0.0f,1e-5f);
	EXPECT_FLOAT_EQ(fields[0].half_size.x,4.0f);
	EXPECT_FLOAT_EQ(fields[1].damping,3.0f);
	EXPECT_FLOAT_EQ(fields[1].half_size.z,5.0f);
	
	Vector<ParticlesWorldBase::Force> forces;
	ASSERT_EQ(world->getForces(box,1,forces),1);
	ASSERT_EQ(forces.size(),1);
	EXPECT_FLOAT_EQ(forces[0].iradius,0.5f);
	EXPECT_FLOAT_EQ(forces[0].attractor,4.0f);
	EXPECT_FLOAT_EQ(forces[0].position.x,1.0f);
	EXPECT_FLOAT_EQ(forces[0].axis.z,1.0f);
	// the other mask sees only the masked force
	ASSERT_EQ(world->getForces(box,2,forces),1);
	ASSERT_EQ(forces.size(),1);
	EXPECT_NEAR(forces[0].iradius,1.0f / 3.0f,1e-6f);
	EXPECT_EQ(world->getFields(box,2,fields),1);
	// nothing meets a far box
	BoundBox far(vec3(100.0f),vec3(101.0f));
	EXPECT_EQ(world->getFields(far,-1,fields),0);
	EXPECT_EQ(fields.size(),0);
	EXPECT_EQ(world->getForces(far,-1,forces),0);
	// no hit: the ray query answers 0
	ParticlesWorldBase::Contact contact;
	EXPECT_EQ(world->getIntersection(vec3(0.0f,0.0f,50.0f),vec3(0.0f,0.0f,40.0f),contact),0);
}
