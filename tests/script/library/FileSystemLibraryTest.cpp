// The "engine.filesystem" script library over a scratch data directory:
// the data files as scripts list them, name resolution, and the script
// errors for bad arguments, bad indexes and a missing file system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "filesystem/FileSystem.h"
#include "filesystem/scripts/FileSystemInterpreter.h"
#include "filesystem/FsTestUtil.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

using namespace fstest;

namespace {

// the built-in library, for an interpreter built without it
void file_system_library_ensure_library(Interpreter &interpreter) {
	// The presence of "format" stands for the whole built-in library here, so an interpreter that
	// already has it is not given a second registration.
	if(interpreter.is_extern_function("format") == 0) InterpreterInitLibrary(&interpreter);
}

// Carries the load log back with the result, so that a failed assertion on ok can print why the
// script did not compile.
struct FileSystemLibraryLoaded {
	int ok;
	std::string log;
};

// Fixture with two data files and a FileSystem published through engine.filesystem. Each test
// builds its own Interpreter as a local, which is gone before TearDown() destroys the file system.
class FileSystemLibraryTest : public ::testing::Test {
	protected:
		FileSystemLibraryTest() : app("fslib") { }
		
		void SetUp() override {
			// Both files are written before init(), and the tests rely on exactly these two: the
			// count of 2, and "b.txt" resolving to the file under models/.
			saved = Interpreter::get();
			writeFile(app.data() + "a.txt","a");
			writeFile(app.data() + "models/b.txt","bb");
			fs.reset(new FileSystem());
			engine.filesystem = fs.get();
			ASSERT_EQ(fs->init(nullptr),1);
		}
		void TearDown() override {
			// The global pointer is cleared before the object it points to is destroyed, so it
			// does not dangle between tests.
			engine.filesystem = nullptr;
			fs.reset();
			Interpreter::set(saved);
		}
		
		FileSystemLibraryLoaded load(Interpreter &interpreter,const std::string &source) {
			// The script goes into app.path, not app.data(), and is written after init() has run.
			std::string path = app.path + "main.cpp";
			writeFile(path,source);
			testing::internal::CaptureStderr();
			int ok = interpreter.load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			return FileSystemLibraryLoaded { ok, log };
		}
		
