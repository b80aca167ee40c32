// What a tree holds, as one text: names, arguments and texts. Text children
// next to each other are joined and empty ones dropped (nameless elements
// holding only empty ones with them), and a text of an
// element without children counts as its one text child: the forms may
// place text differently, but must keep every byte of it.

#ifndef VELMORA_TESTS_FUZZ_XML_SHAPE_H
#define VELMORA_TESTS_FUZZ_XML_SHAPE_H

#include <string>

#include "base/Xml.h"

namespace fuzz {

inline int isText(const Xml *xml) {
	return xml->getName().size() == 0 && xml->getNumArgs() == 0 && xml->getNumChilds() == 0;
}

// a nameless element holding nothing but such elements: the text form has
// no way to write it, so it counts as an empty text
inline int isEmpty(const Xml *xml) {
	if(xml->getName().size() || xml->getNumArgs()) return 0;
	if(xml->getNumChilds() == 0) return xml->getData().size() == 0;
	for(int i = 0; i < xml->getNumChilds(); i++) {
		if(isEmpty(xml->getChild(i)) == 0) return 0;
	}
	return 1;
}

inline void quote(std::string &out, const String &s) {
	out += std::to_string(s.size());
	out += ':';
	out.append(s.get(), (size_t)s.size());
}

inline void shape(std::string &out, const Xml *xml) {
	out += '<';
	quote(out, xml->getName());
	for(int i = 0; i < xml->getNumArgs(); i++) {
		out += ' ';
		quote(out, xml->getArgName(i));
		out += '=';
		quote(out, xml->getArgValue(i));
	}
	out += '>';
	std::string text;
	auto flush = [&]() {
		if(text.size()) out += "{" + std::to_string(text.size()) + ":" + text + "}";
		text.clear();
	};
	if(xml->getNumChilds() == 0) {
		const String &data = xml->getData();
		text.append(data.get(), (size_t)data.size());
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(isEmpty(child)) continue;
		if(isText(child)) {
			const String &data = child->getData();
			text.append(data.get(), (size_t)data.size());
			continue;
		}
		flush();
		shape(out, child);
	}
	flush();
	out += "</>";
}

inline std::string shape(const Xml &xml) {
	std::string ret;
	shape(ret, &xml);
	return ret;
}

} // namespace fuzz

#endif /* VELMORA_TESTS_FUZZ_XML_SHAPE_H */
