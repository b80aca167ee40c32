// The walking camera on its own and kinematic on a floor box (top at z = 0):
// settings and their bounds, the capsule size keeping the feet, the contact
// scan, the action states, bounded and zero-length frames, angles, world keys
// and the saved state with its failures.

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "math/Geometry.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/PhysicsSceneFixture.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Controls.h"
#include "players/PlayerActor.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"

using test_common::logOf;

namespace {

// Steps a walking camera by hand and checks what it reports afterwards. The fixture makes dummy
// controls and an actor that reads them; a test may add a floor, stand the actor on it, set
// control states, call updateControls() with a chosen frame time and then read contacts, velocity,
// position and action states. The action states move on with the updates, so the number and order
// of calls decide the expected values. Later tests send the actor through world files, saved
// states and clones, and through update(), which goes by the engine's frame counter.
const float PLAYER_ACTOR_FRAME = 1.0f / 60.0f;

class PlayerActorTest : public scene_test::SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
			controls = Controls::createControls(CONTROLS_DUMMY);
			actor.reset(new PlayerActor());
			actor->setControls(controls);
		}
		void TearDown() override {
			// The actor holds a pointer to the controls, so it goes first, and both go before the
			// base fixture takes its scene down.
			actor.reset();
			delete controls;
			SceneFixture::TearDown();
		}
		void floor() {
			// The box is 2 thick and centred at -1, so its top is at -1 + 2 / 2 = 0, the height
			// where stand(0.0f) puts the feet.
			dummy(vec3(0.0f,0.0f,-1.0f),vec3(20.0f,20.0f,2.0f));
			refresh();
		}
		// kinematic, feet at the height, looking along +x
		void stand(float z) {
			actor->setPhysical(0);
			// The position and the point looked at share one height, which makes the view level.
			actor->setWorldTransform(setTo(vec3(0.0f,0.0f,z),vec3(1.0f,0.0f,z),vec3(0.0f,0.0f,1.0f)));
		}
		// Gives the height of the capsule's centre, not of the feet: with the default size and the
		// feet at 1 it is 1.8.
		float bodyZ() const { return actor->getBody()->getTransform().getColumn3(3).z; }
		Controls *controls = nullptr;
		std::unique_ptr<PlayerActor> actor;
};

}

TEST_F(PlayerActorTest, DefaultsAndBounds) {
	EXPECT_EQ(actor->isPhysical(),1);
	EXPECT_EQ(actor->getBody()->getType(),(int)Body::BODY_RIGID);
	EXPECT_EQ(actor->getShape()->getBody(),actor->getBody());
	// The getters run while the table is built, so it must stay ahead of the setters below, which
	// change the theta limit, damping and jumping.
	struct { const char *name; float value; float expected; } cases[] = {
		{ "mass", actor->getPhysicalMass(), 60.0f },
		{ "radius", actor->getCollisionRadius(), 0.3f },
		{ "height", actor->getCollisionHeight(), 1.0f },
		{ "min friction", actor->getMinFriction(), 0.5f },
		{ "max friction", actor->getMaxFriction(), 1.0f },
		{ "min velocity", actor->getMinVelocity(), 2.0f },
		{ "max velocity", actor->getMaxVelocity(), 4.0f },
		{ "min theta", actor->getMinThetaAngle(), -89.9f },
		{ "max theta", actor->getMaxThetaAngle(), 89.9f },
		{ "acceleration", actor->getAcceleration(), 4.0f },
		{ "damping", actor->getDamping(), 8.0f },
		{ "turning", actor->getTurning(), 90.0f },
		{ "jumping", actor->getJumping(), 0.5f },
	};
	for(const auto &c : cases) EXPECT_FLOAT_EQ(c.value,c.expected) << c.name;
	EXPECT_EQ(actor->getCollisionMask(),-1);
	// Values out of range are clamped, not refused: -120 becomes -89.9, and negative damping and
	// jumping become 0.
	actor->setMinThetaAngle(-120.0f);
	actor->setDamping(-1.0f);
	actor->setJumping(-2.0f);
	EXPECT_FLOAT_EQ(actor->getMinThetaAngle(),-89.9f);
	EXPECT_EQ(actor->getDamping(),0.0f);
	EXPECT_EQ(actor->getJumping(),0.0f);
	// a fresh actor looks along +x and its matrices are finite
	EXPECT_NEAR(actor->getViewDirection().x,1.0f,1e-6f);
	for(int i = 0; i < 16; i++) EXPECT_TRUE(isfinite(actor->getModelview().mat[i]));
	// PLAYER_ACTOR_STATE_DISABLED and FORWARD share 0
	EXPECT_EQ(PLAYER_ACTOR_STATE_DISABLED,PLAYER_ACTOR_STATE_FORWARD);
}

