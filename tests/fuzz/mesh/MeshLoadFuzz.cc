// libFuzzer target for the ".mesh" reader: the input goes through a file and
// is read whole (load) and as headers only (info). A loaded mesh is then
// queried, so that its trees get built over whatever the file held.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "mesh/Mesh.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-%d.mesh", dir, (int)getpid());
	atexit(remove_input);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	Mesh mesh;
	if(mesh.load(path)) {
		for(int i = 0; i < mesh.getNumSurfaces(); i++) {
			vec3 point;
			vec4 plane;
			int triangle;
			mesh.getIntersection(vec3(-1.0f, -1.0f, -1.0f), vec3(1.0f, 1.0f, 1.0f), point, plane, triangle, i);
			Vector<Mesh::Triangle*, int> triangles;
			mesh.getCollision(mesh.getBoundBox(i), triangles, i);
			for(int j = 0; j < triangles.size(); j++) {
				if(triangles[j] < mesh.getTriangles(i) || triangles[j] >= mesh.getTriangles(i) + mesh.getNumTriangles(i)) abort();
			}
		}
		Vector<int, int> surfaces;
		mesh.getCollision(vec3(-1.0f, 0.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f), surfaces);
	} else if(mesh.getNumSurfaces() != 0) {
		abort();
	}
	Mesh header;
	if(header.info(path) == 0 && header.getNumSurfaces() != 0) abort();
	return 0;
}
