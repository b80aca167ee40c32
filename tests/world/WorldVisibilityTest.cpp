// The visibility query: the portal trace from inside and from outside, the
// lights of hidden sectors, the empty tree pass. Results compared as sets.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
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
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
	protected:
		void update_position() override {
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

// a portal facing along x (rotateY(90), in yz), y (rotateX(90), in xz) or z,
// without the rounding of the turn: its corners lie exactly on a face
mat4 visibilityQuarterTurn(int axis) {
	mat4 m;
	if(axis == 0) m = rotateY(90.0f);
	else if(axis == 1) m = rotateX(90.0f);
	for(int i = 0; i < 16; i++) m.mat[i] = roundf(m.mat[i]);
	return m;
}

/* Seen from outside: A = [0,2]^3 opens to the outside by a 2 x 2 door on
 * y = 2; B = [0,2]^2 x [2,4] sits on it, joined by a thin hatch at z = 2,
 * and opens by a small window on x = 0. The order of making A and B decides
 * which of them the tree pass meets first.
 */
// what the world returns for a camera at eye looking at target, z up
std::set<Node*> visibilitySeen(float fov,float far,const vec3 &eye,const vec3 &target) {
	BoundFrustum frustum(perspective(fov,1.0f,0.1f,far),lookAt(eye,target,vec3(0.0f,0.0f,1.0f)));
	Vector<Node*> result;
	engine.world->getIntersection(frustum,result);
	return setOf(result);
}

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
			window->setWorldTransform(translate(0.0f,1.0f,3.0f) * visibilityQuarterTurn(0));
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
		std::set<Node*> look(const vec3 &eye,const vec3 &target) { return visibilitySeen(90.0f,100.0f,eye,target); }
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
			if(a->getNumTraceWorldPortals() == 1) { EXPECT_EQ(a->getTraceWorldPortal(0),door.get()) << "A is clipped by its door alone"; }
			if(c.b_seen) {
				EXPECT_EQ(b->getNumTraceWorldPortals(),1);
				if(b->getNumTraceWorldPortals() == 1) { EXPECT_EQ(b->getTraceWorldPortal(0),window.get()); }
			}
		}
	}
}

namespace {

/* Random small layouts seen from outside, against the definition worked out
 * in double: a box is visible when a point of its surface lies in the
 * frustum and the straight line to it crosses every sector wall inside an
 * enabled portal that joins that sector on that face; the sector of every
 * visible box must be returned. Points whose line passes within a margin of
 * a wall's or a portal's rim are left out, so that the definition is tested
 * only where it is clear.
 */
struct VisibilityRoom {
	double min[3],max[3];
};

struct VisibilityOpening {
	int axis;
	double value;
	double min[3],max[3];	// the rectangle, the axis component unused
	int rooms[2];		// the rooms it joins, -1 for none
	int enabled;
};

// what a straight line from eye to p meets: 1 passes, 0 blocked, -1 too near a rim
int visibilityLineCrosses(const double eye[3],const double p[3],const std::vector<VisibilityRoom> &rooms,const std::vector<VisibilityOpening> &openings) {
	const double margin = 1e-3;
	for(int r = 0; r < (int)rooms.size(); r++) {
		for(int axis = 0; axis < 3; axis++) {
			for(int side = 0; side < 2; side++) {
				double v = side ? rooms[r].max[axis] : rooms[r].min[axis];
				if((eye[axis] - v) * (p[axis] - v) >= 0.0) continue;
				double t = (v - eye[axis]) / (p[axis] - eye[axis]);
				double q[3];
				for(int k = 0; k < 3; k++) q[k] = eye[k] + (p[k] - eye[k]) * t;
				int on_wall = 1,near_rim = 0;
				for(int k = 0; k < 3; k++) {
					if(k == axis) continue;
					if(q[k] < rooms[r].min[k] - margin || q[k] > rooms[r].max[k] + margin) on_wall = 0;
					else if(q[k] < rooms[r].min[k] + margin || q[k] > rooms[r].max[k] - margin) near_rim = 1;
				}
				if(on_wall == 0) continue;
				if(near_rim) return -1;
				int through = 0;
				for(const VisibilityOpening &o : openings) {
					if(o.enabled == 0 || o.axis != axis || o.value != v || (o.rooms[0] != r && o.rooms[1] != r)) continue;
					int in = 1;
					for(int k = 0; k < 3; k++) {
						if(k == axis) continue;
						if(q[k] < o.min[k] - margin || q[k] > o.max[k] + margin) in = 0;
						else if(q[k] < o.min[k] + margin || q[k] > o.max[k] - margin) return -1;
					}
					through |= in;
				}
				if(through == 0) return 0;
			}
		}
	}
	return 1;
}

class WorldVisibilityLayoutTest : public WorldFixture {
};

} // namespace

