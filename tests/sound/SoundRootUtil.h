// A test back end for the sound root and the sample manager: samples whose
// sizes the test chooses, streams that count their refills, a renderer that
// counts its calls.

#ifndef VELMORA_TESTS_SOUND_SOUND_ROOT_UTIL_H
#define VELMORA_TESTS_SOUND_SOUND_ROOT_UTIL_H

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "engine/Engine.h"
#include "sound/Sample.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/SoundRenderer.h"

namespace soundroot {

// Replaces the sound back end with one that decodes nothing and counts what is done to it. The
// manager makes samples with sizes from its table and a sound root whose renderer counts calls,
// and SoundFixture puts manager and root into the global engine registry for one test. The
// num_live counters are shared by all tests, so SetUp() sets them to 0 and TearDown() checks them
// after the root and the manager are gone.
class TestSampleStatic : public SampleStatic {
	public:
		explicit TestSampleStatic(int size) : size(size) { num_live++; }
		~TestSampleStatic() override { num_live--; }
		float getLength() const override { return 1.0f; }
		int getMemoryUsage() const override { return size; }
		int size;
		inline static int num_live = 0;
};

class TestSampleStream : public SampleStream {
	public:
		explicit TestSampleStream(int size) : size(size), updates(0) { num_live++; }
		~TestSampleStream() override { num_live--; }
		void update() override { updates++; }
		float getLength() const override { return 1.0f; }
		int getMemoryUsage() const override { return size; }
		int size;
		// Atomic because the sound thread raises it in update() while the test's own thread reads
		// it.
		std::atomic<int> updates;
		inline static int num_live = 0;
};

class TestRenderer : public SoundRenderer {
	public:
		explicit TestRenderer(Sound *sound) : SoundRenderer(sound), renders(0), removed(0) { }
		void render() override { renders++; }
		// Counts calls, not different sources: a playing source that is stopped and then deleted
		// counts twice.
		void remove_ambient_source(AmbientSource *source) override { removed++; }
		int renders;
		int removed;
};

class TestSound : public Sound {
	public:
		TestSound() { renderer = new TestRenderer(this); }
		// The cast holds because the constructor above puts a TestRenderer there.
		TestRenderer *getTestRenderer() const { return static_cast<TestRenderer*>(renderer); }
};

// sample sizes in bytes by file name; unnamed files hold nothing
class TestSoundManager : public SoundManager {
	public:
		SampleStatic *create_sample_static(const char *name) const override {
			made_static++;
			return new TestSampleStatic(sizeOf(name));
		}
		SampleStream *create_sample_stream(const char *name) const override {
			made_stream++;
			return new TestSampleStream(sizeOf(name));
		}
		int sizeOf(const char *name) const {
			// find() and not [], which would add missing names and does not work on the map of a
			// const object.
			auto it = sizes.find(name);
			return (it == sizes.end()) ? 0 : it->second;
		}
		std::map<std::string,int> sizes;
		// Mutable because the create methods are const. Unlike num_live, these counts never go
		// down when a sample is deleted.
		mutable int made_static = 0;
		mutable int made_stream = 0;
	protected:
		Sound *create_sound() const override { return new TestSound(); }
};

// the test back end in the engine registry
class SoundFixture : public testing::Test {
	protected:
		void SetUp() override {
			// The whole registry is copied, so whatever a test changes in it is undone by the last
			// line of TearDown().
			saved = engine;
			TestSampleStatic::num_live = 0;
			TestSampleStream::num_live = 0;
			// Set here and again in TearDown(), so a test that changes it does not affect the next
			// one.
			sound_manager_load_samples.set(0);
			manager = new TestSoundManager();
			engine.sound_manager = manager;
			engine.sound = manager->createSound();
			engine.frame = 1;
		}
		void TearDown() override {
			delete engine.sound;
			engine.sound = nullptr;
			delete manager;
			engine.sound_manager = nullptr;
			sound_manager_load_samples.set(0);
			// Checked only now, because the manager may hold samples until it is deleted.
			EXPECT_EQ(TestSampleStatic::num_live, 0) << "a static sample outlived the manager";
			EXPECT_EQ(TestSampleStream::num_live, 0) << "a stream outlived the manager";
			engine = saved;
		}
		Sound *sound() const { return engine.sound; }
		TestRenderer *renderer() const { return static_cast<TestSound*>(engine.sound)->getTestRenderer(); }
		TestSoundManager *manager = nullptr;
		EngineRegistry saved;
};

} // namespace soundroot

#endif /* VELMORA_TESTS_SOUND_SOUND_ROOT_UTIL_H */
