/* Terrain: the height grid and its collision windows.
 */

#include <math.h>

#include "terrain/Terrain.h"

/*
 */
Terrain::Terrain() : width(0), height(0), step(1.0f), window_locked(0) {
	window.x0 = window.y0 = window.x1 = window.y1 = 0;
}

Terrain::~Terrain() {
	
}

/*
 */
int Terrain::create(int w,int h,float s) {
	clear();
	if(w < 2 || h < 2 || w > 32768 || h > 32768 || !(s > 0.0f)) return 0;
	width = w;
	height = h;
	step = s;
	heights.resize(w * h);
	for(int i = 0; i < heights.size(); i++) heights[i] = 0.0f;
	return 1;
}

void Terrain::clear() {
	width = 0;
	height = 0;
	step = 1.0f;
	heights.destroy();
	holes.destroy();
}

void Terrain::setHeight(int x,int y,float value) {
	if(x < 0 || y < 0 || x >= width || y >= height) return;
	heights[y * width + x] = value;
}

float Terrain::getHeight(int x,int y) const {
	if(x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
	return heights[y * width + x];
}

// the hole array exists from the first hole on
void Terrain::setHole(int x,int y,int hole) {
	if(x < 0 || y < 0 || x >= width || y >= height) return;
	if(holes.size() == 0) {
		if(hole == 0) return;
		holes.resize(width * height);
		for(int i = 0; i < holes.size(); i++) holes[i] = 0;
	}
	holes[y * width + x] = (hole != 0);
}

int Terrain::isHole(int x,int y) const {
	if(holes.size() == 0 || x < 0 || y < 0 || x >= width || y >= height) return 0;
	return holes[y * width + x];
}

/* The window covers the grid points whose cells meet the box's x and y
 * extent, clamped to the grid.
 */
int Terrain::getCollision(const BoundBox &bb,Window &w) const {
	w.x0 = w.y0 = w.x1 = w.y1 = 0;
	w.heights.clear();
	w.holes.clear();
	if(isLoaded() == 0 || bb.isValid() == 0) return 0;
	const vec3 &min = bb.getMin();
	const vec3 &max = bb.getMax();
	float fx0 = floorf(min.x / step),fy0 = floorf(min.y / step);
	float fx1 = floorf(max.x / step) + 2.0f,fy1 = floorf(max.y / step) + 2.0f;
	if(!(fx0 < (float)width && fy0 < (float)height && fx1 > 0.0f && fy1 > 0.0f)) return 0;
	w.x0 = (fx0 > 0.0f) ? (int)fx0 : 0;
	w.y0 = (fy0 > 0.0f) ? (int)fy0 : 0;
	w.x1 = (fx1 < (float)width) ? (int)fx1 : width;
	w.y1 = (fy1 < (float)height) ? (int)fy1 : height;
	int columns = w.x1 - w.x0;
	w.heights.resize(columns * (w.y1 - w.y0));
	if(holes.size()) w.holes.resize(w.heights.size());
	int ret = 0;
	for(int y = w.y0; y < w.y1; y++) {
		for(int x = w.x0; x < w.x1; x++) {
			int i = (y - w.y0) * columns + (x - w.x0);
			float h = heights[y * width + x];
			w.heights[i] = h;
			if(holes.size()) w.holes[i] = holes[y * width + x];
			if(h >= min.z && h <= max.z) ret = 1;
		}
	}
	return ret;
}

int Terrain::getCollision(const BoundBox &bb) {
	window_mutex.lock();
	window_locked = 1;
	int ret = getCollision(bb,window);
	if(ret == 0) {
		window_locked = 0;
		window_mutex.unlock();
	}
	return ret;
}

void Terrain::getCollisionData(int &x0,int &y0,int &x1,int &y1,const float *&h,const char *&o) {
	x0 = window.x0;
	y0 = window.y0;
	x1 = window.x1;
	y1 = window.y1;
	h = window.heights.get();
	if(window.holes.size()) o = window.holes.get();
	if(window_locked) {
		window_locked = 0;
		window_mutex.unlock();
	}
}
