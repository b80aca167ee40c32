// The ragdoll body on a small skinned mesh: bones from the weights, joints,
// merging of small bones, mass, binding, the frame exchange, the joint
// freezing of the step, refusals and persistence.

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/JointBall.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "world/NodeDummy.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// one box of vertices per bone along x; bones chained, each placed at the
// start of its box; extra vertices carry two weights
struct BoneBox {
	// Names both the bone and the surface that holds its box.
	const char *name;
	// Extent along x, which is also the next bone's offset from this one.
	float length;
};
struct SharedVertex {
	vec3 position;
	// Bone numbers are positions in the list of boxes given to writeRig().
	int bone0;
	float weight0;
	int bone1;
	float weight1;
};

// Builds small skinned meshes on disk for the tests. The bones' boxes have a 1 by 1 cross-section,
// so a bone's hull volume equals its length, which is where the expected volumes and masses below
// come from.
class BodyRagDollTest : public ObjectMeshFixture {
	protected:
		// with root_turns, one frame per rotation of the root bone instead
		std::string writeRig(const char *name,const std::vector<BoneBox> &boxes,const std::vector<SharedVertex> &shared = {},const std::vector<quat> &root_turns = {}) {
			MeshSkinned mesh;
			std::vector<MeshSkinned::Frame> frames(boxes.size());
			float x = 0.0f;
			std::vector<float> starts;
			for(size_t i = 0; i < boxes.size(); i++) {
				mesh.addBone(boxes[i].name,(int)i - 1);
				// A frame position is relative to the parent bone, while starts holds absolute x
				// for the vertices. Lengths 2, 2 and 0.2 give positions 0, 2, 2 and starts 0, 2,
				// 4.
				frames[i].position = vec4(i == 0 ? 0.0f : boxes[i - 1].length,0.0f,0.0f,1.0f);
				starts.push_back(x);
				x += boxes[i].length;
			}
			if(root_turns.size()) {
				for(const quat &q : root_turns) {
					// The frame number equals the index in root_turns, which lets a caller pick a
					// turn with setFrame().
					frames[0].rotation = q;
					mesh.addFrame(frames.data());
				}
			} else {
				mesh.addFrame(frames.data());
				// The second frame moves the root, and with it the whole chain, one unit along x;
				// the velocity test relies on this distance.
				frames[0].position.x = 1.0f;
				mesh.addFrame(frames.data());
			}
			for(size_t i = 0; i < boxes.size(); i++) {
				std::vector<MeshSkinned::Vertex> v;
				vec3 lo(starts[i],0.0f,0.0f);
				vec3 hi(starts[i] + boxes[i].length,1.0f,1.0f);
				// two triangles per corner pair are enough for the hull
				for(int c = 0; c < 8; c++) {
					vec3 p((c & 1) ? hi.x : lo.x,(c & 2) ? hi.y : lo.y,(c & 4) ? hi.z : lo.z);
					v.push_back(vertex(p,(int)i,1.0f,-1,0.0f));
				}
				// Eight corners are not a multiple of three; the ninth vertex makes three whole
				// triangles.
				v.push_back(v[0]);
				mesh.addTriangleSurface(boxes[i].name,v.data(),(int)v.size(),0);
			}
			if(shared.size()) {
				// Padding with the first vertex completes the last triangle. A single shared
				// vertex becomes three equal ones, which adds one point to the hull and no more.
				std::vector<MeshSkinned::Vertex> v;
				for(const SharedVertex &s : shared) v.push_back(vertex(s.position,s.bone0,s.weight0,s.bone1,s.weight1));
				while(v.size() % 3) v.push_back(v[0]);
				mesh.addTriangleSurface("shared",v.data(),(int)v.size(),0);
			}
			std::string p = path(name);
			// An ASSERT cannot be used in a function that returns a value, so a failed save is
			// recorded and the path is still returned.
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		static MeshSkinned::Vertex vertex(const vec3 &p,int b0,float w0,int b1,float w1) {
			MeshSkinned::Vertex vertex;
			vertex.position = p;
			vertex.normal = vec3(0,0,1);
			vertex.texcoord = vec4(0,0,0,0);
			// A negative second bone means a vertex with one weight. Its unused slot then gets
			// bone 0, so that no negative index is stored.
			vertex.num_weights = (b1 < 0) ? 1 : 2;
			vertex.weights[0].bone = b0;
			vertex.weights[0].weight = w0;
			vertex.weights[1].bone = (b1 < 0) ? 0 : b1;
			vertex.weights[1].weight = w1;
			return vertex;
		}
		// the standard rig: three bones of lengths 2, 2 and 0.2
		std::string writeArm() {
			return writeRig("arm.smesh",{ { "root", 2.0f }, { "upper", 2.0f }, { "lower", 0.2f } });
		}
		static float volumeOf(BodyRagDoll *ragdoll,int bone) {
			Body *body = ragdoll->getBoneBody(bone);
			// A bone without a body or shape gives -1, which no volume check here would accept.
			return (body && body->getNumShapes()) ? body->getShape(0)->getVolume() : -1.0f;
		}
};

} // namespace

