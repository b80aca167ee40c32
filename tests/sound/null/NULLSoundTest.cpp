// The silent back end: its root and renderer, and samples that know their
// length and hold nothing.

#include "sound/SoundTestUtil.h"

#include "engine/Engine.h"
#include "sound/null/NULLSample.h"
#include "sound/null/NULLSound.h"
#include "sound/null/NULLSoundManager.h"

using namespace soundtest;
using test_common::logOf;

TEST(NULLSound, SamplesKnowTheirLength) {
	TempDir dir;
	struct Case {
		const char *name;
		const char *sox;		// made by sox with these options, or the committed file
		float length;
	};
	const Case cases[] = {
		{ "tone.wav", "-r 22050 -c 2 -b 16", 2.0f },
		{ "tone.ogg", nullptr, 2.0f },
		// sox's header for more than two channels is the extensible form
		{ "five.wav", "-t wavpcm -r 8000 -c 5 -b 16", 0.5f },
	};
	// Asked once for both made files: without sox only those two cases are skipped, and the
	// committed tone.ogg is still checked.
	bool sox = haveProgram("sox");
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = c.sox ? dir(c.name) : dataPath(c.name);
		if(c.sox) {
			if(!sox) {
				printf("skipping %s: sox is not installed\n", c.name);
				continue;
			}
			// With -n sox reads no input file and synth makes the whole sound: five.wav gets
			// "synth 0.500000 sine 440", which at 8000 Hz is 4000 frames.
			std::string cmd = std::string("sox -n ") + c.sox + " '" + path + "' synth " + std::to_string(c.length) + " sine 440";
			ASSERT_EQ(run(cmd), 0) << cmd;
		}
		// Both samples and the stream's update() run inside the capture, so a message from any of
		// them fails the empty log check below.
		std::string log = logOf([&] {
			NULLSampleStatic sample(path.c_str());
			EXPECT_FLOAT_EQ(sample.getLength(), c.length);
			EXPECT_EQ(sample.getMemoryUsage(), 0);
			NULLSampleStream stream(path.c_str());
			EXPECT_FLOAT_EQ(stream.getLength(), c.length);
			EXPECT_EQ(stream.getMemoryUsage(), 0);
			stream.update();
		});
		EXPECT_EQ(log, "");
	}
}

TEST(NULLSound, MissingFileHasNoLength) {
	TempDir dir;
	std::string path = dir("missing.wav");
	std::string log = logOf([&] {
		NULLSampleStatic sample(path.c_str());
		EXPECT_EQ(sample.getLength(), 0.0f);
		EXPECT_EQ(sample.getMemoryUsage(), 0);
	});
	std::string line = "NULLSampleStatic::NULLSampleStatic(): can't load \"" + path + "\" file\n";
	size_t at = log.find(line);
	EXPECT_NE(at, std::string::npos) << log;
	// The message holds "NULLSampleStatic::" once, at its start, so a search from at + 1 finds
	// only a second message. If the first was not found, npos + 1 wraps to 0 and the whole log is
	// searched.
	EXPECT_EQ(log.find("NULLSampleStatic::", at + 1), std::string::npos) << "one line: " << log;
	
	log = logOf([&] { NULLSampleStream stream(path.c_str()); EXPECT_EQ(stream.getLength(), 0.0f); });
	EXPECT_NE(log.find("NULLSampleStream::NULLSampleStream(): can't load \"" + path + "\" file\n"), std::string::npos) << log;
}

TEST(NULLSound, ManagerMakesTheSilentRoot) {
	// A copy of the registry, put back at the end so that later tests don't see pointers to the
	// deleted root and manager.
	EngineRegistry saved = engine;
	NULLSoundManager *manager = new NULLSoundManager();
	engine.sound_manager = manager;
	testing::internal::CaptureStdout();
	Sound *sound = manager->createSound();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "---- Sound ----\nNULL\n\n");
	ASSERT_NE(dynamic_cast<NULLSound*>(sound), nullptr);
	ASSERT_NE(dynamic_cast<NULLSoundRenderer*>(sound->getRenderer()), nullptr);
	engine.sound = sound;
	sound->renderWorld();
	
	// the silent pool never fills: every sample holds 0 bytes
	SoundManagedPtr<SampleStatic> a = manager->createSampleStatic(dataPath("tone.ogg").c_str());
	ASSERT_NE(a.get(), nullptr);
	EXPECT_FLOAT_EQ(a.get()->getLength(), 2.0f);
	EXPECT_EQ(manager->getSampleMemoryUsage(), 0);
	// Emptied while the manager still exists: the handle's destructor runs at the end of the test,
	// after the manager is deleted.
	a = SoundManagedPtr<SampleStatic>();
	
	delete sound;
	delete manager;
	engine = saved;
}
