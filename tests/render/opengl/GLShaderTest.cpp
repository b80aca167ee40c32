// GLShader and GLShaderUniform on the real driver: stages from one source,
// compile errors, the name map and the value cache, the parameter bound,
// refused export names, block members in their copies and the flush.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLShaderUniform.h"
#include "render/opengl/GLTestUtil.h"

using gl_test::CallCounter;
using render_test::contains;
using test_common::logOf;

namespace {

class GLShaderTest : public gl_test::GLContextTest { };

const char *two_stages =
	"#ifdef VERTEX\n"
	"attribute vec4 s_attribute_0;\n"
	"void main() { gl_Position = s_attribute_0; }\n"
	"#endif\n"
	"#ifdef FRAGMENT\n"
	"uniform vec4 color;\n"
	"uniform int mode;\n"
	"uniform bool flag;\n"
	"uniform mat4 transform;\n"
	"void main() { gl_FragColor = transform * color * float(mode) * float(flag); }\n"
	"#endif\n";

GLint attached(GLuint program) {
	GLint count = 0;
	glGetProgramiv(program,0x8B85,&count);	// GL_ATTACHED_SHADERS
	return count;
}

TEST_F(GLShaderTest, OneSourceGivesEveryStageItHolds) {
	GLShader *shader = nullptr;
	std::string log = logOf([&] { shader = new GLShader(two_stages,nullptr); });
	EXPECT_EQ(log,"");
	ASSERT_NE(shader->getProgramID(),0u);
	EXPECT_EQ(attached(shader->getProgramID()),2);
	EXPECT_GE(shader->findParameter("color"),0);
	delete shader;
	
	// with defines of its own, each stage still finds its block
	log = logOf([&] { shader = new GLShader(two_stages,"QUALITY"); });
	EXPECT_EQ(log,"");
	EXPECT_EQ(attached(shader->getProgramID()),2);
	delete shader;
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLShaderTest, BrokenStageIsLeftOut) {
	GLShader shader;
	const char *vertex = "attribute vec4 s_attribute_0;\nvoid main() { gl_Position = s_attribute_0; }\n";
	EXPECT_EQ(shader.loadVertex(vertex,nullptr),1);
	int result = -1;
	std::string log = logOf([&] { result = shader.loadFragment("void main() { gl_FragColor = vec4(1.0) }\n",nullptr); });
	EXPECT_EQ(result,0);
	EXPECT_TRUE(contains(log,"GLShader::loadFragment(): error in \"memory\" file\n")) << log;
	log = logOf([&] { result = shader.loadFragment("void main() { oops }\n","A,B"); });
	EXPECT_TRUE(contains(log,"GLShader::loadFragment(): error in \"memory\" file\ndefines: A,B\n")) << log;
	// linked from the vertex stage alone
	EXPECT_EQ(shader.compile(),1);
	EXPECT_NE(shader.getProgramID(),0u);
	EXPECT_EQ(attached(shader.getProgramID()),1);
	
	// nothing loaded: nothing to link, nothing to bind
	GLShader empty;
	EXPECT_EQ(empty.compile(),1);
	EXPECT_EQ(empty.getProgramID(),0u);
	CallCounter<decltype(glUseProgram)> use(glUseProgram);
	empty.bind();
	empty.unbind();
	EXPECT_EQ(use.count,0);
	EXPECT_EQ(empty.findParameter("anything"),-1);
	
	// a missing file: the base's message
	log = logOf([&] { result = empty.loadVertex("no/such/file.shader",nullptr); });
	EXPECT_EQ(result,0);
	EXPECT_TRUE(contains(log,"can't open \"no/such/file.shader\" file")) << log;
}

TEST_F(GLShaderTest, NamesAreLookedUpOnce) {
	GLShader shader(two_stages,nullptr);
	CallCounter<decltype(glGetUniformLocation)> lookups(glGetUniformLocation);
	EXPECT_EQ(shader.findParameter("missing"),-1);
	EXPECT_EQ(shader.findParameter("missing"),-1);
	EXPECT_EQ(lookups.count,1);
	
	EXPECT_EQ(shader.findParameter(5),-2);
	int color = shader.findParameter("color",5);
	EXPECT_GE(color,0);
	EXPECT_EQ(shader.findParameter(5),color);
	EXPECT_EQ(shader.findParameter("color",5),color);
	EXPECT_EQ(lookups.count,2);
	
	// clear forgets the position too
	shader.clear();
	EXPECT_EQ(shader.findParameter(5),-2);
	EXPECT_EQ(shader.findParameter("color",5),-1);
	EXPECT_EQ(lookups.count,2);
}

TEST_F(GLShaderTest, UnchangedValuesAreNotSentAgain) {
	GLShader shader(two_stages,nullptr);
	shader.bind();
	int color = shader.findParameter("color");
	ASSERT_GE(color,0);
	{
		CallCounter<decltype(glUniform4fv)> uploads(glUniform4fv);
		float v[4] = { 0.0f, 0.25f, 0.5f, 1.0f };
		shader.setParameterFloat(color,v,4);
		shader.setParameterFloat(color,v,4);
		EXPECT_EQ(uploads.count,1);
		// the same value, other bits
		v[0] = -0.0f;
		shader.setParameterFloat(color,v,4);
		EXPECT_EQ(uploads.count,2);
		// counts no uniform takes
		float many[8] = { };
		shader.setParameterFloat(color,many,5);
		shader.setParameterFloat(color,many,8);
		EXPECT_EQ(uploads.count,2);
		// a first upload of the marker bits is skipped
		GLShader other(two_stages,nullptr);
		other.bind();
		unsigned int marker[4] = { 0x55555555u, 0x55555555u, 0x55555555u, 0x55555555u };
		other.setParameterFloat(other.findParameter("color"),(const float*)marker,4);
		EXPECT_EQ(uploads.count,2);
		shader.bind();
	}
	{
		CallCounter<decltype(glUniform1iv)> uploads(glUniform1iv);
		int mode = shader.findParameter("mode");
		int one = 1;
		shader.setParameterInt(mode,&one,1);
		shader.setParameterInt(mode,&one,1);
		int nine[9] = { };
		shader.setParameterInt(mode,nine,9);
		EXPECT_EQ(uploads.count,1);
	}
	{
		CallCounter<decltype(glUniformMatrix4fv)> uploads(glUniformMatrix4fv);
		float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		int transform = shader.findParameter("transform");
		shader.setParameterFloat(transform,m,16);
		shader.setParameterFloat(transform,m,16);
		EXPECT_EQ(uploads.count,2);
	}
	{
		CallCounter<decltype(glUniform1i)> uploads(glUniform1i);
		int flag = shader.findParameter("flag");
		shader.setParameterBool(flag,1);
		shader.setParameterBool(flag,1);
		EXPECT_EQ(uploads.count,1);
	}
	EXPECT_EQ(GLExt::error(),0);
	shader.unbind();
}

TEST_F(GLShaderTest, ParametersPast127AreRefused) {
	std::string src = "#ifdef VERTEX\nattribute vec4 s_attribute_0;\nvoid main() { gl_Position = s_attribute_0; }\n#endif\n#ifdef FRAGMENT\n";
	std::string sum;
	for(int i = 0; i < 130; i++) {
		src += "uniform float u" + std::to_string(i) + ";\n";
		sum += (i ? " + u" : "u") + std::to_string(i);
	}
	src += "void main() { gl_FragColor = vec4(" + sum + "); }\n#endif\n";
	GLShader shader(src.c_str(),nullptr);
	ASSERT_NE(shader.getProgramID(),0u);
	std::string log = logOf([&] {
		for(int i = 0; i < 130; i++) {
			int index = shader.findParameter(("u" + std::to_string(i)).c_str(),i);
			if(i < 127) EXPECT_EQ(index,i);
			else EXPECT_EQ(index,-1) << "u" << i;
		}
	});
	EXPECT_TRUE(contains(log,"\"u127\" is past the 127 parameters")) << log;
	EXPECT_EQ(shader.findParameter(129),-1);
	EXPECT_EQ(shader.findParameter(126),126);
}

TEST_F(GLShaderTest, ExportNamesStayInside) {
	render_test::TempDir dir;
	std::string inside = dir("inside");
	ASSERT_EQ(mkdir(inside.c_str(),0755),0);
	char cwd[4096];
	ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
	ASSERT_EQ(chdir(inside.c_str()),0);
	
	GLShader shader;
	const char *fragment = "export ../x\nvoid main() { gl_FragColor = vec4(1.0); }\n";
	int result = 0;
	std::string log = logOf([&] { result = shader.loadFragment(fragment,nullptr); });
	EXPECT_EQ(result,1);
	EXPECT_TRUE(contains(log,"refused \"../x\"")) << log;
	EXPECT_NE(access(dir("x").c_str(),F_OK),0);
	
	// a plain name is written with the exact text the driver gets
	log = logOf([&] { result = shader.loadFragment("export stage.txt\nvoid main() { gl_FragColor = vec4(1.0); }\n",nullptr); });
	EXPECT_EQ(access((inside + "/stage.txt").c_str(),F_OK),0);
	ASSERT_EQ(chdir(cwd),0);
}

/******************************************************************************\
*
* Uniform blocks
*
\******************************************************************************/

// the engine's preprocessor knows no #version line, so a define writes it
const char *block_stages =
	"#define GLSL_VERSION #version 140\n"
	"#ifdef VERTEX\n"
	"GLSL_VERSION\n"
	"in vec4 s_attribute_0;\n"
	"void main() { gl_Position = s_attribute_0; }\n"
	"#endif\n"
	"#ifdef FRAGMENT\n"
	"GLSL_VERSION\n"
	"layout(std140) uniform first {\n"
	"\tfloat weights[8];\n"
	"\tvec4 rows[4];\n"
	"\tfloat last;\n"
	"};\n"
	"layout(std140) uniform second {\n"
	"\tvec4 tint;\n"
	"\tmat3 turn;\n"
	"};\n"
	"uniform vec4 plain;\n"
	"out vec4 color;\n"
	"void main() { color = rows[0] * weights[7] * last + tint + plain + vec4(turn[2],0.0); }\n"
	"#endif\n";

// the driver numbers the blocks in an order of its own
std::vector<float> readBlock(GLShaderUniform &shader,const char *name,int offset,int count) {
	std::vector<float> ret(count);
	int block = (int)glGetUniformBlockIndex(shader.getProgramID(),name);
	glBindBuffer(GL_UNIFORM_BUFFER,shader.getBlockBuffer(block));
	glGetBufferSubData(GL_UNIFORM_BUFFER,offset * 4,count * 4,ret.data());
	glBindBuffer(GL_UNIFORM_BUFFER,0);
	return ret;
}

TEST_F(GLShaderTest, BlockMembersLandInTheirLayout) {
	GLShaderUniform shader(block_stages,nullptr);
	ASSERT_NE(shader.getProgramID(),0u);
	ASSERT_EQ(shader.getNumBlocks(),2);
	int weights = shader.findParameter("weights[0]");
	int rows = shader.findParameter("rows[0]");
	int last = shader.findParameter("last");
	ASSERT_GE(weights,0);
	ASSERT_GE(rows,0);
	ASSERT_GE(last,0);
	
	float w[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	shader.setParameterFloatArray(weights,w,1,8);
	float r[16];
	for(int i = 0; i < 16; i++) r[i] = 100.0f + i;
	shader.setParameterFloatArray(rows,r,4,4);
	float l = 42.0f;
	shader.setParameterFloat(last,&l,1);
	shader.flushParameters();
	
	// float[8]: one float every 16 bytes; vec4[4]: 16 floats in a row
	std::vector<float> data = readBlock(shader,"first",0,49);
	for(int i = 0; i < 8; i++) EXPECT_EQ(data[i * 4],w[i]) << "element " << i;
	for(int i = 0; i < 16; i++) EXPECT_EQ(data[32 + i],r[i]) << "float " << i;
	EXPECT_EQ(data[48],42.0f);
	
	// too many values for the member: the next one keeps its value
	float longer[20];
	for(int i = 0; i < 20; i++) longer[i] = -1.0f;
	shader.setParameterFloatArray(rows,longer,4,5);
	float more[12] = { };
	shader.setParameterFloatArray(weights,more,1,12);
	shader.flushParameters();
	data = readBlock(shader,"first",0,49);
	EXPECT_EQ(data[47],-1.0f);
	EXPECT_EQ(data[48],42.0f);
	
	// a 3x3 matrix: each column on its own 16-byte row
	int turn = shader.findParameter("turn");
	ASSERT_GE(turn,0);
	float m[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	shader.setParameterFloat(turn,m,9);
	shader.flushParameters();
	data = readBlock(shader,"second",4,11);
	EXPECT_EQ(std::vector<float>({ data[0], data[1], data[2], data[4], data[5], data[6], data[8], data[9], data[10] }),std::vector<float>(m,m + 9));
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLShaderTest, OneUploadPerChangedBlock) {
	GLShaderUniform shader(block_stages,nullptr);
	ASSERT_EQ(shader.getNumBlocks(),2);
	int tint = shader.findParameter("tint");
	int plain = shader.findParameter("plain");
	int last = shader.findParameter("last");
	ASSERT_GE(tint,0);
	ASSERT_GE(plain,0);
	
	CallCounter<decltype(glBufferData)> uploads(glBufferData);
	float v[4] = { 1, 2, 3, 4 };
	shader.setParameterFloat(tint,v,4);
	shader.flushParameters();
	EXPECT_EQ(uploads.count,1);
	// the unwritten block goes up with the fill pattern
	EXPECT_EQ(readBlock(shader,"second",0,4),std::vector<float>(v,v + 4));
	
	// nothing changed: nothing goes up
	shader.flushParameters();
	shader.setParameterFloat(tint,v,4);
	shader.flushParameters();
	EXPECT_EQ(uploads.count,1);
	
	// one block changed twice, the other not: one upload
	float a = 1.0f, b = 2.0f;
	shader.setParameterFloat(last,&a,1);
	shader.setParameterFloat(last,&b,1);
	shader.flushParameters();
	EXPECT_EQ(uploads.count,2);
	
	// a plain uniform goes to the program
	CallCounter<decltype(glUniform4fv)> plain_uploads(glUniform4fv);
	shader.bind();
	shader.setParameterFloat(plain,v,4);
	EXPECT_EQ(plain_uploads.count,1);
	shader.flushParameters();
	EXPECT_EQ(uploads.count,2);
	shader.unbind();
	
	// forgotten without any call
	CallCounter<decltype(glDeleteBuffers)> deletes(glDeleteBuffers);
	shader.destroy();
	EXPECT_EQ(shader.getProgramID(),0u);
	EXPECT_EQ(shader.getNumBlocks(),0);
	EXPECT_EQ(deletes.count,0);
}

} // namespace
