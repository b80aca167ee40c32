// Writes seed files for the mesh object fuzz targets with the objects' own
// writers: states and world elements of dynamic meshes (empty, named
// surfaces, a reference), and of skinned objects playing, looping and with
// layers.

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "MeshObjectFuzzShared.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"

// Creates only the last level of the path, so main makes the output folder first. An existing
// folder is fine, since the mkdir result is ignored.
static std::string folder(const char *out, const char *target) {
	std::string ret = std::string(out) + "/" + target;
	mkdir(ret.c_str(), 0755);
	return ret;
}

// A file that cannot be opened is skipped without a message, and size 0 leaves an empty file.
static void writeBytes(const std::string &name, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	if(size) fwrite(data, 1, size, file);
	fclose(file);
}

// Drops the first skip bytes. The skip must not exceed the stream's size, because the difference
// is cast to an unsigned size.
static void writeState(const std::string &name, const Buffer &stream, int skip) {
	writeBytes(name, stream.getData() + skip, (size_t)(stream.getSize() - skip));
}

static void writeXml(const std::string &name, const Xml &xml) {
	std::string text = xml.getSubTree().get();
	writeBytes(name, text.data(), text.size());
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	mkdir(argv[1], 0755);
	fuzz::startObjects();
	
	std::string states = folder(argv[1], "fuzz_object_dynamic_state");
	std::string worlds = folder(argv[1], "fuzz_object_dynamic_world");
	// Kind 0 stays empty, kind 1 holds two quads, and kind 2 adds named surfaces and a third quad.
	for(int kind = 0; kind < 3; kind++) {
		ObjectMeshDynamic object;
		if(kind > 0) {
			object.addQuads(2);
			for(int i = 0; i < 8; i++) {
				// The low two bits give the column and the rest the row, so vertex 6 lands at (2,
				// 1).
				object.addVertex(vec3((float)(i & 3), (float)(i >> 2), 0.0f));
				object.addNormal(vec3(0.0f, 0.0f, 1.0f));
				object.addTexCoord(vec4((float)(i & 3), (float)(i >> 2), 0.0f, 0.0f));
			}
			object.updateTangents();
			if(kind == 2) {
				object.addSurface("first");
				object.addQuads(1);
				object.addSurface("second");
			}
		}
		// The shared-pointer tables are emptied before each full save, so that the object is
		// written out whole and not as a reference to an earlier save.
		engine.editor->clearBuffers();
		Buffer stream;
		object.saveState(stream);
		writeState(states + "/state" + std::to_string(kind), stream, 0);
		engine.editor->clearBuffers();
		Xml xml("node");
		object.saveWorld(&xml);
		writeXml(worlds + "/world" + std::to_string(kind), xml);
		// a second holder writes a reference to the first
		ObjectMeshDynamic *clone = static_cast<ObjectMeshDynamic*>(object.clone());
		// The tables are deliberately not cleared here: the entry left by the original's save is
		// what turns the clone's output into a reference.
		Buffer shared;
		clone->saveState(shared);
		writeState(states + "/shared" + std::to_string(kind), shared, 0);
		Xml reference("node");
		clone->saveWorld(&reference);
		writeXml(worlds + "/reference" + std::to_string(kind), reference);
		delete clone;
	}
	
	states = folder(argv[1], "fuzz_object_skinned_state");
	worlds = folder(argv[1], "fuzz_object_skinned_world");
	const std::string &mesh = fuzz::skinnedMesh();
	for(int kind = 0; kind < 3; kind++) {
		ObjectMeshSkinned object(mesh.c_str());
		if(kind > 0) {
			object.play();
			object.setLoop(1);
			object.setSpeed(-2.0f);
			object.setTime(0.5f);
		}
		if(kind == 2) {
			object.setNumLayers(2);
			object.addBuffer();
			object.getBuffer(0, -1);
			object.setBoneTransform(1, mat4_identity);
		}
		Buffer stream;
		object.saveState(stream);
		// the target supplies the mesh name
		writeState(states + "/state" + std::to_string(kind), stream, 4 + (int)mesh.size() + 1);
		Xml xml("node");
		object.saveWorld(&xml);
		// The mesh element can stay in this seed, because the world target replaces it before
		// loading.
		writeXml(worlds + "/world" + std::to_string(kind), xml);
	}
	return 0;
}
