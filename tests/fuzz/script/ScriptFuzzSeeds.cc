// Writes the starting inputs of the script targets with the engine itself:
// sources, the state part of their caches and their saved states, each
// state behind the target's leading byte (0: the checksum as it is).
//   fuzz_script_seeds <folder>

#include <sys/stat.h>

#include <string>

#include "FuzzFiles.h"
#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

// Each entry of the table below goes through one pass of the loop in main and can leave a file of
// the same name in three folders. The text is written out first, then loaded from a scratch file
// so that the interpreter leaves a cache, whose part after the header becomes the second seed. The
// third is the interpreter's state, saved once init has run. root must be set before folder() is
// called, since it builds on it.
static std::string root;

// Makes one level only, so the root folder has to exist first; one that is already there is simply
// used. The returned path ends in a slash, ready for a file name.
static std::string folder(const char *target) {
	std::string dir = root + "/" + target;
	mkdir(dir.c_str(), 0755);
	return dir + "/";
}

// Pairs of a name and a source text. Names must differ, or a later seed overwrites an earlier one.
// In intmap the keys i * 3 - 100 run from -100 to 347, so both removed keys, 8 (i = 36) and -100
// (i = 0), exist and 148 stay.
static const char *const sources[][2] = {
	{ "basic", "int a = 1;\nfloat f = 2.5;\nstring s = \"text\";\nint init() { a += 2; s += \"!\"; return a; }\n" },
	{ "arrays", "int list[] = ( 1, 2, 3 );\nint map[];\nvoid init() { map.append(\"k\", 5); list.append(4); int n = list.size(); }\n" },
	{ "intmap", "int m[];\nfloat f[];\nvoid init() { for(int i = 0; i < 150; i++) m[i * 3 - 100] = i; m.remove(8); m.remove(-100); f[0.5] = 1.0; f[2] = 2.0; }\n" },
	{ "class", "class Base { int v; Base() { v = 1; } int get() { return v; } };\nclass Derived : Base { Derived() { v = 2; } int get() { return v * 10; } };\nint init() { Base b = new Derived(); int r = b.get(); delete b; return r; }\n" },
	{ "control", "int total;\nint init() { for(int i = 0; i < 4; i++) { if(i == 2) continue; total += i; } int j = 0; while(j < 3) j++; switch(j) { case 3: total++; break; default: total--; } return total; }\n" },
	{ "vectors", "vec3 v = vec3(1.0, 2.0, 3.0);\nmat4 m;\nvoid init() { v = v * 2.0; vec3 w = v.zyx; float x = v.x + w.y; }\n" },
	{ "preprocessor", "#define TWICE(X) ((X) * 2)\n#ifdef __VERSION__\nint version = TWICE(21);\n#endif\nint init() { return version; }\n" },
	// a method waiting inside a method: the waits list holds their objects
	{ "methodwait", "class C { int v; C(int x) { v = x; } int run() { v += 1; wait v; v += 10; return v; } int outer(C o) { v += 1; int r = o.run(); return r * 100 + v; } };\nC c = new C(1);\nC d = new C(5);\nint init() { return c.outer(d); }\n" },
};

int main(int argc, char **argv) {
	if(argc != 2) {
		fprintf(stderr, "usage: %s <folder>\n", argv[0]);
		return 1;
	}
	root = argv[1];
	mkdir(root.c_str(), 0755);
	std::string source_dir = folder("fuzz_script_source");
	std::string cache_dir = folder("fuzz_script_cache");
	std::string state_dir = folder("fuzz_script_state");
	std::string scratch = fuzz::path("seed.cpp");
	std::string cache = fuzz::path("seed.cache");
	for(const auto &s : sources) {
		std::string name = s[0];
		std::string text = s[1];
		// not ".cpp": the test build takes those for its own sources
		fuzz::write(source_dir + name + ".script", text.data(), text.size());
		fuzz::write(scratch, text.data(), text.size());
		// All entries share this path: without the unlink, load would meet the cache of the entry
		// before.
		unlink(cache.c_str());
		Interpreter interpreter;
		if(interpreter.load(scratch.c_str(), cache.c_str()) == 0) {
			fprintf(stderr, "can't load the %s seed\n", name.c_str());
			continue;
		}
		std::string bytes = fuzz::read(cache);
		if(bytes.size() > (size_t)Interpreter::CACHE_HEADER_SIZE) {
			// A zero byte has its low bit clear, so fuzz::state passes the rest on unchanged. The
			// count and character form is needed because a plain "\0" literal would give an empty
			// string.
			std::string state = std::string(1, '\0') + bytes.substr(Interpreter::CACHE_HEADER_SIZE);
			fuzz::write(cache_dir + name + ".state", state.data(), state.size());
		}
		// Run only after the cache is read, so the saved state differs from it: in basic, a has
		// gone from 1 to 3.
		if(interpreter.isFunction("init", 0)) interpreter.runFunction("init");
		Buffer buffer;
		if(interpreter.saveState(buffer)) {
			std::string state = std::string(1, '\0') + std::string((const char*)buffer.getData(), (size_t)buffer.getSize());
			fuzz::write(state_dir + name + ".state", state.data(), state.size());
		}
	}
	unlink(scratch.c_str());
	unlink(cache.c_str());
	return 0;
}
