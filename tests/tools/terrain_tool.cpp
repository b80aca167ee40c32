// terrain_tool: terrain files outside the engine, for fixtures and scenes.
//
//   terrain_tool create OUT SIZE_X SIZE_Y STEP HEIGHT   a flat terrain
//   terrain_tool image OUT IMAGE STEP HEIGHT [LOD]      heights from an image
//   terrain_tool info IN                                what a terrain holds
//   terrain_tool clipmap OUT IMAGE CLIP                 a clip-map of an image
//
// Paths are used as given (no file system is mounted). The log goes to the
// standard output. Exit 0 on success, 1 otherwise.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "image/Image.h"
#include "render/null/NULLTerrain.h"
#include "render/null/NULLTextureClipmap.h"

static int usage() {
	fprintf(stderr,"usage: terrain_tool create OUT SIZE_X SIZE_Y STEP HEIGHT\n"
		"       terrain_tool image OUT IMAGE STEP HEIGHT [LOD]\n"
		"       terrain_tool info IN\n"
		"       terrain_tool clipmap OUT IMAGE CLIP\n");
	return 1;
}

static int number(const char *s,double &v) {
	char *end = 0;
	v = strtod(s,&end);
	return (end != s && *end == '\0');
}

int main(int argc,char **argv) {
	fflush(stderr);
	dup2(fileno(stdout),fileno(stderr));
	if(argc < 3) return usage();
	const char *command = argv[1];
	if(strcmp(command,"create") == 0 && argc == 7) {
		double sx,sy,step,height;
		if(!number(argv[3],sx) || !number(argv[4],sy) || !number(argv[5],step) || !number(argv[6],height)) return usage();
		NULLTerrain terrain;
		if(terrain.create((int)sx,(int)sy,(float)step,(float)height) == 0) return 1;
		return (terrain.save(argv[2])) ? 0 : 1;
	}
	if(strcmp(command,"image") == 0 && (argc == 6 || argc == 7)) {
		double step,height,lod = 1e8;
		if(!number(argv[4],step) || !number(argv[5],height) || (argc == 7 && !number(argv[6],lod))) return usage();
		Image image;
		if(image.load(argv[3]) == 0) return 1;
		NULLTerrain terrain;
		if(terrain.create(image,(float)step,(float)height) == 0) return 1;
		terrain.setLodDistance((float)lod);
		return (terrain.save(argv[2])) ? 0 : 1;
	}
	if(strcmp(command,"clipmap") == 0 && argc == 5) {
		double clip;
		if(!number(argv[4],clip)) return usage();
		Image image;
		if(image.load(argv[3]) == 0) return 1;
		NULLTextureClipmap clipmap;
		if(clipmap.create(image,(int)clip,0) == 0) return 1;
		return (clipmap.save(argv[2])) ? 0 : 1;
	}
	if(strcmp(command,"info") == 0 && argc == 3) {
		NULLTerrain terrain;
		if(terrain.load(argv[2]) == 0) return 1;
		terrain.update();
		const BoundBox &box = terrain.getBoundBox();
		printf("size %dx%d\nstep %g\nheight %g\nlod_distance %g\nleaves %dx%d\nfiles %d\n",terrain.getSizeX(),terrain.getSizeY(),
			terrain.getStep(),terrain.getHeight(),terrain.getLodDistance(),terrain.getNumSurfacesX(),terrain.getNumSurfacesY(),terrain.getNumFiles());
		printf("bounds %g %g %g %g %g %g\n",box.getMin().x,box.getMin().y,box.getMin().z,box.getMax().x,box.getMax().y,box.getMax().z);
		return 0;
	}
	return usage();
}
