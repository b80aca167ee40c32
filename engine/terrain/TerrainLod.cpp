/* Terrain: clipping, levels of detail, vertex buffers and strips.
 *
 * Strips are made of runs: a run over a row of cells between a lower row L
 * and the upper row U writes U0 U0 U0 L0 U1 L1 .. Un Ln Ln Ln, an even count,
 * so every real triangle is counter-clockwise seen from +z and the joins
 * between runs are degenerate. A fan around C through e0 .. em is the run
 * with U = e and L = C.
 */

#include <math.h>
#include <string.h>

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "terrain/Terrain.h"

namespace {

/******************************************************************************\
*
* Strip writing
*
\******************************************************************************/

// vertex indices of a grid of points; a 17 x 17 grid may live in a full buffer
struct Grid {
	int stride;		// indices per grid row
	int scale;		// index step per grid unit
	int index(int x,int y) const { return y * stride * scale + x * scale; }
};

inline void run_begin(int *&p,int u,int l) {
	p[0] = u;
	p[1] = u;
	p[2] = u;
	p[3] = l;
	p += 4;
}

inline void run_pair(int *&p,int u,int l) {
	p[0] = u;
	p[1] = l;
	p += 2;
}

inline void run_end(int *&p,int l) {
	p[0] = l;
	p[1] = l;
	p += 2;
}

// cells from column c0 to c1 (exclusive) of the row at y, size k
void write_run(int *&p,const Grid &g,int x,int y,int cells,int k) {
	run_begin(p,g.index(x,y + k),g.index(x,y));
	for(int i = 1; i <= cells; i++) run_pair(p,g.index(x + i * k,y + k),g.index(x + i * k,y));
	run_end(p,g.index(x + cells * k,y));
}

// a fan around c through the listed edge points (grid coordinates)
struct Fan {
	int points[160];
	int num;
	Fan() : num(0) { }
	void add(int index) {
		if(num && points[num - 1] == index) return;
		points[num++] = index;
	}
	// the side from (ax, ay) to (bx, by) at step e, without its last point
	void side(const Grid &g,int ax,int ay,int bx,int by,int e) {
		int dx = (bx > ax) ? 1 : ((bx < ax) ? -1 : 0);
		int dy = (by > ay) ? 1 : ((by < ay) ? -1 : 0);
		int length = (dx) ? (bx - ax) * dx : (by - ay) * dy;
		for(int t = 0; t < length; t += e) add(g.index(ax + dx * t,ay + dy * t));
	}
	void write(int *&p,int center) const {
		if(num < 2) return;
		run_begin(p,points[0],center);
		for(int i = 1; i < num; i++) run_pair(p,points[i],center);
		run_end(p,center);
	}
};

/* Cells of size k, n a side, from (x0, y0); e holds the edge steps of the
 * west, east, south and north sides. Inner cells go as runs; border cells
 * split on their rising diagonal, a triangle with a side on the border
 * fanning through that side's points; the upper-left and lower-right corner
 * cells fan around their middles.
 */
void stitch(int *&p,const Grid &g,int x0,int y0,int n,int k,const int e[4]) {
	if(n == 1) {
		Fan fan;
		fan.side(g,x0,y0,x0,y0 + k,e[0]);
		fan.side(g,x0,y0 + k,x0 + k,y0 + k,e[3]);
		fan.side(g,x0 + k,y0 + k,x0 + k,y0,e[1]);
		fan.side(g,x0 + k,y0,x0,y0,e[2]);
		fan.add(g.index(x0,y0));
		fan.write(p,g.index(x0 + k / 2,y0 + k / 2));
		return;
	}
	for(int r = 1; r < n - 1; r++) write_run(p,g,x0 + k,y0 + r * k,n - 2,k);
	for(int cy = 0; cy < n; cy++) {
		for(int cx = 0; cx < n; cx++) {
			if(cx != 0 && cx != n - 1 && cy != 0 && cy != n - 1) continue;
			int ax = x0 + cx * k,ay = y0 + cy * k;
			int A = g.index(ax,ay),B = g.index(ax + k,ay);
			int C = g.index(ax + k,ay + k),D = g.index(ax,ay + k);
			if(cx == 0 && cy == n - 1) {
				Fan fan;
				fan.side(g,ax,ay,ax,ay + k,e[0]);
				fan.side(g,ax,ay + k,ax + k,ay + k,e[3]);
				fan.add(C);
				fan.add(B);
				fan.add(A);
				fan.write(p,g.index(ax + k / 2,ay + k / 2));
				continue;
			}
			if(cx == n - 1 && cy == 0) {
				Fan fan;
				fan.add(A);
				fan.add(D);
				fan.side(g,ax + k,ay + k,ax + k,ay,e[1]);
				fan.side(g,ax + k,ay,ax,ay,e[2]);
				fan.add(A);
				fan.write(p,g.index(ax + k / 2,ay + k / 2));
				continue;
			}
			// the lower-right triangle A B C
			Fan lower;
			if(cy == 0) {
				lower.side(g,ax + k,ay,ax,ay,e[2]);
				lower.add(A);
				lower.write(p,C);
			} else if(cx == n - 1) {
				lower.side(g,ax + k,ay + k,ax + k,ay,e[1]);
				lower.add(B);
				lower.write(p,A);
			} else {
				lower.add(B);
				lower.add(A);
				lower.write(p,C);
			}
			// the upper-left triangle A C D
			Fan upper;
			if(cx == 0) {
				upper.side(g,ax,ay,ax,ay + k,e[0]);
				upper.add(D);
				upper.write(p,C);
			} else if(cy == n - 1) {
				upper.side(g,ax,ay + k,ax + k,ay + k,e[3]);
				upper.add(C);
				upper.write(p,A);
			} else {
				upper.add(A);
				upper.add(D);
				upper.write(p,C);
			}
		}
	}
}

void plain(int *&p,const Grid &g,int x0,int y0,int n,int k) {
	for(int r = 0; r < n; r++) write_run(p,g,x0,y0 + r * k,n,k);
}

/******************************************************************************\
*
* Morph heights
*
\******************************************************************************/

inline unsigned short &morph(Terrain::RenderVertex &v,int k) {
	switch(k) {
		case 0: return v.h0;
		case 1: return v.h1;
		case 2: return v.h2;
		case 3: return v.h3;
		default: return v.h4;
	}
}

// the neighbours at distance d of a point off the grid of step 2d
inline void neighbours(int x,int y,int d,int n,int &a,int &b) {
	int S = d * 2;
	if(x % S != 0 && y % S == 0) {
		a = y * n + x - d;
		b = y * n + x + d;
	} else if(x % S == 0) {
		a = (y - d) * n + x;
		b = (y + d) * n + x;
	} else {
		a = (y - d) * n + x - d;
		b = (y + d) * n + x + d;
	}
}

/* h_k of a point is its height in the mesh of step 2^k: points off that
 * grid take the mean of their neighbours on it, first those one step finer,
 * then those two steps finer from the first.
 */
void create_morph(Terrain::RenderVertex *v,int n) {
	for(int k = 1; k <= 4; k++) {
		int s = 1 << (k - 1),S = 1 << k;
		for(int y = 0; y < n; y += s) {
			for(int x = 0; x < n; x += s) {
				if(x % S == 0 && y % S == 0) continue;
				int a,b;
				neighbours(x,y,s,n,a,b);
				morph(v[y * n + x],k) = (unsigned short)((morph(v[a],k - 1) + morph(v[b],k - 1)) >> 1);
			}
		}
		if(k < 2) continue;
		int s2 = 1 << (k - 2);
		for(int y = 0; y < n; y += s2) {
			for(int x = 0; x < n; x += s2) {
				if(x % s == 0 && y % s == 0) continue;
				int a,b;
				neighbours(x,y,s2,n,a,b);
				morph(v[y * n + x],k) = (unsigned short)((morph(v[a],k) + morph(v[b],k)) >> 1);
			}
		}
	}
}

inline unsigned short render_height(float h,float scale) {
	float v = h * scale;
	if(!(v > 0.0f)) v = 0.0f;
	if(v > 65535.0f) v = 65535.0f;
	return (unsigned short)v;
}

} // namespace

