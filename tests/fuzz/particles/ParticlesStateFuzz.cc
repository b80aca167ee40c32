// libFuzzer target for a particle system's saved state: a state that
// restores saves bytes that restore and save to the same bytes, and the
// system then steps without fault.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "render/null/NULLParticles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	NULLParticles particles;
	Buffer input;
	if(size) input.write(data, 1, (unsigned int)size);
	input.seekSet(0);
	if(particles.restoreState(input) == 0) return 0;
	Buffer first;
	particles.saveState(first);
	first.seekSet(0);
	// the flag now equals the saved one, so the schedule is kept
	if(particles.restoreState(first) == 0) abort();
	Buffer second;
	particles.saveState(second);
	if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
	// bounded work: a few short frames on a modest system
	if(particles.getNumParticles() <= 4096 && particles.getSpawnRate() <= 1e4f) {
		particles.setWarming(0);
		for(int i = 0; i < 2; i++) particles.update(vec3(0.0f, 0.0f, 0.0f), 0.05f);
	}
	return 0;
}
