// The OpenAL back end on the library's silent driver: the rate limit and the
// listener, the pools, the voices of both source kinds, the samples and
// streams, the reverb values, and streams under the sound thread. Values are
// read back from the library.

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sound/ALTestUtil.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "engine/EngineThreads.h"
#include "filesystem/File.h"
#include "math/Transform.h"
#include "sound/AmbientSource.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSample.h"

using namespace altest;
using test_common::logOf;

namespace {

class ALSoundTest : public ALFixture { };

ALint sourceInt(unsigned int source, ALenum param) {
	ALint value = 0;
	dlalGetSourcei(source, param, &value);
	return value;
}

float sourceFloat(unsigned int source, ALenum param) {
	ALfloat value = 0.0f;
	dlalGetSourcef(source, param, &value);
	return value;
}

vec3 sourceVec(unsigned int source, ALenum param) {
	ALfloat v[3] = { 0.0f, 0.0f, 0.0f };
	dlalGetSource3f(source, param, &v[0], &v[1], &v[2]);
	return vec3(v[0], v[1], v[2]);
}

// the calls a render makes on voices, in order: starts, and the gains and
// sends set on them
struct ALSoundCall { unsigned int source; ALenum param; ALint slot; ALint send; };
std::vector<ALSoundCall> alSoundCalls;
void (*alSoundPlayNext)(ALuint) = nullptr;
void (*alSoundSourcefNext)(ALuint, ALenum, ALfloat) = nullptr;
void (*alSoundSource3iNext)(ALuint, ALenum, ALint, ALint, ALint) = nullptr;

const ALenum ALSOUND_PLAY = 0;

void alSoundPlay(ALuint source) {
	alSoundCalls.push_back({ source, ALSOUND_PLAY, 0, 0 });
	alSoundPlayNext(source);
}

void alSoundSourcef(ALuint source, ALenum param, ALfloat value) {
	if(param == AL_GAIN) alSoundCalls.push_back({ source, param, 0, 0 });
	alSoundSourcefNext(source, param, value);
}

void alSoundSource3i(ALuint source, ALenum param, ALint v0, ALint v1, ALint v2) {
	if(param == AL_AUXILIARY_SEND_FILTER) alSoundCalls.push_back({ source, param, v0, v1 });
	alSoundSource3iNext(source, param, v0, v1, v2);
}

} // namespace

/******************************************************************************\
*
* Device, pools, listener
*
\******************************************************************************/

TEST_F(ALSoundTest, PoolsHandOutTheEarliestFreeName) {
	EXPECT_EQ(sound()->getMaxSources(), 256);
	EXPECT_EQ(sound()->getMaxEffectSlots(), 16);
	EXPECT_EQ(sound()->getMaxAuxiliarySends(), 2);
	EXPECT_EQ(sound()->hasEFXFilter(), 1);
	EXPECT_EQ(renderer()->getNumEffectSlots(), 16);
	std::vector<unsigned int> names;
	for(unsigned int id = sound()->getSourceID(); id; id = sound()->getSourceID()) names.push_back(id);
	ASSERT_EQ(names.size(), 256u);
	// every pooled voice starts neutral: listener-relative and silent
	EXPECT_EQ(sourceInt(names[0], AL_SOURCE_RELATIVE), 1);
	EXPECT_EQ(sourceFloat(names[0], AL_GAIN), 0.0f);
	sound()->releaseSourceID(names[2]);
	sound()->releaseSourceID(0);
	EXPECT_EQ(sound()->getSourceID(), names[2]);
	EXPECT_EQ(sound()->getSourceID(), 0u);
	for(unsigned int id : names) sound()->releaseSourceID(id);
	sound()->releaseFilterID(0);
}

