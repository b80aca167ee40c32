// The visibility query: the portal trace from inside and from outside, the
// lights of hidden sectors, the empty tree pass. Results compared as sets.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "WorldFixture.h"

#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"

using namespace world_test;

namespace {

// a node with a local box; lights join sectors by their centre
class Thing : public Light {
	public:
		Thing(int type,const vec3 &half) : Light(type), box(-half,half), sphere(box) { update_world_position(); }
		virtual const BoundBox &getBoundBox() const { return box; }
		virtual const BoundSphere &getBoundSphere() const { return sphere; }
	protected:
		virtual void update_position() {
			if(isLight()) update_world_sector_center();
			else Node::update_position();
		}
	private:
		BoundBox box;
		BoundSphere sphere;
};

std::set<Node*> setOf(const Vector<Node*> &v) {
	std::set<Node*> ret;
	for(int i = 0; i < v.size(); i++) ret.insert(v[i]);
	return ret;
}

/* Room A spans x -5..5 and y -20..20; room B x 5..15 and y -2..2; P joins
 * them on x = 5; O opens A to the outside on x = -5. Room C at y 40 has only
 * a disabled opening, so no trace enters it.
 */
class WorldVisibilityTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			a.reset(new WorldSector(vec3(10.0f,40.0f,10.0f)));
			b.reset(new WorldSector(vec3(10.0f,4.0f,10.0f)));
			b->setWorldTransform(translate(10.0f,0.0f,0.0f));
			c.reset(new WorldSector(vec3(10.0f,10.0f,10.0f)));
			c->setWorldTransform(translate(0.0f,40.0f,0.0f));
			p.reset(new WorldPortal(2.0f,2.0f));
			p->setWorldTransform(translate(5.0f,0.0f,0.0f) * rotateY(90.0f));
			o.reset(new WorldPortal(2.0f,2.0f));
			o->setWorldTransform(translate(-5.0f,0.0f,0.0f) * rotateY(90.0f));
			q.reset(new WorldPortal(2.0f,2.0f));
			q->setWorldTransform(translate(-5.0f,40.0f,0.0f) * rotateY(90.0f));
			spot_b.reset(new Thing(Node::LIGHT_SPOT,vec3(1.0f)));
			spot_b->setWorldTransform(translate(12.0f,0.0f,0.0f));
			omni_b.reset(new Thing(Node::LIGHT_OMNI,vec3(1.0f)));
			omni_b->setWorldTransform(translate(10.0f,1.0f,0.0f));
			prob_b.reset(new Thing(Node::LIGHT_PROB,vec3(1.0f)));
			prob_b->setWorldTransform(translate(10.0f,-1.0f,0.0f));
			omni_c.reset(new Thing(Node::LIGHT_OMNI,vec3(2.0f)));
			omni_c->setWorldTransform(translate(-4.0f,40.0f,0.0f));
			outside.reset(new Thing(Node::WORLD_EXPRESSION,vec3(1.0f)));
			outside->setWorldTransform(translate(-12.0f,0.0f,0.0f));
			spatial()->update();
			ASSERT_EQ(p->getNumWorldSectors(),2);
			ASSERT_EQ(o->getNumWorldSectors(),1);
			ASSERT_EQ(q->getNumWorldSectors(),1);
			ASSERT_EQ(spot_b->getWorldSector(),b.get());
			ASSERT_EQ(omni_c->getWorldSector(),c.get());
			ASSERT_EQ(outside->getWorldSector(),nullptr);
			// a disabled portal keeps its links
			q->setEnabled(0);
			spatial()->update();
			ASSERT_EQ(q->getNumWorldSectors(),1);
		}
		void TearDown() override {
			outside.reset();
			omni_c.reset();
			prob_b.reset();
			omni_b.reset();
			spot_b.reset();
			q.reset();
			o.reset();
			p.reset();
			c.reset();
			b.reset();
			a.reset();
			WorldFixture::TearDown();
		}
		std::set<Node*> look(const vec3 &eye,const vec3 &target,const vec3 &up = vec3(0.0f,0.0f,1.0f)) {
			BoundFrustum frustum(perspective(60.0f,1.0f,0.1f,1000.0f),lookAt(eye,target,up));
			Vector<Node*> result;
			int ret = engine.world->getIntersection(frustum,result);
			EXPECT_EQ(ret,result.size() != 0);
			return setOf(result);
		}
		std::set<Node*> traceNodes(const WorldSector *s) {
			std::set<Node*> ret;
			for(int i = 0; i < s->getNumTraceNodes(); i++) ret.insert(s->getTraceNode(i));
			return ret;
		}
		std::unique_ptr<WorldSector> a,b,c;
		std::unique_ptr<WorldPortal> p,o,q;
		std::unique_ptr<Thing> spot_b,omni_b,prob_b,omni_c,outside;
};

} // namespace

