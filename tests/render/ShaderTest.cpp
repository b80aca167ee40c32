// Shader base: ids, stage preprocessing with defines, keyword lines and the
// export dump, and the setters by name on top of a back end's setters by index.

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "base/String.h"
#include "render/Shader.h"
#include "common/SaveFaults.h"

namespace {

/* A back end with a fixed parameter table that records every setter call by
 * index, so that the base's forwarding can be checked.
 */
class TestShader : public Shader {
	public:
		struct Call {
			std::string setter;
			int index;
			std::vector<float> values;
			int size;
			int num;
		};
		
		using Shader::setParameterBool;
		using Shader::setParameterInt;
		using Shader::setParameterFloat;
		using Shader::setParameterFloatArray;
		using Shader::load;
		using Shader::get_name;
		using Shader::get_parameter;
		using Shader::save;
		using Shader::export_stage;
		
		int compile() override { return 1; }
		void clear() override { }
		void destroy() override { }
		
		int findParameter(int slot) override { return -1; }
		int findParameter(const char *name) override {
			lookups++;
			auto it = parameters.find(name);
			return (it == parameters.end()) ? -1 : it->second;
		}
		int findParameter(const char *name,int slot) override { return findParameter(name); }
		
		void setParameterBool(int index,int value) override {
			calls.push_back({ "bool", index, { (float)value }, 1, 1 });
		}
		void setParameterInt(int index,const int *value,int size) override {
			calls.push_back({ "int", index, std::vector<float>(value,value + size), size, 1 });
		}
		void setParameterFloat(int index,const float *value,int size) override {
			calls.push_back({ "float", index, std::vector<float>(value,value + size), size, 1 });
		}
		void setParameterFloatArray(int index,const float *value,int size,int num) override {
			calls.push_back({ "floatarray", index, std::vector<float>(value,value + size * num), size, num });
		}
		