/******************************************************************************\
*
* Terrain
*
\******************************************************************************/

/*
 */
void Terrain::clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder) {
	if(root == nullptr) return;
	root->clip(modelview_projection,camera,frustum,occluder);
	stitch_borders();
}

/* Patches beside a leaf drawn from its 17 x 17 buffer take that leaf's step
 * along the border: the far leaf has no finer points to meet them.
 */
void Terrain::stitch_borders() {
	int s = lod_index;
	for(int row = 0; row < num_surfaces_y; row++) {
		for(int col = 0; col < num_surfaces_x; col++) {
			TerrainSurface *surface = surfaces[col + row * num_surfaces_x];
			if(surface->patches == nullptr || surface->lods[s] > 3 || surface->vertex_full == 0) continue;
			static const int dirs[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
			for(int d = 0; d < 4; d++) {
				TerrainSurface *n = get_surface(col + dirs[d][0],row + dirs[d][1]);
				if(n == nullptr || n->lods[s] == 9 || n->drawnWithPatches(s)) continue;
				for(int i = 0; i < 16; i++) {
					int x = (d == 0) ? 0 : ((d == 1) ? 15 : i);
					int y = (d == 2) ? 0 : ((d == 3) ? 15 : i);
					TerrainPatch &patch = surface->patches[y * 16 + x];
					if(patch.lods[s] != 9 && patch.has_holes == 0) patch.lods[s] = 4;
				}
			}
		}
	}
}

int Terrain::render() {
	return render(nullptr,nullptr);
}

int Terrain::render(const BoundSphere &bs) {
	return render(&bs,nullptr);
}

int Terrain::render(const BoundBox &bb) {
	return render(nullptr,&bb);
}

int Terrain::render(const BoundSphere *bs,const BoundBox *bb) {
	num_triangles = 0;
	num_dips = 0;
	if(root == nullptr) return 0;
	if(material) material->enable();
	render_enable();
	root->render(bs,bb);
	render_disable();
	if(material) material->disable();
	return num_triangles;
}

/******************************************************************************\
*
* TerrainSurface
*
\******************************************************************************/

int TerrainSurface::drawnWithPatches(int slot) const {
	return (patches && lods[slot] <= 3 && vertex_full);
}

/*
 */
void TerrainSurface::clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder) {
	int s = terrain->lod_index;
	lods[s] = 0;
	if(frustum.inside(bound_box) == 0 || occluder.inside(bound_box) == 0) {
		lods[s] = 9;
		return;
	}
	if(isLeaf() == 0) {
		float d[4];
		for(int i = 0; i < 4; i++) {
			order[i] = i;
			if(childs[i] == nullptr) {
				d[i] = 1e8f;
				continue;
			}
			vec3 c = childs[i]->bound_sphere.getCenter();
			float dx = c.x - camera.x,dy = c.y - camera.y;
			d[i] = dx * dx + dy * dy;
		}
		for(int i = 0; i < 3; i++) {
			for(int j = i + 1; j < 4; j++) {
				if(d[order[j]] < d[order[i]]) {
					int t = order[i];
					order[i] = order[j];
					order[j] = t;
				}
			}
		}
		for(int i = 0; i < 4; i++) {
			if(childs[order[i]]) childs[order[i]]->clip(modelview_projection,camera,frustum,occluder);
		}
		return;
	}
	visible_frame = terrain->frame;
	inside_all = (frustum.insideAll(bound_box) && occluder.insideAll(bound_box));
	lods[s] = (signed char)terrain->get_lod(length(camera - bound_sphere.getCenter()) - bound_sphere.getRadius());
	if(lods[s] >= 4) {
		if(patches) {
			clear_patches();
			clear_vertex();
		}
		if(vertex_buffer == -1) create_vertex_lod4();
		return;
	}
	if(patches == nullptr) {
		create_patches();
		clear_vertex();
	}
	if(vertex_buffer == -1) create_vertex_lod0();
	float step = terrain->step;
	mat4 m = modelview_projection * translate(x0 * step,y0 * step,0.0f);
	if(inside_all) {
		root_patch->clip(m,camera);
	} else {
		root_patch->clip(m,camera,frustum,occluder);
	}
}

