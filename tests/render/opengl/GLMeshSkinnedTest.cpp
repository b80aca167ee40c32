// Skinned meshes on the device through the recording double: the 48-byte
// layout, the draws of one and many instances and the rebuild after a lost
// context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "render/opengl/GLMeshSkinned.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

// Builds k right triangles three units apart along x, so no two share a corner and welding equal
// vertices cannot lower the count: triangle 1 has corners (3,0), (4,0) and (3,1), and k = 10 gives
// 30 vertices.
std::vector<MeshSkinned::Vertex> triangles(int k) {
	std::vector<MeshSkinned::Vertex> ret;
	for(int t = 0; t < k; t++) {
		for(int j = 0; j < 3; j++) {
			MeshSkinned::Vertex v;
			v.position = vec3((float)(t * 3 + (j == 1)),(float)(j == 2),0.0f);
			v.normal = vec3(0.0f,0.0f,1.0f);
			v.texcoord = vec4(v.position.x,v.position.y,0.0f,0.0f);
			ret.push_back(v);
		}
	}
	return ret;
}

class GLMeshSkinnedTest : public testing::Test {
	protected:
		void SetUp() override {
			// A lambda without captures converts to a plain function pointer, so it reaches the
			// recorder through FakeGL::current.
			glVertexAttrib1f = [](GLuint index,GLfloat value) { FakeGL::current->log("glVertexAttrib1f " + std::to_string(index) + " " + std::to_string((int)value)); };
			glDrawElementsInstanced = [](GLenum,GLsizei count,GLenum,const void*,GLsizei num) {
				FakeGL::current->log("glDrawElementsInstanced " + std::to_string(count) + " " + std::to_string(num));
			};
			// Both flags are static and outlive the fixture, so TearDown puts back what is saved
			// here.
			saved_initialized = GLMeshSkinned::initialized;
			saved_instanced = GLMeshSkinned::has_arb_draw_instanced;
			GLMeshSkinned::initialized = 1;
			GLMeshSkinned::has_arb_draw_instanced = 1;
			std::vector<MeshSkinned::Vertex> v = triangles(10);
			mesh.addTriangleSurface("body",v.data(),(int)v.size(),0);
		}
		void TearDown() override {
			GLMeshSkinned::initialized = saved_initialized;
			GLMeshSkinned::has_arb_draw_instanced = saved_instanced;
		}
		// Declared before the mesh, so it is destroyed after it and still takes any calls the
		// mesh's destructor makes.
		Recorder recorder;
		GLMeshSkinned mesh;
		int saved_initialized = 0;
		int saved_instanced = 0;
};

} // namespace

/*
 */
TEST_F(GLMeshSkinnedTest, LayoutAndDraws) {
	ASSERT_EQ(mesh.getNumVertex(0),30);
	mesh.bind();
	// Each entry reads index, size, type, normalized, stride, offset. Two floats, then five sets
	// of four half floats, take 8 bytes each: 6 * 8 = 48. The comparison also pins the order,
	// highest attribute first.
	EXPECT_EQ(recorder.gl.find("glVertexAttribPointer"),(std::vector<std::string>{
		"glVertexAttribPointer 5 4 5131 0 48 40",
		"glVertexAttribPointer 4 4 5131 0 48 32",
		"glVertexAttribPointer 3 4 5131 0 48 24",
		"glVertexAttribPointer 2 4 5131 0 48 16",
		"glVertexAttribPointer 1 4 5131 0 48 8",
		"glVertexAttribPointer 0 2 5126 0 48 0",
	}));
	// 2-byte indices and 48-byte vertices: 60 + 1440 = 1500 bytes.
	EXPECT_EQ(mesh.getMemoryUsage(),2 * 30 + 48 * 30);
	
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderSurface(0),10);
	EXPECT_EQ(mesh.renderSurface(7,0),10);
	std::vector<std::string> draws = recorder.gl.find("glDrawRangeElements");
	ASSERT_EQ(draws.size(),2u);
	EXPECT_EQ(draws[0],draws[1]);
	
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderInstancedSurface(4,0),40);
	EXPECT_EQ(recorder.gl.find("glDrawElementsInstanced"),(std::vector<std::string>{ "glDrawElementsInstanced 30 4" }));
	// Without the extension each instance gets its own draw, its number set beforehand in
	// attribute 6, the first index after the layout's 0 to 5. The returned count stays 4 * 10
	// triangles.
	GLMeshSkinned::has_arb_draw_instanced = 0;
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderInstancedSurface(4,0),40);
	EXPECT_EQ(recorder.gl.find("glVertexAttrib1f"),(std::vector<std::string>{ "glVertexAttrib1f 6 0", "glVertexAttrib1f 6 1", "glVertexAttrib1f 6 2", "glVertexAttrib1f 6 3" }));
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),4u);
	mesh.disable();
}

TEST_F(GLMeshSkinnedTest, DestroyThenBindRebuilds) {
	mesh.bind();
	recorder.gl.calls.clear();
	mesh.destroy();
	// The names died with their context, so neither destroy nor the next bind may delete them;
	// bind just generates two new buffers.
	EXPECT_TRUE(recorder.gl.calls.empty());
	mesh.bind();
	EXPECT_TRUE(recorder.gl.find("glDelete").empty());
	EXPECT_EQ(recorder.gl.find("glGenBuffers").size(),2u);
	mesh.disable();
}
