/* Terrain: heights, holes, normals, segment tests, collision windows, height
 * and normal images, and edits.
 *
 * Every access to leaf heights holds the terrain's heights lock, so that a
 * physics job never reads a leaf that the main thread frees or loads.
 */

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "base/Log.h"
#include "image/Image.h"
#include "math/BoundFrustum.h"
#include "math/Geometry.h"
#include "terrain/Terrain.h"

namespace {

struct HeightsGuard {
	explicit HeightsGuard(const TerrainLock &l) : lock(l) { lock.lock(); }
	~HeightsGuard() { lock.unlock(); }
	const TerrainLock &lock;
};

inline float clampf(float v,float lo,float hi) {
	if(!(v > lo)) return lo;
	if(v > hi) return hi;
	return v;
}

inline vec3 normalize_small(const vec3 &v) {
	float l = dot(v,v);
	if(l < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l));
}

} // namespace

/******************************************************************************\
*
* Leaf access
*
\******************************************************************************/

/*
 */
float TerrainSurface::getHeight(int x,int y) {
	load();
	return heights[y * 257 + x];
}

int TerrainSurface::getHole(int x,int y) {
	if(heights && holes == nullptr) return 0;
	load();
	return (holes) ? holes[y * 257 + x] : 0;
}

void TerrainSurface::setHeight(int x,int y,float value) {
	load();
	heights[y * 257 + x] = value;
	mark_modified();
}

void TerrainSurface::setHole(int x,int y,int value) {
	if(heights && holes == nullptr && value == 0) return;
	load();
	if(holes == nullptr) {
		if(value == 0) return;
		holes = new char[Terrain::SURFACE_POINTS];
		memset(holes,0,Terrain::SURFACE_POINTS);
	}
	holes[y * 257 + x] = (char)(value & 0xff);
	mark_modified();
}

/* A grid point in the leaf that owns it: past the last leaf column or row
 * it is read at local 256 of the last one. Negative points have no owner.
 */
float Terrain::grid_height(int x,int y) const {
	if(root == nullptr || x < 0 || y < 0) return 0.0f;
	int col = x / 256,lx = x % 256;
	int row = y / 256,ly = y % 256;
	if(col >= num_surfaces_x) { col = num_surfaces_x - 1; lx = 256; }
	if(row >= num_surfaces_y) { row = num_surfaces_y - 1; ly = 256; }
	return surfaces[col + row * num_surfaces_x]->getHeight(lx,ly);
}

int Terrain::grid_hole(int x,int y) const {
	if(root == nullptr || x < 0 || y < 0) return 0;
	int col = x / 256,lx = x % 256;
	int row = y / 256,ly = y % 256;
	if(col >= num_surfaces_x) { col = num_surfaces_x - 1; lx = 256; }
	if(row >= num_surfaces_y) { row = num_surfaces_y - 1; ly = 256; }
	return surfaces[col + row * num_surfaces_x]->getHole(lx,ly);
}

/******************************************************************************\
*
* Point queries
*
\******************************************************************************/

/* The cell under a point: outside for a negative column or row, for a point
 * on or past the far edge, and for coordinates that are not numbers; a point
 * just below 0 truncates into cell 0.
 */
int Terrain::locate(float x,float y,int &i,int &j,float &fx,float &fy) const {
	if(root == nullptr) return 0;
	float gx = x / step,gy = y / step;
	if(!(gx > -1.0f && gy > -1.0f)) return 0;
	if(!(gx < (float)(size_x - 1) && gy < (float)(size_y - 1))) return 0;
	i = (int)gx;
	j = (int)gy;
	fx = gx - floorf(gx);
	fy = gy - floorf(gy);
	return 1;
}

