// libFuzzer target of the binary XML reader: a tree it loads must keep its
// content through the text form and through its own form again.

#include "FuzzFiles.h"
#include "xml/XmlShape.h"

static std::string input, text, binary;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("in.bin");
	text = fuzz::path("text.xml");
	binary = fuzz::path("binary.xml");
	atexit([]() { unlink(input.c_str()); unlink(text.c_str()); unlink(binary.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// the magic is implied, so that mutations spend no time on it
	std::string bytes = "xml0";
	if(size >= 4 && memcmp(data, "xml0", 4) == 0) bytes.clear();
	bytes.append((const char*)data, size);
	fuzz::write(input, bytes.data(), bytes.size());
	Xml xml;
	if(xml.load(input.c_str()) == 0) return 0;
	std::string tree = fuzz::shape(xml);
	
	if(xml.save(text.c_str(), 0) == 0) abort();
	Xml back;
	if(back.load(text.c_str()) == 0) fuzz::difference("the text form does not load", tree, fuzz::read(text));
	if(fuzz::shape(back) != tree) fuzz::difference("text save and load", tree, fuzz::shape(back) + "\n--- text\n" + fuzz::read(text));
	
	if(xml.save(binary.c_str(), 1)) {
		Xml loaded;
		if(loaded.load(binary.c_str()) == 0) fuzz::difference("the saved binary form does not load", tree, "");
		if(fuzz::shape(loaded) != tree) fuzz::difference("binary save and load", tree, fuzz::shape(loaded));
	}
	return 0;
}