/*
 */
void TerrainSurface::create_patches() {
	clear_patches();
	patches = new TerrainPatch[256];
	root_patch = new TerrainPatch(terrain,this,0,0,0,0,0,257,257);
	root_patch->getEnvironment();
}

/* The full buffer: every grid point with its five morph heights.
 */
void TerrainSurface::create_vertex_lod0() {
	Vector<Terrain::RenderVertex> &vertices = terrain->render_vertices;
	vertices.resize(Terrain::SURFACE_POINTS);
	terrain->heights_lock.lock();
	load();
	float scale = 65535.0f / terrain->height;
	for(int i = 0; i < Terrain::SURFACE_POINTS; i++) {
		Terrain::RenderVertex &v = vertices[i];
		v.x = (unsigned short)(i % 257);
		v.y = (unsigned short)(i / 257);
		v.h0 = v.h1 = v.h2 = v.h3 = v.h4 = render_height(heights[i],scale);
		v.w = 4096;
	}
	create_morph(vertices.get(),257);
	if(root_patch) {
		root_patch->updateBounds();
		root_patch->updateHoles();
		root_patch->updateErrorVertex(vertices.get());
	}
	terrain->heights_lock.unlock();
	vertex_buffer = terrain->create_vertex_buffer(vertices.get(),Terrain::SURFACE_POINTS);
	vertex_full = 1;
}

