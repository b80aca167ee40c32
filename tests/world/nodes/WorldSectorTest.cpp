// Sectors, portals and box occluders: volumes, membership of nodes and
// portals kept in step on both sides, the portal sort, persistence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "world/nodes/WorldOccluder.h"
#include "world/nodes/WorldPortal.h"
#include "world/nodes/WorldSector.h"

using namespace world_test;

namespace {

// a node with a local box that joins sectors by its bounds (the base rule),
// or by its centre when asked
class WorldSectorBoxNode : public Node {
	public:
		explicit WorldSectorBoxNode(const vec3 &half,int by_center = 0) : Node(WORLD_EXPRESSION), box(-half,half), sphere(box), by_center(by_center) { update_world_position(); }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		void moveTo(const vec3 &p) { setWorldTransform(translate(p)); }
	protected:
		void update_position() override {
			if(by_center) update_world_sector_center();
			else Node::update_position();
		}
	private:
		BoundBox box;
		BoundSphere sphere;
		int by_center;
};

std::vector<Node*> worldSectorNodesOf(const WorldSector *s) {
	std::vector<Node*> ret;
	for(int i = 0; i < s->getNumNodes(); i++) ret.push_back(s->getNode(i));
	return ret;
}

std::vector<WorldPortal*> portalsOf(const WorldSector *s) {
	std::vector<WorldPortal*> ret;
	for(int i = 0; i < s->getNumWorldPortals(); i++) ret.push_back(s->getWorldPortal(i));
	return ret;
}

std::vector<WorldSector*> sectorsOf(const WorldPortal *p) {
	std::vector<WorldSector*> ret;
	for(int i = 0; i < p->getNumWorldSectors(); i++) ret.push_back(p->getWorldSector(i));
	return ret;
}

class WorldSectorTest : public WorldFixture {
	protected:
		void update() { spatial()->update(); }
};

} // namespace

/******************************************************************************\
*
* Volume
*
\******************************************************************************/

TEST_F(WorldSectorTest,InsideTestsCountFacesInAndClampSizes) {
	WorldSector sector(vec3(2.0f,4.0f,6.0f));
	EXPECT_EQ(sector.inside(vec3(1.0f,2.0f,3.0f)),1);
	EXPECT_EQ(sector.inside(vec3(1.0001f,0.0f,0.0f)),0);
	EXPECT_EQ(sector.inside(vec3(0.0f,0.0f,-3.0001f)),0);
	EXPECT_EQ(sector.inside((const vec3*)nullptr,0),1);
	EXPECT_EQ(sector.inside(BoundBox(vec3(-1.0f,-2.0f,-3.0f),vec3(1.0f,2.0f,3.0f))),1);
	EXPECT_EQ(sector.inside(BoundBox(vec3(-1.0f,-2.0f,-3.0f),vec3(1.1f,2.0f,3.0f))),0);
	// identity transform answers like the world-space form
	EXPECT_EQ(sector.inside(BoundBox(vec3(-1.0f),vec3(1.0f)),mat4()),1);
	EXPECT_EQ(sector.inside(BoundBox(vec3(-0.5f),vec3(0.5f)),translate(0.6f,0.0f,0.0f)),0);
	
	sector.setSize(vec3(-1.0f,2.0f,2.0f));
	EXPECT_EQ(sector.getSize().x,0.0f);
	EXPECT_EQ(sector.inside(vec3(0.0f)),0) << "a collapsed face holds nothing";
	EXPECT_EQ(sector.getPlane(0).w,-0.0f) << "the +x face stays";
	EXPECT_EQ(sector.getPlane(2).w,-1.0f) << "the +y face collapsed";
	EXPECT_EQ(sector.getPlane(2).x,0.0f);
}

TEST_F(WorldSectorTest,TinySizeStepsMoveTheFaces) {
	world_test::expect_tiny_size_steps_move_the_faces<WorldSector>();
}

