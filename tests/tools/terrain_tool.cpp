// terrain_tool: terrain files outside the engine, for fixtures and scenes.
//
//   terrain_tool create OUT SIZE_X SIZE_Y STEP HEIGHT   a flat terrain
//   terrain_tool image OUT IMAGE STEP HEIGHT [LOD]      heights from an image
//   terrain_tool info IN                                what a terrain holds
//   terrain_tool clipmap OUT IMAGE CLIP                 a clip-map of an image
//   terrain_tool normals OUT IN SIZE                    a normal clip-map of a terrain
//
// Paths are used as given (no file system is mounted). The log goes to the
// standard output. Exit 0 on success, 1 otherwise.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "image/Image.h"
#include "math/Vec3.h"
#include "render/null/NULLTerrain.h"
#include "render/null/NULLTextureClipmap.h"

static int usage() {
	fprintf(stderr,"usage: terrain_tool create OUT SIZE_X SIZE_Y STEP HEIGHT\n"
		"       terrain_tool image OUT IMAGE STEP HEIGHT [LOD]\n"
		"       terrain_tool info IN\n"
		"       terrain_tool clipmap OUT IMAGE CLIP\n"
		"       terrain_tool normals OUT IN SIZE\n");
	return 1;
}

static int number(const char *s,double &v) {
	char *end = nullptr;
	v = strtod(s,&end);
	return (end != s && *end == '\0');
}

/* The terrain's smooth normals as a clip-map of one level, SIZE x SIZE
 * texels over the terrain as the shaders map it (u = grid x / size x): each
 * grid point's normal from the heights beside it, bilinearly between the
 * points. x and y unsigned in red and green; the shader makes z up.
 */
static int normals(const char *out,const char *in,int size) {
	NULLTerrain terrain;
	if(terrain.load(in) == 0) return 1;
	int sx = terrain.getSizeX(), sy = terrain.getSizeY();
	float step = terrain.getStep();
	auto height = [&](int x,int y) {
		return terrain.getHeight(std::min(std::max(x,0),sx - 1),std::min(std::max(y,0),sy - 1));
	};
	auto point = [&](int x,int y) {
		float dx = (height(x + 1,y) - height(x - 1,y)) / (2.0f * step);
		float dy = (height(x,y + 1) - height(x,y - 1)) / (2.0f * step);
		return vec3(-dx,-dy,1.0f);
	};
	Image image;
	if(image.create2D(size,size,IMAGE_FORMAT_RG8) == 0) return 1;
	for(int j = 0; j < size; j++) {
		for(int i = 0; i < size; i++) {
			float gx = std::min((i + 0.5f) * sx / size,sx - 1.0f);
			float gy = std::min((j + 0.5f) * sy / size,sy - 1.0f);
			int x = std::min((int)gx,sx - 2), y = std::min((int)gy,sy - 2);
			float fx = gx - x, fy = gy - y;
			vec3 n = normalize(point(x,y) * ((1.0f - fx) * (1.0f - fy)) + point(x + 1,y) * (fx * (1.0f - fy)) +
				point(x,y + 1) * ((1.0f - fx) * fy) + point(x + 1,y + 1) * (fx * fy));
			image.set2D(i,j,(int)(n.x * 127.5f + 128.0f),(int)(n.y * 127.5f + 128.0f),0,255);
		}
	}
	NULLTextureClipmap clipmap;
	if(clipmap.create(image,size,0) == 0) return 1;
	return (clipmap.save(out)) ? 0 : 1;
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
	if(strcmp(command,"normals") == 0 && argc == 5) {
		double size;
		if(!number(argv[4],size)) return usage();
		return normals(argv[2],argv[3],(int)size);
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
