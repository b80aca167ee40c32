// Force fields through the rigid body's step: the fields meeting the body's
// bound sphere act in its update, so a light box floats half under in still
// water and a box drifts down a wind.

#include <gtest/gtest.h>

#include <memory>

#include "world/WorldFixture.h"

#include "base/Allocator.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "physics/shapes/ShapeBox.h"

namespace {

class PhysicalStep : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			loadEmptyWorld();
		}
		std::unique_ptr<BodyRigid> box(const vec3 &p,float mass) {
			std::unique_ptr<BodyRigid> body(new BodyRigid());
			ShapeBox *shape = new ShapeBox(vec3(1.0f));
			shape->setMass(mass);
			body->addShape(shape);
			body->setTransform(translate(p));
			return body;
		}
		// the body's own part of a step, without contacts
		void run(BodyRigid *body,int steps,float ifps) {
			for(int i = 0; i < steps; i++) {
				spatial()->update();
				body->update(ifps);
				body->integrate(ifps);
			}
		}
};

}

TEST_F(PhysicalStep,LightBoxFloatsHalfUnder) {
	engine.physics->setGravity(vec3(0.0f,0.0f,-9.81f));
	PhysicalWater *water = new PhysicalWater(vec3(20.0f));
	water->setWorldTransform(translate(vec3(0.0f,0.0f,-10.0f)));
	engine.frame++;
	water->update(0.01f);
	ASSERT_EQ(water->getSurface(),4);
	auto body = box(vec3(0.0f,0.0f,1.0f),0.5f);
	ASSERT_NEAR(body->getMass(),0.5f,1e-6f);
	run(body.get(),1200,1.0f / 60.0f);
	// the centre at the surface: half of the unit height under it
	EXPECT_NEAR(body->getWorldCenterOfMass().z,0.0f,0.05f);
	EXPECT_NEAR(length(body->getLinearVelocity()),0.0f,0.05f);
	delete water;
}

TEST_F(PhysicalStep,BoxDriftsDownTheWind) {
	engine.physics->setGravity(vec3(0.0f));
	PhysicalWind *wind = new PhysicalWind(vec3(50.0f));
	wind->setVelocity(vec3(0.0f,5.0f,0.0f));
	wind->setLinearDamping(2.0f);
	auto body = box(vec3(0.0f),1.0f);
	run(body.get(),120,1.0f / 60.0f);
	EXPECT_GT(body->getWorldCenterOfMass().y,0.5f);
	EXPECT_NEAR(body->getWorldCenterOfMass().x,0.0f,1e-4f);
	EXPECT_GT(body->getLinearVelocity().y,0.0f);
	EXPECT_LE(body->getLinearVelocity().y,5.0f + 1e-4f);
	// a body whose mask shares no bit is left alone
	auto other = box(vec3(0.0f),1.0f);
	other->setPhysicalMask(0);
	run(other.get(),10,1.0f / 60.0f);
	EXPECT_EQ(other->getLinearVelocity(),vec3(0.0f));
	delete wind;
}
