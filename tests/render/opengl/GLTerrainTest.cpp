// Terrain on the device through the recording double: vertex values, reuse
// and ageing of buffers, the shared index ring with its wrap, empty and
// failed draws, and memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "GLTestUtil.h"
#include "render/opengl/GLTerrain.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

// The using declarations open members of GLTerrain that the tests call directly, so one upload or
// one strip can be driven without clipping a whole terrain.
class TestGLTerrain : public GLTerrain {
	public:
		TestGLTerrain() : GLTerrain(257,257,1.0f,1.0f) { }
		using GLTerrain::create_vertex_buffer;
		using GLTerrain::remove_vertex_buffer;
		using GLTerrain::render_enable;
		using GLTerrain::render_disable;
		using GLTerrain::render_begin;
		using GLTerrain::render_end;
};

class GLTerrainTest : public testing::Test {
	protected:
		void SetUp() override {
			glDisableVertexAttribArray = [](GLuint index) { FakeGL::current->log("glDisableVertexAttribArray " + std::to_string(index)); };
			// The draw entry point is a global function pointer that outlives the fixture, so it
			// is saved here and put back in TearDown.
			saved_draw = dlglDrawElements;
			dlglDrawElements = [](GLenum mode,GLsizei count,GLenum type,const void *offset) {
				// The tests compare this text exactly: mode, count, type, then the byte offset
				// into the bound index buffer, which GL takes in the form of a pointer.
				FakeGL::current->log("glDrawElements " + std::to_string(mode) + " " + std::to_string(count) + " " + std::to_string(type) + " " + std::to_string((size_t)offset));
			};
		}
		void TearDown() override { dlglDrawElements = saved_draw; }
		// All eight 16-bit fields hold the same value, so a vertex is 16 bytes and a test can
		// check whichever component it likes.
		std::vector<Terrain::RenderVertex> vertices(int num,unsigned short value) {
			Terrain::RenderVertex v = { value, value, value, value, value, value, value, value };
			return std::vector<Terrain::RenderVertex>(num,v);
		}
		Recorder recorder;
		void (*saved_draw)(GLenum,GLsizei,GLenum,const void*) = nullptr;
};

} // namespace

TEST_F(GLTerrainTest, ValuesBecomeSignedAndBuffersAreReused) {
	TestGLTerrain terrain;
	const unsigned short in[] = { 0, 0x8000, 0xffff };
	// The upload shifts the unsigned range down by 32768: 0 becomes -32768, 0x8000 becomes 0 and
	// 0xffff becomes 32767.
	const short out[] = { -32768, 0, 32767 };
	for(int i = 0; i < 3; i++) {
		std::vector<Terrain::RenderVertex> v = vertices(289,in[i]);
		int id = terrain.create_vertex_buffer(v.data(),289);
		// The id is an index into the terrain's buffer list, not the GL name, which has to be
		// looked up for the double's storage.
		GLuint name = terrain.getBuffers()[id].buffer;
		std::vector<unsigned char> &storage = recorder.gl.buffers[name];
		ASSERT_EQ(storage.size(),289u * 16u);
		short s;
		// Byte 1606 is the fourth short of vertex 100, well inside the array, so a conversion that
		// stops early would show.
		memcpy(&s,storage.data() + 16 * 100 + 6,2);
		EXPECT_EQ(s,out[i]);
		terrain.remove_vertex_buffer(id);
	}
	// each buffer of 289 points took over the one given back before it
	EXPECT_EQ(recorder.gl.find("glGenBuffers").size(),1u);
	EXPECT_EQ(terrain.getNumBuffers(),1);
	// another size makes a new one
	std::vector<Terrain::RenderVertex> big = vertices(66049,0);
	int id = terrain.create_vertex_buffer(big.data(),66049);
	EXPECT_EQ(recorder.gl.find("glGenBuffers").size(),2u);
	// The idle 289-point buffer still counts, since giving it back only marks it for reuse: 16 *
	// 66338 = 1061408 bytes.
	EXPECT_EQ(terrain.getMemoryUsage(),16 * (289 + 66049));
	EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ARRAY_BUFFER) + " 1056784 " + std::to_string(GL_STATIC_DRAW)).size(),1u);
	terrain.remove_vertex_buffer(id);
}