TEST_F(PlayerActorTest, CapsuleSizeKeepsTheFeet) {
	stand(1.0f);
	float z = bodyZ();
	// The centre lies half the height plus one radius over the feet: 1 + 0.5 + 0.3 = 1.8.
	EXPECT_NEAR(z,1.0f + 0.5f + 0.3f,1e-5f);
	// As a float this still differs from 1, but the change is too small to count. The body must
	// not move at all, hence the exact comparison.
	actor->setCollisionHeight(1.0f + 5e-7f);
	EXPECT_EQ(bodyZ(),z);
	// The height grows by 0.4 and lifts the centre by half of that, 0.2. The radius then grows by
	// 0.1 and lifts it by the whole 0.1, so the second check expects 0.3 over the first centre.
	actor->setCollisionHeight(1.4f);
	EXPECT_NEAR(bodyZ(),z + 0.2f,1e-5f);
	actor->setCollisionRadius(0.4f);
	EXPECT_NEAR(bodyZ(),z + 0.3f,1e-5f);
	// the eye follows to the upper sphere's centre
	EXPECT_NEAR(actor->getIModelview().getColumn3(3).z,1.0f + 0.4f + 1.4f,1e-4f);
}

TEST_F(PlayerActorTest, KinematicFallRunsSubStepsAndRestsOnTheFloor) {
	stand(5.0f);
	// With no controls there is no input, and gravity alone changes the velocity.
	actor->setControls(nullptr);
	// 0.05 s is three sub-steps of 1/60 s under gravity
	actor->updateControls(0.05f);
	float g = -engine.physics->getGravity().z;
	EXPECT_NEAR(actor->getVelocity().z,-g * 0.05f,1e-4f);
	// Each sub-step raises the speed before it moves the actor, so the three moves are 1, 2 and 3
	// times g * dt * dt. With g at 9.8 the drop is 9.8 / 3600 * 6, about 0.0163.
	float drop = g * PLAYER_ACTOR_FRAME * PLAYER_ACTOR_FRAME * (1.0f + 2.0f + 3.0f);
	EXPECT_NEAR(actor->getPosition().z,5.0f - drop,1e-4f);
	
	floor();
	stand(0.0f);
	// Ground is checked in every frame, so an actor that flickers between touching and not
	// touching the floor fails here.
	for(int i = 0; i < 30; i++) {
		actor->updateControls(PLAYER_ACTOR_FRAME);
		EXPECT_EQ(actor->getGround(),1) << "frame " << i;
		EXPECT_NEAR(actor->getPosition().z,0.0f,0.02f);
	}
	EXPECT_EQ(actor->getCeiling(),0);
	EXPECT_GT(actor->getNumContacts(),0);
	// The count itself is one past the last contact. An index out of range at either end gives
	// null.
	EXPECT_EQ(actor->getContact(actor->getNumContacts()),nullptr);
	EXPECT_EQ(actor->getContact(-1),nullptr);
}

// The near face is at 1.25 - 1 = 0.25 and the capsule's radius is 0.3, so the two overlap by 0.05.
// One update has to push the actor back by nearly all of it, more than 0.04.
TEST_F(PlayerActorTest, WallBesideTheCapsuleIsACeilingContact) {
	floor();
	// a wall whose face at x = 0.25 cuts into the capsule's side
	dummy(vec3(1.25f,0.0f,1.0f),vec3(2.0f,4.0f,2.0f));
	refresh();
	stand(0.0f);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	// A sideways touch sets ceiling, and the floor sets ground in the same update, so neither flag
	// rules out the other.
	EXPECT_EQ(actor->getCeiling(),1);
	EXPECT_EQ(actor->getGround(),1);
	// pushed out of the wall
	EXPECT_LT(actor->getPosition().x,-0.04f);
}

