// The physics root's settings: clamps, defaults after clear, the world
// element writing only what changed, short gravity arrays, and the state
// round trip with the accumulator and the step counter.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"

namespace {

// Names come back in child index order, so a test that compares the whole list checks the order of
// the written elements as well as their presence.
std::vector<std::string> physicsSettingsChildNames(const Xml *xml) {
	std::vector<std::string> names;
	for(int i = 0; i < xml->getNumChilds(); i++) names.push_back(xml->getChild(i)->getName().get());
	return names;
}

// every setting set away from its default
void setAll(Physics &p) {
	// Each value differs from the default, because a field left at its default would survive a
	// round trip even if nothing carried it. The values also sit inside the clamped ranges, such
	// as scale 2.5 below its limit of 16, so the setters store them unchanged.
	p.setEnabled(0);
	p.setIFps(0.01f);
	p.setScale(2.5f);
	p.setTime(0.004f);
	p.setFrame(77);
	p.setDistance(300.0f);
	p.setNumIterations(4);
	p.setLinearDamping(0.2f);
	p.setAngularDamping(0.3f);
	p.setMaxLinearVelocity(5.0f);
	p.setMaxAngularVelocity(6.0f);
	p.setFrozenLinearVelocity(0.05f);
	p.setFrozenAngularVelocity(0.06f);
	p.setNumFrozenFrames(9);
	p.setPenetrationFactor(0.5f);
	p.setPenetrationTolerance(0.02f);
	p.setGravity(vec3(1.0f, 2.0f, -3.0f));
}

// Floats are compared exactly, since saving and loading must not lose a bit. Pass with_state as
// false when the data went through the world element, which leaves out time and frame. The flush
// flag is not compared here, so a test that cares about it has to check it separately.
void expectSame(const Physics &a, const Physics &b, bool with_state) {
	EXPECT_EQ(a.isEnabled(), b.isEnabled());
	EXPECT_EQ(a.getIFps(), b.getIFps());
	EXPECT_EQ(a.getScale(), b.getScale());
	if(with_state) {
		EXPECT_EQ(a.getTime(), b.getTime());
		EXPECT_EQ(a.getFrame(), b.getFrame());
	}
	EXPECT_EQ(a.getDistance(), b.getDistance());
	EXPECT_EQ(a.getNumIterations(), b.getNumIterations());
	EXPECT_EQ(a.getLinearDamping(), b.getLinearDamping());
	EXPECT_EQ(a.getAngularDamping(), b.getAngularDamping());
	EXPECT_EQ(a.getMaxLinearVelocity(), b.getMaxLinearVelocity());
	EXPECT_EQ(a.getMaxAngularVelocity(), b.getMaxAngularVelocity());
	EXPECT_EQ(a.getFrozenLinearVelocity(), b.getFrozenLinearVelocity());
	EXPECT_EQ(a.getFrozenAngularVelocity(), b.getFrozenAngularVelocity());
	EXPECT_EQ(a.getNumFrozenFrames(), b.getNumFrozenFrames());
	EXPECT_EQ(a.getPenetrationFactor(), b.getPenetrationFactor());
	EXPECT_EQ(a.getPenetrationTolerance(), b.getPenetrationTolerance());
	EXPECT_EQ(a.getGravity().x, b.getGravity().x);
	EXPECT_EQ(a.getGravity().y, b.getGravity().y);
	EXPECT_EQ(a.getGravity().z, b.getGravity().z);
}

}

