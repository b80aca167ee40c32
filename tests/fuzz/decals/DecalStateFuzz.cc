// libFuzzer target for a decal node's saved state and hierarchy record: the
// first byte picks the kind, the rest is restored into a node with id 3
// beside an object with id 1. A node that restores saves and restores to
// the same bytes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "DecalFuzzCommon.h"
#include "base/Buffer.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	if(fuzz_decal_init() == 0) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size == 0) return 0;
	FuzzDecalObject *object = new FuzzDecalObject();
	object->set_id(FUZZ_DECAL_OBJECT);
	Decal *node = fuzz_decal_node(data[0]);
	node->set_id(FUZZ_DECAL_PROJ);
	Buffer buffer;
	if(size > 1) buffer.write(data + 1, 1, (int)(size - 1));
	buffer.seekSet(0);
	if(node->restoreState(buffer)) {
		node->restoreHierarchy(buffer);
		Buffer first;
		if(node->saveState(first) == 0) abort();
		Decal *copy = fuzz_decal_node(data[0]);
		first.seekSet(0);
		if(copy->restoreState(first) == 0) abort();
		Buffer second;
		copy->saveState(second);
		if(first.getSize() != second.getSize() || memcmp(first.getData(), second.getData(), first.getSize()) != 0) abort();
		delete copy;
		// what the node took must draw and go with the object
		for(int i = 0; i < node->getNumObjectDecals(); i++) node->getObjectDecal(i)->updateTransform();
		node->release();
	}
	delete object;
	delete node;
	Node::clearID();
	return 0;
}
