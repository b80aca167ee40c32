/* NULLTerrain: the do-nothing back end of terrains.
 */

#include "base/Memory.h"
#include "render/null/NULLTerrain.h"

// Counts live terrains: each constructor adds one and the destructor takes one away.
int NULLTerrain::counter = 0;
int *NULLTerrain::indices = nullptr;

/*
 */
NULLTerrain::NULLTerrain() : Terrain() {
	counter++;
}

NULLTerrain::NULLTerrain(const char *name) : Terrain(name) {
	counter++;
}

NULLTerrain::NULLTerrain(int size_x,int size_y,float step,float height) : Terrain(size_x,size_y,step,height) {
	counter++;
}

NULLTerrain::NULLTerrain(const Image &image,float step,float height) : Terrain(image,step,height) {
	counter++;
}

NULLTerrain::~NULLTerrain() {
	Terrain::clear();
	// With two terrains the first deletion leaves 1 and keeps the area; the second reaches 0 and
	// frees it. The null lets a later render_enable allocate again.
	if(--counter == 0) {
		delete [] indices;
		indices = nullptr;
	}
}

/*
 */
int NULLTerrain::create_vertex_buffer(RenderVertex*,int) {
	return 0;
}

void NULLTerrain::remove_vertex_buffer(int) {
	
}

void NULLTerrain::render_enable() {
	if(indices == nullptr) indices = new int[262144];
}

void NULLTerrain::render_disable() {
	
}

int *NULLTerrain::render_begin(int) {
	// Null until some terrain has run render_enable, so that call must come first.
	return indices;
}

void NULLTerrain::render_end(int,int) {
	
}
