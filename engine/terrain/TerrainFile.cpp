/* Terrain: the main file and the height side files.
 *
 * The main file holds the header and the surface tree's boxes; each side
 * file holds up to 16 x 16 leaf records of 66049 + 289 16-bit values. The
 * reader checks the header against the file's length before it builds
 * anything; the writer writes every file under a temporary name and moves
 * it over the old one only when it is complete.
 */

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/Dir.h"
#include "base/Log.h"
#include "base/String.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "filesystem/FileSystem.h"
#include "terrain/Terrain.h"

namespace {

// the side file's name: the main file's name and four hex digits
String side_name(const char *name,int index) {
	char suffix[16];
	snprintf(suffix,sizeof(suffix),"%04x",index & 0xffff);
	String ret = name;
	ret += suffix;
	return ret;
}

// nodes of the tree the sizes give, without building it
long long count_nodes(int x0,int y0,int x1,int y1) {
	int split_x = (x1 - x0 > 257);
	int split_y = (y1 - y0 > 257);
	int mx = (x0 + x1 - 1) / 2;
	int my = (y0 + y1 - 1) / 2;
	if(split_x && split_y) return 1 + count_nodes(x0,y0,mx + 1,my + 1) * 4;
	if(split_x) return 1 + count_nodes(x0,y0,mx + 1,y1) * 2;
	if(split_y) return 1 + count_nodes(x0,y0,x1,my + 1) * 2;
	return 1;
}

// the path a terrain file is saved under: beside the main file, even when missing
String save_path(const char *name,int side) {
	String path = FileSystem::getFilePath(name);
	return (side < 0) ? path : side_name(path.get(),side);
}

} // namespace

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

/*
 */
int Terrain::load(const char *name) {
	clear();
	if(name == nullptr) name = "";
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Terrain::load(): can't open \"%s\" file\n",name);
		return 0;
	}
	int header[6];
	memset(header,0,sizeof(header));
	int num = file.read(header,sizeof(int),6);
	if(num < 1 || header[0] != MAGIC) {
		Log::error("Terrain::load(): wrong magic 0x%04x in \"%s\" file\n",(num < 1) ? 0 : header[0],name);
		return 0;
	}
	if(num < 6) {
		Log::error("Terrain::load(): \"%s\" file is too short\n",name);
		return 0;
	}
	int sx = header[1],sy = header[2];
	float s,h,d;
	memcpy(&s,&header[3],sizeof(float));
	memcpy(&h,&header[4],sizeof(float));
	memcpy(&d,&header[5],sizeof(float));
	if(usable_scales(s,h) == 0) {
		Log::error("Terrain::load(): bad step %g or height %g in \"%s\" file\n",s,h,name);
		return 0;
	}
	// sizes before the node count: it needs the tree's limits
	if(sx <= 256 || sy <= 256 || ((sx - 2) & (sx - 1)) != 0 || ((sy - 2) & (sy - 1)) != 0 || sx > MAX_SIZE || sy > MAX_SIZE) {
		create_surfaces(sx,sy,s,h);
		Log::error("Terrain::load(): bad terrain size in \"%s\" file\n",name);
		clear();
		return 0;
	}
	long long nodes = count_nodes(0,0,sx,sy);
	long long length = 24 + nodes * 24;
	if((long long)file.getSize() < length) {
		Log::error("Terrain::load(): \"%s\" file is too short for %d boxes\n",name,(int)nodes);
		return 0;
	}
	if(create_surfaces(sx,sy,s,h) == 0) {
		clear();
		return 0;
	}
	if(d != d) d = 0.0f;
	setLodDistance(d);
	if(root->load(file) == 0) {
		Log::error("Terrain::load(): \"%s\" file is too short for %d boxes\n",name,(int)nodes);
		clear();
		return 0;
	}
	file.close();
	for(int i = 0; i < files.size(); i++) {
		String side = side_name(name,i);
		if(files[i]->open(side.get(),"rb") == 0) Log::error("Terrain::load(): can't open \"%s%04x\" file\n",name,i);
		file_names[i] = name;
	}
	return 1;
}

/* Record r of file f: leaves of a file are row by row, up to 16 a row.
 */
int Terrain::load_surface(int col,int row,unsigned short *values,int count) const {
	int f = get_surface_id(col,row);
	if(f < 0 || f >= files.size() || files[f]->isOpened() == 0) return 0;
	int per_row = (num_surfaces_x < 16) ? num_surfaces_x : 16;
	int record = (row % 16) * per_row + (col % 16);
	int offset = record * RECORD_SIZE + ((count == SUBSAMPLE_POINTS) ? SUBSAMPLE_OFFSET : 0);
	const File &file = *files[f];
	if(file.seekSet(offset) == 0 || file.read(values,sizeof(unsigned short),count) != count) {
		Log::error("Terrain::load_surface(): can't read %dx%d surface from \"%s\" file\n",col,row,file.getName());
		return 0;
	}
	return 1;
}