TEST(PhysicsSettings, Clamps) {
	Physics p;
	// Each case sets and reads back in one call on the shared object, and integer settings are
	// cast to float so that one expected type serves the whole table.
	struct Case { const char *what; std::function<float()> set; float expected; } cases[] = {
		{ "ifps 0", [&] { p.setIFps(0.0f); return p.getIFps(); }, 1e-6f },
		{ "ifps -1", [&] { p.setIFps(-1.0f); return p.getIFps(); }, 1e-6f },
		{ "scale 20", [&] { p.setScale(20.0f); return p.getScale(); }, 16.0f },
		{ "scale -1", [&] { p.setScale(-1.0f); return p.getScale(); }, 0.0f },
		{ "scale 3", [&] { p.setScale(3.0f); return p.getScale(); }, 3.0f },
		{ "time -1", [&] { p.setTime(-1.0f); return p.getTime(); }, 0.0f },
		{ "distance -5", [&] { p.setDistance(-5.0f); return p.getDistance(); }, 0.0f },
		{ "iterations 0", [&] { p.setNumIterations(0); return (float)p.getNumIterations(); }, 1.0f },
		{ "iterations -5", [&] { p.setNumIterations(-5); return (float)p.getNumIterations(); }, 1.0f },
		{ "frozen frames 0", [&] { p.setNumFrozenFrames(0); return (float)p.getNumFrozenFrames(); }, 1.0f },
		{ "linear damping -1", [&] { p.setLinearDamping(-1.0f); return p.getLinearDamping(); }, 0.0f },
		{ "angular damping -1", [&] { p.setAngularDamping(-1.0f); return p.getAngularDamping(); }, 0.0f },
		{ "max linear -1", [&] { p.setMaxLinearVelocity(-1.0f); return p.getMaxLinearVelocity(); }, 0.0f },
		{ "max angular -1", [&] { p.setMaxAngularVelocity(-1.0f); return p.getMaxAngularVelocity(); }, 0.0f },
		{ "frozen linear -1", [&] { p.setFrozenLinearVelocity(-1.0f); return p.getFrozenLinearVelocity(); }, 0.0f },
		{ "frozen angular -1", [&] { p.setFrozenAngularVelocity(-1.0f); return p.getFrozenAngularVelocity(); }, 0.0f },
		{ "penetration factor 2", [&] { p.setPenetrationFactor(2.0f); return p.getPenetrationFactor(); }, 1.0f },
		{ "penetration factor -1", [&] { p.setPenetrationFactor(-1.0f); return p.getPenetrationFactor(); }, 0.0f },
		{ "penetration tolerance -1", [&] { p.setPenetrationTolerance(-1.0f); return p.getPenetrationTolerance(); }, 0.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.set(), c.expected);
	}
	// clear brings back every default and the flush flag
	p.setFlush(1);
	// The cases above have left p far from its defaults, for example with ifps at 1e-6 and scale
	// at 3, so clear has real work to do.
	p.clear();
	Physics fresh;
	expectSame(p, fresh, true);
	EXPECT_EQ(p.isFlush(), 0);
	// Comparing p with a fresh object only shows that the two agree; these literals pin the
	// default values themselves.
	EXPECT_EQ(fresh.getIFps(), 1.0f / 60.0f);
	EXPECT_EQ(fresh.getGravity().z, -9.81f);
	EXPECT_EQ(fresh.getNumFrozenFrames(), 2);
}