/* The far buffer from every 16th point, read from the subsample record
 * unless the heights are at hand.
 */
void TerrainSurface::create_vertex_lod4() {
	unsigned short values[Terrain::SUBSAMPLE_POINTS];
	terrain->heights_lock.lock();
	if(heights) {
		float scale = 65535.0f / terrain->height;
		for(int r = 0; r < 17; r++) {
			for(int c = 0; c < 17; c++) values[r * 17 + c] = render_height(heights[r * 16 * 257 + c * 16],scale);
		}
	} else if(terrain->load_surface(col,row,values,Terrain::SUBSAMPLE_POINTS)) {
		for(int i = 0; i < Terrain::SUBSAMPLE_POINTS; i++) values[i] = (unsigned short)(values[i] << 1);
	} else {
		memset(values,0,sizeof(values));
	}
	terrain->heights_lock.unlock();
	Vector<Terrain::RenderVertex> &vertices = terrain->render_vertices;
	vertices.resize(Terrain::SUBSAMPLE_POINTS);
	for(int i = 0; i < Terrain::SUBSAMPLE_POINTS; i++) {
		Terrain::RenderVertex &v = vertices[i];
		v.x = (unsigned short)((i % 17) * 16);
		v.y = (unsigned short)((i / 17) * 16);
		v.h0 = v.h1 = v.h2 = v.h3 = v.h4 = values[i];
		v.w = 65535;
	}
	create_morph(vertices.get(),17);
	vertex_buffer = terrain->create_vertex_buffer(vertices.get(),Terrain::SUBSAMPLE_POINTS);
	vertex_full = 0;
}

/* A far leaf: its 17 x 17 points at step 2^(lod - 4), stitched toward finer
 * neighbours; a neighbour drawn with patches shows step 16 at its border.
 */
void TerrainSurface::tessellate(int *&indices) {
	int s = terrain->lod_index;
	int lod = (lods[s] < 4) ? 4 : lods[s];
	int g = 1 << (lod - 4);
	int n = 16 / g;
	Grid grid;
	grid.stride = (vertex_full) ? 257 : 17;
	grid.scale = (vertex_full) ? 16 : 1;
	int nl[4] = {
		terrain->get_surface_lod(col - 1,row),
		terrain->get_surface_lod(col + 1,row),
		terrain->get_surface_lod(col,row - 1),
		terrain->get_surface_lod(col,row + 1),
	};
	int finer = 0;
	int e[4];
	for(int i = 0; i < 4; i++) {
		if(nl[i] < 5) nl[i] = 4;
		if(nl[i] < lod) finer = 1;
		int ne = 1 << (nl[i] - 4);
		e[i] = (ne < g) ? ne : g;
	}
	if(finer == 0) plain(indices,grid,0,0,n,g);
	else stitch(indices,grid,0,0,n,g,e);
}

