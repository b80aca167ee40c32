// libFuzzer target for the clouds' saved state: the input is restored into
// small clouds that then run a step; a state that restores saves and
// restores to the same bytes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "CloudsFuzzInput.h"
#include "base/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Buffer buffer;
	if(size) buffer.write(data, 1, (int)size);
	buffer.seekSet(0);
	Clouds clouds;
	if(fuzz_clouds::make(clouds) == 0) abort();
	clouds.setHumidity(1.0f);
	clouds.setTransition(1.0f);
	if(clouds.restoreState(buffer)) {
		Buffer first;
		if(clouds.saveState(first) == 0) abort();
		Clouds copy;
		fuzz_clouds::make(copy);
		first.seekSet(0);
		if(copy.restoreState(first) == 0) abort();
		Buffer second;
		copy.saveState(second);
		if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
		// whatever the restored words and sums, a step stays inside its arrays
		for(int i = 0; i < 7; i++) clouds.update(0.02f);
	}
	return 0;
}
