// libFuzzer target of the compiled-script cache: the input is the state part
// of a cache file (see ScriptFuzz.h for its first byte); the harness puts the
// header of its own source in front, so the load restores the input instead
// of compiling, and runs its top-level code unless the program could loop.

#include "FuzzFiles.h"
#include "script/ScriptFuzz.h"
#include "script/Variable.h"

static std::string source, cache, header;

static const char program[] =
	"int counter = 3;\n"
	"string names[] = ( \"a\", \"b\" );\n"
	"class Point { int x; int y; Point(int a, int b) { x = a; y = b; } int sum() { return x + y; } };\n"
	"int twice(int v) { return v * 2; }\n"
	"int init() { Point p = new Point(1, 2); counter += twice(p.sum()); delete p; return counter; }\n"
	"counter = twice(counter);\n";

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	source = fuzz::path("cached.cpp");
	cache = fuzz::path("cached.cache");
	atexit([]() { unlink(source.c_str()); unlink(cache.c_str()); });
	fuzz::write(source, program, sizeof(program) - 1);
	// the header of a real cache of the source: its compiler, options, length and checksum
	Interpreter interpreter;
	if(interpreter.load(source.c_str(), cache.c_str()) == 0) abort();
	header = fuzz::read(cache).substr(0, Interpreter::CACHE_HEADER_SIZE);
	if(header.size() != (size_t)Interpreter::CACHE_HEADER_SIZE) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string state = fuzz::state(data, size);
	// a program that restores but may loop is restored and not run
	Interpreter trial;
	Buffer buffer;
	fuzz::fill(buffer, state);
	if(trial.restore_state(buffer) && fuzz::hasLoops(trial)) return 0;
	
	std::string file = header + state;
	fuzz::write(cache, file.data(), file.size());
	Interpreter interpreter;
	if(interpreter.load(source.c_str(), cache.c_str()) == 0) return 0;
	if(interpreter.isFunction("init", 0) && fuzz::hasLoops(interpreter) == 0) interpreter.runFunction("init");
	return 0;
}
