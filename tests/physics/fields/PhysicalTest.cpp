// Force fields: the base's mask and box geometry, the wind's depth and drag,
// the radial force, the water's surface, buoyancy, drag and contact record,
// and the world elements and states of the three nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/LogCapture.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "base/Buffer.h"
#include "math/Transform.h"
#include "base/Allocator.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/fields/PhysicalForce.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "world/Node.h"

namespace {

class Physicals : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = nullptr;
			engine.physics = new Physics();
			engine.physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
			engine.frame = 10;
		}
		void TearDown() override {
			delete engine.physics;
			engine = saved;
		}
		// a rigid body of one shape with its centre at p
		std::unique_ptr<BodyRigid> bodyWith(Shape *shape, const vec3 &p) {
			std::unique_ptr<BodyRigid> body(new BodyRigid());
			body->addShape(shape);
			body->setTransform(translate(p));
			return body;
		}
		EngineRegistry saved;
};

bool nearVec(const vec3 &a, const vec3 &b, float e) {
	return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

}

// a field acts only through its own update: the base is never a field itself
TEST(Physical, OnlyTheThreeFieldsAreMade) {
	static_assert(std::is_abstract<Physical>::value, "the base field acts on nothing of its own");
	static_assert(!std::is_abstract<PhysicalWind>::value, "wind");
	static_assert(!std::is_abstract<PhysicalForce>::value, "force");
	static_assert(!std::is_abstract<PhysicalWater>::value, "water");
}

TEST_F(Physicals, MasksOnEitherSide) {
	PhysicalWind wind(vec3(10.0f));
	wind.setVelocity(vec3(5.0f, 0.0f, 0.0f));
	wind.setLinearDamping(1.0f);
	struct Case { int field, body; bool acts; } cases[] = {
		{ -1, -1, true }, { 0, -1, false }, { -1, 0, false }, { 2, 3, true }, { 2, 1, false },
	};
	for(const Case &c : cases) {
		auto body = bodyWith(new ShapeBox(vec3(1.0f)), vec3(0.0f));
		wind.setPhysicalMask(c.field);
		body->setPhysicalMask(c.body);
		wind.update(body.get(), 0.01f);
		EXPECT_EQ(length(body->getForce()) > 0.0f, c.acts) << c.field << " " << c.body;
	}
	// "physical_mask" only when it is not -1
	for(int mask : { -1, 2 }) {
		wind.setPhysicalMask(mask);
		Xml xml("node");
		wind.saveWorld(&xml);
		EXPECT_EQ(xml.isChild("physical_mask"), mask != -1) << mask;
	}
}

TEST_F(Physicals, BoxWithAVanishedEdge) {
	PhysicalWind wind(vec3(1.0f, 0.0f, 1.0f));
	// the faces holding the vanished y edge: +x, -x, +z, -z
	for(int i : { 0, 1, 4, 5 }) EXPECT_EQ(wind.getPlane(i), vec4(0.0f, 0.0f, 0.0f, -1.0f)) << i;
	EXPECT_EQ(wind.inside(vec3(0.0f)), 0.0f);
	wind.setVelocity(vec3(5.0f, 0.0f, 0.0f));
	wind.setLinearDamping(1.0f);
	auto body = bodyWith(new ShapeBox(vec3(0.2f)), vec3(0.0f));
	wind.update(body.get(), 0.01f);
	EXPECT_EQ(body->getForce(), vec3(0.0f));
}

TEST_F(Physicals, WindDepth) {
	PhysicalWind wind(vec3(10.0f));
	wind.setWorldTransform(translate(vec3(100.0f, 0.0f, 0.0f)));
	struct Case { vec3 threshold, point; float depth; } cases[] = {
		{ vec3(0.0f), vec3(100.0f, 0.0f, 0.0f), 1.0f },
		{ vec3(0.0f), vec3(105.0f, 0.0f, 0.0f), 1.0f },		// on a face
		{ vec3(0.0f), vec3(105.01f, 0.0f, 0.0f), 0.0f },
		{ vec3(2.0f, 0.0f, 0.0f), vec3(104.5f, 0.0f, 0.0f), 0.25f },
		{ vec3(2.0f, 0.0f, 0.0f), vec3(100.0f, 0.0f, 0.0f), 1.0f },	// past the threshold
		{ vec3(2.0f, 4.0f, 0.0f), vec3(104.5f, 4.0f, 0.0f), 0.25f },	// the smaller ratio
		{ vec3(0.0f), vec3(NAN, 0.0f, 0.0f), 0.0f },
	};
	for(const Case &c : cases) {
		wind.setThreshold(c.threshold);
		EXPECT_NEAR(wind.inside(c.point), c.depth, 1e-5f) << c.point.x << " " << c.point.y;
	}
}

