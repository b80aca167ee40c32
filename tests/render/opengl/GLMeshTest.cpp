// The static mesh on the device through the recording double: buffer
// layout, index width, draws of whole and sphere-limited surfaces, the
// instancing loop and the rebuild after a lost context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLMesh.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

// a flat strip of k triangles: k + 2 vertices once welded
std::vector<Mesh::Vertex> strip(int k,float z = 0.0f) {
	std::vector<Mesh::Vertex> ret;
	auto vertex = [&](int i) {
		Mesh::Vertex v;
		float x = (float)(i / 2);
		float y = (float)(i % 2);
		v.position = vec3(x,y,z);
		v.normal = vec3(0.0f,0.0f,1.0f);
		v.texcoord = vec4(x,y,0.0f,0.0f);
		return v;
	};
	for(int t = 0; t < k; t++) {
		// both windings of the strip face +z
		if(t % 2 == 0) {
			ret.push_back(vertex(t));
			ret.push_back(vertex(t + 2));
			ret.push_back(vertex(t + 1));
		} else {
			ret.push_back(vertex(t));
			ret.push_back(vertex(t + 1));
			ret.push_back(vertex(t + 2));
		}
	}
	return ret;
}

class GLMeshTest : public testing::Test {
	protected:
		void SetUp() override {
			glVertexAttrib1f = [](GLuint index,GLfloat value) { FakeGL::current->log("glVertexAttrib1f " + std::to_string(index) + " " + std::to_string((int)value)); };
			glDrawElementsInstanced = [](GLenum mode,GLsizei count,GLenum type,const void *offset,GLsizei num) {
				FakeGL::current->log("glDrawElementsInstanced " + std::to_string(mode) + " " + std::to_string(count) + " " + std::to_string(type) + " " + std::to_string((size_t)offset) + " " + std::to_string(num));
			};
			saved_initialized = GLMesh::initialized;
			saved_instanced = GLMesh::has_arb_draw_instanced;
			GLMesh::initialized = 1;
			GLMesh::has_arb_draw_instanced = 1;
		}
		void TearDown() override {
			GLMesh::initialized = saved_initialized;
			GLMesh::has_arb_draw_instanced = saved_instanced;
		}
		void add(GLMesh &mesh,const std::vector<Mesh::Vertex> &v,const char *name = "s") {
			mesh.addTriangleSurface(name,v.data(),(int)v.size(),0);
		}
		Recorder recorder;
		int saved_initialized = 0;
		int saved_instanced = 0;
};

} // namespace

/*
 */
TEST_F(GLMeshTest, IndexWidthFollowsTheVertexCount) {
	struct Case {
		int strip;
		int vertices;
		GLenum type;
		int second_offset;
	};
	for(const Case &c : { Case{ 65531, 65536, GL_UNSIGNED_SHORT, 6 }, Case{ 65532, 65537, GL_UNSIGNED_INT, 12 } }) {
		GLMesh mesh;
		add(mesh,strip(1,5.0f),"first");
		add(mesh,strip(c.strip),"second");
		ASSERT_EQ(mesh.getNumVertex(0) + mesh.getNumVertex(1),c.vertices);
		recorder.gl.calls.clear();
		mesh.bind();
		int size = (c.type == GL_UNSIGNED_INT) ? 4 : 2;
		int indices = 3 * (1 + c.strip);
		EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER)),
			(std::vector<std::string>{ "glBufferData " + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + " " + std::to_string(indices * size) + " " + std::to_string(GL_STATIC_DRAW) }));
		EXPECT_EQ(recorder.gl.find("glBufferData " + std::to_string(GL_ARRAY_BUFFER)),
			(std::vector<std::string>{ "glBufferData " + std::to_string(GL_ARRAY_BUFFER) + " " + std::to_string(c.vertices * 32) + " " + std::to_string(GL_STATIC_DRAW) }));
		recorder.gl.calls.clear();
		EXPECT_EQ(mesh.renderSurface(1),c.strip);
		std::vector<std::string> draws = recorder.gl.find("glDrawRangeElements");
		ASSERT_EQ(draws.size(),1u);
		EXPECT_EQ(draws[0],"glDrawRangeElements 4 3 " + std::to_string(c.vertices) + " " + std::to_string(3 * c.strip) + " " + std::to_string(c.type) + " " + std::to_string(c.second_offset));
		EXPECT_EQ(mesh.getMemoryUsage(),indices * size + c.vertices * 32);
		mesh.disable();
	}
}