TEST_F(WorldSectorTest,RotatedSectorSwapsItsExtents) {
	WorldSector sector(vec3(10.0f,2.0f,2.0f));
	sector.setWorldTransform(rotateY(90.0f));
	EXPECT_EQ(sector.inside(vec3(0.0f,0.0f,4.5f)),1);
	EXPECT_EQ(sector.inside(vec3(4.5f,0.0f,0.0f)),0);
	EXPECT_EQ(sector.inside(BoundBox(vec3(-0.5f),vec3(0.5f)),translate(0.0f,0.0f,4.0f)),1);
}

/******************************************************************************\
*
* Membership
*
\******************************************************************************/

TEST_F(WorldSectorTest,NodesJoinAndLeaveByBoundsOrByCentre) {
	struct Case {
		const char *name;
		int by_center;
		vec3 position;
		bool in;
	};
	const Case cases[] = {
		{ "bounds wholly in", 0, vec3(0.0f), true },
		{ "bounds partly out", 0, vec3(4.5f,0.0f,0.0f), false },
		{ "centre partly out", 1, vec3(4.5f,0.0f,0.0f), true },
		{ "centre out", 1, vec3(5.5f,0.0f,0.0f), false },
		{ "bounds far", 0, vec3(50.0f,0.0f,0.0f), false },
	};
	WorldSector sector(vec3(10.0f));
	for(const Case &c : cases) {
		WorldSectorBoxNode node(vec3(1.0f),c.by_center);
		update();
		ASSERT_EQ(node.getWorldSector(),&sector) << c.name << ": starts inside";
		node.moveTo(c.position);
		update();
		EXPECT_EQ(node.getWorldSector(),c.in ? &sector : nullptr) << c.name;
		EXPECT_EQ(worldSectorNodesOf(&sector).size(),c.in ? 1u : 0u) << c.name;
		node.moveTo(vec3(0.0f));
		update();
		EXPECT_EQ(node.getWorldSector(),&sector) << c.name << ": back in";
		EXPECT_EQ(worldSectorNodesOf(&sector).size(),1u) << c.name << ": listed once";
	}
	EXPECT_EQ(sector.getNumNodes(),0);
}

TEST_F(WorldSectorTest,NestedSectorsKeepOrTakeTheNode) {
	// in A, then B appears inside A around the node: it stays in A
	{
		WorldSector a(vec3(10.0f));
		WorldSectorBoxNode node(vec3(0.5f));
		update();
		ASSERT_EQ(node.getWorldSector(),&a);
		WorldSector b(vec3(2.0f));
		update();
		EXPECT_EQ(node.getWorldSector(),&a);
		EXPECT_EQ(worldSectorNodesOf(&a),std::vector<Node*>{ &node });
		EXPECT_EQ(b.getNumNodes(),0);
	}
	// in B, then A appears around B: it moves to A
	{
		WorldSector b(vec3(2.0f));
		WorldSectorBoxNode node(vec3(0.5f));
		update();
		ASSERT_EQ(node.getWorldSector(),&b);
		WorldSector a(vec3(10.0f));
		update();
		EXPECT_EQ(node.getWorldSector(),&a);
		EXPECT_EQ(b.getNumNodes(),0);
		EXPECT_EQ(worldSectorNodesOf(&a),std::vector<Node*>{ &node });
	}
}

TEST_F(WorldSectorTest,RotatedSectorHoldsByItsOwnVolume) {
	WorldSector sector(vec3(10.0f,2.0f,2.0f));
	sector.setWorldTransform(rotateY(90.0f));
	WorldSectorBoxNode node(vec3(0.5f));
	node.moveTo(vec3(0.0f,0.0f,4.0f));
	update();
	EXPECT_EQ(node.getWorldSector(),&sector);
	node.moveTo(vec3(4.0f,0.0f,0.0f));
	update();
	EXPECT_EQ(node.getWorldSector(),nullptr);
	EXPECT_EQ(sector.getNumNodes(),0);
}