// The scan over the rigid body's contacts, by where each touches against the
// lower sphere's centre. The capsule never meets an upward face above that
// centre, so the contacts belong to a box the body carries at chest height.
TEST_F(PlayerActorTest, ContactScanTellsFloorStepEdgeAndWall) {
	struct Case {
		const char *what;
		float above;		// the point's height over the lower sphere's centre
		vec3 normal;
		// The flags expected after one update. Both may be 0, as a contact can be neither ground
		// nor ceiling.
		int ground;
		int ceiling;
	};
	// Ground needs a point that is not above the centre and a normal that points up enough. The
	// sloped edge has normal z 0.707 and fails by its height alone, 0.05 too high. At 60 degrees
	// normal z is exactly 0.5 and is already refused, so the bound is strict; the steeper face has
	// 1 / sqrt(5), about 0.447. Upward faces above the centre are not ceilings either.
	const Case cases[] = {
		{ "floor under the lower sphere", -0.3f, vec3(0.0f,0.0f,1.0f), 1, 0 },
		{ "step edge high on the body", 0.9f, vec3(0.0f,0.0f,1.0f), 0, 0 },
		{ "sloped step edge just above the centre", 0.05f, normalize(vec3(1.0f,0.0f,1.0f)), 0, 0 },
		{ "wall above the lower sphere", 0.5f, vec3(-1.0f,0.0f,0.0f), 0, 1 },
		{ "exactly 60 degrees under the lower sphere", -0.1f, vec3(0.8660254f,0.0f,0.5f), 0, 0 },
		{ "steeper face under the lower sphere", -0.1f, normalize(vec3(2.0f,0.0f,1.0f)), 0, 0 },
	};
	for(const Case &c : cases) {
		// A new actor for each case, so no contact or flag of the case before is carried over.
		actor.reset(new PlayerActor());
		actor->setControls(controls);
		actor->setWorldTransform(setTo(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
		Body *body = actor->getBody();
		ShapeBox *box = new ShapeBox(vec3(0.8f,0.8f,0.2f));
		body->addShape(box,translate(0.0f,0.0f,0.6f));
		float centre = actor->getShape()->getPoint0().z;
		// The lower sphere's centre is one radius over the feet. The table's heights count from
		// it, so -0.3 puts the contact at z = 0, level with the feet.
		ASSERT_NEAR(centre,0.3f,1e-5f);
		Shape::Contact contact = { 0, vec3(0.4f,0.0f,centre + c.above), c.normal, 0.0f, 0.01f, box, nullptr, nullptr, -1 };
		Vector<Shape::Contact> contacts;
		contacts.append(contact);
		// The contact is put in by hand and no physics step follows, so this one contact alone is
		// on the body when updateControls() begins.
		body->addContacts(contacts);
		ASSERT_EQ(body->getNumContacts(),1);
		actor->updateControls(PLAYER_ACTOR_FRAME);
		EXPECT_EQ(actor->getGround(),c.ground) << c.what;
		EXPECT_EQ(actor->getCeiling(),c.ceiling) << c.what;
	}
}

TEST_F(PlayerActorTest, JumpNeedsGroundAndBeginsForOneUpdate) {
	floor();
	// Three units up there is nothing to stand on, so the held jump must stay disabled.
	stand(3.0f);
	controls->setState(CONTROLS_STATE_JUMP,1);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_JUMP),PLAYER_ACTOR_STATE_DISABLED);
	stand(0.0f);
	// Ground is found by an update, so one runs with jump released. The press after it then meets
	// a ground flag that is already set.
	controls->setState(CONTROLS_STATE_JUMP,0);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	ASSERT_EQ(actor->getGround(),1);
	controls->setState(CONTROLS_STATE_JUMP,1);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_JUMP),PLAYER_ACTOR_STATE_BEGIN);
	// the take-off speed sqrt(19.6 * 0.5), less one sub-step of gravity
	EXPECT_NEAR(actor->getVelocity().z,sqrtf(9.8f) - 9.8f * PLAYER_ACTOR_FRAME,1e-3f);
	// Jump is still held: the second update takes the state from begin to enabled.
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_JUMP),PLAYER_ACTOR_STATE_ENABLED);
	// The time is 0 in the update that begins the state, so after two updates it is one frame, not
	// two.
	EXPECT_NEAR(actor->getStateTime(PLAYER_ACTOR_STATE_JUMP),PLAYER_ACTOR_FRAME,1e-6f);
	EXPECT_EQ(actor->getGround(),0);
	// The first sub-step at about 2.97 units a second already lifts the feet by 0.049.
	EXPECT_GT(actor->getPosition().z,0.04f);
	// outside the thirteen reads 0
	EXPECT_EQ(actor->getState(13),0);
	EXPECT_EQ(actor->getStateTime(-1),0.0f);
}

