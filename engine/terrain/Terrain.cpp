/* Terrain: construction, settings, update and the surface tree.
 */

#include <float.h>
#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "image/Image.h"
#include "terrain/Terrain.h"

/******************************************************************************\
*
* TerrainLock
*
\******************************************************************************/

TerrainLock::TerrainLock() {
	pthread_mutexattr_t attr;
	pthread_mutexattr_init(&attr);
	pthread_mutexattr_settype(&attr,PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&mutex,&attr);
	pthread_mutexattr_destroy(&attr);
}

TerrainLock::~TerrainLock() {
	pthread_mutex_destroy(&mutex);
}

/******************************************************************************\
*
* Terrain
*
\******************************************************************************/

/*
 */
Terrain::Terrain() {
	init();
}

Terrain::Terrain(const char *name) {
	init();
	load(name);
}

Terrain::Terrain(int size_x,int size_y,float step,float height) {
	init();
	create(size_x,size_y,step,height);
}

Terrain::Terrain(const Image &image,float step,float height) {
	init();
	create(image,step,height);
}

void Terrain::init() {
	material = nullptr;
	root = nullptr;
	surfaces = nullptr;
	num_files_x = num_files_y = 0;
	pthread_mutex_init(&collision_mutex,nullptr);
	collision_owned = 0;
	Terrain::clear();
}

Terrain::~Terrain() {
	Terrain::clear();
	// an extraction that was never read back still holds the collision lock
	if(collision_owned && pthread_equal(collision_owner,pthread_self())) pthread_mutex_unlock(&collision_mutex);
	pthread_mutex_destroy(&collision_mutex);
}

/*
 */
void Terrain::clear() {
	heights_lock.lock();
	threshold = 1.0f;
	setLodDistance(1e8f);
	lod_index = 0;
	size_x = size_y = 0;
	step = 0.0f;
	height = 0.0f;
	num_surfaces_x = num_surfaces_y = 0;
	frame = 0;
	num_triangles = 0;
	num_dips = 0;
	delete root;
	root = nullptr;
	delete [] surfaces;
	surfaces = nullptr;
	collision_x0 = collision_y0 = collision_x1 = collision_y1 = 0;
	collision_heights.clear();
	collision_holes.clear();
	num_files_x = num_files_y = 0;
	for(int i = 0; i < files.size(); i++) delete files[i];
	files.clear();
	file_names.clear();
	heights_lock.unlock();
}

/*
 */
void Terrain::update() {
	if(root == nullptr) return;
	// jobs that load leaves stamp them with the frame
	__atomic_add_fetch(&frame,1,__ATOMIC_RELAXED);
	heights_lock.lock();
	root->update();
	heights_lock.unlock();
}

void Terrain::destroy() {
	if(material) material->destroy();
	for(int i = 0; i < num_surfaces_x * num_surfaces_y; i++) {
		if(surfaces[i]) surfaces[i]->vertex_buffer = -1;
	}
}

int Terrain::getMemoryUsage() const {
	return 0;
}

/*
 */
void Terrain::setThreshold(float t) {
	threshold = (t > 0.0f) ? t : 0.0f;
}

void Terrain::setLodDistance(float d) {
	lod_distance = (d > 0.0f) ? d : 0.0f;
	for(int i = 0; i < 8; i++) lod_distances[i] = lod_distance * (float)(1 << i);
}

const BoundBox &Terrain::getBoundBox() const {
	static const BoundBox empty;
	return (root) ? root->bound_box : empty;
}

const BoundSphere &Terrain::getBoundSphere() const {
	static const BoundSphere empty;
	return (root) ? root->bound_sphere : empty;
}

/*
 */
int Terrain::create(int sx,int sy,float s,float h) {
	clear();
	if(create_surfaces(sx,sy,s,h) == 0) {
		clear();
		return 0;
	}
	return 1;
}

/* Level 0 of the image in its integer channels; only the formats that hold
 * heights as fixed point.
 */
int Terrain::create(const Image &image,float s,float h) {
	clear();
	if(image.isLoaded() == 0) {
		Log::error("Terrain::create(): image is not loaded\n");
		return 0;
	}
	int format = image.getFormat();
	if(format != IMAGE_FORMAT_R8 && format != IMAGE_FORMAT_RG8 && format != IMAGE_FORMAT_RGB8 && format != IMAGE_FORMAT_R16) {
		Log::error("Terrain::create(): can't create terrain from %s image\n",image.getFormatName());
		return 0;
	}
	if(image.getType() != IMAGE_2D) {
		Log::error("Terrain::create(): can't create terrain from %s image\n",image.getFormatName());
		return 0;
	}
	if(create_surfaces(image.getWidth(),image.getHeight(),s,h) == 0) {
		clear();
		return 0;
	}
	const unsigned char *data = image.getPixels2D(0);
	int channels = image.getPixelSize();
	for(int y = 0; y < size_y; y++) {
		for(int x = 0; x < size_x; x++) {
			size_t index = (size_t)y * size_x + x;
			float value = 0.0f;
			if(format == IMAGE_FORMAT_R16) {
				value = height * ((const unsigned short*)data)[index] / 65535.0f;
			} else {
				const unsigned char *p = data + index * channels;
				float v = p[0] / 255.0f;
				if(channels > 1) v += p[1] / 65535.0f;
				if(channels > 2) v += p[2] / 16777215.0f;
				value = height * v;
			}
			setHeight(x,y,value);
		}
	}
	return 1;
}

