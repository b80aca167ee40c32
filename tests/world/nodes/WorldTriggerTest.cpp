// Triggers: the box and its inside tests with the contact mode, membership
// kept in step on the node's and the trigger's side, target nodes, deletion
// on either side, persistence and copies.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "world/nodes/WorldTrigger.h"
#include "world/nodes/WorldTriggerCallback.h"

using namespace world_test;

namespace {

// a node with a local box that joins triggers by its bounds, or by its centre
class WorldTriggerBoxNode : public Node {
	public:
		// The box and sphere live here and not in Node, so the position is worked out in this
		// body: while Node's own constructor runs, a virtual call does not yet reach these
		// overrides. The sphere is built from the box, which is why the box has to stay declared
		// before it. The argument is a half extent: vec3(0.25f) gives a box 0.5 wide.
		explicit WorldTriggerBoxNode(const vec3 &half,int by_center = 0) : Node(WORLD_EXPRESSION), box(-half,half), sphere(box), by_center(by_center) { update_world_position(); }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		void moveTo(const vec3 &p) { setWorldTransform(translate(p)); }
	protected:
		// By centre, only update_world_trigger_center() runs and Node's own step is left out, so
		// the size of the box has no say in membership. CentreMembership sets the two ways side by
		// side.
		void update_position() override {
			if(by_center) update_world_trigger_center();
			else Node::update_position();
		}
	private:
		BoundBox box;
		BoundSphere sphere;
		int by_center;
};

// Keeps the trigger's own order, so comparing the result with a vector checks the order of entry
// as well as who is inside.
std::vector<Node*> worldTriggerNodesOf(const WorldTrigger *t) {
	std::vector<Node*> ret;
	for(int i = 0; i < t->getNumNodes(); i++) ret.push_back(t->getNode(i));
	return ret;
}

// The same membership read from the node's side. The two lists are separate answers to one
// question, and the tests compare both to catch one being changed without the other.
std::vector<WorldTrigger*> triggersOf(const Node *n) {
	std::vector<WorldTrigger*> ret;
	for(int i = 0; i < n->getNumWorldTriggers(); i++) ret.push_back(n->getWorldTrigger(i));
	return ret;
}

class WorldTriggerTest : public WorldFixture {
	protected:
		// A move takes effect on membership here, so tests call this between moving something and
		// looking at the lists. Where a test leaves the call out, it is checking that the change
		// happens at once.
		void update() { spatial()->update(); }
};

} // namespace

TEST_F(WorldTriggerTest,InsideTestsAndContactMode) {
	// The argument is the full size: 2 by 4 by 6 reaches 1, 2 and 3 from the centre. The point
	// (1,2,3) is therefore a corner lying on three faces, and x = 1.0001 is just past one.
	WorldTrigger trigger(vec3(2.0f,4.0f,6.0f));
	EXPECT_EQ(trigger.inside(vec3(1.0f,2.0f,3.0f)),1) << "a point on a face is inside";
	EXPECT_EQ(trigger.inside(vec3(1.0001f,0.0f,0.0f)),0);
	BoundBox big(vec3(-5.0f),vec3(5.0f));
	BoundBox half(vec3(0.0f),vec3(2.0f));
	BoundBox small(vec3(-0.5f),vec3(0.5f));
	// With contact 0 the whole box has to be inside; otherwise one corner is enough. The half box
	// runs from 0 to 2, so its corners at x = 2 are outside the face at 1 while the corner at the
	// origin is inside: 0 without contact, 1 with it. The big box has its corners at 5, outside in
	// both modes.
	struct { int contact; const BoundBox *box; int inside; } cases[] = {
		{ 0, &small, 1 }, { 0, &half, 0 }, { 0, &big, 0 },
		{ 1, &small, 1 }, { 1, &half, 1 },
		// enclosing the whole trigger with no corner inside it is not contact
		{ 1, &big, 0 },
	};
	for(const auto &c : cases) {
		trigger.setContact(c.contact);
		EXPECT_EQ(trigger.inside(*c.box),c.inside) << c.contact;
		// A translation by zero changes nothing, so the overload with a transform has to agree
		// with the plain one in both modes.
		EXPECT_EQ(trigger.inside(*c.box,translate(0.0f,0.0f,0.0f)),c.inside) << c.contact;
	}
	// The mode is stored as given, not reduced to 0 or 1, and 7 still counts as contact in the
	// next check.
	trigger.setContact(7);
	EXPECT_EQ(trigger.getContact(),7);
	vec3 none[1];
	// With no points, "at least one is inside" is false and "none is outside" is true, hence 0
	// with contact and 1 without. The array has one element only because C++ has no arrays of
	// length zero.
	EXPECT_EQ(trigger.inside(none,0),0);
	trigger.setContact(0);
	EXPECT_EQ(trigger.inside(none,0),1);
}