// A vertex weighted to two bones widens the hull of both at an even split, and of the heavier one
// alone at 0.6 to 0.4. Growth is measured against a rig of the same boxes without the extra
// vertex.
TEST_F(BodyRagDollTest,SharedVerticesGoToEveryBoneOfTheirShare) {
	struct Case {
		float w0, w1;
		bool root_grows, upper_grows;
	};
	const Case cases[] = {
		{ 0.5f, 0.5f, true, true },
		{ 0.6f, 0.4f, true, false },
		{ 0.4f, 0.6f, false, true },
	};
	std::string plain = writeRig("plain.smesh",{ { "root", 1.0f }, { "upper", 1.0f } });
	ObjectMeshSkinned *base = new ObjectMeshSkinned(plain.c_str());
	BodyRagDoll *reference = new BodyRagDoll(base);
	ASSERT_EQ(reference->createBones(0.0f,0.0f,0),1);
	ASSERT_EQ(reference->getNumBones(),2);
	// The volumes are read before the object is deleted, since the reference body is not used
	// after that.
	float v0 = volumeOf(reference,0);
	float v1 = volumeOf(reference,1);
	EXPECT_NEAR(v0,1.0f,1e-4f);
	delete base;
	int n = 0;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.w0);
		// a vertex above both boxes
		std::string name = writeRig(("shared" + std::to_string(n++) + ".smesh").c_str(),{ { "root", 1.0f }, { "upper", 1.0f } },
			{ { vec3(1.0f,3.0f,0.5f), 0, c.w0, 1, c.w1 } });
		// The added vertex lies 2 units above the boxes' top faces, on the line between them. Over
		// a face of area 1 it adds a pyramid of 2/3, so a hull that takes it grows from 1 to about
		// 1.67, far beyond the 1e-3 margin.
		ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
		BodyRagDoll *ragdoll = new BodyRagDoll(object);
		ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
		ASSERT_EQ(ragdoll->getNumBones(),2);
		EXPECT_EQ(volumeOf(ragdoll,0) > v0 + 1e-3f,c.root_grows);
		EXPECT_EQ(volumeOf(ragdoll,1) > v1 + 1e-3f,c.upper_grows);
		delete object;
	}
}

