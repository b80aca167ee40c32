// The neighbours of the mesh objects for one test: a do-nothing render root
// whose instancing, transform feedback and buffer sizes a test sets, the
// render-resource manager of the do-nothing back end, the editor's shared
// pointer tables, and a scratch folder for mesh files (paths are used as
// names: no file system is mounted).

#ifndef VELMORA_TESTS_OBJECTS_OBJECT_MESH_FIXTURE_H
#define VELMORA_TESTS_OBJECTS_OBJECT_MESH_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "mesh/Mesh.h"
#include "mesh/MeshSkinned.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/RenderManager.h"
#include "render/null/NULLMesh.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "world/editor/Editor.h"
#include "world/Node.h"

namespace objects_test {

// a root with settable capabilities and real instance and bone buffers
class TestRender : public NULLRender {
	public:
		TestRender() : instance_rows(32 * 3), bone_rows(96 * 2) { }
		int getInstancing() const override { return instancing; }
		int getTransforming() const override { return transforming; }
		int getNumInstances() const override { return num_instances; }
		int getInstanceUpdate() const override { return instance_update; }
		vec4 *getInstanceTransforms() const override { return const_cast<vec4*>(instance_rows.data()); }
		int getNumBones() const override { return num_bones; }
		int getNumBoneInstances() const override { return num_bone_instances; }
		vec4 *getBoneTransforms() const override { return const_cast<vec4*>(bone_rows.data()); }
		// the device's largest texture when set
		int get_texture_width(int width) const override { return (max_texture > 0 && width > max_texture) ? max_texture : width; }
		int get_texture_height(int height) const override { return (max_texture > 0 && height > max_texture) ? max_texture : height; }
		int instancing = 0;
		int transforming = 0;
		int num_instances = 32;
		int instance_update = 0;
		int num_bones = 96;
		int num_bone_instances = 8;
		int max_texture = 0;
		std::vector<vec4> instance_rows;
		std::vector<vec4> bone_rows;
};

// live static meshes of the manager, and the draw calls they received
struct MeshCounts {
	int live = 0;
	std::vector<std::string> calls;
};
inline MeshCounts &meshCounts() {
	static MeshCounts counts;
	return counts;
}

class RecordingMesh : public NULLMesh {
	public:
		RecordingMesh() { meshCounts().live++; }
		~RecordingMesh() override { meshCounts().live--; }
		void bind() override { meshCounts().calls.push_back("bind"); }
		void enable() override { meshCounts().calls.push_back("enable"); }
		void disable() override { meshCounts().calls.push_back("disable"); }
		void unbind() override { meshCounts().calls.push_back("unbind"); }
		int renderSurface(int surface) override { record("surface",surface,1); return 2; }
		int renderSurface(int id,const BoundSphere&,int surface) override { record("light",surface,1); return 2; }
		int renderInstancedSurface(int num,int surface) override { record("instanced",surface,num); return 2 * num; }
		int renderInstancedSurface(int num,int id,const BoundSphere&,int surface) override { record("light instanced",surface,num); return 2; }
		void record(const char *what,int surface,int num) {
			meshCounts().calls.push_back(std::string(what) + " " + std::to_string(surface) + " x" + std::to_string(num));
		}
};

class TestManager : public NULLRenderManager {
	protected:
		Mesh *create_mesh() const override { return new RecordingMesh(); }
};

class ObjectMeshFixture : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.frame = 100;
			engine.world = nullptr;
			engine.game = nullptr;
			engine.app = nullptr;
			engine.filesystem = nullptr;
			engine.editor = new Editor();
			render = new TestRender();
			engine.render = render;
			meshCounts() = MeshCounts();
			render_manager_load_meshes.set(1);
			manager = new TestManager();
			engine.render_manager = manager;
			char name[] = "/tmp/velmora-meshobj-XXXXXX";
			const char *dir = mkdtemp(name);
			ASSERT_NE(dir,nullptr);
			folder = dir;
		}
		void TearDown() override {
			EXPECT_EQ(Node::getNumInstances(),0) << "a test left nodes alive";
			delete manager;
			delete render;
			render_manager_load_meshes.set(0);
			delete engine.editor;
			std::string cmd = "rm -rf '" + folder + "'";
			if(system(cmd.c_str()) != 0) { }
			engine = saved;
		}
		std::string path(const char *name) const { return folder + "/" + name; }
		
		// a static mesh of boxes named by the list, each one unit wide
		std::string writeMesh(const char *name,const std::vector<std::string> &surfaces) {
			Mesh mesh;
			for(size_t i = 0; i < surfaces.size(); i++) {
				std::vector<Mesh::Vertex> v;
				const vec3 p[4] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(0,1,0) };
				const int t[6] = { 0, 1, 2, 2, 3, 0 };
				for(int k = 0; k < 6; k++) {
					Mesh::Vertex vertex;
					vertex.position = p[t[k]] + vec3((float)i,0.0f,0.0f);
					vertex.normal = vec3(0.0f,0.0f,1.0f);
					vertex.texcoord = vec4(p[t[k]].x,p[t[k]].y,0.0f,0.0f);
					v.push_back(vertex);
				}
				mesh.addTriangleSurface(surfaces[i].c_str(),v.data(),(int)v.size(),0);
			}
			std::string p = path(name);
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		
		EngineRegistry saved;
		TestRender *render = nullptr;
		TestManager *manager = nullptr;
		std::string folder;
};

// records of a pass chain over the given objects' surfaces, linked in order
struct Chain {
	~Chain() { for(ObjectSurface *s : records) delete s; }
	ObjectSurface *add(Object *object,int surface,Material *material = nullptr) {
		ObjectSurface *s = new ObjectSurface(object,surface);
		s->type = (unsigned char)object->getType();
		s->surface = (unsigned short)surface;
		s->object = object;
		s->material = material;
		s->resource = object->getResource(surface);
		s->prev = records.empty() ? nullptr : records.back();
		s->next = nullptr;
		if(!records.empty()) records.back()->next = s;
		records.push_back(s);
		return s;
	}
	// draws the chain as the renderer's pass loop does; returns the counts
	template <class F> std::vector<int> draw(F f) {
		std::vector<int> counts;
		for(size_t i = 0; i < records.size();) {
			int n = f(records[i]);
			counts.push_back(n);
			i += (n > 0) ? n : 1;
		}
		return counts;
	}
	std::vector<ObjectSurface*> records;
};

} // namespace objects_test

#endif /* VELMORA_TESTS_OBJECTS_OBJECT_MESH_FIXTURE_H */