TEST_F(WorldSectorTest,MovingASectorRefreshesNodesAndPortals) {
	WorldSector sector(vec3(10.0f));
	WorldSectorBoxNode node(vec3(0.5f));
	WorldPortal portal(2.0f,2.0f);
	update();
	ASSERT_EQ(node.getWorldSector(),&sector);
	ASSERT_EQ(sectorsOf(&portal),std::vector<WorldSector*>{ &sector });
	ASSERT_EQ(portalsOf(&sector),std::vector<WorldPortal*>{ &portal });
	
	sector.setWorldTransform(translate(100.0f,0.0f,0.0f));
	update();
	EXPECT_EQ(node.getWorldSector(),nullptr);
	EXPECT_EQ(sector.getNumNodes(),0);
	EXPECT_EQ(portal.getNumWorldSectors(),0);
	EXPECT_EQ(sector.getNumWorldPortals(),0);
	
	// back over them: the sector collects what its box now meets
	sector.setWorldTransform(mat4());
	update();
	EXPECT_EQ(node.getWorldSector(),&sector);
	EXPECT_EQ(sectorsOf(&portal),std::vector<WorldSector*>{ &sector });
	EXPECT_EQ(portalsOf(&sector),std::vector<WorldPortal*>{ &portal });
	
	// same size: nothing recomputed, nothing collected twice
	sector.setSize(vec3(10.0f + 1e-7f));
	update();
	EXPECT_EQ(sector.getNumNodes(),1);
	EXPECT_EQ(sector.getNumWorldPortals(),1);
}

TEST_F(WorldSectorTest,PortalsJoinEverySectorHoldingAllCorners) {
	WorldSector a(vec3(10.0f));
	WorldSector b(vec3(10.0f));
	b.setWorldTransform(translate(10.0f,0.0f,0.0f));
	WorldPortal portal(2.0f,2.0f);
	// on the shared face x = 5, facing +x
	portal.setWorldTransform(translate(5.0f,0.0f,0.0f) * rotateY(90.0f));
	update();
	EXPECT_EQ(sectorsOf(&portal).size(),2u);
	EXPECT_EQ(portalsOf(&a),std::vector<WorldPortal*>{ &portal });
	EXPECT_EQ(portalsOf(&b),std::vector<WorldPortal*>{ &portal });
	
	// into A alone: an opening to the outside, linked once
	portal.setWorldTransform(translate(0.0f,0.0f,0.0f));
	update();
	update();
	EXPECT_EQ(sectorsOf(&portal),std::vector<WorldSector*>{ &a });
	EXPECT_EQ(portalsOf(&a),std::vector<WorldPortal*>{ &portal });
	EXPECT_EQ(b.getNumWorldPortals(),0);
	
	// straddling A's face: no sector
	portal.setWorldTransform(translate(0.0f,0.0f,0.0f) * translate(0.0f,4.5f,0.0f));
	update();
	EXPECT_EQ(portal.getNumWorldSectors(),0);
	EXPECT_EQ(a.getNumWorldPortals(),0);
	
	portal.setSize(-1.0f,2.0f);
	EXPECT_EQ(portal.getWidth(),0.0f);
	EXPECT_EQ(portal.getHeight(),2.0f);
}

/* Two sectors share the face x = 0 of a frame M, a portal lies on it, a
 * node fills the first sector exactly and a thin one stands on the face
 * from inside. Every corner on a face, up to the rounding of the transforms
 * and sizes, counts as inside; a portal moved off the face by far more than
 * that rounding does not.
 */
