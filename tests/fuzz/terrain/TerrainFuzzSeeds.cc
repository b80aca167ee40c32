// Writes seed files for the terrain fuzz target with the engine's own
// writer: a single-leaf terrain with heights and holes, the same with a
// vanishing height scale, and a four-leaf one whose side file is cut short.

#include <stdio.h>
#include <string.h>
#include <math.h>
#include <sys/stat.h>

#include <string>

#include "FuzzFiles.h"
#include "FuzzFilePair.h"
#include "render/null/NULLTerrain.h"

static void seed(NULLTerrain &terrain,const std::string &scratch,const std::string &out,size_t side_limit) {
	if(terrain.save(scratch.c_str()) == 0) return;
	std::string main = fuzz::read(scratch);
	std::string side = fuzz::read(scratch + "0000");
	if(side.size() > side_limit) side.resize(side_limit);
	std::string input = fuzz::joinPair<2>(main,side);
	fuzz::write(out,input.data(),input.size());
	remove(scratch.c_str());
	remove((scratch + "0000").c_str());
}

int main(int argc,char **argv) {
	if(argc < 2) {
		fprintf(stderr,"usage: %s OUT\n",argv[0]);
		return 1;
	}
	mkdir(argv[1],0755);
	std::string out = std::string(argv[1]) + "/fuzz_terrain_load";
	mkdir(out.c_str(),0755);
	std::string scratch = fuzz::path("terrain-seed");
	
	NULLTerrain one(257,257,2.0f,40.0f);
	for(int y = 0; y < 257; y++) {
		for(int x = 0; x < 257; x++) one.setHeight(x,y,20.0f + 10.0f * sinf(x * 0.05f) * cosf(y * 0.07f));
	}
	one.setHole(100,100,1);
	one.setHole(16,32,1);
	seed(one,scratch,out + "/leaf.bin",1u << 20);
	
	NULLTerrain four(513,513,1.0f,10.0f);
	four.setHeight(256,256,5.0f);
	four.setLodDistance(30.0f);
	seed(four,scratch,out + "/four.bin",1000);
	
	// the leaf again with a height scale below the normal floats: the
	// loader refuses it, as its points would not come back from a save
	std::string leaf = fuzz::read(out + "/leaf.bin");
	if(leaf.size() >= 2 + 20) {
		float vanishing = 4.6e-41f;
		memcpy(&leaf[2 + 16],&vanishing,sizeof(float));
		fuzz::write(out + "/vanishing.bin",leaf.data(),leaf.size());
	}
	return 0;
}