TEST_F(GLTerrainTest, GivenBackBuffersGoAfter33Updates) {
	TestGLTerrain terrain;
	std::vector<Terrain::RenderVertex> v = vertices(289,0);
	int id = terrain.create_vertex_buffer(v.data(),289);
	GLuint name = terrain.getBuffers()[id].buffer;
	terrain.remove_vertex_buffer(id);
	// An idle buffer survives 32 updates and is deleted by the next one, so a size that is needed
	// again soon costs no new allocation.
	for(int i = 0; i < 32; i++) terrain.update();
	EXPECT_TRUE(recorder.gl.find("glDeleteBuffers").empty());
	terrain.update();
	EXPECT_EQ(recorder.gl.find("glDeleteBuffers"),std::vector<std::string>{ "glDeleteBuffers " + std::to_string(name) });
	EXPECT_EQ(terrain.getNumBuffers(),0);
}

TEST_F(GLTerrainTest, StripsGoThroughTheRing) {
	TestGLTerrain terrain;
	std::vector<Terrain::RenderVertex> v = vertices(66049,0);
	int id = terrain.create_vertex_buffer(v.data(),66049);
	terrain.render_enable();
	// The size is in indices; at 4 bytes each that gives the 4194304 bytes allocated below.
	EXPECT_EQ(GLTerrain::getIndicesSize(),1048576);
	EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER)),
		std::vector<std::string>{ "glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " 4194304 " + std::to_string(GL_STREAM_DRAW) });
	// nothing to draw: nothing bound, nothing drawn
	recorder.gl.calls.clear();
	terrain.render_end(id,0);
	EXPECT_TRUE(recorder.gl.calls.empty());
	// a strip fills the staging array and lands behind the last one
	int *indices = terrain.render_begin(id);
	// The modulo keeps each index below the 66049 vertices of the buffer.
	for(int i = 0; i < 100000; i++) indices[i] = i % 66049;
	// The staging array is filled once and sent ten times. Together that is 1000000 indices,
	// leaving 48576 free in the ring.
	for(int k = 0; k < 10; k++) terrain.render_end(id,100000);
	std::vector<std::string> maps = recorder.gl.find("glMapBufferRange");
	ASSERT_EQ(maps.size(),10u);
	// 34 is GL_MAP_WRITE_BIT (2) plus GL_MAP_UNSYNCHRONIZED_BIT (32): the driver need not wait,
	// because the range is one no earlier strip has used since the ring was made.
	EXPECT_EQ(maps[0],"glMapBufferRange " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " 0 400000 34");
	EXPECT_EQ(maps[9],"glMapBufferRange " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " 3600000 400000 34");
	// This offset counts indices, whereas the map calls count bytes.
	EXPECT_EQ(GLTerrain::getIndicesOffset(),1000000);
	// the next one does not fit: start of the ring, invalidated
	recorder.gl.calls.clear();
	terrain.render_end(id,100000);
	// 10 is GL_MAP_WRITE_BIT (2) plus GL_MAP_INVALIDATE_BUFFER_BIT (8). Draws still pending may
	// read the old contents, so the wrap discards them rather than overwriting them.
	EXPECT_EQ(recorder.gl.find("glMapBufferRange")[0],"glMapBufferRange " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " 0 400000 10");
	EXPECT_EQ(recorder.gl.find("glDrawElements"),std::vector<std::string>{ "glDrawElements 5 100000 " + std::to_string(GL_UNSIGNED_INT) + " 0" });
	EXPECT_EQ(recorder.gl.find("glVertexAttribPointer"),(std::vector<std::string>{
		"glVertexAttribPointer 0 4 " + std::to_string(GL_SHORT) + " 0 16 0",
		"glVertexAttribPointer 1 4 " + std::to_string(GL_SHORT) + " 0 16 8" }));
	// the indices reached the ring
	std::vector<unsigned char> &ring = recorder.gl.buffers[GLTerrain::getIndicesBuffer()];
	int value;
	// Index 70000 lies past the vertex count, so the expected value has wrapped to 3951 and
	// differs from its position.
	memcpy(&value,ring.data() + 4 * 70000,4);
	EXPECT_EQ(value,70000 % 66049);
	// a failed map is logged, draws nothing and keeps the offset
	recorder.gl.fail_map = GL_ELEMENT_ARRAY_BUFFER;
	recorder.gl.calls.clear();
	std::string log = test_common::logOf([&] { terrain.render_end(id,10); });
	EXPECT_EQ(log,"GLTerrain::render_end(): can't map indices buffer\n");
	EXPECT_TRUE(recorder.gl.find("glDrawElements").empty());
	// The offset is still where the wrapped strip left it, so the next strip would follow that
	// one.
	EXPECT_EQ(GLTerrain::getIndicesOffset(),100000);
	terrain.render_disable();
	terrain.remove_vertex_buffer(id);
}