		std::map<std::string,int> parameters = { { "s_color", 0 }, { "s_scale", 3 } };
		std::vector<Call> calls;
		int lookups = 0;
};

struct ShaderLoaded {
	bool ok = false;
	std::string text;
	std::string log;
};

ShaderLoaded load(const TestShader &shader,const char *src,const char *defines) {
	ShaderLoaded ret;
	testing::internal::CaptureStderr();
	char *text = shader.load(src,defines);
	ret.log = testing::internal::GetCapturedStderr();
	if(text) {
		ret.ok = true;
		ret.text = text;
		Memory::deallocate(text);
	}
	return ret;
}

std::string shaderReadFile(const std::string &path) {
	std::ifstream file(path,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// the non-empty lines: skipped sections leave blank lines behind
std::string lines(const std::string &s) {
	std::string ret;
	std::istringstream in(s);
	std::string line;
	while(std::getline(in,line)) if(!line.empty()) ret += line + "\n";
	return ret;
}

bool shaderContains(const std::string &s,const std::string &part) {
	return s.find(part) != std::string::npos;
}

/* A private directory that is also the working directory, so that relative
 * export names land inside it.
 */
class ShaderFiles : public ::testing::Test {
	protected:
		void SetUp() override {
			char dir[] = "/tmp/velmora-shader-XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			directory = dir;
			char cwd[PATH_MAX];
			ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
			old_cwd = cwd;
			ASSERT_EQ(chdir(directory.c_str()),0);
		}
		void TearDown() override {
			ASSERT_EQ(chdir(old_cwd.c_str()),0);
			std::string command = "rm -rf '" + directory + "'";
			ASSERT_EQ(system(command.c_str()),0);
		}
		std::string write(const std::string &name,const std::string &text) {
			std::string path = directory + "/" + name;
			std::ofstream file(path,std::ios::binary);
			file << text;
			return path;
		}
		std::string directory;
		std::string old_cwd;
};

} // namespace

/******************************************************************************\
*
* Ids and the base stages
*
\******************************************************************************/

TEST(ShaderTest, IdsRunOnAndAreNeverReused) {
	int first_id;
	{
		TestShader a;
		first_id = a.getID();
		TestShader b;
		EXPECT_EQ(b.getID(), first_id + 1);
	}
	// the ids of deleted shaders stay taken
	TestShader c;
	EXPECT_EQ(c.getID(), first_id + 2);
	EXPECT_EQ(Identifier<Shader>::last_id, first_id + 3);
}

TEST(ShaderTest, BaseStagesCountAsNotLoaded) {
	TestShader shader;
	const char *src = "void main() { }\n";
	EXPECT_EQ(shader.loadVertex(src,nullptr), 0);
	EXPECT_EQ(shader.loadControl(src,nullptr), 0);
	EXPECT_EQ(shader.loadEvaluate(src,nullptr), 0);
	EXPECT_EQ(shader.loadGeometry(src,nullptr), 0);
	EXPECT_EQ(shader.loadFragment(src,nullptr), 0);
	EXPECT_EQ(shader.loadCompute(src,nullptr), 0);
}

/******************************************************************************\
*
* Stage preprocessing
*
\******************************************************************************/

TEST(ShaderTest, TextSourceIsPreprocessedWithoutAFile) {
	TestShader shader;
	// a one-line program: the newline makes it the text, and no such file exists
	const char *src = "void main() { gl_Position = vec4(0.0); }\n";
	EXPECT_STREQ(shader.get_name(src), "memory");
	ShaderLoaded out = load(shader,src,nullptr);
	ASSERT_TRUE(out.ok) << out.log;
	EXPECT_EQ(out.text, "void main() { gl_Position = vec4(0.0); }\n");
	EXPECT_EQ(out.log, "");
	
	// the text is named "memory" toward the preprocessor, not by its own lines
	out = load(shader,"const char *f = __FILE__;\n",nullptr);
	ASSERT_TRUE(out.ok) << out.log;
	EXPECT_EQ(out.text, "const char *f = \"memory\";\n");
}

TEST(ShaderTest, GetNameIsTheSourceForFiles) {
	TestShader shader;
	EXPECT_STREQ(shader.get_name("core/shaders/mesh.shader"), "core/shaders/mesh.shader");
	EXPECT_STREQ(shader.get_name("\n"), "memory");
	EXPECT_STREQ(shader.get_name(""), "");
}

TEST(ShaderTest, DefinesSelectConditionalSections) {
	// one source for every stage, as the one-file back ends use it
	const char *src =
		"#ifdef VERTEX\nvertex\n#endif\n"
		"#ifdef FRAGMENT\nfragment\n#endif\n"
		"#ifdef QUALITY\nquality\n#endif\n"
		"#ifndef QUALITY\nlow\n#endif\n";
	struct Case {
		const char *defines;
		const char *expected;
	};
	const Case cases[] = {
		{ nullptr, "low\n" },
		{ "", "low\n" },
		{ "VERTEX", "vertex\nlow\n" },
		{ "QUALITY,VERTEX", "vertex\nquality\n" },
		{ "QUALITY,FRAGMENT", "fragment\nquality\n" },
		// empty items are skipped
		{ ",,QUALITY,,", "quality\n" },
	};
	TestShader shader;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.defines ? c.defines : "(null)");
		ShaderLoaded out = load(shader,src,c.defines);
		ASSERT_TRUE(out.ok) << out.log;
		EXPECT_EQ(lines(out.text), c.expected);
		EXPECT_EQ(out.log, "");
	}
}

TEST(ShaderTest, DefinesDoNotLeakBetweenLoads) {
	// each load takes a new preprocessor
	TestShader shader;
	const char *src = "#ifdef A\nyes\n#else\nno\n#endif\n";
	EXPECT_EQ(lines(load(shader,src,"A").text), "yes\n");
	EXPECT_EQ(lines(load(shader,src,nullptr).text), "no\n");
	// a define made by the text itself is gone too
	EXPECT_EQ(load(shader,"#define A\n\n",nullptr).text, "");
	EXPECT_EQ(lines(load(shader,src,nullptr).text), "no\n");
}