TEST_F(GLMeshTest, LayoutAndMemory) {
	GLMesh mesh;
	add(mesh,strip(100));
	mesh.bind();
	EXPECT_EQ(recorder.gl.find("glVertexAttribPointer"),(std::vector<std::string>{
		"glVertexAttribPointer 3 4 5131 0 32 24",
		"glVertexAttribPointer 2 4 5131 0 32 16",
		"glVertexAttribPointer 1 4 5131 0 32 8",
		"glVertexAttribPointer 0 2 5126 0 32 0",
	}));
	EXPECT_EQ(mesh.getMemoryUsage(),2 * 300 + 32 * 102);
	mesh.disable();
	
	// flush keeps the caller's bindings
	GLMesh other;
	add(other,strip(2));
	recorder.gl.calls.clear();
	other.flush();
	std::vector<std::string> binds = recorder.gl.find("glBindVertexArray");
	ASSERT_FALSE(binds.empty());
	EXPECT_EQ(binds.back(),"glBindVertexArray 0");
}

TEST_F(GLMeshTest, EmptySurfaceDrawsNothing) {
	GLMesh mesh;
	add(mesh,strip(4));
	add(mesh,std::vector<Mesh::Vertex>(),"empty");
	mesh.bind();
	recorder.gl.calls.clear();
	BoundSphere bs(vec3(0.0f,0.0f,0.0f),0.1f);
	EXPECT_EQ(mesh.renderSurface(1),0);
	EXPECT_EQ(mesh.renderInstancedSurface(3,1),0);
	EXPECT_EQ(mesh.renderSurface(7,bs,1),0);
	EXPECT_TRUE(recorder.gl.find("glDraw").empty());
}

TEST_F(GLMeshTest, SphereLimitedDraws) {
	GLMesh mesh;
	add(mesh,strip(200));
	mesh.bind();
	recorder.gl.calls.clear();
	
	// a sphere around everything draws the whole surface and builds nothing
	BoundSphere all(vec3(50.0f,0.5f,0.0f),1000.0f);
	EXPECT_EQ(mesh.renderSurface(1,all,0),200);
	EXPECT_TRUE(recorder.gl.find("glGenBuffers").empty());
	EXPECT_EQ(mesh.isEmptyRenderSurface(1,all,0),0);
	
	// far away: an empty entry, then answers at once
	BoundSphere far(vec3(0.0f,0.0f,500.0f),1.0f);
	EXPECT_EQ(mesh.renderSurface(2,far,0),0);
	EXPECT_EQ(mesh.isEmptyRenderSurface(2,far,0),1);
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderSurface(2,far,0),0);
	EXPECT_TRUE(recorder.gl.calls.empty());
	
	// near the start: a partial entry with its own buffer
	BoundSphere near(vec3(0.0f,0.0f,0.0f),1.0f);
	int drawn = mesh.renderSurface(3,near,0);
	EXPECT_GT(drawn,0);
	EXPECT_LT(drawn,200);
	std::vector<std::string> gens = recorder.gl.find("glGenBuffers");
	EXPECT_EQ(gens.size(),1u);
	GLuint first = recorder.gl.next_name;
	EXPECT_EQ(mesh.getMemoryUsage(),2 * 600 + 32 * 202 + 2 * drawn * 3);
	
	// a moved sphere rebuilds the entry and deletes the old buffer
	recorder.gl.calls.clear();
	BoundSphere moved(vec3(100.0f,0.0f,0.0f),1.0f);
	EXPECT_GT(mesh.renderSurface(3,moved,0),0);
	EXPECT_EQ(recorder.gl.find("glDeleteBuffers"),(std::vector<std::string>{ "glDeleteBuffers " + std::to_string(first) }));
	mesh.disable();
}

TEST_F(GLMeshTest, InstancesWithoutTheExtensionLoop) {
	GLMesh mesh;
	add(mesh,strip(2));
	mesh.bind();
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderInstancedSurface(3,0),6);
	EXPECT_EQ(recorder.gl.find("glDrawElementsInstanced").size(),1u);
	
	GLMesh::has_arb_draw_instanced = 0;
	recorder.gl.calls.clear();
	EXPECT_EQ(mesh.renderInstancedSurface(3,0),6);
	EXPECT_EQ(recorder.gl.find("glVertexAttrib1f"),(std::vector<std::string>{ "glVertexAttrib1f 4 0", "glVertexAttrib1f 4 1", "glVertexAttrib1f 4 2" }));
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),3u);
	mesh.disable();
}

/* Instances are drawn by the rule the shaders are given their instance
 * number by: in the core above 3.0 whatever the extension string says.
 */
