// Writes seeds for the decal targets with the engine's own writers: each
// kind's saved state and hierarchy with records on the object, and each
// kind's world element.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "DecalFuzzCommon.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"

static void put(const std::string &path, unsigned char kind, const void *data, size_t size) {
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr) exit(1);
	fwrite(&kind, 1, 1, file);
	fwrite(data, 1, size, file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2 || fuzz_decal_init() == 0) return 1;
	std::string out = argv[1];
	for(unsigned char kind = 0; kind < 3; kind++) {
		FuzzDecalObject *object = new FuzzDecalObject();
		object->set_id(FUZZ_DECAL_OBJECT);
		Decal *node = fuzz_decal_node(kind);
		node->set_id(FUZZ_DECAL_PROJ);
		node->setMaterial("paint");
		node->setOffset(0.01f);
		node->setLifeTime(2.0f);
		fuzz_decal_record(node, object, kind);
		fuzz_decal_record(node, object, 2);
		Buffer state;
		node->saveState(state);
		node->saveHierarchy(state);
		put(out + "/fuzz_decal_state/kind" + std::to_string(kind), kind, state.getData(), state.getSize());
		Xml xml("node");
		node->saveWorld(&xml);
		StringStack text = xml.getSubTree();
		put(out + "/fuzz_decal_world/kind" + std::to_string(kind), kind, text.get(), text.size());
		delete node;
		delete object;
		Node::clearID();
	}
	return 0;
}
