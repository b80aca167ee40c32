// The gathering of islands: which bodies, joints and pairs a step takes, in
// which order, and what it clears; update nodes; removal; a long chain on a
// thread with a small stack.

#include <gtest/gtest.h>

#include <pthread.h>

#include "PhysicsSceneFixture.h"

#include "world/lights/LightOmni.h"

using namespace scene_test;

namespace {

class Gather : public SceneFixture { };

} // namespace

TEST_F(Gather,DisabledClearedFrozenStarts) {
	BodyRigid *disabled = rigid(vec3(0.0f));
	BodyRigid *frozen = rigid(vec3(10.0f));
	disabled->setLinearVelocity(vec3(1.0f,2.0f,3.0f));
	disabled->setEnabled(0);
	frozen->setFrozen(1);
	frozen->setLinearVelocity(vec3(1.0f,0.0f,0.0f));
	gather();
	// the disabled body was cleared and joins nothing; the frozen one stands alone
	EXPECT_EQ(disabled->getLinearVelocity(),vec3_zero);
	ASSERT_EQ(scene->getNumIslands(),1);
	EXPECT_EQ(islandBodies(0),std::vector<Body*>({ frozen }));
	EXPECT_EQ(frozen->getLinearVelocity(),vec3(1.0f,0.0f,0.0f));
	EXPECT_EQ(scene->getNumBodies(),1);
}

TEST_F(Gather,DummiesOnlyThroughJoints) {
	BodyDummy *lone = dummy(vec3(-20.0f),vec3(1.0f));
	(void)lone;
	gather();
	EXPECT_EQ(scene->getNumIslands(),0);
	EXPECT_EQ(scene->getNumBodies(),0);
	
	// two rigid bodies apart, both jointed to one dummy: one island of three
	BodyDummy *hub = dummy(vec3(0.0f));
	BodyRigid *a = rigid(vec3(5.0f,0.0f,0.0f));
	BodyRigid *b = rigid(vec3(-5.0f,0.0f,0.0f));
	TestJoint *ja = joint(a,hub);
	TestJoint *jb = joint(hub,b);
	gather();
	ASSERT_EQ(scene->getNumIslands(),1);
	// dummies first (type 0), then by id
	EXPECT_EQ(islandBodies(0),std::vector<Body*>({ hub, a, b }));
	EXPECT_EQ(islandJoints(0),std::vector<Joint*>({ ja, jb }));
	EXPECT_EQ(scene->getNumFirstJoints(),2);
}

TEST_F(Gather,PairFromTheLowerId) {
	BodyRigid *low = rigid(vec3(0.0f));
	BodyRigid *high = rigid(vec3(0.5f,0.0f,0.0f));
	low->set_id(3);
	high->set_id(5);
	// the higher id's object comes first in the world's order
	high->getObject()->set_id(1);
	low->getObject()->set_id(2);
	gather();
	ASSERT_EQ(scene->getNumIslands(),1);
	EXPECT_EQ(scene->getNumBodies(0),2);
	ASSERT_EQ(scene->getNumCollisions(0),1);
	const PhysicsScene::Collision &pair = scene->getCollisions(0)[0];
	EXPECT_EQ(pair.shape,low->getShape(0));
	EXPECT_EQ(pair.other,high->getShape(0));
	EXPECT_EQ(pair.object,high->getObject());
}

TEST_F(Gather,JointsWithCollisionOff) {
	struct Case { const char *what; int enabled; int broken; int collision; int to_dummy; int pairs; } cases[] = {
		{ "collision off", 1, 0, 0, 0, 0 },
		{ "collision on", 1, 0, 1, 0, 1 },
		{ "broken", 1, 1, 0, 0, 1 },
		{ "disabled", 0, 0, 0, 0, 1 },
		{ "rigid to dummy", 1, 0, 0, 1, 1 },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid *a = rigid(vec3(0.0f));
		Body *b = (k.to_dummy) ? (Body*)dummy(vec3(0.5f,0.0f,0.0f),vec3(1.0f)) : (Body*)rigid(vec3(0.5f,0.0f,0.0f));
		TestJoint *j = joint(a,b);
		j->setEnabled(k.enabled);
		j->setBroken(k.broken);
		j->setCollision(k.collision);
		gather();
		ASSERT_EQ(scene->getNumIslands(),1);
		EXPECT_EQ(scene->getNumCollisions(0),k.pairs);
		reset();
	}
}