TEST_F(BodyRagDollTest,BonesAreJoinedByBallJointsAtTheChildBone) {
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.01f,0.0f,0),1);
	ASSERT_EQ(ragdoll->getNumBones(),3);
	EXPECT_STREQ(ragdoll->getBoneName(1),"upper");
	EXPECT_EQ(ragdoll->findBone("lower"),2);
	// A null name is answered like an unknown one.
	EXPECT_EQ(ragdoll->findBone(nullptr),-1);
	EXPECT_EQ(ragdoll->getNumChilds(),3);
	EXPECT_TRUE(ragdoll->isChild(ragdoll->getChild(2)));
	EXPECT_EQ(ragdoll->getBoneBody(0)->getParent(),ragdoll);
	// The shapes sit on the bone bodies; the ragdoll body has none of its own.
	EXPECT_EQ(ragdoll->getNumShapes(),0);
	// root-upper and upper-lower
	Body *upper = ragdoll->getBoneBody(1);
	// The middle bone has a joint on either side, the parent's at index 0 and the child's at index
	// 1; the freezing test uses the same order.
	ASSERT_EQ(upper->getNumJoints(),2);
	for(int i = 0; i < 2; i++) {
		Joint *joint = upper->getJoint(i);
		// The type is asserted first because the cast below is unchecked.
		ASSERT_EQ(joint->getType(),Joint::JOINT_BALL);
		JointBall *ball = static_cast<JointBall*>(joint);
		EXPECT_EQ(ball->getNumIterations(),2);
		EXPECT_EQ(ball->getAngularDamping(),32.0f);
		EXPECT_EQ(ball->getAngularLimitAngle(),160.0f);
		EXPECT_EQ(ball->getAngularLimitFrom(),-10.0f);
		EXPECT_EQ(ball->getAngularLimitTo(),10.0f);
	}
	// The parent bone is body 0 of the joint and the child is body 1.
	EXPECT_EQ(upper->getJoint(0)->getBody0(),ragdoll->getBoneBody(0));
	EXPECT_EQ(upper->getJoint(0)->getBody1(),upper);
	// bound bones, and their pose stays where the animation had it
	for(int i = 0; i < 3; i++) EXPECT_EQ(ragdoll->getBoneIndex(i),i);
	// The offsets of "upper" and "lower", 2 each, add up to 4.
	EXPECT_EQ(object->getBoneTransform(2).getColumn3(3).x,4.0f);
	delete object;
}

// The second argument of createBones() sets the size limit relative to the mean volume, and the
// third asks for capsules in place of hulls.
TEST_F(BodyRagDollTest,SmallBonesMergeUpwardAndLoneBonesGetNoJoint) {
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	// mean volume 1.4: "lower" (0.2) goes, its points join "upper"
	ASSERT_EQ(ragdoll->createBones(0.0f,1.0f,0),1);
	ASSERT_EQ(ragdoll->getNumBones(),2);
	EXPECT_EQ(ragdoll->findBone("lower"),-1);
	// The 2 by 1 by 1 box and the 0.2 long one next to it form a single hull of 2.2.
	EXPECT_NEAR(volumeOf(ragdoll,1),2.2f,1e-3f);
	EXPECT_EQ(ragdoll->getBoneBody(0)->getNumJoints(),1);
	// the unbound mesh child follows its parent's write-back
	EXPECT_EQ(ragdoll->getBoneIndex(1),1);
	delete object;
	
	std::string lone = writeRig("lone.smesh",{ { "root", 3.0f } });
	object = new ObjectMeshSkinned(lone.c_str());
	ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,1),1);
	ASSERT_EQ(ragdoll->getNumBones(),1);
	EXPECT_EQ(ragdoll->getBoneBody(0)->getNumJoints(),0);
	// a capsule along x through the middle of the 3x1x1 box, reaching the corners
	Body *body = ragdoll->getBoneBody(0);
	ASSERT_EQ(body->getShape(0)->getType(),Shape::SHAPE_CAPSULE);
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(body->getShape(0));
	const mat4 &placed = body->getShapeTransform(0);
	// The capsule's axis may point either way along x, hence the absolute value.
	EXPECT_NEAR(fabsf(placed.getColumn3(2).x),1.0f,1e-4f);
	EXPECT_NEAR(placed.getColumn3(3).x,1.5f,1e-4f);
	EXPECT_NEAR(placed.getColumn3(3).y,0.5f,1e-4f);
	// The radius is half the diagonal of the 1 by 1 cross-section, about 0.707. The height leaves
	// out the two round caps, 3 - 1.414 = 1.586, so the capsule with its caps is as long as the
	// box.
	EXPECT_NEAR(capsule->getRadius(),sqrtf(0.5f),1e-4f);
	EXPECT_NEAR(capsule->getHeight(),3.0f - 2.0f * sqrtf(0.5f),1e-4f);
	
	// the bones as a hierarchy of carriers named after them
	Node *bones = ragdoll->getBones();
	ASSERT_NE(bones,nullptr);
	// The returned node is a plain root above the bones; the test deletes this tree itself,
	// children first, apart from the ragdoll.
	ASSERT_EQ(bones->getNumChilds(),1);
	EXPECT_STREQ(bones->getChild(0)->getName(),"root");
	ASSERT_TRUE(bones->getChild(0)->isObject());
	EXPECT_NE(static_cast<Object*>(bones->getChild(0))->getBody(),nullptr);
	while(bones->getNumChilds()) delete bones->getChild(0);
	delete bones;
	delete object;
}