int Terrain::save_surface(int col,int row,const unsigned short *values,int count) const {
	int f = get_surface_id(col,row);
	if(f < 0 || f >= files.size() || files[f]->isOpened() == 0) return 1;
	int per_row = (num_surfaces_x < 16) ? num_surfaces_x : 16;
	int record = (row % 16) * per_row + (col % 16);
	int offset = record * RECORD_SIZE + ((count == SUBSAMPLE_POINTS) ? SUBSAMPLE_OFFSET : 0);
	const File &file = *files[f];
	if(file.seekSet(offset) == 0 || file.write(values,sizeof(unsigned short),count) != count) {
		Log::error("Terrain::save_surface(): can't write %dx%d surface into \"%s\" file\n",col,row,file.getName());
		return 0;
	}
	return 1;
}

/* The leaf's heights from its record; the caller holds the heights lock.
 * A leaf whose record can't be read is flat ground without holes.
 */
int TerrainSurface::load() {
	__atomic_store_n(&used_frame,__atomic_load_n(&terrain->frame,__ATOMIC_RELAXED),__ATOMIC_RELAXED);
	if(__atomic_load_n(&heights,__ATOMIC_ACQUIRE)) return 1;
	terrain->heights_lock.lock();
	if(heights) {
		terrain->heights_lock.unlock();
		return 1;
	}
	float *h = new float[Terrain::SURFACE_POINTS];
	Vector<unsigned short> &values = terrain->render_heights;
	values.resize(Terrain::SURFACE_POINTS);
	int ret = terrain->load_surface(col,row,values.get(),Terrain::SURFACE_POINTS);
	if(ret == 0) {
		memset(h,0,sizeof(float) * Terrain::SURFACE_POINTS);
		// a hole array kept from an earlier load is cleared in place: the
		// main thread may be drawing from it while a job loads
		if(holes) memset(holes,0,Terrain::SURFACE_POINTS);
	} else {
		float scale = terrain->height / 32767.0f;
		int has_holes = 0;
		for(int i = 0; i < Terrain::SURFACE_POINTS; i++) has_holes |= (values[i] >> 15);
		if(has_holes && holes == nullptr) holes = new char[Terrain::SURFACE_POINTS];
		for(int i = 0; i < Terrain::SURFACE_POINTS; i++) {
			h[i] = (values[i] & 0x7fff) * scale;
			if(holes) holes[i] = (char)(values[i] >> 15);
		}
	}
	__atomic_store_n(&heights,h,__ATOMIC_RELEASE);
	terrain->heights_lock.unlock();
	return ret;
}

/* The unmodified heights go; a modified leaf keeps them until it is saved.
 */
void TerrainSurface::clear() {
	if(modified) return;
	terrain->heights_lock.lock();
	delete [] heights;
	heights = nullptr;
	terrain->heights_lock.unlock();
}

/*
 */
int TerrainSurface::save() {
	load();
	Vector<unsigned short> values;
	values.resize(Terrain::SURFACE_POINTS);
	float scale = 32767.0f / terrain->height;
	for(int i = 0; i < Terrain::SURFACE_POINTS; i++) {
		float v = heights[i] * scale;
		if(!(v > 0.0f)) v = 0.0f;
		if(v > 32767.0f) v = 32767.0f;
		// to nearest: a loaded height times this scale lands a little
		// either side of its stored value
		unsigned short value = (unsigned short)(v + 0.5f);
		if(holes && holes[i]) value |= 0x8000;
		values[i] = value;
	}
	if(terrain->save_surface(col,row,values.get(),Terrain::SURFACE_POINTS) == 0) return 0;
	unsigned short subsample[Terrain::SUBSAMPLE_POINTS];
	for(int r = 0; r < 17; r++) {
		for(int c = 0; c < 17; c++) subsample[r * 17 + c] = values[r * 16 * 257 + c * 16];
	}
	if(terrain->save_surface(col,row,subsample,Terrain::SUBSAMPLE_POINTS) == 0) return 0;
	modified = 0;
	return 1;
}

/* Box records in pre-order.
 */
int TerrainSurface::load(const File &file) {
	float v[6];
	if(file.read(v,sizeof(float),6) != 6) return 0;
	// a box that isn't made of finite numbers in order becomes the flat one
	int valid = 1;
	for(int i = 0; i < 6; i++) if(!(v[i] > -1e30f && v[i] < 1e30f)) valid = 0;
	if(valid && v[0] <= v[3] && v[1] <= v[4] && v[2] <= v[5]) {
		bound_box.set(vec3(v[0],v[1],v[2]),vec3(v[3],v[4],v[5]));
		bound_sphere.set(bound_box);
	}
	for(int i = 0; i < 4; i++) {
		if(childs[i] && childs[i]->load(file) == 0) return 0;
	}
	return 1;
}

