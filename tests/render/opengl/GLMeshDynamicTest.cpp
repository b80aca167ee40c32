// Dynamic meshes on the device through the recording double: whole uploads,
// the streaming rings with their growth and wrap, attribute pointers of the
// declared format and the instancing loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "render/opengl/GLMeshDynamic.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

// The tests run a mesh without a GL context and read its behaviour from the logged calls. A test
// binds the mesh, fills it with a chosen number of bytes and indices, empties the log, then
// flushes or draws and compares offsets, sizes and access bits. Contents do not matter, only
// amounts. With this one-float format a vertex takes 4 bytes, so 1000 bytes are 250 vertices; an
// index takes 2.
const MeshDynamic::Attribute one_float[] = { { 0, MeshDynamic::TYPE_FLOAT, 1, 0 } };

// The offsets leave no gaps: 12 bytes of floats, 4 of halves and 4 of bytes make a vertex of 20.
const MeshDynamic::Attribute three[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 0 },
	{ 12, MeshDynamic::TYPE_HALF, 2, 0 },
	{ 16, MeshDynamic::TYPE_UCHAR, 4, 0 },
};

class GLMeshDynamicTest : public testing::Test {
	protected:
		// The recorder is a member and exists before this runs, so these replacements are put over
		// its own. The two flags are static and shared by every mesh, which is why TearDown puts
		// the former values back, also after a test that changes one itself.
		void SetUp() override {
			glVertexAttrib1f = [](GLuint index,GLfloat value) { FakeGL::current->log("glVertexAttrib1f " + std::to_string(index) + " " + std::to_string((int)value)); };
			glDisableVertexAttribArray = [](GLuint) { };
			glDrawElementsInstanced = [](GLenum,GLsizei,GLenum,const void*,GLsizei) { FakeGL::current->log("glDrawElementsInstanced"); };
			saved_initialized = GLMeshDynamic::initialized;
			saved_instanced = GLMeshDynamic::has_arb_draw_instanced;
			GLMeshDynamic::initialized = 1;
			GLMeshDynamic::has_arb_draw_instanced = 1;
		}
		void TearDown() override {
			GLMeshDynamic::initialized = saved_initialized;
			GLMeshDynamic::has_arb_draw_instanced = saved_instanced;
		}
		// vertex bytes and indices of the given sizes
		void fill(MeshDynamic &mesh,int bytes,int indices) {
			// Both arrays are emptied first, so a second fill replaces the amounts instead of
			// adding to them. The byte count should be a multiple of the vertex size, as the
			// division drops a remainder.
			mesh.clearVertex();
			mesh.clearIndices();
			mesh.addVertexArray(bytes / mesh.getVertexSize());
			unsigned short *p = mesh.addIndicesArray(indices);
			for(int i = 0; i < indices; i++) p[i] = 0;
		}
		// Empties the whole log, not just the map calls, so each round of a loop sees its own
		// uploads alone.
		std::vector<std::string> maps() {
			std::vector<std::string> ret = recorder.gl.find("glMapBufferRange");
			recorder.gl.calls.clear();
			return ret;
		}
		static std::string map(GLenum target,int offset,int length,int access) {
			return "glMapBufferRange " + std::to_string(target) + " " + std::to_string(offset) + " " + std::to_string(length) + " " + std::to_string(access);
		}
		Recorder recorder;
		int saved_initialized = 0;
		int saved_instanced = 0;
};

} // namespace

/*
 */