TEST_F(BodyRagDollTest,MassIsSpreadByVolume) {
	std::string name = writeRig("mass.smesh",{ { "root", 1.0f }, { "upper", 3.0f } });
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	ragdoll->setMass(8.0f);
	// Volumes 1 and 3 split the mass of 8 into 2 and 6.
	EXPECT_NEAR(ragdoll->getBoneBody(0)->getShape(0)->getMass(),2.0f,1e-3f);
	EXPECT_NEAR(ragdoll->getBoneBody(1)->getShape(0)->getMass(),6.0f,1e-3f);
	EXPECT_NEAR(ragdoll->getMass(),8.0f,1e-3f);
	delete object;
	
	// bones without volume share the mass evenly
	BodyRagDoll flat;
	NodeDummy root;
	for(const char *bone : { "a", "b" }) {
		ObjectDummy *carrier = new ObjectDummy();
		BodyRigid *body = new BodyRigid(carrier);
		body->setName(bone);
		// A box with no thickness along x has zero volume, so a share by volume would divide zero
		// by zero.
		body->addShape(new ShapeBox(vec3(0.0f,1.0f,1.0f)));
		root.addChild(carrier);
	}
	// The mesh has bones "root" and "upper", so neither "a" nor "b" can be bound. The bones are
	// still taken, with index -1.
	ObjectMeshSkinned *holder = new ObjectMeshSkinned(name.c_str());
	holder->setBody(&flat,1);
	testing::internal::CaptureStdout();
	flat.setBones(&root);
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("BodyRagDoll::bind_bones(): can't find \"a\" bone"),std::string::npos);
	ASSERT_EQ(flat.getNumBones(),2);
	EXPECT_EQ(flat.getBoneIndex(0),-1);
	flat.setMass(4.0f);
	// Two bones without volume get half of 4 each.
	EXPECT_EQ(flat.getBoneBody(0)->getShape(0)->getMass(),2.0f);
	EXPECT_EQ(flat.getBoneBody(1)->getShape(0)->getMass(),2.0f);
	// The ragdoll lives on the stack, so it is taken off the holder before the holder is deleted.
	holder->setBody(nullptr,1);
	delete holder;
	while(root.getNumChilds()) delete root.getChild(0);
}

TEST_F(BodyRagDollTest,RigidityIsClamped) {
	// Values are held to the range 0 to 1. NaN fails ordinary comparisons, so it gets a case of
	// its own and must end as 0.
	const float cases[][2] = { { 2.0f, 1.0f }, { -1.0f, 0.0f }, { 0.25f, 0.25f }, { NAN, 0.0f } };
	BodyRagDoll ragdoll;
	EXPECT_EQ(ragdoll.getRigidity(),0.0f);
	EXPECT_EQ(ragdoll.isFrameBased(),1);
	EXPECT_EQ(ragdoll.getType(),Body::BODY_RAGDOLL);
	for(const auto &c : cases) {
		ragdoll.setRigidity(c[0]);
		EXPECT_EQ(ragdoll.getRigidity(),c[1]) << c[0];
	}
	Body *made = Body::createBody("BodyRagDoll");
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Body::BODY_RAGDOLL);
	delete made;
}

// Setting the ragdoll on an object of another kind logs an error and leaves both sides unlinked.
TEST_F(BodyRagDollTest,OtherObjectsAndShapesAreRefused) {
	ObjectDummy dummy;
	BodyRagDoll *ragdoll = new BodyRagDoll();
	std::string log = logOf([&] { ragdoll->setObject(&dummy,1); });
	EXPECT_NE(log.find("BodyRagDoll::update_object(): can't set BodyRagDoll to ObjectDummy"),std::string::npos) << log;
	EXPECT_EQ(ragdoll->getObject(),nullptr);
	EXPECT_EQ(dummy.getBody(),nullptr);
	delete ragdoll;
}