TEST_F(WorldSectorTest,CornersOnASharedFaceJoinBothSectorsWhereverTheyStand) {
	struct Case { const char *name; int rotated; float position; };
	const Case cases[] = {
		{ "rotateY(90) at the origin", -1, 0.0f },
		{ "random float positions", 0, 100.0f },
		{ "rotated at random", 1, 100.0f },
		{ "rotated at random, far out", 1, 5000.0f },
	};
	std::mt19937 random(165);
	auto uniform = [&](float lo,float hi) { return std::uniform_real_distribution<float>(lo,hi)(random); };
	const int trials = 200;
	for(const Case &c : cases) {
		int both = 0,node_in = 0,on_face = 0,off = 0;
		for(int i = 0; i < trials; i++) {
			mat4 m = rotateY(90.0f);
			if(c.rotated >= 0) {
				m = translate(uniform(-c.position,c.position),uniform(-c.position,c.position),uniform(-c.position,c.position));
				if(c.rotated) m = m * rotate(normalize(vec3(uniform(-1.0f,1.0f),uniform(-1.0f,1.0f),uniform(0.1f,1.0f))),uniform(-180.0f,180.0f));
			}
			vec3 size_a(uniform(0.5f,10.0f),uniform(0.5f,10.0f),uniform(0.5f,10.0f));
			float size_b = uniform(0.5f,10.0f);
			// a quarter of the portals fill the whole face, corners on its edges
			float width = (i % 4 == 0) ? size_a.z : size_a.z * uniform(0.1f,1.0f);
			float height = (i % 4 == 0) ? size_a.y : size_a.y * uniform(0.1f,1.0f);
			vec3 offset(0.0f,(size_a.y - height) * uniform(-0.5f,0.5f),(size_a.z - width) * uniform(-0.5f,0.5f));
			WorldSector a(size_a);
			a.setWorldTransform(m * translate(-size_a.x * 0.5f,0.0f,0.0f));
			WorldSector b(vec3(size_b,size_a.y,size_a.z));
			b.setWorldTransform(m * translate(size_b * 0.5f,0.0f,0.0f));
			WorldPortal portal(width,height);
			portal.setWorldTransform(m * translate(offset) * rotateY(90.0f));
			WorldSectorBoxNode node(size_a * 0.5f);
			node.setWorldTransform(a.getWorldTransform());
			// 2 cm thick against the shared face from inside A
			WorldSectorBoxNode thin(vec3(0.01f,height * 0.5f,width * 0.5f));
			thin.setWorldTransform(m * translate(offset - vec3(0.01f,0.0f,0.0f)));
			update();
			both += (portal.getNumWorldSectors() == 2);
			node_in += (node.getWorldSector() == &a);
			on_face += (thin.getWorldSector() == &a);
			// far beyond the rounding into B: B's alone
			portal.setWorldTransform(m * translate(offset + vec3(1e-3f * std::max(1.0f,c.position / 100.0f),0.0f,0.0f)) * rotateY(90.0f));
			update();
			off += (sectorsOf(&portal) == std::vector<WorldSector*>{ &b });
		}
		EXPECT_EQ(both,trials) << c.name << ": portals joining both sectors";
		EXPECT_EQ(node_in,trials) << c.name << ": nodes filling the first sector";
		EXPECT_EQ(on_face,trials) << c.name << ": thin nodes on the face inside the first sector";
		EXPECT_EQ(off,trials) << c.name << ": portals off the face";
	}
}

/* A 10 m sector anywhere up to x = 1e5, turned or not, and thin boxes at
 * its +x face. A box or centre outside the face, however near, is seen from
 * outdoors and must stay outdoors; one that fills the sector or stands on
 * the face from inside joins it. Gaps under the rounding of a turned box's
 * own placement (an ulp or two of x) say nothing and are left out.
 */