TEST_F(Physicals, WindDrag) {
	PhysicalWind wind(vec3(10.0f));
	wind.setVelocity(vec3(10.0f, 0.0f, 0.0f));
	wind.setLinearDamping(1e6f);
	wind.setAngularDamping(1e6f);
	// moving with the wind: nothing
	auto body = bodyWith(new ShapeBox(vec3(1.0f, 0.5f, 0.2f)), vec3(0.0f));
	body->setLinearVelocity(vec3(10.0f, 0.0f, 0.0f));
	wind.update(body.get(), 0.01f);
	EXPECT_TRUE(nearVec(body->getForce(), vec3(0.0f), 1e-3f));
	// at rest under a huge damping: one step gains at most the wind's speed,
	// and a body that does not turn gets no torque
	body->setLinearVelocity(vec3(0.0f));
	wind.update(body.get(), 0.01f);
	float gain = length(body->getForce()) * 0.01f * body->getIMass();
	EXPECT_GT(gain, 9.9f);
	EXPECT_LE(gain, 10.0f + 1e-3f);
	EXPECT_TRUE(nearVec(body->getTorque(), vec3(0.0f), 1e-6f));
	// equal areas (a sphere): the cross torque vanishes, only the spin's drag is left
	auto ball = bodyWith(new ShapeSphere(0.5f), vec3(0.0f));
	wind.setAngularDamping(1.0f);
	ball->setAngularVelocity(vec3(0.0f, 0.0f, 2.0f));
	wind.update(ball.get(), 0.01f);
	EXPECT_NEAR(ball->getTorque().x, 0.0f, 1e-4f);
	EXPECT_NEAR(ball->getTorque().y, 0.0f, 1e-4f);
	EXPECT_LT(ball->getTorque().z, 0.0f);
	// outside the box: nothing
	auto far = bodyWith(new ShapeBox(vec3(1.0f)), vec3(20.0f, 0.0f, 0.0f));
	wind.update(far.get(), 0.01f);
	EXPECT_EQ(far->getForce(), vec3(0.0f));
}

TEST_F(Physicals, RadialForce) {
	PhysicalForce force(10.0f);
	struct Case { float attractor, rotator; vec3 point; vec3 expected; } cases[] = {
		{ 10.0f, 0.0f, vec3(5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f) },
		{ -10.0f, 0.0f, vec3(5.0f, 0.0f, 0.0f), vec3(-5.0f, 0.0f, 0.0f) },
		{ 0.0f, 2.0f, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, -1.8f, 0.0f) },
		{ 10.0f, 2.0f, vec3(0.0f), vec3(0.0f) },				// the centre
		{ 10.0f, 2.0f, vec3(12.0f, 0.0f, 0.0f), vec3(0.0f) },	// beyond the radius
	};
	for(const Case &c : cases) {
		force.setAttractor(c.attractor);
		force.setRotator(c.rotator);
		auto body = bodyWith(new ShapeSphere(0.5f), c.point);
		force.update(body.get(), 0.01f);
		EXPECT_TRUE(nearVec(body->getForce(), c.expected, 1e-4f)) << c.attractor << " " << c.rotator << " at " << c.point.x
			<< ": " << body->getForce().x << " " << body->getForce().y << " " << body->getForce().z;
		EXPECT_EQ(body->getTorque(), vec3(0.0f));
	}
	// radius 0 acts nowhere; the clamps
	force.setRadius(0.0f);
	force.setAttractor(10.0f);
	EXPECT_EQ(force.getForce(vec3(0.1f, 0.0f, 0.0f)), vec3(0.0f));
	force.setAttenuation(0.0f);
	EXPECT_EQ(force.getAttenuation(), 1e-6f);
	force.setRadius(-1.0f);
	EXPECT_EQ(force.getRadius(), 0.0f);
}

