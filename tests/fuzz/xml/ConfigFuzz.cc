// libFuzzer target of the configuration file: what loads must give the same
// items after a save and a load, and a second save must write the same file.

#include <stdio.h>

#include <set>

#include "FuzzFiles.h"
#include "base/Config.h"
#include "base/Xml.h"

static std::string input, first, second;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("in.cfg");
	first = fuzz::path("first.cfg");
	second = fuzz::path("second.cfg");
	atexit([]() { unlink(input.c_str()); unlink(first.c_str()); unlink(second.c_str()); });
	return 0;
}

static std::string value(const Config &config, const char *name) {
	char number[64];
	std::string ret = config.isExist(name) ? "+" : "-";
	snprintf(number, sizeof(number), " %d %d %g ", config.getBool(name) != 0, config.getInt(name), (double)config.getFloat(name));
	return ret + number + config.getString(name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(input, data, size);
	// the destructors write the files they were made with: the scratch ones,
	// which must not carry anything over from the last input
	unlink(first.c_str());
	unlink(second.c_str());
	Config config(first.c_str());
	config.load(input.c_str());
	if(config.save(first.c_str()) == 0) abort();
	Config back(second.c_str());
	back.load(first.c_str());
	if(back.save(second.c_str()) == 0) abort();
	std::string a = fuzz::read(first), b = fuzz::read(second);
	if(a != b) fuzz::difference("saved files", a, b);
	
	// every item the input names has the same value after the trip
	Xml xml;
	if(xml.load(input.c_str()) == 0) return 0;
	std::set<std::string> names;
	for(int i = 0; i < xml.getNumChilds(); i++) names.insert(xml.getChild(i)->getArg("name").get());
	for(const std::string &name : names) {
		std::string x = value(config, name.c_str()), y = value(back, name.c_str());
		if(x != y) fuzz::difference(name.c_str(), x, y);
	}
	return 0;
}