/* Largest sizes keep the leaf table, the file table and the main file small
 * and every side-file offset inside 32 bits.
 */
int Terrain::create_surfaces(int sx,int sy,float s,float h) {
	if(sx <= 256 || sy <= 256) {
		Log::error("Terrain::create_surfaces(): bad terrain size %dx%d minimum terrain size is %d\n",sx,sy,257);
		return 0;
	}
	if(((sx - 2) & (sx - 1)) != 0 || ((sy - 2) & (sy - 1)) != 0) {
		Log::error("Terrain::create_surfaces(): bad terrain size %dx%d is not power of two plus one\n",sx,sy);
		return 0;
	}
	if(sx > MAX_SIZE || sy > MAX_SIZE) {
		Log::error("Terrain::create_surfaces(): bad terrain size %dx%d maximum terrain size is %d\n",sx,sy,(int)MAX_SIZE);
		return 0;
	}
	if(usable_scales(s,h) == 0) {
		Log::error("Terrain::create_surfaces(): bad terrain step %g or height %g\n",s,h);
		return 0;
	}
	size_x = sx;
	size_y = sy;
	step = s;
	height = h;
	num_surfaces_x = (size_x - 1) / 256;
	num_surfaces_y = (size_y - 1) / 256;
	surfaces = new TerrainSurface*[num_surfaces_x * num_surfaces_y];
	memset(surfaces,0,sizeof(TerrainSurface*) * num_surfaces_x * num_surfaces_y);
	root = new TerrainSurface(this,nullptr,0,0,0,0,size_x,size_y);
	num_files_x = (num_surfaces_x - 1) / 16 + 1;
	num_files_y = (num_surfaces_y - 1) / 16 + 1;
	files.resize(num_files_x * num_files_y);
	for(int i = 0; i < files.size(); i++) files[i] = new File();
	file_names.resize(files.size());
	for(int i = 0; i < file_names.size(); i++) file_names[i].clear();
	return 1;
}

/* A normal step keeps its precision in every position i * step, and the cap
 * keeps 65536 * step finite. A height is stored as v * (height / 32767) and
 * written back as h * (32767 / height) to nearest: while that factor is
 * finite, each rounding on the way is within 2^-22 of its value, so every
 * v < 2^15 comes back within 2^-5 of itself; past it, heights would be
 * written as 0 or 32767.
 */
int Terrain::usable_scales(float s,float h) {
	if(!(s >= FLT_MIN && s < 1e30f)) return 0;
	if(!(h > 0.0f && h < 1e30f)) return 0;
	return isfinite(32767.0f / h);
}

void Terrain::set_surface(int col,int row,TerrainSurface *surface) {
	if(col >= 0 && row >= 0 && col < num_surfaces_x && row < num_surfaces_y) surfaces[col + row * num_surfaces_x] = surface;
}

TerrainSurface *Terrain::get_surface(int col,int row) const {
	if(col < 0 || row < 0 || col >= num_surfaces_x || row >= num_surfaces_y) return nullptr;
	return surfaces[col + row * num_surfaces_x];
}

int Terrain::get_surface_lod(int col,int row) const {
	TerrainSurface *s = get_surface(col,row);
	return (s) ? s->lods[lod_index] : 9;
}

int Terrain::get_surface_id(int col,int row) const {
	return (row / 16) * num_files_x + col / 16;
}

int Terrain::get_lod(float distance) const {
	for(int i = 0; i < 8; i++) {
		if(distance < lod_distances[i]) return i;
	}
	return 8;
}

int Terrain::get_lod4(float distance) const {
	for(int i = 0; i < 4; i++) {
		if(distance < lod_distances[i]) return i;
	}
	return 4;
}

/******************************************************************************\
*
* TerrainSurface
*
\******************************************************************************/

/*
 */
