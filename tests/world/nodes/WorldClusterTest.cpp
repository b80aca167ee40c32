// Clusters: placements in their tree, spawning with the seeded fade, the
// release of copies and their pools, the editor operations and persistence.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "world/NodeReference.h"
#include "world/nodes/WorldCluster.h"

using namespace world_test;
using test_common::logOf;

namespace {

// Drives a cluster through its whole life using two one-node files in a temporary directory. Tests
// build XML with placements along the x axis, load it, cast a camera over it and read back which
// placements hold a live copy. Time passes only when a test sets engine.frame, so spawning,
// keeping and releasing are checked frame by frame. Each test owns the clusters it loads and
// deletes them before the world is cleared and the directory removed.
class WorldClusterTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// mkdtemp writes the final name over the X characters, so this has to be a writable
			// array and not a pointer to a literal.
			char pattern[] = "/tmp/velmora-cluster-XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = std::string(pattern) + "/";
			// occluders: nodes with bounds of their own
			std::ofstream(dir + "rock.node") << "<nodes version=\"1.09\"><node type=\"WorldOccluder\" name=\"rock\"><size>1 1 1</size></node></nodes>\n";
			std::ofstream(dir + "tree.node") << "<nodes version=\"1.09\"><node type=\"WorldOccluder\" name=\"tree\"><size>1 2 1</size></node></nodes>\n";
		}
		void TearDown() override {
			// The world lets go of its nodes before the files they came from are removed and
			// before the base fixture shuts down.
			engine.world->clear();
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			WorldFixture::TearDown();
		}
		// count placements along +x at 1, 2, ... alternating the two files
		std::string clusterXml(int count,const char *parameters = "") {
			// Both references are opened at once and filled in turn, so a count of 3 gives p1 and
			// p3 to rock and p2 to tree. Indices in the cluster therefore need not follow the
			// numbers in the names.
			std::string rocks = "<reference name=\"" + dir + "rock.node\">";
			std::string trees = "<reference name=\"" + dir + "tree.node\">";
			for(int i = 1; i <= count; i++) {
				// The matrix is written column by column, which puts the x translation in the 13th
				// number.
				std::string p = "<position name=\"p" + std::to_string(i) + "\">1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(i) + " 0 0 1</position>";
				if(i % 2) rocks += p;
				else trees += p;
			}
			return std::string("<node type=\"WorldCluster\">") + parameters + rocks + "</reference>" + trees + "</reference></node>";
		}
		// The caller owns the result. A failed load is only recorded, and the cluster is still
		// returned.
		WorldCluster *load(const std::string &text) {
			Xml xml;
			xml.parse(text.c_str());
			WorldCluster *cluster = new WorldCluster();
			EXPECT_EQ(cluster->loadWorld(&xml),1);
			return cluster;
		}
		// a camera at the origin looking down -z: it sees none of the
		// placements on the x axis beyond its cone, so only the radius finds them
		void spawn(WorldCluster *cluster,const vec3 &camera = vec3(0.0f),float distance = 1e8f) {
			BoundFrustum frustum(perspective(30.0f,1.0f,0.1f,1000.0f),lookAt(camera,camera + vec3(0.0f,0.0f,-1.0f),vec3(0.0f,1.0f,0.0f)));
			cluster->spawnNodes(frustum,camera,distance);
		}
		// Names of the placements that hold a copy now. Names are compared rather than indices or
		// pointers, so results from two clusters can be set side by side.
		static std::set<std::string> spawned(const WorldCluster *cluster) {
			std::set<std::string> ret;
			for(int i = 0; i < cluster->getNumPositions(); i++) {
				Node *node = cluster->getPositionNode(i);
				if(node == nullptr) continue;
				EXPECT_EQ(node->isEnabled(),1);
				EXPECT_STREQ(node->getName(),cluster->getPositionName(i));
				ret.insert(cluster->getPositionName(i));
			}
			return ret;
		}
		// Idle copies summed over the references. The bound inside holds after a release by age,
		// but not right after a distance setter, where 6 pooled copies stand against 0 spawned
		// ones; that test sums the pools itself.
		static int pooled(const WorldCluster *cluster) {
			int ret = 0;
			for(int i = 0; i < cluster->getNumReferences(); i++) {
				EXPECT_LE(cluster->getNumPool(i),cluster->getNumSpawned(i) + 0) << "a pool is trimmed to its live copies";
				ret += cluster->getNumPool(i);
			}
			return ret;
		}
		std::string dir;
};

} // namespace

