// ALExt against entry points the test swaps in: error drains facing a
// library that never stops reporting an error, and a library whose EFX
// entry points cannot be resolved.

#include <string.h>

#include <functional>
#include <string>

#include "sound/ALTestUtil.h"
#include "common/LogCapture.h"

#include "sound/openal/ALExt.h"

using namespace altest;
using test_common::logOf;

namespace {

int calls = 0;
// past this the fakes give in, so a drain without a bound fails instead of hanging
const int GIVE_UP = 10000;

ALenum endless_error() { return (++calls > GIVE_UP) ? AL_NO_ERROR : AL_INVALID_VALUE; }
ALCenum endless_context_error(ALCdevice*) { return (++calls > GIVE_UP) ? 0 : 0xA004; }

int alExtCount(const std::string &text, const std::string &line) {
	int ret = 0;
	for(size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ret++;
	return ret;
}

TEST(ALExtDrain, StopsAfterSixtyFourErrors) {
	ALenum (*saved)() = dlalGetError;
	ALCenum (*saved_context)(ALCdevice*) = dlalcGetError;
	dlalGetError = endless_error;
	dlalcGetError = endless_context_error;
	struct Case {
		const char *what;
		std::function<int()> drain;
		const char *line;
	};
	const Case cases[] = {
		{ "error", [] { return ALExt::error(); }, "OpenAL error: invalid value\n" },
		{ "errorContext", [] { return ALExt::errorContext(); }, "OpenAL context error: invalid value\n" },
	};
	for(const Case &c : cases) {
		calls = 0;
		int result = -1;
		std::string log = logOf([&] { result = c.drain(); });
		EXPECT_EQ(result, 1) << c.what;
		// the first read, then one after each of the 64 logged errors
		EXPECT_EQ(calls, 65) << c.what;
		EXPECT_EQ(alExtCount(log, c.line), 64) << c.what;
		EXPECT_EQ(log.size(), 64 * strlen(c.line)) << c.what;
	}
	dlalGetError = saved;
	dlalcGetError = saved_context;
}

// the library's own resolver, less the names the case hides
void *(*library_resolver)(const ALchar*) = nullptr;
const char *hidden = nullptr;

void *hiding_resolver(const ALchar *name) {
	if(strcmp(hidden, "every EFX") == 0 && (strstr(name, "Effect") || strstr(name, "Filter"))) return nullptr;
	if(strcmp(hidden, name) == 0) return nullptr;
	return library_resolver(name);
}

class ALExtEfxTest : public ALFixture {
	protected:
		// the context made anew while the resolver hides names
		void reopen(const char *names) {
			delete engine.sound;
			engine.sound = nullptr;
			ALExt::shutdown();
			library_resolver = dlalGetProcAddress;
			hidden = names;
			dlalGetProcAddress = hiding_resolver;
			int opened = ALExt::init();
			dlalGetProcAddress = library_resolver;
			ASSERT_EQ(opened, 1);
			fflush(stdout);
			testing::internal::CaptureStdout();
			engine.sound = manager->createSound();
			fflush(stdout);
			report = testing::internal::GetCapturedStdout();
		}
		// what the back end printed when made
		std::string report;
};

} // namespace

TEST_F(ALExtEfxTest, MissingEntryPointsMeanNoEFX) {
	// the library has them all: the back end uses EFX
	ASSERT_EQ(ALExt::isEfxComplete(), 1);
	ASSERT_EQ(sound()->hasEFXFilter(), 1);
	for(const char *names : { "every EFX", "alGenFilters", "alGetAuxiliaryEffectSlotfv" }) {
		SCOPED_TRACE(names);
		reopen(names);
		ASSERT_NE(engine.sound, nullptr);
		EXPECT_EQ(ALExt::isEfxComplete(), 0);
		EXPECT_EQ(sound()->hasEXTEfx(), 0);
		EXPECT_EQ(sound()->hasEFXFilter(), 0);
		EXPECT_EQ(sound()->hasEFXReverb(), 0);
		EXPECT_EQ(sound()->hasEAXReverb(), 0);
		EXPECT_EQ(sound()->getMaxEffectSlots(), 0);
		EXPECT_EQ(sound()->getFilterID(), 0u);
		EXPECT_EQ(renderer()->getNumEffectSlots(), 0);
		EXPECT_EQ(report.find("Found EFX"), std::string::npos) << report;
		EXPECT_NE(report.find("Maximum effect slots:    0"), std::string::npos) << report;
		// voices still play without EFX
		EXPECT_EQ(sound()->getMaxSources(), 256);
		render();
		render();
	}
}