TEST_F(BodyRagDollTest,FrameBasedJointsFreezeBetweenAnimatedBones) {
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	// Bone 2 leaves the animation while 0 and 1 stay on it. The joint between the two animated
	// bones then freezes, and the one to the simulated bone stays active.
	ragdoll->setBoneFrameBased(2,0);
	ragdoll->accumulate(0.01f);
	Body *upper = ragdoll->getBoneBody(1);
	Joint *to_root = upper->getJoint(0);
	Joint *to_lower = upper->getJoint(1);
	ASSERT_EQ(to_lower->getBody1(),ragdoll->getBoneBody(2));
	EXPECT_EQ(to_root->isFrozen(),1);
	EXPECT_EQ(to_lower->isFrozen(),0);
	// a pure ragdoll keeps every joint active
	ragdoll->setFrameBased(0);
	// The joints are looked at after another accumulate(), the call that brings their frozen state
	// in line with the mode.
	ragdoll->accumulate(0.01f);
	EXPECT_EQ(to_root->isFrozen(),0);
	delete object;
}

TEST_F(BodyRagDollTest,AnimatedBonesFollowTheAnimationWithMatchingVelocity) {
	Game game;
	// The frame time comes from this local object, so the pointer is set back to null before the
	// test returns.
	engine.game = &game;
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	object->setFrame(0.0f);
	// The first update records the pose from which the next one measures its motion.
	ragdoll->updateBones();
	mat4 before = ragdoll->getBoneTransform(0);
	// a body moved by its motion keeps what the animation asked for
	ragdoll->setVelocityTransform(translate(9.0f,0.0f,0.0f));
	EXPECT_EQ(ragdoll->getBoneTransform(0),before);
	
	// the second frame moves the root one unit in half a second
	game.setEnabled(1);
	game.setIFps(0.5f);
	object->setFrame(1.0f);
	ragdoll->updateBones();
	EXPECT_NEAR(ragdoll->getBoneTransform(0).getColumn3(3).x,before.getColumn3(3).x + 1.0f,1e-5f);
	// updateBones() works out the target pose and velocity, and accumulate() hands them to the
	// body. One unit in the game's 0.5 second frame is 2 units a second; the 0.01 passed here is
	// not the divisor, or the result would be 100.
	ragdoll->accumulate(0.01f);
	BodyRigid *root = static_cast<BodyRigid*>(ragdoll->getBoneBody(0));
	EXPECT_NEAR(root->getLinearVelocity().x,2.0f,1e-4f);
	EXPECT_NEAR(root->getAngularVelocity().length(),0.0f,1e-5f);
	EXPECT_NEAR(root->getTransform().getColumn3(3).x,before.getColumn3(3).x + 1.0f,1e-5f);
	
	// a stopped game asks for no motion
	game.setEnabled(0);
	// The root jumps back by one unit, yet with the game disabled the velocity is zero while the
	// pose still follows.
	object->setFrame(0.0f);
	ragdoll->updateBones();
	ragdoll->accumulate(0.01f);
	EXPECT_EQ(root->getLinearVelocity(),vec3_zero);
	EXPECT_EQ(ragdoll->getBoneTransform(0),before);
	delete object;
	engine.game = nullptr;
}

