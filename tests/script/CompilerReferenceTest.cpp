// The compiler's output on a large varied program, against references made
// by an earlier build: the code (optimised and not), the cache bytes and the
// messages with their lines for faults put at places across the program.
// Any change of the compiler must leave all of them byte for byte.
//
// Run with VELMORA_UPDATE_GOLDEN=1 to rewrite the references after a
// deliberate change of the emitted code or of a message.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TextFiles.h"
#include "script/Interpreter.h"

namespace {

const std::string data_dir = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/script_data/";

std::string compiler_reference_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_reference_" + std::to_string(getpid()) + "_" + name;
}

void compare(const std::string &text,const std::string &reference) {
	const char *update = getenv("VELMORA_UPDATE_GOLDEN");
	std::string path = data_dir + "listings/" + reference;
	if(update && update[0] == '1') write_file(path,text);
	std::string expected = read_file(path);
	ASSERT_FALSE(expected.empty()) << "missing reference " << path;
	EXPECT_TRUE(text == expected) << "differs from " << path;
}

// the program, and a generated part of many small functions after it
std::string large_program() {
	std::string s = read_file(data_dir + "programs/varied.c");
	char line[512];
	for(int i = 0; i < 80; i++) {
		snprintf(line,sizeof(line),
			"int gen%d(int a, float f = %d.5f) {\n"
			"\tint b = a * %d + 3;\n"
			"\tif(b > 100) { b = b - 7; } else if(b < -%d) b += a %% 5;\n"
			"\tfor(int i = 0; i < %d; i++) b ^= i << 1;\n"
			"\tint m = a > 0 ? a : -a;\n"
			"\treturn b + m + f * %d;\n"
			"}\n",i,i % 7,i,i,i % 4,i % 3);
		s += line;
	}
	s += "int gens() { int r = 0;\n";
	for(int i = 0; i < 80; i += 3) {
		snprintf(line,sizeof(line),"\tr += gen%d(r, %d);\n",i,i);
		s += line;
	}
	s += "\treturn r; }\n";
	return s;
}

struct CompilerReferenceLoaded {
	int ok;
	std::string log;
};

CompilerReferenceLoaded compilerReferenceLoad(Interpreter &interpreter,const std::string &source,const char *cache) {
	std::string path = compiler_reference_temp_path("main.cpp");
	write_file(path,source);
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),cache);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	// the temporary folder changes from run to run
	for(size_t at; (at = log.find(path)) != std::string::npos; ) log.replace(at,path.size(),"main.cpp");
	return CompilerReferenceLoaded { ok, log };
}

class CompilerReferenceTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved = nullptr;
};

} // namespace

TEST_F(CompilerReferenceTest, LargeProgramCompilesToTheReferenceCode) {
	std::string source = large_program();
	for(int optimize = 0; optimize < 2; optimize++) {
		SCOPED_TRACE(optimize);
		Interpreter interpreter;
		interpreter.setOptimize(optimize);
		std::string cache = compiler_reference_temp_path("cache.bin");
		CompilerReferenceLoaded loaded = compilerReferenceLoad(interpreter,source,cache.c_str());
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		compare(interpreter.disassemble().get(),optimize ? "large_optimized.txt" : "large.txt");
		// the cache holds the code, the constants and every scope's records;
		// the compiler's identity in its header changes with every build
		std::string bytes = read_file(cache);
		std::remove(cache.c_str());
		ASSERT_GT(bytes.size(),(size_t)Interpreter::CACHE_HEADER_SIZE);
		bytes.replace(4,4,4,'\0');
		compare(bytes,optimize ? "large_optimized.cache" : "large.cache");
	}
}

/* A fault put at a line of the program gives its message at that line; the
 * line stays in place (the fault replaces it), so every later line number
 * of the source map is checked as well.
 */
TEST_F(CompilerReferenceTest, FaultsAcrossTheProgramGiveTheReferenceMessages) {
	std::string source = large_program();
	std::vector<std::string> lines;
	std::stringstream in(source);
	for(std::string line; std::getline(in,line); ) lines.push_back(line);
	const char *faults[] = {
		"int counter = 1;",
		"int x = 1 +* 2;",
		"int f( { }",
		"class Shape { };",
		"\tint bad = unknown_name;",
		"\treturn (1 + 2;",
		"\tvec3 v = origin.q;",
		"\tcase 5: break;",
		"\tgoto nowhere;",
		"}",
		"#endif",
		"\tint r = overload(1, 2, 3);",
		"\tstring s = \"open;",
		"\tShape s = new Shape(1, 2, 3);",
		"\tbreak;",
	};
	std::string messages;
	int step = (int)lines.size() / 23;
	for(int i = 0; i < (int)(sizeof(faults) / sizeof(faults[0])); i++) {
		int at = 12 + i * step;
		std::string text;
		for(int j = 0; j < (int)lines.size(); j++) {
			text += (j == at) ? faults[i] : lines[j];
			text += "\n";
		}
		Interpreter interpreter;
		CompilerReferenceLoaded loaded = compilerReferenceLoad(interpreter,text,nullptr);
		messages += "fault " + std::to_string(i) + " at line " + std::to_string(at + 1) + ": " + std::to_string(loaded.ok) + "\n" + loaded.log;
	}
	compare(messages,"large_faults.txt");
}
