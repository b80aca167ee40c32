// Grass and particles on the device through the recording double: cell
// buffers, the shared quad indices and their growth, the particle ring with
// its chunks and wrap, failed maps, and memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "GLTestUtil.h"
#include "render/opengl/GLGrass.h"
#include "render/opengl/GLParticles.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;
using test_common::logOf;

namespace {

class TestGLGrass : public GLGrass {
	public:
		using GLGrass::create_vertex_buffer;
		using GLGrass::remove_vertex_buffer;
		using GLGrass::render_enable;
		using GLGrass::render_disable;
		using GLGrass::render_cell;
};

class TestGLParticles : public GLParticles {
	public:
		void add(int count) {
			Particle p;
			// Leaves the fields not set below at 0; the cast keeps the compiler quiet about
			// clearing a class type bytewise.
			memset((void*)&p,0,sizeof(p));
			p.radius = 1.0f;
			p.life = 1.0f;
			p.ilife = 1.0f;
			for(int i = 0; i < count; i++) particles->append(p);
		}
};

const GLenum WRITE_ONLY = 0x88B9;

class GLGrassParticlesTest : public testing::Test {
	protected:
		// Runs after the recorder member is built, so these three replace whatever it had put in
		// place.
		void SetUp() override {
			glDisableVertexAttribArray = [](GLuint index) { FakeGL::current->log("glDisableVertexAttribArray " + std::to_string(index)); };
			// Hands out the memory of the bound fake buffer, so indices written through the
			// mapping can be read back with shorts().
			glMapBuffer = [](GLenum target,GLenum access) -> void* {
				FakeGL::current->log("glMapBuffer " + std::to_string(target) + " " + std::to_string(access));
				if(FakeGL::current->fail_map == target) return nullptr;
				return FakeGL::current->buffers[FakeGL::current->binding(target)].data();
			};
			glDrawRangeElements = [](GLenum mode,GLuint start,GLuint end,GLsizei count,GLenum type,const void *offset) {
				FakeGL::current->log("glDrawRangeElements " + std::to_string(mode) + " " + std::to_string(start) + " " + std::to_string(end) + " " +
					std::to_string(count) + " " + std::to_string(type) + " " + std::to_string((size_t)offset));
			};
		}
		// The draws expected here start at vertex 0 and byte 0 and differ only in the two counts,
		// so those are the parameters.
		static std::string draw(int vertices,int indices) {
			return "glDrawRangeElements " + std::to_string(GL_TRIANGLES) + " 0 " + std::to_string(vertices) + " " + std::to_string(indices) + " " + std::to_string(GL_UNSIGNED_SHORT) + " 0";
		}
		Recorder recorder;
};

Grass::Cell cell(int num_vertex,int buffer) {
	Grass::Cell c;
	memset((void*)&c,0,sizeof(c));
	// The count need not match the buffer: a test claims 100000 vertices on a buffer of 40, which
	// works because the fake draws nothing.
	c.num_vertex = num_vertex;
	c.vertex_buffer = buffer;
	c.bound_box.set(vec3(0.0f,0.0f,0.0f),vec3(1.0f,1.0f,1.0f));
	// Taken from the box, so the box has to be set first.
	c.bound_sphere.set(c.bound_box);
	return c;
}

} // namespace