TEST_F(Gather,JointsListedOrCleared) {
	struct Case { const char *what; float mass0; float mass1; int frozen; int broken; int listed; int clears; } cases[] = {
		{ "usable", 1.0f, 1.0f, 0, 0, 1, 0 },
		{ "one end massless", 0.0f, 1.0f, 0, 0, 1, 0 },
		{ "both ends massless", 0.0f, 0.0f, 0, 0, 0, 0 },
		{ "frozen", 1.0f, 1.0f, 1, 0, 0, 1 },
		{ "broken", 1.0f, 1.0f, 0, 1, 0, 1 },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid *a = rigid(vec3(0.0f));
		BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
		a->setShapeBased(0);
		a->setMass(k.mass0);
		b->setShapeBased(0);
		b->setMass(k.mass1);
		TestJoint *j = joint(a,b);
		j->setFrozen(k.frozen);
		j->setBroken(k.broken);
		gather();
		EXPECT_EQ(scene->getNumFirstJoints(),k.listed);
		EXPECT_EQ(j->clears,k.clears);
		// without a listed joint the two bodies stand apart
		EXPECT_EQ(scene->getNumIslands(),k.listed ? 1 : 2);
		reset();
	}
}

TEST_F(Gather,SecondJointsByIterations) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
	BodyRigid *c = rigid(vec3(20.0f,0.0f,0.0f));
	TestJoint *j0 = joint(a,b);
	TestJoint *j1 = joint(b,c);
	j0->setNumIterations(3);
	j1->setNumIterations(2);
	gather();
	ASSERT_EQ(scene->getNumIslands(),1);
	EXPECT_EQ(islandSecondJoints(0),std::vector<Joint*>({ j0, j0, j0, j1, j1 }));
	EXPECT_EQ(scene->getNumSecondJoints(),5);
}

TEST_F(Gather,IslandsBySizeRangesInBuildOrder) {
	// chains of touching boxes of 5, 9 and 2 bodies, built in that order
	int sizes[3] = { 5, 9, 2 };
	std::vector<BodyRigid*> first;
	for(int i = 0; i < 3; i++) {
		for(int k = 0; k < sizes[i]; k++) {
			BodyRigid *body = rigid(vec3(0.9f * k,100.0f * i,0.0f));
			if(k == 0) first.push_back(body);
		}
	}
	gather();
	ASSERT_EQ(scene->getNumIslands(),3);
	int expected[3] = { 9, 5, 2 };
	int begins[3] = { 5, 0, 14 };
	for(int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(scene->getNumBodies(i),expected[i]);
		EXPECT_EQ(scene->getIsland(i).body_begin,begins[i]);
	}
	EXPECT_EQ(scene->getBodies(0)[0],first[1]);
	// each chain touches along: one pair per neighbour
	EXPECT_EQ(scene->getNumCollisions(0),8);
}

TEST_F(Gather,UpdateNodes) {
	BodyRigid *near = rigid(vec3(0.0f));
	BodyRigid *far = rigid(vec3(1000.0f,0.0f,0.0f));
	LightOmni *light = new LightOmni();
	nodes.push_back(light);
	ObjectDummy *gone = new ObjectDummy();
	Node *gone_node = gone;
	delete gone;
	BoundSphere sphere(vec3_zero,10.0f);
	refresh();
	scene->getIntersection(sphere);
	EXPECT_EQ(scene->getNumIslands(),1);
	// a far object joins; a light, a destroyed node and a node already found do nothing
	scene->addUpdateNode(light);
	scene->addUpdateNode(gone_node);
	scene->addUpdateNode(near->getObject());
	scene->addUpdateNode(far->getObject());
	scene->getIntersection(sphere);
	ASSERT_EQ(scene->getNumIslands(),2);
	EXPECT_EQ(scene->getNumBodies(),2);
	// they stay listed until an update that ran a step
	scene->getIntersection(sphere);
	EXPECT_EQ(scene->getNumIslands(),2);
	scene->update();
	EXPECT_EQ(scene->getNumUpdateNodes(),0);
	scene->getIntersection(sphere);
	EXPECT_EQ(scene->getNumIslands(),1);
}

