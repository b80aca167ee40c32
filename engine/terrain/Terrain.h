/* Terrain: a height-field landscape in leaves of 257 x 257 heights.
 *
 * The grid of size_x x size_y heights (each 2^n + 1, at least 257) is cut
 * into leaf surfaces of a quadtree; a leaf loads its heights from a side
 * file on first use and drops them when idle. Each leaf is drawn as one
 * triangle strip: far leaves from a 17 x 17 subsample, near ones from the
 * full grid through 16 x 16 patches that each pick their own level.
 *
 *   Terrain.cpp        construction, settings, update, the surface tree
 *   TerrainFile.cpp    main and side files
 *   TerrainLod.cpp     clipping, vertex buffers, strips
 *   TerrainQuery.cpp   heights, holes, normals, rays, collision, edits
 *
 * Threads: physics jobs extract collision windows while the main thread
 * clips and draws. One recursive lock per terrain guards every load, read
 * and free of leaf heights; the stateful getCollision keeps a second lock
 * from the extraction to its read-back (getCollisionData or
 * getCollisionMesh) by the same thread. Jobs should prefer the Window form,
 * which owns its result.
 */

#ifndef __VELMORA_TERRAIN_H__
#define __VELMORA_TERRAIN_H__

#include <pthread.h>

#include "base/Base.h"
#include "base/Allocator.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/Mat4.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class File;
class Image;
class BoundFrustum;
class Occluder;
class Terrain;
class TerrainSurface;
class TerrainPatch;

/* What a terrain calls on whoever draws it.
 */
class VELMORA_API TerrainMaterialBase {
	public:
		virtual ~TerrainMaterialBase() { }
		virtual void destroy() = 0;
		virtual void enable() = 0;
		virtual void disable() = 0;
		virtual void setPosition(const vec4 &position) = 0;
		virtual void setTexCoord(const vec4 &texcoord) = 0;
};

/* A lock that its owner may take again.
 */
class TerrainLock {
	public:
		TerrainLock();
		~TerrainLock();
		void lock() const { pthread_mutex_lock(&mutex); }
		void unlock() const { pthread_mutex_unlock(&mutex); }
	private:
		TerrainLock(const TerrainLock&) = delete;
		TerrainLock &operator=(const TerrainLock&) = delete;
		mutable pthread_mutex_t mutex;
};

/*
 */
class VELMORA_API Terrain {
	public:
		
		enum {
			SURFACE_SIZE = 257,
			SURFACE_POINTS = 257 * 257,
			SUBSAMPLE_POINTS = 17 * 17,
			RECORD_SIZE = 132676,
			SUBSAMPLE_OFFSET = 132098,
			MAX_SIZE = 65537,
			MAGIC = 0x33307274,
		};
		
		// eight unsigned shorts: x, y and h0 .. h3 form the first attribute
		struct RenderVertex {
			unsigned short x,y;
			unsigned short h0,h1,h2,h3,h4;
			unsigned short w;
		};
		
		// a window of grid points, ends exclusive, heights and holes row-major
		struct Window {
			int x0,y0,x1,y1;
			Vector<float> heights;
			Vector<char> holes;
		};
		
		Terrain();
		explicit Terrain(const char *name);
		Terrain(int size_x,int size_y,float step,float height);
		Terrain(const Image &image,float step,float height);
		virtual ~Terrain();
		
		int create(int size_x,int size_y,float step,float height);
		int create(const Image &image,float step,float height);
		virtual void clear();
		virtual void update();
		virtual void destroy();
		virtual int getMemoryUsage() const;
		int isLoaded() const { return (root != nullptr); }
		
		int load(const char *name);
		int save(const char *name);
		
		// settings
		void setMaterial(TerrainMaterialBase *m) { material = m; }
		TerrainMaterialBase *getMaterial() const { return material; }
		void setThreshold(float threshold);
		float getThreshold() const { return threshold; }
		void setLodDistance(float distance);
		float getLodDistance() const { return lod_distance; }
		float getLodDistance(int i) const { return lod_distances[i]; }
		void setLodIndex(int index) { lod_index = index; }
		int getLodIndex() const { return lod_index; }
		
