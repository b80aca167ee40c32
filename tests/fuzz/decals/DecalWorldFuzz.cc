// libFuzzer target for a decal node's world-file element: the first byte
// picks the kind, the rest is parsed as the node's XML element and loaded.
// A node that loads saves and loads again with the same records.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "DecalFuzzCommon.h"
#include "base/Xml.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	if(fuzz_decal_init() == 0) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size == 0) return 0;
	std::string text((const char*)data + 1, size - 1);
	Xml xml;
	xml.parse(text.c_str());
	Decal *node = fuzz_decal_node(data[0]);
	if(node->loadWorld(&xml)) {
		Xml saved("node");
		if(node->saveWorld(&saved) == 0) abort();
		Decal *copy = fuzz_decal_node(data[0]);
		if(copy->loadWorld(&saved) == 0) abort();
		if(copy->getNumObjectDecals() != node->getNumObjectDecals()) abort();
		for(int i = 0; i < node->getNumObjectDecals(); i++) {
			if(copy->getObjectDecal(i)->getNumTriangles() != node->getObjectDecal(i)->getNumTriangles()) abort();
		}
		delete copy;
		node->release();
	}
	delete node;
	Node::clearID();
	return 0;
}