TEST_F(ALSoundTest, RendersThirtyTimesASecondAtThePlayer) {
	engine.ftime = 0.01f;
	player->setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
	player->setVelocity(vec3(0.5f, 0.0f, 0.0f));
	for(int i = 0; i < 3; i++) render();
	EXPECT_NEAR(renderer()->getRenderTime(), 0.03f, 1e-6f);
	EXPECT_EQ(renderer()->getListenerPosition(), vec3(0.0f)) << "nothing rendered yet";
	render();
	EXPECT_NEAR(renderer()->getRenderTime(), 0.0066667f, 1e-5f);
	EXPECT_EQ(renderer()->getListenerPosition(), vec3(1.0f, 2.0f, 3.0f));
	ALfloat v[6] = { 0 };
	dlalGetListener3f(AL_POSITION, &v[0], &v[1], &v[2]);
	EXPECT_EQ(vec3(v[0], v[1], v[2]), vec3(1.0f, 2.0f, 3.0f));
	dlalGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
	EXPECT_EQ(v[0], 0.5f);
	dlalGetListenerfv(AL_ORIENTATION, v);
	EXPECT_EQ(vec3(v[0], v[1], v[2]), vec3(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(vec3(v[3], v[4], v[5]), vec3(0.0f, 1.0f, 0.0f));
	engine.sound->setVolume(0.25f);
	engine.ftime = 0.04f;
	render();
	dlalGetListenerf(AL_GAIN, v);
	EXPECT_EQ(v[0], 0.25f);
}

/******************************************************************************\
*
* Voices
*
\******************************************************************************/

TEST_F(ALSoundTest, SoundSourcesTakeVoicesInReachAndGiveThemBack) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(10.0f);
	s.setMinDistance(1.0f);
	s.setConeInnerAngle(30.0f);
	s.setConeOuterAngle(60.0f);
	s.setGain(0.5f);
	s.setWorldTransform(translate(vec3(0.0f, 0.0f, -2.0f)));
	s.setLoop(1);
	s.play();
	render();
	const ALSoundRenderer::SourceState *state = renderer()->getSoundSourceState(&s);
	ASSERT_NE(state, nullptr);
	unsigned int id = state->source;
	EXPECT_EQ(sourceInt(id, AL_SOURCE_STATE), AL_PLAYING);
	EXPECT_EQ(sourceInt(id, AL_SOURCE_RELATIVE), 0);
	EXPECT_EQ(sourceVec(id, AL_POSITION), vec3(0.0f, 0.0f, -2.0f));
	EXPECT_EQ(sourceFloat(id, AL_CONE_INNER_ANGLE), 60.0f) << "the full cone angle";
	EXPECT_EQ(sourceFloat(id, AL_CONE_OUTER_ANGLE), 120.0f);
	EXPECT_EQ(sourceFloat(id, AL_MAX_DISTANCE), 10.0f);
	EXPECT_EQ(sourceFloat(id, AL_GAIN), 0.5f);
	EXPECT_EQ(sourceInt(id, AL_LOOPING), 1);
	EXPECT_GE(s.getSampleStatic()->getNumUsers(), 1) << "a bound sample counts as used";
	
	// no player: the listener sits at the origin with an empty scene
	engine.editor->setPlayer(nullptr);
	render();
	EXPECT_EQ(renderer()->getSoundSourceState(&s), nullptr);
	EXPECT_EQ(sourceInt(id, AL_SOURCE_STATE) == AL_PLAYING, false);
	EXPECT_EQ(sourceInt(id, AL_SOURCE_RELATIVE), 1) << "the voice went back neutral";
	EXPECT_EQ(s.getSampleStatic()->getNumUsers(), 0);
	engine.editor->setPlayer(player);
	render();
	ASSERT_NE(renderer()->getSoundSourceState(&s), nullptr);
	
	// out of reach, or stopped, gives the voice back
	s.setWorldTransform(translate(vec3(0.0f, 0.0f, -20.0f)));
	render();
	EXPECT_EQ(renderer()->getSoundSourceState(&s), nullptr);
	s.setWorldTransform(translate(vec3(0.0f, 0.0f, -2.0f)));
	render();
	ASSERT_NE(renderer()->getSoundSourceState(&s), nullptr);
	s.stop();
	EXPECT_EQ(renderer()->getSoundSourceState(&s), nullptr);
	
	// an unreadable sample never takes a voice
	SoundSource missing(path("missing.wav").c_str(), 0);
	std::string log = logOf([&] { missing.play(); render(); });
	EXPECT_NE(log.find("ALSampleStatic::ALSampleStatic(): can't load"), std::string::npos) << log;
	EXPECT_EQ(renderer()->getSoundSourceState(&missing), nullptr);
}

TEST_F(ALSoundTest, AmbientSourcesShareThePoolAndStopWithTheRoot) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	std::vector<std::unique_ptr<AmbientSource>> ambients;
	for(int i = 0; i < 300; i++) {
		ambients.emplace_back(new AmbientSource(path("tone.wav").c_str(), 0));
		ambients.back()->play();
	}
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(10.0f);
	s.play();
	render();
	EXPECT_EQ(renderer()->getNumAmbientSourceStates(), 256);
	EXPECT_EQ(renderer()->getNumSoundSourceStates(), 0) << "the pool is out";
	ambients.resize(10);
	render();
	EXPECT_EQ(renderer()->getNumAmbientSourceStates(), 10);
	EXPECT_EQ(renderer()->getNumSoundSourceStates(), 1);
	unsigned int id = renderer()->getAmbientSourceState(ambients[0].get())->source;
	EXPECT_EQ(sourceInt(id, AL_SOURCE_RELATIVE), 1) << "an ambient plays from a neutral voice";
	EXPECT_EQ(sourceVec(id, AL_POSITION), vec3(0.0f));
	
	engine.sound->setEnabled(0);
	render();
	EXPECT_EQ(renderer()->getNumAmbientSourceStates(), 0);
	EXPECT_EQ(renderer()->getNumSoundSourceStates(), 1) << "a disabled root stops only the ambients";
	EXPECT_EQ(ambients[0]->isPlaying(), 1);
}