		int getSizeX() const { return size_x; }
		int getSizeY() const { return size_y; }
		float getStep() const { return step; }
		float getHeight() const { return height; }
		int getNumTriangles() const { return num_triangles; }
		int getNumDips() const { return num_dips; }
		int getFrame() const { return frame; }
		int getNumSurfacesX() const { return num_surfaces_x; }
		int getNumSurfacesY() const { return num_surfaces_y; }
		int getNumFiles() const { return num_files_x * num_files_y; }
		const BoundBox &getBoundBox() const;
		const BoundSphere &getBoundSphere() const;
		
		// level of detail and drawing, in the terrain's frame
		void clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder);
		int render();
		int render(const BoundSphere &bs);
		int render(const BoundBox &bb);
		
		// queries
		float getHeight(float x,float y) const;
		float getHeight(int x,int y) const;
		int getHole(float x,float y) const;
		int getHole(int x,int y) const;
		vec3 getNormal(float x,float y) const;
		int getIntersection(const vec3 &p0,const vec3 &p1,int holes,vec3 &point,vec4 &plane);
		int getIntersection(const vec3 &p0,const vec3 &p1,int holes);
		
		// the stateful extraction keeps its lock until the same thread reads it back
		int getCollision(const BoundBox &bb);
		int getCollision(const BoundSphere &bs);
		int getCollision(const BoundFrustum &bf);
		void getCollisionData(int &x0,int &y0,int &x1,int &y1,const float *&heights,const char *&holes) const;
		void getCollisionMesh(const vec3 *&vertices,const vec3 *&normals,int &num_vertices);
		// the same extraction into a window of the caller's
		int getCollision(const BoundBox &bb,Window &window) const;
		
		int getHeights(int x,int y,int width,int height,Image &image);
		int getNormals(int x,int y,int width,int height,Image &image);
		
		// edits
		void setHeight(int x,int y,float height);
		void setHole(int x,int y,int hole);
		int setHeights(int x,int y,Image &image);
		
		// leaves by grid position, null outside
		TerrainSurface *get_surface(int col,int row) const;
		int get_surface_lod(int col,int row) const;
		int get_surface_id(int col,int row) const;
		int get_lod(float distance) const;
		int get_lod4(float distance) const;
		TerrainSurface *getRoot() const { return root; }
		
		// side-file records: 66049 or 289 values
		int load_surface(int col,int row,unsigned short *values,int count) const;
		int save_surface(int col,int row,const unsigned short *values,int count) const;
		
	protected:
		
		// the back end's part
		virtual int create_vertex_buffer(RenderVertex *vertices,int num_vertices) = 0;
		virtual void remove_vertex_buffer(int id) = 0;
		virtual void render_enable() = 0;
		virtual void render_disable() = 0;
		virtual int *render_begin(int id) = 0;
		virtual void render_end(int id,int num_indices) = 0;
		
	private:
		
		friend class TerrainSurface;
		friend class TerrainPatch;
		
		Terrain(const Terrain&) = delete;
		Terrain &operator=(const Terrain&) = delete;
		
		void init();
		int create_surfaces(int size_x,int size_y,float step,float height);
		void set_surface(int col,int row,TerrainSurface *surface);
		int render(const BoundSphere *bs,const BoundBox *bb);
		void stitch_borders();
		int locate(float x,float y,int &i,int &j,float &fx,float &fy) const;
		float grid_height(int x,int y) const;
		int grid_hole(int x,int y) const;
		int extract(const BoundBox &bb,int &x0,int &y0,int &x1,int &y1,Vector<float> &heights,Vector<char> &holes) const;
		int save_file(const char *name,int file);
		int save_file_locked(const char *name,int file);
		static int usable_scales(float step,float height);
		
		TerrainMaterialBase *material;
		float threshold;
		float lod_distance;
		float lod_distances[8];
		int lod_index;
		int size_x;
		int size_y;
		float step;
		float height;
		int num_surfaces_x;
		int num_surfaces_y;
		int frame;
		int num_triangles;
		int num_dips;
		TerrainSurface *root;
		TerrainSurface **surfaces;
		int collision_x0,collision_y0;
		int collision_x1,collision_y1;
		Vector<float> collision_heights;
		Vector<char> collision_holes;
		Vector<vec3> collision_vertices;
		Vector<vec3> collision_normals;
		Vector<RenderVertex> render_vertices;
		Vector<unsigned short> render_heights;
		int num_files_x;
		int num_files_y;
		Vector<File*> files;
		Vector<String> file_names;		// the main file name each side file is open under
		
		TerrainLock heights_lock;
		pthread_mutex_t collision_mutex;
		volatile pthread_t collision_owner;
		volatile int collision_owned;
};

