// Sound source nodes and ambient sources: clamps, the cone invariant, the
// position over the sound clock, ends of samples, copies, bounds, drawing
// and state records.

#include <math.h>

#include <memory>

#include "SoundNodesUtil.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "math/Transform.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"

using namespace soundnodes;
using test_common::logOf;

namespace {

class SoundSourceTest : public SoundNodesFixture { };

} // namespace

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

TEST_F(SoundSourceTest, SettersClampAndConesKeepInnerWithinOuter) {
	SoundSource s;
	EXPECT_EQ(s.getType(), Node::SOUND_SOURCE);
	EXPECT_EQ(s.isStopped(), 1);
	EXPECT_EQ(s.getOcclusion(), 1);
	s.setPitch(0.0f);
	EXPECT_FLOAT_EQ(s.getPitch(), 0.1f);
	s.setPitch(20.0f);
	EXPECT_FLOAT_EQ(s.getPitch(), 10.0f);
	s.setGain(2.0f);
	EXPECT_EQ(s.getGain(), 1.0f);
	s.setRoomRolloff(-1.0f);
	EXPECT_EQ(s.getRoomRolloff(), 0.0f);
	s.setAirAbsorption(11.0f);
	EXPECT_EQ(s.getAirAbsorption(), 10.0f);
	s.setMinDistance(-3.0f);
	EXPECT_EQ(s.getMinDistance(), 0.0f);
	s.setConeOuterGainHF(-1.0f);
	EXPECT_EQ(s.getConeOuterGainHF(), 0.0f);
	
	s.setConeInnerAngle(90.0f);
	EXPECT_EQ(s.getConeInnerAngle(), 90.0f);
	EXPECT_EQ(s.getConeOuterAngle(), 180.0f);
	s.setConeOuterAngle(60.0f);
	EXPECT_EQ(s.getConeInnerAngle(), 60.0f);
	EXPECT_EQ(s.getConeOuterAngle(), 60.0f);
	s.setConeInnerAngle(200.0f);
	EXPECT_EQ(s.getConeInnerAngle(), 180.0f);
	EXPECT_EQ(s.getConeOuterAngle(), 180.0f) << "the outer cone follows the inner one up";
}

/******************************************************************************\
*
* Positions
*
\******************************************************************************/

TEST_F(SoundSourceTest, PositionFollowsTheClockPitchAndScale) {
	SoundSource s("ten.wav", 0);
	EXPECT_EQ(s.getLength(), 10.0f);
	s.setPitch(2.0f);
	s.play();
	step(1.5f);
	EXPECT_FLOAT_EQ(s.getTime(), 3.0f);
	s.setPitch(1.0f);
	EXPECT_FLOAT_EQ(s.getTime(), 3.0f) << "a pitch change keeps the position";
	
	// the scale enters twice: the clock's advance and the product, which
	// scales the whole position
	sound()->setScale(2.0f);
	step(0.5f);
	EXPECT_FLOAT_EQ(s.getTime(), (3.0f + 1.0f) * 2.0f);
}

TEST_F(SoundSourceTest, StateMachineKeepsOrResetsThePosition) {
	struct Case { const char *name; int pause; float expected; };
	const Case cases[] = {
		{ "stopped at 4 then played", 0, 0.0f },
		{ "paused at 4 then played", 1, 4.0f },
	};
	for(const Case &c : cases) {
		SoundSource s("ten.wav", 0);
		s.play();
		step(4.0f);
		ASSERT_FLOAT_EQ(s.getTime(), 4.0f) << c.name;
		if(c.pause) s.pause();
		else s.stop();
		step(3.0f);
		s.play();
		EXPECT_FLOAT_EQ(s.getTime(), c.expected) << c.name;
		step(1.0f);
		EXPECT_FLOAT_EQ(s.getTime(), c.expected + 1.0f) << c.name;
	}
	SoundSource s("ten.wav", 0);
	s.pause();
	EXPECT_EQ(s.isPaused(), 1) << "pause on a stopped source";
	EXPECT_EQ(s.getTime(), 0.0f);
	s.pause();
	EXPECT_EQ(s.isPlaying(), 1) << "pause on a paused source plays";
}

