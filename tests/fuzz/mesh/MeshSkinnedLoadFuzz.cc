// libFuzzer target for the skinned-mesh readers, chosen at build time by the
// file name extension (VELMORA_FUZZ_EXTENSION): the input is loaded as a mesh
// (load), then as an animation (load_animation); a loaded mesh is posed and
// queried so that what the file held reaches the evaluation.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "mesh/MeshSkinned.h"

#ifndef VELMORA_FUZZ_EXTENSION
	#error "VELMORA_FUZZ_EXTENSION names the reader, for example \".smesh\""
#endif

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-%d%s", dir, (int)getpid(), VELMORA_FUZZ_EXTENSION);
	atexit(remove_input);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	MeshSkinned mesh;
	if(mesh.load(path)) {
		if(mesh.getNumInstances() != 1) abort();
		mesh.setFrame(1.5f);
		const BoundBox &box = mesh.getBoundBox();
		(void)box;
		for(int i = 0; i < mesh.getNumSurfaces(); i++) {
			mesh.getCoordinateVertexPositions(i);
			mesh.getBoneTransforms(i);
			vec3 point;
			vec4 plane;
			int triangle;
			mesh.getIntersection(vec3(-1.0f, -1.0f, -1.0f), vec3(1.0f, 1.0f, 1.0f), point, plane, triangle, i);
		}
		for(int i = 0; i < mesh.getNumBones(); i++) mesh.getBoneTransform(i);
	} else if(mesh.getNumBones() != 0 || mesh.getNumSurfaces() != 0 || mesh.getNumInstances() != 0) {
		abort();
	}
	MeshSkinned::Animation animation;
	if(mesh.load_animation(path, &animation) == 0 && (animation.bones.size() || animation.frames.size())) abort();
	return 0;
}
