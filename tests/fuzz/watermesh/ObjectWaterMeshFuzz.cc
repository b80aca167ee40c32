// libFuzzer targets of the water mesh object's readers: its saved state
// (fuzz_water_mesh_state) and its world element as XML text
// (fuzz_water_mesh_world). A mesh that loads is split off, bounded, saved
// and read again: the second reading must give the same counts.

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../FuzzFiles.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "mesh/MeshDynamic.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/RenderManager.h"
#include "render/null/NULLRenderManager.h"
#include "world/editor/Editor.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	render_manager_load_meshes.set(1);
	engine.render_manager = new NULLRenderManager();
	engine.editor = new Editor();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ObjectWaterMesh object;
	int loaded;
#ifdef VELMORA_FUZZ_WORLD
	std::string text((const char*)data, size);
	Xml xml;
	xml.parse(text.c_str());
	loaded = object.loadWorld(&xml);
#else
	Buffer stream;
	if(size) stream.write(data, 1, (unsigned int)size);
	stream.seekSet(0);
	loaded = object.restoreState(stream);
#endif
	if(loaded) {
		MeshDynamic *mesh = object.getMesh();
		int num_vertex = mesh->getNumVertex();
		int num_indices = mesh->getNumIndices();
		const unsigned short *indices = mesh->getIndices();
		for(int i = 0; i < num_indices; i++) {
			if(indices[i] >= num_vertex) abort();
		}
		engine.editor->clearBuffers();
		Buffer out;
		if(object.saveState(out) == 0) abort();
		out.seekSet(0);
		ObjectWaterMesh back;
		if(back.restoreState(out) == 0) abort();
		if(back.getMesh()->getNumVertex() != num_vertex || back.getMesh()->getNumIndices() != num_indices) abort();
		engine.editor->clearBuffers();
		Xml element("node");
		if(object.saveWorld(&element) == 0) abort();
		object.getMeshUnique(1);
		object.updateBounds();
		object.getHeight(vec3(1.0f, 2.0f, 3.0f));
	}
	engine.editor->clearBuffers();
	return 0;
}
