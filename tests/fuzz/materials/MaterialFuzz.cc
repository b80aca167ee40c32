// libFuzzer targets of the material readers. A library file that loads must
// write the same file again after a reload; a saved state is restored into
// a copy of a fixed material and what it set must save and restore alike.

#include "MaterialFuzzCommon.h"
#include "base/Buffer.h"

static std::string input, first, second;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("in.mat");
	first = fuzz::path("first.mat");
	second = fuzz::path("second.mat");
	atexit([]() { unlink(input.c_str()); unlink(first.c_str()); unlink(second.c_str()); });
	fuzz_material_base();
	return 0;
}

#ifdef VELMORA_FUZZ_MATERIAL_LIBRARY

// the materials of one library written as the manager writes them
static void write_library(MaterialManager *manager, const std::string &from, const std::string &to) {
	int library = manager->findLibrary(from.c_str());
	Xml xml("materials", "version=1.05");
	for(int i = 0; i < manager->getNumMaterials(library); i++) manager->getMaterial(library, i)->save(xml.addChild("material"));
	if(xml.save(to.c_str()) == 0) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(input, data, size);
	MaterialManager *saved = engine.material_manager;
	MaterialManager *manager = new MaterialManager();
	engine.material_manager = manager;
	if(manager->load(input.c_str())) {
		write_library(manager, input, first);
		delete manager;
		manager = new MaterialManager();
		engine.material_manager = manager;
		if(manager->load(first.c_str()) == 0) abort();
		write_library(manager, first, second);
		std::string a = fuzz::read(first), b = fuzz::read(second);
		if(a != b) fuzz::difference("saved libraries", a, b);
		// the shader walks and the caches over whatever loaded
		for(int i = 0; i < manager->getNumMaterials(0); i++) {
			Material *material = manager->getMaterial(0, i);
			for(int pass = 0; pass < 17; pass++) material->getShader(pass, 22 + (pass % 17));
			Vector<int, int> out;
			material->getTexturePass(4, out);
			Vector<short, short> shares;
			material->getParameterShares(shares);
		}
		manager->loadShaders();
	}
	delete manager;
	engine.material_manager = saved;
	return 0;
}

#endif

#ifdef VELMORA_FUZZ_MATERIAL_STATE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Material *base = fuzz_material_base();
	Material *copy = base->inherit();
	Buffer in;
	in.write(data, 1, (unsigned int)size);
	in.seekSet(0);
	if(copy->restoreState(in)) {
		Buffer a;
		copy->saveState(a);
		a.seekSet(0);
		Material *back = base->inherit();
		if(back->restoreState(a) == 0) abort();
		Buffer b;
		back->saveState(b);
		if(a.getSize() != b.getSize() || memcmp(a.getData(), b.getData(), a.getSize()) != 0) abort();
		delete back;
	}
	delete copy;
	return 0;
}

#endif