TEST_F(WorldTriggerTest,TinySizeStepsMoveTheFaces) {
	world_test::expect_tiny_size_steps_move_the_faces<WorldTrigger>();
}

TEST_F(WorldTriggerTest,DegenerateSizesAndMirrorsHoldNothing) {
	// The centre lies on both y faces of this flat box. A point on a face normally counts as
	// inside, so the 0 shows that a size of zero is refused as a whole.
	WorldTrigger flat(vec3(2.0f,0.0f,2.0f));
	EXPECT_EQ(flat.inside(vec3(0.0f)),0);
	// A negative component is clamped to zero and the others are kept, so (-1,2,2) becomes (0,2,2)
	// and then holds nothing, like the flat box.
	WorldTrigger negative(vec3(-1.0f,2.0f,2.0f));
	EXPECT_EQ(negative.getSize(),vec3(0.0f,2.0f,2.0f));
	EXPECT_EQ(negative.inside(vec3(0.0f)),0);
	WorldTrigger mirrored(vec3(2.0f));
	// Scaling x by -1 turns the box inside out without moving its centre. Even the centre is then
	// refused, although the mirrored box covers the same space.
	mirrored.setWorldTransform(scale(-1.0f,1.0f,1.0f));
	EXPECT_EQ(mirrored.inside(vec3(0.0f)),0);
	EXPECT_EQ(mirrored.inside(vec3(0.5f,0.5f,0.5f)),0);
}

TEST_F(WorldTriggerTest,NodesEnterAndLeaveOnBothSides) {
	WorldTrigger *a = new WorldTrigger(vec3(4.0f));
	WorldTrigger *b = new WorldTrigger(vec3(4.0f));
	// Along x, a covers -2 to 2 and b covers -1 to 3. The node is 0.5 wide: at 0.5 it fits in
	// both, at -1.5 it spans -1.75 to -1.25 and fits in a alone.
	b->setWorldTransform(translate(1.0f,0.0f,0.0f));
	WorldTriggerBoxNode *node = new WorldTriggerBoxNode(vec3(0.25f));
	node->moveTo(vec3(10.0f,0.0f,0.0f));
	update();
	EXPECT_TRUE(triggersOf(node).empty());
	node->moveTo(vec3(0.5f,0.0f,0.0f));
	update();
	ASSERT_EQ(triggersOf(node).size(),2u);
	EXPECT_EQ(worldTriggerNodesOf(a),std::vector<Node*>{ node });
	EXPECT_EQ(worldTriggerNodesOf(b),std::vector<Node*>{ node });
	// the trigger never lists itself nor another trigger
	EXPECT_TRUE(triggersOf(a).empty());
	node->moveTo(vec3(-1.5f,0.0f,0.0f));
	update();
	EXPECT_EQ(triggersOf(node),std::vector<WorldTrigger*>{ a });
	EXPECT_TRUE(worldTriggerNodesOf(b).empty());
	// a trigger that moves away lets the resting node go at the update
	a->setWorldTransform(translate(20.0f,0.0f,0.0f));
	update();
	EXPECT_TRUE(triggersOf(node).empty());
	EXPECT_TRUE(worldTriggerNodesOf(a).empty());
	// and one that grows over a resting node takes it in at once
	b->setSize(vec3(8.0f));
	EXPECT_EQ(triggersOf(node),std::vector<WorldTrigger*>{ b });
	// a deleted node leaves; a deleted trigger leaves its nodes without it
	WorldTriggerBoxNode *other = new WorldTriggerBoxNode(vec3(0.25f));
	update();
	EXPECT_EQ(worldTriggerNodesOf(b),(std::vector<Node*>{ node, other }));
	// No update() follows either delete, so the destructors themselves have to clear the other
	// side's list; otherwise it would keep a dangling pointer.
	delete node;
	EXPECT_EQ(worldTriggerNodesOf(b),std::vector<Node*>{ other });
	delete b;
	EXPECT_TRUE(triggersOf(other).empty());
	delete other;
	delete a;
}

TEST_F(WorldTriggerTest,CentreMembership) {
	WorldTrigger trigger(vec3(2.0f));
	// Both boxes reach 5 from the centre and stick out of a trigger that reaches 1. They differ
	// only in the flag, so the results show which test was used.
	WorldTriggerBoxNode big(vec3(5.0f),1);
	update();
	EXPECT_EQ(triggersOf(&big),std::vector<WorldTrigger*>{ &trigger }) << "its centre is inside";
	WorldTriggerBoxNode boxed(vec3(5.0f),0);
	update();
	EXPECT_TRUE(triggersOf(&boxed).empty()) << "its box is not";
}

