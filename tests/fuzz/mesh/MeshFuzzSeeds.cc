// Writes seed files for the mesh fuzz targets with the engine's own writers:
// OUT/fuzz_mesh_load/ gets generated surfaces in the ".mesh" format.

#include <stdio.h>
#include <string>
#include <sys/stat.h>

#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = std::string(argv[1]) + "/fuzz_mesh_load";
	mkdir(argv[1], 0755);
	mkdir(out.c_str(), 0755);
	
	Mesh box;
	MeshCreateBoxSurface(&box, vec3(2.0f, 2.0f, 2.0f));
	box.save((out + "/box.mesh").c_str());
	
	Mesh mixed;
	MeshCreateDodecahedronSurface(&mixed, 1.0f);
	MeshCreateSphereSurface(&mixed, 1.0f, 3, 4);
	MeshCreateBoxSurface(&mixed, vec3(1.0f, 2.0f, 3.0f));
	mixed.save((out + "/mixed.mesh").c_str());
	
	Mesh empty;
	empty.save((out + "/empty.mesh").c_str());
	return 0;
}