TEST_F(WorldClusterTest,LoadBuildsTheTreeAndSavesOnlyWhatDiffers) {
	WorldCluster *cluster = load(clusterXml(40,"<fade_density>0.5</fade_density><radius>3</radius>"));
	EXPECT_EQ(cluster->getNumReferences(),2);
	EXPECT_EQ(cluster->getNumPositions(),40);
	EXPECT_GT(cluster->getNumTreeNodes(),1);
	EXPECT_EQ(cluster->getRadius(),3.0f);
	// The last placement sits at x = 40 and its tree is 1 wide, so half a unit more gives 40.5.
	EXPECT_NEAR(cluster->getBoundBox().getMax().x,40.5f,1e-4f);
	Xml xml("node");
	ASSERT_EQ(cluster->saveWorld(&xml),1);
	EXPECT_EQ(xml.isChild("radius"),1);
	EXPECT_EQ(xml.isChild("fade_density"),1);
	// These three were not in the loaded text and still have their defaults, so saving leaves them
	// out.
	for(const char *name : { "visible_distance", "fade_distance", "fade_attenuation" }) EXPECT_EQ(xml.isChild(name),0) << name;
	// the same set of placements per file, whatever the order
	std::set<std::string> names;
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *r = xml.getChild(i);
		if(r->getName() != "reference") continue;
		// The key joins file and placement name, so a placement saved under the wrong file would
		// show up as a different entry.
		for(int j = 0; j < r->getNumChilds(); j++) names.insert(r->getArg("name").get() + std::string("|") + r->getChild(j)->getArg("name").get());
	}
	EXPECT_EQ(names.size(),40u);
	EXPECT_EQ(names.count(dir + "tree.node|p40"),1u);
	// clamped setters
	cluster->setFadeDensity(2.0f);
	// Zero is raised to a tiny positive value, while density is capped at 1 and a negative radius
	// becomes 0.
	cluster->setFadeAttenuation(0.0f);
	cluster->setRadius(-1.0f);
	EXPECT_EQ(cluster->getFadeDensity(),1.0f);
	EXPECT_EQ(cluster->getFadeAttenuation(),1e-6f);
	EXPECT_EQ(cluster->getRadius(),0.0f);
	delete cluster;
}

// The fade picks placements by a seeded choice, so the same text must give the same set in later
// frames and in another cluster.
TEST_F(WorldClusterTest,TheSameSpawnsInEveryFrameAndRun) {
	const char *parameters = "<radius>100</radius><visible_distance>10</visible_distance><fade_distance>20</fade_distance>";
	WorldCluster *first = load(clusterXml(40,parameters));
	spawn(first);
	std::set<std::string> seen = spawned(first);
	for(int i = 1; i <= 40; i++) {
		std::string name = "p" + std::to_string(i);
		// distances to the sphere surface: nearer than 10 always, beyond 30 never
		if(i <= 9) { EXPECT_EQ(seen.count(name),1u) << name; }
		// The band runs from 10 to 30. A tree of 1 2 1 reaches about 1.22 from its centre, so p32
		// is still some 30.8 away and out. Names from p10 to p31 are not checked one by one, as
		// they lie in or near the band.
		if(i >= 32) { EXPECT_EQ(seen.count(name),0u) << name; }
	}
	// At most p1 to p31 can appear, so fewer than 31 proves that the fade dropped at least one.
	EXPECT_LT(seen.size(),31u) << "the band thins out";
	for(int frame = 2; frame < 6; frame++) {
		engine.frame = frame;
		spawn(first);
		EXPECT_EQ(spawned(first),seen) << frame;
	}
	WorldCluster *second = load(clusterXml(40,parameters));
	spawn(second);
	EXPECT_EQ(spawned(second),seen);
	delete first;
	delete second;
}

TEST_F(WorldClusterTest,CopiesStayUntilUncollectedForOver128Frames) {
	WorldCluster *cluster = load(clusterXml(10,"<radius>100</radius>"));
	spawn(cluster);
	ASSERT_EQ(spawned(cluster).size(),10u);
	// the camera leaves: nothing is collected any more
	for(int frame = 2; frame <= 129; frame++) {
		engine.frame = frame;
		// From z = 5000 the view ends 1000 units ahead and the radius of 100 falls far short of
		// the x axis, so neither finds a placement.
		spawn(cluster,vec3(0.0f,0.0f,5000.0f));
		ASSERT_EQ(spawned(cluster).size(),10u) << frame;
	}
	engine.frame = 130;
	spawn(cluster,vec3(0.0f,0.0f,5000.0f));
	EXPECT_EQ(spawned(cluster).size(),0u);
	// Copies that age out are not parked for reuse: the pools are empty as well.
	EXPECT_EQ(pooled(cluster),0);
	// back again: new copies
	engine.frame = 131;
	spawn(cluster);
	EXPECT_EQ(spawned(cluster).size(),10u);
	// a second sighting in one frame adds nothing and releases nothing
	spawn(cluster,vec3(0.0f,0.0f,5000.0f));
	EXPECT_EQ(spawned(cluster).size(),10u);
	delete cluster;
}

