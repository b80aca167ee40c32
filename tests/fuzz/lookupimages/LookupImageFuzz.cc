// libFuzzer targets of what the engine makes of decoded images it reads by
// name from settings and worlds: the environment lighting projection
// (fuzz_render_environment_image), the colour correction volume
// (fuzz_render_color_image) and the clouds' density volume
// (fuzz_sky_density_image). The first input byte picks the image codec, the
// rest is the file; whatever loads is used as the frame would use it.

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "LookupImageFuzzShared.h"

#if defined(VELMORA_FUZZ_SKY)
	#include "engine/Engine.h"
	#include "game/PropertyManager.h"
	#include "objects/sky/Clouds.h"
	#include "objects/sky/ObjectSky.h"
	#include "render/materials/MaterialManager.h"
static ObjectSky *sky;
#else
	#include "../render/RenderFuzzCommon.h"
#endif

static std::string inputs[LOOKUP_NUM_CODECS];

static void remove_inputs() {
	for(int i = 0; i < LOOKUP_NUM_CODECS; i++) unlink(inputs[i].c_str());
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	for(int i = 0; i < LOOKUP_NUM_CODECS; i++) inputs[i] = fuzz::path((std::string("lookup.") + lookup_codecs[i]).c_str());
	atexit(remove_inputs);
#if defined(VELMORA_FUZZ_SKY)
	engine.material_manager = new MaterialManager();
	engine.property_manager = new PropertyManager();
	// the simulation is made once: its tables take millions of draws
	sky = new ObjectSky();
	ObjectSky::create_clouds();
#else
	fuzz_render();
#endif
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size < 1) return 0;
	const std::string &name = inputs[data[0] % LOOKUP_NUM_CODECS];
	fuzz::write(name, data + 1, size - 1);
#if defined(VELMORA_FUZZ_ENVIRONMENT)
	FuzzRender *render = fuzz_render();
	if(render->setEnvironmentTextureName(name.c_str()) == 0 && render->getEnvironmentTextureName()[0] != '\0') abort();
	render->getEnvironmentTexture();
	render->setEnvironmentTextureName(nullptr);
#elif defined(VELMORA_FUZZ_COLOR)
	FuzzRender *render = fuzz_render();
	if(render->setColorTextureName(name.c_str()) == 0 && render->getColorTextureName()[0] != '\0') abort();
	render->getColorTexture();
	render->setColorTextureName(nullptr);
#elif defined(VELMORA_FUZZ_SKY)
	if(sky->setDensityImageName(name.c_str()) == 0 && sky->getDensityImageName()[0] != '\0') abort();
	// the phase that reads the density, at a few offsets (a whole step of
	// the simulation takes a good part of a second)
	Clouds *clouds = ObjectSky::getClouds();
	static const vec3 offsets[3] = { vec3(0.0f, 0.0f, 0.0f), vec3(-0.37f, 2.61f, -3.0f), vec3(1e9f, -7.5e6f, 1e20f) };
	for(int i = 0; i < 3; i++) {
		clouds->setDensityOffset(offsets[i]);
		clouds->randomization();
	}
	sky->setDensityImageName("");
#else
	#error "define VELMORA_FUZZ_ENVIRONMENT, VELMORA_FUZZ_COLOR or VELMORA_FUZZ_SKY"
#endif
	return 0;
}
