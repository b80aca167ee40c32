// Writes the state records that seed fuzz_sound_nodes_state with the
// engine's own writers, each after its kind byte, into OUT/fuzz_sound_nodes_state/.

#include <stdio.h>
#include <string>
#include <sys/stat.h>

#include "SoundNodesFuzzCommon.h"
#include "base/Buffer.h"
#include "math/Transform.h"
#include "sound/AmbientSource.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

// The kind goes in front as a single byte because the fuzz target picks the object by data[0] % 3
// and restores from the bytes after it. A file that can't be opened is skipped without an error.
static void write_seed(const std::string &name, int kind, const Buffer &buffer) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fputc(kind, file);
	fwrite(buffer.getData(), 1, buffer.getSize(), file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = std::string(argv[1]) + "/fuzz_sound_nodes_state";
	mkdir(argv[1], 0755);
	mkdir(out.c_str(), 0755);
	// Comes before the sound objects so that the engine has its silent sound back end. Its samples
	// never open a file, so "abc.wav" needn't exist: the name's 7 characters give a length of 7 %
	// 4 = 3.
	fuzz_sound_nodes_init();
	
	SoundSource source("abc.wav", 1);
	source.setLoop(1);
	source.setPitch(2.0f);
	source.setMaxDistance(5.0f);
	source.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
	source.play();
	Buffer a;
	source.saveState(a);
	write_seed(out + "/source.bin", 0, a);
	
	SoundReverb reverb(vec3(4.0f, 5.0f, 6.0f));
	reverb.setThreshold(vec3(1.0f, 0.0f, 0.5f));
	reverb.setDecayTime(3.0f);
	Buffer b;
	reverb.saveState(b);
	write_seed(out + "/reverb.bin", 1, b);
	
	AmbientSource ambient("ab.wav", 0);
	ambient.setLoop(1);
	ambient.play();
	Buffer c;
	ambient.saveState(c);
	write_seed(out + "/ambient.bin", 2, c);
	return 0;
}
