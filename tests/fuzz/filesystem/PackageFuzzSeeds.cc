// Writes engine packages (".vlm") with the engine's own writer as starting
// inputs of the package target; zip seeds come from the zip tool (seeds.sh).
//   fuzz_package_seeds <folder>

#include <sys/stat.h>

#include <string>

#include "filesystem/Archiver.h"

int main(int argc, char **argv) {
	if(argc != 2) {
		fprintf(stderr, "usage: %s <folder>\n", argv[0]);
		return 1;
	}
	std::string dir = std::string(argv[1]) + "/fuzz_package_vlm";
	mkdir(argv[1], 0755);
	mkdir(dir.c_str(), 0755);
	
	std::string text = "<world version=\"1.00\"><node name=\"a\"/></world>\n";
	std::string noise;
	unsigned x = 12345;
	for(int i = 0; i < 600; i++) {
		x = x * 1103515245u + 12345u;
		noise += (char)((i % 5) ? 'a' + i % 7 : (x >> 24));
	}
	struct Package { const char *name; const char *key; int members; };
	const Package packages[] = { { "one", nullptr, 1 }, { "three", nullptr, 3 }, { "empty", nullptr, 0 } };
	for(const Package &p : packages) {
		Archiver archiver(p.key);
		std::string name = dir + "/" + p.name + ".vlm";
		if(archiver.create(name.c_str()) == 0) return 1;
		if(p.members > 0) archiver.writeFile("world.xml", (const unsigned char*)text.data(), (int)text.size());
		if(p.members > 1) archiver.writeFile("textures/noise.bin", (const unsigned char*)noise.data(), (int)noise.size());
		if(p.members > 2) archiver.writeFile("empty.txt", (const unsigned char*)"", 0);
		archiver.close();
	}
	return 0;
}