TEST_F(Physicals, WaterSurface) {
	struct Case { const char *what; vec3 gravity; mat4 transform; int surface; } cases[] = {
		{ "upright", vec3(0.0f, 0.0f, -9.81f), mat4_identity, 4 },
		{ "upside down", vec3(0.0f, 0.0f, -9.81f), rotateX(180.0f), 5 },
		{ "no gravity", vec3(0.0f), mat4_identity, 5 },
		{ "sideways", vec3(-9.81f, 0.0f, 0.0f), mat4_identity, 0 },
	};
	for(const Case &c : cases) {
		engine.physics->setGravity(c.gravity);
		PhysicalWater water(vec3(4.0f));
		water.setWorldTransform(c.transform);
		EXPECT_EQ(water.getSurface(), -1);
		engine.frame++;
		water.update(0.01f);
		EXPECT_EQ(water.getSurface(), c.surface) << c.what;
	}
}

TEST_F(Physicals, WaterBuoyancyAndDrag) {
	PhysicalWater water(vec3(20.0f));
	water.setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
	// no surface yet: nothing
	auto ball = bodyWith(new ShapeSphere(1.0f), vec3(0.0f));
	water.update(ball.get(), 0.01f);
	EXPECT_EQ(ball->getForce(), vec3(0.0f));
	engine.frame++;
	water.update(0.01f);
	ASSERT_EQ(water.getSurface(), 4);
	// a unit sphere centred on the surface: half its volume afloat
	water.update(ball.get(), 0.01f);
	EXPECT_NEAR(ball->getForce().z, 2.0f / 3.0f * 3.14159265f * 9.81f, 0.02f);
	EXPECT_NEAR(ball->getForce().x, 0.0f, 1e-4f);
	// above the surface: nothing; a centre outside a side face: skipped
	auto above = bodyWith(new ShapeSphere(1.0f), vec3(0.0f, 0.0f, 1.5f));
	water.update(above.get(), 0.01f);
	EXPECT_EQ(above->getForce(), vec3(0.0f));
	auto beside = bodyWith(new ShapeSphere(1.0f), vec3(10.5f, 0.0f, -5.0f));
	water.update(beside.get(), 0.01f);
	EXPECT_EQ(beside->getForce(), vec3(0.0f));
	// moving with the flow: buoyancy only, no contact
	water.setVelocity(vec3(2.0f, 0.0f, 0.0f));
	auto drifting = bodyWith(new ShapeSphere(1.0f), vec3(0.0f, 0.0f, -5.0f));
	drifting->setLinearVelocity(vec3(2.0f, 0.0f, 0.0f));
	water.update(drifting.get(), 0.01f);
	EXPECT_NEAR(drifting->getForce().x, 0.0f, 1e-4f);
	EXPECT_NEAR(drifting->getForce().z, 4.0f / 3.0f * 3.14159265f * 9.81f, 0.05f);
	// a fast body: one contact per step, readable after the next per-frame update
	auto fast = bodyWith(new ShapeSphere(1.0f), vec3(0.0f, 0.0f, -5.0f));
	fast->setLinearVelocity(vec3(0.0f, 30.0f, 0.0f));
	for(int step = 0; step < 3; step++) water.update(fast.get(), 0.01f);
	EXPECT_EQ(water.getNumContacts(), 0);
	engine.frame++;
	water.update(0.01f);
	ASSERT_EQ(water.getNumContacts(), 3);
	EXPECT_EQ(water.getContactBody(0), fast.get());
	EXPECT_TRUE(nearVec(water.getContactVelocity(0), vec3(2.0f, -30.0f, 0.0f), 1e-4f));
	EXPECT_NEAR(water.getContactDepth(0), 5.0f, 1e-4f);
	EXPECT_TRUE(nearVec(water.getContactPoint(0), vec3(0.0f, 0.0f, -5.0f), 1e-4f));
	EXPECT_GT(water.getContactForce(0).x, 0.0f);
	// bad indexes, and a body deleted since
	for(int num : { -1, 3, 1 << 30 }) {
		EXPECT_EQ(water.getContactBody(num), nullptr);
		EXPECT_EQ(water.getContactPoint(num), vec3(0.0f));
		EXPECT_EQ(water.getContactDepth(num), 0.0f);
	}
	fast.reset();
	EXPECT_EQ(water.getContactBody(0), nullptr);
	// the next frame reads what the steps in between collected: nothing
	engine.frame++;
	water.update(0.01f);
	EXPECT_EQ(water.getNumContacts(), 0);
}

