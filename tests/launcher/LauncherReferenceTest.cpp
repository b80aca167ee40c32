// docs/reference.md is what the engine itself lists: the script registry
// (extern_info), the console's ls, and each node type of the factory table
// saved by the engine after a load from a world file. The test makes the
// reference again and fails when the committed one differs;
// VELMORA_UPDATE_REFERENCES=1 writes it instead.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "LauncherRun.h"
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
				"	engine.console.run(\"ls\");\n"
				"	engine.console.run(\"quit\");\n"
				"	return 1;\n"
				"}\n"
				"int update() { return 1; }\n"
				"int shutdown() { return 1; }\n";
		}
		
		std::vector<std::string> types;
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
	md += "This file is generated, not written: `" + std::string(launcherReference_regenerate) + "` makes it again from a run of the launcher with the do-nothing video and sound back ends (`-video_app null -sound_app null`).\n\n";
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
			md += "```xml\n" + launcherReference_saved_node(saved) + "```\n\n";
			continue;
		}
		std::string key = type + "::loadWorld(): can't find ";
		size_t at = log_text.find(key);
		ASSERT_NE(at, std::string::npos) << type << " neither loads alone nor says what it needs\n" << log_text;
		size_t end = log_text.find(' ', at + key.size());
		md += "Needs `<" + log_text.substr(at + key.size(), end - at - key.size()) + ">`.";
		std::string example = read_file(data + "reference/" + type + ".example.saved");
		if(example.empty()) {
			md += "\n\n";
			continue;
		}
		md += " From `data/" + examples[type] + "`:\n\n```xml\n" + launcherReference_saved_node(example) + "```\n\n";
	}
	
	md += "## Script classes\n\n";
	md += "The classes the engine gives scripts, with their constructors and methods; `class A : B` has the methods of `B` too. Objects a script makes with `new` are deleted with `delete`; a node the engine made is cast with `class_cast(\"ObjectMesh\",node)`.\n\n";
	for(const std::string &text : classes) {
		size_t name_end = text.find_first_of(" {", 6);
		md += "### " + text.substr(6, name_end - 6) + "\n\n```cpp\n" + text + "```\n\n";
	}
	
	md += "## Script functions\n\n";
	md += "The functions the engine gives scripts, by their library; `variable` takes or gives a value of any type.\n\n";
	for(const std::string &group : groups) {
		md += "### " + group + "\n\n```cpp\n";
		for(const std::string &line : functions[group]) md += line + "\n";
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
	
	std::string committed = std::string(VELMORA_TEST_SOURCE_DIR) + "/docs/reference.md";
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update, "1") == 0) {
		write_file(committed, md);
		return;
	}
	EXPECT_TRUE(read_file(committed) == md) << "docs/reference.md is not what the engine lists now; make it again with:\n  " << launcherReference_regenerate;
}
