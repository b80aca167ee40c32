// Writes saved states of per-object overrides into OUT: none, and one of
// every kind of record.

#include <sys/stat.h>

#include <string>

#include "MaterialFuzzCommon.h"
#include "filesystem/File.h"

// A file that can't be opened is skipped without a message, and main still returns 0.
static void write_state(Material *material, const std::string &name) {
	File file;
	if(file.open(name.c_str(), "wb") == 0) return;
	material->saveState(file);
	file.close();
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = argv[1];
	mkdir(out.c_str(), 0755);
	Material *base = fuzz_material_base();
	// The state target restores into a copy inherited from the same base, so the indices used
	// below mean the same there.
	Material *copy = base->inherit();
	write_state(copy, out + "/empty.bin");
	copy->setBlendFunc(5, 6);
	copy->setOrder(3);
	copy->setReflectionMask(7);
	copy->setAlphaTest(1);
	// Indices follow the order in fuzz_material_library; both values differ from the library's, 0
	// becoming 1 and 1 becoming 2.
	copy->setState(0, 1);
	copy->setState(1, 2);
	copy->setImageTextureName(0, "other.png");
	copy->setParameter(0, vec4(0.5f, 0.25f, 0.125f, 1.0f));
	copy->setParameterSlider(1, 0.75f);
	copy->setParameterExpression(2, "vec4(4, 3, 2, 1)");
	write_state(copy, out + "/every.bin");
	delete copy;
	return 0;
}