// Both cases make acceleration times frame time zero, and a take-off that divided by that product
// would turn infinite or NaN.
TEST_F(PlayerActorTest, JumpWithoutAnAccelerationStepStaysFinite) {
	floor();
	struct { const char *name; float acceleration; float ifps; } cases[] = {
		{ "acceleration 0", 0.0f, PLAYER_ACTOR_FRAME },
		{ "zero frame", 4.0f, 0.0f },
	};
	for(const auto &c : cases) {
		stand(0.0f);
		// The actor is shared by the cases, so its speed is cleared and jump released. The second
		// case then starts from rest with a new press.
		actor->setVelocity(vec3(0.0f));
		controls->setState(CONTROLS_STATE_JUMP,0);
		actor->updateControls(PLAYER_ACTOR_FRAME);
		ASSERT_EQ(actor->getGround(),1) << c.name;
		actor->setAcceleration(c.acceleration);
		controls->setState(CONTROLS_STATE_JUMP,1);
		// Only this update takes the case's frame time; the ones around it run at the normal
		// frame.
		actor->updateControls(c.ifps);
		EXPECT_TRUE(isfinite(actor->getVelocity().z)) << c.name;
		controls->setState(CONTROLS_STATE_JUMP,0);
		// The highest point is kept because the flight is over before the 60 frames are: up and
		// down takes 2 * 3.13 / 9.8, about 0.64 seconds.
		float top = 0.0f;
		for(int i = 0; i < 60; i++) {
			actor->updateControls(PLAYER_ACTOR_FRAME);
			ASSERT_TRUE(isfinite(actor->getPosition().z)) << c.name;
			if(actor->getPosition().z > top) top = actor->getPosition().z;
		}
		// sqrt(9.8)^2 / 19.6 = 0.5 units; a zero frame's collision pass
		// takes the take-off back, as the floor is still touched
		if(c.ifps > 0.0f) { EXPECT_NEAR(top,0.5f,0.06f) << c.name; }
		// Restores the default, or the next case would start with acceleration 0.
		actor->setAcceleration(4.0f);
	}
}

// That the test ends at all is part of the check: 1e9 seconds cut into sub-steps of 1/60 would be
// 6e10 of them, and an infinite frame would never run out. One actor takes all four frames, so a
// bad value kept from one would show in the next.
TEST_F(PlayerActorTest, HugeAndBrokenFramesReturn) {
	stand(0.0f);
	actor->setControls(nullptr);
	const float frames[] = { 1e9f, INFINITY, NAN, -1.0f };
	for(float f : frames) {
		actor->updateControls(f);
		EXPECT_TRUE(isfinite(actor->getPosition().z)) << f;
	}
}

