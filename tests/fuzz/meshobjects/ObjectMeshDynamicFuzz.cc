// libFuzzer targets of the dynamic mesh object's readers: its saved state
// (fuzz_object_dynamic_state) and its world element as XML text
// (fuzz_object_dynamic_world). Geometry that loads is welded, given normals,
// tangents and bounds, queried, saved and read again: the second reading
// must give the same counts.

#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "MeshObjectFuzzShared.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectMeshDynamic.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	fuzz::startObjects();
	return 0;
}

static void exercise(ObjectMeshDynamic &object) {
	vec3 point, normal, velocity;
	vec4 plane, texcoord;
	int triangle;
	for(int s = 0; s < object.getNumSurfaces() && s < 4; s++) {
		object.getIntersection(vec3(0.1f, 0.2f, 10.0f), vec3(0.1f, 0.2f, -10.0f), point, plane, triangle, s);
		object.getIntersection(vec3(0.1f, 0.2f, 10.0f), vec3(0.1f, 0.2f, -10.0f), point, normal, texcoord, s);
		object.getNumTriangles(s);
	}
	object.getRandomPoint(point, normal, velocity, 0);
	object.updateNormals();
	object.updateTangents();
	object.updateIndices();
	object.updateBounds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ObjectMeshDynamic object;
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
		int num_vertex = object.getNumVertex();
		int num_indices = object.getNumIndices();
		int num_surfaces = object.getNumSurfaces();
		engine.editor->clearBuffers();
		Buffer out;
		if(object.saveState(out) == 0) abort();
		out.seekSet(0);
		ObjectMeshDynamic back;
		if(back.restoreState(out) == 0) abort();
		if(back.getNumVertex() != num_vertex || back.getNumIndices() != num_indices || back.getNumSurfaces() != num_surfaces) abort();
		engine.editor->clearBuffers();
		Xml element("node");
		if(object.saveWorld(&element) == 0) abort();
		exercise(object);
	}
	engine.editor->clearBuffers();
	return 0;
}
