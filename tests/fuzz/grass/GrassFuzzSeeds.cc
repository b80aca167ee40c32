// Writes seed states for the grass state target with the engine's own
// writer: a new object and one with changed parameters and a mask name.

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "FuzzFiles.h"
#include "base/Buffer.h"
#include "terrain/ObjectGrass.h"

static void seed(const ObjectGrass &grass,const std::string &path) {
	Buffer b;
	grass.saveState(b);
	fuzz::write(path,b.getData(),b.getSize());
}

int main(int argc,char **argv) {
	if(argc < 2) {
		fprintf(stderr,"usage: %s OUT\n",argv[0]);
		return 1;
	}
	mkdir(argv[1],0755);
	std::string out = std::string(argv[1]) + "/fuzz_grass_state";
	mkdir(out.c_str(),0755);
	ObjectGrass fresh;
	seed(fresh,out + "/fresh");
	ObjectGrass changed;
	changed.setVariation(1);
	changed.setNumSlots(2);
	changed.setSizeX(64.0f);
	changed.setStep(4.0f);
	changed.setHeight(vec4(2.0f,2.0f,1.0f,1.0f),vec4(0.5f,0.5f,0.5f,0.5f));
	seed(changed,out + "/changed");
	return 0;
}