TEST_F(GLTerrainTest, TerrainsShareTheRing) {
	TestGLTerrain a;
	{
		// The inner scope destroys b while a lives on, which shows that the ring stays until its
		// last user is gone.
		TestGLTerrain b;
		a.render_enable();
		EXPECT_EQ(GLTerrain::getCounter(),2);
		// The ring's figure is split among the living terrains, 1048576 / 2 = 524288, though only
		// a enabled rendering. Once b is gone, a reports the whole.
		EXPECT_EQ(a.getMemoryUsage(),524288);
		EXPECT_EQ(b.getMemoryUsage(),524288);
	}
	EXPECT_NE(GLTerrain::getIndicesBuffer(),0u);
	EXPECT_EQ(a.getMemoryUsage(),1048576);
	// a lost device forgets the ring without a call
	recorder.gl.calls.clear();
	a.destroy();
	EXPECT_TRUE(recorder.gl.calls.empty());
	EXPECT_EQ(GLTerrain::getIndicesBuffer(),0u);
	EXPECT_EQ(a.getMemoryUsage(),0);
}

/* A whole terrain through the double: one draw per drawn leaf.
 */
TEST_F(GLTerrainTest, DrawsEveryLeaf) {
	GLTerrain terrain(513,513,1.0f,10.0f);
	mat4 projection = perspective(60.0f,1.0f,0.5f,10000.0f);
	// The target is one unit off in y because a view straight down would be parallel to the up
	// vector and leave lookAt without a side axis. From 900 up, a 60 degree view spans about 519
	// units each way, enough for the whole terrain.
	mat4 modelview = lookAt(vec3(256.0f,256.0f,900.0f),vec3(256.0f,257.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	BoundFrustum frustum(projection,modelview);
	Occluder occluder(projection,modelview);
	// Clipping comes first, as it selects the leaves that render() then draws; the log is cleared
	// in between so that only the drawing is counted.
	terrain.clip(projection * modelview,vec3(256.0f,256.0f,900.0f),frustum,occluder);
	recorder.gl.calls.clear();
	terrain.render();
	EXPECT_EQ(recorder.gl.find("glDrawElements").size(),4u);
	EXPECT_EQ(terrain.getNumDips(),4);
	// The attributes are enabled once around all four draws, not per leaf, and disabled in reverse
	// order.
	EXPECT_EQ(recorder.gl.find("glEnableVertexAttribArray"),(std::vector<std::string>{ "glEnableVertexAttribArray 0", "glEnableVertexAttribArray 1" }));
	EXPECT_EQ(recorder.gl.find("glDisableVertexAttribArray"),(std::vector<std::string>{ "glDisableVertexAttribArray 1", "glDisableVertexAttribArray 0" }));
}