TEST_F(WorldSectorTest,NodesOutsideAFaceStayOutWhereverTheSectorStands) {
	const float positions[] = { 0.0f, 1e3f, 1e4f, 1e5f };
	const float gaps[] = { 0.005f, 0.05f, 0.1f };
	const mat4 turn = rotate(normalize(vec3(1.0f,2.0f,3.0f)),37.0f);
	for(float x : positions) {
		for(int rotated = 0; rotated < 2; rotated++) {
			SCOPED_TRACE(testing::Message() << "sector at x = " << x << (rotated ? ", turned" : ""));
			mat4 frame = translate(x,0.0f,0.0f);
			if(rotated) frame = frame * turn;
			WorldSector sector(vec3(10.0f));
			sector.setWorldTransform(frame);
			for(float gap : gaps) {
				if(rotated && gap < 2.0f * x * FLT_EPSILON) continue;
				// 2 cm thick, the near side gap outside the face
				WorldSectorBoxNode box(vec3(0.01f,0.5f,0.5f));
				box.setWorldTransform(frame * translate(5.0f + gap + 0.01f,1.0f,-2.0f));
				WorldSectorBoxNode centre(vec3(0.5f),1);
				centre.setWorldTransform(frame * translate(5.0f + gap,-1.0f,2.0f));
				update();
				EXPECT_EQ(box.getWorldSector(),nullptr) << "box " << gap << " m outside";
				EXPECT_EQ(centre.getWorldSector(),nullptr) << "centre " << gap << " m outside";
			}
			WorldSectorBoxNode filling(vec3(5.0f));
			filling.setWorldTransform(frame);
			WorldSectorBoxNode on_face(vec3(0.01f,0.5f,0.5f));
			on_face.setWorldTransform(frame * translate(4.99f,1.0f,-2.0f));
			WorldSectorBoxNode centre(vec3(0.5f),1);
			centre.setWorldTransform(frame * translate(4.5f,-1.0f,2.0f));
			update();
			EXPECT_EQ(filling.getWorldSector(),&sector) << "box filling the sector";
			EXPECT_EQ(on_face.getWorldSector(),&sector) << "box on the face from inside";
			EXPECT_EQ(centre.getWorldSector(),&sector) << "centre inside";
		}
	}
}

TEST_F(WorldSectorTest,DeletingLeavesNoDanglingLink) {
	auto *sector = new WorldSector(vec3(10.0f));
	auto *portal = new WorldPortal();
	auto *node = new WorldSectorBoxNode(vec3(0.5f));
	update();
	ASSERT_EQ(node->getWorldSector(),sector);
	ASSERT_EQ(portal->getNumWorldSectors(),1);
	delete sector;
	EXPECT_EQ(node->getWorldSector(),nullptr);
	EXPECT_EQ(portal->getNumWorldSectors(),0);
	
	sector = new WorldSector(vec3(10.0f));
	update();
	ASSERT_EQ(sector->getNumNodes(),1);
	ASSERT_EQ(sector->getNumWorldPortals(),1);
	delete node;
	delete portal;
	EXPECT_EQ(sector->getNumNodes(),0);
	EXPECT_EQ(sector->getNumWorldPortals(),0);
	delete sector;
}

TEST_F(WorldSectorTest,ListsRemoveTheFirstOfEqualEntries) {
	WorldSector sector(vec3(0.0f));
	WorldSectorBoxNode n0(vec3(0.5f)),n1(vec3(0.5f));
	sector.addNode(&n0);
	sector.addNode(&n1);
	sector.addNode(&n0);
	sector.removeNode(&n0);
	EXPECT_EQ(worldSectorNodesOf(&sector),(std::vector<Node*>{ &n1, &n0 }));
	sector.removeNode(nullptr);
	EXPECT_EQ(sector.getNumNodes(),2);
	sector.removeNode(&n1);
	sector.removeNode(&n0);
	TestObject object(Node::OBJECT_MESH);
	sector.addObjectSurface(&object,1);
	sector.addObjectSurface(&object,2);
	sector.removeObjectSurface(&object,3);
	sector.removeObjectSurface(&object,1);
	int surface = -1;
	ASSERT_EQ(sector.getNumObjectSurfaces(),1);
	EXPECT_EQ(sector.getObjectSurface(0,surface),&object);
	EXPECT_EQ(surface,2);
	sector.removeObjectSurface(&object,2);
}

