// A model test of the spatial trees: thousands of nodes of every category
// move, switch on and off, change their collider and clutter flags, come
// and go over many frames; after each update every query must equal a brute
// force over all live nodes, compared as sets, and the trees must hold
// exactly the enabled nodes with a category, in the right tree, with bounds
// that enclose what they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "world/WorldFixture.h"

#include "math/Transform.h"
#include "render/null/NULLRender.h"

using namespace world_test;

namespace {

// Keeps a population of random nodes, changes it each frame, updates the spatial trees and
// compares what the queries return with sets computed node by node. The expected sets come from
// the same flags, bounds and parent links the trees use: expectedTree gives the tree, pathDecision
// replays the descent to a position, and small predicates test the position itself. The structure
// is checked first, since the references read tree nodes through getWorldNode and need those links
// to be right. All randomness comes from one seeded generator, so the order of the draws is part
// of the test.
class WorldSpatialModelTest : public WorldFixture { };

typedef std::set<Node*> NodeSet;

// Turns a result into a set for comparison. A set would hide a node returned twice, so a failed
// insert is reported here.
template <class T> NodeSet worldSpatialModelAsSet(const Vector<T*> &v) {
	NodeSet s;
	for(int i = 0; i < v.size(); i++) {
		EXPECT_TRUE(s.insert(v[i]).second) << "a node returned twice";
	}
	return s;
}

// Restates the filing rule by type number, apart from the trees' own code. Collider outranks
// clutter: an object with both flags belongs to TREE_COLLIDER. Types below 3 and above 45 give -1,
// meaning the node must not be filed.
int expectedTree(Node *node) {
	int t = node->getType();
	if(t >= 3 && t <= 11) return WorldSpatial::TREE_WORLD;
	if(t >= 12 && t <= 13) return WorldSpatial::TREE_SOUND;
	if(t >= 14 && t <= 18) return WorldSpatial::TREE_LIGHT;
	if(t >= 19 && t <= 21) return WorldSpatial::TREE_DECAL;
	if(t >= 22 && t <= 38) {
		if(node->isCollider()) return WorldSpatial::TREE_COLLIDER;
		if(node->isClutter()) return WorldSpatial::TREE_CLUTTER;
		return WorldSpatial::TREE_OBJECT;
	}
	if(t >= 39 && t <= 42) return WorldSpatial::TREE_PLAYER;
	if(t >= 43 && t <= 45) return WorldSpatial::TREE_PHYSICAL;
	return -1;
}

// Any negative type matches every node, as the untyped queries expect.
bool typeMatches(Node *node,int type) {
	return type < 0 || node->getType() == type;
}

// the reference segment test: the same clamped inverse direction
struct Segment {
	vec3 p0;
	vec3 idirection;
	BoundBox box;
	Segment(const vec3 &a,const vec3 &b) : p0(a) {
		box.set(vec3(std::min(a.x,b.x),std::min(a.y,b.y),std::min(a.z,b.z)),vec3(std::max(a.x,b.x),std::max(a.y,b.y),std::max(a.z,b.z)));
		vec3 d = b - a;
		for(int i = 0; i < 3; i++) {
			float v = (&d.x)[i];
			// A zero component becomes 1e8 instead of infinity, and tiny ones are clamped to the
			// same size: 1e-9 would give 1e9 and is cut to 1e8. Negative zero also compares equal
			// to zero and gets the positive value.
			float r = (v == 0.0f) ? 1e8f : 1.0f / v;
			(&idirection.x)[i] = std::max(-1e8f,std::min(1e8f,r));
		}
	}
	// Both tests must pass. The box of the segment rules out whatever lies beyond its two ends,
	// and the ray test rules out boxes beside its line.
	bool hits(const BoundBox &b) const { return box.inside(b) && b.irayIntersection(p0,idirection); }
};

/* The visible-distance rule and the distance pruning read the tree node
 * that holds a position and the nodes on the way to it.
 */
bool visible(const WorldPosition *p,const vec3 &camera) {
	// Measured to the sphere of the tree node, not of the position, so the answer depends on where
	// the position is filed. A distance exactly at the limit still counts as visible.
	return p->getWorldNode()->bound_sphere.distanceValid(camera) <= p->distance;
}

bool reachable(const WorldPosition *p,const vec3 &camera,float limit) {
	// The loop stops before the root, so the root is not tested and a position held there is
	// reachable at any limit. Below it every tree node must be strictly nearer than the limit.
	for(const WorldNode *n = p->getWorldNode(); n->parent; n = n->parent) {
		if(!(n->bound_sphere.distanceValid(camera) < limit)) return false;
	}
	return true;
}

/* The walk's decision on the way from the root to the tree node holding a
 * position: a subtree taken whole takes it (1), a failed entry loses it (0),
 * otherwise the position's own test decides (-1). Entry tests on spheres are
 * exact while position tests on boxes are conservative, so the path matters.
 */
enum { LOST = 0, TAKEN = 1, TEST = -1 };

// Parent links lead upwards, so the path is collected first and then read backwards from the root.
// At each tree node the shortcut is asked before the entry test, and the first decisive answer
// wins: a subtree taken whole near the root is not lost to a failed entry further down.
template <class Shortcut,class Enter> int pathDecision(const WorldPosition *p,Shortcut shortcut,Enter enter) {
	std::vector<const WorldNode*> path;
	for(const WorldNode *n = p->getWorldNode(); n; n = n->parent) path.push_back(n);
	for(auto it = path.rbegin(); it != path.rend(); ++it) {
		if(shortcut(*it)) return TAKEN;
		if(!enter(*it)) return LOST;
	}
	return TEST;
}

bool inFrustum(const BoundFrustum &f,const WorldPosition *p) {
	// Either test is enough: a sphere wholly inside accepts the position even if its box test
	// would not.
	return f.insideAll(p->bound_sphere) || f.inside(p->bound_box);
}

// The caller passes one held set for all trees, so a position linked in two trees, or twice in
// one, fails the insert. The walk uses its own stack, so a deep tree costs no recursion.
void checkTree(const WorldNode *root,std::set<const WorldPosition*> &held) {
	std::vector<const WorldNode*> stack = { root };
	ASSERT_EQ(root->parent,nullptr);
	while(!stack.empty()) {
		const WorldNode *n = stack.back();
		stack.pop_back();
		EXPECT_EQ(n->dirty,0);
		int count = 0;
		for(const WorldPosition *p = n->positions; p; p = p->next) {
			count++;
			EXPECT_EQ(p->getWorldNode(),n);
			EXPECT_TRUE(held.insert(p).second);
			// A position with cleared bounds keeps its place but has nothing to enclose.
			if(p->bound_box.isValid()) {
				EXPECT_TRUE(n->bound_box.insideAll(p->bound_box) || n->bound_box.compare(p->bound_box));
			}
		}
		EXPECT_EQ(count,n->num_positions);
		// Children come in pairs. This is an ASSERT because the code below follows both pointers
		// once left is set.
		ASSERT_EQ(n->left == nullptr,n->right == nullptr);
		if(n->left) {
			EXPECT_EQ(n->left->parent,n);
			EXPECT_EQ(n->right->parent,n);
			stack.push_back(n->left);
			stack.push_back(n->right);
		} else {
			EXPECT_GT(n->num_positions,0) << "an empty leaf";
		}
	}
}

} // namespace