/* A sound played just before a long frame: its voice starts where play()
 * left it however far the clock ran in the frame, and while the device plays
 * it the clock's end is not its end; one that no render took ends on the
 * clock.
 */
TEST_F(ALSoundTest, VoicesStartWherePlayedAndEndWithTheDevice) {
	writeFile(path("short.wav"), wav(1, 8000, 0.1f));
	writeFile(path("long.wav"), wav(1, 8000, 2.0f));
	// a short sound is followed to the device's end; a long one gets a frame
	// that takes the clock past its end while the device has played little
	struct Case { const char *name; bool ambient; bool longer; float frame; };
	const Case cases[] = {
		{ "a short sound, 60 ms frames", false, false, 0.06f },
		{ "a short sound, 143 ms frames", false, false, 0.143f },
		{ "a short ambient, 60 ms frames", true, false, 0.06f },
		{ "a short ambient, 143 ms frames", true, false, 0.143f },
		{ "a long sound, then a 2.5 s frame", false, true, 0.04f },
		{ "a long ambient, then a 2.5 s frame", true, true, 0.04f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string sample = path((c.longer) ? "long.wav" : "short.wav");
		std::unique_ptr<SoundSource> s;
		std::unique_ptr<AmbientSource> a;
		if(c.ambient) {
			a.reset(new AmbientSource(sample.c_str(), 0));
			a->play();
		} else {
			s.reset(new SoundSource(sample.c_str(), 0));
			s->setMaxDistance(10.0f);
			s->setWorldTransform(translate(vec3(0.0f, 0.0f, -2.0f)));
			s->play();
		}
		auto state = [&] { return (c.ambient) ? renderer()->getAmbientSourceState(a.get()) : renderer()->getSoundSourceState(s.get()); };
		auto playing = [&] { return (c.ambient) ? a->isPlaying() : s->isPlaying(); };
		auto position = [&] { return (c.ambient) ? a->getTime() : s->getTime(); };
		engine.ftime = c.frame;
		render();
		ASSERT_TRUE(playing()) << "not ended before its voice started";
		ASSERT_NE(state(), nullptr);
		EXPECT_LT(position(), 1e-4f) << "started where played";
		if(c.longer) {
			engine.ftime = 2.5f;
			render();
			EXPECT_TRUE(playing()) << "the device plays it still";
			EXPECT_NE(state(), nullptr);
			EXPECT_LT(position(), 1.0f) << "the position follows the device";
			continue;
		}
		// the device's end ends the source and frees its voice
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while(playing() && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			engine.ftime = 0.04f;
			render();
		}
		EXPECT_FALSE(playing());
		EXPECT_EQ(state(), nullptr);
	}
	
	// out of reach: no render takes it, and it ends on the clock
	SoundSource far(path("short.wav").c_str(), 0);
	far.setMaxDistance(10.0f);
	far.setWorldTransform(translate(vec3(0.0f, 0.0f, -20.0f)));
	far.play();
	engine.ftime = 0.06f;
	render();
	EXPECT_TRUE(far.isPlaying());
	render();
	EXPECT_TRUE(far.isStopped()) << "0.12 s of clock past a 0.1 s sound";
	EXPECT_EQ(renderer()->getSoundSourceState(&far), nullptr);
}

/* A new voice starts once its gain and its sends are set, in the same
 * render: a mixer that ran in between would play it silent (a pooled voice
 * waits at gain 0), or dry, without its zone's reverb, on a loaded machine
 * for the whole of a short sound.
 */
TEST_F(ALSoundTest, VoicesStartWithTheirGainAndSends) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	SoundReverb zone(vec3(6.0f));
	zone.setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(50.0f);
	s.setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
	AmbientSource a(path("tone.wav").c_str(), 0);
	alSoundPlayNext = dlalSourcePlay;
	alSoundSourcefNext = dlalSourcef;
	alSoundSource3iNext = dlalSource3i;
	dlalSourcePlay = alSoundPlay;
	dlalSourcef = alSoundSourcef;
	dlalSource3i = alSoundSource3i;
	alSoundCalls.clear();
	s.play();
	a.play();
	render();
	dlalSourcePlay = alSoundPlayNext;
	dlalSourcef = alSoundSourcefNext;
	dlalSource3i = alSoundSource3iNext;
	ASSERT_NE(renderer()->getSoundSourceState(&s), nullptr);
	ASSERT_NE(renderer()->getAmbientSourceState(&a), nullptr);
	unsigned int voice = renderer()->getSoundSourceState(&s)->source;
	unsigned int ambient = renderer()->getAmbientSourceState(&a)->source;
	// the last call on each voice, and whether its gain and its zone's send
	// came before it
	struct Case { const char *name; unsigned int source; bool zone; };
	const Case cases[] = {
		{ "a sound in a zone", voice, true },
		{ "an ambient", ambient, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int play = -1, gain = -1, send = -1;
		for(int i = 0; i < (int)alSoundCalls.size(); i++) {
			const ALSoundCall &call = alSoundCalls[i];
			if(call.source != c.source) continue;
			if(call.param == ALSOUND_PLAY) play = i;
			if(call.param == AL_GAIN) gain = i;
			if(call.param == AL_AUXILIARY_SEND_FILTER && call.send == 1 && call.slot != 0) send = i;
		}
		ASSERT_GE(play, 0) << "started";
		EXPECT_GT(play, gain) << "started before its gain was set";
		if(c.zone) {
			ASSERT_GE(send, 0) << "no send to the zone's slot";
			EXPECT_GT(play, send) << "started before its zone's send was set";
		}
	}
}

/******************************************************************************\
*
* Samples
*
\******************************************************************************/

TEST_F(ALSoundTest, SamplesAndStreamsSizeTheirData) {
	writeFile(path("mono.wav"), wav(1, 44100, 1.0f));
	writeFile(path("five.wav"), wav(5, 8000, 0.5f));
	ALSampleStream stream(path("mono.wav").c_str());
	EXPECT_EQ(stream.getChunkSize(), 44100);
	EXPECT_EQ(stream.getMemoryUsage(), 88200);
	EXPECT_FLOAT_EQ(stream.getLength(), 1.0f);
	ALSampleStatic sample(path("mono.wav").c_str());
	EXPECT_EQ(sample.getMemoryUsage(), 88200);
	EXPECT_NE(sample.getBufferID(), 0u);
	
	std::string log = logOf([&] {
		ALSampleStatic s(path("five.wav").c_str());
		ALSampleStream t(path("five.wav").c_str());
		EXPECT_EQ(s.getLength(), 0.0f);
		EXPECT_EQ(t.getLength(), 0.0f);
		EXPECT_EQ(t.getBufferID(), 0u);
	});
	EXPECT_NE(log.find("ALSampleStatic::ALSampleStatic(): bad number of channels 5 in"), std::string::npos) << log;
	EXPECT_NE(log.find("ALSampleStream::ALSampleStream(): bad number of channels 5 in"), std::string::npos) << log;
	
	// a header that claims more than the file holds: only what was read
	std::string shortened = wav(1, 8000, 1.0f);
	shortened.resize(shortened.size() - 4000);
	writeFile(path("short.wav"), shortened);
	ALSampleStatic cut(path("short.wav").c_str());
	EXPECT_EQ(cut.getMemoryUsage(), 12000);
}

TEST_F(ALSoundTest, StreamPositionsFollowTheDecoder) {
	writeFile(path("long.wav"), wav(1, 8000, 6.0f));
	SoundSource s(path("long.wav").c_str(), 1);
	s.setMaxDistance(10.0f);
	s.setTime(3.0f);
	s.play();
	render();
	ASSERT_NE(renderer()->getSoundSourceState(&s), nullptr);
	ALSampleStream *stream = static_cast<ALSampleStream*>(s.getSampleStream());
	// the frame moved the clock 0.04 s before the render started the voice,
	// which starts where play() left the source all the same
	EXPECT_NEAR(stream->getTime(), 4.0f, 1e-3f) << "two half-second chunks queued";
	EXPECT_TRUE(engine.sound->isPlayingStream(stream));
	EXPECT_NEAR(s.getTime(), 3.0f, 0.01f);
	float start = s.getTime();
	auto before = std::chrono::steady_clock::now();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	render();
	// the voice plays in real time; the clock's own step is 0.04 s
	float elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - before).count();
	EXPECT_NEAR(s.getTime() - start, elapsed, 0.06f);
	s.stop();
	EXPECT_FALSE(engine.sound->isPlayingStream(stream));
	EXPECT_EQ(stream->getSourceID(), 0u);
}

