// Writes the demo world's meshes from the mesh library's procedural
// surfaces. Run from the repository root:
//   build/release/bin/demo_meshes data/demo/meshes
// The files are committed; run it again only when a shape changes.

#include <stdio.h>

#include <string>

#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"

int main(int argc,char **argv) {
	if(argc != 2) {
		fprintf(stderr,"usage: %s FOLDER\n",argv[0]);
		return 1;
	}
	std::string folder = argv[1];
	struct Shape { const char *name; int kind; vec3 size; };
	const Shape shapes[] = {
		// a thin slab whose top is the ground plane once placed 0.1 down
		{ "floor.mesh", 0, vec3(16.0f,16.0f,0.2f) },
		{ "box.mesh", 0, vec3(1.5f,1.5f,1.5f) },
		{ "pillar.mesh", 0, vec3(0.6f,0.6f,3.0f) },
		{ "sphere.mesh", 1, vec3(1.0f) },
		{ "dodecahedron.mesh", 2, vec3(0.5f) },
		// the crates that fall and stack, and the door on its hinge
		{ "crate.mesh", 0, vec3(0.7f,0.7f,0.7f) },
		{ "door.mesh", 0, vec3(1.2f,0.12f,2.0f) },
	};
	for(const Shape &s : shapes) {
		Mesh mesh;
		if(s.kind == 0) MeshCreateBoxSurface(&mesh,s.size);
		else if(s.kind == 1) MeshCreateSphereSurface(&mesh,s.size.x,24,48);
		else MeshCreateDodecahedronSurface(&mesh,s.size.x);
		std::string path = folder + "/" + s.name;
		if(mesh.save(path.c_str()) == 0) {
			fprintf(stderr,"can't save \"%s\"\n",path.c_str());
			return 1;
		}
	}
	return 0;
}
