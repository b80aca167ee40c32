// libFuzzer target of the XML text reader and writer: whatever loads must
// come back alike from a save and a load in the text form, in the compact
// text of getSubTree and in the binary form.

#include "FuzzFiles.h"
#include "xml/XmlShape.h"

static std::string input, text, binary;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	input = fuzz::path("in.xml");
	text = fuzz::path("text.xml");
	binary = fuzz::path("binary.xml");
	atexit([]() { unlink(input.c_str()); unlink(text.c_str()); unlink(binary.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// the binary form has a target of its own
	if(size >= 4 && memcmp(data, "xml0", 4) == 0) return 0;
	fuzz::write(input, data, size);
	Xml xml;
	if(xml.load(input.c_str()) == 0) return 0;
	std::string tree = fuzz::shape(xml);
	// the inner text of a part of the tree
	if(xml.getNumChilds() && xml.getChild(0)->getName().size()) {
		const char *name = xml.getChild(0)->getName().get();
		volatile int sink = xml.getSubTree(name).size() + xml.getFormattedSubTree(name).size();
		(void)sink;
	}
	
	// a nameless root is no document: neither form writes it
	int saved = xml.save(text.c_str(), 0);
	if(saved != (xml.getName().size() != 0)) abort();
	if(saved) {
		Xml back;
		if(back.load(text.c_str()) == 0) fuzz::difference("the saved text does not load", tree, fuzz::read(text));
		if(fuzz::shape(back) != tree) fuzz::difference("text save and load", tree, fuzz::shape(back) + "\n--- text\n" + fuzz::read(text));
	}
	
	Xml compact;
	compact.parse(xml.getSubTree().get());
	// an empty document parses to nothing, as it loads
	if(fuzz::shape(compact) != tree) fuzz::difference("compact text", tree, fuzz::shape(compact));
	
	if(saved && xml.save(binary.c_str(), 1)) {
		Xml loaded;
		if(loaded.load(binary.c_str()) == 0) fuzz::difference("the saved binary form does not load", tree, "");
		if(fuzz::shape(loaded) != tree) fuzz::difference("binary save and load", tree, fuzz::shape(loaded));
	}
	return 0;
}