TEST_F(WorldTriggerTest,TargetNodesAdmitAndDropLastFirst) {
	WorldTrigger trigger(vec3(4.0f));
	WorldTriggerBoxNode n1(vec3(0.25f)),n2(vec3(0.25f)),n3(vec3(0.25f));
	update();
	ASSERT_EQ(worldTriggerNodesOf(&trigger),(std::vector<Node*>{ &n1, &n2, &n3 }));
	Set<Node*> only;
	only.append(&n2);
	// Setting the targets drops nodes at once, without an update(): n1 and n3 are still inside the
	// box but no longer listed.
	trigger.setTargetNodes(only);
	EXPECT_EQ(worldTriggerNodesOf(&trigger),std::vector<Node*>{ &n2 });
	EXPECT_TRUE(triggersOf(&n1).empty());
	EXPECT_TRUE(triggersOf(&n3).empty());
	EXPECT_EQ(trigger.isTargetNode(&n1),0);
	EXPECT_EQ(trigger.isTargetNode(&n2),1);
	// no one enters by a new set; a non-target neither enters nor leaves
	trigger.setTargetNodes(Set<Node*>());
	EXPECT_EQ(worldTriggerNodesOf(&trigger),std::vector<Node*>{ &n2 });
	trigger.setTargetNodes(only);
	// The new position is still well inside the trigger, so only the target set can keep n1 out.
	n1.moveTo(vec3(0.1f,0.0f,0.0f));
	update();
	EXPECT_TRUE(triggersOf(&n1).empty());
	// a deleted target leaves the set
	WorldTriggerBoxNode *gone = new WorldTriggerBoxNode(vec3(0.25f));
	Set<Node*> two;
	two.append(&n2);
	two.append(gone);
	trigger.setTargetNodes(two);
	delete gone;
	EXPECT_EQ(trigger.getTargetNodes().size(),1);
	// a set emptied by deletions admits no one rather than everyone
	WorldTriggerBoxNode *last = new WorldTriggerBoxNode(vec3(0.25f));
	Set<Node*> lone;
	lone.append(last);
	// A trigger that was never given targets also reports a size of 0, yet it lets nodes in. The
	// size therefore cannot tell the two states apart, and isTargetNode() has to answer 0 here
	// even though the set is empty.
	trigger.setTargetNodes(lone);
	delete last;
	EXPECT_EQ(trigger.getTargetNodes().size(),0);
	EXPECT_EQ(trigger.isTargetNode(&n1),0);
	n1.moveTo(vec3(0.2f,0.0f,0.0f));
	update();
	EXPECT_TRUE(triggersOf(&n1).empty());
}

TEST_F(WorldTriggerTest,PersistenceAndCopies) {
	WorldTrigger trigger(vec3(3.0f,4.0f,5.0f));
	trigger.setContact(1);
	trigger.setEnterCallbackName("on_enter");
	Xml xml("node");
	ASSERT_EQ(trigger.saveWorld(&xml),1);
	EXPECT_EQ(xml.isChild("size"),1);
	EXPECT_EQ(xml.isChild("contact"),1);
	EXPECT_EQ(xml.isChild("enter_callback"),1);
	// No leave callback was named, so no element is written for it, and after loading the name
	// comes back as an empty string.
	EXPECT_EQ(xml.isChild("leave_callback"),0);
	WorldTrigger loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getSize(),vec3(3.0f,4.0f,5.0f));
	EXPECT_EQ(loaded.getContact(),1);
	EXPECT_STREQ(loaded.getEnterCallbackName(),"on_enter");
	EXPECT_STREQ(loaded.getLeaveCallbackName(),"");
	Buffer blob;
	ASSERT_EQ(trigger.saveState(blob),1);
	// Writing leaves the position at the end of the buffer, so it has to be rewound before the
	// same buffer is read.
	blob.seekSet(0);
	WorldTrigger restored;
	ASSERT_EQ(restored.restoreState(blob),1);
	EXPECT_EQ(restored.getSize(),vec3(3.0f,4.0f,5.0f));
	EXPECT_STREQ(restored.getEnterCallbackName(),"on_enter");
	WorldTrigger *copy = trigger.clone();
	EXPECT_EQ(copy->getSize(),vec3(3.0f,4.0f,5.0f));
	EXPECT_EQ(copy->getContact(),1);
	EXPECT_STREQ(copy->getEnterCallbackName(),"on_enter");
	EXPECT_EQ(copy->getTargetNodes().size(),0);
	delete copy;
	// targets by id: missing ids are skipped
	WorldTriggerBoxNode target(vec3(0.25f));
	Buffer hierarchy;
	// Builds by hand what restoreHierarchy() reads: the number of targets, their ids, then Node's
	// own part. The second id belongs to no node, so two are announced and one is found.
	hierarchy.writeInt(2);
	hierarchy.writeInt(target.getID());
	hierarchy.writeInt(0x7ffffff0);
	// The qualified name runs Node's version alone. The target list is already in the buffer, and
	// only the base part has to follow it.
	trigger.Node::saveHierarchy(hierarchy);
	hierarchy.seekSet(0);
	WorldTrigger other;
	test_common::logOf([&] { other.restoreHierarchy(hierarchy); });
	EXPECT_EQ(other.getTargetNodes().size(),1);
	EXPECT_EQ(other.isTargetNode(&target),1);
	// a cut state fails cleanly
	Buffer cut;
	// One float is too little for even the three components of the size, so restoring has to
	// report 0 and log something.
	cut.writeFloat(1.0f);
	cut.seekSet(0);
	WorldTrigger victim;
	EXPECT_FALSE(test_common::logOf([&] { EXPECT_EQ(victim.restoreState(cut),0); }).empty());
	Node *made = Node::createNode(Node::WORLD_TRIGGER);
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(static_cast<WorldTrigger*>(made)->getSize(),vec3(1.0f));
	delete made;
}