TerrainSurface::TerrainSurface(Terrain *t,TerrainSurface *p,int c,int r,int sx0,int sy0,int sx1,int sy1) {
	terrain = t;
	parent = p;
	for(int i = 0; i < 4; i++) {
		childs[i] = nullptr;
		order[i] = i;
	}
	root_patch = nullptr;
	patches = nullptr;
	col = c;
	row = r;
	x0 = sx0;
	y0 = sy0;
	x1 = sx1;
	y1 = sy1;
	bounds_dirty = 0;
	modified = 0;
	vertex_valid = 1;
	heights = nullptr;
	holes = nullptr;
	lods[0] = lods[1] = 9;
	inside_all = 0;
	vertex_buffer = -1;
	vertex_full = 0;
	used_frame = 0;
	visible_frame = 0;
	float step = terrain->step;
	bound_box.set(vec3(x0 * step,y0 * step,0.0f),vec3((x1 - 1) * step,(y1 - 1) * step,0.0f));
	bound_sphere.set(bound_box);
	int split_x = (x1 - x0 > 257);
	int split_y = (y1 - y0 > 257);
	int mx = (x0 + x1 - 1) / 2;
	int my = (y0 + y1 - 1) / 2;
	if(split_x && split_y) {
		childs[0] = new TerrainSurface(terrain,this,col * 2,row * 2,x0,y0,mx + 1,my + 1);
		childs[1] = new TerrainSurface(terrain,this,col * 2 + 1,row * 2,mx,y0,x1,my + 1);
		childs[2] = new TerrainSurface(terrain,this,col * 2,row * 2 + 1,x0,my,mx + 1,y1);
		childs[3] = new TerrainSurface(terrain,this,col * 2 + 1,row * 2 + 1,mx,my,x1,y1);
	} else if(split_x) {
		childs[0] = new TerrainSurface(terrain,this,col * 2,row,x0,y0,mx + 1,y1);
		childs[1] = new TerrainSurface(terrain,this,col * 2 + 1,row,mx,y0,x1,y1);
	} else if(split_y) {
		childs[0] = new TerrainSurface(terrain,this,col,row * 2,x0,y0,x1,my + 1);
		childs[1] = new TerrainSurface(terrain,this,col,row * 2 + 1,x0,my,x1,y1);
	} else {
		terrain->set_surface(col,row,this);
	}
}

TerrainSurface::~TerrainSurface() {
	for(int i = 0; i < 4; i++) delete childs[i];
	clear_patches();
	delete [] heights;
	delete [] holes;
	clear_vertex();
}

/*
 */
TerrainPatch *TerrainSurface::get_patch(int x,int y) const {
	if(patches == nullptr || x < 0 || y < 0 || x > 15 || y > 15) return nullptr;
	return &patches[y * 16 + x];
}

signed char *TerrainSurface::get_patch_lods(int x,int y) const {
	TerrainPatch *p = get_patch(x,y);
	return (p) ? p->lods : nullptr;
}

int TerrainSurface::get_patch_lod(int x,int y,int slot) const {
	int c = col,r = row;
	while(x >= 16) { c++; x -= 16; }
	while(x < 0) { c--; x += 16; }
	while(y >= 16) { r++; y -= 16; }
	while(y < 0) { r--; y += 16; }
	TerrainSurface *s = terrain->get_surface(c,r);
	if(s == nullptr || s->drawnWithPatches(slot) == 0) return 9;
	return s->patches[y * 16 + x].lods[slot];
}

/*
 */
void TerrainSurface::clear_vertex() {
	if(vertex_buffer != -1) terrain->remove_vertex_buffer(vertex_buffer);
	vertex_buffer = -1;
}

void TerrainSurface::clear_patches() {
	delete root_patch;
	root_patch = nullptr;
	delete [] patches;
	patches = nullptr;
}

void TerrainSurface::destroy() {
	for(int i = 0; i < 4; i++) if(childs[i]) childs[i]->destroy();
	vertex_buffer = -1;
}

/* An edit: bounds of the leaf and its ancestors are recomputed by the next
 * update, the vertex buffer rebuilt by the next clip.
 */
void TerrainSurface::mark_modified() {
	for(TerrainSurface *s = this; s; s = s->parent) s->bounds_dirty = 1;
	modified = 1;
	vertex_valid = 0;
}

/*
 */
void TerrainSurface::update() {
	if(terrain->frame - __atomic_load_n(&used_frame,__ATOMIC_RELAXED) > 512 && heights && modified == 0) {
		delete [] heights;
		heights = nullptr;
	}
	if(isLeaf() == 0) {
		for(int i = 0; i < 4; i++) if(childs[i]) childs[i]->update();
		if(bounds_dirty) {
			bounds_dirty = 0;
			bound_box.clear();
			for(int i = 0; i < 4; i++) if(childs[i]) bound_box.expand(childs[i]->bound_box);
			bound_sphere.set(bound_box);
		}
		return;
	}
	if(bounds_dirty) {
		bounds_dirty = 0;
		if(root_patch) {
			root_patch->updateBounds();
			bound_box = root_patch->bound_box;
			bound_sphere = root_patch->bound_sphere;
		} else if(heights) {
			float min = 1e8f,max = -1e8f;
			for(int i = 0; i < Terrain::SURFACE_POINTS; i++) {
				if(min > heights[i]) min = heights[i];
				if(max < heights[i]) max = heights[i];
			}
			vec3 bmin = bound_box.getMin(),bmax = bound_box.getMax();
			bound_box.set(vec3(bmin.x,bmin.y,min),vec3(bmax.x,bmax.y,max));
			bound_sphere.set(bound_box);
		}
		if(root_patch) {
			root_patch->updateHoles();
			if(holes && root_patch->has_holes == 0) {
				delete [] holes;
				holes = nullptr;
			}
		}
	}
	if(vertex_valid == 0) {
		vertex_valid = 1;
		clear_vertex();
	}
	if(terrain->frame - visible_frame > 128) clear_vertex();
}
