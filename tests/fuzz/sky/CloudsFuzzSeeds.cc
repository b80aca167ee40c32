// Writes seeds of the clouds state target with the engine's own writer: a
// fresh state, one grown for a few steps and one saved in mid-step.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "FuzzFiles.h"
#include "CloudsFuzzInput.h"
#include "base/Buffer.h"

static void seed(Clouds &clouds, const std::string &name) {
	Buffer buffer;
	if(clouds.saveState(buffer) == 0) exit(1);
	fuzz::write(name, buffer.getData(), (size_t)buffer.getSize());
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = std::string(argv[1]) + "/";
	Clouds clouds;
	if(fuzz_clouds::make(clouds) == 0) return 1;
	seed(clouds, out + "fresh.state");
	clouds.setHumidity(1.0f);
	clouds.setTransition(0.6f);
	for(int i = 0; i < 35; i++) clouds.update(0.02f);
	seed(clouds, out + "grown.state");
	for(int i = 0; i < 3; i++) clouds.update(0.02f);
	seed(clouds, out + "midstep.state");
	return 0;
}