float Terrain::getHeight(float x,float y) const {
	int i,j;
	float fx,fy;
	if(locate(x,y,i,j,fx,fy) == 0) return 0.0f;
	HeightsGuard guard(heights_lock);
	float h00 = grid_height(i,j),h10 = grid_height(i + 1,j);
	float h01 = grid_height(i,j + 1),h11 = grid_height(i + 1,j + 1);
	if(fy > fx) return h01 + (h11 - h01) * fx + (h00 - h01) * (1.0f - fy);
	return h10 + (h00 - h10) * (1.0f - fx) + (h11 - h10) * fy;
}

float Terrain::getHeight(int x,int y) const {
	HeightsGuard guard(heights_lock);
	return grid_height(x,y);
}

int Terrain::getHole(float x,float y) const {
	int i,j;
	float fx,fy;
	if(locate(x,y,i,j,fx,fy) == 0) return 0;
	HeightsGuard guard(heights_lock);
	return (grid_hole(i,j) || grid_hole(i,j + 1) || grid_hole(i + 1,j) || grid_hole(i + 1,j + 1));
}

int Terrain::getHole(int x,int y) const {
	HeightsGuard guard(heights_lock);
	return grid_hole(x,y);
}

vec3 Terrain::getNormal(float x,float y) const {
	int i,j;
	float fx,fy;
	if(locate(x,y,i,j,fx,fy) == 0) return vec3(0.0f,0.0f,0.0f);
	HeightsGuard guard(heights_lock);
	float h00 = grid_height(i,j),h10 = grid_height(i + 1,j);
	float h01 = grid_height(i,j + 1),h11 = grid_height(i + 1,j + 1);
	vec3 n;
	if(fy > fx) n = vec3(-(h11 - h01),h00 - h01,step);
	else n = vec3(h00 - h10,-(h11 - h10),step);
	// unit length at every step: fine grids make the face normal short
	vec3 ret(0.0f,0.0f,0.0f);
	unitVector(ret,n);
	return ret;
}

/******************************************************************************\
*
* Segment tests
*
\******************************************************************************/