/******************************************************************************\
*
* Reverb
*
\******************************************************************************/

TEST_F(ALSoundTest, ListenerReverbTakesTheWeightedZone) {
	typedef void (*GetEffectf)(ALuint, ALenum, ALfloat*);
	GetEffectf get = (GetEffectf)dlalGetProcAddress("alGetEffectf");
	ASSERT_NE(get, nullptr);
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	// the listener sits 1 from the +x face of a zone fading over 2
	SoundReverb zone(vec3(10.0f));
	zone.setThreshold(vec3(2.0f, 0.0f, 0.0f));
	zone.setGain(0.8f);
	zone.setDecayTime(3.0f);
	player->setWorldTransform(translate(vec3(4.0f, 0.0f, 0.0f)));
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(10.0f);
	s.play();
	render();
	ASSERT_EQ(renderer()->getListenerScene().getNumReverbs(), 1);
	float value = 0.0f;
	get(renderer()->getEffectID(0), 0x0003, &value);
	EXPECT_NEAR(value, 0.4f, 1e-6f);
	get(renderer()->getEffectID(0), 0x0006, &value);
	EXPECT_NEAR(value, 3.0f, 1e-6f);
	EXPECT_EQ(ALExt::error(), 0);
	
	float values[SoundReverb::NUM_PARAMETERS];
	ALSoundRenderer::getReverbParameters(&zone, values);
	values[SoundReverb::MODULATION_TIME] = 0.01f;
	values[SoundReverb::DECAY_TIME] = 25.0f;
	ALSoundRenderer::clampReverbParameters(values);
	EXPECT_EQ(values[SoundReverb::MODULATION_TIME], 0.040000997f);
	EXPECT_EQ(values[SoundReverb::DECAY_TIME], 20.0f);
}