// An animated bone turned at a steady rate about an axis asks its body for
// that rate about that axis in world axes: the turn between the two world
// poses is already in world axes, whatever the object's orientation, and
// turns too small for w to show keep a unit axis and their angle.
TEST_F(BodyRagDollTest,AnimatedBonesTurnAtTheRateOfTheAnimation) {
	// The axis is in the bone's own frame, the rate in degrees a second, and hz sets the frame
	// time.
	struct Case { const char *name; mat4 world; vec3 axis; double rate; float hz; };
	const mat4 slant = translate(2.0f,-1.0f,0.5f) * rotate(vec3(1.0f,-2.0f,0.5f),37.0f);
	std::vector<Case> cases;
	// The slowest turn, 0.5 degrees a second at 240 Hz, is about 3.6e-5 radians a frame. The
	// cosine of half of that differs from 1 by less than a float can show, so w alone would lose
	// the angle.
	const double rates[] = { 0.0, 0.5, -0.5, 2.0, 30.0, -90.0, 720.0 };
	const vec3 axes[] = { vec3(0.0f,0.0f,1.0f), vec3(0.3f,-0.8f,0.52f) };
	for(double rate : rates) {
		for(const vec3 &axis : axes) {
			cases.push_back({ "an object at the identity, 60 Hz", mat4_identity, axis, rate, 60.0f });
			cases.push_back({ "an object at a slant, 60 Hz", slant, axis, rate, 60.0f });
			cases.push_back({ "an object at a slant, 240 Hz", slant, axis, rate, 240.0f });
		}
	}
	// frame 0 the rest pose, frame i + 1 the turn of case i
	std::vector<quat> turns(1,quat());
	// A frame holds the turn made in one frame time: 720 degrees a second at 60 Hz is stored as 12
	// degrees.
	for(const Case &c : cases) turns.push_back(quat(c.axis,(float)(c.rate / c.hz)));
	std::string name = writeRig("turns.smesh",{ { "root", 2.0f }, { "upper", 2.0f }, { "lower", 0.2f } },{},turns);
	Game game;
	engine.game = &game;
	game.setEnabled(1);
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	BodyRigid *root = static_cast<BodyRigid*>(ragdoll->getBoneBody(0));
	for(size_t n = 0; n < cases.size(); n++) {
		const Case &c = cases[n];
		game.setIFps(1.0f / c.hz);
		object->setWorldTransform(c.world);
		// The rest pose is updated first under the new world transform. Without it, the change
		// from the previous case's object pose and turn would be counted as motion of this one.
		object->setFrame(0.0f);
		ragdoll->updateBones();
		object->setFrame((float)(n + 1));
		ragdoll->updateBones();
		ragdoll->accumulate(1.0f / c.hz);
		// the turn's axis in world axes
		double a[3];
		// The matrix is stored by columns, so elements 0 to 2, 4 to 6 and 8 to 10 are the object's
		// axes in the world.
		for(int i = 0; i < 3; i++) a[i] = (double)c.world.mat[i] * c.axis.x + (double)c.world.mat[4 + i] * c.axis.y + (double)c.world.mat[8 + i] * c.axis.z;
		// The second axis is not quite of unit length (its squares add up to 1.0004), so the
		// length is divided out.
		double l = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
		double k = c.rate * M_PI / 180.0 / l;
		// the float matrices hold the turn to about 1e-7 radians a step
		double tolerance = fabs(c.rate) * M_PI / 180.0 * 1e-4 + 4e-7 * c.hz;
		vec3 w = root->getAngularVelocity();
		// The allowed error has a part relative to the rate and a part that grows with hz, because
		// dividing by a shorter frame time magnifies the same rounding error.
		for(int i = 0; i < 3; i++) EXPECT_NEAR(w[i],a[i] * k,tolerance) << c.name << ", " << c.rate << " degrees/s about " << c.axis.x << " " << c.axis.y << " " << c.axis.z << ", component " << i;
	}
	delete object;
	engine.game = nullptr;
}