TEST_F(PlayerActorTest, OpposingStatesCancelAndLosingControlsFreezesPitchTurns) {
	floor();
	stand(0.0f);
	controls->setState(CONTROLS_STATE_FORWARD,1);
	controls->setState(CONTROLS_STATE_TURN_UP,1);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_BEGIN);
	controls->setState(CONTROLS_STATE_BACKWARD,1);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	// Forward is still held, but backward cancels it as a release would: one update of end, then
	// disabled. Backward never begins while the pair is held.
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_END);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_BACKWARD),PLAYER_ACTOR_STATE_DISABLED);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_DISABLED);
	// what speed there was is damped away; the held pair adds none
	for(int i = 0; i < 60; i++) actor->updateControls(PLAYER_ACTOR_FRAME);
	// After the 60 damping frames, ten more may move the actor by less than 1e-4.
	float x = actor->getPosition().x;
	for(int i = 0; i < 10; i++) actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_LT(fabsf(actor->getPosition().x - x),1e-4f);
	int up = actor->getState(PLAYER_ACTOR_STATE_TURN_UP);
	EXPECT_EQ(up,PLAYER_ACTOR_STATE_ENABLED);
	// Turn up was enabled and keeps that state once the controls are gone, while backward reads
	// disabled.
	actor->setControls(nullptr);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_TURN_UP),up);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_BACKWARD),PLAYER_ACTOR_STATE_DISABLED);
}

TEST_F(PlayerActorTest, AnglesAndTransforms) {
	// The view runs along (0, 3, -3). Its 45 degrees downwards read as theta +45 and its heading
	// along +y as phi -90, so theta grows downwards and phi grows clockwise seen from above.
	actor->setWorldTransform(setTo(vec3(1.0f,2.0f,3.0f),vec3(1.0f,5.0f,3.0f - 3.0f),vec3(0.0f,0.0f,1.0f)));
	EXPECT_NEAR(length(actor->getPosition() - vec3(1.0f,2.0f,3.0f)),0.0f,1e-5f);
	EXPECT_NEAR(actor->getThetaAngle(),45.0f,1e-3f);
	EXPECT_NEAR(actor->getPhiAngle(),-90.0f,1e-3f);
	// straight down clamps to the limit and keeps finite matrices
	actor->setWorldTransform(setTo(vec3(0.0f),vec3(0.0f,1e-6f,-1.0f),vec3(0.0f,0.0f,1.0f)));
	// The direction is 1e-6 off straight down, as a view exactly along the up vector leaves its
	// sideways axis undefined. Its theta of almost 90 is held at 89.9.
	EXPECT_NEAR(actor->getThetaAngle(),89.9f,1e-3f);
	for(int i = 0; i < 16; i++) EXPECT_TRUE(isfinite(actor->getModelview().mat[i]));
	// the angle setters give the direction the next update computes
	actor->setPhiAngle(30.0f);
	actor->setThetaAngle(-20.0f);
	vec3 x,y;
	orthoBasis(vec3(0.0f,0.0f,1.0f).v,x.v,y.v);
	// Both signs flip: phi 30 turns by -30 about up, and theta -20 turns by +20 about x. The right
	// factor acts first, so the pitch is applied before the heading.
	vec3 expected = (quat(vec3(0.0f,0.0f,1.0f),-30.0f) * quat(x,20.0f)) * y;
	EXPECT_NEAR(length(actor->getViewDirection() - expected),0.0f,1e-4f);
	// the node's own frame: x forward, z up; a guarded write moves nothing
	mat4 t = actor->getWorldTransform();
	EXPECT_NEAR(t.getColumn3(2).z,1.0f,1e-5f);
	// A unit axis has a dot product equal to the flat vector's own length only when it points the
	// same way. The node therefore follows the heading without the pitch; with theta -20 that
	// length is cos 20, about 0.94.
	EXPECT_NEAR(dot(t.getColumn3(0),vec3(expected.x,expected.y,0.0f)),sqrtf(expected.x * expected.x + expected.y * expected.y),1e-4f);
}

