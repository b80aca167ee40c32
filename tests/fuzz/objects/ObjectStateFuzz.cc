// libFuzzer target for the object's part of saved states: the input is
// restored into a three-surface object, then what follows as its hierarchy
// record. A state that restores saves and restores to the same bytes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "ObjectFuzzCommon.h"
#include "base/Buffer.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	if(fuzz_object_init() == 0) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Buffer buffer;
	if(size) buffer.write(data, 1, (int)size);
	buffer.seekSet(0);
	FuzzObject *object = new FuzzObject();
	if(object->restoreState(buffer)) {
		object->restoreHierarchy(buffer);
		Buffer first;
		if(object->saveState(first) == 0) abort();
		FuzzObject *copy = new FuzzObject();
		first.seekSet(0);
		if(copy->restoreState(first) == 0) abort();
		Buffer second;
		copy->saveState(second);
		if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
		delete copy;
	}
	delete object;
	Node::clearID();
	return 0;
}
