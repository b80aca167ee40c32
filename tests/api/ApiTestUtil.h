// Helpers shared by the embedding API tests: script errors as text, script
// hosts loaded from a source, and the directories and command line of an
// engine started for real in a child process.

#ifndef VELMORA_TESTS_API_TEST_UTIL_H
#define VELMORA_TESTS_API_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ScriptError.h"
#include "engine/EngineFakes.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClassObjects.h"

namespace api_test {

using test_common::raised;

// a host created now with the source loaded from the file at path; null when
// the load failed
inline std::unique_ptr<EngineInterpreter> load_host(const std::string &path,const std::string &source) {
	std::unique_ptr<EngineInterpreter> ret(new EngineInterpreter());
	{
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	if(ret->load(path.c_str(),nullptr) == 0) ret.reset();
	return ret;
}

/* Registrations are forgotten and the current interpreter restored after
 * each test; the log lands in the fixture's console.
 */
class ExportFixture : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved = ::Interpreter::get();
		}
		void TearDown() override {
			EngineInterpreter::clearExterns();
			::Interpreter::set(saved);
			ConsoleFixture::TearDown();
		}
		
		// a host created now, with the source loaded; null when the load failed
		std::unique_ptr<EngineInterpreter> host(const std::string &source) {
			return load_host(dir.file("script.c"),source);
		}
		
		// the integer a script function returns, -12345 for anything else
		static int run_int(EngineInterpreter &h,const char *name) {
			::Variable ret = h.getInterpreter()->runFunction(name);
			return (ret.getType() == VARIABLE_INT) ? ret.getInt() : -12345;
		}
		
		// the host's clone of a class and its tables
		static ExternClassObjects *tables(EngineInterpreter &h,const char *name) {
			return dynamic_cast<ExternClassObjects*>(h.getInterpreter()->getExternClass(name));
		}
		
		TempDir dir;
		::Interpreter *saved = nullptr;
};

/* A data directory with one system script and a home directory for the log
 * and the configuration, removed with their files. The engine's data path
 * names the directory that holds "data/".
 */
struct EngineDirs {
	EngineDirs(const std::string &script_name,const std::string &script_text) : script(script_name) {
		char pattern[] = "/tmp/velmora-api-XXXXXX";
		const char *dir = mkdtemp(pattern);
		EXPECT_NE(dir,nullptr);
		root = std::string(dir ? dir : "/tmp/velmora-api-failed");
		data = root + "/data/";
		home = root + "/home";
		EXPECT_EQ(system(("mkdir -p '" + data + "' '" + home + "'").c_str()),0);
		std::ofstream(data + script,std::ios::binary) << script_text;
	}
	~EngineDirs() {
		if(root.compare(0,17,"/tmp/velmora-api-") == 0 && system(("rm -rf '" + root + "'").c_str()) != 0) { }
	}
	
	// the command line of an engine without a display or sound
	std::vector<std::string> arguments(const char *program) const {
		return { program, "-video_app", "null", "-sound_app", "null",
			"-data_path", root + "/", "-system_script", script };
	}
	
	std::string root;
	std::string data;
	std::string home;
	std::string script;
};

/* Argument strings that stay alive and writable for the engine.
 */
struct Argv {
	explicit Argv(const std::vector<std::string> &args) : strings(args) {
		for(std::string &s : strings) pointers.push_back(&s[0]);
		pointers.push_back(nullptr);
	}
	int argc() const { return (int)strings.size(); }
	char **argv() { return pointers.data(); }
	std::vector<std::string> strings;
	std::vector<char*> pointers;
};

// a hung frame loop ends in the engine's fatal timer signal, not in a hung
// test; the engine's messages on the standard output are of no interest
inline void child_setup(const EngineDirs &dirs) {
	setenv("HOME",dirs.home.c_str(),1);
	alarm(60);
	if(freopen("/dev/null","w",stdout) == nullptr) { }
}

} // namespace api_test

/* Inside a child: a failed check ends it with code 2 and the reason, which
 * no expected exit status or message matches.
 */
#define CHILD_CHECK(cond) do { \
	if(!(cond)) { \
		fprintf(stderr,"child check failed: %s (line %d)\n",#cond,__LINE__); \
		fflush(stderr); \
		_exit(2); \
	} \
} while(0)

#endif /* VELMORA_TESTS_API_TEST_UTIL_H */
