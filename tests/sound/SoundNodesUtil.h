// A test back end for the sources: samples whose lengths the test chooses by
// file name, and a renderer and samples that write what happens to them into
// one shared journal ("drop source", "delete a.wav").

#ifndef VELMORA_TESTS_SOUND_SOUND_NODES_UTIL_H
#define VELMORA_TESTS_SOUND_SOUND_NODES_UTIL_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "sound/Sample.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "sound/SoundRenderer.h"
#include "world/WorldFixture.h"

namespace soundnodes {

inline std::vector<std::string> &journal() {
	static std::vector<std::string> events;
	return events;
}

class LengthSampleStatic : public SampleStatic {
	public:
		LengthSampleStatic(const std::string &name, float length) : name(name), length(length) { }
		~LengthSampleStatic() override { journal().push_back("delete " + name); }
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return 0; }
		std::string name;
		float length;
};

class LengthSampleStream : public SampleStream {
	public:
		LengthSampleStream(const std::string &name, float length) : name(name), length(length) { }
		~LengthSampleStream() override { journal().push_back("delete stream " + name); }
		void update() override { }
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return 0; }
		std::string name;
		float length;
};

class JournalRenderer : public SoundRenderer {
	public:
		explicit JournalRenderer(Sound *sound) : SoundRenderer(sound) { }
		void render() override { }
		void remove_ambient_source(AmbientSource *) override { journal().push_back("drop ambient"); }
		void remove_sound_source(SoundSource *) override { journal().push_back("drop source"); }
};

class JournalSound : public Sound {
	public:
		JournalSound() { renderer = new JournalRenderer(this); }
};

// lengths in seconds by file name; other files have length 0, as unreadable ones do
class LengthSoundManager : public SoundManager {
	public:
		SampleStatic *create_sample_static(const char *name) const override {
			return new LengthSampleStatic(name, lengthOf(name));
		}
		SampleStream *create_sample_stream(const char *name) const override {
			return new LengthSampleStream(name, lengthOf(name));
		}
		float lengthOf(const char *name) const {
			auto it = lengths.find(name);
			return (it == lengths.end()) ? 0.0f : it->second;
		}
		std::map<std::string, float> lengths;
	protected:
		Sound *create_sound() const override { return new JournalSound(); }
};

// the world, the sound root and a manager with samples of 2, 5 and 10 s
class SoundNodesFixture : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			manager = new LengthSoundManager();
			manager->lengths["two.wav"] = 2.0f;
			manager->lengths["five.wav"] = 5.0f;
			manager->lengths["ten.wav"] = 10.0f;
			engine.sound_manager = manager;
			engine.sound = manager->createSound();
			journal().clear();
		}
		void TearDown() override {
			engine.world->clear();
			delete engine.sound;
			engine.sound = nullptr;
			delete manager;
			engine.sound_manager = nullptr;
			WorldFixture::TearDown();
		}
		Sound *sound() const { return engine.sound; }
		// a frame of the given length: the clock and the ambient sources advance
		void step(float seconds) {
			engine.frame++;
			sound()->update(seconds);
		}
		LengthSoundManager *manager = nullptr;
};

} // namespace soundnodes

#endif /* VELMORA_TESTS_SOUND_SOUND_NODES_UTIL_H */