TEST_F(Gather,RemoveBodyAndJoint) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(0.5f,0.0f,0.0f));
	BodyRigid *c = rigid(vec3(1.0f,0.0f,0.0f));
	TestJoint *j0 = joint(a,c);
	TestJoint *j1 = joint(b,c);
	gather();
	ASSERT_EQ(scene->getNumBodies(0),3);
	int total = scene->getNumBodies();
	scene->removeBody(a);
	// the last body of the range takes the slot; the shared list keeps its length
	EXPECT_EQ(islandBodies(0),std::vector<Body*>({ c, b }));
	EXPECT_EQ(scene->getNumBodies(),total);
	scene->removeJoint(j0);
	EXPECT_EQ(islandJoints(0),std::vector<Joint*>({ j1 }));
	EXPECT_EQ(scene->getNumSecondJoints(0),2);
	scene->removeBody(a);
	EXPECT_EQ(scene->getNumBodies(0),2);
}

TEST_F(Gather,ClearKeepsUpdateNodes) {
	BodyRigid *a = rigid(vec3(0.0f));
	scene->addUpdateNode(a->getObject());
	gather();
	EXPECT_EQ(scene->getNumIslands(),1);
	scene->clear();
	EXPECT_EQ(scene->getNumIslands(),0);
	EXPECT_EQ(scene->getNumBodies(),0);
	EXPECT_EQ(scene->getNumUpdateNodes(),1);
}

/* A branched scene traced by hand through the nested calls:
 *
 *   object ids: A 1, B 2, C 3, D 4, E 5 (rigid), H 6 (dummy), S 7 (static)
 *   body ids:   A 10, B 14, C 12, D 11, E 13, H 15
 *   A touches C, C touches B, E touches S; joints A-H, H-D and B-E.
 *
 * add_body(A) lists A; A's box finds C, rigid: add_body(C) lists C; C's box
 * finds A (stamped, lower id: no pair from C) and B: add_body(B) lists B; B's
 * box finds C (stamped, lower id); B's joint B-E is listed, then E; E's box
 * finds S: pair (E, S). Back in C: pair (C, B). Back in A: pair (A, C); A's
 * joint A-H is listed, then H; H's joint H-D is listed, then D.
 */