/******************************************************************************\
*
* The sound thread
*
\******************************************************************************/

TEST_F(ALSoundTest, StreamsStartAndStopUnderTheSoundThread) {
	writeFile(path("tone.wav"), wav(1, 8000, 1.2f));
	EngineThreads threads(1);
	engine.threads = &threads;
	threads.runSound();
	SoundSource s(path("tone.wav").c_str(), 1);
	s.setMaxDistance(10.0f);
	s.setLoop(1);
	std::string log = logOf([&] {
		for(int i = 0; i < 1000; i++) {
			s.play();
			render();
			s.stop();
		}
		// a restore over a playing stream lets go of it first
		s.play();
		render();
		Buffer buffer;
		s.saveState(buffer);
		buffer.seekSet(0);
		ASSERT_EQ(s.restoreState(buffer), 1);
		render();
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		render();
	});
	threads.stopSound();
	engine.threads = nullptr;
	EXPECT_EQ(log.find("OpenAL error"), std::string::npos) << log;
	EXPECT_EQ(s.isPlaying(), 1);
}

/******************************************************************************\
*
* Occlusion
*
\******************************************************************************/

TEST_F(ALSoundTest, OcclusionFollowsTheWallsPropertyStepByStep) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	Property *property = occlusionProperty("wall_06", 0.6f);
	ASSERT_NE(property, nullptr);
	std::unique_ptr<WallObject> wall(new WallObject(BoundBox(vec3(-5.0f, -5.0f, -2.5f), vec3(5.0f, 5.0f, -1.5f)), property));
	engine.sound->setAdaptation(1.0f);
	engine.ifps = 0.02f;
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(10.0f);
	s.setLoop(1);
	s.setWorldTransform(translate(vec3(0.0f, 0.0f, -4.0f)));
	s.play();
	for(int i = 0; i < 29; i++) render();
	const ALSoundRenderer::SourceState *state = renderer()->getSoundSourceState(&s);
	ASSERT_NE(state, nullptr);
	EXPECT_NEAR(state->occlusion, 0.58f, 1e-4f);
	render();
	EXPECT_NEAR(state->occlusion, 0.6f, 1e-4f);
	render();
	EXPECT_NEAR(state->occlusion, 0.6f, 1e-4f) << "stays at the wall's value";
	EXPECT_NE(state->direct_filter, 0u);
	
	wall.reset();
	render();
	EXPECT_NEAR(state->occlusion, 0.58f, 1e-4f) << "falls by one step a render";
	render();
	EXPECT_NEAR(state->occlusion, 0.56f, 1e-4f);
	
	sound_occlusion.set(0);
	render();
	EXPECT_EQ(state->direct_filter, 0u) << "no direct filter without occlusion";
	EXPECT_NEAR(state->occlusion, 0.56f, 1e-4f) << "kept for when it comes back";
	sound_occlusion.set(1);
	
	// a source whose own switch is off is never occluded
	s.setOcclusion(0);
	wall.reset(new WallObject(BoundBox(vec3(-5.0f, -5.0f, -2.5f), vec3(5.0f, 5.0f, -1.5f)), property));
	render();
	EXPECT_EQ(state->direct_filter, 0u);
}