TEST_F(GLMeshDynamicTest, StreamedUploadsMoveAlongTheRing) {
	GLMeshDynamic mesh(MeshDynamic::MODE_DYNAMIC,one_float,1);
	mesh.bind();
	fill(mesh,1000,300);
	recorder.gl.calls.clear();
	// The data is filled once, yet each flush uploads it again at the next place. The rings hold
	// four uploads, so the vertex offsets run 0, 1000, 2000, 3000 and the fifth wraps to 0. Access
	// 0x22 is write and unsynchronized, which suits bytes not yet used in this round. The wrap
	// uses 0xA, write and invalidate buffer, so the driver need not wait for draws still reading
	// the old contents.
	for(int i = 0; i < 5; i++) {
		mesh.flushSurface();
		int wrap = (i == 4);
		int access = (wrap) ? 0xA : 0x22;
		int offset = (wrap) ? 0 : i;
		std::vector<std::string> got = maps();
		EXPECT_EQ(got,(std::vector<std::string>{ map(GL_ARRAY_BUFFER,offset * 1000,1000,access), map(GL_ELEMENT_ARRAY_BUFFER,offset * 600,600,access) })) << i;
	}
	EXPECT_EQ(mesh.getMemoryUsage(),4000 + 2 * 1200);
	
	// an upload of more than half the ring grows it to four times its size
	fill(mesh,2500,300);
	// 2500 is more than half of 4000, so the vertex ring becomes 4 * 2500 = 10000 bytes and
	// writing starts again at offset 0.
	mesh.flushSurface();
	EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ARRAY_BUFFER)),(std::vector<std::string>{ "glBufferData " + std::to_string(GL_ARRAY_BUFFER) + " 10000 " + std::to_string(GL_STREAM_DRAW) }));
	EXPECT_EQ(recorder.gl.find("glMapBufferRange " + std::to_string(GL_ARRAY_BUFFER))[0],map(GL_ARRAY_BUFFER,0,2500,0x22));
}

TEST_F(GLMeshDynamicTest, WholeUploadsAndEmptyMeshes) {
	GLMeshDynamic mesh(MeshDynamic::MODE_STATIC,one_float,1);
	mesh.bind();
	// nothing to draw: no upload either
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderSurface(),0);
	EXPECT_TRUE(recorder.gl.calls.empty());
	
	fill(mesh,640,96);
	// Drawing uploads by itself, without a flush before it. The result counts triangles, 96 / 3 =
	// 32, and a static mesh takes exactly its data, 640 + 96 * 2 bytes, with no room for a ring.
	EXPECT_EQ(mesh.renderSurface(),32);
	EXPECT_EQ(mesh.getMemoryUsage(),640 + 192);
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),1u);
}

TEST_F(GLMeshDynamicTest, PointersFollowTheFormat) {
	// Without the extension the instances are drawn one by one; TearDown restores the flag.
	GLMeshDynamic::has_arb_draw_instanced = 0;
	GLMeshDynamic mesh(MeshDynamic::MODE_STATIC,three,3);
	ASSERT_EQ(mesh.getVertexSize(),20);
	mesh.bind();
	fill(mesh,20 * 4,6);
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderInstancedSurface(0,6,2),4);
	// The pointers are set from the last attribute to the first. The fields are index, components,
	// type, normalized, stride and offset; only the bytes are normalized, so 255 reads as 1.0 in
	// the shader.
	EXPECT_EQ(recorder.gl.find("glVertexAttribPointer"),(std::vector<std::string>{
		"glVertexAttribPointer 2 4 5121 1 20 16",
		"glVertexAttribPointer 1 2 5131 0 20 12",
		"glVertexAttribPointer 0 3 5126 0 20 0",
	}));
	// The instance number goes into the attribute after the three declared ones, set to 0 and then
	// 1 before the two draws. With 2 triangles in each, the call returns 4.
	EXPECT_EQ(recorder.gl.find("glVertexAttrib1f"),(std::vector<std::string>{ "glVertexAttrib1f 3 0", "glVertexAttrib1f 3 1" }));
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),2u);
}

TEST_F(GLMeshDynamicTest, DestroyForgetsTheBuffers) {
	GLMeshDynamic mesh(MeshDynamic::MODE_DYNAMIC,one_float,1);
	mesh.bind();
	fill(mesh,80,6);
	mesh.flushSurface();
	recorder.gl.calls.clear();
	mesh.destroy();
	// The buffers are dropped without a delete call, and the next bind generates two new ones. The
	// vertices and indices stay in the mesh, so it can be drawn again without a new fill.
	EXPECT_TRUE(recorder.gl.calls.empty());
	EXPECT_EQ(mesh.getMemoryUsage(),0);
	mesh.bind();
	EXPECT_EQ(recorder.gl.find("glGenBuffers").size(),2u);
	// the next draw uploads again
	EXPECT_EQ(mesh.renderSurface(),2);
	EXPECT_EQ(maps().size(),2u);
}
