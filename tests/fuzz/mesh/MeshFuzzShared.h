// The small skinned mesh that the state target restores into and whose
// saved states seed it: three bones in a chain, four frames, one quad per bone.

#ifndef VELMORA_FUZZ_MESH_SHARED_H
#define VELMORA_FUZZ_MESH_SHARED_H

#include <string>

#include "mesh/MeshSkinned.h"

inline void fuzzBuildSkinned(MeshSkinned &mesh) {
	const int num_bones = 3;
	for(int i = 0; i < num_bones; i++) mesh.addBone(("bone" + std::to_string(i)).c_str(), i - 1);
	for(int f = 0; f < 4; f++) {
		MeshSkinned::Frame frames[num_bones];
		for(int i = 0; i < num_bones; i++) {
			frames[i].position = vec4(i ? 1.0f : 0.0f, i ? 0.0f : (float)f, 0.0f, 1.0f);
			frames[i].rotation = quat(0.0f, 0.0f, 1.0f, 10.0f * f * i);
		}
		mesh.addFrame(frames);
	}
	MeshSkinned::Vertex v[num_bones * 6];
	int n = 0;
	for(int i = 0; i < num_bones; i++) {
		float c[6][2] = { { 0, -0.5f }, { 0.9f, -0.5f }, { 0.9f, 0.5f }, { 0, -0.5f }, { 0.9f, 0.5f }, { 0, 0.5f } };
		for(int k = 0; k < 6; k++) {
			MeshSkinned::Vertex &x = v[n++];
			x.position = vec3(i + c[k][0], c[k][1], 0.0f);
			x.normal = vec3(0.0f, 0.0f, 1.0f);
			x.texcoord = vec4(c[k][0], c[k][1], 0.0f, 0.0f);
			x.num_weights = 2;
			x.weights[0].bone = i;
			x.weights[0].weight = 0.75f;
			x.weights[1].bone = (i + 1) % num_bones;
			x.weights[1].weight = 0.25f;
		}
	}
	mesh.addTriangleSurface("skin", v, n, 1);
	mesh.addInstance();
}

#endif /* VELMORA_FUZZ_MESH_SHARED_H */