TEST_F(SoundSourceTest, SetTimeWrapsOrClampsIntoTheSample) {
	struct Case { const char *sample; int loop; int playing; float time; float expected; };
	const Case cases[] = {
		{ "five.wav", 1, 0, 12.5f, 2.5f },
		{ "five.wav", 0, 0, 12.5f, 5.0f },
		{ "five.wav", 0, 0, -1.0f, 0.0f },
		{ "five.wav", 1, 0, -1.0f, 4.0f },
		{ "five.wav", 1, 1, 12.5f, 2.5f },
		{ "five.wav", 0, 1, 12.5f, 5.0f },
		// a sample of length 0 (an unreadable file) keeps position 0
		{ "missing.wav", 1, 0, 5.0f, 0.0f },
		{ "missing.wav", 1, 1, 5.0f, 0.0f },
		{ "missing.wav", 0, 0, 5.0f, 0.0f },
	};
	for(const Case &c : cases) {
		SoundSource s(c.sample, 0);
		AmbientSource a(c.sample, 0);
		s.setLoop(c.loop);
		a.setLoop(c.loop);
		if(c.playing) {
			s.play();
			a.play();
		}
		s.setTime(c.time);
		a.setTime(c.time);
		EXPECT_FLOAT_EQ(s.getTime(), c.expected) << c.sample << " loop " << c.loop << " at " << c.time;
		EXPECT_FLOAT_EQ(a.getTime(), c.expected) << c.sample << " loop " << c.loop << " at " << c.time;
	}
}

TEST_F(SoundSourceTest, ScaleZeroKeepsThePositionFinite) {
	SoundSource s("ten.wav", 0);
	s.play();
	sound()->setScale(0.0f);
	s.setTime(2.0f);
	EXPECT_TRUE(std::isfinite(s.getTime()));
	step(1.0f);
	sound()->setScale(1.0f);
	EXPECT_FLOAT_EQ(s.getTime(), 2.0f) << "the position comes back with the scale";
	step(1.0f);
	EXPECT_FLOAT_EQ(s.getTime(), 3.0f);
}

TEST_F(SoundSourceTest, UpdateStopsOrWrapsAtTheEnd) {
	SoundSource once("two.wav", 0);
	SoundSource looping("two.wav", 0);
	SoundSource empty("missing.wav", 0);
	looping.setLoop(1);
	once.play();
	looping.play();
	empty.play();
	step(1.5f);
	once.update(0.0f);
	looping.update(0.0f);
	empty.update(0.0f);
	EXPECT_EQ(once.isPlaying(), 1);
	EXPECT_EQ(empty.isStopped(), 1) << "a sample of length 0 stops at the first update past 0";
	step(1.0f);
	once.update(0.0f);
	looping.update(0.0f);
	EXPECT_EQ(once.isStopped(), 1);
	EXPECT_EQ(once.getTime(), 0.0f);
	EXPECT_EQ(looping.isPlaying(), 1);
	EXPECT_NEAR(looping.getTime(), 0.5f, 1e-5f);
	
	// a node updates once a frame
	step(2.0f);
	looping.update(0.0f);
	float t = looping.getTime();
	EXPECT_NEAR(t, 0.5f, 1e-5f);
}

/* The sound clock after long uptimes: 10 s of frames advance it 10 s, from
 * 10 hours, 36.4 hours (2^17 s) and 10 days.
 */