TEST_F(GLGrassParticlesTest, GrassCellsAndQuadIndices) {
	TestGLGrass grass;
	std::vector<Grass::RenderVertex> v(40);
	int id = grass.create_vertex_buffer(v.data(),40);
	// id is a slot in the grass object's own list; the driver's name for the buffer is found
	// there.
	GLuint name = grass.getBuffers()[id].buffer;
	EXPECT_EQ(recorder.gl.buffers[name].size(),40u * 32u);
	grass.render_enable();
	EXPECT_EQ(recorder.gl.find("glEnableVertexAttribArray").size(),5u);
	recorder.gl.calls.clear();
	// 40 vertices: 60 indices, 20 triangles, a 120-index buffer holding the quad pattern
	EXPECT_EQ(grass.render_cell(cell(40,id),vec3(0.0f,0.0f,0.0f)),20);
	// 40 / 4 quads * 6 = 60 indices are needed and twice that is allocated: 120, or 240 bytes.
	EXPECT_EQ(GLGrass::getIndicesSize(),120);
	EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER)),
		std::vector<std::string>{ "glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " 240 " + std::to_string(GL_STATIC_DRAW) });
	EXPECT_EQ(recorder.gl.find("glMapBuffer ")[0],"glMapBuffer " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " " + std::to_string(WRITE_ONLY));
	// The second quad, six indices in: the pattern 0 1 2 2 3 0 with 4 added.
	std::vector<unsigned short> pattern = recorder.gl.shorts(GLGrass::getIndicesBuffer(),6,6);
	EXPECT_EQ(pattern,(std::vector<unsigned short>{ 4, 5, 6, 6, 7, 4 }));
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements"),std::vector<std::string>{ draw(40,60) });
	std::vector<std::string> pointers = recorder.gl.find("glVertexAttribPointer");
	ASSERT_EQ(pointers.size(),5u);
	EXPECT_EQ(pointers[0],"glVertexAttribPointer 4 4 " + std::to_string(GL_UNSIGNED_BYTE) + " 1 32 28");
	EXPECT_EQ(pointers[3],"glVertexAttribPointer 1 2 " + std::to_string(GL_FLOAT) + " 0 32 12");
	// the buffer is big enough now: no growth
	recorder.gl.calls.clear();
	grass.render_cell(cell(40,id),vec3(0.0f,0.0f,0.0f));
	EXPECT_TRUE(recorder.gl.find("glBufferData").empty());
	// a huge cell draws what 16-bit indices reach
	recorder.gl.calls.clear();
	// 65536 vertices are the limit of 16-bit indices: 65536 / 4 * 6 = 98304 indices or 32768
	// triangles. The buffer stops there too and isn't doubled.
	EXPECT_EQ(grass.render_cell(cell(100000,id),vec3(0.0f,0.0f,0.0f)),32768);
	EXPECT_EQ(GLGrass::getIndicesSize(),98304);
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements"),std::vector<std::string>{ draw(65536,98304) });
	// an empty cell draws nothing
	recorder.gl.calls.clear();
	EXPECT_EQ(grass.render_cell(cell(0,id),vec3(0.0f,0.0f,0.0f)),0);
	EXPECT_TRUE(recorder.gl.calls.empty());
	grass.render_disable();
	EXPECT_EQ(recorder.gl.find("glDisableVertexAttribArray")[0],"glDisableVertexAttribArray 4");
	// 1280 bytes of vertices plus 98304 two-byte indices; the grown index buffer counts in full
	// for this object.
	EXPECT_EQ(grass.getMemoryUsage(),40 * 32 + 2 * 98304);
	grass.remove_vertex_buffer(id);
	EXPECT_EQ(recorder.gl.find("glDeleteBuffers"),std::vector<std::string>{ "glDeleteBuffers " + std::to_string(name) });
}

TEST_F(GLGrassParticlesTest, GrassIndexMapFailureIsLogged) {
	TestGLGrass grass;
	std::vector<Grass::RenderVertex> v(8);
	int id = grass.create_vertex_buffer(v.data(),8);
	grass.render_enable();
	recorder.gl.fail_map = GL_ELEMENT_ARRAY_BUFFER;
	int ret = 0;
	std::string log = logOf([&] { ret = grass.render_cell(cell(8,id),vec3(0.0f,0.0f,0.0f)); });
	EXPECT_NE(log.find("GLGrass::render(): can't map indices buffer"),std::string::npos);
	// the draw still happens and the size is the new one
	EXPECT_EQ(ret,4);
	// 8 vertices need 12 indices, doubled to 24, and draw 4 triangles, so a failed map leaves the
	// counts as usual.
	EXPECT_EQ(GLGrass::getIndicesSize(),24);
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),1u);
}