// The ragdoll is passed through the world element, the state stream and clone(), and the copies
// must have their bones, bindings and settings.
TEST_F(BodyRagDollTest,WorldElementsAndStatesKeepTheBones) {
	std::string name = writeArm();
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	BodyRagDoll *ragdoll = new BodyRagDoll(object);
	ASSERT_EQ(ragdoll->createBones(0.0f,0.0f,0),1);
	// Both values differ from those of a new ragdoll, 0 and 1, so a load that skipped them would
	// be noticed.
	ragdoll->setRigidity(0.5f);
	ragdoll->setFrameBased(0);
	Xml xml("body");
	ASSERT_EQ(ragdoll->saveWorld(&xml),1);
	Buffer state;
	engine.editor->clearBuffers();
	ASSERT_EQ(ragdoll->saveState(state),1);
	
	BodyRagDoll *loaded = new BodyRagDoll();
	ASSERT_EQ(loaded->loadWorld(&xml),1);
	EXPECT_EQ(loaded->getNumBones(),3);
	EXPECT_EQ(loaded->getRigidity(),0.5f);
	EXPECT_EQ(loaded->isFrameBased(),0);
	// The loaded ragdoll has no object, so this index comes from the saved element and not from a
	// search in a mesh.
	EXPECT_EQ(loaded->getBoneIndex(2),2);
	EXPECT_STREQ(loaded->getBoneName(1),"upper");
	EXPECT_EQ(loaded->getBoneBody(1)->getParent(),loaded);
	delete loaded;
	
	// Writing left the position at the end of the buffer.
	state.seekSet(0);
	BodyRagDoll *restored = new BodyRagDoll();
	ASSERT_EQ(restored->restoreState(state),1);
	EXPECT_EQ(restored->getNumBones(),3);
	EXPECT_EQ(restored->getRigidity(),0.5f);
	EXPECT_EQ(restored->getBoneIndex(1),1);
	EXPECT_EQ(restored->getBoneBody(1)->getNumShapes(),1);
	delete restored;
	
	// a cut stream restores the bones read before the cut
	for(int size : { 3, 20, (int)state.getSize() / 2 }) {
		// The cuts fall at different depths, the first after 3 bytes, too short for even one
		// four-byte value. The restore must report failure, and the partly filled body must still
		// be deletable.
		Buffer cut;
		cut.write(state.getData(),1,size);
		cut.seekSet(0);
		BodyRagDoll *partial = new BodyRagDoll();
		std::string log = logOf([&] { EXPECT_EQ(partial->restoreState(cut),0) << size; });
		EXPECT_NE(log.find("BodyRagDoll::restoreState(): can't"),std::string::npos) << size << "\n" << log;
		delete partial;
	}
	
	Body *copy = ragdoll->clone(nullptr);
	ASSERT_NE(copy,nullptr);
	BodyRagDoll *c = static_cast<BodyRagDoll*>(copy);
	EXPECT_EQ(c->getNumBones(),3);
	EXPECT_EQ(c->getBoneIndex(2),2);
	// The copy has bone bodies of its own, parented to it, and is deleted before the original's
	// object.
	EXPECT_NE(c->getBoneBody(0),ragdoll->getBoneBody(0));
	EXPECT_EQ(c->getBoneBody(0)->getParent(),c);
	delete copy;
	delete object;
}

// A bad bone element makes loadWorld() return 0 but does not undo the bones loaded before it. A
// ragdoll nested as a bone is refused as well.
TEST_F(BodyRagDollTest,BadBoneElementsAreRefusedKeepingEarlierBones) {
	struct Case {
		const char *bone;
		const char *message;
	};
	const Case cases[] = {
		{ "<bone><bone>0</bone></bone>", "BodyRagDoll::loadWorld(): can't find bone body" },
		{ "<bone><body/></bone>", "BodyRagDoll::loadWorld(): can't find body type" },
		{ "<bone><body type=\"BodyFoo\"/></bone>", "BodyRagDoll::loadWorld(): unknown body type \"BodyFoo\"" },
		{ "<bone><body type=\"BodyRagDoll\"/></bone>", "BodyRagDoll::loadWorld(): can't load \"BodyRagDoll\" body" },
	};
	for(const Case &c : cases) {
		// The good bone comes first and carries index 7, which the three-bone mesh used below does
		// not have.
		std::string text = std::string("<body type=\"BodyRagDoll\"><bone><body type=\"BodyRigid\" name=\"root\"/><bone>7</bone></bone>") + c.bone + "</body>";
		Xml xml;
		xml.parse(text.c_str());
		BodyRagDoll ragdoll;
		std::string log = logOf([&] { EXPECT_EQ(ragdoll.loadWorld(&xml),0); });
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(ragdoll.getNumBones(),1);
		EXPECT_NE(ragdoll.getBoneObject(0),nullptr);
		// a stored index outside the mesh is never used on it
		std::string name = writeArm();
		ObjectMeshSkinned object(name.c_str());
		// Both modes are run because they use the index in opposite directions: simulated bones
		// write to the mesh, animated ones read from it.
		ragdoll.setObject(&object,0);
		ragdoll.setFrameBased(0);
		ragdoll.updateBones();
		ragdoll.setFrameBased(1);
		ragdoll.updateBones();
		ragdoll.accumulate(0.01f);
		// The mesh object is declared after the ragdoll and so destroyed before it; the link is
		// cut while both exist.
		ragdoll.setObject(nullptr,0);
	}
}