TEST_F(SoundSourceTest, ClockKeepsTheFrameAfterLongUptimes) {
	const float uptimes[] = { 36000.0f, 131072.0f, 864000.0f };
	const int rates[] = { 7, 60, 144, 240 };
	for(float uptime : uptimes) {
		for(int fps : rates) {
			sound()->clear();
			step(uptime);
			float ifps = 1.0f / (float)fps;
			int frames = 10 * fps;
			for(int i = 0; i < frames; i++) step(ifps);
			double expected = frames * (double)ifps;
			double advanced = (double)sound()->getTime() - uptime;
			EXPECT_NEAR(advanced, expected, expected * 1e-3) << uptime << " s at " << fps << " fps";
		}
	}
}

/* A one-shot sample of 2 s played after long uptimes plays through in 2 s
 * and then stops.
 */
TEST_F(SoundSourceTest, OneShotEndsOnTimeAfterLongUptimes) {
	const float uptimes[] = { 36000.0f, 131072.0f, 864000.0f };
	const int rates[] = { 60, 144, 240 };
	for(float uptime : uptimes) {
		for(int fps : rates) {
			SCOPED_TRACE(testing::Message() << uptime << " s at " << fps << " fps");
			sound()->clear();
			step(uptime);
			SoundSource s("two.wav", 0);
			s.play();
			float ifps = 1.0f / (float)fps;
			int frames = 0;
			while(s.isPlaying() && frames < 8 * fps) {
				step(ifps);
				frames++;
				s.update(ifps);
				if(frames == fps) {
					EXPECT_NEAR(s.getTime(), 1.0f, 1e-3f);
				}
			}
			double ended = frames * (double)ifps;
			EXPECT_EQ(s.isStopped(), 1) << "after " << ended << " s";
			EXPECT_NEAR(ended, 2.0, 2e-3 + ifps) << "ends after " << ended << " s";
		}
	}
}

/******************************************************************************\
*
* Ambient sources
*
\******************************************************************************/

TEST_F(SoundSourceTest, AmbientSourcesAdvanceWithScaleAndPitch) {
	AmbientSource a("ten.wav", 0);
	EXPECT_EQ(a.getLength(), 10.0f);
	a.setPitch(2.0f);
	sound()->setScale(0.5f);
	a.play();
	step(1.0f);
	EXPECT_FLOAT_EQ(a.getTime(), 1.0f);
	a.setPitch(-1.0f);
	EXPECT_EQ(a.getPitch(), 0.0f);
	step(1.0f);
	EXPECT_FLOAT_EQ(a.getTime(), 1.0f) << "pitch 0 holds the position";
	a.setPitch(20.0f);
	a.setGain(5.0f);
	EXPECT_EQ(a.getPitch(), 20.0f);
	EXPECT_EQ(a.getGain(), 5.0f);
	
	AmbientSource looping("two.wav", 0);
	looping.setLoop(1);
	looping.setTime(1.9f);
	looping.play();
	sound()->setScale(1.0f);
	step(0.3f);
	EXPECT_NEAR(looping.getTime(), 0.2f, 1e-5f);
	
	AmbientSource once("two.wav", 0);
	once.setTime(1.9f);
	once.play();
	step(0.3f);
	EXPECT_EQ(once.isStopped(), 1);
	EXPECT_EQ(once.getTime(), 0.0f);
	
	AmbientSource paused("ten.wav", 0);
	paused.play();
	step(3.0f);
	paused.pause();
	step(1.0f);
	paused.play();
	EXPECT_FLOAT_EQ(paused.getTime(), 3.0f);
	paused.stop();
	paused.play();
	EXPECT_EQ(paused.getTime(), 0.0f);
}

