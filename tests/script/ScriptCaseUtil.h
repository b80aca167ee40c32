// Shared by the end-to-end script tests: load a source text into an
// interpreter, run a function and read its result, and run tables of cases.

#ifndef __VELMORA_TESTS_SCRIPT_CASE_UTIL_H__
#define __VELMORA_TESTS_SCRIPT_CASE_UTIL_H__

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"

namespace script_cases {

inline std::string temp_path(const std::string &prefix,const std::string &name) {
	return testing::TempDir() + "velmora_" + prefix + "_" + std::to_string(getpid()) + "_" + name;
}

struct Loaded {
	int ok;
	std::string log;
};

inline Loaded load_text(Interpreter &interpreter,const std::string &prefix,const std::string &source) {
	std::string path = temp_path(prefix,"main.cpp");
	{
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	return Loaded { ok, log };
}

// the result as an int, or "log: " and the first line of the logged error
// (the stack dump after it is not checked)
inline std::string result_of(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	if(log.size()) return "log: " + log.substr(0,log.find('\n') + 1);
	if(ret.getType() == VARIABLE_INT) return std::to_string(ret.getInt());
	return ret.getTypeInfo().get();
}

struct Case {
	const char *name;
	const char *source;		// defines int f()
	const char *expected;
};

// each case in a fresh interpreter, loaded through the caller's loader
template <class Load> void run_cases(const Case *cases,int num,Load load) {
	for(int i = 0; i < num; i++) {
		SCOPED_TRACE(cases[i].name);
		Interpreter interpreter;
		Loaded loaded = load(interpreter,cases[i].source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(interpreter,"f"),cases[i].expected);
	}
}

// what the script prints while it loads (its top-level statements run), with
// the optimiser on or off; a failed load gives "load failed: " and the log
inline std::string printed_by(const std::string &prefix,const std::string &source,int optimize) {
	Interpreter interpreter;
	interpreter.setOptimize(optimize);
	fflush(stdout);
	testing::internal::CaptureStdout();
	Loaded loaded = load_text(interpreter,prefix,source);
	fflush(stdout);
	std::string printed = testing::internal::GetCapturedStdout();
	if(loaded.ok != 1) return "load failed: " + loaded.log;
	return printed;
}

} // namespace script_cases

#endif /* __VELMORA_TESTS_SCRIPT_CASE_UTIL_H__ */
