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
