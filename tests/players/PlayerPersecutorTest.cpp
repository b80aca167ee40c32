// The chase camera: the leash, bounded turns, a deleted target and
// persistence with the target in the hierarchy block.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/PlayerPersecutor.h"

#include "common/LogCapture.h"

using test_common::logOf;

namespace {


class PersecutorTest : public ::testing::Test {
	protected:
		void SetUp() override {
			controls = Controls::createControls(CONTROLS_DUMMY);
			target = new Node(Node::NODE_DUMMY);
			persecutor.reset(new PlayerPersecutor());
			persecutor->setControls(controls);
			persecutor->setCollision(0);
		}
		void TearDown() override {
			persecutor.reset();
			delete target;
			delete controls;
		}
		float eyeDistance() const {
			return (persecutor->getIModelview().getColumn3(3) - target->getWorldTransform().getColumn3(3)).length();
		}
		Controls *controls;
		Node *target;
		std::unique_ptr<PlayerPersecutor> persecutor;
};

}

TEST_F(PersecutorTest, WithoutATargetNothingMoves) {
	persecutor->setWorldTransform(translate(1.0f,2.0f,3.0f));
	controls->setMouseDX(30.0f);
	persecutor->updateControls(0.1f);
	EXPECT_EQ(persecutor->getIModelview().getColumn3(3),vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(persecutor->getPhiAngle(),0.0f);
}

TEST_F(PersecutorTest, TheLeashPullsAndPushes) {
	struct Case { float from, to; };
	const Case cases[] = { { 10.0f, 4.0f }, { 0.5f, 1.0f }, { 2.5f, 2.5f } };
	for(const Case &c : cases) {
		persecutor->setTarget(nullptr);
		persecutor->setWorldTransform(translate(0.0f,-c.from,0.0f));
		persecutor->setTarget(target);
		persecutor->updateControls(0.0f);
		EXPECT_NEAR(eyeDistance(),c.to,1e-4f) << c.from;
		EXPECT_NEAR(persecutor->getIModelview().getColumn3(3).x,0.0f,1e-4f) << c.from;
	}
}

TEST_F(PersecutorTest, TurnsInBoundedSteps) {
	persecutor->setWorldTransform(translate(0.0f,-4.0f,0.0f));
	persecutor->setTarget(target);
	persecutor->updateControls(0.0f);
	float phi = persecutor->getPhiAngle();
	// one sub-step is at most atan(0.5 / 4) / 2, about 3.56 degrees
	controls->setMouseDX(3.5f);
	persecutor->updateControls(0.0f);
	EXPECT_NEAR(persecutor->getPhiAngle() - phi,3.5f,1e-3f);
	controls->setMouseDX(90.0f);
	persecutor->updateControls(0.0f);
	EXPECT_NEAR(eyeDistance(),4.0f,1e-3f);
	
	// radius 0 and a huge turn come back, still on the leash
	persecutor->setCollisionRadius(0.0f);
	controls->setMouseDX(3600.0f);
	persecutor->updateControls(0.0f);
	controls->setMouseDX(1e30f);
	persecutor->updateControls(INFINITY);
	EXPECT_NEAR(eyeDistance(),4.0f,1e-3f);
}

// A fixed camera reads how far the target has turned from the held view from
// the sine and cosine together: the cosine alone rounds to 1 and reads turns
// below about 0.02 degrees as none, so a slowly turning target was not
// followed until the offset had grown.
TEST_F(PersecutorTest, FixedViewReadsTinyTurnsOfTheTarget) {
	const float turns[] = { 0.001f, -0.004f, 0.0083f, -0.02f, 0.05f, 1.0f, -10.0f, 30.0f };
	for(float turn : turns) {
		target->setWorldTransform(mat4_identity);
		persecutor->setTarget(nullptr);
		persecutor->setFixed(1);
		persecutor->setWorldTransform(translate(0.0f,-4.0f,0.0f));
		persecutor->setTarget(target);
		persecutor->updateControls(0.0f);
		EXPECT_NEAR(persecutor->getPhiAngle(),0.0f,1e-5f) << turn;
		target->setWorldTransform(rotateZ(turn));
		// the float transforms hold a turn to about 1e-7 radians
		EXPECT_NEAR(persecutor->getPhiAngle(),-turn,fabsf(turn) * 1e-4f + 2e-5f) << turn;
	}
}

TEST_F(PersecutorTest, ADeletedTargetIsNone) {
	persecutor->setTarget(target);
	EXPECT_EQ(persecutor->getTarget(),target);
	delete target;
	target = nullptr;
	EXPECT_EQ(persecutor->getTarget(),nullptr);
	Buffer buffer;
	ASSERT_EQ(persecutor->saveHierarchy(buffer),1);
	buffer.seekSet(0);
	EXPECT_EQ(buffer.readUChar(),0);
	persecutor->updateControls(0.1f);
	EXPECT_EQ(persecutor->getTarget(),nullptr);
}

TEST_F(PersecutorTest, PersistenceKeepsSettingsAndTarget) {
	Xml xml("node");
	ASSERT_EQ(persecutor->saveWorld(&xml),1);
	for(const char *name : { "fixed", "collision", "collision_mask", "collision_radius", "anchor", "min_distance",
		"max_distance", "min_theta_angle", "max_theta_angle", "turning" }) EXPECT_TRUE(xml.isChild(name)) << name;
	EXPECT_EQ(persecutor->getMinThetaAngle(),0.0f);
	EXPECT_EQ(persecutor->getMaxThetaAngle(),89.9f);
	
	persecutor->setTarget(target);
	persecutor->setAnchor(vec3(0.0f,0.0f,1.0f));
	persecutor->setMaxDistance(7.0f);
	persecutor->setFixed(1);
	Buffer buffer;
	ASSERT_EQ(persecutor->saveState(buffer),1);
	ASSERT_EQ(persecutor->saveHierarchy(buffer),1);
	buffer.seekSet(0);
	PlayerPersecutor restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	ASSERT_EQ(restored.restoreHierarchy(buffer),1);
	EXPECT_EQ(restored.getTarget(),target);
	EXPECT_EQ(restored.getAnchor(),vec3(0.0f,0.0f,1.0f));
	EXPECT_EQ(restored.getMaxDistance(),7.0f);
	EXPECT_EQ(restored.isFixed(),1);
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	
	// a target gone since fails the hierarchy
	delete target;
	target = nullptr;
	buffer.seekSet(0);
	PlayerPersecutor orphan;
	ASSERT_EQ(orphan.restoreState(buffer),1);
	int ret = 1;
	logOf([&] { ret = orphan.restoreHierarchy(buffer); });
	EXPECT_EQ(ret,0);
}

TEST_F(PersecutorTest, SettersWithoutATargetKeepTheTransform) {
	struct Case { const char *name; void (*set)(PlayerPersecutor *); float distance; };
	const Case cases[] = {
		{ "distance 2", [](PlayerPersecutor *p) { p->setDistance(2.0f); }, 2.0f },
		{ "distance 4", [](PlayerPersecutor *p) { p->setDistance(4.0f); }, 4.0f },
		{ "distance 9 (clamped)", [](PlayerPersecutor *p) { p->setDistance(9.0f); }, 4.0f },
		{ "theta 10", [](PlayerPersecutor *p) { p->setThetaAngle(10.0f); }, 4.0f },
		{ "phi 30", [](PlayerPersecutor *p) { p->setPhiAngle(30.0f); }, 4.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlayerPersecutor p;
		mat4 place = translate(1.0f,2.0f,3.0f) * rotateZ(30.0f);
		p.setTransform(place);
		c.set(&p);
		for(int i = 0; i < 16; i++) EXPECT_EQ(p.getTransform()[i],place[i]) << i;
		EXPECT_EQ(p.getIModelview().getColumn3(3),vec3(1.0f,2.0f,3.0f));
		EXPECT_FLOAT_EQ(p.getDistance(),c.distance);
	}
}


// A fixed camera saved after its target turned, before it followed: the
// record and the world element keep the direction it held, so the next
// step is the one the camera would have taken. A record or element of an
// older build (without them) or one whose held values are no direction
// derives them from where the target stands, as before: a turn behind.
TEST_F(PersecutorTest, AFixedCameraKeepsWhatItHeldThroughItsRecordAndWorldElement) {
	persecutor->setFixed(1);
	persecutor->setWorldTransform(translate(-3.0f,1.0f,2.0f));
	persecutor->setTarget(target);
	persecutor->updateControls(1.0f / 60.0f);
	target->setWorldTransform(rotateZ(3.0f));
	Buffer record;
	ASSERT_EQ(persecutor->saveHierarchy(record),1);
	Xml xml("node");
	ASSERT_EQ(persecutor->saveWorld(&xml),1);
	ASSERT_TRUE(xml.isChild("held_direction"));
	const mat4 saved = persecutor->getWorldTransform();
	persecutor->updateControls(1.0f / 60.0f);
	const vec3 went_on = persecutor->getWorldTransform().getColumn3(3);
	
	// the record as an older build wrote it: the target, then the node's part
	const int held_size = 1 + 8 * 4;
	Buffer older;
	older.write(record.getData(),1,record.getSize() - held_size);
	Buffer damaged;
	damaged.write(record.getData(),1,record.getSize());
	float zero = 0.0f;
	for(int i = 0; i < 3; i++) memcpy(damaged.getData() + record.getSize() - held_size + 1 + 4 * i,&zero,4);
	Xml older_xml("node");
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const String &name = xml.getChild(i)->getName();
		if(name != "held_direction" && name != "held_theta") older_xml.addChild(name.get())->setData(xml.getChild(i)->getData().get());
	}
	struct Case { const char *what; Buffer *record; const Xml *xml; bool keeps; };
	const Case cases[] = {
		{ "record", &record, nullptr, true },
		{ "record of an older build", &older, nullptr, false },
		{ "record whose held direction is none", &damaged, nullptr, false },
		{ "world element", nullptr, &xml, true },
		{ "world element of an older build", nullptr, &older_xml, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PlayerPersecutor restored;
		restored.setCollision(0);
		if(c.record) {
			restored.setFixed(1);
			restored.setWorldTransform(saved);
			c.record->seekSet(0);
			ASSERT_EQ(restored.restoreHierarchy(*c.record),1);
			EXPECT_EQ(c.record->tell(),c.record->getSize());
		} else {
			ASSERT_EQ(restored.loadWorld(c.xml),1);
			restored.setWorldTransform(saved);
			restored.setTarget(target);
		}
		restored.updateControls(1.0f / 60.0f);
		float off = (restored.getWorldTransform().getColumn3(3) - went_on).length();
		if(c.keeps) EXPECT_LT(off,1e-4f);
		else EXPECT_GT(off,0.1f) << "derived from where the target stands";
	}
}