static_assert(sizeof(Terrain::RenderVertex) == 16,"terrain vertices are 16 bytes");

/*
 */
class VELMORA_API TerrainSurface : public Allocator<TerrainSurface,64> {
	public:
		TerrainSurface(Terrain *terrain,TerrainSurface *parent,int col,int row,int x0,int y0,int x1,int y1);
		virtual ~TerrainSurface();
		
		const BoundBox &getBoundBox() const { return bound_box; }
		const BoundSphere &getBoundSphere() const { return bound_sphere; }
		int isLeaf() const { return (childs[0] == nullptr); }
		// patches and the full buffer, at a near LOD in that slot
		int drawnWithPatches(int slot) const;
		
		TerrainPatch *get_patch(int x,int y) const;
		signed char *get_patch_lods(int x,int y) const;
		int get_patch_lod(int x,int y,int slot) const;
		
		int load();
		int save();
		void clear();
		void clear_vertex();
		void clear_patches();
		void create_patches();
		void destroy();
		void update();
		
		float getHeight(int x,int y);
		void setHeight(int x,int y,float value);
		int getHole(int x,int y);
		void setHole(int x,int y,int value);
		
		// the box records of this subtree in pre-order
		int load(const File &file);
		int save(const File &file) const;
		
		void clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder);
		void render(const BoundSphere *bs,const BoundBox *bb);
		void tessellate(int *&indices);
		void create_vertex_lod0();
		void create_vertex_lod4();
		void mark_modified();
		
		Terrain *terrain;
		TerrainSurface *parent;
		TerrainSurface *childs[4];
		int order[4];
		TerrainPatch *root_patch;
		TerrainPatch *patches;
		int col,row;
		int x0,y0,x1,y1;
		unsigned char bounds_dirty;
		unsigned char modified;
		unsigned char vertex_valid;
		float *volatile heights;
		char *holes;
		signed char lods[2];
		unsigned char inside_all;
		int vertex_buffer;
		unsigned char vertex_full;		// the buffer holds 257 x 257 points
		int used_frame;
		int visible_frame;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

/*
 */
class VELMORA_API TerrainPatch : public Allocator<TerrainPatch,64> {
	public:
		
		// an inner patch's children, a leaf's neighbour LODs (west, east, south, north)
		union Link {
			TerrainPatch *child;
			signed char *lods;
		};
		
		TerrainPatch();
		TerrainPatch(Terrain *terrain,TerrainSurface *surface,int x,int y,int level,int x0,int y0,int x1,int y1);
		virtual ~TerrainPatch();
		
		void create(Terrain *terrain,TerrainSurface *surface,int x,int y,int level,int x0,int y0,int x1,int y1);
		int isLeaf() const { return (level == 4); }
		void getEnvironment();
		void updateBounds();
		void updateHoles();
		void updateErrorVertex(const Terrain::RenderVertex *vertices);
		void clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder);
		void clip(const mat4 &modelview_projection,const vec3 &camera);
		void render(int *&indices,const BoundSphere *bs,const BoundBox *bb);
		void tessellate(int *&indices);
		
		Terrain *terrain;
		TerrainSurface *surface;
		Link childs[4];
		signed char x,y,level;
		short x0,y0,x1,y1;
		unsigned char has_holes;
		unsigned char flat_levels;
		vec4 errors[4];
		signed char lods[2];
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		void choose_lod(const mat4 &modelview_projection,const vec3 &camera);
};

#endif /* __VELMORA_TERRAIN_H__ */