/*
 */
void TerrainSurface::render(const BoundSphere *bs,const BoundBox *bb) {
	int s = terrain->lod_index;
	if(lods[s] == 9) return;
	if(bs && bound_box.inside(*bs) == 0) return;
	if(bb && bound_box.inside(*bb) == 0) return;
	if(isLeaf() == 0) {
		for(int i = 0; i < 4; i++) {
			if(childs[order[i]]) childs[order[i]]->render(bs,bb);
		}
		return;
	}
	if(vertex_buffer == -1) return;
	float step = terrain->step;
	TerrainMaterialBase *material = terrain->material;
	if(material) {
		material->setPosition(vec4(step * 65536.0f,terrain->height,x0 * step,y0 * step));
		material->setTexCoord(vec4(65536.0f / terrain->size_x,65536.0f / terrain->size_y,(float)x0 / terrain->size_x,(float)y0 / terrain->size_y));
	}
	int *begin = terrain->render_begin(vertex_buffer);
	if(begin == nullptr) {
		terrain->render_end(vertex_buffer,0);
		return;
	}
	int *indices = begin;
	if(drawnWithPatches(s) == 0) {
		tessellate(indices);
	} else if(inside_all && bs == nullptr && bb == nullptr) {
		for(int i = 0; i < 256; i++) {
			if(patches[i].lods[s] != 9) patches[i].tessellate(indices);
		}
	} else {
		root_patch->render(indices,bs,bb);
	}
	int n = (int)(indices - begin);
	terrain->render_end(vertex_buffer,n);
	if(n >= 3) {
		terrain->num_triangles += n - 2;
		terrain->num_dips++;
	}
}

/******************************************************************************\
*
* TerrainPatch
*
\******************************************************************************/

/*
 */
