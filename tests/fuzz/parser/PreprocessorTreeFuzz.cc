// libFuzzer target of the preprocessor on include trees and expanding macros:
// the input is up to four files cut at lines "%%"; "@0" .. "@3" in them
// stand for the files' paths, so that they include each other, themselves
// and twice over. Whatever they expand to, a load stays within its budget:
// it ends, and a refused one returns nothing.

#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "base/LoadBudget.h"
#include "base/Memory.h"
#include "base/Parser.h"

static const int FILES = 4;
static std::string names[FILES];

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	for(int i = 0; i < FILES; i++) names[i] = fuzz::path(("tree" + std::to_string(i) + ".h").c_str());
	atexit([]() {
		for(int i = 0; i < FILES; i++) unlink(names[i].c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string input((const char*)data, size);
	std::vector<std::string> files;
	size_t begin = 0;
	while(files.size() < FILES - 1) {
		size_t cut = input.find("\n%%\n", begin);
		if(cut == std::string::npos) break;
		files.push_back(input.substr(begin, cut - begin + 1));
		begin = cut + 4;
	}
	files.push_back(input.substr(begin));
	size_t written = 0;
	for(int i = 0; i < FILES; i++) {
		std::string text = (i < (int)files.size()) ? files[i] : std::string();
		std::string out;
		for(size_t j = 0; j < text.size(); j++) {
			if(text[j] == '@' && j + 1 < text.size() && text[j + 1] >= '0' && text[j + 1] < '0' + FILES) {
				out += names[text[j + 1] - '0'];
				j++;
			} else {
				out += text[j];
			}
		}
		fuzz::write(names[i], out.data(), out.size());
		written += out.size();
	}
	Parser parser;
	char *text = parser.load(names[0].c_str());
	// the load is over: nothing of its budget is left open
	if(LoadBudget::isOpened()) abort();
	if(text == nullptr) return 0;
	size_t length = strlen(text);
	if(length > (size_t)LoadBudget::FREE + written * (size_t)LoadBudget::PER_BYTE) abort();
	Memory::deallocate(text);
	return 0;
}