/******************************************************************************\
*
* Portal sort and trace queries
*
\******************************************************************************/

TEST_F(WorldSectorTest,SortWorldPortalsOrdersThousandsNearestFirst) {
	WorldSector sector(vec3(0.0f));
	std::vector<std::unique_ptr<WorldPortal>> portals;
	unsigned int seed = 12345;
	for(int i = 0; i < 5000; i++) {
		seed = seed * 1103515245u + 12345u;
		float x = (float)((seed >> 8) % 100000) * 0.01f;
		// many equal distances too
		if(i % 7 == 0) x = 42.0f;
		portals.emplace_back(new WorldPortal());
		portals.back()->setWorldTransform(translate(x,0.0f,0.0f));
		sector.addWorldPortal(portals.back().get());
	}
	sector.sortWorldPortals(vec3(0.0f));
	ASSERT_EQ(sector.getNumWorldPortals(),5000);
	std::vector<WorldPortal*> seen;
	for(int i = 1; i < 5000; i++) {
		float d0 = sector.getWorldPortal(i - 1)->getWorldBoundSphere().getCenter().x;
		float d1 = sector.getWorldPortal(i)->getWorldBoundSphere().getCenter().x;
		ASSERT_LE(d0,d1) << "at " << i;
	}
	for(int i = 0; i < 5000; i++) seen.push_back(sector.getWorldPortal(i));
	std::sort(seen.begin(),seen.end());
	EXPECT_EQ(std::unique(seen.begin(),seen.end()) - seen.begin(),5000);
	for(auto &p : portals) sector.removeWorldPortal(p.get());
	
	// an already sorted and a reversed list take the same path
	for(int n : { 0, 1, 2, 3 }) {
		for(int i = 0; i < n; i++) sector.addWorldPortal(portals[i].get());
		sector.sortWorldPortals(vec3(0.0f));
		EXPECT_EQ(sector.getNumWorldPortals(),n);
		for(int i = 0; i < n; i++) sector.removeWorldPortal(portals[i].get());
	}
}

TEST_F(WorldSectorTest,TracePathAndTraceOutdoor) {
	WorldSector a(vec3(10.0f));
	WorldSector b(vec3(10.0f));
	b.setWorldTransform(translate(10.0f,0.0f,0.0f));
	WorldPortal ab(2.0f,2.0f);
	ab.setWorldTransform(translate(5.0f,0.0f,0.0f) * rotateY(90.0f));
	WorldPortal out(2.0f,2.0f);
	out.setWorldTransform(translate(15.0f,0.0f,0.0f) * rotateY(90.0f));
	update();
	ASSERT_EQ(ab.getNumWorldSectors(),2);
	ASSERT_EQ(out.getNumWorldSectors(),1);
	
	BoundSphere near_ab(vec3(4.0f,0.0f,0.0f),3.0f);
	BoundSphere both(vec3(10.0f,0.0f,0.0f),7.0f);
	// one sector step: only A's own portals count
	EXPECT_EQ(a.getTraceOutdoor(both,1),0);
	EXPECT_EQ(a.getTraceOutdoor(both,0),0);
	EXPECT_EQ(a.getTraceOutdoor(both,2),1);
	EXPECT_EQ(a.getTraceOutdoor(near_ab,4),0);
	EXPECT_EQ(b.getTraceOutdoor(both,1),1);
	
	// a list of one entry always holds
	a.clearTraceWorldPortals();
	a.addTraceWorldPortal(&out);
	EXPECT_EQ(a.getTracePath(BoundSphere(vec3(1000.0f),1.0f),&ab),1);
	a.addTraceWorldPortal(&ab);
	EXPECT_EQ(a.getTracePath(BoundSphere(vec3(1000.0f),1.0f),&ab),1) << "stops at the portal itself";
	EXPECT_EQ(a.getTracePath(BoundSphere(vec3(1000.0f),1.0f),&out),0);
	EXPECT_EQ(a.getTracePath(near_ab,&out),1);
	a.saveTraceWorldPortals();
	a.clearTraceWorldPortals();
	a.restoreTraceWorldPortals();
	EXPECT_EQ(a.getNumTraceWorldPortals(),2);
}