TEST_F(GLGrassParticlesTest, ParticleRingChunksAndMemory) {
	TestGLParticles first;
	first.add(100);
	EXPECT_EQ(first.render(mat4_identity,vec3(0.0f,0.0f,0.0f)),200);
	// 100 particles are 400 vertices and 600 indices; the ring gets four times the vertices and
	// the index buffer twice the indices.
	EXPECT_EQ(GLParticles::getVertexSize(),1600);
	EXPECT_EQ(GLParticles::getIndicesSize(),1200);
	EXPECT_EQ(GLParticles::getVertexOffset(),400);
	EXPECT_EQ(recorder.gl.find("glMapBufferRange"),std::vector<std::string>{ "glMapBufferRange " + std::to_string(GL_ARRAY_BUFFER) + " 0 6400 34" });
	TestGLParticles second;
	// The buffers are shared and each system reports its share: (1600 * 16 + 1200 * 2) / 2 =
	// 14000, with second already alive though empty.
	EXPECT_EQ(first.getMemoryUsage(),14000);
	EXPECT_EQ(second.render(mat4_identity,vec3(0.0f,0.0f,0.0f)),0);
	
	// 20000 particles: a new ring, two chunks along it
	recorder.gl.calls.clear();
	second.add(20000);
	EXPECT_EQ(second.render(mat4_identity,vec3(0.0f,0.0f,0.0f)),40000);
	EXPECT_EQ(GLParticles::getVertexSize(),320000);
	EXPECT_EQ(GLParticles::getIndicesSize(),98304);
	// 80000 vertices go beyond 16 bits, so they are drawn as 65536 + 14464, and 14464 / 4 * 6 =
	// 21696 indices.
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements"),(std::vector<std::string>{ draw(65536,98304), draw(14464,21696) }));
	std::vector<std::string> pointers = recorder.gl.find("glVertexAttribPointer 0");
	ASSERT_EQ(pointers.size(),2u);
	// Each chunk's indices start at 0 again, so the attribute pointer moves on by 65536 vertices
	// of 16 bytes instead.
	EXPECT_EQ(pointers[1],"glVertexAttribPointer 0 3 " + std::to_string(GL_FLOAT) + " 0 16 " + std::to_string(65536 * 16));
	// The new ring is written from 0, so the 400 vertices of first don't count here.
	EXPECT_EQ(GLParticles::getVertexOffset(),80000);
	
	// systems write behind each other, then wrap with invalidation
	for(int i = 0; i < 2; i++) second.render(mat4_identity,vec3(0.0f,0.0f,0.0f));
	EXPECT_EQ(GLParticles::getVertexOffset(),240000);
	recorder.gl.calls.clear();
	// 240000 + 80000 fills the ring to exactly 320000, which still fits; the next one has no room
	// and returns to 0.
	second.render(mat4_identity,vec3(0.0f,0.0f,0.0f));
	EXPECT_EQ(GLParticles::getVertexOffset(),320000);
	recorder.gl.calls.clear();
	second.render(mat4_identity,vec3(0.0f,0.0f,0.0f));
	EXPECT_EQ(recorder.gl.find("glMapBufferRange"),std::vector<std::string>{ "glMapBufferRange " + std::to_string(GL_ARRAY_BUFFER) + " 0 1280000 10" });
	EXPECT_EQ(GLParticles::getVertexOffset(),80000);
	
	// a failed map logs and draws the old contents
	recorder.gl.fail_map = GL_ARRAY_BUFFER;
	int ret = 0;
	std::string log = logOf([&] { ret = first.render(mat4_identity,vec3(0.0f,0.0f,0.0f)); });
	EXPECT_NE(log.find("GLParticles::render(): can't map vertices buffer"),std::string::npos);
	EXPECT_EQ(ret,200);
	
	// a lost context forgets the shared buffers without a call
	recorder.gl.calls.clear();
	// Called on one system, yet the buffers are static, so second loses them too.
	first.destroy();
	EXPECT_TRUE(recorder.gl.calls.empty());
	EXPECT_EQ(GLParticles::getVertexBuffer(),0u);
	EXPECT_EQ(GLParticles::getIndicesSize(),0);
}