TEST_F(Gather,BranchedSceneInCallOrder) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(1.8f,0.0f,0.0f));
	BodyRigid *c = rigid(vec3(0.9f,0.0f,0.0f));
	BodyRigid *d = rigid(vec3(0.0f,50.0f,0.0f));
	BodyRigid *e = rigid(vec3(0.0f,-50.0f,0.0f));
	BodyDummy *h = dummy(vec3(0.0f,0.0f,50.0f));
	world_test::TestObject *s = new world_test::TestObject(Node::OBJECT_MESH);
	nodes.push_back(s);
	s->setBounds(BoundBox(vec3(-1.0f,-51.0f,-0.9f),vec3(1.0f,-49.0f,-0.45f)));
	Body *all[6] = { a, b, c, d, e, h };
	int object_ids[6] = { 1, 2, 3, 4, 5, 6 };
	int body_ids[6] = { 10, 14, 12, 11, 13, 15 };
	for(int i = 0; i < 6; i++) {
		all[i]->getObject()->set_id(object_ids[i]);
		all[i]->set_id(body_ids[i]);
	}
	s->set_id(7);
	TestJoint *jah = joint(a,h);
	TestJoint *jhd = joint(h,d);
	TestJoint *jbe = joint(b,e);
	jah->set_id(30);
	jhd->set_id(20);
	jbe->set_id(25);
	
	refresh();
	PhysicsSceneProbe::gather(*scene,everywhere());
	const Vector<Body*> &bodies = PhysicsSceneProbe::bodies(*scene);
	std::vector<Body*> got_bodies(bodies.get(),bodies.get() + bodies.size());
	EXPECT_EQ(got_bodies,std::vector<Body*>({ a, c, b, e, h, d }));
	const Vector<Joint*> &joints = PhysicsSceneProbe::joints(*scene);
	std::vector<Joint*> got_joints(joints.get(),joints.get() + joints.size());
	EXPECT_EQ(got_joints,std::vector<Joint*>({ jbe, jah, jhd }));
	const Vector<PhysicsScene::Collision> &pairs = PhysicsSceneProbe::collisions(*scene);
	ASSERT_EQ(pairs.size(),3);
	EXPECT_EQ(pairs[0].shape,e->getShape(0));
	EXPECT_EQ(pairs[0].other,nullptr);
	EXPECT_EQ(pairs[0].object,s);
	EXPECT_EQ(pairs[1].shape,c->getShape(0));
	EXPECT_EQ(pairs[1].other,b->getShape(0));
	EXPECT_EQ(pairs[2].shape,a->getShape(0));
	EXPECT_EQ(pairs[2].other,c->getShape(0));
	ASSERT_EQ(PhysicsSceneProbe::islands(*scene).size(),1);
	
	// sorted: dummies first then by id; joints by id; pairs by shape id
	scene->getIntersection(everywhere());
	EXPECT_EQ(islandBodies(0),std::vector<Body*>({ h, a, d, c, e, b }));
	EXPECT_EQ(islandJoints(0),std::vector<Joint*>({ jhd, jbe, jah }));
}

TEST_F(Gather,IslandListsByIdAtEveryLength) {
	// short lists and long ones sort apart: lengths on both sides of the switch
	const int lengths[] = { 2, 16, 17, 40 };
	for(int n : lengths) {
		SCOPED_TRACE(n);
		std::vector<BodyRigid*> chain;
		for(int k = 0; k < n; k++) chain.push_back(rigid(vec3(0.9f * k,0.0f,0.0f)));
		std::vector<TestJoint*> links;
		for(int k = 0; k + 1 < n; k++) links.push_back(joint(chain[k],chain[k + 1]));
		// ids scrambled against the chain's order, objects' ids the other way round
		for(int k = 0; k < n; k++) {
			chain[k]->set_id(1000 + (k * 7) % n);
			chain[k]->getObject()->set_id(5000 + ((n - 1 - k) * 3) % n);
		}
		for(int k = 0; k + 1 < n; k++) links[k]->set_id(2000 + (k * 11) % (n - 1));
		gather();
		ASSERT_EQ(scene->getNumIslands(),1);
		std::vector<Body*> bodies = islandBodies(0);
		ASSERT_EQ((int)bodies.size(),n);
		for(int k = 0; k < n; k++) EXPECT_EQ(bodies[k]->getID(),1000 + k);
		std::vector<Joint*> joints = islandJoints(0);
		ASSERT_EQ((int)joints.size(),n - 1);
		for(int k = 0; k + 1 < n; k++) EXPECT_EQ(joints[k]->getID(),2000 + k);
		reset();
	}
}

namespace {

struct ChainRun {
	PhysicsScene *scene;
	BoundSphere sphere;
};

void *gather_chain(void *data) {
	ChainRun *run = static_cast<ChainRun*>(data);
	run->scene->getIntersection(run->sphere);
	return nullptr;
}

} // namespace

TEST_F(Gather,LongChainOnASmallStack) {
	// 5000 touching boxes: as deep as the chain is long when followed by calls
	const int count = 5000;
	for(int i = 0; i < count; i++) rigid(vec3(0.9f * i,0.0f,0.0f));
	refresh();
	ChainRun run = { scene, everywhere() };
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr,1 << 20);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread,&attr,gather_chain,&run),0);
	pthread_join(thread,nullptr);
	pthread_attr_destroy(&attr);
	ASSERT_EQ(scene->getNumIslands(),1);
	EXPECT_EQ(scene->getNumBodies(0),count);
	EXPECT_EQ(scene->getNumCollisions(0),count - 1);
}