TEST(ShaderTest, LeadingBlanksAreDropped) {
	TestShader shader;
	struct Case {
		const char *src;
		const char *expected;
	};
	const Case cases[] = {
		{ " \t\r\n\n  #define X y\nX\n", "y\n" },
		{ "\t\tvoid main() { }\n", "void main() { }\n" },
		// a section that is not taken leaves the first line later on
		{ "#ifdef NONE\nskipped\n#endif\nfirst\n", "first\n" },
		// blanks only: empty, not a failure
		{ " \t\n\r\n", "" },
		{ "\n", "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.src);
		ShaderLoaded out = load(shader,c.src,nullptr);
		ASSERT_TRUE(out.ok) << out.log;
		EXPECT_EQ(out.text, c.expected);
	}
}

TEST_F(ShaderFiles, FileSourceIsReadWholeAndPreprocessed) {
	std::string path = write("mesh.shader","// comment\n#ifdef FRAGMENT\nfragment\n#else\nvertex\n#endif\n\ttail\n");
	TestShader shader;
	EXPECT_STREQ(shader.get_name(path.c_str()), path.c_str());
	ShaderLoaded out = load(shader,path.c_str(),"FRAGMENT");
	ASSERT_TRUE(out.ok) << out.log;
	EXPECT_TRUE(shaderContains(out.text,"fragment\n"));
	EXPECT_FALSE(shaderContains(out.text,"vertex"));
	EXPECT_TRUE(shaderContains(out.text,"tail\n"));
	EXPECT_FALSE(shaderContains(out.text,"comment"));
	EXPECT_NE(out.text[0], '\n');
	
	// an empty file is an empty stage
	path = write("empty.shader","");
	out = load(shader,path.c_str(),nullptr);
	ASSERT_TRUE(out.ok) << out.log;
	EXPECT_EQ(out.text, "");
}

TEST_F(ShaderFiles, MissingFileIsLoggedAndGivesNull) {
	TestShader shader;
	std::string path = directory + "/missing.shader";
	ShaderLoaded out = load(shader,path.c_str(),"VERTEX");
	EXPECT_FALSE(out.ok);
	EXPECT_EQ(out.log, "Shader::load(): can't open \"" + path + "\" file\n");
	
	// a null source is no file either
	out = load(shader,nullptr,nullptr);
	EXPECT_FALSE(out.ok);
	EXPECT_EQ(out.log, "Shader::load(): can't open \"\" file\n");
}

TEST_F(ShaderFiles, MalformedSourceFailsWithThePreprocessorsMessage) {
	std::string path = write("broken.shader","#ifdef VERTEX\nvoid main() { }\n");
	TestShader shader;
	struct Case {
		std::string src;
		std::string name;		// the name the message carries
	};
	const Case cases[] = {
		{ path, path },
		{ "#endif\nvoid main() { }\n", "memory" },
		{ "#include <" + directory + "/none.h>\n", "memory" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.src);
		ShaderLoaded out = load(shader,c.src.c_str(),"VERTEX");
		EXPECT_FALSE(out.ok);
		EXPECT_TRUE(shaderContains(out.log,"Parser::")) << out.log;
		EXPECT_TRUE(shaderContains(out.log,"\"" + c.name + "\"")) << out.log;
	}
}

// headers that include the next one twice: the shader's load is refused
// with the include's file and line, and a guarded tree of the same files loads
TEST_F(ShaderFiles, IncludeTreeThatDoublesIsRefused) {
	for(bool guard : { false, true }) {
		SCOPED_TRACE(guard ? "guarded" : "unguarded");
		const int count = 21;
		std::string prefix = guard ? "g" : "u";
		for(int i = count - 1; i >= 0; i--) {
			std::string text;
			if(guard) text += "#ifndef G" + std::to_string(i) + "\n#define G" + std::to_string(i) + "\n";
			text += "uniform float u" + std::to_string(i) + ";\n";
			while(text.size() < 1024) text += "// a comment the cleaning drops\n";
			if(i + 1 < count) {
				std::string next = directory + "/" + prefix + std::to_string(i + 1) + ".h";
				text += "#include <" + next + ">\n#include <" + next + ">\n";
			}
			if(guard) text += "#endif\n";
			write(prefix + std::to_string(i) + ".h",text);
		}
		std::string path = write(prefix + ".shader","#include <" + directory + "/" + prefix + "0.h>\nvoid main() { }\n");
		TestShader shader;
		ShaderLoaded out = load(shader,path.c_str(),"VERTEX");
		if(guard) {
			ASSERT_TRUE(out.ok) << out.log.substr(0,2000);
			EXPECT_TRUE(shaderContains(out.text,"uniform float u20;"));
		} else {
			EXPECT_FALSE(out.ok);
			EXPECT_TRUE(shaderContains(out.log,"the includes make more text than the ")) << out.log.substr(0,2000);
			EXPECT_TRUE(shaderContains(out.log,"Parser::preprocessor(): can't include \"" + directory + "/u0.h\" file in \"" + path + "\" file\n")) << out.log.substr(0,2000);
		}
	}
}

/******************************************************************************\
*
* Keyword lines and the export dump
*
\******************************************************************************/

TEST(ShaderTest, GetParameterFindsAndCutsKeywordLines) {
	struct Case {
		const char *text;
		int result;
		const char *value;		// when found
		const char *rest;		// the text afterwards
		bool logged;
	};
	const Case cases[] = {
		{ "export out.glsl\nvoid main() { }\n", 1, "out.glsl", "\nvoid main() { }\n", false },
		{ "export \t out.glsl  trailing\nx\n", 1, "out.glsl", "  trailing\nx\n", false },
		{ "a\nexport out.glsl\nb\n", 1, "out.glsl", "a\n\nb\n", false },
		{ "a\rexport out.glsl\rb", 1, "out.glsl", "a\r\rb", false },
		{ "export\tout.glsl", 1, "out.glsl", "", false },
		// the first place counts
		{ "export one\nexport two\n", 1, "one", "\nexport two\n", false },
		// not at the start of a line, or a longer word: not the keyword
		{ " export out.glsl\n", 0, nullptr, " export out.glsl\n", false },
		{ "x export out.glsl\n", 0, nullptr, "x export out.glsl\n", false },
		{ "exports out.glsl\n", 0, nullptr, "exports out.glsl\n", false },
		{ "void main() { }\n", 0, nullptr, "void main() { }\n", false },
		{ "", 0, nullptr, "", false },
		// the keyword without a value
		{ "export\nvoid main() { }\n", 0, nullptr, "export\nvoid main() { }\n", true },
		{ "export  \t\nx\n", 0, nullptr, "export  \t\nx\n", true },
		{ "x\nexport", 0, nullptr, "x\nexport", true },
	};
	TestShader shader;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<char> text(c.text,c.text + strlen(c.text) + 1);
		String value = "old";
		testing::internal::CaptureStderr();
		int result = shader.get_parameter("export",text.data(),value);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(result, c.result);
		EXPECT_STREQ(text.data(), c.rest);
		if(c.result) {
			EXPECT_STREQ(value.get(), c.value);
		}
		EXPECT_EQ(log, c.logged ? "Shader::get_parameter(): can't read \"export\" parameter\n" : "");
	}
}