TEST_F(PlayerActorTest, WorldKeysAreAllWritten) {
	Xml xml("node");
	ASSERT_EQ(actor->saveWorld(&xml),1);
	const char *keys[] = { "physical", "physical_mass", "collision_mask", "collision_radius", "collision_height", "min_friction",
		"max_friction", "min_velocity", "max_velocity", "min_theta_angle", "max_theta_angle", "acceleration", "damping", "turning", "jumping" };
	for(const char *key : keys) EXPECT_EQ(xml.isChild(key),1) << key;
	// Three keys are enough for a load, so a missing key is no failure. Loaded values meet the
	// same bounds as the setters: -120 becomes -89.9 again.
	Xml in("node");
	in.addChild("physical")->setBoolData(0);
	in.addChild("jumping")->setFloatData(2.0f);
	in.addChild("min_theta_angle")->setFloatData(-120.0f);
	ASSERT_EQ(actor->loadWorld(&in),1);
	EXPECT_EQ(actor->isPhysical(),0);
	EXPECT_EQ(actor->getJumping(),2.0f);
	EXPECT_FLOAT_EQ(actor->getMinThetaAngle(),-89.9f);
}

TEST_F(PlayerActorTest, StateRoundTripIntoAFreshActor) {
	floor();
	stand(0.0f);
	actor->setMaxVelocity(6.0f);
	actor->setCollisionHeight(1.2f);
	actor->setPhiAngle(40.0f);
	controls->setState(CONTROLS_STATE_FORWARD,1);
	// The first update begins forward and the next four enable it and add to its time, so the
	// saved state and time both differ from a new actor's.
	for(int i = 0; i < 5; i++) actor->updateControls(PLAYER_ACTOR_FRAME);
	Buffer state;
	ASSERT_EQ(actor->saveState(state),1);
	PlayerActor back;
	state.seekSet(0);
	ASSERT_EQ(back.restoreState(state),1);
	// A new actor is rigid, so the 0 can only come from the stream.
	EXPECT_EQ(back.isPhysical(),0);
	EXPECT_EQ(back.getMaxVelocity(),6.0f);
	EXPECT_FLOAT_EQ(back.getCollisionHeight(),1.2f);
	EXPECT_FLOAT_EQ(back.getPhiAngle(),actor->getPhiAngle());
	EXPECT_EQ(back.getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_ENABLED);
	EXPECT_FLOAT_EQ(back.getStateTime(PLAYER_ACTOR_STATE_FORWARD),actor->getStateTime(PLAYER_ACTOR_STATE_FORWARD));
	EXPECT_EQ(back.getGround(),1);
	EXPECT_EQ(back.getBody()->getType(),(int)Body::BODY_DUMMY);
	// The capsule has to belong to the restored body, not to the one the new actor was built with.
	EXPECT_EQ(back.getShape()->getBody(),back.getBody());
	// the body not in use is new and unattached; switching takes it up
	back.setPhysical(1);
	EXPECT_EQ(back.getBody()->getType(),(int)Body::BODY_RIGID);
	EXPECT_EQ(back.getShape()->getBody(),back.getBody());
	EXPECT_EQ(back.getBody()->getObject() != nullptr,true);
	// Nothing is checked after this; the update just has to run on the body that was switched in.
	back.updateControls(PLAYER_ACTOR_FRAME);
}