TEST_F(WorldSpatialModelTest,QueriesEqualBruteForceOverManyFrames) {
	
	NULLRender *render = new NULLRender();
	// The engine holds a plain pointer. The test owns the renderer and has to clear this pointer
	// before deleting it.
	engine.render = render;
	
	std::mt19937 rng(12345);
	std::uniform_real_distribution<float> unit(0.0f,1.0f);
	auto range = [&](float a,float b) { return a + (b - a) * unit(rng); };
	
	std::vector<Node*> nodes;
	auto makeRandom = [&]() {
		int type = (int)(rng() % Node::NUM_NODES);
		Node *node = makeNode(type);
		// About one node in twenty is large, with a half size of 20 to 80, so that some bounds
		// span many small neighbours.
		float size = (unit(rng) < 0.05f) ? range(20.0f,80.0f) : range(0.05f,3.0f);
		setNodeBounds(node,BoundBox(vec3(-size,-size * range(0.2f,1.0f),-size * 0.5f),vec3(size,size,size * range(0.5f,1.0f))));
		mat4 m = translate(range(-400.0f,400.0f),range(-400.0f,400.0f),range(0.0f,40.0f));
		if(unit(rng) < 0.3f) m = m * rotateZ(range(0.0f,360.0f)) * rotateX(range(0.0f,90.0f));
		node->setWorldTransform(m);
		if(node->isObject() && unit(rng) < 0.4f) {
			// The collider flag has to go first: while it is set, the clutter flag has no say in
			// the choice of tree.
			node->setCollider(0);
			node->setClutter(unit(rng) < 0.5f);
		}
		if(unit(rng) < 0.2f) setNodeDistance(node,range(10.0f,300.0f));
		// The parent is picked before the new node joins the list, so a node cannot become its own
		// parent.
		if(!nodes.empty() && unit(rng) < 0.1f) nodes[rng() % nodes.size()]->addWorldChild(node);
		nodes.push_back(node);
	};
	for(int i = 0; i < 3000; i++) makeRandom();
	
	// -1 asks for all types. 2 and 46 have no tree and must find nothing, while 23, 15 and 44 are
	// an object, a light and a physical type.
	const int types[] = { -1, 2, 23, 46, 15, 44 };
	// the references must not all be empty, or the test proves nothing
	int num_box = 0,num_frustum = 0,num_distance = 0,num_segment = 0;
	
	for(int frame = 0; frame < 25; frame++) {
		SCOPED_TRACE(frame);
		engine.frame++;
		
		// changes of the frame
		for(size_t i = 0; i < nodes.size(); i++) {
			Node *node = nodes[i];
			// One draw picks at most one change per node, and about 85 in 100 nodes stay as they
			// are. In the band from 0.12 to 0.14 objects change a flag, while other nodes fall
			// through to the last branch and get new bounds.
			float r = unit(rng);
			if(r < 0.08f) {
				node->setWorldTransform(node->getWorldTransform() * translate(range(-3.0f,3.0f),range(-3.0f,3.0f),range(-1.0f,1.0f)));
			} else if(r < 0.1f) {
				node->setWorldTransform(translate(range(-400.0f,400.0f),range(-400.0f,400.0f),range(0.0f,40.0f)));
			} else if(r < 0.12f) {
				// This flips only the node's own flag. The checks below use isEnabled, the
				// effective state, which also depends on the parents.
				node->setEnabled(!node->isEnabledSelf());
			} else if(r < 0.14f && node->isObject()) {
				if(unit(rng) < 0.5f) node->setCollider(!node->isCollider());
				else node->setClutter(!node->isClutter());
			} else if(r < 0.15f) {
				float size = range(0.05f,10.0f);
				setNodeBounds(node,BoundBox(vec3(-size),vec3(size)));
			}
		}
		for(int k = 0; k < 20; k++) {
			size_t i = rng() % nodes.size();
			delete nodes[i];
			// The freed slot is overwritten and the list shortened before makeRandom runs, because
			// makeRandom may pick any listed node as a parent. The count stays at 3000.
			nodes[i] = nodes.back();
			nodes.pop_back();
			makeRandom();
		}
		
		spatial()->update();
		
		// the trees hold exactly the enabled nodes with a category
		std::set<const WorldPosition*> held;
		for(int t = 0; t < WorldSpatial::NUM_TREES; t++) {
			// A tree that holds nothing has a null root.
			if(spatial()->getRoot(t)) checkTree(spatial()->getRoot(t),held);
		}
		int expected_held = 0;
		for(Node *node : nodes) {
			const WorldPosition *p = node->getPosition();
			int tree = expectedTree(node);
			if(tree < 0 || !node->isEnabled()) {
				EXPECT_EQ(p->getWorldNode(),nullptr);
				continue;
			}
			expected_held++;
			EXPECT_NE(p->getWorldNode(),nullptr);
			// EXPECT_NE does not stop the test, so a node missing from its tree is skipped here by
			// hand.
			if(p->getWorldNode() == nullptr) continue;
			EXPECT_EQ(p->getTree(),tree);
			// The stored bounds must match those computed afresh from the node, which shows that
			// moves and new bounds reached the position.
			EXPECT_TRUE(p->bound_box.compare(p->get_bound_box()));
			EXPECT_TRUE(p->bound_sphere.compare(p->get_bound_sphere()));
		}
		// Nodes that should not be filed were shown to have no tree node, so equal counts leave no
		// room for stray positions.
		EXPECT_EQ((int)held.size(),expected_held);
		
		auto filed = [&](Node *node) {
			// The tree node is checked as well because visible and pathDecision start from it, and
			// visible would follow a null pointer.
			return expectedTree(node) >= 0 && node->isEnabled() && node->getPosition()->getWorldNode();
		};
		
		Vector<Node*> found;
		Vector<Object*> objects;
		for(int q = 0; q < 4; q++) {
			vec3 c(range(-400.0f,400.0f),range(-400.0f,400.0f),range(0.0f,40.0f));
			vec3 h(range(1.0f,150.0f),range(1.0f,150.0f),range(1.0f,60.0f));
			BoundBox box(c - h,c + h);
			BoundSphere sphere(c,range(1.0f,150.0f));
			
			for(int type : types) {
				SCOPED_TRACE(type);
				NodeSet ref_box,ref_sphere;
				for(Node *node : nodes) {
					if(!filed(node) || !typeMatches(node,type)) continue;
					const WorldPosition *p = node->getPosition();
					int d = pathDecision(p,[&](const WorldNode *n) { return box.insideAll(n->bound_box); },[&](const WorldNode *n) { return box.inside(n->bound_box); });
					if(d == TAKEN || (d == TEST && box.inside(p->bound_box))) ref_box.insert(node);
					d = pathDecision(p,[&](const WorldNode *n) { return sphere.insideAll(n->bound_sphere); },[&](const WorldNode *n) { return sphere.inside(n->bound_sphere); });
					// Subtrees are judged by their spheres alone, but a single position must touch
					// the query with both its sphere and its box.
					if(d == TAKEN || (d == TEST && sphere.inside(p->bound_sphere) && sphere.inside(p->bound_box))) ref_sphere.insert(node);
				}
				num_box += (int)ref_box.size();
				EXPECT_EQ(spatial()->getIntersection(box,type,found),ref_box.empty() ? 0 : 1);
				EXPECT_EQ(worldSpatialModelAsSet(found),ref_box);
				spatial()->getIntersection(sphere,type,found);
				EXPECT_EQ(worldSpatialModelAsSet(found),ref_sphere);
				if(type == -1) {
					spatial()->getIntersection(box,found);
					EXPECT_EQ(worldSpatialModelAsSet(found),ref_box);
					spatial()->getIntersection(sphere,found);
					EXPECT_EQ(worldSpatialModelAsSet(found),ref_sphere);
				}
			}
			
			// the object forms and the collision forms
			NodeSet ref_objects,ref_colliders,ref_sphere_colliders;
			for(Node *node : nodes) {
				if(!filed(node) || !node->isObject()) continue;
				const WorldPosition *p = node->getPosition();
				int d = pathDecision(p,[&](const WorldNode *n) { return box.insideAll(n->bound_box); },[&](const WorldNode *n) { return box.inside(n->bound_box); });
				if(d == TAKEN || (d == TEST && box.inside(p->bound_box))) ref_objects.insert(node);
				// collisions take no shortcut
				auto never = [](const WorldNode*) { return false; };
				d = pathDecision(p,never,[&](const WorldNode *n) { return box.inside(n->bound_box); });
				// Without a shortcut the path can only end in LOST or TEST, so each collider's own
				// box decides.
				if(node->isCollider() && d == TEST && box.inside(p->bound_box)) ref_colliders.insert(node);
				d = pathDecision(p,never,[&](const WorldNode *n) { return sphere.inside(n->bound_sphere); });
				if(node->isCollider() && d == TEST && sphere.inside(p->bound_sphere) && sphere.inside(p->bound_box)) ref_sphere_colliders.insert(node);
			}
			spatial()->getIntersection(box,objects);
			EXPECT_EQ(worldSpatialModelAsSet(objects),ref_objects);
			spatial()->getCollision(box,objects);
			EXPECT_EQ(worldSpatialModelAsSet(objects),ref_colliders);
			spatial()->getCollision(sphere,objects);
			EXPECT_EQ(worldSpatialModelAsSet(objects),ref_sphere_colliders);
			
			// frustums, with and without a distance
			vec3 eye(range(-400.0f,400.0f),range(-400.0f,400.0f),range(1.0f,30.0f));
			vec3 target = eye + vec3(range(-1.0f,1.0f),range(-1.0f,1.0f),range(-0.2f,0.2f));
			BoundFrustum frustum(perspective(range(30.0f,90.0f),range(0.7f,1.8f),0.1f,range(100.0f,1000.0f)),lookAt(eye,target,vec3(0.0f,0.0f,1.0f)));
			float distance = range(50.0f,400.0f);
			// Odd rounds lift the world's limit to 1e8, leaving the other limits to decide. Even
			// rounds let it cut in.
			engine.world->setDistance((q & 1) ? 1e8f : range(100.0f,300.0f));
			// per-tree limits: the renderer's distances cut the world's
			render->setLightDistance(range(50.0f,400.0f));
			render->setDecalDistance(range(50.0f,400.0f));
			render->setObjectDistance(range(50.0f,400.0f));
			render->setClutterDistance(range(30.0f,300.0f));
			// The smallest limit wins, and clutter obeys the object limit as well as its own. With
			// a request of 200, a world limit of 150, objects at 120 and clutter at 300, clutter
			// is cut at 120.
			auto limitOf = [&](Node *node) {
				float l = std::min(distance,engine.world->getDistance());
				switch(expectedTree(node)) {
					case WorldSpatial::TREE_LIGHT: return std::min(l,render->getLightDistance());
					case WorldSpatial::TREE_DECAL: return std::min(l,render->getDecalDistance());
					case WorldSpatial::TREE_OBJECT:
					case WorldSpatial::TREE_COLLIDER: return std::min(l,render->getObjectDistance());
					case WorldSpatial::TREE_CLUTTER: return std::min(std::min(l,render->getObjectDistance()),render->getClutterDistance());
				}
				return l;
			};
			for(int type : types) {
				SCOPED_TRACE(type);
				NodeSet ref_frustum,ref_distance;
				for(Node *node : nodes) {
					if(!filed(node) || !typeMatches(node,type)) continue;
					const WorldPosition *p = node->getPosition();
					auto shortcut = [&](const WorldNode *n) { return frustum.insideAll(n->bound_sphere); };
					auto enter = [&](const WorldNode *n) { return frustum.inside(n->bound_box); };
					int d = pathDecision(p,shortcut,enter);
					if(visible(p,frustum.getCamera()) && (d == TAKEN || (d == TEST && inFrustum(frustum,p)))) ref_frustum.insert(node);
					float limit = limitOf(node);
					// Distance applies even when the frustum takes a subtree whole. The position's
					// own sphere may lie exactly at the limit, while the tree nodes above it must
					// be strictly nearer. Visibility is measured from the eye passed to the query,
					// not from the frustum's camera.
					if(visible(p,eye) && p->bound_sphere.distanceValid(eye) <= limit && reachable(p,eye,limit) && (d == TAKEN || (d == TEST && inFrustum(frustum,p)))) ref_distance.insert(node);
				}
				num_frustum += (int)ref_frustum.size();
				num_distance += (int)ref_distance.size();
				spatial()->getIntersection(frustum,type,found);
				EXPECT_EQ(worldSpatialModelAsSet(found),ref_frustum);
				spatial()->getIntersection(frustum,eye,distance,type,found);
				EXPECT_EQ(worldSpatialModelAsSet(found),ref_distance);
				if(type == -1) {
					spatial()->getIntersection(frustum,eye,distance,found);
					EXPECT_EQ(worldSpatialModelAsSet(found),ref_distance);
					NodeSet ref_objects_distance;
					for(Node *node : ref_distance) {
						if(node->isObject()) ref_objects_distance.insert(node);
					}
					spatial()->getIntersection(frustum,eye,distance,objects);
					EXPECT_EQ(worldSpatialModelAsSet(objects),ref_objects_distance);
				}
			}
			
			// segments, one of them parallel to an axis
			vec3 p0(range(-400.0f,400.0f),range(-400.0f,400.0f),range(0.0f,40.0f));
			// In the first round only x differs, so y and z of the direction are zero and take the
			// 1e8 path in Segment.
			vec3 p1 = (q == 0) ? vec3(p0.x + range(-300.0f,300.0f),p0.y,p0.z) : vec3(range(-400.0f,400.0f),range(-400.0f,400.0f),range(0.0f,40.0f));
			Segment segment(p0,p1);
			NodeSet ref_segment,ref_segment_colliders;
			for(Node *node : nodes) {
				if(!filed(node) || !node->isObject()) continue;
				int d = pathDecision(node->getPosition(),[](const WorldNode*) { return false; },[&](const WorldNode *n) { return segment.hits(n->bound_box); });
				if(d == TEST && segment.hits(node->getPosition()->bound_box)) {
					ref_segment.insert(node);
					if(node->isCollider()) ref_segment_colliders.insert(node);
				}
			}
			num_segment += (int)ref_segment.size();
			spatial()->getIntersection(p0,p1,objects);
			EXPECT_EQ(worldSpatialModelAsSet(objects),ref_segment);
			spatial()->getCollision(p0,p1,objects);
			EXPECT_EQ(worldSpatialModelAsSet(objects),ref_segment_colliders);
		}
		// Leaves the loop instead of returning, so that the cleanup below still runs.
		if(HasFailure()) break;
	}
	
	EXPECT_GT(num_box,1000);
	EXPECT_GT(num_frustum,1000);
	EXPECT_GT(num_distance,100);
	// There are 25 frames with 4 segments each, 100 in all, so this asks for more than one hit in
	// five segments on average.
	EXPECT_GT(num_segment,20);
	
	// roots first would free their children's parent links: children first
	for(Node *node : nodes) node->setParent(nullptr);
	for(Node *node : nodes) delete node;
	// Cleared only after the nodes are gone and before the renderer is freed, so the engine never
	// points at a deleted renderer.
	engine.render = nullptr;
	delete render;
}