/******************************************************************************\
*
* Zone reverbs
*
\******************************************************************************/

namespace {

// a device of four effect slots: four pairs of effect and slot
class ALFourSlotsTest : public ALFixture {
	protected:
		void configure() override {
			writeFile(path("alsoft.conf"), "slots = 4\n");
			setenv("ALSOFT_CONF", path("alsoft.conf").c_str(), 1);
		}
};

} // namespace

TEST_F(ALFourSlotsTest, BusiestZonesTakeTheSlots) {
	typedef void (*GetEffectf)(ALuint, ALenum, ALfloat*);
	GetEffectf get = (GetEffectf)dlalGetProcAddress("alGetEffectf");
	ASSERT_NE(get, nullptr);
	ASSERT_EQ(renderer()->getNumEffectSlots(), 4);
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	// zones away from the listener, told apart by their decay times
	std::vector<std::unique_ptr<SoundReverb>> zones;
	const int sources_in[4] = { 3, 3, 1, 1 };
	std::vector<std::unique_ptr<SoundSource>> sources;
	for(int i = 0; i < 4; i++) {
		zones.emplace_back(new SoundReverb(vec3(2.0f)));
		zones.back()->setWorldTransform(translate(vec3(5.0f * (i + 1), 0.0f, 0.0f)));
		zones.back()->setDecayTime(1.0f + i);
		for(int j = 0; j < sources_in[i]; j++) {
			sources.emplace_back(new SoundSource(path("tone.wav").c_str(), 0));
			sources.back()->setMaxDistance(50.0f);
			sources.back()->setWorldTransform(translate(vec3(5.0f * (i + 1), 0.1f * j, 0.0f)));
			sources.back()->play();
		}
	}
	render();
	ASSERT_EQ(renderer()->getNumSoundSourceStates(), 8);
	for(int i = 0; i < 8; i++) EXPECT_NE(renderer()->getSoundSourceState(sources[i].get())->reverb, nullptr);
	auto decay = [&](int pair) {
		float value = 0.0f;
		get(renderer()->getEffectID(pair), 0x0006, &value);
		return value;
	};
	// A and B in the order of their addresses, then the first of C and D
	SoundReverb *a = zones[0].get(), *b = zones[1].get(), *c = zones[2].get(), *d = zones[3].get();
	float first = (a < b) ? 1.0f : 2.0f;
	EXPECT_EQ(decay(1), first);
	EXPECT_EQ(decay(2), 3.0f - first);
	EXPECT_EQ(decay(3), (c < d) ? 3.0f : 4.0f);
	EXPECT_EQ(ALExt::error(), 0);
}