TEST_F(PlayerActorTest, FailedOrForeignRestoreKeepsTheBodies) {
	Buffer good;
	ASSERT_EQ(actor->saveState(good),1);
	Body *body = actor->getBody();
	ShapeCapsule *shape = actor->getShape();
	
	// a carrier whose body holds a sphere, and one whose body kind is not the flag's
	auto foreign = [](int rigid,Shape *shape) {
		// The caller owns the buffer returned, and both callers wrap it at once.
		Buffer *b = new Buffer();
		ObjectDummy object;
		Body *body = rigid ? static_cast<Body*>(new BodyRigid()) : static_cast<Body*>(new BodyDummy());
		body->addShape(shape);
		body->setObject(&object,1);
		object.saveState(*b);
		// The flag says rigid whatever body was written, so calling with rigid = 0 gives a dummy
		// body under a rigid flag.
		b->writeUChar(1);
		return b;
	};
	std::unique_ptr<Buffer> sphere(foreign(1,new ShapeSphere(0.5f)));
	std::unique_ptr<Buffer> kind(foreign(0,new ShapeCapsule(0.3f,1.0f)));
	Buffer cut;
	cut.write(good.getData(),1,20);
	Buffer *streams[] = { sphere.get(), kind.get(), &cut };
	for(int i = 0; i < 3; i++) {
		Buffer *stream = streams[i];
		stream->seekSet(0);
		std::string log = logOf([&] { EXPECT_EQ(actor->restoreState(*stream),0); });
		EXPECT_NE(log.find("PlayerActor::restoreState()"),std::string::npos) << log << " stream " << i;
		// Pointers are compared, not values: a failed restore must leave the very same body and
		// capsule in place, still attached to each other.
		EXPECT_EQ(actor->getBody(),body) << i;
		EXPECT_EQ(actor->getShape(),shape) << i;
		EXPECT_EQ(shape->getBody(),body) << i;
	}
	// cut after the bodies: the new ones stay, whole
	Buffer late;
	// The last 40 bytes are dropped, so the restore fails only after it has replaced the bodies.
	// From here on, body and shape must not be used; the checks ask the actor again.
	late.write(good.getData(),1,good.getSize() - 40);
	late.seekSet(0);
	logOf([&] { EXPECT_EQ(actor->restoreState(late),0); });
	EXPECT_EQ(actor->getShape()->getBody(),actor->getBody());
	// The actor is stepped first kinematic and then rigid, so both bodies are in use once after
	// the failed restore.
	stand(0.0f);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	actor->setPhysical(1);
	actor->updateControls(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getShape()->getBody(),actor->getBody());
}

TEST_F(PlayerActorTest, CloneCopiesSettingsAndView) {
	actor->setPhysical(0);
	actor->setTurning(45.0f);
	actor->setCollisionRadius(0.5f);
	actor->setWorldTransform(setTo(vec3(3.0f,0.0f,1.0f),vec3(3.0f,1.0f,1.0f),vec3(0.0f,0.0f,1.0f)));
	std::unique_ptr<PlayerActor> copy(actor->clone());
	// The copied settings differ from the defaults of 1, 90 and 0.3, so a clone left at its
	// defaults fails.
	EXPECT_EQ(copy->isPhysical(),0);
	EXPECT_EQ(copy->getTurning(),45.0f);
	EXPECT_FLOAT_EQ(copy->getCollisionRadius(),0.5f);
	EXPECT_NEAR(length(copy->getPosition() - actor->getPosition()),0.0f,1e-5f);
	EXPECT_NEAR(copy->getPhiAngle(),actor->getPhiAngle(),1e-4f);
}

TEST_F(PlayerActorTest, ControlsRunOnceAnEngineFrameThoughTheWorldUpdatesAgain) {
	floor();
	stand(0.0f);
	controls->setState(CONTROLS_STATE_FORWARD,1);
	engine.frame = 10;
	actor->update(PLAYER_ACTOR_FRAME);
	// the world resets the frames of the nodes the renderer saw and updates them
	actor->setFrame(engine.frame - 1);
	actor->update(PLAYER_ACTOR_FRAME);
	// A second control step would have moved forward on to enabled. That it still reads begin
	// shows that setting the node's frame back did not run the controls again in engine frame 10.
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_BEGIN);
	engine.frame = 11;
	actor->update(PLAYER_ACTOR_FRAME);
	EXPECT_EQ(actor->getState(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_STATE_ENABLED);
	// A step counted twice in either engine frame would make this time longer than one frame.
	EXPECT_FLOAT_EQ(actor->getStateTime(PLAYER_ACTOR_STATE_FORWARD),PLAYER_ACTOR_FRAME);
}

namespace {

// a node of the player's own type that reads what the player wrote
template <class T> std::unique_ptr<Player> playerActor_world_round_trip(const Player *player) {
	Xml xml("node");
	EXPECT_EQ(player->saveWorld(&xml),1);
	// Built with defaults, so what it shares with the saved player beyond those came through the
	// xml.
	std::unique_ptr<Player> loaded(new T());
	EXPECT_EQ(loaded->loadWorld(&xml),1);
	return loaded;
}

// phi and theta where the player has them, else zeros
void playerActor_angles(const Player *player,float &phi,float &theta) {
	// For players without angles the caller compares 0 with 0, and the matrix check alone decides.
	phi = theta = 0.0f;
	if(const PlayerActor *a = dynamic_cast<const PlayerActor*>(player)) {
		phi = a->getPhiAngle();
		theta = a->getThetaAngle();
	} else if(const PlayerSpectator *s = dynamic_cast<const PlayerSpectator*>(player)) {
		phi = s->getPhiAngle();
		theta = s->getThetaAngle();
	}
}

}