TEST_F(ShaderFiles, SaveWritesTheTextAndLogsItsName) {
	TestShader shader;
	std::string path = directory + "/saved.glsl";
	testing::internal::CaptureStdout();
	EXPECT_EQ(shader.save(path.c_str(),"void main() { }\n"), 1);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(shaderContains(out,"Saving \"" + path + "\"\n")) << out;
	EXPECT_EQ(shaderReadFile(path), "void main() { }\n");
	
	// an existing file is replaced
	EXPECT_EQ(shader.save(path.c_str(),"x"), 1);
	EXPECT_EQ(shaderReadFile(path), "x");
	
	std::string bad = directory + "/no/such/dir/out.glsl";
	testing::internal::CaptureStderr();
	EXPECT_EQ(shader.save(bad.c_str(),"x"), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Shader::save(): can't open \"" + bad + "\" file\n");
}

// a stage that can't be written whole is reported and the previous file
// stays whole under its name
TEST_F(ShaderFiles, FailedSaveKeepsThePreviousFile) {
	TestShader shader;
	std::string path = directory + "/kept.glsl";
	std::string text(40000,'x');
	testing::internal::CaptureStdout();
	ASSERT_EQ(shader.save(path.c_str(),text.c_str()), 1);
	int tried = test_common::forEachSaveFault(
		[&]() {
			testing::internal::CaptureStderr();
			int ret = shader.save(path.c_str(),text.c_str());
			std::string log = testing::internal::GetCapturedStderr();
			if(ret == 0) { EXPECT_TRUE(contains(log,"Shader::save(): can't write \"" + path + "\" file\n")) << log; }
			return ret;
		},
		[&]() { EXPECT_EQ(shaderReadFile(path), text); });
	testing::internal::GetCapturedStdout();
	EXPECT_GE(tried, 4);
}

TEST_F(ShaderFiles, ExportWritesTheStageWithoutItsKeywordLine) {
	TestShader shader;
	// the stage text as a back end holds it after preprocessing
	ShaderLoaded stage = load(shader,"export out.glsl\nvoid main() { }\n",nullptr);
	ASSERT_TRUE(stage.ok);
	std::vector<char> text(stage.text.begin(),stage.text.end());
	text.push_back('\0');
	testing::internal::CaptureStdout();
	EXPECT_EQ(shader.export_stage(text.data()), 1);
	testing::internal::GetCapturedStdout();
	// what is saved is what goes on to be compiled
	EXPECT_STREQ(text.data(), "\nvoid main() { }\n");
	EXPECT_EQ(shaderReadFile(directory + "/out.glsl"), "\nvoid main() { }\n");
	
	// no keyword: nothing to do, and success
	char plain[] = "void main() { }\n";
	EXPECT_EQ(shader.export_stage(plain), 1);
	EXPECT_STREQ(plain, "void main() { }\n");
}

TEST_F(ShaderFiles, ExportNamesMayNotLeaveTheDataDirectory) {
	// the name comes from shader text, which may come from any package
	ASSERT_EQ(mkdir("sub",0755), 0);
	TestShader shader;
	const char *refused[] = {
		"/tmp/velmora-export-refused.glsl",
		"../out.glsl",
		"sub/../../out.glsl",
		"sub/..",
		"~/out.glsl",
	};
	for(const char *name : refused) {
		SCOPED_TRACE(name);
		std::string src = std::string("export ") + name + "\nvoid main() { }\n";
		std::vector<char> text(src.begin(),src.end());
		text.push_back('\0');
		testing::internal::CaptureStderr();
		EXPECT_EQ(shader.export_stage(text.data()), 0);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(shaderContains(log,std::string("Shader::save(): refused \"") + name + "\" file")) << log;
		// the keyword line is gone all the same: it is no shader code
		EXPECT_STREQ(text.data(), "\nvoid main() { }\n");
	}
	EXPECT_NE(access("/tmp/velmora-export-refused.glsl",F_OK), 0);
	EXPECT_NE(access((directory + "/../out.glsl").c_str(),F_OK), 0);
	
	// a name below the directory is fine, dots inside names too
	char text[] = "export sub/a..b.glsl\nx\n";
	testing::internal::CaptureStdout();
	EXPECT_EQ(shader.export_stage(text), 1);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(shaderReadFile(directory + "/sub/a..b.glsl"), "\nx\n");
}

/******************************************************************************\
*
* Setters by name
*
\******************************************************************************/

TEST(ShaderTest, SettersByNameForwardToTheIndex) {
	TestShader shader;
	const int ints[2] = { 7, -8 };
	const float floats[3] = { 1.0f, 2.0f, 3.0f };
	const float array[6] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
	shader.setParameterBool("s_scale",1);
	shader.setParameterInt("s_color",ints,2);
	shader.setParameterFloat("s_scale",floats,3);
	shader.setParameterFloatArray("s_color",array,2,3);
	ASSERT_EQ(shader.calls.size(), 4u);
	EXPECT_EQ(shader.calls[0].setter, "bool");
	EXPECT_EQ(shader.calls[0].index, 3);
	EXPECT_EQ(shader.calls[0].values, std::vector<float>({ 1.0f }));
	EXPECT_EQ(shader.calls[1].setter, "int");
	EXPECT_EQ(shader.calls[1].index, 0);
	EXPECT_EQ(shader.calls[1].values, std::vector<float>({ 7.0f, -8.0f }));
	EXPECT_EQ(shader.calls[2].setter, "float");
	EXPECT_EQ(shader.calls[2].index, 3);
	EXPECT_EQ(shader.calls[2].size, 3);
	EXPECT_EQ(shader.calls[3].setter, "floatarray");
	EXPECT_EQ(shader.calls[3].index, 0);
	EXPECT_EQ(shader.calls[3].size, 2);
	EXPECT_EQ(shader.calls[3].num, 3);
	EXPECT_EQ(shader.calls[3].values, std::vector<float>(array,array + 6));
}

TEST(ShaderTest, SettersByUnknownNameLogEachCallAndSetNothing) {
	TestShader shader;
	const int ints[1] = { 1 };
	const float floats[1] = { 1.0f };
	struct Case {
		const char *function;
		void (*call)(TestShader&,const char*,const int*,const float*);
	};
	const Case cases[] = {
		{ "setParameterBool", [](TestShader &s,const char *n,const int*,const float*) { s.setParameterBool(n,1); } },
		{ "setParameterInt", [](TestShader &s,const char *n,const int *i,const float*) { s.setParameterInt(n,i,1); } },
		{ "setParameterFloat", [](TestShader &s,const char *n,const int*,const float *f) { s.setParameterFloat(n,f,1); } },
		{ "setParameterFloatArray", [](TestShader &s,const char *n,const int*,const float *f) { s.setParameterFloatArray(n,f,1,1); } },
		// the fixed-size forms reach the same setters
		{ "setParameterInt", [](TestShader &s,const char *n,const int*,const float*) { s.setParameterInt3(n,1,2,3); } },
		{ "setParameterFloat", [](TestShader &s,const char *n,const int*,const float*) { s.setParameterFloat4(n,1,2,3,4); } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.function);
		testing::internal::CaptureStderr();
		c.call(shader,"s_missing",ints,floats);
		c.call(shader,"s_missing",ints,floats);
		std::string log = testing::internal::GetCapturedStderr();
		std::string line = std::string("Shader::") + c.function + "(): can't find \"s_missing\" parameter\n";
		EXPECT_EQ(log, line + line);
		
		// a null name finds nothing either, and reaches no lookup
		int lookups = shader.lookups;
		testing::internal::CaptureStderr();
		c.call(shader,nullptr,ints,floats);
		log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(log, std::string("Shader::") + c.function + "(): can't find \"\" parameter\n");
		EXPECT_EQ(shader.lookups, lookups);
	}
	EXPECT_TRUE(shader.calls.empty());
}

TEST(ShaderTest, FixedSizeSettersPassValuesInOrder) {
	TestShader shader;
	shader.setParameterInt1(5,1);
	shader.setParameterInt2(5,1,2);
	shader.setParameterInt3(5,1,2,3);
	shader.setParameterInt4(5,1,2,3,4);
	shader.setParameterFloat1(6,0.5f);
	shader.setParameterFloat2(6,0.5f,1.5f);
	shader.setParameterFloat3(6,0.5f,1.5f,2.5f);
	shader.setParameterFloat4(6,0.5f,1.5f,2.5f,3.5f);
	shader.setParameterInt4("s_color",9,8,7,6);
	shader.setParameterFloat2("s_scale",-1.0f,-2.0f);
	
	const std::vector<float> ints = { 1, 2, 3, 4 };
	const std::vector<float> floats = { 0.5f, 1.5f, 2.5f, 3.5f };
	ASSERT_EQ(shader.calls.size(), 10u);
	for(int i = 0; i < 4; i++) {
		SCOPED_TRACE(i + 1);
		EXPECT_EQ(shader.calls[i].setter, "int");
		EXPECT_EQ(shader.calls[i].index, 5);
		EXPECT_EQ(shader.calls[i].size, i + 1);
		EXPECT_EQ(shader.calls[i].values, std::vector<float>(ints.begin(),ints.begin() + i + 1));
		EXPECT_EQ(shader.calls[4 + i].setter, "float");
		EXPECT_EQ(shader.calls[4 + i].index, 6);
		EXPECT_EQ(shader.calls[4 + i].size, i + 1);
		EXPECT_EQ(shader.calls[4 + i].values, std::vector<float>(floats.begin(),floats.begin() + i + 1));
	}
	EXPECT_EQ(shader.calls[8].index, 0);
	EXPECT_EQ(shader.calls[8].values, std::vector<float>({ 9, 8, 7, 6 }));
	EXPECT_EQ(shader.calls[9].index, 3);
	EXPECT_EQ(shader.calls[9].values, std::vector<float>({ -1.0f, -2.0f }));
}
