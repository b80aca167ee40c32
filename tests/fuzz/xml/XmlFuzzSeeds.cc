// Writes the starting inputs of the XML and configuration targets with the
// engine's own writers: one folder per target under the folder given.
//   fuzz_xml_seeds <folder>

#include <sys/stat.h>

#include <string>

#include "base/Config.h"
#include "base/Xml.h"

// Builds two XML trees in memory and saves each one twice, as text for one target and in binary
// form for another, then lets a Config write the seed of the third. The root folder is shared
// through this variable, which has to be set and created before folder() is called.
static std::string root;

// Creates the target's folder and returns its path with a trailing slash, so callers just append a
// file name. A folder that already exists is fine.
static std::string folder(const char *target) {
	std::string dir = root + "/" + target;
	mkdir(dir.c_str(), 0755);
	return dir + "/";
}

int main(int argc, char **argv) {
	if(argc != 2) {
		fprintf(stderr, "usage: %s <folder>\n", argv[0]);
		return 1;
	}
	root = argv[1];
	mkdir(root.c_str(), 0755);
	std::string text = folder("fuzz_xml_text");
	std::string binary = folder("fuzz_xml_binary");
	std::string config = folder("fuzz_config");
	
	// a world-like tree: arguments, nested elements, texts, raw data
	Xml world("world", "version=\"1.00\" name=\"demo\"");
	Xml *node = world.addChild("node", "type=\"mesh\" id=\"1\"");
	const float matrix[8] = { 1, 0, 0, 0, 0, 1, 0, 0 };
	node->addChild("transform")->setFloatArrayData(matrix, 8);
	// Holds the characters that XML text has to escape, and both kinds of quotes.
	node->addChild("name")->setData("a < b & \"c\" 'd'");
	node->addChild("script")->setRawData("if(a < b) x = \"&\";");
	node->addChild("empty", "flag=");
	Xml *mixed = world.addChild("text");
	// Text before, between and after child elements, with a CDATA section at the end.
	mixed->parse("<text>lead <b>bold</b> tail<br/> x<![CDATA[raw]]></text>");
	world.addChild("spaces")->setData("  \t ");
	world.addChild("quoted name")->setData("v");
	world.save((text + "world.xml").c_str(), 0);
	world.save((binary + "world.bin").c_str(), 1);
	
	Xml flat("materials");
	for(int i = 0; i < 40; i++) {
		Xml *m = flat.addChild("material", "name=\"m\" base=\"mesh_base\"");
		// Replaces the placeholder "m", giving m0 to m39.
		m->setArg("name", ("m" + std::to_string(i)).c_str());
		m->addChild("state", "name=\"blend\"")->setIntData(i % 3);
		m->addChild("parameter", "name=\"color\"")->setData("1.0 0.5 0.25 1.0");
	}
	flat.save((text + "materials.xml").c_str(), 0);
	flat.save((binary + "materials.bin").c_str(), 1);
	
	{
		// The block ends the life of cfg, whose destructor writes the file; there is no explicit
		// save.
		std::string name = config + "velmora.cfg";
		Config cfg(name.c_str());
		cfg.setInt("console_num_history", 16);
		cfg.setInt("video_width", -1024);
		cfg.setFloat("controls_mouse_sensitivity", 0.5f);
		cfg.setFloat("small", 1.5e-7f);
		cfg.setBool("video_fullscreen", 1);
		cfg.setString("console_history_0", "world_load \"demo\" <x> & y");
		cfg.setString("blank", " ");
		cfg.setString("empty", "");
	}
	return 0;
}
