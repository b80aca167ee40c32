// libFuzzer target of the script compiler: the input is a script source,
// loaded (compiled, and its top-level code run) and then its init function
// run. A source with loops may rightly never end: its top-level code starts
// with a return, so that it is compiled in full and nothing of it runs.

#include "FuzzFiles.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "script/ScriptFuzz.h"
#include "script/Variable.h"

static std::string source;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	source = fuzz::path("main.cpp");
	atexit([]() { unlink(source.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(source, data, size);
	// the text the compiler will see decides whether the program may run
	Parser parser;
	parser.setDefine("__VERSION__", "\"2.31\"", nullptr);
	char *text = parser.load(source.c_str());
	if(text == nullptr) return 0;
	int loops = fuzz::hasLoopWords(text);
	Memory::deallocate(text);
	if(loops) {
		std::string guarded = "return 0;\n";
		guarded.append((const char*)data, size);
		fuzz::write(source, guarded.data(), guarded.size());
	}
	
	Interpreter interpreter;
	if(interpreter.load(source.c_str(), nullptr) == 0) {
		// a failed load leaves nothing behind
		if(interpreter.getGlobalNameSpace() != nullptr || interpreter.get_code_size() != 0) abort();
		return 0;
	}
	if(loops == 0 && interpreter.isFunction("init", 0)) interpreter.runFunction("init");
	return 0;
}
