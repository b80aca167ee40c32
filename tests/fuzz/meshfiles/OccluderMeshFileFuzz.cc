// libFuzzer target for the mesh occluder made from a ".mesh" file: the input
// is the file. What loads must keep whole triangles over its own vertices;
// it is then drawn into an occlusion buffer from two cameras as the renderer
// does, its bounds are tested against it, and it is saved as a mesh file and
// loaded again.

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../FuzzFiles.h"
#include "math/BoundBox.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "world/nodes/WorldOccluderMesh.h"

static std::string input;
static std::string output;

static void remove_files() {
	unlink(input.c_str());
	unlink(output.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("occluder.mesh");
	output = fuzz::path("occluder-saved.mesh");
	atexit(remove_files);
	return 0;
}

static void draw(const WorldOccluderMesh &occluder, const vec3 &eye) {
	Occluder buffer(perspective(60.0f, 2.0f, 0.1f, 1000.0f), lookAt(eye, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
	mat4 transform;
	transform.setTranslate(vec3(0.25f, -0.5f, 0.0f));
	buffer.setTransform(transform);
	buffer.addOccluder(occluder.getVertex(), occluder.getNumVertex(), occluder.getIndices(), occluder.getNumIndices());
	buffer.setTransform(mat4_identity);
	buffer.inside(occluder.getBoundBox());
	buffer.insideAll(occluder.getBoundSphere());
	buffer.inside(BoundBox(vec3(-0.5f), vec3(0.5f)));
}

static int occluderFinite(const WorldOccluderMesh &occluder) {
	for(int i = 0; i < occluder.getNumVertex(); i++) {
		const vec3 &v = occluder.getVertex()[i];
		if(!(v.x - v.x == 0.0f && v.y - v.y == 0.0f && v.z - v.z == 0.0f)) return 0;
	}
	return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(input, data, size);
	WorldOccluderMesh occluder;
	if(occluder.load(input.c_str()) == 0) {
		if(occluder.getNumVertex() || occluder.getNumIndices()) abort();
		return 0;
	}
	if(WorldOccluderMesh::check_geometry("fuzz", occluder.getNumVertex(), occluder.getIndices(), occluder.getNumIndices()) == 0) abort();
	draw(occluder, vec3(3.0f, -4.0f, 2.0f));
	draw(occluder, vec3(0.0f, 0.0f, 0.05f));
	if(occluder.save(output.c_str())) {
		WorldOccluderMesh back;
		// positions that are not numbers are never welded, so they may
		// come back as more vertices than an occluder takes
		if(back.load(output.c_str()) == 0 && occluderFinite(occluder)) abort();
		if(WorldOccluderMesh::check_geometry("fuzz", back.getNumVertex(), back.getIndices(), back.getNumIndices()) == 0) abort();
	}
	return 0;
}