int TerrainSurface::save(const File &file) const {
	vec3 min = bound_box.getMin(),max = bound_box.getMax();
	float v[6] = { min.x, min.y, min.z, max.x, max.y, max.z };
	if(file.write(v,sizeof(float),6) != 6) return 0;
	for(int i = 0; i < 4; i++) {
		if(childs[i] && childs[i]->save(file) == 0) return 0;
	}
	return 1;
}

/******************************************************************************\
*
* Saving
*
\******************************************************************************/

/*
 */
int Terrain::save(const char *name) {
	if(root == nullptr) {
		Log::error("Terrain::save(): terrain is not loaded\n");
		return 0;
	}
	if(name == nullptr) name = "";
	heights_lock.lock();
	root->update();
	heights_lock.unlock();
	
	// the main file replaces the old one only once it is whole
	FileSave file;
	if(file.openPath(save_path(name,-1).get()) == 0) {
		Log::error("Terrain::save(): can't create \"%s\" file\n",name);
		return 0;
	}
	int header[6] = { MAGIC, size_x, size_y, 0, 0, 0 };
	memcpy(&header[3],&step,sizeof(float));
	memcpy(&header[4],&height,sizeof(float));
	memcpy(&header[5],&lod_distance,sizeof(float));
	int ret = (file.write(header,sizeof(int),6) == 6 && root->save(file));
	if(ret == 0 || file.commit() == 0) {
		file.discard();
		Log::error("Terrain::save(): can't write \"%s\" file\n",name);
		return 0;
	}
	
	// the side files that are missing, hold edits or belong to another name
	for(int i = 0; i < files.size(); i++) {
		if(save_file(name,i) == 0) ret = 0;
	}
	return ret;
}

/* One side file: written whole under a temporary name, then moved over the
 * old one and opened again. On failure the old file stays open and every
 * leaf keeps its heights and its modified flag.
 */
int Terrain::save_file(const char *name,int f) {
	// jobs that load a leaf meanwhile would read the file being written
	heights_lock.lock();
	int ret = save_file_locked(name,f);
	heights_lock.unlock();
	return ret;
}

int Terrain::save_file_locked(const char *name,int f) {
	int fx = f % num_files_x,fy = f / num_files_x;
	int col0 = fx * 16,row0 = fy * 16;
	int col1 = col0 + 16,row1 = row0 + 16;
	if(col1 > num_surfaces_x) col1 = num_surfaces_x;
	if(row1 > num_surfaces_y) row1 = num_surfaces_y;
	// under a new name every file is written: the old ones hold the heights
	if(files[f]->isOpened() && file_names[f] == name) {
		int modified = 0;
		for(int r = row0; r < row1; r++) {
			for(int c = col0; c < col1; c++) modified |= get_surface(c,r)->modified;
		}
		if(modified == 0) return 1;
	}
	for(int r = row0; r < row1; r++) {
		for(int c = col0; c < col1; c++) get_surface(c,r)->load();
	}
	String side = side_name(name,f);
	// a side file sits beside its main file, even when it is missing
	FileSave *file = new FileSave();
	if(file->openPath(save_path(name,f).get()) == 0) {
		delete file;
		Log::error("Terrain::save(): can't create \"%s%04x\" file\n",name,f);
		return 0;
	}
	// the records go into the new file; the old one stays open until it is replaced
	File *old = files[f];
	files[f] = file;
	int ret = 1;
	Vector<unsigned char> was_modified;
	for(int r = row0; r < row1; r++) {
		for(int c = col0; c < col1; c++) {
			TerrainSurface *s = get_surface(c,r);
			was_modified.append(s->modified);
			if(ret && s->save() == 0) ret = 0;
		}
	}
	files[f] = old;
	if(ret) ret = file->commit();
	else file->discard();
	if(ret == 0) {
		int i = 0;
		for(int r = row0; r < row1; r++) {
			for(int c = col0; c < col1; c++) get_surface(c,r)->modified = was_modified[i++];
		}
		delete file;
		Log::error("Terrain::save(): can't create \"%s%04x\" file\n",name,f);
		return 0;
	}
	delete file;
	old->close();
	if(old->open(side.get(),"rb") == 0) Log::error("Terrain::save(): can't open \"%s%04x\" file\n",name,f);
	file_names[f] = name;
	for(int r = row0; r < row1; r++) {
		for(int c = col0; c < col1; c++) get_surface(c,r)->clear();
	}
	return 1;
}