TEST_F(Physicals, WaterContactsFromSeveralJobs) {
	PhysicalWater water(vec3(20.0f));
	engine.frame++;
	water.update(0.01f);
	std::vector<std::unique_ptr<BodyRigid>> bodies;
	for(int i = 0; i < 3; i++) {
		bodies.push_back(bodyWith(new ShapeSphere(0.5f), vec3((float)i, 0.0f, -2.0f)));
		bodies.back()->setLinearVelocity(vec3(0.0f, 0.0f, 20.0f));
	}
	std::vector<std::thread> jobs;
	for(int i = 0; i < 3; i++) {
		jobs.emplace_back([&, i] {
			for(int step = 0; step < 200; step++) water.update(bodies[i].get(), 0.001f);
		});
	}
	for(auto &job : jobs) job.join();
	engine.frame++;
	water.update(0.01f);
	EXPECT_EQ(water.getNumContacts(), 600);
}

TEST_F(Physicals, WorldElementsAndStates) {
	// bad values through the setters: every key written, physical_mask only where set
	PhysicalWind wind;
	Xml wind_xml("node");
	wind_xml.addChild("size")->setData("-1 2 3");
	wind_xml.addChild("linear_damping")->setFloatData(-4.0f);
	ASSERT_EQ(wind.loadWorld(&wind_xml), 1);
	PhysicalForce force;
	Xml force_xml("node");
	force_xml.addChild("radius")->setFloatData(-1.0f);
	force_xml.addChild("attenuation")->setFloatData(0.0f);
	force_xml.addChild("physical_mask")->setIntData(2);
	ASSERT_EQ(force.loadWorld(&force_xml), 1);
	PhysicalWater water;
	Xml water_xml("node");
	water_xml.addChild("density")->setFloatData(-5.0f);
	ASSERT_EQ(water.loadWorld(&water_xml), 1);
	Xml saved_wind("node"), saved_force("node"), saved_water("node");
	wind.saveWorld(&saved_wind);
	force.saveWorld(&saved_force);
	water.saveWorld(&saved_water);
	for(const char *key : { "size", "threshold", "velocity", "linear_damping", "angular_damping" }) EXPECT_TRUE(saved_wind.isChild(key)) << key;
	for(const char *key : { "radius", "attenuation", "attractor", "rotator", "physical_mask" }) EXPECT_TRUE(saved_force.isChild(key)) << key;
	for(const char *key : { "size", "velocity", "density", "linear_damping", "angular_damping" }) EXPECT_TRUE(saved_water.isChild(key)) << key;
	EXPECT_FALSE(saved_wind.isChild("physical_mask"));
	EXPECT_FALSE(saved_water.isChild("physical_mask"));
	vec3 size;
	saved_wind.getChild("size")->getFloatArrayData(&size.x, 3);
	EXPECT_EQ(size, vec3(0.0f, 2.0f, 3.0f));
	EXPECT_EQ(saved_wind.getChild("linear_damping")->getFloatData(), 0.0f);
	EXPECT_EQ(saved_force.getChild("radius")->getFloatData(), 0.0f);
	EXPECT_EQ(saved_force.getChild("attenuation")->getFloatData(), 1e-6f);
	EXPECT_EQ(saved_force.getChild("physical_mask")->getIntData(), 2);
	EXPECT_EQ(saved_water.getChild("density")->getFloatData(), 0.0f);
	// an element without "size" keeps it and recomputes the planes at the
	// current transform
	PhysicalWind moved(vec3(2.0f));
	moved.setWorldTransform(translate(vec3(50.0f, 0.0f, 0.0f)));
	Xml bare("node");
	moved.loadWorld(&bare);
	EXPECT_EQ(moved.getSize(), vec3(2.0f));
	EXPECT_EQ(moved.inside(vec3(50.5f, 0.0f, 0.0f)), 1.0f);
	EXPECT_EQ(moved.inside(vec3(0.0f)), 0.0f);
	// states round trip; a cut record fails cleanly
	PhysicalWater source(vec3(3.0f, 4.0f, 5.0f));
	source.setVelocity(vec3(1.0f, 2.0f, 3.0f));
	source.setDensity(2.5f);
	source.setPhysicalMask(6);
	Buffer blob;
	ASSERT_EQ(source.saveState(blob), 1);
	PhysicalWater restored;
	blob.seekSet(0);
	ASSERT_EQ(restored.restoreState(blob), 1);
	EXPECT_EQ(restored.getSize(), vec3(3.0f, 4.0f, 5.0f));
	EXPECT_EQ(restored.getVelocity(), vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(restored.getDensity(), 2.5f);
	EXPECT_EQ(restored.getPhysicalMask(), 6);
	Buffer cut;
	cut.write(blob.getData(), 1, 10);
	cut.seekSet(0);
	PhysicalWater refused;
	std::string log = test_common::logOf([&] { EXPECT_EQ(refused.restoreState(cut), 0); });
	EXPECT_EQ(log, "PhysicalWater::restoreState(): can't read water\n");
	EXPECT_EQ(refused.getSize(), vec3(1.0f));
	// clones keep their settings
	std::unique_ptr<Node> clone(force.clone());
	ASSERT_NE(clone, nullptr);
	EXPECT_EQ(static_cast<PhysicalForce*>(clone.get())->getAttenuation(), 1e-6f);
	EXPECT_EQ(static_cast<PhysicalForce*>(clone.get())->getPhysicalMask(), 2);
	// the factory makes the three at their numbers
	for(int type : { Node::PHYSICAL_WIND, Node::PHYSICAL_FORCE, Node::PHYSICAL_WATER }) {
		std::unique_ptr<Node> node(Node::createNode(type));
		ASSERT_NE(node, nullptr) << type;
		EXPECT_EQ(node->getType(), type);
	}
}

namespace {

// one right triangle of unit legs in the xy plane at height z, particles of
// inverse mass 1, the cloth's mass 1
std::unique_ptr<BodyCloth> clothAt(float z) {
	std::unique_ptr<BodyCloth> cloth(new BodyCloth());
	cloth->addParticle(vec3(0.0f, 0.0f, z), 1.0f);
	cloth->addParticle(vec3(1.0f, 0.0f, z), 1.0f);
	cloth->addParticle(vec3(0.0f, 1.0f, z), 1.0f);
	cloth->addTriangle(0, 1, 2);
	return cloth;
}

}

// a triangle without area has no normal: wind and water give it no force
// rather than a NaN that would spread through the cloth
TEST_F(Physicals, ClothTrianglesWithoutAreaTakeNoForce) {
	const struct { const char *name; vec3 a, b, c; } shapes[] = {
		{ "one point", vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, 0.0f, -1.0f) },
		{ "two corners together", vec3(0.0f, 0.0f, -1.0f), vec3(1.0f, 0.0f, -1.0f), vec3(1.0f, 0.0f, -1.0f) },
		{ "along a line", vec3(0.0f, 0.0f, -1.0f), vec3(1.0f, 1.0f, -1.0f), vec3(2.0f, 2.0f, -1.0f) },
	};
	PhysicalWind wind(vec3(10.0f));
	wind.setVelocity(vec3(0.0f, 0.0f, 2.0f));
	wind.setLinearDamping(0.5f);
	PhysicalWater water(vec3(10.0f));
	engine.frame++;
	water.update(0.01f);
	water.setVelocity(vec3(0.0f, 0.0f, 2.0f));
	water.setLinearDamping(0.5f);
	for(const auto &shape : shapes) {
		for(Physical *field : { (Physical*)&wind, (Physical*)&water }) {
			std::unique_ptr<BodyCloth> cloth(new BodyCloth());
			cloth->addParticle(shape.a, 1.0f);
			cloth->addParticle(shape.b, 1.0f);
			cloth->addParticle(shape.c, 1.0f);
			ASSERT_EQ(cloth->addTriangle(0, 1, 2), 0) << shape.name;
			field->update(cloth.get(), 0.01f);
			for(int i = 0; i < 3; i++) EXPECT_EQ(cloth->getParticleForce(i), vec3(0.0f)) << shape.name << " " << (field == &wind ? "wind" : "water") << " " << i;
		}
	}
}

