// libFuzzer target of the regular expressions: the input is a pattern, a
// NUL, and the text to search. The pattern is compiled with the engine's
// syntax; match, search, the groups and replace run on the text.

#include "FuzzFiles.h"
#include "base/RegExp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const char *bytes = (const char*)data;
	const char *nul = (const char*)memchr(bytes, 0, size);
	std::string pattern(bytes, nul ? (size_t)(nul - bytes) : size);
	std::string text = nul ? std::string(nul + 1, size - (size_t)(nul + 1 - bytes)) : std::string();
	text = text.c_str();
	
	RegExp re;
	if(re.compile(pattern.c_str()) == 0) return 0;
	volatile size_t sink = 0;
	sink = sink + re.match(text.c_str());
	int groups = re.search(text.c_str());
	if(groups != re.getNumGroups()) abort();
	for(int i = 0; i < groups; i++) {
		const char *group = re.getGroup(i);
		// a group is a piece of the text
		if(strlen(group) > text.size()) abort();
		sink = sink + strlen(group);
	}
	String replaced = re.replace(text.c_str(), "<\\1>");
	sink = sink + (size_t)replaced.size();
	(void)sink;
	return 0;
}
