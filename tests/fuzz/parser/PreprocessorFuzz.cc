// libFuzzer target of the preprocessor and the tokenizer: the input is a
// source file; its preprocessed text is walked by the token readers, and
// every offset of it must map back to a file and a line.

#include "FuzzFiles.h"
#include "base/Memory.h"
#include "base/Parser.h"

static std::string input;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("source.h");
	atexit([]() { unlink(input.c_str()); });
	return 0;
}

// one item at s by the reader its first character calls for; 0 on an error
static int read_item(const Parser &parser, const char *s, int turn) {
	String out;
	try {
		char c = *s;
		if(c == '"') return parser.readString(s, out);
		if(c == '\'' || (c >= '0' && c <= '9')) {
			if(turn & 1) {
				float value[4];
				return parser.readFloatArray(s, value, 4);
			}
			return parser.readConstant(s, out);
		}
		if(c == '(') return parser.readBlock(s, out, '(', ')');
		if(c == '{') return parser.readArea(s, out);
		if(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
			if(turn & 2) return parser.readArea(s, out);
			return parser.readName(s, out);
		}
		if(turn & 4) return parser.readLine(s, out);
		if(turn & 8) {
			int value;
			return parser.readInt(s, value);
		}
		return parser.readToken(s, out);
	} catch(const char*) {
		return 0;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(input, data, size);
	Parser parser;
	parser.setDefine("__VERSION__", "\"2.31\"", nullptr);
	char *text = parser.load(input.c_str());
	if(text == nullptr) return 0;
	int length = (int)strlen(text);
	for(int offset = 0; offset < length; offset++) {
		if(parser.getSourceName(offset) == nullptr || parser.getSourceLine(offset) < 1) abort();
	}
	if(length) {
		String line = parser.getSource(text, length / 2);
		(void)line;
	}
	const char *s = text;
	const char *end = text + length;
	for(int turn = 0; s < end; turn++) {
		s += parser.skipSpaces(s);
		if(s >= end) break;
		int n = read_item(parser, s, turn);
		// a reader never reads past the end of its text
		if(n < 0 || n > end - s) abort();
		s += (n > 0) ? n : 1;
	}
	Memory::deallocate(text);
	return 0;
}
