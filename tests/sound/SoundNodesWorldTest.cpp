// Sound sources and reverb zones in world files: what loads, what is saved,
// and the node that fails without its sample.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "SoundNodesUtil.h"
#include "common/LogCapture.h"

#include "base/Xml.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

using namespace soundnodes;
using test_common::logOf;

namespace {

// Writes small world files into a temporary directory, loads them through engine.world and checks
// both the nodes that come out and the XML that is saved back. load() wraps node elements into
// w.world and loads it, node() finds a loaded node by name in the editor, and saved() saves the
// world over the same w.world and parses it. After the first saved() call the text given to load()
// is therefore gone, and a later loadWorld() reads what the engine wrote. Sample lengths come from
// the base fixture's manager.
void soundNodesWorldWriteFile(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

class SoundNodesWorldTest : public SoundNodesFixture {
	protected:
		void SetUp() override {
			SoundNodesFixture::SetUp();
			char pattern[] = "/tmp/velmora-soundnodes-XXXXXX";
			// mkdtemp() writes the final name into its argument, so pattern has to be a writable
			// array and dir is copied from it only after the call.
			ASSERT_NE(mkdtemp(pattern), nullptr);
			dir = pattern;
			// Written once per test, as load() rewrites only w.world.
			soundNodesWorldWriteFile(path("w.cpp"), "int init() { return 1; }\n");
		}
		void TearDown() override {
			// The nodes go before the files they were loaded from; the base TearDown() then
			// deletes the sound root and the manager.
			engine.world->clear();
			std::string command = "rm -rf '" + dir + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << dir;
			SoundNodesFixture::TearDown();
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		int load(const std::string &nodes) {
			soundNodesWorldWriteFile(path("w.world"), "<world version=\"1.09\">\n<editor>\n" + nodes + "</editor>\n</world>\n");
			// loadWorld() takes the path without its extension: "w" here stands for the w.world
			// written above.
			return engine.world->loadWorld(path("w").c_str());
		}
		// the node elements of the saved world, by name
		const Xml *saved(Xml &xml, const char *name) {
			// EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
			// value. The pointer returned lies inside the caller's xml, which the next call loads
			// again, so the tests take a new pointer after each call.
			EXPECT_EQ(engine.world->saveWorld(), 1);
			EXPECT_EQ(xml.load(path("w.world").c_str()), 1);
			const Xml *editor = xml.getChild("editor");
			if(editor == nullptr) {
				ADD_FAILURE() << "no editor element";
				return nullptr;
			}
			for(int i = 0; i < editor->getNumChilds(); i++) {
				const Xml *x = editor->getChild(i);
				if(x->getName() == "node" && x->getArg("name") == name) return x;
			}
			ADD_FAILURE() << "no node " << name;
			return nullptr;
		}
		// Null means either that no node has this name or that the first one with it is not a T,
		// since dynamic_cast gives null for another type.
		template <class T> T *node(const char *name) {
			for(int i = 0; i < engine.editor->getNumNodes(); i++) {
				Node *n = engine.editor->getNode(i);
				if(strcmp(n->getName(), name) == 0) return dynamic_cast<T*>(n);
			}
			return nullptr;
		}
		std::string dir;
};

// Each source tries one case: an unknown state, an inner cone wider than the outer, a playing
// stream, a missing sample, and values beyond their limits. The zone has a negative threshold and
// an air absorption below its minimum.
const char *SOURCES =
	"<node type=\"SoundSource\" name=\"bad_state\"><sample>ten.wav</sample><state>7</state><time>1.5</time></node>\n"
	"<node type=\"SoundSource\" name=\"cones\"><sample>ten.wav</sample><cone_inner_angle>90</cone_inner_angle><cone_outer_angle>60</cone_outer_angle></node>\n"
	"<node type=\"SoundSource\" name=\"playing\"><sample>ten.wav</sample><stream>1</stream><pitch>1</pitch><state>0</state><time>2.5</time></node>\n"
	"<node type=\"SoundSource\" name=\"nosample\"><gain>0.5</gain></node>\n"
	"<node type=\"SoundSource\" name=\"clamped\"><sample>ten.wav</sample><pitch>0</pitch><gain>3</gain><max_distance>-2</max_distance></node>\n"
	"<node type=\"SoundReverb\" name=\"zone\"><size>4 5 6</size><threshold>1 0 -1</threshold><reflection_delay>0.2</reflection_delay>"
		"<air_absorption>0.5</air_absorption><decay_time>3</decay_time></node>\n";

} // namespace

TEST_F(SoundNodesWorldTest, SourcesLoadAndSave) {
	int loaded = 0;
	std::string log = logOf([&] { loaded = load(SOURCES); });
	ASSERT_EQ(loaded, 1) << log;
	// A node that fails to load does not fail the world: nosample is logged and left out, while
	// load() still returns 1.
	EXPECT_NE(log.find("SoundSource::loadWorld(): can't find sample node\n"), std::string::npos) << log;
	EXPECT_EQ(node<SoundSource>("nosample"), nullptr);
	
	SoundSource *bad = node<SoundSource>("bad_state");
	ASSERT_NE(bad, nullptr);
	EXPECT_EQ(bad->isStopped(), 1) << "a state outside 0..2 is taken as stopped";
	EXPECT_EQ(bad->getTime(), 1.5f);
	SoundSource *cones = node<SoundSource>("cones");
	ASSERT_NE(cones, nullptr);
	// The file asks for 90 inside an outer cone of 60, so the inner angle is cut to the outer one.
	EXPECT_EQ(cones->getConeInnerAngle(), 60.0f);
	EXPECT_EQ(cones->getConeOuterAngle(), 60.0f);
	SoundSource *playing = node<SoundSource>("playing");
	ASSERT_NE(playing, nullptr);
	EXPECT_EQ(playing->isStream(), 1);
	EXPECT_EQ(playing->isPlaying(), 1);
	EXPECT_FLOAT_EQ(playing->getTime(), 2.5f);
	// 2.5 s plus a step of 1 s at pitch 1 gives 3.5 s, well before the 10 s end of ten.wav.
	step(1.0f);
	EXPECT_FLOAT_EQ(playing->getTime(), 3.5f) << "plays on from its position";
	SoundSource *clamped = node<SoundSource>("clamped");
	ASSERT_NE(clamped, nullptr);
	// Pitch 0 is raised to 0.1, gain 3 is cut to 1 and max_distance -2 is raised to 0.
	EXPECT_FLOAT_EQ(clamped->getPitch(), 0.1f);
	EXPECT_EQ(clamped->getGain(), 1.0f);
	EXPECT_EQ(clamped->getMaxDistance(), 0.0f);
	
	Xml xml;
	const Xml *x = saved(xml, "bad_state");
	ASSERT_NE(x, nullptr);
	// A stopped source writes no state, but its position of 1.5 s is still saved because it is not
	// 0.
	EXPECT_EQ(x->isChild("state"), 0);
	ASSERT_EQ(x->isChild("time"), 1);
	EXPECT_EQ(x->getChild("time")->getFloatData(), 1.5f);
	// the keys in their order, then the node's own
	const char *keys[] = { "sample", "stream", "loop", "occlusion", "pitch", "gain", "room_rolloff", "air_absorption",
		"min_distance", "max_distance", "cone_inner_angle", "cone_outer_angle", "cone_outer_gain", "cone_outer_gain_hf", "time", "transform" };
	// ASSERT ends the test on a wrong count, so the loop below can't index past the last child.
	ASSERT_EQ(x->getNumChilds(), 16);
	for(int i = 0; i < 16; i++) EXPECT_EQ(x->getChild(i)->getName(), keys[i]);
	
	x = saved(xml, "cones");
	ASSERT_NE(x, nullptr);
	EXPECT_EQ(x->getChild("cone_inner_angle")->getFloatData(), 60.0f);
	EXPECT_EQ(x->getChild("cone_outer_angle")->getFloatData(), 60.0f);
	EXPECT_EQ(x->isChild("state"), 0);
	EXPECT_EQ(x->isChild("time"), 0) << "a stopped source at 0 writes no time";
	
	x = saved(xml, "playing");
	ASSERT_NE(x, nullptr);
	ASSERT_EQ(x->isChild("state"), 1);
	EXPECT_EQ(x->getChild("state")->getIntData(), 0);
	EXPECT_FLOAT_EQ(x->getChild("time")->getFloatData(), 3.5f);
	EXPECT_EQ(x->getChild("stream")->getBoolData(), 1);
	
	// the saved world loads back with the same source
	ASSERT_EQ(engine.world->saveWorld(), 1);
	// This reads the file just saved, so the position must be 3.5 and not the 2.5 of SOURCES. The
	// node is looked up again because loading builds new nodes.
	ASSERT_EQ(engine.world->loadWorld(path("w").c_str()), 1);
	playing = node<SoundSource>("playing");
	ASSERT_NE(playing, nullptr);
	EXPECT_FLOAT_EQ(playing->getTime(), 3.5f);
	EXPECT_EQ(playing->isPlaying(), 1);
}

TEST_F(SoundNodesWorldTest, ZonesKeepEveryKey) {
	// The ASSERT inside the lambda leaves only the lambda; after a failed load it is the null
	// check on zone that ends the test.
	std::string log = logOf([&] { ASSERT_EQ(load(SOURCES), 1); });
	SoundReverb *zone = node<SoundReverb>("zone");
	ASSERT_NE(zone, nullptr);
	EXPECT_EQ(zone->getSize(), vec3(4.0f, 5.0f, 6.0f));
	// setThreshold() would raise the -1 to 0; loading does not apply that clamp.
	EXPECT_EQ(zone->getThreshold(), vec3(1.0f, 0.0f, -1.0f)) << "the threshold is stored as read";
	EXPECT_FLOAT_EQ(zone->getReflectionDelay(), 0.2f);
	EXPECT_FLOAT_EQ(zone->getAirAbsorption(), 0.892f);
	EXPECT_FLOAT_EQ(zone->getDecayTime(), 3.0f);
	// The half size on z is 3, so this point is 0.1 inside the face and still has the full weight.
	EXPECT_FLOAT_EQ(zone->inside(vec3(0.0f, 0.0f, 2.9f)), 1.0f) << "a negative threshold does not fade";
	
	Xml xml;
	const Xml *x = saved(xml, "zone");
	ASSERT_NE(x, nullptr);
	ASSERT_GE(x->getNumChilds(), 20);
	EXPECT_EQ(x->getChild(0)->getName(), "size");
	EXPECT_EQ(x->getChild(1)->getName(), "threshold");
	for(int i = 0; i < SoundReverb::NUM_PARAMETERS; i++) {
		// Size and threshold take children 0 and 1, so parameter i is child 2 + i.
		const Xml *p = x->getChild(2 + i);
		EXPECT_EQ(p->getName(), SoundReverb::getParameterName(i));
		EXPECT_FLOAT_EQ(p->getFloatData(), zone->getParameter(i)) << SoundReverb::getParameterName(i);
	}
	EXPECT_FLOAT_EQ(x->getChild("air_absorption")->getFloatData(), 0.892f);
	EXPECT_FLOAT_EQ(x->getChild("reflection_delay")->getFloatData(), 0.2f);
}
