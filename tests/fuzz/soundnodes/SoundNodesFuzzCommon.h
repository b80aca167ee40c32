// The world and a sound back end for the sound-node fuzz targets and their
// seed writer. Samples never open files: a name read from the input could
// name a device that blocks. Their length follows the name's length.

#ifndef VELMORA_FUZZ_SOUND_NODES_COMMON_H
#define VELMORA_FUZZ_SOUND_NODES_COMMON_H

#include <string.h>

#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "sound/Sample.h"
#include "sound/SoundManager.h"
#include "sound/null/NULLSound.h"
#include "world/editor/Editor.h"
#include "world/World.h"

class FuzzSampleStatic : public SampleStatic {
	public:
		explicit FuzzSampleStatic(const char *name) : length((float)(strlen(name) % 4)) { }
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return 0; }
		float length;
};

class FuzzSampleStream : public SampleStream {
	public:
		explicit FuzzSampleStream(const char *name) : length((float)(strlen(name) % 4)) { }
		void update() override { }
		float getLength() const override { return length; }
		int getMemoryUsage() const override { return 0; }
		float length;
};

class FuzzSoundManager : public SoundManager {
	public:
		SampleStatic *create_sample_static(const char *name) const override { return new FuzzSampleStatic(name); }
		SampleStream *create_sample_stream(const char *name) const override { return new FuzzSampleStream(name); }
	protected:
		Sound *create_sound() const override { return new NULLSound(); }
};

static inline void fuzz_sound_nodes_init() {
	if(engine.world) return;
	engine.property_manager = new PropertyManager();
	engine.visualizer = new Visualizer();
	engine.physics = new Physics();
	engine.sound_manager = new FuzzSoundManager();
	engine.sound = engine.sound_manager->createSound();
	engine.world = new World();
	engine.editor = new Editor();
}

#endif /* VELMORA_FUZZ_SOUND_NODES_COMMON_H */
