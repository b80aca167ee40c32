// Writes seed files for the water mesh targets with the object's own
// writers: empty, a waved quad, and a reference to a writer.

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/RenderManager.h"
#include "render/null/NULLRenderManager.h"
#include "world/editor/Editor.h"

// The result of mkdir is ignored, so a folder left from an earlier run is used again. Only the
// last level is created, so main has to make OUT first.
static std::string folder(const char *out, const char *target) {
	std::string ret = std::string(out) + "/" + target;
	mkdir(ret.c_str(), 0755);
	return ret;
}

static void writeBytes(const std::string &name, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	if(size) fwrite(data, 1, size, file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	mkdir(argv[1], 0755);
	render_manager_load_meshes.set(1);
	engine.render_manager = new NULLRenderManager();
	engine.editor = new Editor();
	std::string states = folder(argv[1], "fuzz_water_mesh_state");
	std::string worlds = folder(argv[1], "fuzz_water_mesh_world");
	// Kind 0 saves the object as constructed, kind 1 fills it with a quad first. The number ends
	// the file names, as in state0 and state1.
	for(int kind = 0; kind < 2; kind++) {
		ObjectWaterMesh object;
		if(kind == 1) {
			Xml xml("node");
			Xml *v = xml.addChild("vertex");
			v->setIntArg("num_vertex", 4);
			// 14 numbers for each of the 4 vertices, 56 in all. The first three are the position:
			// (0,0,0), (1,0,0), (1,1,0), (0,1,0).
			v->setData("0 0 0 0 0 0 0 0 0 1 1 0 0 1 1 0 0 1 0 0 0 0 0 1 1 0 0 1 1 1 0 1 1 0 0 0 0 1 1 0 0 1 0 1 0 0 1 0 0 0 0 1 1 0 0 1");
			Xml *i = xml.addChild("indices");
			i->setIntArg("num_indices", 6);
			// Two triangles, 0 1 2 and 2 3 0, share the edge between vertices 0 and 2. Every index
			// stays below num_vertex, which the fuzz target checks after a load.
			i->setData("0 1 2 2 3 0");
			object.loadWorld(&xml);
			object.setWave0(vec4(1.0f, 0.5f, 2.0f, 0.1f));
		}
		// Clearing the editor's buffers before each of the object's saves makes it the first
		// holder, so its mesh is written out and not referred to.
		engine.editor->clearBuffers();
		Buffer stream;
		object.saveState(stream);
		writeBytes(states + "/state" + std::to_string(kind), stream.getData(), stream.getSize());
		engine.editor->clearBuffers();
		Xml xml("node");
		object.saveWorld(&xml);
		std::string text = xml.getSubTree().get();
		writeBytes(worlds + "/world" + std::to_string(kind), text.data(), text.size());
		// a second holder writes a reference to the first
		ObjectWaterMesh *clone = static_cast<ObjectWaterMesh*>(object.clone());
		// The buffers aren't cleared before the clone's saves: the reference depends on the
		// object's save just before.
		Buffer shared;
		clone->saveState(shared);
		writeBytes(states + "/shared" + std::to_string(kind), shared.getData(), shared.getSize());
		Xml reference("node");
		clone->saveWorld(&reference);
		text = reference.getSubTree().get();
		writeBytes(worlds + "/reference" + std::to_string(kind), text.data(), text.size());
		delete clone;
	}
	return 0;
}
