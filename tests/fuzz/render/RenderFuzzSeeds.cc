// Writes the seeds of the render fuzz targets with the engine's own writers:
// saved-state blocks and settings files of the defaults and of changed
// settings, into OUT/fuzz_render_state/ and OUT/fuzz_render_settings/.

#include <stdio.h>
#include <string>
#include <sys/stat.h>

#include "RenderFuzzCommon.h"
#include "filesystem/File.h"

static void write_state(FuzzRender *render, const std::string &name) {
	File file;
	if(file.open(name.c_str(), "wb") == 0) return;
	render->saveState(file);
	file.close();
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = argv[1];
	std::string state = out + "/fuzz_render_state";
	std::string settings = out + "/fuzz_render_settings";
	mkdir(out.c_str(), 0755);
	mkdir(state.c_str(), 0755);
	mkdir(settings.c_str(), 0755);
	
	FuzzRender *render = fuzz_render();
	write_state(render, state + "/defaults.bin");
	render->save_settings((settings + "/defaults.xml").c_str());
	
	render->setEnabled(0);
	render->setLightDistance(500.0f);
	render->setImpostorCount(3);
	render->setAmbientColor(vec4(0.1f, 0.2f, 0.3f, 1.0f));
	vec3 coefficients[9];
	coefficients[0] = vec3(0.5f, 0.25f, 0.125f);
	render->setEnvironmentCoefficients(coefficients);
	render->setHDRCrossShafts(6);
	render->setHDRLensEnabled(1);
	render->setColorGamma(1.2f);
	render->setComposite("post_composite");
	render->setMaterials("post_a,post_b");
	write_state(render, state + "/changed.bin");
	render->save_settings((settings + "/changed.xml").c_str());
	return 0;
}
