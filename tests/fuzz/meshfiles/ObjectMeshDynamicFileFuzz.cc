// libFuzzer target for the dynamic mesh object made from a ".mesh" file: the
// input is the file. What loads keeps its indices below its vertex count and
// its surfaces inside the index list; it is queried, given normals,
// tangents and bounds, saved as a state and as a mesh file, and both are
// read back.

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../meshobjects/MeshObjectFuzzShared.h"
#include "base/Buffer.h"
#include "objects/ObjectMeshDynamic.h"

static std::string input;
static std::string output;

static void remove_files() {
	unlink(input.c_str());
	unlink(output.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	fuzz::startObjects();
	input = fuzz::path("dynamic.mesh");
	output = fuzz::path("dynamic-saved.mesh");
	atexit(remove_files);
	return 0;
}

static void dynamicFileCheck(const ObjectMeshDynamic &object) {
	int num_vertex = object.getNumVertex();
	int num_indices = object.getNumIndices();
	for(int i = 0; i < num_indices; i++) {
		if(object.getIndex(i) >= num_vertex) abort();
	}
	for(int s = 0; s < object.getNumSurfaces(); s++) {
		int begin = object.getSurfaceBegin(s);
		int end = object.getSurfaceEnd(s);
		if(begin < 0 || begin > end || end > num_indices) abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(input, data, size);
	ObjectMeshDynamic object;
	if(object.load(input.c_str()) == 0) {
		// a refused file leaves the object as it was: empty, one unnamed surface
		if(object.getNumVertex() || object.getNumIndices() || object.getNumSurfaces() != 1) abort();
		engine.editor->clearBuffers();
		return 0;
	}
	dynamicFileCheck(object);
	vec3 point, normal, velocity;
	vec4 plane, texcoord;
	int triangle;
	for(int s = 0; s < object.getNumSurfaces() && s < 4; s++) {
		object.getIntersection(vec3(0.1f, 0.2f, 10.0f), vec3(0.1f, 0.2f, -10.0f), s);
		object.getIntersection(vec3(0.1f, 0.2f, 10.0f), vec3(-0.1f, 0.3f, -10.0f), point, plane, triangle, s);
		object.getIntersection(vec3(10.0f, 0.2f, 0.1f), vec3(-10.0f, 0.2f, 0.1f), point, normal, texcoord, s);
		object.getNumTriangles(s);
		object.getBoundBox(s);
	}
	object.getRandomPoint(point, normal, velocity, 0);
	
	Buffer state;
	if(object.saveState(state) == 0) abort();
	state.seekSet(0);
	engine.editor->clearBuffers();
	ObjectMeshDynamic restored;
	if(restored.restoreState(state) == 0) abort();
	if(restored.getNumVertex() != object.getNumVertex() || restored.getNumIndices() != object.getNumIndices() || restored.getNumSurfaces() != object.getNumSurfaces()) abort();
	engine.editor->clearBuffers();
	
	if(object.save(output.c_str())) {
		ObjectMeshDynamic back;
		if(back.load(output.c_str())) {
			dynamicFileCheck(back);
			if(back.getNumSurfaces() != object.getNumSurfaces()) abort();
		}
	}
	object.updateNormals();
	object.updateTangents();
	object.updateIndices();
	object.updateBounds();
	return 0;
}
