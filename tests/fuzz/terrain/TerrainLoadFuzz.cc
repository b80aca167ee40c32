// libFuzzer target for the terrain's files: a main file and its first side
// file are loaded; a loaded terrain is queried, clipped and drawn on the
// do-nothing back end, saved and read back. A small terrain saved under
// another name and read again must keep its sizes and every height.

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "FuzzFiles.h"
#include "FuzzFilePair.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "render/null/NULLTerrain.h"

static std::string main_name,copy_name;

static void remove_files() {
	unlink(main_name.c_str());
	unlink((main_name + "0000").c_str());
	unlink(copy_name.c_str());
	unlink((copy_name + "0000").c_str());
}

extern "C" int LLVMFuzzerInitialize(int *argc,char ***argv) {
	main_name = fuzz::path("terrain");
	copy_name = fuzz::path("terrain-copy");
	atexit(remove_files);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data,size_t size) {
	std::string main,side;
	fuzz::splitPair<2>(data,size,main,side);
	fuzz::write(main_name,main.data(),main.size());
	fuzz::write(main_name + "0000",side.data(),side.size());
	
	NULLTerrain terrain;
	if(terrain.load(main_name.c_str()) == 0) {
		if(terrain.isLoaded()) abort();
		return 0;
	}
	float step = terrain.getStep();
	int sx = terrain.getSizeX(),sy = terrain.getSizeY();
	if(!(step > 0.0f) || sx < 257 || sy < 257) abort();
	
	// queries over the first leaf and around the grid
	const float points[][2] = { { 0.5f, 0.5f }, { -0.5f, 3.0f }, { 255.9f, 255.9f }, { 1e9f, 1.0f }, { -1e9f, -1e9f } };
	for(const auto &p : points) {
		float h = terrain.getHeight(p[0] * step,p[1] * step);
		if(!(h >= 0.0f && h <= terrain.getHeight())) abort();
		terrain.getHole(p[0] * step,p[1] * step);
		terrain.getNormal(p[0] * step,p[1] * step);
	}
	terrain.getHeight(0,0);
	terrain.getHole(256,256);
	terrain.getIntersection(vec3(10.0f * step,10.0f * step,terrain.getHeight() + 1.0f),vec3(200.0f * step,90.0f * step,-1.0f),1);
	Terrain::Window window;
	terrain.getCollision(BoundBox(vec3(3.0f * step,3.0f * step,-1.0f),vec3(9.0f * step,7.0f * step,terrain.getHeight())),window);
	if(window.heights.size() != (window.x1 - window.x0) * (window.y1 - window.y0)) abort();
	if(terrain.getCollision(BoundBox(vec3(0.0f,0.0f,-1.0f),vec3(4.0f * step,4.0f * step,1e30f)))) {
		const vec3 *vertices,*normals;
		int num = 0;
		terrain.getCollisionMesh(vertices,normals,num);
		if(num % 6) abort();
	}
	
	// drawing and ageing of what the file describes, for grids of a few leaves
	if(sx <= 1025 && sy <= 1025) {
		vec3 eye(sx * step * 0.5f,-100.0f * step,50.0f * step);
		mat4 projection = perspective(60.0f,1.0f,0.5f,1e6f);
		mat4 modelview = lookAt(eye,vec3(sx * step * 0.5f,sy * step * 0.5f,0.0f),vec3(0.0f,0.0f,1.0f));
		BoundFrustum frustum(projection,modelview);
		Occluder occluder(projection,modelview);
		terrain.clip(projection * modelview,eye,frustum,occluder);
		terrain.render();
		terrain.update();
	}
	
	// a small terrain survives a save under another name and a load: every
	// height read comes back as it was, the edited one and the others
	if(sx <= 513 && sy <= 513) {
		const int points[][2] = { { 5, 7 }, { 0, 0 }, { 256, 256 }, { sx - 1, sy - 1 }, { 100, sy - 2 } };
		float before[5];
		for(int i = 0; i < 5; i++) before[i] = terrain.getHeight(points[i][0],points[i][1]);
		terrain.setHeight(5,7,before[0]);
		unlink(copy_name.c_str());
		unlink((copy_name + "0000").c_str());
		if(terrain.save(copy_name.c_str()) == 0) abort();
		NULLTerrain copy;
		if(copy.load(copy_name.c_str()) == 0) abort();
		if(copy.getSizeX() != sx || copy.getSizeY() != sy || copy.getStep() != step || copy.getHeight() != terrain.getHeight()) abort();
		for(int i = 0; i < 5; i++) {
			if(copy.getHeight(points[i][0],points[i][1]) != before[i]) abort();
		}
	}
	return 0;
}