		std::string result_of(Interpreter &interpreter,const char *function) {
			testing::internal::CaptureStderr();
			Variable ret = interpreter.runFunction(function);
			std::string log = testing::internal::GetCapturedStderr();
			// Logged text takes precedence over the return value, so a case that expects a plain
			// value also proves that the call logged nothing.
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		
		// Declared ahead of fs, so it is destroyed after it.
		AppDir app;
		std::unique_ptr<FileSystem> fs;
		Interpreter *saved;
};

} // namespace

TEST_F(FileSystemLibraryTest, ScriptsListAndResolveTheDataFiles) {
	Interpreter interpreter;
	file_system_library_ensure_library(interpreter);
	// the script host registers the "engine" prefix before the modules
	interpreter.addExternLibrary("engine");
	FileSystemInterpreter::init(&interpreter);
	// The function same() looks for the index whose name equals what the string overload gives for
	// "b.txt". It returns i + 100, which keeps a hit apart from the -1 of a miss.
	FileSystemLibraryLoaded loaded = load(interpreter,
		"string list() {\n"
		"	string s = \"\";\n"
		"	for(int i = 0; i < engine.filesystem.getNumFiles(); i++) s += engine.filesystem.getFileName(i) + \";\";\n"
		"	return s;\n"
		"}\n"
		"int same() {\n"
		"	for(int i = 0; i < engine.filesystem.getNumFiles(); i++) {\n"
		"		if(engine.filesystem.getFileName(i) == engine.filesystem.getFileName(\"b.txt\")) return i + 100;\n"
		"	}\n"
		"	return -1;\n"
		"}\n"
		"string unknown() { return engine.filesystem.getFileName(\"missing.txt\"); }\n"
		"int packages() { return engine.filesystem.getNumVlmPackages() * 10 + engine.filesystem.getNumZipPackages(); }\n"
		"int check() { return engine.filesystem.checkFile(\"a.txt\"); }\n"
		"int real() { engine.filesystem.getFileName(1.5); return 0; }\n"
		"int minus() { engine.filesystem.getFileName(-1); return 0; }\n"
		"int past() { engine.filesystem.getFileName(engine.filesystem.getNumFiles()); return 0; }\n"
		"int vlm() { engine.filesystem.getVlmPackageName(0); return 0; }\n"
		"int vlmFile() { engine.filesystem.getVlmPackageFileName(0, 0); return 0; }\n"
		"int zip() { engine.filesystem.getNumZipPackageFiles(-1); return 0; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	
	// Built from the native calls, so the comparison does not depend on the order in which the
	// files are listed.
	std::string expected;
	for(int i = 0; i < fs->getNumFiles(); i++) expected += std::string(fs->getFileName(i)) + ";";
	ASSERT_EQ(fs->getNumFiles(),2);
	EXPECT_EQ(result_of(interpreter,"list"),"string: \"" + expected + "\"");
	EXPECT_NE(expected.find("b.txt;"),std::string::npos);
	std::string same = result_of(interpreter,"same");
	// With two files the index is 0 or 1, and either order is accepted.
	EXPECT_TRUE(same == "int: 100" || same == "int: 101") << same;
	// A name that matches no file comes back unchanged and logs nothing.
	EXPECT_EQ(result_of(interpreter,"unknown"),"string: \"missing.txt\"");
	EXPECT_EQ(result_of(interpreter,"packages"),"int: 0");
	
	// "past" asks for index getNumFiles(), here 2, the first one out of range. Package 0 is
	// already bad because the directory holds no packages.
	struct Case { const char *function; const char *message; } cases[] = {
		{ "real", "filesystem_get_file_name(): unknown type of argument (float)\n" },
		{ "minus", "filesystem_get_file_name(): bad file number -1\n" },
		{ "past", "filesystem_get_file_name(): bad file number 2\n" },
		{ "vlm", "filesystem_get_vlm_package_name(): bad package number 0\n" },
		{ "vlmFile", "filesystem_get_vlm_package_file_name(): bad package number 0\n" },
		{ "zip", "filesystem_get_num_zip_package_files(): bad package number -1\n" },
	};
	for(const Case &c : cases) {
		std::string r = result_of(interpreter,c.function);
		EXPECT_NE(r.find(c.message),std::string::npos) << c.function << ": " << r;
	}
	
	// without a file system the calls stop the script instead of reaching it
	engine.filesystem = nullptr;
	std::string r = result_of(interpreter,"list");
	EXPECT_NE(r.find("filesystem_get_num_files(): file system is not initialized\n"),std::string::npos) << r;
	// The same interpreter must list the files again once the pointer is back, so the earlier
	// error has done it no lasting harm and the pointer is looked up at each call.
	engine.filesystem = fs.get();
	EXPECT_EQ(result_of(interpreter,"list"),"string: \"" + expected + "\"");
}

/*
 */
TEST_F(FileSystemLibraryTest, RegistersFifteenFunctions) {
	Interpreter interpreter;
	file_system_library_ensure_library(interpreter);
	// Counted after the built-in library is in place, so the difference covers init() alone. A
	// function added to or dropped from init() changes the 15 below.
	int before = interpreter.getNumExternFunctions();
	FileSystemInterpreter::init(&interpreter);
	EXPECT_EQ(interpreter.getNumExternFunctions() - before,15);
	EXPECT_EQ(interpreter.is_extern_library("engine.filesystem"),1);
	EXPECT_NE(interpreter.getExternFunction("engine.filesystem.loadFile",3),nullptr);
}