TEST_F(WorldClusterTest,DistanceSettersGiveEveryCopyBackAndPoolsAreReused) {
	WorldCluster *cluster = load(clusterXml(6,"<radius>100</radius>"));
	spawn(cluster);
	ASSERT_EQ(spawned(cluster).size(),6u);
	// Density and attenuation leave live copies in place, unlike the three setters in the table
	// below.
	cluster->setFadeDensity(0.5f);
	cluster->setFadeAttenuation(3.0f);
	EXPECT_EQ(spawned(cluster).size(),6u);
	std::vector<Node*> before;
	for(int i = 0; i < cluster->getNumPositions(); i++) before.push_back(cluster->getPositionNode(i));
	struct Setter { void (WorldCluster::*set)(float); float value; };
	// Each new value still covers all six placements, which end at x = 6, so the next spawn can
	// bring every one back.
	const Setter setters[] = { { &WorldCluster::setRadius, 50.0f }, { &WorldCluster::setVisibleDistance, 1e7f }, { &WorldCluster::setFadeDistance, 1e7f } };
	int frame = 2;
	for(const Setter &s : setters) {
		(cluster->*s.set)(s.value);
		EXPECT_EQ(spawned(cluster).size(),0u);
		int pool = 0;
		for(int i = 0; i < cluster->getNumReferences(); i++) {
			EXPECT_EQ(cluster->getNumSpawned(i),0);
			pool += cluster->getNumPool(i);
		}
		// Three rocks and three trees, all idle now.
		EXPECT_EQ(pool,6);
		// The frame has to move on before each spawn, because a second pass in the same frame adds
		// nothing.
		engine.frame = frame++;
		spawn(cluster);
		EXPECT_EQ(spawned(cluster).size(),6u);
	}
	// the copies came from the pools, not from new clones
	std::set<Node*> now;
	for(int i = 0; i < cluster->getNumPositions(); i++) now.insert(cluster->getPositionNode(i));
	// Compared as a set, since a pooled copy may come back under a different placement of the same
	// file.
	for(Node *n : before) EXPECT_EQ(now.count(n),1u);
	// disabling gives them back too
	cluster->setEnabled(0);
	EXPECT_EQ(spawned(cluster).size(),0u);
	delete cluster;
}

TEST_F(WorldClusterTest,NoBandNoPlacementsAndMissingFiles) {
	// a fade distance of 0: nothing at or beyond the visible distance
	WorldCluster *cluster = load(clusterXml(10,"<radius>100</radius><visible_distance>4</visible_distance><fade_distance>0</fade_distance>"));
	spawn(cluster);
	// Distance is taken to the surface: p5 is a rock reaching about 0.87 from its centre, so it
	// lies at 4.13 and is out, while p4 is well inside 4.
	EXPECT_EQ(spawned(cluster),(std::set<std::string>{ "p1", "p2", "p3", "p4" }));
	delete cluster;
	WorldCluster empty;
	spawn(&empty);
	EXPECT_EQ(empty.getNumTreeNodes(),0);
	std::string log = logOf([&] {
		// The first reference names a file that does not exist and the second has no name at all.
		// The first still counts as a reference but spawns nothing and is logged.
		WorldCluster *missing = load("<node type=\"WorldCluster\"><radius>9</radius><reference name=\"" + dir + "none.node\"><position>1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1</position></reference><reference><position/></reference></node>");
		EXPECT_EQ(missing->getNumReferences(),1) << "a reference without a name is skipped";
		spawn(missing);
		EXPECT_EQ(spawned(missing).size(),0u);
		delete missing;
	});
	EXPECT_NE(log.find("none.node"),std::string::npos) << log;
}