TEST_F(WorldVisibilityLayoutTest,RandomLayoutsFromOutsideHideNothingVisible) {
	std::mt19937 random(2026);
	auto uniform = [&](double lo,double hi) { return std::uniform_real_distribution<double>(lo,hi)(random); };
	const double base[3] = { 10.0, -20.0, 5.0 };
	int visible = 0,missed = 0;
	for(int layout = 0; layout < 400; layout++) {
		// A, B on top of it, and C beside it in half the layouts
		std::vector<VisibilityRoom> rooms = {
			{ { 0.0, 0.0, 0.0 }, { 2.0, 2.0, 2.0 } },
			{ { 0.0, 0.0, 2.0 }, { 2.0, 2.0, 4.0 } },
		};
		if(layout & 1) rooms.push_back({ { 2.0, 0.0, 0.0 }, { 4.0, 2.0, 2.0 } });
		std::vector<VisibilityOpening> openings;
		auto opening = [&](int room,int axis,int side,int other) {
			VisibilityOpening o;
			o.axis = axis;
			o.value = side ? rooms[room].max[axis] : rooms[room].min[axis];
			for(int k = 0; k < 3; k++) {
				if(k == axis) continue;
				double extent = rooms[room].max[k] - rooms[room].min[k];
				double size = (uniform(0.0,1.0) < 0.3) ? uniform(0.05,0.2) : uniform(0.2,extent);
				o.min[k] = rooms[room].min[k] + uniform(0.0,extent - size);
				o.max[k] = o.min[k] + size;
			}
			o.min[axis] = o.max[axis] = o.value;
			o.rooms[0] = room;
			o.rooms[1] = other;
			o.enabled = uniform(0.0,1.0) < 0.85;
			openings.push_back(o);
		};
		opening(0,2,1,1);
		if(rooms.size() == 3) opening(0,0,1,2);
		for(int r = 0; r < (int)rooms.size(); r++) {
			int count = (int)uniform(0.0,3.0);
			for(int i = 0; i < count; i++) {
				int axis = (int)uniform(0.0,3.0);
				int side = (int)uniform(0.0,2.0);
				// shared faces take no openings to the outside
				if(axis == 2 && ((r == 0 && side == 1) || (r == 1 && side == 0))) continue;
				if(axis == 0 && rooms.size() == 3 && ((r == 0 && side == 1) || (r == 2 && side == 0))) continue;
				opening(r,axis,side,-1);
			}
		}
		
		std::vector<std::unique_ptr<WorldSector>> sectors;
		for(const VisibilityRoom &room : rooms) {
			sectors.emplace_back(new WorldSector(vec3(float(room.max[0] - room.min[0]),float(room.max[1] - room.min[1]),float(room.max[2] - room.min[2]))));
			sectors.back()->setWorldTransform(translate(float(base[0] + (room.min[0] + room.max[0]) * 0.5),float(base[1] + (room.min[1] + room.max[1]) * 0.5),float(base[2] + (room.min[2] + room.max[2]) * 0.5)));
		}
		std::vector<std::unique_ptr<WorldPortal>> portals;
		for(const VisibilityOpening &o : openings) {
			int u = (o.axis == 0) ? 2 : 0;
			int v = (o.axis == 2) ? 1 : (o.axis == 0) ? 1 : 2;
			portals.emplace_back(new WorldPortal(float(o.max[u] - o.min[u]),float(o.max[v] - o.min[v])));
			double c[3];
			for(int k = 0; k < 3; k++) c[k] = base[k] + (o.min[k] + o.max[k]) * 0.5;
			portals.back()->setWorldTransform(translate(float(c[0]),float(c[1]),float(c[2])) * visibilityQuarterTurn(o.axis));
		}
		std::vector<std::unique_ptr<Thing>> things;
		std::vector<double> halves;
		for(const VisibilityRoom &room : rooms) {
			double half = uniform(0.05,0.3);
			double c[3];
			for(int k = 0; k < 3; k++) c[k] = uniform(room.min[k] + half + 0.05,room.max[k] - half - 0.05);
			things.emplace_back(new Thing(Node::WORLD_EXPRESSION,vec3(float(half))));
			things.back()->setWorldTransform(translate(float(base[0] + c[0]),float(base[1] + c[1]),float(base[2] + c[2])));
			halves.push_back(half);
		}
		spatial()->update();
		for(size_t i = 0; i < openings.size(); i++) {
			ASSERT_EQ(portals[i]->getNumWorldSectors(),(openings[i].rooms[1] == -1) ? 1 : 2) << "layout " << layout << " opening " << i;
		}
		for(size_t i = 0; i < things.size(); i++) ASSERT_EQ(things[i]->getWorldSector(),sectors[i].get());
		// disabled portals keep the links they made
		for(size_t i = 0; i < openings.size(); i++) portals[i]->setEnabled(openings[i].enabled);
		spatial()->update();
		
		for(int view = 0; view < 8; view++) {
			double eye[3];
			int outdoors;
			do {
				for(int k = 0; k < 3; k++) eye[k] = uniform(-3.0,7.0);
				outdoors = 1;
				for(const VisibilityRoom &room : rooms) {
					int in = 1;
					for(int k = 0; k < 3; k++) in &= (eye[k] > room.min[k] - 0.2 && eye[k] < room.max[k] + 0.2);
					if(in) outdoors = 0;
				}
			} while(outdoors == 0);
			const VisibilityRoom &aim = rooms[(int)uniform(0.0,(double)rooms.size())];
			vec3 target(float(base[0] + uniform(aim.min[0],aim.max[0])),float(base[1] + uniform(aim.min[1],aim.max[1])),float(base[2] + uniform(aim.min[2],aim.max[2])));
			vec3 camera(float(base[0] + eye[0]),float(base[1] + eye[1]),float(base[2] + eye[2]));
			for(int k = 0; k < 3; k++) eye[k] = double(camera[k]) - base[k];
			vec3 dir = normalize(target - camera);
			vec3 up = (fabsf(dir.z) > 0.95f) ? vec3(0.0f,1.0f,0.0f) : vec3(0.0f,0.0f,1.0f);
			BoundFrustum frustum(perspective(90.0f,1.0f,0.1f,100.0f),lookAt(camera,target,up));
			Vector<Node*> result;
			engine.world->getIntersection(frustum,result);
			std::set<Node*> seen = setOf(result);
			
			for(size_t i = 0; i < things.size(); i++) {
				vec3 centre = things[i]->getWorldBoundSphere().getCenter();
				double c[3] = { double(centre.x) - base[0], double(centre.y) - base[1], double(centre.z) - base[2] };
				double h = halves[i];
				int clear = 0;
				for(int face = 0; face < 6 && clear == 0; face++) {
					for(int a = 0; a < 5 && clear == 0; a++) {
						for(int b = 0; b < 5 && clear == 0; b++) {
							double p[3];
							int axis = face / 2;
							p[axis] = c[axis] + ((face & 1) ? h : -h);
							p[(axis + 1) % 3] = c[(axis + 1) % 3] + h * (a / 2.0 - 1.0);
							p[(axis + 2) % 3] = c[(axis + 2) % 3] + h * (b / 2.0 - 1.0);
							if(frustum.inside(vec3(float(base[0] + p[0]),float(base[1] + p[1]),float(base[2] + p[2]))) == 0) continue;
							clear = (visibilityLineCrosses(eye,p,rooms,openings) == 1);
						}
					}
				}
				if(clear == 0) continue;
				visible++;
				if(seen.count(sectors[i].get()) == 0) {
					missed++;
					ADD_FAILURE() << "layout " << layout << " view " << view << ": the box in sector " << i << " is visible, its sector not returned";
				}
			}
		}
		things.clear();
		portals.clear();
		sectors.clear();
		spatial()->update();
	}
	EXPECT_GT(visible,200) << "the table sees enough boxes to mean something";
	EXPECT_EQ(missed,0) << "of " << visible << " visible boxes";
}

