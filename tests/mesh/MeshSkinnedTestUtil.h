// Helpers of the skinned-mesh tests: hand-built meshes and ".smesh" bytes.

#ifndef VELMORA_TESTS_MESH_SKINNED_TEST_UTIL_H
#define VELMORA_TESTS_MESH_SKINNED_TEST_UTIL_H

#include "MeshTestUtil.h"
#include "base/Memory.h"
#include "mesh/MeshSkinned.h"

namespace meshtest {

// Builds skinned test data in two ways: directly in a mesh, or as a byte stream for a loader.
// Single frames and vertices are the pieces from which the chain of bones and the row of quads are
// assembled. The chain has to be added before the quads and with at least as many bones, because
// each quad refers to its bone by index. The byte stream follows a recipe whose defaults describe
// one small triangle on three bones, and a test changes single fields to bend it.
inline MeshSkinned::Frame frame(float x, float y, float z, float scale = 1.0f, const quat &rotation = quat()) {
	MeshSkinned::Frame f;
	f.position = vec4(x, y, z, scale);
	f.rotation = rotation;
	return f;
}

// Makes a vertex with one or two influences. A negative bone1 means there is no second one, since
// 0 is a valid bone index. The weights are stored as given, so the caller has to make them add up
// to one.
inline MeshSkinned::Vertex skinnedVertex(float x, float y, float z, int bone0, float w0, int bone1 = -1, float w1 = 0.0f) {
	MeshSkinned::Vertex v;
	v.position = vec3(x, y, z);
	v.normal = vec3(0.0f, 0.0f, 1.0f);
	// Texture coordinates repeat the bind x and y, so a test can read from a hit where it lay
	// before posing.
	v.texcoord = vec4(x, y, 0.0f, 0.0f);
	v.num_weights = (bone1 >= 0) ? 2 : 1;
	v.weights[0].bone = bone0;
	v.weights[0].weight = w0;
	if(bone1 >= 0) {
		v.weights[1].bone = bone1;
		v.weights[1].weight = w1;
	}
	return v;
}

// a chain of bones along x, one unit apart, with frames where bone 0 moves along y by the frame index
inline void buildChain(MeshSkinned &mesh, int num_bones, int num_frames) {
	for(int i = 0; i < num_bones; i++) mesh.addBone(("bone" + std::to_string(i)).c_str(), i - 1);
	for(int f = 0; f < num_frames; f++) {
		std::vector<MeshSkinned::Frame> frames(num_bones);
		// Frames are relative to the parent, so moving bone 0 carries the whole chain: in frame 2
		// bone 2 ends up at (2, 2, 0).
		for(int i = 0; i < num_bones; i++) frames[i] = frame(i == 0 ? 0.0f : 1.0f, i == 0 ? (float)f : 0.0f, 0.0f);
		mesh.addFrame(frames.data());
	}
}

// a quad in the z = 0 plane per bone, weighted to that bone, on one surface
inline void addQuads(MeshSkinned &mesh, const char *name, int num_bones) {
	std::vector<MeshSkinned::Vertex> v;
	for(int i = 0; i < num_bones; i++) {
		float x = (float)i;
		// A width of 0.9 leaves a gap of 0.1 between neighbours, so quads of different bones share
		// no corners. Three quads span x from 0 to 2.9.
		MeshSkinned::Vertex a = skinnedVertex(x, -0.5f, 0, i, 1), b = skinnedVertex(x + 0.9f, -0.5f, 0, i, 1);
		MeshSkinned::Vertex c = skinnedVertex(x + 0.9f, 0.5f, 0, i, 1), d = skinnedVertex(x, 0.5f, 0, i, 1);
		v.push_back(a); v.push_back(b); v.push_back(c);
		v.push_back(a); v.push_back(c); v.push_back(d);
	}
	mesh.addTriangleSurface(name, v.data(), (int)v.size(), 0);
}

// ".smesh" bytes with knobs for damage
struct SmeshRecipe {
	std::vector<std::pair<std::string, int>> bones = { { "root", -1 }, { "arm", 0 }, { "hand", 1 } };
	int num_frames = 1;
	std::string surface = "skin";
	int num_vertex = 3;
	int num_weights = 1;
	int weight_bone = 1;
	int weight_byte = 255;
	int n0 = 3;
	int n1 = 0;
	std::vector<int> indices = { 0, 1, 2 };
};

// Counts are written exactly as the recipe gives them, but the loops behind them stop at 100
// entries, or 8 for weights. A vertex count of 1000000 is therefore announced with only 100
// vertices following, and -1 becomes a huge unsigned count with none, without the test having to
// build a huge buffer.
inline Bytes smeshBytes(const SmeshRecipe &recipe) {
	Bytes b;
	put32(b, 0x3830736d);
	put32(b, (unsigned)recipe.bones.size());
	for(auto &bone : recipe.bones) { putString(b, bone.first); put32(b, (unsigned)bone.second); }
	put32(b, (unsigned)recipe.num_frames);
	for(int f = 0; f < recipe.num_frames && f < 100; f++) for(size_t i = 0; i < recipe.bones.size(); i++) {
		putf(b, i ? 1.0f : 0.0f); putf(b, 0); putf(b, 0); putf(b, 1);
		putf(b, 0); putf(b, 0); putf(b, 0); putf(b, 1);
	}
	put32(b, 1);
	putString(b, recipe.surface);
	put32(b, (unsigned)recipe.num_vertex);
	for(int i = 0; i < recipe.num_vertex && i < 100; i++) {
		// Vertices 0, 1 and 2 are (0, 0, 0), (1, 0, 0) and (0, 1, 0); further ones all fall on the
		// origin.
		putf(b, (float)(i == 1)); putf(b, (float)(i == 2)); putf(b, 0);
		put16(b, 32767); put16(b, 32767); put16(b, 65535);
		put8(b, (unsigned)recipe.num_weights);
		for(int k = 0; k < recipe.num_weights && k < 8; k++) { put16(b, (unsigned)recipe.weight_bone); put8(b, (unsigned)recipe.weight_byte); }
	}
	put32(b, (unsigned)recipe.n0);
	for(int i = 0; i < recipe.n0 && i < 100; i++) { putf(b, 0.5f); putf(b, 0.25f); }
	put32(b, (unsigned)recipe.n1);
	for(int i = 0; i < recipe.n1 && i < 100; i++) { putf(b, 0.5f); putf(b, 0.25f); }
	// The division rounds down while all the indices are still written, so four indices announce
	// one triangle and leave one index over.
	put32(b, (unsigned)recipe.indices.size() / 3);
	for(int i : recipe.indices) put16(b, (unsigned)i);
	return b;
}

} // namespace meshtest

#endif /* VELMORA_TESTS_MESH_SKINNED_TEST_UTIL_H */