/******************************************************************************\
*
* Box occluders
*
\******************************************************************************/

TEST_F(WorldSectorTest,BoxOccluderFacesTheCamera) {
	struct Case {
		const char *name;
		vec3 size;
		vec3 camera;
		std::vector<vec3> vertices;
		std::vector<int> indices;
	};
	auto corner = [](const vec3 &size,int i) {
		vec3 h = size * 0.5f;
		return vec3((i == 1 || i == 2 || i == 5 || i == 6) ? h.x : -h.x,(i == 2 || i == 3 || i == 6 || i == 7) ? h.y : -h.y,(i >= 4) ? h.z : -h.z);
	};
	std::vector<vec3> all;
	for(int i = 0; i < 8; i++) all.push_back(corner(vec3(1.0f),i));
	vec3 flat(0.0f,2.0f,2.0f);
	std::vector<vec3> quad = { corner(flat,0), corner(flat,3), corner(flat,7), corner(flat,4) };
	const Case cases[] = {
		{ "+x", vec3(1.0f), vec3(5.0f,0.0f,0.0f), all, { 2, 1, 5, 5, 6, 2 } },
		{ "corner", vec3(1.0f), vec3(5.0f), all, { 2, 1, 5, 5, 6, 2, 3, 2, 6, 6, 7, 3, 4, 7, 6, 6, 5, 4 } },
		{ "inside", vec3(1.0f), vec3(0.0f), all, { } },
		{ "on a face", vec3(1.0f), vec3(0.5f,0.0f,0.0f), all, { } },
		{ "flat x, front", flat, vec3(5.0f,0.0f,0.0f), quad, { 0, 1, 2, 2, 3, 0 } },
		{ "flat x, behind", flat, vec3(-5.0f,1.0f,0.0f), quad, { 0, 1, 2, 2, 3, 0 } },
	};
	for(const Case &c : cases) {
		WorldOccluder occluder(c.size);
		vec3 vertex[8];
		unsigned short indices[18];
		int num_vertex = -1,num_indices = -1;
		occluder.update(c.camera,vertex,num_vertex,indices,num_indices);
		ASSERT_EQ(num_vertex,(int)c.vertices.size()) << c.name;
		for(int i = 0; i < num_vertex; i++) {
			EXPECT_NEAR(length(vertex[i] - c.vertices[i]),0.0f,1e-6f) << c.name << " vertex " << i;
		}
		std::vector<int> got(indices,indices + num_indices);
		EXPECT_EQ(got,c.indices) << c.name;
	}
	WorldOccluder thin(vec3(1e-7f,0.0f,1.0f));
	vec3 vertex[8];
	unsigned short indices[18];
	int nv,ni;
	thin.update(vec3(3.0f),vertex,nv,indices,ni);
	EXPECT_EQ(nv,4);
	EXPECT_EQ(ni,6);
	
	WorldOccluder moved(vec3(1.0f));
	moved.setWorldTransform(translate(10.0f,0.0f,0.0f));
	moved.update(vec3(5.0f,0.0f,0.0f),vertex,nv,indices,ni);
	std::vector<int> got(indices,indices + ni);
	EXPECT_EQ(got,(std::vector<int>{ 0, 3, 7, 7, 4, 0 })) << "the -x face of a moved box";
	EXPECT_NEAR(vertex[0].x,9.5f,1e-6f);
	moved.setDistance(-5.0f);
	EXPECT_EQ(moved.getDistance(),0.0f);
}

/******************************************************************************\
*
* Persistence and copies
*
\******************************************************************************/