TEST_F(SoundSourceTest, AmbientStateRecordsRoundTripAndRejectBadStates) {
	AmbientSource a("ten.wav", 1);
	a.setLoop(1);
	a.setPitch(1.5f);
	a.setGain(0.5f);
	a.play();
	step(0.8f);
	Buffer buffer;
	ASSERT_EQ(a.saveState(buffer), 1);
	buffer.seekSet(0);
	AmbientSource b;
	ASSERT_EQ(b.restoreState(buffer), 1);
	EXPECT_STREQ(b.getSampleName(), "ten.wav");
	EXPECT_EQ(b.isStream(), 1);
	EXPECT_EQ(b.getLoop(), 1);
	EXPECT_FLOAT_EQ(b.getTime(), 1.2f);
	EXPECT_EQ(b.getPitch(), 1.5f);
	EXPECT_EQ(b.getGain(), 0.5f);
	EXPECT_EQ(b.isPlaying(), 1);
	EXPECT_EQ(b.getLength(), 10.0f);
	
	// a state number out of range is taken as stopped
	Buffer bad;
	bad.writeString("ten.wav");
	bad.writeUChar(0);
	bad.writeUChar(0);
	bad.writeFloat(1.0f);
	bad.writeFloat(1.0f);
	bad.writeFloat(1.0f);
	bad.writeUChar(7);
	bad.writeFloat(1.0f);
	bad.seekSet(0);
	ASSERT_EQ(b.restoreState(bad), 1);
	EXPECT_EQ(b.isStopped(), 1);
	
	// a short record changes nothing
	Buffer shortened;
	shortened.writeString("two.wav");
	shortened.writeUChar(0);
	shortened.seekSet(0);
	std::string log = logOf([&] { EXPECT_EQ(b.restoreState(shortened), 0); });
	EXPECT_EQ(log, "AmbientSource::restoreState(): can't read state\n");
	EXPECT_STREQ(b.getSampleName(), "ten.wav");
}

/******************************************************************************\
*
* Node
*
\******************************************************************************/

TEST_F(SoundSourceTest, MaxDistanceMovesTheBoundsAtOnce) {
	SoundSource s;
	s.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
	EXPECT_EQ(s.isWorldBounds(), 1);
	EXPECT_FLOAT_EQ(s.getBoundSphere().getRadius(), 1.0f);
	s.setMaxDistance(5.0f);
	EXPECT_FLOAT_EQ(s.getBoundSphere().getRadius(), 5.0f);
	EXPECT_FLOAT_EQ(s.getWorldBoundSphere().getRadius(), 5.0f);
	EXPECT_FLOAT_EQ(s.getWorldBoundBox().getMin().x, 5.0f);
	EXPECT_FLOAT_EQ(s.getWorldBoundBox().getMax().x, 15.0f);
	s.setWorldTransform(translate(vec3(0.0f, 20.0f, 0.0f)));
	EXPECT_FLOAT_EQ(s.getWorldBoundBox().getMin().y, 15.0f) << "the bounds follow the node";
}

TEST_F(SoundSourceTest, CloneCopiesSettingsStateAndPosition) {
	SoundSource s("ten.wav", 0);
	s.setName("a");
	s.setLoop(1);
	s.setOcclusion(0);
	s.setPitch(2.0f);
	s.setGain(0.5f);
	s.setRoomRolloff(3.0f);
	s.setAirAbsorption(4.0f);
	s.setMinDistance(2.0f);
	s.setMaxDistance(7.0f);
	s.setConeInnerAngle(30.0f);
	s.setConeOuterAngle(45.0f);
	s.setConeOuterGain(0.25f);
	s.setConeOuterGainHF(0.75f);
	s.play();
	step(1.0f);
	std::unique_ptr<SoundSource> c(s.clone());
	EXPECT_STREQ(c->getSampleName(), "ten.wav");
	EXPECT_STREQ(c->getName(), "a");
	EXPECT_EQ(c->getLoop(), 1);
	EXPECT_EQ(c->getOcclusion(), 0);
	EXPECT_EQ(c->getPitch(), 2.0f);
	EXPECT_EQ(c->getGain(), 0.5f);
	EXPECT_EQ(c->getRoomRolloff(), 3.0f);
	EXPECT_EQ(c->getAirAbsorption(), 4.0f);
	EXPECT_EQ(c->getMinDistance(), 2.0f);
	EXPECT_EQ(c->getMaxDistance(), 7.0f);
	EXPECT_EQ(c->getConeInnerAngle(), 30.0f);
	EXPECT_EQ(c->getConeOuterAngle(), 45.0f);
	EXPECT_EQ(c->getConeOuterGain(), 0.25f);
	EXPECT_EQ(c->getConeOuterGainHF(), 0.75f);
	EXPECT_EQ(c->isPlaying(), 1);
	EXPECT_FLOAT_EQ(c->getTime(), 2.0f);
	EXPECT_EQ(manager->getStaticRecord(0)->count, 2) << "the clone shares the static sample";
}