TEST_F(Physicals, ClothInTheFields) {
	PhysicalWind wind(vec3(10.0f));
	wind.setLinearDamping(0.5f);
	// edge-on: the flow in the triangle's plane gives nothing
	wind.setVelocity(vec3(3.0f, 1.0f, 0.0f));
	auto cloth = clothAt(0.0f);
	wind.update(cloth.get(), 0.01f);
	for(int i = 0; i < 3; i++) EXPECT_EQ(cloth->getParticleForce(i), vec3(0.0f));
	// face-on: G = |N| s 0.5 (r.n) k = 1 x 0.5 x 0.5 x 2 x 3, a third to each particle
	wind.setVelocity(vec3(0.0f, 0.0f, 2.0f));
	wind.update(cloth.get(), 0.01f);
	for(int i = 0; i < 3; i++) EXPECT_TRUE(nearVec(cloth->getParticleForce(i), vec3(0.0f, 0.0f, 0.5f), 1e-5f)) << i;
	// a huge damping is held to the relative speed: |G| ifps m (3 m_i) <= |r|
	wind.setLinearDamping(1e6f);
	auto held = clothAt(0.0f);
	wind.update(held.get(), 0.01f);
	float g = length(held->getParticleForce(0)) * 3.0f;
	EXPECT_NEAR(g * 0.01f * 3.0f, 2.0f, 1e-3f);
	// outside the box: nothing
	auto far = clothAt(20.0f);
	wind.update(far.get(), 0.01f);
	EXPECT_EQ(far->getParticleForce(0), vec3(0.0f));
	// the force field gives each particle its push times the step
	PhysicalForce force(10.0f);
	force.setAttractor(10.0f);
	auto pushed = clothAt(0.0f);
	force.update(pushed.get(), 0.5f);
	EXPECT_EQ(pushed->getParticleVelocity(0), vec3(0.0f));	// at the centre
	EXPECT_TRUE(nearVec(pushed->getParticleVelocity(1), vec3(0.9f * 10.0f * 0.5f, 0.0f, 0.0f), 1e-4f));
	// water drags a triangle wholly inside, and gives it no buoyancy
	PhysicalWater water(vec3(10.0f));
	engine.frame++;
	water.update(0.01f);
	water.setVelocity(vec3(0.0f, 0.0f, 2.0f));
	water.setLinearDamping(0.5f);
	auto wet = clothAt(-1.0f);
	water.update(wet.get(), 0.01f);
	EXPECT_TRUE(nearVec(wet->getParticleForce(0), vec3(0.0f, 0.0f, 1.0f / 6.0f), 1e-5f));
	// one corner outside a side face: the triangle is left alone
	std::unique_ptr<BodyCloth> partly(new BodyCloth());
	partly->addParticle(vec3(0.0f, 0.0f, -1.0f), 1.0f);
	partly->addParticle(vec3(6.0f, 0.0f, -1.0f), 1.0f);
	partly->addParticle(vec3(0.0f, 1.0f, -1.0f), 1.0f);
	partly->addTriangle(0, 1, 2);
	water.update(partly.get(), 0.01f);
	EXPECT_EQ(partly->getParticleForce(0), vec3(0.0f));
	// bad indexes read zeros and write nothing; a triangle naming no particle is refused
	EXPECT_EQ(cloth->getParticlePosition(-1), vec3(0.0f));
	EXPECT_EQ(cloth->getParticleIMass(3), 0.0f);
	cloth->addParticleForce(7, vec3(1.0f));
	EXPECT_EQ(cloth->addTriangle(0, 1, 9), -1);
	EXPECT_EQ(cloth->getNumTriangles(), 1);
	EXPECT_EQ(cloth->getTriangleParticle(1, 0), -1);
	EXPECT_EQ(cloth->getTriangleParticle(0, 3), -1);
}