/* What a player writes into a world file it reads back the same: the walking
 * actor, which writes its node transform in its own frame while it moves,
 * keeps its view (not straight down) across two saves and loads, as do the
 * spectator, the persecutor and the fixed camera.
 */
TEST_F(PlayerActorTest, WorldFileKeepsTheViewAcrossSavesAndLoads) {
	const vec3 up(0.0f,0.0f,1.0f);
	struct Case {
		const char *name;
		std::function<Player*()> make;
		// The template argument fixes the type that is loaded, so it must match the type made by
		// the same row.
		std::function<std::unique_ptr<Player>(const Player*)> round_trip;
	};
	const Case cases[] = {
		{ "walking actor", [&]() -> Player* {
			PlayerActor *a = new PlayerActor();
			a->setPhysical(0);
			a->setWorldTransform(setTo(vec3(2.0f,-3.0f,0.5f),vec3(2.0f,0.0f,0.5f),up));
			// The transform gives a level view along +y. The angles keep that heading and tilt it
			// 18 degrees down, and one update then runs with them in force.
			a->setPhiAngle(-90.0f);
			a->setThetaAngle(18.0f);
			a->updateControls(PLAYER_ACTOR_FRAME);
			return a;
		}, playerActor_world_round_trip<PlayerActor> },
		{ "actor as the world file gives it", [&]() -> Player* {
			PlayerActor *a = new PlayerActor();
			// No update follows, so the view saved here comes from setWorldTransform() alone.
			a->setWorldTransform(setTo(vec3(1.0f,1.0f,0.0f),vec3(4.0f,2.0f,-1.0f),up));
			return a;
		}, playerActor_world_round_trip<PlayerActor> },
		{ "spectator", [&]() -> Player* {
			PlayerSpectator *s = new PlayerSpectator();
			s->setWorldTransform(setTo(vec3(0.0f,5.0f,2.0f),vec3(1.0f,5.0f,1.0f),up));
			s->setPhiAngle(-90.0f);
			s->setThetaAngle(18.0f);
			return s;
		}, playerActor_world_round_trip<PlayerSpectator> },
		{ "persecutor", [&]() -> Player* {
			PlayerPersecutor *p = new PlayerPersecutor();
			p->setWorldTransform(setTo(vec3(3.0f,0.0f,2.0f),vec3(0.0f,0.0f,0.0f),up));
			return p;
		}, playerActor_world_round_trip<PlayerPersecutor> },
		{ "fixed camera", [&]() -> Player* {
			PlayerDummy *d = new PlayerDummy();
			d->setWorldTransform(setTo(vec3(-1.0f,2.0f,3.0f),vec3(0.0f,2.0f,2.0f),up));
			return d;
		}, playerActor_world_round_trip<PlayerDummy> },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<Player> player(c.make());
		float phi = 0.0f,theta = 0.0f;
		playerActor_angles(player.get(),phi,theta);
		// Copied once from the first player, which the loop replaces. Both passes are compared
		// with this copy, so small errors that add up from save to save are caught.
		const mat4 view = player->getModelview();
		for(int pass = 1; pass <= 2; pass++) {
			SCOPED_TRACE("save and load " + std::to_string(pass));
			// The old player is deleted only by the assignment, after round_trip has finished
			// reading it.
			player = c.round_trip(player.get());
			float loaded_phi = 0.0f,loaded_theta = 0.0f;
			playerActor_angles(player.get(),loaded_phi,loaded_theta);
			EXPECT_NEAR(loaded_phi,phi,1e-3f);
			EXPECT_NEAR(loaded_theta,theta,1e-3f);
			for(int i = 0; i < 16; i++) EXPECT_NEAR(player->getModelview().mat[i],view.mat[i],1e-4f) << "element " << i;
		}
	}
}
