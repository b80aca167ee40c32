// Writes seed files for the mesh fuzz targets with the engine's own writers:
// ".mesh" files of generated surfaces, ".smesh" and ".sanim" files of a small
// skinned mesh, and saved states of its instance.

#include <stdio.h>
#include <string>
#include <sys/stat.h>

#include "base/Buffer.h"
#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"
#include "MeshFuzzShared.h"

// Makes one level only, so main creates OUT before the first call; a folder that already exists is
// simply reused.
static std::string folder(const char *out, const char *target) {
	std::string ret = std::string(out) + "/" + target;
	mkdir(ret.c_str(), 0755);
	return ret;
}

// The state is collected in memory first, then written in one go; if the file can't be opened,
// that seed is left out.
static void writeState(MeshSkinned &mesh, const std::string &name) {
	Buffer stream;
	mesh.saveState(stream);
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fwrite(stream.getData(), 1, (size_t)stream.getSize(), file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	mkdir(argv[1], 0755);
	
	std::string out = folder(argv[1], "fuzz_mesh_load");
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
	
	MeshSkinned skinned;
	fuzzBuildSkinned(skinned);
	// Both saves take the same mesh and differ only in the file name, whose extension tells the
	// formats apart.
	skinned.save((folder(argv[1], "fuzz_mesh_smesh") + "/chain.smesh").c_str());
	skinned.save((folder(argv[1], "fuzz_mesh_sanim") + "/chain.sanim").c_str());
	
	out = folder(argv[1], "fuzz_mesh_state");
	// Saved before any of the changes below, so this seed holds the instance as fuzzBuildSkinned
	// left it.
	writeState(skinned, out + "/bind.state");
	skinned.setNumLayers(2);
	skinned.setWeight(0.3f);
	// Frame 1.5 lies halfway between frames 1 and 2 of the four.
	skinned.setFrame(1.5f, 0, 3);
	// Layer 1 has to be selected first, as the next two calls name no layer; the weights 0.3 and
	// 0.7 add up to 1.
	skinned.setLayer(1);
	skinned.setWeight(0.7f);
	skinned.setFrame(2.0f);
	skinned.setNumBuffers(2);
	skinned.getBuffer(0, 1);
	// Bone 1 is the middle of the chain, with bone 0 as parent and bone 2 as child.
	skinned.setBoneTransform(1, translate(0.0f, 2.0f, 0.0f));
	writeState(skinned, out + "/layers.state");
	return 0;
}