namespace {

struct RayHit {
	float u;
	vec3 point;
	vec4 plane;
};

// child indices nearest first by horizontal distance
void sort_children(const TerrainSurface *s,const vec3 &p,int *order) {
	float d[4];
	for(int i = 0; i < 4; i++) {
		order[i] = i;
		if(s->childs[i] == nullptr) {
			d[i] = 1e8f;
			continue;
		}
		vec3 c = s->childs[i]->getBoundSphere().getCenter();
		float dx = c.x - p.x,dy = c.y - p.y;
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
}

/* The line parameter where it enters the upper face of the triangle a, b, c
 * (counter-clockwise from above), borders included; 0 when it misses it or
 * meets its lower face. The edge sides (lineEdgeSide) of an upper face that
 * the line crosses are none negative.
 */
inline int segment_triangle(const vec3 &a,const vec3 &b,const vec3 &c,float e_ab,float e_bc,float e_ca,float &t) {
	if(e_ab < 0.0f || e_bc < 0.0f || e_ca < 0.0f) return 0;
	float det = e_ab + e_bc + e_ca;
	if(!(det > 0.0f)) return 0;
	t = (e_bc * a.z + e_ca * b.z + e_ab * c.z) / det;
	return 1;
}

/* The march through one leaf: a sample per grid step of horizontal travel,
 * each testing the 3 x 3 cells around it. Both triangles of a cell are
 * tested and only crossings on the segment count, so the nearest one wins.
 */
int leaf_intersection(TerrainSurface *s,const vec3 &p0,const vec3 &p1,int skip_holes,RayHit &hit) {
	s->load();
	Terrain *terrain = s->terrain;
	float step = terrain->getStep();
	vec3 offset(s->x0 * step,s->y0 * step,0.0f);
	vec3 a = p0 - offset,b = p1 - offset;
	vec3 dir = b - a;
	float hlen2 = dir.x * dir.x + dir.y * dir.y;
	float increment = (hlen2 < 1e-8f) ? step * 1e8f : step / sqrtf(hlen2);
	float len2 = dot(dir,dir);
	if(!(len2 > 0.0f)) return 0;
	// every grid point comes out the same in each cell and triangle that uses it
	LineFrame frame;
	frame.set(a,dir);
	const BoundSphere &sphere = s->getBoundSphere();
	vec3 n = normalize(dir);
	float t = dot((sphere.getCenter() - n * sphere.getRadius()) - p0,p1 - p0) / len2;
	if(!(t > 0.0f)) t = 0.0f;
	float u = 1.0f;
	int inside = 0;
	const float *heights = s->heights;
	const char *holes = s->holes;
	for(int samples = 0; samples < 515; samples++) {
		vec3 q = (t >= 1.0f) ? b : a + dir * t;
		float gx = q.x / step,gy = q.y / step;
		int in = (gx > -1.0f && gx < 257.0f && gy > -1.0f && gy < 257.0f);
		if(in) {
			int ix = (int)gx,iy = (int)gy;
			for(int cy = iy - 1; cy <= iy + 1; cy++) {
				if(cy < 0 || cy + 1 > 256) continue;
				float y0 = (float)(cy) * step,y1 = (float)(cy + 1) * step;
				for(int cx = ix - 1; cx <= ix + 1; cx++) {
					if(cx < 0 || cx + 1 > 256) continue;
					int i00 = cy * 257 + cx;
					if(skip_holes && holes && (holes[i00] || holes[i00 + 1] || holes[i00 + 257] || holes[i00 + 258])) continue;
					float x0 = (float)(cx) * step,x1 = (float)(cx + 1) * step;
					vec3 P00 = frame.place(vec3(x0,y0,heights[i00]));
					vec3 P10 = frame.place(vec3(x1,y0,heights[i00 + 1]));
					vec3 P01 = frame.place(vec3(x0,y1,heights[i00 + 257]));
					vec3 P11 = frame.place(vec3(x1,y1,heights[i00 + 258]));
					float diagonal = lineEdgeSide(P00,P11);
					// (P00, P10, P11) and (P00, P11, P01) share the diagonal
					for(int k = 0; k < 2; k++) {
						float param;
						int found = (k == 0) ?
							segment_triangle(P00,P10,P11,lineEdgeSide(P00,P10),lineEdgeSide(P10,P11),-diagonal,param) :
							segment_triangle(P00,P11,P01,diagonal,lineEdgeSide(P11,P01),lineEdgeSide(P01,P00),param);
						if(found == 0 || !(param >= 0.0f && param <= 1.0f && param <= u)) continue;
						float h00 = heights[i00],h10 = heights[i00 + 1],h01 = heights[i00 + 257],h11 = heights[i00 + 258];
						vec3 N;
						if(k == 0) N = cross(vec3(step,0.0f,h10 - h00),vec3(step,step,h11 - h00));
						else N = cross(vec3(step,step,h11 - h00),vec3(0.0f,step,h01 - h00));
						if(unitVector(N,N) == 0) continue;
						hit.point = a + dir * param + offset;
						hit.plane = vec4(N,-dot(N,hit.point));
						u = param;
					}
				}
			}
			if(u < 1.0f) {
				hit.u = u;
				return 1;
			}
			if(t >= 1.0f) return 0;
			inside = 1;
		} else if(inside) {
			return 0;
		}
		if(t >= 1.0f) return 0;
		t += increment;
	}
	return 0;
}

int node_intersection(TerrainSurface *s,const vec3 &p0,const vec3 &p1,int skip_holes,RayHit &hit) {
	if(s->isLeaf()) return leaf_intersection(s,p0,p1,skip_holes,hit);
	int order[4];
	sort_children(s,p0,order);
	for(int i = 0; i < 4; i++) {
		TerrainSurface *child = s->childs[order[i]];
		if(child == nullptr || child->getBoundBox().getIntersection(p0,p1) == 0) continue;
		if(node_intersection(child,p0,p1,skip_holes,hit)) return 1;
	}
	return 0;
}

} // namespace

int Terrain::getIntersection(const vec3 &p0,const vec3 &p1,int holes,vec3 &point,vec4 &plane) {
	if(root == nullptr) return 0;
	HeightsGuard guard(heights_lock);
	RayHit hit;
	if(node_intersection(root,p0,p1,holes,hit) == 0) return 0;
	point = hit.point;
	plane = hit.plane;
	return 1;
}

int Terrain::getIntersection(const vec3 &p0,const vec3 &p1,int holes) {
	vec3 point;
	vec4 plane;
	return getIntersection(p0,p1,holes,point,plane);
}

/******************************************************************************\
*
* Collision windows
*
\******************************************************************************/

/* The grid points under the box with a point of margin; 1 when some of
 * them lie above the box's bottom and some below its top.
 */
int Terrain::extract(const BoundBox &bb,int &x0,int &y0,int &x1,int &y1,Vector<float> &heights,Vector<char> &holes) const {
	const vec3 &min = bb.getMin();
	const vec3 &max = bb.getMax();
	x0 = (int)clampf(ceilf(min.x / step) - 1.0f,0.0f,(float)size_x);
	y0 = (int)clampf(ceilf(min.y / step) - 1.0f,0.0f,(float)size_y);
	x1 = (int)clampf(ceilf(max.x / step) + 1.0f,0.0f,(float)size_x);
	y1 = (int)clampf(ceilf(max.y / step) + 1.0f,0.0f,(float)size_y);
	if(x1 < x0) x1 = x0;
	if(y1 < y0) y1 = y0;
	int columns = x1 - x0;
	heights.resize(columns * (y1 - y0));
	holes.resize(heights.size());
	if(heights.size() == 0) return 0;
	HeightsGuard guard(heights_lock);
	int col0 = x0 / 256,col1 = (x1 - 1) / 256;
	int row0 = y0 / 256,row1 = (y1 - 1) / 256;
	if(col0 >= num_surfaces_x) col0 = num_surfaces_x - 1;
	if(col1 >= num_surfaces_x) col1 = num_surfaces_x - 1;
	if(row0 >= num_surfaces_y) row0 = num_surfaces_y - 1;
	if(row1 >= num_surfaces_y) row1 = num_surfaces_y - 1;
	for(int row = row0; row <= row1; row++) {
		for(int col = col0; col <= col1; col++) {
			TerrainSurface *s = surfaces[col + row * num_surfaces_x];
			int sx0 = (x0 > s->x0) ? x0 : s->x0,sx1 = (x1 < s->x1) ? x1 : s->x1;
			int sy0 = (y0 > s->y0) ? y0 : s->y0,sy1 = (y1 < s->y1) ? y1 : s->y1;
			if(sx0 >= sx1 || sy0 >= sy1) continue;
			s->load();
			for(int y = sy0; y < sy1; y++) {
				const float *src = s->heights + (y - s->y0) * 257 - s->x0;
				const char *hsrc = (s->holes) ? s->holes + (y - s->y0) * 257 - s->x0 : nullptr;
				float *dst = heights.get() + (y - y0) * columns - x0;
				char *hdst = holes.get() + (y - y0) * columns - x0;
				for(int x = sx0; x < sx1; x++) {
					dst[x] = src[x];
					hdst[x] = (hsrc) ? hsrc[x] : 0;
				}
			}
		}
	}
	int above = 0,below = 0;
	for(int i = 0; i < heights.size(); i++) {
		above |= (heights[i] > min.z);
		below |= (heights[i] < max.z);
	}
	return (above && below);
}

int Terrain::getCollision(const BoundBox &bb,Window &window) const {
	if(root == nullptr || !(bb.getMax().x >= bb.getMin().x)) {
		window.x0 = window.y0 = window.x1 = window.y1 = 0;
		window.heights.clear();
		window.holes.clear();
		return 0;
	}
	int ret = extract(bb,window.x0,window.y0,window.x1,window.y1,window.heights,window.holes);
	// a window without holes carries no hole array
	int has_holes = 0;
	for(int i = 0; i < window.holes.size() && has_holes == 0; i++) has_holes = window.holes[i];
	if(has_holes == 0) window.holes.clear();
	return ret;
}

/* The stateful form: the extracting thread holds the collision lock until
 * it reads the result back, or until its next extraction.
 */
int Terrain::getCollision(const BoundBox &bb) {
	if(root == nullptr || !(bb.getMax().x >= bb.getMin().x)) return 0;
	pthread_t self = pthread_self();
	if(collision_owned == 0 || pthread_equal(collision_owner,self) == 0) {
		pthread_mutex_lock(&collision_mutex);
		collision_owner = self;
		collision_owned = 1;
	}
	return extract(bb,collision_x0,collision_y0,collision_x1,collision_y1,collision_heights,collision_holes);
}

int Terrain::getCollision(const BoundSphere &bs) {
	if(root == nullptr || !(bs.getRadius() > 0.0f)) return 0;
	vec3 c = bs.getCenter();
	float r = bs.getRadius();
	return getCollision(BoundBox(c - vec3(r,r,r),c + vec3(r,r,r)));
}

int Terrain::getCollision(const BoundFrustum &bf) {
	if(root == nullptr || bf.isValid() == 0) return 0;
	return getCollision(BoundBox(bf.getPoints(),8));
}

void Terrain::getCollisionData(int &x0,int &y0,int &x1,int &y1,const float *&heights,const char *&holes) const {
	x0 = collision_x0;
	y0 = collision_y0;
	x1 = collision_x1;
	y1 = collision_y1;
	heights = collision_heights.get();
	if(collision_heights.size()) holes = collision_holes.get();
	Terrain *self = const_cast<Terrain*>(this);
	if(collision_owned && pthread_equal(collision_owner,pthread_self())) {
		self->collision_owned = 0;
		pthread_mutex_unlock(&self->collision_mutex);
	}
}

/* Two triangles per cell without a hole corner, one normal per triangle.
 */
void Terrain::getCollisionMesh(const vec3 *&vertices,const vec3 *&normals,int &num_vertices) {
	collision_vertices.clear();
	collision_normals.clear();
	int columns = collision_x1 - collision_x0;
	for(int j = collision_y0; j < collision_y1 - 1; j++) {
		for(int i = collision_x0; i < collision_x1 - 1; i++) {
			int k = (j - collision_y0) * columns + (i - collision_x0);
			if(collision_holes.size() && (collision_holes[k] || collision_holes[k + 1] || collision_holes[k + columns] || collision_holes[k + columns + 1])) continue;
			vec3 A(i * step,j * step,collision_heights[k]);
			vec3 B((i + 1) * step,j * step,collision_heights[k + 1]);
			vec3 C((i + 1) * step,(j + 1) * step,collision_heights[k + columns + 1]);
			vec3 D(i * step,(j + 1) * step,collision_heights[k + columns]);
			const vec3 *t[2][3] = { { &A, &B, &C }, { &C, &D, &A } };
			for(int n = 0; n < 2; n++) {
				vec3 normal = cross(*t[n][1] - *t[n][0],*t[n][2] - *t[n][0]);
				normal *= Math::fastRsqrtf(dot(normal,normal));
				collision_vertices.append(*t[n][0]);
				collision_vertices.append(*t[n][1]);
				collision_vertices.append(*t[n][2]);
				collision_normals.append(normal);
			}
		}
	}
	vertices = collision_vertices.get();
	normals = collision_normals.get();
	num_vertices = collision_vertices.size();
	if(collision_owned && pthread_equal(collision_owner,pthread_self())) {
		collision_owned = 0;
		pthread_mutex_unlock(&collision_mutex);
	}
}

/******************************************************************************\
*
* Images
*
\******************************************************************************/

/* Sizes are checked before the image is made: a rectangle must be a real
 * one and its pixels must fit the image's 32-bit sizes.
 */
static int check_rectangle(const char *func,int width,int height) {
	if(width <= 0 || height <= 0 || width > 65536 || height > 65536) {
		Log::error("Terrain::%s(): bad image size %dx%d\n",func,width,height);
		return 0;
	}
	return 1;
}

int Terrain::getHeights(int x,int y,int width,int h,Image &image) {
	if(root == nullptr) {
		Log::error("Terrain::getHeights(): terrain is not loaded\n");
		return 0;
	}
	if(check_rectangle("getHeights",width,h) == 0) return 0;
	if(image.create2D(width,h,IMAGE_FORMAT_R16,1) == 0) return 0;
	unsigned short *data = (unsigned short*)image.getPixels2D(0);
	HeightsGuard guard(heights_lock);
	for(int r = 0; r < h; r++) {
		for(int c = 0; c < width; c++) {
			long long gx = (long long)x + c,gy = (long long)y + r;
			float v = (gx < 0 || gy < 0 || gx > 0x7fffffff || gy > 0x7fffffff) ? 0.0f : grid_height((int)gx,(int)gy);
			data[(size_t)r * width + c] = (unsigned short)clampf(v / height * 65535.0f,0.0f,65535.0f);
		}
	}
	return 1;
}

int Terrain::getNormals(int x,int y,int width,int h,Image &image) {
	if(root == nullptr) {
		Log::error("Terrain::getNormals(): terrain is not loaded\n");
		return 0;
	}
	if(check_rectangle("getNormals",width,h) == 0) return 0;
	int ww = width + 8,wh = h + 8;
	Vector<vec3> work;
	work.resize(ww * wh);
	for(int i = 0; i < work.size(); i++) work[i] = vec3(0.0f,0.0f,0.0f);
	{
		HeightsGuard guard(heights_lock);
		for(int r = 0; r < wh; r++) {
			for(int c = 0; c < ww; c++) {
				long long k = (long long)x - 3 + c,l = (long long)y - 3 + r;
				if(!(k > 0 && k < size_x && l > 0 && l < size_y)) continue;
				float h00 = grid_height((int)k - 1,(int)l - 1),h10 = grid_height((int)k,(int)l - 1);
				float h01 = grid_height((int)k - 1,(int)l),h11 = grid_height((int)k,(int)l);
				vec3 n1 = normalize_small(vec3(h00 - h10,-(h11 - h10),step));
				vec3 n2 = normalize_small(vec3(-(h11 - h01),h00 - h01,step));
				work[r * ww + c] += n1 + n2;
				if(c + 1 < ww && r + 1 < wh) work[(r + 1) * ww + c + 1] += n1 + n2;
				if(c + 1 < ww) work[r * ww + c + 1] += n1;
				if(r + 1 < wh) work[(r + 1) * ww + c] += n2;
			}
		}
	}
	Vector<vec3> smooth;
	smooth.resize(work.size());
	for(int pass = 0; pass < 2; pass++) {
		for(int r = 0; r < wh; r++) {
			for(int c = 0; c < ww; c++) {
				vec3 sum = work[r * ww + c] * 4.0f;
				for(int dy = -1; dy <= 1; dy++) {
					for(int dx = -1; dx <= 1; dx++) {
						if((dx == 0 && dy == 0) || c + dx < 0 || c + dx >= ww || r + dy < 0 || r + dy >= wh) continue;
						float weight = (dx == 0 || dy == 0) ? 2.0f : 1.0f;
						sum += work[(r + dy) * ww + c + dx] * weight;
					}
				}
				smooth[r * ww + c] = normalize_small(sum);
			}
		}
		for(int i = 0; i < work.size(); i++) work[i] = smooth[i];
	}
	if(image.create2D(width,h,IMAGE_FORMAT_RG8,1) == 0) return 0;
	unsigned char *data = image.getPixels2D(0);
	for(int r = 0; r < h; r++) {
		for(int c = 0; c < width; c++) {
			const vec3 &n = work[(r + 4) * ww + c + 4];
			data[((size_t)r * width + c) * 2 + 0] = (unsigned char)clampf((n.x + 1.0f) * 127.5f,0.0f,255.0f);
			data[((size_t)r * width + c) * 2 + 1] = (unsigned char)clampf((n.y + 1.0f) * 127.5f,0.0f,255.0f);
		}
	}
	return 1;
}

/******************************************************************************\
*
* Edits
*
\******************************************************************************/

/* A point on a leaf border lives in up to four leaves: all copies change.
 */
void Terrain::setHeight(int x,int y,float value) {
	if(root == nullptr || x < 0 || y < 0) return;
	value = clampf(value,0.0f,height);
	int col = x / 256,lx = x % 256;
	int row = y / 256,ly = y % 256;
	if(col >= num_surfaces_x) { col = num_surfaces_x - 1; lx = 256; }
	if(row >= num_surfaces_y) { row = num_surfaces_y - 1; ly = 256; }
	HeightsGuard guard(heights_lock);
	get_surface(col,row)->setHeight(lx,ly,value);
	int west = (lx == 0 && col >= 1),south = (ly == 0 && row >= 1);
	if(west) get_surface(col - 1,row)->setHeight(256,ly,value);
	if(south) get_surface(col,row - 1)->setHeight(lx,256,value);
	if(west && south) get_surface(col - 1,row - 1)->setHeight(256,256,value);
}

void Terrain::setHole(int x,int y,int hole) {
	if(root == nullptr || x < 0 || y < 0) return;
	int col = x / 256,lx = x % 256;
	int row = y / 256,ly = y % 256;
	if(col >= num_surfaces_x) { col = num_surfaces_x - 1; lx = 256; }
	if(row >= num_surfaces_y) { row = num_surfaces_y - 1; ly = 256; }
	HeightsGuard guard(heights_lock);
	get_surface(col,row)->setHole(lx,ly,hole);
	int west = (lx == 0 && col >= 1),south = (ly == 0 && row >= 1);
	if(west) get_surface(col - 1,row)->setHole(256,ly,hole);
	if(south) get_surface(col,row - 1)->setHole(lx,256,hole);
	if(west && south) get_surface(col - 1,row - 1)->setHole(256,256,hole);
}

int Terrain::setHeights(int x,int y,Image &image) {
	if(root == nullptr) {
		Log::error("Terrain::setHeights(): terrain is not loaded\n");
		return 0;
	}
	if(image.isLoaded() == 0) {
		Log::error("Terrain::setHeights(): image is not loaded\n");
		return 0;
	}
	int format = image.getFormat();
	if((format != IMAGE_FORMAT_R8 && format != IMAGE_FORMAT_RG8 && format != IMAGE_FORMAT_RGB8 && format != IMAGE_FORMAT_R16) || image.getType() != IMAGE_2D) {
		Log::error("Terrain::setHeights(): can't get heights from %s image\n",image.getFormatName());
		return 0;
	}
	int width = image.getWidth(),h = image.getHeight();
	const unsigned char *data = image.getPixels2D(0);
	int channels = image.getPixelSize();
	for(int r = 0; r < h; r++) {
		long long gy = (long long)y + r;
		if(gy < 0) continue;
		if(gy >= size_y) break;
		for(int c = 0; c < width; c++) {
			long long gx = (long long)x + c;
			if(gx < 0) continue;
			if(gx >= size_x) break;
			size_t index = (size_t)r * width + c;
			float value;
			if(format == IMAGE_FORMAT_R16) {
				value = height * ((const unsigned short*)data)[index] / 65535.0f;
			} else {
				const unsigned char *p = data + index * channels;
				float v = p[0] / 255.0f;
				if(channels > 1) v += p[1] / 65535.0f;
				value = height * v;
			}
			setHeight((int)gx,(int)gy,value);
		}
	}
	return 1;
}