TerrainPatch::TerrainPatch() {
	terrain = nullptr;
	surface = nullptr;
	for(int i = 0; i < 4; i++) childs[i].child = nullptr;
	x = y = level = 0;
	x0 = y0 = x1 = y1 = 0;
	has_holes = 0;
	flat_levels = 0;
	for(int i = 0; i < 4; i++) errors[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	lods[0] = lods[1] = 9;
}

TerrainPatch::TerrainPatch(Terrain *t,TerrainSurface *s,int px,int py,int plevel,int px0,int py0,int px1,int py1) {
	for(int i = 0; i < 4; i++) errors[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	create(t,s,px,py,plevel,px0,py0,px1,py1);
	int mx = (px0 + px1 - 1) / 2,my = (py0 + py1 - 1) / 2;
	if(px1 - px0 > 34 && py1 - py0 > 34) {
		childs[0].child = new TerrainPatch(t,s,px * 2,py * 2,plevel + 1,px0,py0,mx + 1,my + 1);
		childs[1].child = new TerrainPatch(t,s,px * 2 + 1,py * 2,plevel + 1,mx,py0,px1,my + 1);
		childs[2].child = new TerrainPatch(t,s,px * 2,py * 2 + 1,plevel + 1,px0,my,mx + 1,py1);
		childs[3].child = new TerrainPatch(t,s,px * 2 + 1,py * 2 + 1,plevel + 1,mx,my,px1,py1);
	} else {
		static const int offsets[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
		for(int i = 0; i < 4; i++) {
			int cx = px * 2 + offsets[i][0],cy = py * 2 + offsets[i][1];
			TerrainPatch *leaf = &s->patches[cy * 16 + cx];
			leaf->create(t,s,cx,cy,4,(offsets[i][0]) ? mx : px0,(offsets[i][1]) ? my : py0,(offsets[i][0]) ? px1 : mx + 1,(offsets[i][1]) ? py1 : my + 1);
			childs[i].child = leaf;
		}
	}
}

// inner patches of levels 0 to 2 own their children; level 3 points into the leaf array
TerrainPatch::~TerrainPatch() {
	if(level < 3) {
		for(int i = 0; i < 4; i++) delete childs[i].child;
	}
}

void TerrainPatch::create(Terrain *t,TerrainSurface *s,int px,int py,int plevel,int px0,int py0,int px1,int py1) {
	terrain = t;
	surface = s;
	for(int i = 0; i < 4; i++) childs[i].child = nullptr;
	x = (signed char)px;
	y = (signed char)py;
	level = (signed char)plevel;
	x0 = (short)px0;
	y0 = (short)py0;
	x1 = (short)px1;
	y1 = (short)py1;
	has_holes = 0;
	flat_levels = 0;
	lods[0] = lods[1] = 9;
	float step = t->getStep();
	bound_box.set(vec3((s->x0 + x0) * step,(s->y0 + y0) * step,0.0f),vec3((s->x0 + x1 - 1) * step,(s->y0 + y1 - 1) * step,0.0f));
	bound_sphere.set(bound_box);
}

/* Leaves link to the LODs of their neighbours in the same surface.
 */
void TerrainPatch::getEnvironment() {
	for(int py = 0; py < 16; py++) {
		for(int px = 0; px < 16; px++) {
			TerrainPatch &leaf = surface->patches[py * 16 + px];
			leaf.childs[0].lods = surface->get_patch_lods(px - 1,py);
			leaf.childs[1].lods = surface->get_patch_lods(px + 1,py);
			leaf.childs[2].lods = surface->get_patch_lods(px,py - 1);
			leaf.childs[3].lods = surface->get_patch_lods(px,py + 1);
		}
	}
}

void TerrainPatch::updateBounds() {
	if(isLeaf()) {
		const float *heights = surface->heights;
		if(heights == nullptr) return;
		float min = 1e8f,max = -1e8f;
		for(int py = y0; py < y1; py++) {
			for(int px = x0; px < x1; px++) {
				float h = heights[py * 257 + px];
				if(min > h) min = h;
				if(max < h) max = h;
			}
		}
		vec3 bmin = bound_box.getMin(),bmax = bound_box.getMax();
		bound_box.set(vec3(bmin.x,bmin.y,min),vec3(bmax.x,bmax.y,max));
		bound_sphere.set(bound_box);
		return;
	}
	bound_box.clear();
	for(int i = 0; i < 4; i++) {
		childs[i].child->updateBounds();
		bound_box.expand(childs[i].child->bound_box);
	}
	bound_sphere.set(bound_box);
}

void TerrainPatch::updateHoles() {
	if(isLeaf()) {
		has_holes = 0;
		const char *holes = surface->holes;
		if(holes == nullptr) return;
		for(int py = y0; py < y1 && has_holes == 0; py++) {
			for(int px = x0; px < x1; px++) {
				if(holes[py * 257 + px]) {
					has_holes = 1;
					break;
				}
			}
		}
		return;
	}
	has_holes = 0;
	for(int i = 0; i < 4; i++) {
		childs[i].child->updateHoles();
		has_holes |= childs[i].child->has_holes;
	}
}

/* Per level the point that moves most when the patch coarsens.
 */
void TerrainPatch::updateErrorVertex(const Terrain::RenderVertex *vertices) {
	if(isLeaf() == 0) {
		for(int i = 0; i < 4; i++) childs[i].child->updateErrorVertex(vertices);
		return;
	}
	flat_levels = 0;
	float step = terrain->getStep();
	float scale = terrain->getHeight() / 65536.0f;
	for(int l = 0; l < 4; l++) {
		int s = 1 << l;
		int best = -1,bx = x0,by = y0;
		int fine = 0,coarse = 0;
		for(int py = y0; py < y1; py++) {
			if(py % s) continue;
			for(int px = x0; px < x1; px++) {
				if(px % s) continue;
				Terrain::RenderVertex v = vertices[py * 257 + px];
				int hf = morph(v,l),hc = morph(v,l + 1);
				int change = (hf > hc) ? hf - hc : hc - hf;
				if(change > best) {
					best = change;
					bx = px;
					by = py;
					fine = hf;
					coarse = hc;
				}
			}
		}
		errors[l] = vec4(bx * step,by * step,fine * scale,coarse * scale);
		if(best < 2) flat_levels++;
	}
}

/* The culled form tests the frustum and the occluder; a subtree wholly
 * inside goes on without them.
 */
void TerrainPatch::clip(const mat4 &modelview_projection,const vec3 &camera,const BoundFrustum &frustum,const Occluder &occluder) {
	int s = terrain->getLodIndex();
	lods[s] = 0;
	if(frustum.inside(bound_sphere) == 0 || occluder.inside(bound_box) == 0) {
		lods[s] = 9;
		return;
	}
	if(isLeaf()) {
		choose_lod(modelview_projection,camera);
		return;
	}
	int all = (frustum.insideAll(bound_sphere) && occluder.insideAll(bound_box));
	for(int i = 0; i < 4; i++) {
		if(all) childs[i].child->clip(modelview_projection,camera);
		else childs[i].child->clip(modelview_projection,camera,frustum,occluder);
	}
}

void TerrainPatch::clip(const mat4 &modelview_projection,const vec3 &camera) {
	int s = terrain->getLodIndex();
	lods[s] = 0;
	if(isLeaf()) {
		choose_lod(modelview_projection,camera);
		return;
	}
	for(int i = 0; i < 4; i++) childs[i].child->clip(modelview_projection,camera);
}

/* Coarser while the point that moves most stays within the threshold on
 * screen; a patch with a hole stays at full detail.
 */
void TerrainPatch::choose_lod(const mat4 &modelview_projection,const vec3 &camera) {
	int s = terrain->getLodIndex();
	if(has_holes) {
		lods[s] = 0;
		return;
	}
	int p = terrain->get_lod4(length(camera - bound_sphere.getCenter()) - bound_sphere.getRadius());
	if(p < flat_levels) p = flat_levels;
	float tau = terrain->getThreshold() / 1024.0f;
	while(p <= 3) {
		const vec4 &e = errors[p];
		vec4 f = modelview_projection * vec4(e.x,e.y,e.z,1.0f);
		vec4 c = modelview_projection * vec4(e.x,e.y,e.w,1.0f);
		float limit = tau * fabsf(f.w * c.w);
		if(fabsf(c.w * f.x - f.w * c.x) > limit || fabsf(c.w * f.y - f.w * c.y) > limit) break;
		p++;
	}
	lods[s] = (signed char)((p > 4) ? 4 : p);
}

/*
 */
void TerrainPatch::render(int *&indices,const BoundSphere *bs,const BoundBox *bb) {
	int s = terrain->getLodIndex();
	if(lods[s] == 9) return;
	if(bs && bound_box.inside(*bs) == 0) return;
	if(bb && bound_box.inside(*bb) == 0) return;
	if(isLeaf()) {
		tessellate(indices);
		return;
	}
	for(int i = 0; i < 4; i++) childs[i].child->render(indices,bs,bb);
}

/* A leaf at step 2^lod; finer neighbours make it stitch its borders to
 * their step; a leaf at full detail with holes leaves out every cell with a
 * hole corner.
 */
void TerrainPatch::tessellate(int *&indices) {
	int s = terrain->getLodIndex();
	int p = lods[s];
	int c = 1 << p;
	int n = 16 / c;
	Grid grid;
	grid.stride = 257;
	grid.scale = 1;
	int nl[4];
	static const int dirs[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
	int finer = 0;
	int e[4];
	for(int i = 0; i < 4; i++) {
		nl[i] = (childs[i].lods) ? childs[i].lods[s] : surface->get_patch_lod(x + dirs[i][0],y + dirs[i][1],s);
		if(nl[i] < p) finer = 1;
		int ne = 1 << nl[i];
		e[i] = (ne < c) ? ne : c;
	}
	if(finer) {
		stitch(indices,grid,x0,y0,n,c,e);
		return;
	}
	if(p > 0 || has_holes == 0) {
		plain(indices,grid,x0,y0,n,c);
		return;
	}
	const char *holes = surface->holes;
	for(int py = y0; py < y0 + 16; py++) {
		int px = x0;
		while(px < x0 + 16) {
			int start = px;
			while(px < x0 + 16) {
				int i = py * 257 + px;
				if(holes && (holes[i] || holes[i + 1] || holes[i + 257] || holes[i + 258])) break;
				px++;
			}
			if(px > start) write_run(indices,grid,start,py,px - start,1);
			px++;
		}
	}
}