TEST_F(WorldVisibilityTest,FacingThePortalReachesTheNextRoom) {
	EXPECT_EQ(look(vec3(0.0f),vec3(10.0f,0.0f,0.0f)),(std::set<Node*>{ a.get(), b.get() }));
	ASSERT_EQ(b->getNumTraceWorldPortals(),1);
	EXPECT_EQ(b->getTraceWorldPortal(0),p.get());
	EXPECT_EQ(a->getNumTraceWorldPortals(),0);
	EXPECT_TRUE(traceNodes(a.get()).empty());
	// the reached sectors' nodes are updated this frame
	std::set<Node*> updated;
	for(int i = 0; i < engine.world->getNumUpdateNodes(); i++) updated.insert(engine.world->getUpdateNode(i));
	EXPECT_TRUE(updated.count(spot_b.get()));
}

TEST_F(WorldVisibilityTest,FacingAwayKeepsTheRoomAndItsHiddenLights) {
	EXPECT_EQ(look(vec3(0.0f),vec3(0.0f,-10.0f,0.0f)),(std::set<Node*>{ a.get() }));
	EXPECT_EQ(traceNodes(a.get()),(std::set<Node*>{ spot_b.get(), omni_b.get() })) << "probes are not traced";
}

// the camera in P's plane: the trace goes through P, whose side planes then
// let through only what touches that plane, such as B's box
TEST_F(WorldVisibilityTest,PortalSeenEdgeOnPassesOnlyItsPlane) {
	EXPECT_EQ(look(vec3(5.0f,-10.0f,0.0f),vec3(5.0f,0.0f,0.0f)),(std::set<Node*>{ a.get(), b.get() }));
	ASSERT_EQ(b->getNumTraceWorldPortals(),1);
	EXPECT_EQ(b->getTraceWorldPortal(0),p.get());
	EXPECT_TRUE(traceNodes(a.get()).empty());
}