/* R holds the camera and sees S through P0; S's side wall has two openings
 * P1 and P2 into T, both out of view. A spot light in T shines through P1
 * only: the later branch through P2, which also failed, must not take it
 * away from S.
 */
TEST_F(WorldVisibilityLayoutTest,HiddenLightsOfASectorBehindTwoFailedPortalsKeepTheirOwnPath) {
	WorldSector r(vec3(10.0f));
	r.setWorldTransform(translate(5.0f,0.0f,0.0f));
	WorldSector s(vec3(10.0f));
	s.setWorldTransform(translate(15.0f,0.0f,0.0f));
	WorldSector t(vec3(10.0f));
	t.setWorldTransform(translate(15.0f,10.0f,0.0f));
	WorldPortal p0(2.0f,2.0f);
	p0.setWorldTransform(translate(10.0f,0.0f,0.0f) * visibilityQuarterTurn(0));
	WorldPortal p1(2.0f,2.0f);
	p1.setWorldTransform(translate(12.0f,5.0f,0.0f) * visibilityQuarterTurn(1));
	WorldPortal p2(2.0f,2.0f);
	p2.setWorldTransform(translate(18.0f,5.0f,0.0f) * visibilityQuarterTurn(1));
	Thing spot(Node::LIGHT_SPOT,vec3(0.5f));
	spot.setWorldTransform(translate(12.0f,7.0f,0.0f));
	spatial()->update();
	ASSERT_EQ(p1.getNumWorldSectors(),2);
	ASSERT_EQ(p2.getNumWorldSectors(),2);
	ASSERT_EQ(spot.getWorldSector(),&t);
	BoundFrustum frustum(perspective(60.0f,1.0f,0.1f,1000.0f),lookAt(vec3(2.0f,0.0f,0.0f),vec3(20.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
	Vector<Node*> result;
	engine.world->getIntersection(frustum,result);
	EXPECT_EQ(setOf(result),(std::set<Node*>{ &r, &s }));
	EXPECT_EQ(s.getNumTraceNodes(),1);
	if(s.getNumTraceNodes() == 1) { EXPECT_EQ(s.getTraceNode(0),&spot); }
}

namespace {

/* A closed 10 m room far out at x = 1e5, its only opening on the far -x
 * face; a sign (joins by its box) and a lamp (by its centre) hang 5 cm
 * outside its +x wall, and a yard node stands further out.
 */
class WorldVisibilityFarWallTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			room.reset(new WorldSector(vec3(10.0f)));
			room->setWorldTransform(translate(1e5f,0.0f,0.0f));
			opening.reset(new WorldPortal(2.0f,2.0f));
			opening->setWorldTransform(translate(1e5f - 5.0f,3.0f,0.0f) * visibilityQuarterTurn(0));
			sign.reset(new Thing(Node::WORLD_EXPRESSION,vec3(0.01f,0.5f,0.5f)));
			sign->setWorldTransform(translate(1e5f + 5.06f,-3.0f,0.0f));
			lamp.reset(new Thing(Node::LIGHT_OMNI,vec3(0.01f,0.2f,0.2f)));
			lamp->setWorldTransform(translate(1e5f + 5.05f,-3.0f,2.0f));
			yard.reset(new Thing(Node::WORLD_EXPRESSION,vec3(1.0f)));
			yard->setWorldTransform(translate(1e5f + 30.0f,0.0f,0.0f));
			spatial()->update();
			ASSERT_EQ(opening->getNumWorldSectors(),1);
		}
		void TearDown() override {
			yard.reset();
			lamp.reset();
			sign.reset();
			opening.reset();
			room.reset();
			WorldFixture::TearDown();
		}
		std::set<Node*> look(const vec3 &eye,const vec3 &target) { return visibilitySeen(60.0f,1000.0f,eye,target); }
		std::unique_ptr<WorldSector> room;
		std::unique_ptr<WorldPortal> opening;
		std::unique_ptr<Thing> sign,lamp,yard;
};

} // namespace

TEST_F(WorldVisibilityFarWallTest,WhatHangsOutsideAFarWallIsSeenFromOutdoors) {
	EXPECT_EQ(sign->getWorldSector(),nullptr);
	EXPECT_EQ(lamp->getWorldSector(),nullptr);
	// the opening is out of line with the wall: only the outdoor pass shows them
	std::set<Node*> seen = look(vec3(1e5f + 20.0f,-3.0f,0.0f),vec3(1e5f,-3.0f,0.0f));
	EXPECT_EQ(seen.count(sign.get()),1u) << "sign on the wall";
	EXPECT_EQ(seen.count(lamp.get()),1u) << "lamp on the wall";
	// a camera standing 5 cm outside the wall is outdoors and sees the yard
	seen = look(vec3(1e5f + 5.05f,0.0f,0.0f),vec3(1e5f + 30.0f,0.0f,0.0f));
	EXPECT_EQ(seen.count(yard.get()),1u) << "yard from just outside the wall";
}