TEST(PhysicsSettings, WorldElementWritesWhatChanged) {
	// The expected lists follow the order saveWorld writes in, not the order of the setters: "two
	// ints" sets the frozen frames first but expects num_iterations first. The tolerance differs
	// by setting: ifps 0.016667 is about 3.3e-7 from 1/60 and is skipped, while scale is written
	// for a difference of only about 1.2e-7.
	struct Case { const char *what; std::function<void(Physics&)> change; std::vector<std::string> children; } cases[] = {
		{ "defaults", [](Physics&) { }, { } },
		{ "disabled", [](Physics &p) { p.setEnabled(0); }, { "enabled" } },
		{ "ifps within 1e-6", [](Physics &p) { p.setIFps(0.0166670f); }, { } },
		{ "scale one ulp away", [](Physics &p) { p.setScale(1.0000001f); }, { "scale" } },
		{ "state only", [](Physics &p) { p.setTime(0.5f); p.setFrame(3); }, { } },
		{ "gravity", [](Physics &p) { p.setGravity(vec3(0.0f, 0.0f, -9.8f)); }, { "gravity" } },
		{ "two ints", [](Physics &p) { p.setNumFrozenFrames(3); p.setNumIterations(2); }, { "num_iterations", "num_frozen_frames" } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A new object for each case keeps one case's change out of the next case's element.
		Physics p;
		c.change(p);
		Xml xml("physics");
		EXPECT_EQ(p.saveWorld(&xml), 1);
		EXPECT_EQ(physicsSettingsChildNames(&xml), c.children);
	}
	Physics disabled;
	disabled.setEnabled(0);
	Xml xml("physics");
	disabled.saveWorld(&xml);
	// The list of names only proves that the child exists, so its value is read here too.
	EXPECT_EQ(xml.getChild("enabled")->getBoolData(), 0);
	// every setting changed goes through the element (not time and frame)
	Physics a, b;
	setAll(a);
	Xml all("physics");
	a.saveWorld(&all);
	EXPECT_EQ(b.loadWorld(&all), 1);
	expectSame(a, b, false);
	// The source had frame 77, so a zero here shows that the element did not carry it.
	EXPECT_EQ(b.getFrame(), 0);
}

TEST(PhysicsSettings, WorldElementReadsOnTopAndClamps) {
	Physics p;
	// Neither preset is a default, so the checks below can tell a kept current value from one
	// reset to its default.
	p.setGravity(vec3(0.0f, 0.0f, -5.0f));
	p.setMaxLinearVelocity(7.0f);
	Xml xml("physics");
	// Two numbers for three components: reading index 2 fails, which gives the single log line
	// expected below.
	xml.addChild("gravity")->setData("1 2");
	// Loaded values meet the same limits as the setters: 0 becomes 1e-6, -3 iterations become 1
	// and scale 99 becomes 16.
	xml.addChild("ifps")->setFloatData(0.0f);
	xml.addChild("num_iterations")->setIntData(-3);
	xml.addChild("scale")->setFloatData(99.0f);
	xml.addChild("unknown")->setData("1");
	// The load still returns 1 despite the short array, and the exact log match also proves that
	// the unknown child is ignored silently.
	std::string log = test_common::logOf([&] { EXPECT_EQ(p.loadWorld(&xml), 1); });
	EXPECT_EQ(log, "Xml::getFloatArrayData(): can't read 2 array element\n");
	// a short gravity array keeps the current z
	EXPECT_EQ(p.getGravity().x, 1.0f);
	EXPECT_EQ(p.getGravity().y, 2.0f);
	EXPECT_EQ(p.getGravity().z, -5.0f);
	EXPECT_EQ(p.getIFps(), 1e-6f);
	EXPECT_EQ(p.getNumIterations(), 1);
	EXPECT_EQ(p.getScale(), 16.0f);
	// absent keys leave the current values
	EXPECT_EQ(p.getMaxLinearVelocity(), 7.0f);
}

TEST(PhysicsSettings, StateRoundTrip) {
	Physics a, b;
	setAll(a);
	Buffer buffer;
	EXPECT_EQ(a.saveState(buffer), 1);
	// a byte, twelve floats, three ints and the gravity, then the scene's block
	Buffer scene;
	// The scene is saved alone to measure its block, so the size check needs no knowledge of the
	// scene's format. The settings before it take 1 + 48 + 12 + 12 = 73 bytes.
	a.getScene()->saveState(scene);
	EXPECT_EQ(buffer.getSize(), 1 + 4 * 12 + 4 * 3 + 4 * 3 + scene.getSize());
	// Restoring reads from the current position, so the buffer goes back to its start first.
	buffer.seekSet(0);
	EXPECT_EQ(b.restoreState(buffer), 1);
	expectSame(a, b, true);
	// and back to the defaults
	Physics c, d;
	// Starting d away from the defaults proves that the state stores default values too, unlike
	// the world element, which omits them.
	setAll(d);
	Buffer defaults;
	c.saveState(defaults);
	defaults.seekSet(0);
	d.restoreState(defaults);
	expectSame(c, d, true);
}
