// The sound root: clamps, the world block's written-when rules, the clock,
// the registries, the saved state, the settings file, and the sound thread's
// refill pass.

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "SoundRootUtil.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "engine/EngineThreads.h"
#include "sound/AmbientSource.h"

using namespace soundroot;
using test_common::logOf;

namespace {

// Drives the sound root through the fixture's test back end and checks its setters, world block,
// clock, binary state and sound thread. Settings reach the root by setters, by loadWorld() and by
// restoreState(), and the tests expect the same limits on each way, such as a scale of at most 2
// and an adaptation of at least 1e-6. clear() brings back the defaults between cases. Only the
// last test starts a thread, which then shares the set of playing streams with the test.
class SoundRootTest : public SoundFixture { };

// the names of the children of a saved block
std::string savedKeys(const Sound *sound) {
	// saveWorld() adds its keys to the element it is given, so a new element holds just what this
	// call wrote, in the order of writing.
	Xml xml("sound");
	sound->saveWorld(&xml);
	std::string keys;
	for(int i = 0; i < xml.getNumChilds(); i++) {
		if(keys.size()) keys += " ";
		keys += xml.getChild(i)->getName().get();
	}
	return keys;
}

} // namespace

TEST_F(SoundRootTest, SettersClampAndClearRestoresDefaults) {
	// Pointers to members let one loop run every setter with its getter.
	struct Case {
		void (Sound::*set)(float);
		float (Sound::*get)() const;
		float value;
		float stored;
	};
	// Scale stays in 0..2 and volume in 0..1. Doppler and velocity are held at 0 from below and
	// adaptation at 1e-6, while large values such as 1e6 for the velocity pass unchanged.
	const Case cases[] = {
		{ &Sound::setScale, &Sound::getScale, 5.0f, 2.0f },
		{ &Sound::setScale, &Sound::getScale, -1.0f, 0.0f },
		{ &Sound::setScale, &Sound::getScale, 0.5f, 0.5f },
		{ &Sound::setVolume, &Sound::getVolume, 2.0f, 1.0f },
		{ &Sound::setVolume, &Sound::getVolume, -0.5f, 0.0f },
		{ &Sound::setDoppler, &Sound::getDoppler, -3.0f, 0.0f },
		{ &Sound::setDoppler, &Sound::getDoppler, 30.0f, 30.0f },
		{ &Sound::setVelocity, &Sound::getVelocity, -1.0f, 0.0f },
		{ &Sound::setVelocity, &Sound::getVelocity, 1e6f, 1e6f },
		{ &Sound::setAdaptation, &Sound::getAdaptation, 0.0f, 1e-6f },
		{ &Sound::setAdaptation, &Sound::getAdaptation, 100.0f, 100.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.value);
		(sound()->*c.set)(c.value);
		EXPECT_EQ((sound()->*c.get)(), c.stored);
	}
	sound()->setEnabled(7);
	EXPECT_EQ(sound()->isEnabled(), 7) << "stored without a clamp";
	sound()->update(1.0f);
	sound()->clear();
	EXPECT_EQ(sound()->isEnabled(), 1);
	EXPECT_EQ(sound()->getScale(), 1.0f);
	EXPECT_EQ(sound()->getTime(), 0.0f);
	EXPECT_EQ(sound()->getVolume(), 1.0f);
	EXPECT_EQ(sound()->getDoppler(), 1.0f);
	EXPECT_EQ(sound()->getVelocity(), 343.3f);
	EXPECT_EQ(sound()->getAdaptation(), 0.01f);
}

