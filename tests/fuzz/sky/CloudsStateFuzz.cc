// libFuzzer target for the clouds' saved state: the input is restored into
// small clouds that then run a step; a state that restores saves and
// restores to the same bytes. The clouds are made once (their tables take
// millions of draws) and reset from a fresh state before every input.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "CloudsFuzzInput.h"
#include "base/Buffer.h"

static Clouds *clouds;
static Clouds *copy;
static Buffer *fresh;

static void reset(Clouds *target) {
	fresh->seekSet(0);
	if(target->restoreState(*fresh) == 0) abort();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	clouds = new Clouds();
	copy = new Clouds();
	fresh = new Buffer();
	if(fuzz_clouds::make(*clouds) == 0 || fuzz_clouds::make(*copy) == 0) abort();
	clouds->setHumidity(1.0f);
	clouds->setTransition(1.0f);
	if(clouds->saveState(*fresh) == 0) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	reset(clouds);
	reset(copy);
	Buffer buffer;
	if(size) buffer.write(data, 1, (int)size);
	buffer.seekSet(0);
	if(clouds->restoreState(buffer)) {
		Buffer first;
		if(clouds->saveState(first) == 0) abort();
		first.seekSet(0);
		if(copy->restoreState(first) == 0) abort();
		Buffer second;
		copy->saveState(second);
		if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
		// whatever the restored words and sums, a step stays inside its arrays
		for(int i = 0; i < 7; i++) clouds->update(0.02f);
	}
	return 0;
}