TEST_F(WorldSectorTest,XmlWritesOnlyWhatDiffersAndRoundTrips) {
	auto saveOf = [](Node *node) {
		Xml xml("node");
		EXPECT_EQ(node->saveWorld(&xml),1);
		return xml;
	};
	{
		WorldSector sector;
		WorldPortal portal;
		WorldOccluder occluder;
		EXPECT_EQ(saveOf(&sector).isChild("size"),0);
		EXPECT_EQ(saveOf(&portal).isChild("width"),0);
		EXPECT_EQ(saveOf(&portal).isChild("height"),0);
		EXPECT_EQ(saveOf(&occluder).isChild("size"),0);
		EXPECT_EQ(saveOf(&occluder).isChild("distance"),0);
	}
	WorldSector sector(vec3(3.0f,4.0f,5.0f));
	sector.setWorldTransform(translate(1.0f,2.0f,3.0f));
	WorldPortal portal(2.0f,1.0f);
	WorldOccluder occluder(vec3(1.0f,2.0f,1.0f));
	occluder.setDistance(50.0f);
	Xml xs = saveOf(&sector),xp = saveOf(&portal),xo = saveOf(&occluder);
	EXPECT_EQ(xp.isChild("width"),1);
	EXPECT_EQ(xp.isChild("height"),0);
	
	WorldSector s2;
	ASSERT_EQ(s2.loadWorld(&xs),1);
	EXPECT_EQ(s2.getSize(),vec3(3.0f,4.0f,5.0f));
	EXPECT_EQ(s2.inside(vec3(2.4f,2.0f,3.0f)),1) << "corners follow the loaded transform";
	EXPECT_EQ(s2.inside(vec3(2.6f,2.0f,3.0f)),0);
	WorldPortal p2;
	ASSERT_EQ(p2.loadWorld(&xp),1);
	EXPECT_EQ(p2.getWidth(),2.0f);
	EXPECT_EQ(p2.getHeight(),1.0f);
	WorldOccluder o2;
	ASSERT_EQ(o2.loadWorld(&xo),1);
	EXPECT_EQ(o2.getSize(),vec3(1.0f,2.0f,1.0f));
	EXPECT_EQ(o2.getDistance(),50.0f);
	
	// negative sizes in a file are clamped
	Xml bad("node");
	bad.addChild("size")->setData("-1 2 3");
	WorldSector s3;
	ASSERT_EQ(s3.loadWorld(&bad),1);
	EXPECT_EQ(s3.getSize(),vec3(0.0f,2.0f,3.0f));
}

TEST_F(WorldSectorTest,StatesAndClonesKeepTheShape) {
	WorldSector sector(vec3(3.0f,4.0f,5.0f));
	WorldPortal portal(2.0f,3.0f);
	WorldOccluder occluder(vec3(1.0f,2.0f,3.0f));
	occluder.setDistance(7.0f);
	Node *nodes[3] = { &sector, &portal, &occluder };
	for(Node *node : nodes) {
		Buffer blob;
		ASSERT_EQ(node->saveState(blob),1);
		blob.seekSet(0);
		Node *other = Node::createNode(node->getType());
		ASSERT_NE(other,nullptr) << node->getTypeName();
		ASSERT_EQ(other->restoreState(blob),1) << node->getTypeName();
		Node *copy = node->clone();
		for(Node *n : { other, copy }) {
			Xml a("node"),b("node");
			node->saveWorld(&a);
			n->saveWorld(&b);
			a.setIntArg("id",0);
			b.setIntArg("id",0);
			EXPECT_STREQ(a.getSubTree().get(),b.getSubTree().get()) << node->getTypeName();
		}
		delete copy;
		delete other;
		// a cut state fails cleanly
		Buffer cut;
		cut.writeFloat(1.0f);
		cut.seekSet(0);
		Node *victim = Node::createNode(node->getType());
		EXPECT_EQ(test_common::logOf([&] { EXPECT_EQ(victim->restoreState(cut),0); }).empty(),false);
		delete victim;
	}
}