TEST_F(WorldVisibilityTest,FromOutsideTheOutdoorNodesAndTheRoomsBehindTheOpening) {
	std::set<Node*> seen = look(vec3(-20.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	EXPECT_EQ(seen,(std::set<Node*>{ outside.get(), a.get(), b.get() }));
	ASSERT_EQ(b->getNumTraceWorldPortals(),2);
	EXPECT_EQ(b->getTraceWorldPortal(0),o.get());
	EXPECT_EQ(b->getTraceWorldPortal(1),p.get());
	
	// room C is in view but closed: its light reaches the outside through
	// its (disabled) opening and comes back as an outdoor node
	seen = look(vec3(-30.0f,40.0f,0.0f),vec3(0.0f,40.0f,0.0f));
	EXPECT_EQ(seen,(std::set<Node*>{ omni_c.get() }));
}

TEST_F(WorldVisibilityTest,FromInsideOutdoorNodesShowOnlyThroughTheOpening) {
	// looking at O from inside A: the node outside is seen through it
	EXPECT_EQ(look(vec3(0.0f),vec3(-10.0f,0.0f,0.0f)),(std::set<Node*>{ a.get(), outside.get() }));
	// standing in the opening lets the trace through with the frustum as it is
	EXPECT_EQ(look(vec3(-4.5f,0.0f,0.0f),vec3(-10.0f,0.0f,0.0f)),(std::set<Node*>{ a.get(), outside.get() }));
}

TEST_F(WorldVisibilityTest,AnEmptyTreePassTracesNothing) {
	look(vec3(0.0f),vec3(0.0f,-10.0f,0.0f));
	ASSERT_EQ(a->getNumTraceNodes(),2);
	EXPECT_TRUE(look(vec3(0.0f,0.0f,500.0f),vec3(0.0f,0.0f,1000.0f),vec3(0.0f,1.0f,0.0f)).empty());
	EXPECT_EQ(a->getNumTraceNodes(),2) << "nothing was traced";
}

TEST_F(WorldVisibilityTest,CameraInARoomWithoutOpenPortals) {
	// C's only portal is disabled: C alone, though A is in view
	EXPECT_EQ(look(vec3(0.0f,38.0f,0.0f),vec3(0.0f,30.0f,0.0f)),(std::set<Node*>{ c.get() }));
	// enabled and in view: the outdoor pass sees A's box but does not enter it
	q->setEnabled(1);
	EXPECT_EQ(look(vec3(4.0f,40.0f,0.0f),vec3(-10.0f,40.0f,0.0f)),(std::set<Node*>{ c.get() }));
	EXPECT_EQ(look(vec3(0.0f,40.0f,0.0f),vec3(10.0f,40.0f,0.0f)),(std::set<Node*>{ c.get() }));
}

namespace {

// rotateY(90) with its rounding removed: the window lies exactly on x = 0
mat4 visibilityEntryQuarterTurn() {
	mat4 m = rotateY(90.0f);
	for(int i = 0; i < 16; i++) m.mat[i] = roundf(m.mat[i]);
	return m;
}

/* Seen from outside: A = [0,2]^3 opens to the outside by a 2 x 2 door on
 * y = 2; B = [0,2]^2 x [2,4] sits on it, joined by a thin hatch at z = 2,
 * and opens by a small window on x = 0. The order of making A and B decides
 * which of them the tree pass meets first.
 */
class WorldVisibilityEntryTest : public WorldFixture {
	protected:
		void build(int b_first) {
			WorldSector *first = new WorldSector(vec3(2.0f));
			WorldSector *second = new WorldSector(vec3(2.0f));
			a.reset(b_first ? first : second);
			b.reset(b_first ? second : first);
			a->setWorldTransform(translate(1.0f,1.0f,1.0f));
			b->setWorldTransform(translate(1.0f,1.0f,3.0f));
			door.reset(new WorldPortal(2.0f,2.0f));
			door->setWorldTransform(translate(1.0f,2.0f,1.0f) * rotateX(90.0f));
			hatch.reset(new WorldPortal(1.8f,0.05f));
			hatch->setWorldTransform(translate(1.0f,1.0f,2.0f));
			window.reset(new WorldPortal(0.1f,0.1f));
			window->setWorldTransform(translate(0.0f,1.0f,3.0f) * visibilityEntryQuarterTurn());
			thing.reset(new Thing(Node::WORLD_EXPRESSION,vec3(0.1f)));
			thing->setWorldTransform(translate(1.0f,1.0f,1.0f));
			spatial()->update();
			ASSERT_EQ(door->getNumWorldSectors(),1);
			ASSERT_EQ(hatch->getNumWorldSectors(),2);
			ASSERT_EQ(window->getNumWorldSectors(),1);
			ASSERT_EQ(window->getWorldSector(0),b.get());
			ASSERT_EQ(thing->getWorldSector(),a.get());
		}
		void TearDown() override {
			thing.reset();
			window.reset();
			hatch.reset();
			door.reset();
			a.reset();
			b.reset();
			WorldFixture::TearDown();
		}
		std::set<Node*> look(const vec3 &eye,const vec3 &target) {
			BoundFrustum frustum(perspective(90.0f,1.0f,0.1f,100.0f),lookAt(eye,target,vec3(0.0f,0.0f,1.0f)));
			Vector<Node*> result;
			engine.world->getIntersection(frustum,result);
			return setOf(result);
		}
		std::unique_ptr<WorldSector> a,b;
		std::unique_ptr<WorldPortal> door,hatch,window;
		std::unique_ptr<Thing> thing;
};

} // namespace

// a sector's entry through its own opening does not depend on what a failed
// branch of another sector's trace left in its lists
TEST_F(WorldVisibilityEntryTest,AnOutdoorSectorIsEnteredThroughItsOpeningWhateverTracedItBefore) {
	struct Case { vec3 eye; int window_enabled; int b_seen; };
	const Case cases[] = {
		{ vec3(1.0f,5.0f,3.0f), 1, 1 },
		{ vec3(1.0f,5.0f,3.0f), 0, 0 },
		{ vec3(1.0f,6.0f,2.5f), 1, 1 },
		{ vec3(1.5f,4.0f,3.5f), 1, 1 },
		{ vec3(-1.0f,5.0f,3.0f), 1, 1 },
	};
	for(int b_first = 0; b_first < 2; b_first++) {
		build(b_first);
		for(const Case &c : cases) {
			window->setEnabled(c.window_enabled);
			std::set<Node*> seen = look(c.eye,vec3(1.0f,1.0f,1.0f));
			SCOPED_TRACE(testing::Message() << "B first " << b_first << ", eye " << c.eye.x << " " << c.eye.y << " " << c.eye.z << ", window " << c.window_enabled);
			EXPECT_TRUE(seen.count(a.get())) << "A's door is in full view";
			EXPECT_EQ((int)seen.count(b.get()),c.b_seen) << "B's window is in view";
			EXPECT_FALSE(seen.count(thing.get())) << "drawn as A's node";
			EXPECT_EQ(a->getNumTraceWorldPortals(),1);
			if(a->getNumTraceWorldPortals() == 1) EXPECT_EQ(a->getTraceWorldPortal(0),door.get()) << "A is clipped by its door alone";
			if(c.b_seen) {
				EXPECT_EQ(b->getNumTraceWorldPortals(),1);
				if(b->getNumTraceWorldPortals() == 1) EXPECT_EQ(b->getTraceWorldPortal(0),window.get());
			}
		}
	}
}