namespace {

// a slot's output level (the library does not tell a slot's effect)
float slotGain(unsigned int slot) {
	typedef void (*GetSlotf)(ALuint, ALenum, ALfloat*);
	GetSlotf get = (GetSlotf)dlalGetProcAddress("alGetAuxiliaryEffectSlotf");
	float gain = -1.0f;
	if(get) get(slot, 0x0002, &gain);
	return gain;
}

} // namespace

/* A zone whose last voice has stopped keeps its slot while its tail rings,
 * its decay and delays (1.018 s, renders of 0.04 s), then the slot fades out
 * over 0.1 s.
 */
TEST_F(ALFourSlotsTest, ZoneKeepsItsSlotUntilItsDecayHasRunOut) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	SoundReverb zone(vec3(2.0f));
	zone.setWorldTransform(translate(vec3(5.0f, 0.0f, 0.0f)));
	zone.setDecayTime(1.0f);
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(50.0f);
	s.setWorldTransform(translate(vec3(5.0f, 0.0f, 0.0f)));
	s.play();
	render();
	unsigned int slot = renderer()->getEffectSlotID(1);
	ASSERT_EQ(slotGain(slot), 1.0f);
	s.stop();
	std::vector<float> gains;
	for(int i = 0; i < 30; i++) {
		render();
		gains.push_back(slotGain(slot));
	}
	for(int i = 0; i < 25; i++) EXPECT_EQ(gains[i], 1.0f) << i << ": rings on";
	EXPECT_NEAR(gains[25], 0.6f, 1e-4f) << "fades";
	EXPECT_NEAR(gains[26], 0.2f, 1e-4f);
	for(int i = 27; i < 30; i++) EXPECT_EQ(gains[i], 0.0f) << i;
	EXPECT_EQ(ALExt::error(), 0);
}

/* The listener's reverb rings on after the listener has left its zone, for
 * the zone's decay and delays (1.018 s, renders of 0.04 s), then fades out
 * over 0.1 s; back in a zone, it is whole again at once.
 */
TEST_F(ALSoundTest, ListenerReverbRingsOutAfterTheListenerLeaves) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	SoundReverb zone(vec3(4.0f));
	zone.setDecayTime(1.0f);
	SoundSource s(path("tone.wav").c_str(), 0);
	s.setMaxDistance(50.0f);
	s.play();
	render();
	unsigned int slot = renderer()->getEffectSlotID(0);
	ASSERT_EQ(slotGain(slot), 1.0f);
	player->setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
	std::vector<float> gains;
	for(int i = 0; i < 30; i++) {
		render();
		gains.push_back(slotGain(slot));
	}
	EXPECT_EQ(renderer()->getListenerScene().getNumReverbs(), 0);
	for(int i = 0; i < 25; i++) EXPECT_EQ(gains[i], 1.0f) << i << ": rings on";
	EXPECT_NEAR(gains[25], 0.6f, 1e-4f) << "fades";
	EXPECT_NEAR(gains[26], 0.2f, 1e-4f);
	for(int i = 27; i < 30; i++) EXPECT_EQ(gains[i], 0.0f) << i;
	player->setWorldTransform(translate(vec3(0.0f)));
	render();
	EXPECT_EQ(slotGain(slot), 1.0f);
	EXPECT_EQ(ALExt::error(), 0);
}

/* A zone that becomes the busiest keeps its slot, and so does the one it
 * passed: moving a ringing reverb to another slot would cut it.
 */