TEST_F(GLMeshTest, InstancingFollowsTheRenderersRule) {
	struct Case {
		const char *version;
		const char *extensions;
		int instanced;
	};
	const Case cases[] = {
		{ "3.0 Fake", "", 0 },
		{ "3.0 Fake", "GL_ARB_draw_instanced", 1 },
		{ "3.1 Fake", "", 1 },
		{ "4.5 Fake", "GL_ARB_draw_elements_base_vertex", 1 },
	};
	GLProcAddress (*saved)(const GLubyte*) = dlglXGetProcAddressARB;
	dlglXGetProcAddressARB = [](const GLubyte*) -> GLProcAddress { return nullptr; };
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + " [" + c.extensions + "]");
		recorder.gl.version = c.version;
		recorder.gl.extensions = c.extensions;
		ASSERT_EQ(GLExt::init(),1);
		GLMesh::initialized = 0;
		GLMesh::has_arb_draw_instanced = -1;
		GLMesh mesh;
		add(mesh,strip(1));
		EXPECT_EQ(GLMesh::has_arb_draw_instanced,c.instanced);
		EXPECT_EQ(GLExt::hasDrawInstanced(),c.instanced);
		GLExt::shutdown();
	}
	dlglXGetProcAddressARB = saved;
}

TEST_F(GLMeshTest, DestroyForgetsAndTheNextBindRebuilds) {
	GLMesh mesh;
	add(mesh,strip(4));
	mesh.bind();
	recorder.gl.calls.clear();
	mesh.destroy();
	EXPECT_TRUE(recorder.gl.calls.empty());
	mesh.bind();
	EXPECT_EQ(recorder.gl.find("glDelete").size(),0u);
	EXPECT_EQ(recorder.gl.find("glGenBuffers").size(),2u);
	EXPECT_EQ(mesh.renderSurface(0),4);
	recorder.gl.calls.clear();
	mesh.clear();
	EXPECT_EQ(mesh.getNumSurfaces(),0);
	EXPECT_EQ(recorder.gl.find("glDeleteVertexArrays").size(),1u);
}

/******************************************************************************\
*
* Real driver
*
\******************************************************************************/

#include "mesh/MeshPrimitives.h"
#include "render/opengl/GLAppWindow.h"

namespace {

class GLMeshDrawTest : public GLContextTest { };

GLuint compileShader(GLenum type,const char *source) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader,1,&source,nullptr);
	glCompileShader(shader);
	return shader;
}

} // namespace

/* A box of half-size 0.5 seen straight down the z axis, drawn from the
 * packed vertices: the middle half of the window is white, the rest black.
 */
TEST_F(GLMeshDrawTest, BoxCoversTheExpectedPixels) {
	GLMesh mesh;
	MeshCreateBoxSurface(&mesh,vec3(1.0f,1.0f,1.0f));
	ASSERT_EQ(mesh.getNumSurfaces(),1);
	
	GLuint program = glCreateProgram();
	glAttachShader(program,compileShader(GL_VERTEX_SHADER,
		"#version 130\nin vec4 s_attribute_0;\nin vec4 s_attribute_2;\n"
		"void main() { gl_Position = vec4(s_attribute_0.xy,s_attribute_2.w * 0.5,1.0); }\n"));
	glAttachShader(program,compileShader(GL_FRAGMENT_SHADER,"#version 130\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
	for(int i = 0; i < 4; i++) {
		std::string name = "s_attribute_" + std::to_string(i);
		glBindAttribLocation(program,i,name.c_str());
	}
	glLinkProgram(program);
	
	dlglClearColor(0.0f,0.0f,0.0f,0.0f);
	dlglClear(GL_COLOR_BUFFER_BIT);
	glUseProgram(program);
	mesh.bind();
	mesh.enable();
	EXPECT_EQ(mesh.renderSurface(0),12);
	mesh.disable();
	mesh.unbind();
	glUseProgram(0);
	glDeleteProgram(program);
	
	// 320x240: the box spans x 80..239, y 60..179
	struct Case {
		int x, y, white;
	};
	for(const Case &c : { Case{ 160, 120, 1 }, Case{ 90, 70, 1 }, Case{ 230, 170, 1 }, Case{ 70, 120, 0 }, Case{ 250, 120, 0 }, Case{ 160, 50, 0 }, Case{ 160, 190, 0 } }) {
		Pixel p = readPixel(c.x,c.y);
		EXPECT_EQ(p.r,(c.white) ? 255 : 0) << c.x << " " << c.y;
	}
	EXPECT_EQ(mesh.getMemoryUsage(),2 * 36 + 32 * mesh.getNumVertex(0));
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}
