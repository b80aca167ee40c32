// What the object fuzz targets and their seed writer share: the engine
// neighbours a mesh object needs (the do-nothing manager, the editor's
// shared-pointer tables) and a small skinned mesh file of three bones.

#ifndef VELMORA_TESTS_FUZZ_MESH_OBJECT_FUZZ_SHARED_H
#define VELMORA_TESTS_FUZZ_MESH_OBJECT_FUZZ_SHARED_H

#include <string>

#include "../FuzzFiles.h"
#include "engine/Engine.h"
#include "mesh/MeshSkinned.h"
#include "render/RenderManager.h"
#include "render/null/NULLRenderManager.h"
#include "world/editor/Editor.h"

namespace fuzz {

inline void startObjects() {
	render_manager_load_meshes.set(1);
	engine.render_manager = new NULLRenderManager();
	engine.editor = new Editor();
}

// the skinned mesh every skinned state names; written once per process
inline const std::string &skinnedMesh() {
	static std::string name;
	if(name.empty()) {
		name = path("object.smesh");
		MeshSkinned mesh;
		mesh.addBone("root", -1);
		mesh.addBone("arm", 0);
		mesh.addBone("hand", 1);
		for(int f = 0; f < 3; f++) {
			MeshSkinned::Frame frames[3];
			frames[0].position = vec4((float)f, 0.0f, 0.0f, 1.0f);
			frames[1].position = vec4(1.0f, 0.0f, 0.0f, 1.0f);
			frames[2].position = vec4(1.0f, 0.0f, 0.0f, 1.0f);
			mesh.addFrame(frames);
		}
		MeshSkinned::Vertex v[3];
		v[1].position = vec3(1.0f, 0.0f, 0.0f);
		v[2].position = vec3(0.0f, 1.0f, 0.0f);
		for(int i = 0; i < 3; i++) {
			v[i].normal = vec3(0.0f, 0.0f, 1.0f);
			v[i].num_weights = 1;
			v[i].weights[0].bone = i;
			v[i].weights[0].weight = 1.0f;
		}
		mesh.addTriangleSurface("body", v, 3, 0);
		if(mesh.save(name.c_str()) == 0) abort();
	}
	return name;
}

} // namespace fuzz

#endif /* VELMORA_TESTS_FUZZ_MESH_OBJECT_FUZZ_SHARED_H */
