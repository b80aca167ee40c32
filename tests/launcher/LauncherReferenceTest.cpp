// docs/reference.md is what the engine itself lists: the script registry
// (extern_info), the console's ls, and each node type of the factory table
// saved by the engine after a load from a world file. The test makes the
// reference again and fails when the committed one differs;
// VELMORA_UPDATE_REFERENCES=1 writes it instead.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "LauncherRun.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "world/Node.h"

namespace {

using namespace launcher_run;

constexpr const char *launcherReference_regenerate =
	"cd build/test && VELMORA_UPDATE_REFERENCES=1 ctest -R launcher.LauncherReferenceTest";

std::vector<std::string> launcherReference_lines(const std::string &text) {
	std::vector<std::string> lines;
	size_t at = 0;
	while(at < text.size()) {
		size_t end = text.find('\n', at);
		if(end == std::string::npos) end = text.size();
		lines.push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

bool launcherReference_starts(const std::string &s, const std::string &prefix) {
	return s.compare(0, prefix.size(), prefix) == 0;
}

// the registry names a native class type as its length and name ("P4Node"
// for a Node, "PK4Node" for a constant one, "11StringStack"): scripts know
// it by the name alone
std::string launcherReference_type_names(const std::string &text) {
	std::string out;
	size_t i = 0;
	while(i < text.size()) {
		bool word_start = (i == 0 || !(isalnum((unsigned char)text[i - 1]) || text[i - 1] == '_'));
		if(word_start) {
			size_t j = i;
			if(text[j] == 'P') {
				j++;
				if(j < text.size() && text[j] == 'K') j++;
			}
			size_t digits = j;
			while(j < text.size() && isdigit((unsigned char)text[j])) j++;
			if(j > digits) {
				size_t length = (size_t)atoi(text.substr(digits, j - digits).c_str());
				size_t k = j;
				while(k < text.size() && (isalnum((unsigned char)text[k]) || text[k] == '_')) k++;
				if(k - j == length && length > 0 && isalpha((unsigned char)text[j])) {
					out += text.substr(j, length);
					i = k;
					continue;
				}
			}
		}
		out += text[i++];
	}
	return out;
}

// the first node element of a type in a world file, children and all
std::string launcherReference_node_of(const std::string &world, const std::string &type) {
	size_t begin = world.find("<node type=\"" + type + "\"");
	if(begin == std::string::npos) return std::string();
	int depth = 0;
	size_t at = begin;
	while(at < world.size()) {
		size_t open = world.find("<node", at);
		size_t close = world.find("</node>", at);
		if(close == std::string::npos) return std::string();
		if(open != std::string::npos && open < close) {
			size_t end = world.find('>', open);
			if(end == std::string::npos) return std::string();
			if(world[end - 1] != '/') depth++;
			else if(depth == 0) return world.substr(begin, end + 1 - begin);
			at = end + 1;
		} else {
			depth--;
			at = close + 7;
			if(depth == 0) return world.substr(begin, at - begin);
		}
	}
	return std::string();
}

// a node file the engine saved, without its ids, which follow the order of
// the loads, and without the document's frame and the libraries it names
std::string launcherReference_saved_node(const std::string &saved) {
	std::string out;
	std::string skip_to;
	for(const std::string &line : launcherReference_lines(saved)) {
		if(skip_to.size()) {
			if(line == skip_to) skip_to.clear();
			continue;
		}
		if(line == "\t<materials>" || line == "\t<properties>") {
			skip_to = "\t</" + line.substr(2);
			continue;
		}
		if(launcherReference_starts(line, "<?xml") || launcherReference_starts(line, "<nodes") || launcherReference_starts(line, "</nodes")) continue;
		std::string text = line;
		for(size_t at = text.find(" id=\""); at != std::string::npos; at = text.find(" id=\"")) {
			size_t end = text.find('"', at + 5);
			if(end == std::string::npos) break;
			text.erase(at, end + 1 - at);
		}
		// one tab a level, the node at the first
		if(launcherReference_starts(text, "\t")) text = text.substr(1);
		for(size_t at = 0; at < text.size() && text[at] == '\t'; at++) text.replace(at, 1, " ");
		out += text + "\n";
	}
	return out;
}

// the notes beside the engine's listing: a parameter name for each argument
// and a line for a function, a line for an element of a node, and the child
// elements a node takes with a sample that the engine loads and writes
// again. Every note names what the engine has, or the test fails.
constexpr const char *launcherReference_notes_file = "docs/reference-notes.txt";

struct LauncherReferenceNote {
	std::vector<std::string> names;	// the parameters of a function
	std::string sample;				// the inner text of a node with a child element
	std::string line;
	int source_line = 0;
	bool used = false;
};

struct LauncherReferenceNotes {
	// by section (a class, a function library or a node type), then by a
	// function's name and count ("setJumping/1") or an element ("<jumping>")
	std::map<std::string, std::map<std::string, LauncherReferenceNote>> sections;
	std::map<std::string, std::vector<std::string>> children;	// child elements in file order
	std::vector<std::string> errors;
	
	LauncherReferenceNote *find(const std::string &section, const std::string &key) {
		auto it = sections.find(section);
		if(it == sections.end()) return nullptr;
		auto note = it->second.find(key);
		if(note == it->second.end()) return nullptr;
		note->second.used = true;
		return &note->second;
	}
};

std::string launcherReference_trim(const std::string &s) {
	size_t begin = s.find_first_not_of(" \t");
	if(begin == std::string::npos) return std::string();
	size_t end = s.find_last_not_of(" \t");
	return s.substr(begin, end + 1 - begin);
}

std::vector<std::string> launcherReference_split(const std::string &s, char separator) {
	std::vector<std::string> parts;
	if(launcherReference_trim(s).empty()) return parts;
	size_t at = 0;
	while(true) {
		size_t end = s.find(separator, at);
		parts.push_back(launcherReference_trim(s.substr(at, end - at)));
		if(end == std::string::npos) break;
		at = end + 1;
	}
	return parts;
}

/* "== NAME" opens a section; "name(a,b): line" notes a function of it,
 * "<element>: line" an element of the node type, "<child> | SAMPLE | line"
 * a child element the node takes, shown by SAMPLE inside the node.
 */
LauncherReferenceNotes launcherReference_read_notes(const std::string &text) {
	LauncherReferenceNotes notes;
	std::string section;
	int number = 0;
	for(const std::string &raw : launcherReference_lines(text)) {
		number++;
		std::string line = launcherReference_trim(raw);
		if(line.empty() || line[0] == '#') continue;
		std::string where = std::string(launcherReference_notes_file) + ":" + std::to_string(number) + ": ";
		if(launcherReference_starts(line, "== ")) {
			section = launcherReference_trim(line.substr(3));
			continue;
		}
		if(section.empty()) {
			notes.errors.push_back(where + "a note before any section");
			continue;
		}
		LauncherReferenceNote note;
		note.source_line = number;
		std::string key;
		if(line[0] == '<') {
			size_t close = line.find('>');
			if(close == std::string::npos) {
				notes.errors.push_back(where + "an element without its '>'");
				continue;
			}
			key = line.substr(0, close + 1);
			std::string rest = line.substr(close + 1);
			size_t bar = rest.find(" | ");
			if(bar != std::string::npos) {
				size_t second = rest.find(" | ", bar + 3);
				// "<child> | SAMPLE |": the line of the child's setter
				if(second == std::string::npos && rest.size() >= bar + 5 && rest.compare(rest.size() - 2, 2, " |") == 0) second = rest.size() - 2;
				if(second == std::string::npos) {
					notes.errors.push_back(where + "a child element needs \"<child> | SAMPLE | line\"");
					continue;
				}
				note.sample = launcherReference_trim(rest.substr(bar + 3, second - bar - 3));
				note.line = (second + 3 <= rest.size()) ? launcherReference_trim(rest.substr(second + 3)) : std::string();
				notes.children[section].push_back(key);
			} else {
				if(rest.empty() || rest[0] != ':') {
					notes.errors.push_back(where + "an element needs \"<element>: line\"");
					continue;
				}
				note.line = launcherReference_trim(rest.substr(1));
			}
		} else {
			size_t open = line.find('(');
			size_t close = line.find("):", open);
			if(open == std::string::npos || close == std::string::npos) {
				notes.errors.push_back(where + "a function needs \"name(a,b): line\"");
				continue;
			}
			note.names = launcherReference_split(line.substr(open + 1, close - open - 1), ',');
			note.line = launcherReference_trim(line.substr(close + 2));
			key = line.substr(0, open) + "/" + std::to_string(note.names.size());
		}
		// a child element may take the line of its setter
		if(note.line.empty() && note.sample.empty()) notes.errors.push_back(where + "a note without its line");
		if(notes.sections[section].count(key)) notes.errors.push_back(where + key + " is noted twice in " + section);
		notes.sections[section][key] = note;
	}
	return notes;
}

// "setMinVelocity" of "min_velocity"
std::string launcherReference_setter(const std::string &element) {
	std::string name = "set";
	bool upper = true;
	for(char c : element) {
		if(c == '_') {
			upper = true;
			continue;
		}
		name += upper ? (char)toupper((unsigned char)c) : c;
		upper = false;
	}
	return name;
}

/* A prototype of the listing with its parameters named: "void setJumping(float);"
 * with the names (jumping) gives "void setJumping(float jumping);". A note
 * names them; a setter of one value without a note is named by what it sets.
 */
std::string launcherReference_prototype(const std::string &line, const std::string &section, LauncherReferenceNotes &notes) {
	size_t open = line.find('(');
	size_t close = line.rfind(')');
	if(open == std::string::npos || close == std::string::npos || close < open) return line;
	size_t start = line.find_first_not_of('\t');
	size_t space = line.rfind(' ', open);
	std::string name = line.substr((space == std::string::npos || space < start) ? start : space + 1, open - ((space == std::string::npos || space < start) ? start : space + 1));
	std::vector<std::string> types = launcherReference_split(line.substr(open + 1, close - open - 1), ',');
	// a library's functions are noted by their name in the library
	std::string own = name;
	if(own.size() > section.size() && own.compare(0, section.size() + 1, section + ".") == 0) own = own.substr(section.size() + 1);
	LauncherReferenceNote *note = notes.find(section, own + "/" + std::to_string(types.size()));
	std::vector<std::string> names;
	// a getter says what its setter sets, its arguments the setter's after
	// the value (the surface of "getCastShadow(surface)")
	if(note == nullptr) {
		for(const char *prefix : { "get", "is" }) {
			size_t length = strlen(prefix);
			if(own.size() > length && launcherReference_starts(own, prefix) && isupper((unsigned char)own[length])) {
				note = notes.find(section, "set" + own.substr(length) + "/" + std::to_string(types.size() + 1));
				if(note) {
					names.assign(note->names.begin() + 1, note->names.end());
					break;
				}
			}
		}
	} else {
		names = note->names;
	}
	if(note == nullptr && types.size() == 1 && own.size() > 3 && launcherReference_starts(own, "set") && isupper((unsigned char)own[3])) {
		// a leading run of capitals is one word: "hdrExposure" of "setHDRExposure"
		std::string name = own.substr(3);
		size_t run = 1;
		while(run < name.size() && isupper((unsigned char)name[run])) run++;
		if(run > 1 && run < name.size()) run--;
		for(size_t i = 0; i < run; i++) name[i] = (char)tolower((unsigned char)name[i]);
		names.push_back(name);
	}
	std::string args;
	for(size_t i = 0; i < types.size(); i++) {
		if(i) args += ",";
		args += types[i];
		if(i < names.size()) args += " " + names[i];
	}
	std::string out = line.substr(0, open + 1) + args + line.substr(close);
	if(note) out += "\t// " + note->line;
	return out;
}

// the direct child elements of a node as the engine wrote it, "<name>" with
// the value between the tags (empty for an element with children)
std::vector<std::pair<std::string, std::string>> launcherReference_elements(const std::string &saved) {
	std::vector<std::pair<std::string, std::string>> elements;
	for(const std::string &line : launcherReference_lines(saved)) {
		if(!launcherReference_starts(line, " <") || launcherReference_starts(line, "  ") || launcherReference_starts(line, " </")) continue;
		size_t end = line.find_first_of(" />", 2);
		if(end == std::string::npos) continue;
		std::string name = line.substr(2, end - 2);
		if(name == "node") continue;
		std::string value;
		size_t open = line.find('>');
		size_t close = line.find("</" + name + ">");
		if(open != std::string::npos && close != std::string::npos && close > open) value = line.substr(open + 1, close - open - 1);
		bool known = false;
		for(const auto &e : elements) known = known || e.first == name;
		if(!known) elements.push_back(std::make_pair(name, value));
	}
	return elements;
}

// the note of a setter of one value whose name matches whatever the case
LauncherReferenceNote *launcherReference_setter_nocase(LauncherReferenceNotes &notes, const std::string &section, const std::string &setter) {
	auto lower = [](std::string text) {
		for(char &c : text) c = (char)tolower((unsigned char)c);
		return text;
	};
	auto it = notes.sections.find(section);
	if(it == notes.sections.end()) return nullptr;
	for(const auto &note : it->second) {
		if(lower(note.first) == lower(setter + "/1")) return notes.find(section, note.first);
	}
	return nullptr;
}

// a table of a node's elements with their defaults and lines: the node
// type's own note of the element or the note of its setter in the script
// class of the same name or one of its bases
std::string launcherReference_element_table(const std::string &saved, const std::vector<std::string> &sections, LauncherReferenceNotes &notes, const char *column = "default") {
	std::vector<std::pair<std::string, std::string>> elements = launcherReference_elements(saved);
	if(elements.empty()) return std::string();
	std::string md = "| element | " + std::string(column) + " | what it is |\n|---|---|---|\n";
	for(const auto &element : elements) {
		std::string line;
		for(const std::string &section : sections) {
			LauncherReferenceNote *note = notes.find(section, "<" + element.first + ">");
			// the setter of a value or of a pair ("life" of setLife(mean,spread))
			for(int count = 1; note == nullptr && count <= 2; count++) note = notes.find(section, launcherReference_setter(element.first) + "/" + std::to_string(count));
			// or of its getter, where a setter sets two ("life_mean" of getLifeMean)
			if(note == nullptr) note = notes.find(section, "g" + launcherReference_setter(element.first).substr(1) + "/0");
			// a setter whose name has capitals of its own ("gain_hf" of setGainHF)
			if(note == nullptr) note = launcherReference_setter_nocase(notes, section, launcherReference_setter(element.first));
			if(note) {
				line = note->line;
				break;
			}
		}
		// a bar of the line would end its cell
		for(size_t at = line.find('|'); at != std::string::npos; at = line.find('|', at + 2)) line.insert(at, "\\");
		md += "| `" + element.first + "` | " + (element.second.empty() ? std::string("") : "`" + element.second + "`") + " | " + line + " |\n";
	}
	return md + "\n";
}

// the element of a tag of a node as the engine wrote it, one level less
// indented: the body of a node, or the shape of the body of a node
std::string launcherReference_part(const std::string &node, const std::string &tag) {
	std::string out;
	std::string indent;
	for(const std::string &line : launcherReference_lines(node)) {
		if(indent.empty()) {
			size_t at = line.find("<" + tag + " ");
			if(at == std::string::npos || line.find_first_not_of(' ') != at || at == 0) continue;
			indent = line.substr(0, at);
			out += line.substr(indent.size()) + "\n";
			if(line.find("/>") == line.size() - 2) break;
			continue;
		}
		if(!launcherReference_starts(line, indent)) break;
		out += line.substr(indent.size()) + "\n";
		if(line == indent + "</" + tag + ">") break;
	}
	return out;
}

const char *launcherReference_sources[] = {
	"first_game/arena.world",
	"demo/demo.world",
	"scenes/gui/gui.world",
	"scenes/grass/grass.world",
	"scenes/particles/particles.world",
	"scenes/sky/sky.world",
	"scenes/terrain/terrain.world",
	"scenes/volumes/volumes.world",
	"scenes/water/water.world",
};

class LauncherReferenceTest : public LauncherFixture {
	protected:
		// the node types of the factory table, each as a bare node file and,
		// where the shipped worlds have one, as their first node of it
		void write_node_files() {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			mkdir((data + "reference").c_str(), 0755);
			for(int type = 0; type < Node::NUM_NODES; type++) {
				const char *name = Node::getTypeName(type);
				ASSERT_NE(name, nullptr) << type;
				types.push_back(name);
				write_file(data + "reference/" + name + ".node", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nodes version=\"1.09\">\n <node type=\"" + std::string(name) + "\"/>\n</nodes>\n");
				for(const char *world : launcherReference_sources) {
					std::string node = launcherReference_node_of(read_file(source + world), name);
					if(node.empty()) continue;
					write_file(data + "reference/" + name + ".example.node", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nodes version=\"1.09\">\n " + node + "\n</nodes>\n");
					examples[name] = world;
					break;
				}
			}
			// the bodies and shapes a node takes, each alone in a dummy
			// object, and each child element a note shows by its sample
			const char *head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nodes version=\"1.09\">\n <node type=\"ObjectDummy\">";
			for(const char *folder : { "body", "shape", "child" }) mkdir((data + "reference/" + folder).c_str(), 0755);
			for(int type = 0; type < Body::NUM_BODIES; type++) {
				const char *name = Body::getTypeName(type);
				ASSERT_NE(name, nullptr) << type;
				bodies.push_back(name);
				extra("body/" + std::string(name), head + std::string("<body type=\"") + name + "\"/></node>\n</nodes>\n");
			}
			for(int type = 0; type < Shape::NUM_SHAPES; type++) {
				const char *name = Shape::getTypeName(type);
				ASSERT_NE(name, nullptr) << type;
				shapes.push_back(name);
				extra("shape/" + std::string(name), head + std::string("<body type=\"BodyDummy\"><shape type=\"") + name + "\"/></body></node>\n</nodes>\n");
			}
			for(const auto &section : notes.children) {
				for(const std::string &child : section.second) {
					const LauncherReferenceNote &note = notes.sections[section.first][child];
					extra("child/" + section.first + "." + child.substr(1, child.size() - 2), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nodes version=\"1.09\">\n " + holder(section.first, note.sample) + "\n</nodes>\n");
				}
			}
		}
		
		// a node holding a sample: inside a node of a node type, inside a
		// body of a body type (any body of the base), inside a shape of a
		// shape type (a box for the base)
		std::string holder(const std::string &section, const std::string &sample) const {
			auto is = [&](const std::vector<std::string> &names) {
				for(const std::string &name : names) if(name == section) return true;
				return false;
			};
			if(section == "Body" || is(bodies)) return "<node type=\"ObjectDummy\"><body type=\"" + (section == "Body" ? std::string("BodyRigid") : section) + "\">" + sample + "</body></node>";
			if(section == "Shape" || is(shapes)) return "<node type=\"ObjectDummy\"><body type=\"BodyDummy\"><shape type=\"" + (section == "Shape" ? std::string("ShapeBox") : section) + "\">" + sample + "</shape></body></node>";
			// a base of the node types stands for its plain kind
			static const std::map<std::string, std::string> plain = {
				{ "Node", "NodeDummy" }, { "Object", "ObjectDummy" }, { "Player", "PlayerDummy" },
				{ "Light", "LightOmni" }, { "Decal", "DecalOmni" },
			};
			auto kind = plain.find(section);
			std::string type = (kind == plain.end()) ? section : kind->second;
			return "<node type=\"" + type + "\">" + sample + "</node>";
		}
		
		void extra(const std::string &name, const std::string &text) {
			write_file(data + "reference/" + name + ".node", text);
			extras.push_back(name);
		}
		
		// the material and property libraries of the shipped worlds, so that
		// their nodes keep their surfaces' materials and properties
		void collect_libraries() {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			for(const char *world : launcherReference_sources) {
				std::string text = read_file(source + world);
				for(const char *kind : { "materials", "properties" }) {
					size_t begin = text.find(std::string("<") + kind + ">");
					size_t end = text.find(std::string("</") + kind + ">");
					if(begin == std::string::npos || end == std::string::npos) continue;
					std::vector<std::string> &list = (kind[0] == 'm') ? material_libraries : property_libraries;
					for(size_t at = text.find("<library>", begin); at < end; at = text.find("<library>", at + 1)) {
						size_t close = text.find("</library>", at);
						std::string name = text.substr(at + 9, close - at - 9);
						bool known = false;
						for(const std::string &l : list) known = known || (l == name);
						if(!known) list.push_back(name);
					}
				}
			}
		}
		
		static std::string launcherReference_array(const std::vector<std::string> &names) {
			std::string list;
			for(const std::string &name : names) list += (list.empty() ? "\"" : ",\"") + name + "\"";
			return list;
		}
		
		// the system script that asks the engine: the registry into a file,
		// each node loaded and saved again, then the console's listing
		std::string generator() const {
			std::string list, with_example;
			for(const std::string &type : types) {
				list += (list.empty() ? "\"" : ",\"") + type + "\"";
				if(examples.count(type)) with_example += (with_example.empty() ? "\"" : ",\"") + type + "\"";
			}
			return
				"string types[0] = ( " + list + " );\n"
				"string examples[0] = ( " + with_example + " );\n"
				"string materials[0] = ( " + launcherReference_array(material_libraries) + " );\n"
				"string properties[0] = ( " + launcherReference_array(property_libraries) + " );\n"
				"string extras[0] = ( " + launcherReference_array(extras) + " );\n"
				"int init() {\n"
				"	engine.materials.load(\"core/materials/render.mat\");\n"
				"	engine.materials.load(\"core/materials/default.mat\");\n"
				"	foreach(string name; materials) engine.materials.load(name);\n"
				"	foreach(string name; properties) engine.properties.load(name);\n"
				"	File file = new File(\"reference/extern.txt\",\"wb\");\n"
				"	file.puts(extern_info());\n"
				"	file.close();\n"
				"	delete file;\n"
				"	foreach(string type; types) {\n"
				"		string name = \"reference/\" + type;\n"
				"		Node node = engine.world.loadNode(name + \".node\");\n"
				"		if(node == 0 && examples.find(type) != -1) {\n"
				"			name += \".example\";\n"
				"			node = engine.world.loadNode(name + \".node\");\n"
				"		}\n"
				"		if(node == 0) continue;\n"
				"		engine.world.saveNode(name + \".saved\",node);\n"
				"		engine.editor.addNode(node);\n"
				"		engine.editor.removeNode(node);\n"
				"	}\n"
				"	foreach(string name; extras) {\n"
				"		Node extra = engine.world.loadNode(\"reference/\" + name + \".node\");\n"
				"		if(extra == 0) continue;\n"
				"		engine.world.saveNode(\"reference/\" + name + \".saved\",extra);\n"
				"		engine.editor.addNode(extra);\n"
				"		engine.editor.removeNode(extra);\n"
				"	}\n"
				"	engine.console.run(\"ls\");\n"
				"	engine.console.run(\"quit\");\n"
				"	return 1;\n"
				"}\n"
				"int update() { return 1; }\n"
				"int shutdown() { return 1; }\n";
		}
		
		std::vector<std::string> types;
		std::vector<std::string> bodies;
		std::vector<std::string> shapes;
		std::vector<std::string> extras;	// node files loaded and saved beside the types'
		LauncherReferenceNotes notes;
		std::vector<std::string> material_libraries;
		std::vector<std::string> property_libraries;
		std::map<std::string, std::string> examples;	// the world a type's example is from
};

}

TEST_F(LauncherReferenceTest, TheReferenceIsTheEnginesOwn) {
	make_root("/tmp/velmora-reference-XXXXXX", idle_script);
	std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
	for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
		ASSERT_EQ(symlink((source + "core/" + folder).c_str(), (data + "core/" + folder).c_str()), 0) << folder;
	}
	for(const char *folder : { "demo", "scenes", "first_game" }) {
		ASSERT_EQ(symlink((source + folder).c_str(), (data + folder).c_str()), 0) << folder;
	}
	notes = launcherReference_read_notes(read_file(std::string(VELMORA_TEST_SOURCE_DIR) + "/" + launcherReference_notes_file));
	for(const std::string &error : notes.errors) ADD_FAILURE() << error;
	ASSERT_TRUE(notes.errors.empty());
	write_node_files();
	collect_libraries();
	write_file(data + "core/velmora.cpp", generator());
	int status = finish(start({}));
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	
	// the registry: variables, functions and classes, in the order the
	// engine registers them
	std::string registry = launcherReference_type_names(read_file(data + "reference/extern.txt"));
	std::vector<std::string> variables, classes;
	std::map<std::string, std::vector<std::string>> functions;
	std::vector<std::string> groups;
	std::string section;
	for(const std::string &line : launcherReference_lines(registry)) {
		if(line.empty()) continue;
		if(launcherReference_starts(line, "// ")) {
			section = line.substr(3);
			continue;
		}
		if(section == "variables") {
			variables.push_back(line);
		} else if(section == "functions") {
			// the group is the name's library: "engine.world" of "engine.world.call"
			size_t paren = line.find('(');
			size_t space = line.rfind(' ', paren);
			std::string name = line.substr(space + 1, paren - space - 1);
			size_t dot = name.rfind('.');
			std::string group = (dot == std::string::npos) ? std::string("built-in") : name.substr(0, dot);
			if(functions.find(group) == functions.end()) groups.push_back(group);
			functions[group].push_back(line);
		} else if(section == "classes") {
			if(launcherReference_starts(line, "class ")) classes.push_back("");
			ASSERT_FALSE(classes.empty()) << line;
			classes.back() += line + "\n";
		}
	}
	ASSERT_FALSE(variables.empty());
	ASSERT_GT(functions.size(), 10u);
	ASSERT_GT(classes.size(), 100u);
	
	// each class's bases, so that a node's element finds the note of its
	// setter wherever the setter is bound
	std::map<std::string, std::vector<std::string>> bases;
	for(const std::string &text : classes) {
		size_t name_end = text.find_first_of(" {", 6);
		std::string name = text.substr(6, name_end - 6);
		size_t colon = text.find(" : ");
		size_t brace = text.find('{');
		if(colon != std::string::npos && colon < brace) bases[name] = launcherReference_split(text.substr(colon + 3, brace - colon - 3), ',');
	}
	auto with_bases = [&](const std::string &name) {
		std::vector<std::string> chain = { name };
		for(size_t i = 0; i < chain.size(); i++) {
			for(const std::string &base : bases[chain[i]]) chain.push_back(base);
		}
		return chain;
	};
	// the child elements a node type's notes name, each as the engine kept
	// it from the note's sample
	auto children_of = [&](const std::string &type) {
		std::string text;
		for(const std::string &section : with_bases(type)) {
			auto it = notes.children.find(section);
			if(it == notes.children.end()) continue;
			for(const std::string &child : it->second) {
				LauncherReferenceNote *note = notes.find(section, child);
				std::string tag = child.substr(1, child.size() - 2);
				std::string saved = read_file(data + "reference/child/" + section + "." + tag + ".saved");
				EXPECT_NE(saved.find("<" + tag), std::string::npos) << launcherReference_notes_file << ":" << note->source_line << ": " << section << " does not keep " << child << " of " << note->sample;
				std::string line = note->line;
				if(line.empty()) {
					LauncherReferenceNote *setter = notes.find(section, launcherReference_setter(tag) + "/1");
					EXPECT_NE(setter, nullptr) << launcherReference_notes_file << ":" << note->source_line << ": " << child << " has no line and " << section << " no note of its setter";
					if(setter) line = setter->line;
				}
				text += "- `" + child + "`: " + line + " As in `" + note->sample + "`.\n";
			}
		}
		return text.empty() ? text : "It takes these elements too:\n\n" + text + "\n";
	};
	
	// the console's listing: its commands with their help, and the names
	// of its variables (their values are this machine's)
	std::vector<std::string> commands, console_variables;
	std::string listing;
	for(const std::string &line : launcherReference_lines(out())) {
		if(line == "Variables:" || line == "Commands:" || line == "Bindings:") {
			listing = line;
			continue;
		}
		if(!launcherReference_starts(line, "\t")) {
			if(listing.size() && !launcherReference_starts(line, "Velmora~#")) listing.clear();
			continue;
		}
		if(listing == "Variables:") console_variables.push_back(line.substr(1, line.find(" = ") - 1));
		if(listing == "Commands:") commands.push_back(line.substr(1));
	}
	ASSERT_GT(commands.size(), 20u) << out();
	ASSERT_GT(console_variables.size(), 50u) << out();
	
	std::string md;
	md += "# Reference\n\n";
	md += "What the engine knows, listed by the engine itself: the world file's node types with the elements the engine writes for them, the classes, functions and constants it gives scripts, and the console's commands and variables. Search this page for a name (`WorldTrigger`, `setCallback`, `engine.world.`, `state_save`). [Your first game](first-game.md) shows them at work.\n\n";
	md += "This file is generated, not written: `" + std::string(launcherReference_regenerate) + "` makes it again from a run of the launcher with the do-nothing video and sound back ends (`-video_app null -sound_app null`). The parameter names and the line after `//` beside a function, and the line of an element, come from `" + std::string(launcherReference_notes_file) + "`, which the same test holds to what the engine has: a note of a function or element the engine lacks fails it. A setter of one value without a note is named by what it sets; a getter says what its setter does.\n\n";
	md += "- [World file: node types](#world-file-node-types)\n";
	md += "- [Script classes](#script-classes)\n";
	md += "- [Script functions](#script-functions)\n";
	md += "- [Script constants and variables](#script-constants-and-variables)\n";
	md += "- [Console commands](#console-commands)\n";
	md += "- [Console variables](#console-variables)\n\n";
	
	md += "## World file: node types\n\n";
	md += "A world file holds its nodes in `<editor>`, each as `<node type=\"TYPE\" name=\"NAME\">` with the elements below; the children of a node are `<node>` elements inside it, and `<transform>` is its matrix, 16 numbers column by column. Below each type is what the engine writes for a node of it loaded from `<node type=\"TYPE\"/>` alone (its defaults; elements left empty, such as a trigger's callbacks, are not written), or, for a type that needs more, the element the engine asked for and the first node of the type in the shipped worlds as the engine writes it again.\n\n";
	std::string log_text = err();
	for(const std::string &type : types) {
		md += "### " + type + "\n\n";
		std::string saved = read_file(data + "reference/" + type + ".saved");
		if(saved.size()) {
			std::string node = launcherReference_saved_node(saved);
			md += "```xml\n" + node + "```\n\n";
			md += launcherReference_element_table(node, with_bases(type), notes);
			md += children_of(type);
			continue;
		}
		std::string key = type + "::loadWorld(): can't find ";
		size_t at = log_text.find(key);
		ASSERT_NE(at, std::string::npos) << type << " neither loads alone nor says what it needs\n" << log_text;
		size_t end = log_text.find(' ', at + key.size());
		md += "Needs `<" + log_text.substr(at + key.size(), end - at - key.size()) + ">`.";
		std::string example = read_file(data + "reference/" + type + ".example.saved");
		if(example.empty()) {
			md += "\n\n" + children_of(type);
			continue;
		}
		std::string node = launcherReference_saved_node(example);
		md += " From `data/" + examples[type] + "`:\n\n```xml\n" + node + "```\n\n";
		md += launcherReference_element_table(node, with_bases(type), notes, "in the example");
		md += children_of(type);
	}
	
	md += "## World file: bodies and shapes\n\n";
	md += "An object takes one `<body type=\"TYPE\">`, and a body its `<shape type=\"TYPE\">` elements, each placed relative to the body by its `transform` attribute (16 numbers, identity when left out); the node's transform places them all, its scale included. Below each type is what the engine writes for it given alone (`<body type=\"TYPE\"/>` in an `ObjectDummy`, `<shape type=\"TYPE\"/>` in a `BodyDummy`): its elements and their defaults.\n\n";
	for(int kind = 0; kind < 2; kind++) {
		const std::vector<std::string> &names = kind ? shapes : bodies;
		const char *tag = kind ? "shape" : "body";
		for(const std::string &name : names) {
			md += "### " + name + "\n\n";
			std::string saved = launcherReference_saved_node(read_file(data + "reference/" + tag + "/" + name + ".saved"));
			std::string part = launcherReference_part(saved, tag);
			if(part.empty()) {
				md += "Needs more than `<" + std::string(tag) + " type=\"" + name + "\"/>`.\n\n";
				continue;
			}
			md += "```xml\n" + part + "```\n\n";
			md += launcherReference_element_table(part, with_bases(name), notes);
			md += children_of(name);
		}
	}
	
	md += "## Script classes\n\n";
	md += "The classes the engine gives scripts, with their constructors and methods; `class A : B` has the methods of `B` too. Objects a script makes with `new` are deleted with `delete`; a node the engine made is cast with `class_cast(\"ObjectMesh\",node)`.\n\n";
	for(const std::string &text : classes) {
		size_t name_end = text.find_first_of(" {", 6);
		std::string name = text.substr(6, name_end - 6);
		md += "### " + name + "\n\n```cpp\n";
		for(const std::string &line : launcherReference_lines(text)) md += launcherReference_prototype(line, name, notes) + "\n";
		md += "```\n\n";
	}
	
	md += "## Script functions\n\n";
	md += "The functions the engine gives scripts, by their library; `variable` takes or gives a value of any type.\n\n";
	for(const std::string &group : groups) {
		md += "### " + group + "\n\n```cpp\n";
		for(const std::string &line : functions[group]) md += launcherReference_prototype(line, group, notes) + "\n";
		md += "```\n\n";
	}
	
	md += "## Script constants and variables\n\n```cpp\n";
	for(const std::string &line : variables) md += line + "\n";
	md += "```\n\n";
	
	md += "## Console commands\n\n";
	md += "Typed in the console (the back-quote key) or given with `-console_command`; `&&` chains them. The console's own `help`, `ls`, `bind`, `unbind`, `toggle` and `switch` come beside these.\n\n```text\n";
	for(const std::string &line : commands) md += line + "\n";
	md += "```\n\n";
	
	md += "## Console variables\n\n";
	md += "The name alone shows a variable's value in the console, the name and a value sets it.\n\n```text\n";
	for(const std::string &line : console_variables) md += line + "\n";
	md += "```\n";
	
	// a note of what the engine does not have is stale
	for(const auto &section : notes.sections) {
		for(const auto &note : section.second) {
			EXPECT_TRUE(note.second.used) << launcherReference_notes_file << ":" << note.second.source_line << ": " << section.first << " has no " << note.first << " (a function by its name and number of arguments, or an element the engine writes)";
		}
	}
	
	std::string committed = std::string(VELMORA_TEST_SOURCE_DIR) + "/docs/reference.md";
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update, "1") == 0) {
		write_file(committed, md);
		return;
	}
	EXPECT_TRUE(read_file(committed) == md) << "docs/reference.md is not what the engine lists now; make it again with:\n  " << launcherReference_regenerate;
}