namespace {

// records what it is handed, by its own label
struct WorldTriggerRecorder : public WorldTriggerCallbackBase {
	// The optional flag is raised here and lowered in the destructor, so a test can see when the
	// trigger deletes a recorder without touching the dead object.
	WorldTriggerRecorder(std::vector<std::pair<int,Node*>> *log,int label,int *alive = nullptr) : log(log), label(label), alive(alive) { if(alive) *alive = 1; }
	~WorldTriggerRecorder() override { if(alive) *alive = 0; }
	void operator()(Node *node) override { log->push_back({ label, node }); }
	std::vector<std::pair<int,Node*>> *log;
	int label;
	int *alive;
};

} // namespace

TEST_F(WorldTriggerTest,EventsAreQueuedAndDispatchedEnterBeforeLeave) {
	std::vector<std::pair<int,Node*>> log;
	WorldTrigger *trigger = new WorldTrigger(vec3(4.0f));
	trigger->setEnterCallback(new WorldTriggerRecorder(&log,1));
	trigger->setLeaveCallback(new WorldTriggerRecorder(&log,2));
	WorldTriggerBoxNode a(vec3(0.25f)),b(vec3(0.25f));
	update();
	// By now both enters are queued; moving a out adds its leave. Nothing reaches the log until
	// the world's callbacks are run, and then all three arrive together.
	a.moveTo(vec3(10.0f,0.0f,0.0f));
	update();
	engine.world->run_world_trigger_callbacks();
	// enter calls first, each pair once
	ASSERT_EQ(log.size(),3u);
	EXPECT_EQ(log[0],std::make_pair(1,(Node*)&a));
	EXPECT_EQ(log[1],std::make_pair(1,(Node*)&b));
	EXPECT_EQ(log[2],std::make_pair(2,(Node*)&a));
	log.clear();
	// target nodes drop the excluded, last first
	WorldTriggerBoxNode c(vec3(0.25f));
	update();
	engine.world->run_world_trigger_callbacks();
	log.clear();
	Set<Node*> none;
	none.append(&a);
	// Despite its name the set holds a, which is outside at x = 10. The nodes inside, b and c, are
	// dropped and their leaves are queued straight away, c first because it entered last.
	trigger->setTargetNodes(none);
	engine.world->run_world_trigger_callbacks();
	ASSERT_EQ(log.size(),2u);
	EXPECT_EQ(log[0],std::make_pair(2,(Node*)&c));
	EXPECT_EQ(log[1],std::make_pair(2,(Node*)&b));
	log.clear();
	// a replaced callback object is gone with its queued calls
	trigger->setTargetNodes(Set<Node*>());
	int alive = 0;
	trigger->setEnterCallback(new WorldTriggerRecorder(&log,3,&alive));
	b.moveTo(vec3(0.1f,0.0f,0.0f));
	update();
	// Replacing the callback deletes the old recorder at once, before the queue is run. A call
	// still queued for it would then go through a dead object, so the queue has to lose it in the
	// same step.
	trigger->setEnterCallback(new WorldTriggerRecorder(&log,4));
	EXPECT_EQ(alive,0);
	engine.world->run_world_trigger_callbacks();
	EXPECT_TRUE(log.empty());
	// a deleted node and a deleted trigger leave nothing queued
	WorldTriggerBoxNode *gone = new WorldTriggerBoxNode(vec3(0.25f));
	update();
	delete gone;
	engine.world->run_world_trigger_callbacks();
	for(const auto &entry : log) EXPECT_NE(entry.second,(Node*)gone);
	log.clear();
	WorldTriggerBoxNode *late = new WorldTriggerBoxNode(vec3(0.25f));
	update();
	// The enter of the late node is still queued when the trigger and its callbacks go. An empty
	// log afterwards shows that the destructor took the queued call along.
	delete trigger;
	engine.world->run_world_trigger_callbacks();
	EXPECT_TRUE(log.empty());
	delete late;
}
