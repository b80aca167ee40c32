// The OpenAL back end on the real library: a fixture with the world, a
// listener player and the OpenAL manager on the driver the test names, and
// WAVE files of tones made on the spot.

#ifndef VELMORA_TESTS_SOUND_AL_TEST_UTIL_H
#define VELMORA_TESTS_SOUND_AL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "common/PropertyLibrary.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "render/materials/Material.h"
#include "players/Player.h"
#include "sound/Sound.h"
#include "sound/SoundSource.h"
#include "sound/openal/ALSound.h"
#include "sound/openal/ALSoundManager.h"
#include "sound/openal/ALSoundRenderer.h"
#include "sound/openal/ALWrapper.h"
#include "world/WorldFixture.h"

namespace altest {

// 16-bit PCM: a sine of the given pitch at half scale on every channel, or silence at pitch 0
inline std::string wav(int channels, int frequency, float seconds, float pitch = 440.0f) {
	std::string b;
	auto put32 = [&](unsigned v) { for(int i = 0; i < 4; i++) b.push_back((char)((v >> (8 * i)) & 0xff)); };
	auto put16 = [&](unsigned v) { for(int i = 0; i < 2; i++) b.push_back((char)((v >> (8 * i)) & 0xff)); };
	unsigned frames = (unsigned)(seconds * (float)frequency);
	unsigned bytes = frames * (unsigned)channels * 2;
	b += "RIFF";
	put32(36 + bytes);
	b += "WAVEfmt ";
	put32(16);
	put16(1);
	put16((unsigned)channels);
	put32((unsigned)frequency);
	put32((unsigned)(frequency * channels * 2));
	put16((unsigned)(channels * 2));
	put16(16);
	b += "data";
	put32(bytes);
	for(unsigned f = 0; f < frames; f++) {
		short v = (short)(16000.0 * sin(2.0 * M_PI * pitch * f / frequency));
		for(int c = 0; c < channels; c++) put16((unsigned short)v);
	}
	return b;
}

inline void writeFile(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

/* A wall: one box surface with a property, that segments hit.
 */
class WallObject : public Object {
	public:
		WallObject(const BoundBox &box, Property *property) : Object(OBJECT_MESH), box(box), sphere(box), property(property) {
			update_world_position();
		}
		int isWorldBounds() const override { return 0; }
		using Object::getBoundBox;
		using Object::getBoundSphere;
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		int getNumSurfaces() const override { return 1; }
		int isEnabled(int) const override { return 1; }
		int getIntersection(int) const override { return 1; }
		int getIntersectionMask(int) const override { return 1; }
		Property *getProperty(int) const override { return property; }
		Material *getMaterial(int) const override { return const_cast<Material*>(&material); }
		int getIntersection(const vec3 &p0, const vec3 &p1, int) const override {
			vec3 point;
			return hit(p0, p1, point);
		}
		int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle, int) const override {
			if(hit(p0, p1, point) == 0) return 0;
			plane = vec4(0.0f, 0.0f, 1.0f, -point.z);
			triangle = 0;
			return 1;
		}
		int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord, int) const override {
			if(hit(p0, p1, point) == 0) return 0;
			normal = vec3(0.0f, 0.0f, 1.0f);
			texcoord = vec4(0.0f);
			return 1;
		}
		// the segment's entry into the box (in world space: the wall is not moved)
		int hit(const vec3 &p0, const vec3 &p1, vec3 &point) const {
			float t0 = 0.0f, t1 = 1.0f;
			for(int i = 0; i < 3; i++) {
				float a = p0[i], d = p1[i] - a, lo = box.getMin()[i], hi = box.getMax()[i];
				if(d == 0.0f) {
					if(a < lo || a > hi) return 0;
					continue;
				}
				float ta = (lo - a) / d, tb = (hi - a) / d;
				if(ta > tb) std::swap(ta, tb);
				t0 = std::max(t0, ta);
				t1 = std::min(t1, tb);
				if(t0 > t1) return 0;
			}
			point = p0 + (p1 - p0) * t0;
			return 1;
		}
		BoundBox box;
		BoundSphere sphere;
		Property *property;
		Material material;
};

// a property whose "occlusion" parameter has the value
inline Property *occlusionProperty(const char *name, float value) {
	std::string text = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n<property name=\"";
	text += name;
	text += "\"><parameter name=\"occlusion\" type=\"float\">" + std::to_string(value) + "</parameter></property>\n</properties>\n";
	if(loadPropertyLibrary(text) == 0) return nullptr;
	return engine.property_manager->findProperty(name);
}

class ALFixture : public world_test::WorldFixture {
	protected:
		// the driver before the library is first opened in this process
		virtual const char *driver() const { return "null"; }
		// the driver's configuration, written before the library opens
		virtual void configure() { }
		void SetUp() override {
			setenv("ALSOFT_DRIVERS", driver(), 1);
			WorldFixture::SetUp();
			char pattern[] = "/tmp/velmora-al-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			dir = pattern;
			configure();
			open();
		}
		// the manager, the root and the listener at the origin facing -z
		void open() {
			manager = new ALSoundManager();
			engine.sound_manager = manager;
			ASSERT_EQ(manager->isOpenAL(), 1);
			engine.sound = manager->createSound();
			player = new Player();
			engine.editor->setPlayer(player);
			engine.ftime = 0.04f;
			engine.ifps = 0.02f;
		}
		// closes the device; the sources must be gone
		void close() {
			if(engine.editor) engine.editor->setPlayer(nullptr);
			delete player;
			player = nullptr;
			engine.world->clear();
			delete engine.sound;
			engine.sound = nullptr;
			delete manager;
			manager = nullptr;
			engine.sound_manager = nullptr;
		}
		void TearDown() override {
			close();
			std::string command = "rm -rf '" + dir + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << dir;
			WorldFixture::TearDown();
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		ALSound *sound() const { return static_cast<ALSound*>(engine.sound); }
		ALSoundRenderer *renderer() const { return static_cast<ALSoundRenderer*>(engine.sound->getRenderer()); }
		// one frame: the clock, the node updates (the world's update gives
		// them to the sound sources in view), then the renderer
		void render() {
			engine.frame++;
			engine.sound->update(engine.ftime);
			spatial()->update();
			Vector<SoundSource*> sources;
			engine.sound->get_sound_sources(sources);
			for(int i = 0; i < sources.size(); i++) sources[i]->update(engine.ifps);
			engine.sound->renderWorld();
		}
		ALSoundManager *manager = nullptr;
		Player *player = nullptr;
		std::string dir;
};

} // namespace altest

#endif /* VELMORA_TESTS_SOUND_AL_TEST_UTIL_H */