TEST_F(ALFourSlotsTest, ZonesKeepTheirSlotsWhenTheirCountsChange) {
	typedef void (*GetEffectf)(ALuint, ALenum, ALfloat*);
	GetEffectf get = (GetEffectf)dlalGetProcAddress("alGetEffectf");
	ASSERT_NE(get, nullptr);
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	// A with one source, B with two: B first; then A gets two more
	std::vector<std::unique_ptr<SoundReverb>> zones;
	std::vector<std::unique_ptr<SoundSource>> sources;
	auto add = [&](int zone) {
		sources.emplace_back(new SoundSource(path("tone.wav").c_str(), 0));
		sources.back()->setMaxDistance(50.0f);
		sources.back()->setWorldTransform(translate(vec3(5.0f * (zone + 1), 0.1f * sources.size(), 0.0f)));
		sources.back()->play();
	};
	for(int i = 0; i < 2; i++) {
		zones.emplace_back(new SoundReverb(vec3(2.0f)));
		zones.back()->setWorldTransform(translate(vec3(5.0f * (i + 1), 0.0f, 0.0f)));
		zones.back()->setDecayTime(1.0f + i);
	}
	add(0);
	add(1);
	add(1);
	auto decay = [&](int pair) {
		float value = 0.0f;
		get(renderer()->getEffectID(pair), 0x0006, &value);
		return value;
	};
	render();
	EXPECT_EQ(decay(1), 2.0f) << "B, the busiest";
	EXPECT_EQ(decay(2), 1.0f);
	add(0);
	add(0);
	render();
	EXPECT_EQ(decay(1), 2.0f) << "B keeps its slot";
	EXPECT_EQ(decay(2), 1.0f) << "and A its own";
	EXPECT_EQ(ALExt::error(), 0);
}

TEST_F(ALSoundTest, ShutdownClearsTheDeviceAndItsStrings) {
	EXPECT_EQ(ALExt::isInitialized(), 1);
	EXPECT_NE(ALExt::getVendor(), nullptr);
	EXPECT_EQ(ALExt::error(), 0) << "nothing pending, nothing logged";
	close();
	EXPECT_EQ(ALExt::isInitialized(), 0);
	EXPECT_EQ(ALExt::getVendor(), nullptr);
	EXPECT_EQ(ALExt::getExtensionsContext(), nullptr);
	EXPECT_EQ(ALExt::shutdown(), 1) << "a second shutdown is harmless";
	EXPECT_EQ(ALWrapper::isLoaded(), 0);
}

/* A world state restored over a world whose streamed source plays: the
 * renderer lets go of the stream before the source changes, while the sound
 * thread refills.
 */
TEST_F(ALSoundTest, WorldStateRestoresOverAPlayingStream) {
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(dir.c_str()), 0);
	writeFile(path("tone.wav"), wav(1, 8000, 3.0f));
	writeFile(path("w.cpp"), "int init() { return 1; }\n");
	writeFile(path("w.world"),
		"<world version=\"1.09\"><editor>\n"
		"<node type=\"SoundSource\" name=\"s\"><sample>tone.wav</sample><stream>1</stream><loop>1</loop>"
		"<max_distance>10</max_distance><state>0</state><time>0.5</time></node>\n"
		"</editor></world>\n");
	EngineThreads threads(1);
	engine.threads = &threads;
	threads.runSound();
	std::string log = logOf([&] {
		ASSERT_EQ(engine.world->loadWorld("w"), 1);
		// the world's load clears the editor, its player too
		engine.editor->setPlayer(player);
		for(int i = 0; i < 5; i++) render();
		EXPECT_EQ(renderer()->getNumSoundSourceStates(), 1);
		{
			File file;
			ASSERT_EQ(file.open(path("state").c_str(), "wb"), 1);
			ASSERT_EQ(engine.world->saveState(file), 1);
		}
		for(int round = 0; round < 20; round++) {
			for(int i = 0; i < 3; i++) render();
			File file;
			ASSERT_EQ(file.open(path("state").c_str(), "rb"), 1);
			ASSERT_EQ(engine.world->restoreState(file), 1);
			engine.editor->setPlayer(player);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		render();
		EXPECT_EQ(renderer()->getNumSoundSourceStates(), 1) << "the restored source plays again";
		engine.world->clear();
	});
	threads.stopSound();
	engine.threads = nullptr;
	EXPECT_EQ(chdir(cwd), 0);
	EXPECT_EQ(log.find("OpenAL error"), std::string::npos) << log;
}