TEST_F(SoundRootTest, WorldBlockHoldsOnlyChangedSettings) {
	struct Case {
		void (Sound::*set)(float);
		float value;
		const char *keys;
	};
	// The comparison with the default has no tolerance: 1.0000001f is the next float above 1 and
	// is already written, as is the next float above 343.3f. NaN must leave no key, although a
	// plain != against the default would be true for a stored NaN.
	const Case cases[] = {
		{ nullptr, 0.0f, "" },
		{ &Sound::setScale, 1.0000001f, "scale" },
		{ &Sound::setScale, NAN, "" },
		{ &Sound::setScale, 1.0f, "" },
		{ &Sound::setVolume, 0.5f, "volume" },
		{ &Sound::setDoppler, 2.0f, "doppler" },
		{ &Sound::setVelocity, 343.3f, "" },
		{ &Sound::setVelocity, nextafterf(343.3f, 400.0f), "velocity" },
		{ &Sound::setVelocity, NAN, "" },
		{ &Sound::setAdaptation, 0.02f, "adaptation" },
		{ &Sound::setAdaptation, NAN, "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.value);
		// Starting from the defaults, at most one setting differs in each case; the null setter
		// saves the defaults themselves.
		sound()->clear();
		if(c.set) (sound()->*c.set)(c.value);
		EXPECT_EQ(savedKeys(sound()), c.keys);
	}
	sound()->clear();
	sound()->setEnabled(0);
	Xml xml("sound");
	sound()->saveWorld(&xml);
	ASSERT_EQ(xml.getNumChilds(), 1);
	EXPECT_EQ(xml.getChild(0)->getName(), "enabled");
	EXPECT_EQ(xml.getChild(0)->getData(), "0");
	
	// reading clamps, and absent keys keep their values
	sound()->clear();
	// The block below has no doppler key, so the 3 must survive; loadWorld() does not reset
	// settings before it reads.
	sound()->setDoppler(3.0f);
	Xml in;
	in.parse("<sound><enabled>0</enabled><scale>5</scale><volume>0.25</volume><velocity>400</velocity><adaptation>0</adaptation></sound>");
	EXPECT_EQ(sound()->loadWorld(&in), 1);
	EXPECT_EQ(sound()->isEnabled(), 0);
	EXPECT_EQ(sound()->getScale(), 2.0f);
	EXPECT_EQ(sound()->getVolume(), 0.25f);
	EXPECT_EQ(sound()->getDoppler(), 3.0f);
	EXPECT_EQ(sound()->getVelocity(), 400.0f);
	EXPECT_EQ(sound()->getAdaptation(), 1e-6f);
}

TEST_F(SoundRootTest, ClockAndAmbientSourcesStandStillWhileDisabled) {
	// a sample of 1 s, so the playing source does not reach its end
	AmbientSource *playing = new AmbientSource("a.wav", 0);
	AmbientSource *stopped = new AmbientSource();
	playing->play();
	sound()->setScale(0.5f);
	// The step is scaled before it is added: 0.2 s at scale 0.5 moves the clock and the playing
	// source by 0.1 s.
	sound()->update(0.2f);
	EXPECT_FLOAT_EQ(sound()->getTime(), 0.1f);
	EXPECT_FLOAT_EQ(playing->getTime(), 0.1f);
	EXPECT_EQ(stopped->getTime(), 0.0f);
	
	sound()->setEnabled(0);
	// If this step counted, the clock would stand at 0.1 + 1.0 * 0.5 = 0.6.
	sound()->update(1.0f);
	EXPECT_FLOAT_EQ(sound()->getTime(), 0.1f);
	EXPECT_FLOAT_EQ(playing->getTime(), 0.1f);
	sound()->renderWorld();
	EXPECT_EQ(renderer()->renders, 1) << "rendering goes on while disabled";
	
	Vector<AmbientSource*> sources;
	// The null entry shows that the call replaces the list's content: two entries are expected
	// afterwards, not three.
	sources.append(nullptr);
	sound()->get_ambient_sources(sources);
	ASSERT_EQ(sources.size(), 2);
	EXPECT_LT(sources[0], sources[1]) << "in pointer order";
	
	playing->stop();
	EXPECT_EQ(renderer()->removed, 1) << "a stop makes the renderer drop the source";
	EXPECT_EQ(playing->getTime(), 0.0f);
	// Both sources are deleted here, while the root and its renderer still exist. The stop counted
	// one removal and the two deletes add one each, even for the source that never played, which
	// makes 3.
	delete playing;
	delete stopped;
	EXPECT_EQ(renderer()->removed, 3) << "every source leaves through the renderer";
	sound()->get_ambient_sources(sources);
	EXPECT_EQ(sources.size(), 0);
}

TEST_F(SoundRootTest, StateRestoresTimeExactly) {
	sound()->setEnabled(0);
	sound()->setScale(1.5f);
	sound()->setVolume(0.75f);
	sound()->setDoppler(2.0f);
	sound()->setVelocity(300.0f);
	sound()->setAdaptation(0.5f);
	Buffer buffer;
	// a clock value no sum of frame steps gives exactly in another order
	buffer.writeUChar(0);
	// The record's order is fixed: enabled as one byte, then scale, clock, volume, doppler,
	// velocity and adaptation as floats.
	buffer.writeFloat(1.5f);
	buffer.writeFloat(12345.678f);
	buffer.writeFloat(0.75f);
	buffer.writeFloat(2.0f);
	buffer.writeFloat(300.0f);
	buffer.writeFloat(0.5f);
	sound()->clear();
	// Writing leaves the position at the end, so it has to go back to 0 before the record can be
	// read.
	buffer.seekSet(0);
	EXPECT_EQ(sound()->restoreState(buffer), 1);
	EXPECT_EQ(sound()->getTime(), 12345.678f);
	
	Buffer saved;
	EXPECT_EQ(sound()->saveState(saved), 1);
	// One byte and six floats of 4 bytes make 25. The comparison below is by bytes, so the clock
	// has to return bit for bit.
	ASSERT_EQ(saved.getSize(), 25);
	EXPECT_EQ(memcmp(saved.getData(), buffer.getData(), 25), 0);
	
	// the settings pass through their clamps, the clock does not
	Buffer wild;
	wild.writeUChar(1);
	wild.writeFloat(9.0f);
	// This is the clock, the one value here outside a setting's limits that must come back as
	// written.
	wild.writeFloat(-4.0f);
	wild.writeFloat(3.0f);
	wild.writeFloat(-1.0f);
	wild.writeFloat(-1.0f);
	wild.writeFloat(0.0f);
	wild.seekSet(0);
	EXPECT_EQ(sound()->restoreState(wild), 1);
	EXPECT_EQ(sound()->isEnabled(), 1);
	EXPECT_EQ(sound()->getScale(), 2.0f);
	EXPECT_EQ(sound()->getTime(), -4.0f);
	EXPECT_EQ(sound()->getVolume(), 1.0f);
	EXPECT_EQ(sound()->getDoppler(), 0.0f);
	EXPECT_EQ(sound()->getVelocity(), 0.0f);
	EXPECT_EQ(sound()->getAdaptation(), 1e-6f);
}

/* The thread refills every stream of the playing set about every 10 ms,
 * never while the main thread holds the sound lock; the main thread adds
 * and removes streams meanwhile.
 */
TEST_F(SoundRootTest, SoundThreadRefillsPlayingStreamsUnderTheLock) {
	engine.threads = new EngineThreads(2);
	// The stream lives on the stack, so it must leave the renderer's set before this function
	// returns.
	TestSampleStream stream(0);
	renderer()->add_sample_stream(&stream);
	engine.threads->runSound();
	
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	int passes = stream.updates.load();
	// 200 ms at 10 ms a pass give about 20. The low bound leaves room for a busy machine, and the
	// high one catches a thread that does not wait between passes.
	EXPECT_GE(passes, 5);
	EXPECT_LE(passes, 25) << "about one pass per 10 ms";
	
	engine.threads->lockSound();
	// Read only after the lock is taken, because passes may still run between the first count and
	// lockSound().
	int held = stream.updates.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(stream.updates.load(), held) << "no refill while the lock is held";
	engine.threads->unlockSound();
	
	std::vector<TestSampleStream*> others;
	for(int i = 0; i < 200; i++) {
		TestSampleStream *other = new TestSampleStream(0);
		renderer()->add_sample_stream(other);
		others.push_back(other);
		// Every third round drops the oldest stream, at i = 2, 5, ... 197. That is 66 of the 200,
		// so 134 are left for the loop below.
		if(i % 3 == 2) {
			// The removal comes before the delete, as the thread may call update() on any stream
			// that is still in the set.
			renderer()->remove_sample_stream(others.front());
			delete others.front();
			others.erase(others.begin());
		}
		// 200 rounds of at least 0.3 ms take 60 ms or more, so several refill passes fall among
		// the changes.
		std::this_thread::sleep_for(std::chrono::microseconds(300));
	}
	for(TestSampleStream *other : others) {
		renderer()->remove_sample_stream(other);
		delete other;
	}
	renderer()->remove_sample_stream(&stream);
	EXPECT_EQ(sound()->getNumPlayingStreams(), 0);
	int after = stream.updates.load();
	// Long enough for about four passes, any of which would raise the count if the stream were
	// still in the set.
	std::this_thread::sleep_for(std::chrono::milliseconds(40));
	EXPECT_EQ(stream.updates.load(), after) << "a removed stream is not refilled";
	
	// The thread stops before its object is deleted, and both happen before TearDown() deletes the
	// sound root that the thread works on.
	engine.threads->stopSound();
	delete engine.threads;
	engine.threads = nullptr;
}