TEST_F(SoundSourceTest, EditorDrawingGoesThroughTheVisualizer) {
	SoundSource s;
	s.setMaxDistance(4.0f);
	s.setConeInnerAngle(30.0f);
	s.setConeOuterAngle(60.0f);
	engine.visualizer->setEnabled(1);
	s.renderVisualizer();
	int cones = engine.visualizer->getNumPrimitives();
	EXPECT_GT(cones, 0);
	s.renderHandler();
	engine.visualizer->clear();
	ASSERT_EQ(engine.visualizer->getNumHandlers(), 1);
	vec3 size;
	EXPECT_EQ(engine.visualizer->getHandler(0, size), &s);
	EXPECT_EQ(engine.visualizer->getNumPrimitives(), 0);
	// four cones: the same calls with the same numbers give the same primitives
	Visualizer *v = engine.visualizer;
	v->renderCone(s.getWorldTransform(), 0.0f, 30.0f, vec4(1.0f));
	v->renderCone(s.getWorldTransform(), 0.0f, 60.0f, vec4(1.0f));
	v->renderCone(s.getWorldTransform(), 4.0f, 30.0f, vec4(1.0f));
	v->renderCone(s.getWorldTransform(), 4.0f, 60.0f, vec4(1.0f));
	EXPECT_EQ(v->getNumPrimitives(), cones);
	v->setEnabled(0);
}

/******************************************************************************\
*
* State records
*
\******************************************************************************/

TEST_F(SoundSourceTest, StateRecordsRoundTrip) {
	SoundSource s("ten.wav", 1);
	s.setLoop(1);
	s.setPitch(2.0f);
	s.setMaxDistance(9.0f);
	s.setConeInnerAngle(20.0f);
	s.setConeOuterAngle(40.0f);
	s.play();
	step(1.25f);
	Buffer buffer;
	ASSERT_EQ(s.saveState(buffer), 1);
	buffer.seekSet(0);
	std::unique_ptr<SoundSource> r(new SoundSource());
	ASSERT_EQ(r->restoreState(buffer), 1);
	EXPECT_STREQ(r->getSampleName(), "ten.wav");
	EXPECT_EQ(r->isStream(), 1);
	EXPECT_EQ(r->getLoop(), 1);
	EXPECT_EQ(r->getPitch(), 2.0f);
	EXPECT_EQ(r->getMaxDistance(), 9.0f);
	EXPECT_EQ(r->getConeInnerAngle(), 20.0f);
	EXPECT_EQ(r->getConeOuterAngle(), 40.0f);
	EXPECT_EQ(r->isPlaying(), 1);
	EXPECT_FLOAT_EQ(r->getTime(), 2.5f);
	EXPECT_EQ(buffer.tell(), buffer.getSize());
}

/* A saved game restored where the sound clock stands elsewhere: the sources
 * come back before the clock does, and keep the positions they were saved
 * at once the clock and its scale are the saved ones.
 */