TEST_F(WorldClusterTest,StateRoundTripAndBadIndices) {
	WorldCluster *cluster = load(clusterXml(12,"<radius>100</radius><fade_density>0.25</fade_density>"));
	spawn(cluster);
	ASSERT_EQ(spawned(cluster).size(),12u);
	Buffer state;
	ASSERT_EQ(cluster->saveState(state),1);
	state.seekSet(0);
	WorldCluster *back = new WorldCluster();
	ASSERT_EQ(back->restoreState(state),1);
	EXPECT_EQ(back->getFadeDensity(),0.25f);
	EXPECT_EQ(back->getNumPositions(),12);
	EXPECT_EQ(back->getNumTreeNodes(),cluster->getNumTreeNodes());
	// No spawn was run on the restored cluster, so its live copies come from the state alone.
	EXPECT_EQ(spawned(back),spawned(cluster));
	EXPECT_EQ(back->getNumSpawned(0) + back->getNumSpawned(1),12);
	for(int i = 0; i < 12; i++) EXPECT_EQ(back->getPositionTransform(i),cluster->getPositionTransform(i));
	delete back;
	
	// the byte offsets of the fields that index something
	Buffer plain;
	WorldCluster *idle = load(clusterXml(2));
	ASSERT_EQ(idle->saveState(plain),1);
	// Offset of the placement count, just past the references. Each reference takes 4 bytes plus
	// its path, where 10 is the nine characters of rock.node or tree.node and one more byte. With
	// a 28 character directory that is 20 + 4 + 2 * 42 = 108. Any change to the state layout or to
	// the length of these names moves every offset below.
	const int references = 20 + 4 + 2 * (4 + (int)(dir.size() + 10));
	struct Case { const char *what; int offset; int value; };
	// Two references make 0 and 1 the valid indices, so 2 and -1 are the nearest bad ones. The
	// tree offsets first step over the count and two placements of 80 bytes each.
	const Case cases[] = {
		{ "reference index", references + 4, 2 },
		{ "negative reference index", references + 4, -1 },
		{ "placement count", references, 1000000 },
		{ "tree left", references + 4 + 2 * (4 + 4 + 7 + 64 + 1) + 4, 5 },
		{ "tree end", references + 4 + 2 * (4 + 4 + 7 + 64 + 1) + 4 + 12, 3 },
	};
	for(const Case &c : cases) {
		Buffer bad;
		// A full copy of the good state is taken first and one integer is then overwritten in
		// place, so each case differs from a valid state in a single field.
		bad.write(plain.getData(),1,plain.getSize());
		bad.seekSet(c.offset);
		bad.writeInt(c.value);
		bad.seekSet(0);
		WorldCluster target;
		int ret = 1;
		std::string log = logOf([&] { ret = target.restoreState(bad); });
		EXPECT_EQ(ret,0) << c.what;
		EXPECT_NE(log.find("WorldCluster::restoreState(): "),std::string::npos) << c.what << ": " << log;
		// A refused state must leave no half-read placements behind.
		EXPECT_EQ(target.getNumPositions(),0) << c.what;
	}
	delete idle;
	delete cluster;
}

TEST_F(WorldClusterTest,CreateAndExpandNodes) {
	WorldCluster *cluster = new WorldCluster();
	engine.editor->addNode(cluster);
	cluster->setWorldTransform(translate(10.0f,0.0f,0.0f));
	const char *files[] = { "rock.node", "rock.node", "tree.node", "rock.node" };
	for(int i = 0; i < 4; i++) {
		NodeReference *child = new NodeReference((dir + files[i]).c_str());
		child->setName(("c" + std::to_string(i)).c_str());
		child->setParent(cluster);
		child->setTransform(translate((float)i,0.0f,0.0f));
		engine.editor->addNode(child);
		if(i == 3) child->setEnabled(0);
	}
	// Never added to the editor, so createNodes has to pass it over although it is an enabled
	// child.
	NodeReference *outside = new NodeReference((dir + "rock.node").c_str());
	outside->setParent(cluster);
	cluster->createNodes();
	EXPECT_EQ(cluster->getNumReferences(),2) << "two children of one file share a reference";
	EXPECT_EQ(cluster->getNumPositions(),3);
	EXPECT_EQ(cluster->getNumChilds(),2) << "the disabled child and the one outside the registry stay";
	// The child at local x = 0 reaches to -0.5. In world space, with the cluster at 10, it would
	// be 9.5.
	EXPECT_NEAR(cluster->getBoundBox().getMin().x,-0.5f,1e-4f) << "bounds in the cluster's space";
	cluster->expandNodes();
	EXPECT_EQ(cluster->getNumPositions(),0);
	EXPECT_EQ(cluster->getNumChilds(),5);
	std::set<std::string> names;
	for(int i = 0; i < cluster->getNumChilds(); i++) {
		Node *child = cluster->getChild(i);
		names.insert(child->getName());
		EXPECT_EQ(child->getType(),Node::NODE_REFERENCE);
	}
	EXPECT_EQ(names.count("c2"),1u);
	// The two children that stayed come first and the three expanded ones follow at 2 to 4. Their
	// world x values are 10, 11 and 12, which add up to 33 in any order.
	EXPECT_NEAR(cluster->getChild(2)->getWorldTransform().m03 + cluster->getChild(3)->getWorldTransform().m03 + cluster->getChild(4)->getWorldTransform().m03,33.0f,1e-4f);
	cluster->expandNodes();
	EXPECT_EQ(cluster->getNumChilds(),5) << "nothing to expand";
	// The editor does not know this node, so the test deletes it, while its parent still exists.
	delete outside;
	engine.editor->clear();
}