// the notes name a function's parameters and say what it does; a getter
// takes its setter's line, and a setter of one value without a note is
// named by what it sets
TEST(LauncherReferenceNotes, NameParametersAndLines) {
	LauncherReferenceNotes notes = launcherReference_read_notes(
		"== Body\n"
		"setShapeTransform(num,transform): the transform of a shape.\n"
		"setFrozen(frozen): 1 to put the body to sleep.\n"
		"== Object\n"
		"setCastShadow(cast,surface): 1 when the surface casts shadows.\n");
	ASSERT_TRUE(notes.errors.empty());
	const struct {
		const char *section;
		const char *line;
		const char *expected;
	} cases[] = {
		{ "Body", "\tvoid setShapeTransform(int,mat4);", "\tvoid setShapeTransform(int num,mat4 transform);\t// the transform of a shape." },
		{ "Body", "\tint isFrozen();", "\tint isFrozen();\t// 1 to put the body to sleep." },
		{ "Object", "\tint getCastShadow(int);", "\tint getCastShadow(int surface);\t// 1 when the surface casts shadows." },
		{ "Body", "\tvoid setName(string);", "\tvoid setName(string name);" },
		{ "Body", "\tvoid setHDRExposure(float);", "\tvoid setHDRExposure(float hdrExposure);" },
		{ "Body", "\tvoid setIFps(float);", "\tvoid setIFps(float iFps);" },
		{ "Body", "\tvoid setUV(vec4);", "\tvoid setUV(vec4 uv);" },
		{ "Body", "\tvoid addShape(Shape,mat4);", "\tvoid addShape(Shape,mat4);" },
		{ "Body", "\tBody getChild(int);", "\tBody getChild(int);" },
	};
	for(const auto &c : cases) {
		EXPECT_EQ(launcherReference_prototype(c.line, c.section, notes), c.expected) << c.line;
	}
	// what the listing used is not stale
	EXPECT_TRUE(notes.sections["Body"]["setFrozen/1"].used);
	EXPECT_TRUE(notes.sections["Body"]["setShapeTransform/2"].used);
}

// a note the reference cannot use is an error at its line, not a silent gap
TEST(LauncherReferenceNotes, MalformedNotesAreNamedByLine) {
	const struct {
		const char *text;
		const char *error;
	} cases[] = {
		{ "setX(x): a note before any section\n", ":1: a note before any section" },
		{ "== Node\nsetX(x) the colon is missing\n", ":2: a function needs" },
		{ "== Node\nsetX(x):\n", ":2: a note without its line" },
		{ "== Node\n<size a line without its colon\n", ":2: an element without its '>'" },
		{ "== Node\n<body> | <body/> a sample without its bar\n", ":2: a child element needs" },
		{ "== Node\nsetX(x): one.\nsetX(y): two.\n", ":3: setX/1 is noted twice in Node" },
	};
	for(const auto &c : cases) {
		LauncherReferenceNotes notes = launcherReference_read_notes(c.text);
		ASSERT_EQ(notes.errors.size(), 1u) << c.text;
		EXPECT_NE(notes.errors[0].find(c.error), std::string::npos) << notes.errors[0];
	}
}