TEST_F(SoundSourceTest, RestoredClockKeepsThePositionsOfSources) {
	struct Case { const char *name; float pitch; float scale; float played; int paused; };
	const Case cases[] = {
		{ "playing at half pitch", 0.5f, 1.0f, 1.45f, 0 },
		{ "playing at double pitch, clock at double speed", 2.0f, 2.0f, 0.6f, 0 },
		{ "paused", 0.5f, 1.0f, 1.45f, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Buffer source_state, sound_state;
		float saved = 0.0f;
		{
			SoundSource s("ten.wav", 0);
			s.setPitch(c.pitch);
			sound()->setScale(c.scale);
			s.play();
			step(c.played);
			if(c.paused) s.pause();
			saved = s.getTime();
			ASSERT_EQ(s.saveState(source_state), 1);
			ASSERT_EQ(sound()->saveState(sound_state), 1);
		}
		// the other process: its own clock, a short way on
		Sound *before = engine.sound;
		engine.sound = manager->createSound();
		step(0.1f);
		{
			SoundSource r;
			source_state.seekSet(0);
			ASSERT_EQ(r.restoreState(source_state), 1);
			sound_state.seekSet(0);
			ASSERT_EQ(sound()->restoreState(sound_state), 1);
			EXPECT_FLOAT_EQ(r.getTime(), saved);
			step(0.5f);
			// the scale enters twice: the clock's advance and the product
			EXPECT_FLOAT_EQ(r.getTime(), saved + (c.paused ? 0.0f : 0.5f * c.scale * c.scale * c.pitch));
		}
		delete engine.sound;
		engine.sound = before;
		sound()->setScale(1.0f);
	}
}

TEST_F(SoundSourceTest, ShortOrBadStateRecordsFailCleanly) {
	SoundSource s("ten.wav", 0);
	Buffer buffer;
	ASSERT_EQ(s.saveState(buffer), 1);
	std::string bytes((const char*)buffer.getData(), buffer.getSize());
	// every cut inside the sound part fails without a change
	for(size_t cut = 0; cut < 12 + 3 + 4 * 12 + 1; cut++) {
		Buffer part;
		part.write(bytes.data(), 1, (unsigned int)cut);
		part.seekSet(0);
		SoundSource r("two.wav", 0);
		r.setGain(0.5f);
		std::string log = logOf([&] { EXPECT_EQ(r.restoreState(part), 0) << "cut " << cut; });
		EXPECT_NE(log.find("restoreState(): "), std::string::npos) << "cut " << cut;
		EXPECT_STREQ(r.getSampleName(), "two.wav");
		EXPECT_EQ(r.getGain(), 0.5f);
	}
	// the state byte sits after the name, three flags and eleven floats
	size_t state = 12 + 3 + 4 * 11;
	bytes[state] = 9;
	Buffer bad;
	bad.write(bytes.data(), 1, (unsigned int)bytes.size());
	bad.seekSet(0);
	SoundSource r;
	ASSERT_EQ(r.restoreState(bad), 1);
	EXPECT_EQ(r.isStopped(), 1);
}

/* The renderer lets go of the source before the old sample goes: a voice
 * may still play it, or the sound thread refill it.
 */
TEST_F(SoundSourceTest, RestoreDropsTheVoiceBeforeTheOldSampleGoes) {
	SoundSource saved("ten.wav", 0);
	saved.play();
	Buffer buffer;
	ASSERT_EQ(saved.saveState(buffer), 1);
	
	SoundSource s("two.wav", 0);
	s.play();
	ASSERT_NE(s.getSampleStatic(), nullptr);
	AmbientSource a("five.wav", 1);
	a.play();
	ASSERT_NE(a.getSampleStream(), nullptr);
	Buffer ambient;
	AmbientSource other("ten.wav", 1);
	ASSERT_EQ(other.saveState(ambient), 1);
	
	journal().clear();
	buffer.seekSet(0);
	ASSERT_EQ(s.restoreState(buffer), 1);
	ambient.seekSet(0);
	ASSERT_EQ(a.restoreState(ambient), 1);
	const std::vector<std::string> expected = {
		"drop source", "delete two.wav",
		"drop ambient", "delete stream five.wav",
	};
	EXPECT_EQ(journal(), expected);
	EXPECT_EQ(s.isPlaying(), 1);
}
