// libFuzzer target for a grass object's saved state: a state that restores
// saves bytes that restore and save to the same bytes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "terrain/ObjectGrass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ObjectGrass grass;
	Buffer input;
	if(size) input.write(data, 1, (unsigned int)size);
	input.seekSet(0);
	if(grass.restoreState(input) == 0) return 0;
	Buffer first;
	grass.saveState(first);
	first.seekSet(0);
	ObjectGrass again;
	if(again.restoreState(first) == 0) abort();
	Buffer second;
	again.saveState(second);
	if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
	return 0;
}
