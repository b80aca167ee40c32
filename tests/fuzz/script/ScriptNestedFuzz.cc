// libFuzzer target of the script compiler on deeply nested sources: the
// input is a short plan that expands into a larger text (headers without
// braces, blocks, calls, indices, groups, conditionals, each repeated up to
// thousands of times and closed in reverse order), so that the compiler
// meets nesting past its limit and long chains of it, and must refuse them
// cleanly. Nothing of the program runs.

#include "FuzzFiles.h"
#include "script/Interpreter.h"

#include <string>
#include <vector>

static std::string source;

// past the nesting limit by far, and within the run's time limit under the
// sanitizers (each level of a chain walks the rest of its text)
static const size_t MAX_TEXT = 64u << 10;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	source = fuzz::path("nested.cpp");
	atexit([]() { unlink(source.c_str()); });
	return 0;
}

namespace {

struct ScriptNestedPiece {
	const char *open;
	const char *close;
};

const ScriptNestedPiece script_nested_pieces[] = {
	{ "if(1) ", "" },
	{ "while(0) ", "" },
	{ "for(;0;) ", "" },
	{ "if(x) x = 1; else ", "" },
	{ "do ", " while(0);" },
	{ "{ ", " }" },
	{ "g(", ")" },
	{ "(", ")" },
	{ "a[", "]" },
	{ "1 ? ", " : 0" },
	{ "vec3(", ",0,0).x" },
	{ "- ", "" },
	{ "x = ", ";" },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const int count = (int)(sizeof(script_nested_pieces) / sizeof(script_nested_pieces[0]));
	std::string text = "return 0;\nint g(int v) { return v; }\nint a[100];\nint x;\n";
	std::vector<int> closes;
	size_t i = 0;
	// each three bytes: a piece and how often it nests
	for(; i + 3 <= size && text.size() < MAX_TEXT; i += 3) {
		const ScriptNestedPiece &piece = script_nested_pieces[data[i] % count];
		int times = data[i + 1] | (data[i + 2] << 8);
		for(int k = 0; k < times && text.size() < MAX_TEXT; k++) {
			text += piece.open;
			closes.push_back(data[i] % count);
		}
	}
	// what is left goes in the middle as written
	text.append((const char*)data + i, size - i);
	for(size_t k = closes.size(); k-- > 0;) text += script_nested_pieces[closes[k]].close;
	text += "\n";
	fuzz::write(source, text.data(), text.size());
	
	Interpreter interpreter;
	if(interpreter.load(source.c_str(), nullptr) == 0) {
		// a failed load leaves nothing behind
		if(interpreter.getGlobalNameSpace() != nullptr || interpreter.get_code_size() != 0) abort();
	}
	return 0;
}
