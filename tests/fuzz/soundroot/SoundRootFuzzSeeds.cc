// Writes the seeds of the sound-root fuzz targets with the engine's own
// writers: state records and settings files of the defaults and of changed
// settings, into OUT/fuzz_sound_state/ and OUT/fuzz_sound_settings/.

#include <stdio.h>
#include <string>
#include <sys/stat.h>

#include "SoundRootFuzzCommon.h"
#include "filesystem/File.h"

static void write_state(FuzzSound *sound, const std::string &name) {
	File file;
	if(file.open(name.c_str(), "wb") == 0) return;
	sound->saveState(file);
	file.close();
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = argv[1];
	std::string state = out + "/fuzz_sound_state";
	std::string settings = out + "/fuzz_sound_settings";
	mkdir(out.c_str(), 0755);
	mkdir(state.c_str(), 0755);
	mkdir(settings.c_str(), 0755);
	
	FuzzSound *sound = fuzz_sound();
	write_state(sound, state + "/defaults.bin");
	sound->save_settings((settings + "/defaults.xml").c_str());
	
	sound->setEnabled(0);
	sound->setScale(1.5f);
	sound->update(0.25f);
	sound->setVolume(0.5f);
	sound->setDoppler(2.0f);
	sound->setVelocity(400.0f);
	sound->setAdaptation(0.5f);
	write_state(sound, state + "/changed.bin");
	sound->save_settings((settings + "/changed.xml").c_str());
	return 0;
}
