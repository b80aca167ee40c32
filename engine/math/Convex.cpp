/* Convex: incremental convex hull, faces and mass properties.
 *
 * Sections: life cycle; creation; sorting the points; hull growth; vertices
 * and faces; mass properties; comparisons.
 */

#include <float.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "math/Convex.h"
#include "math/Sort.h"

// a point this far below a plane still counts as on it
static const double CONVEX_EPSILON = 1e-6;
// a triangle sees the inserted point from this far below its plane
static const double CONVEX_VISIBLE = 1e-12;
// insertions after the starting triangles before the hull gives up
static const int CONVEX_MAX_INSERTIONS = 1000;
// times a hull that misses points grows on before it is built again
static const int CONVEX_REPAIRS = 2;
// rounding of a plane distance, relative to the size of the cloud: the careful
// rebuild takes a triangle as seeing a point only this far above it
static const double CONVEX_ROUNDING = 1e-15;
// points a cell of the check's grid takes on average, and the grid's largest side
static const int CONVEX_CHECK_CELL = 32;
static const int CONVEX_CHECK_GRID = 64;

/******************************************************************************\
*
* Life cycle
*
\******************************************************************************/

/*
 */
Convex::Convex() {
	clear();
}

Convex::Convex(const Convex &convex) {
	clear();
	*this = convex;
}

Convex::~Convex() {
	clear();
	vertex.destroy();
	flags.destroy();
	corners.destroy();
	edges.destroy();
	triangles.destroy();
	faces.destroy();
}

/* Triangles and edges belong to the building of a hull and are not copied.
 */
Convex &Convex::operator=(const Convex &convex) {
	if(this == &convex) return *this;
	volume = convex.volume;
	vertex = convex.vertex;
	int num_faces = convex.faces.size();
	if(faces.getCapacity() < num_faces) faces.reserve(num_faces);
	faces.resize(num_faces);
	for(int i = 0; i < num_faces; i++) {
		faces[i] = convex.faces[i];
	}
	return *this;
}

/* The faces keep their storage for the next hull.
 */
void Convex::clear() {
	volume = 0.0;
	threshold = 0.0;
	vertex.clear();
	flags.clear();
	corners.clear();
	edges.clear();
	for(int i = 0; i < triangles.size(); i++) {
		delete triangles[i];
	}
	triangles.clear();
	faces.clear();
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/*
 */
int Convex::create(const dvec3 *points,int count,float t) {
	clear();
	if(count <= 3) return 0;
	vertex.resize(count);
	for(int i = 0; i < count; i++) {
		vertex[i] = points[i];
	}
	return create_hull(t);
}

int Convex::create(const vec3 *points,int count,float t) {
	clear();
	if(count <= 3) return 0;
	vertex.resize(count);
	for(int i = 0; i < count; i++) {
		vertex[i] = dvec3(points[i].x,points[i].y,points[i].z);
	}
	return create_hull(t);
}

static dvec3 convex_careful_normal(const dvec3 &a,const dvec3 &b,const dvec3 &c,dvec3 &origin);

/* A triangle whose angle at its first corner is below 1e-3: the plane of the
 * plain build, taken from that corner, may be off by more than the rounding.
 */
static inline int convex_is_needle(const dvec3 &a,const dvec3 &b,const dvec3 &c) {
	dvec3 e1 = b - a;
	dvec3 e2 = c - a;
	return (length2(cross(e1,e2)) < 1e-6 * length2(e1) * length2(e2));
}

static inline double convex_distance(const Convex::Triangle *t,const dvec3 &p) {
	return t->plane[0] * p.x + t->plane[1] * p.y + t->plane[2] * p.z + t->plane[3];
}

/* A point into a box, with the comparisons of min and max of the vectors,
 * the components kept apart so that they stay in registers.
 */
static inline void convex_box_add(dvec3 &box_min,dvec3 &box_max,const dvec3 &p) {
	box_min.x = (box_min.x > p.x) ? p.x : box_min.x;
	box_min.y = (box_min.y > p.y) ? p.y : box_min.y;
	box_min.z = (box_min.z > p.z) ? p.z : box_min.z;
	box_max.x = (box_max.x >= p.x) ? box_max.x : p.x;
	box_max.y = (box_max.y >= p.y) ? box_max.y : p.y;
	box_max.z = (box_max.z >= p.z) ? box_max.z : p.z;
}

namespace {

// a box as its middle and half size, for bounds of plane distances
struct ConvexBlockBox {
	double mx,my,mz;
	double hx,hy,hz;
	double size;
	double x0,x1,y0,y1,z0,z1;
	// two chains of comparisons, halving the wait on each
	inline void set(const double *xs,const double *ys,const double *zs,int num) {
		x0 = x1 = xs[0];
		y0 = y1 = ys[0];
		z0 = z1 = zs[0];
		double u0 = x0,u1 = x1,v0 = y0,v1 = y1,w0 = z0,w1 = z1;
		int j = 1;
		for(; j + 1 < num; j += 2) {
			x0 = std::min(x0,xs[j]);
			x1 = std::max(x1,xs[j]);
			y0 = std::min(y0,ys[j]);
			y1 = std::max(y1,ys[j]);
			z0 = std::min(z0,zs[j]);
			z1 = std::max(z1,zs[j]);
			u0 = std::min(u0,xs[j + 1]);
			u1 = std::max(u1,xs[j + 1]);
			v0 = std::min(v0,ys[j + 1]);
			v1 = std::max(v1,ys[j + 1]);
			w0 = std::min(w0,zs[j + 1]);
			w1 = std::max(w1,zs[j + 1]);
		}
		if(j < num) {
			x0 = std::min(x0,xs[j]);
			x1 = std::max(x1,xs[j]);
			y0 = std::min(y0,ys[j]);
			y1 = std::max(y1,ys[j]);
			z0 = std::min(z0,zs[j]);
			z1 = std::max(z1,zs[j]);
		}
		x0 = std::min(x0,u0);
		x1 = std::max(x1,u1);
		y0 = std::min(y0,v0);
		y1 = std::max(y1,v1);
		z0 = std::min(z0,w0);
		z1 = std::max(z1,w1);
		finish();
	}
	// the box of several boxes
	inline void set(const ConvexBlockBox *boxes,int num) {
		*this = boxes[0];
		for(int i = 1; i < num; i++) {
			x0 = std::min(x0,boxes[i].x0);
			x1 = std::max(x1,boxes[i].x1);
			y0 = std::min(y0,boxes[i].y0);
			y1 = std::max(y1,boxes[i].y1);
			z0 = std::min(z0,boxes[i].z0);
			z1 = std::max(z1,boxes[i].z1);
		}
		finish();
	}
	inline void finish() {
		mx = (x0 + x1) * 0.5;
		my = (y0 + y1) * 0.5;
		mz = (z0 + z1) * 0.5;
		hx = (x1 - x0) * 0.5;
		hy = (y1 - y0) * 0.5;
		hz = (z1 - z0) * 0.5;
		size = fabs(mx) + fabs(my) + fabs(mz) + hx + hy + hz;
	}
	// every point of the box more than the tolerance below the plane, with a
	// margin for the rounding of a point's distance and of the bound itself
	inline int below(const double *plane) const {
		double top = plane[0] * mx + plane[1] * my + plane[2] * mz + plane[3];
		top += fabs(plane[0]) * hx + fabs(plane[1]) * hy + fabs(plane[2]) * hz;
		double margin = 16.0 * DBL_EPSILON * (size + fabs(plane[3]));
		return (top + margin < -CONVEX_EPSILON);
	}
};

}

/* Offers points to new triangles, each in list order: those on a plane within
 * the tolerance enter its set, the triangle's own corners among them; without
 * an index list point j has index j. The points go in blocks small enough to
 * stay in the first-level cache while every triangle reads them, and a block
 * is kept for a set by moving the end of a local list, without branching on
 * each outcome. A block, or a quarter of it, whose box lies below a plane by
 * more than the tolerance and the rounding of a point's distance, and that
 * holds no corner of a new triangle, gives that triangle nothing: its
 * distances are not found.
 */
void Convex::offer_points(Triangle *const *set,int num_set,const int *indices,int count) {
	enum { BLOCK = 64, PART = 16, NUM_PARTS = BLOCK / PART };
	double xs[BLOCK];
	double ys[BLOCK];
	double zs[BLOCK];
	int ids[BLOCK];
	double distances[PART];
	Point kept[BLOCK];
	ConvexBlockBox boxes[NUM_PARTS];
	int part_corner[NUM_PARTS];
	unsigned char *is_corner = corners.get();
	for(int i = 0; i < num_set; i++) {
		for(int k = 0; k < 3; k++) is_corner[set[i]->vertex[k]] = 1;
	}
	for(int begin = 0; begin < count; begin += BLOCK) {
		int size = (count - begin < BLOCK) ? count - begin : BLOCK;
		for(int j = 0; j < BLOCK; j++) {
			if(j < size) {
				int id = indices ? indices[begin + j] : begin + j;
				const dvec3 &v = vertex[id];
				ids[j] = id;
				xs[j] = v.x;
				ys[j] = v.y;
				zs[j] = v.z;
			} else {
				xs[j] = ys[j] = zs[j] = 0.0;
			}
		}
		int num_parts = (size + PART - 1) / PART;
		int has_corner = 0;
		for(int q = 0; q < num_parts; q++) {
			int from = q * PART;
			int num = (size - from < PART) ? size - from : PART;
			part_corner[q] = 0;
			for(int j = from; j < from + num; j++) part_corner[q] |= is_corner[ids[j]];
			has_corner |= part_corner[q];
			boxes[q].set(xs + from,ys + from,zs + from,num);
		}
		ConvexBlockBox box;
		box.set(boxes,num_parts);
		for(int i = 0; i < num_set; i++) {
			Triangle *t = set[i];
			if(has_corner == 0 && box.below(t->plane)) continue;
			const double n0 = t->plane[0];
			const double n1 = t->plane[1];
			const double n2 = t->plane[2];
			const double n3 = t->plane[3];
			int num = 0;
			for(int q = 0; q < num_parts; q++) {
				if(part_corner[q] == 0 && boxes[q].below(t->plane)) continue;
				const double *x = xs + q * PART;
				const double *y = ys + q * PART;
				const double *z = zs + q * PART;
				for(int j = 0; j < PART; j++) {
					distances[j] = n0 * x[j] + n1 * y[j] + n2 * z[j] + n3;
				}
				const int *id = ids + q * PART;
				int num_part = (size - q * PART < PART) ? size - q * PART : PART;
				// a triangle's own corners lie on its plane, whatever the rounding
				if(part_corner[q]) {
					for(int j = 0; j < num_part; j++) {
						if(id[j] == t->vertex[0] || id[j] == t->vertex[1] || id[j] == t->vertex[2]) distances[j] = 0.0;
					}
				}
				for(int j = 0; j < num_part; j++) {
					kept[num].distance = distances[j];
					kept[num].index = id[j];
					num += (distances[j] > -CONVEX_EPSILON);
				}
			}
			if(num == 0) continue;
			int base = t->points.size();
			if(t->points.getCapacity() < base + num) t->points.reserve(base + num);
			t->points.resize(base + num);
			memcpy((void*)(t->points.get() + base),kept,sizeof(Point) * num);
		}
	}
	for(int i = 0; i < num_set; i++) {
		for(int k = 0; k < 3; k++) is_corner[set[i]->vertex[k]] = 0;
	}
}

/* Works on the points already copied into the vertex list.
 *
 * Near-duplicates a little above the merge tolerance make sliver triangles
 * whose planes tilt far from the hull's surface; a triangle taken as seeing a
 * point that lies a rounding below it then folds the hull, and later steps may
 * insert points again or remove every triangle. So the hull is checked: every
 * point inside every triangle's plane within the tolerance and the plane's
 * rounding, a closed surface, a volume, or all points in one plane for an
 * empty hull. A hull that misses points grows on with every point offered
 * again (a point dropped beside a steep sliver may lie above a later
 * triangle); one that still fails is built again with the careful visibility
 * test (a triangle sees only points clearly above it, the visible triangles
 * join into one patch with one horizon loop, no point goes in twice); when
 * that fails too the hull is cleared and the result is 0.
 */
int Convex::create_hull(float t) {
	
	// sort and drop the points equal within the tolerance to the last one kept
	sort_vertex(vertex.get(),vertex.size());
	int num_vertex = 1;
	for(int i = 1; i < vertex.size(); i++) {
		if(vertex_compare(vertex[i],vertex[num_vertex - 1]) != 0) {
			vertex[num_vertex++] = vertex[i];
		}
	}
	vertex.resize(num_vertex);
	if(num_vertex <= 2) {
		vertex.clear();
		return 0;
	}
	
	dvec3 min = dvec3_inf;
	dvec3 max = -dvec3_inf;
	for(int i = 0; i < num_vertex; i++) {
		convex_box_add(min,max,vertex[i]);
	}
	
	// the argument is a fraction of half the box diagonal
	threshold = CONVEX_EPSILON;
	if(t >= 0.0f) {
		double fraction = (t < 1.0f) ? (double)t : 1.0;
		double h = length(max - min) * 0.5 * fraction;
		if(h > 0.0) threshold = h + CONVEX_EPSILON;
	}
	
	// the axis of largest extent; ties go to the later axis
	dvec3 d = max - min;
	int axis;
	if(d.x > d.y) axis = (d.x > d.z) ? 0 : 2;
	else axis = (d.z < d.y) ? 1 : 2;
	
	// the extremes' values at hand, not loaded again through their index
	int imax = 0;
	double top = vertex[0][axis];
	for(int i = 1; i < num_vertex; i++) {
		double v = vertex[i][axis];
		if(v > top) {
			top = v;
			imax = i;
		}
	}
	int imin = 1;
	double bottom = vertex[1][axis];
	for(int i = 0; i < num_vertex; i++) {
		double v = vertex[i][axis];
		if(v < bottom) {
			bottom = v;
			imin = i;
		}
	}
	
	// the point farthest from the line through the two extremes
	int ithird = 0;
	double best = -(double)MATH_INF;
	for(int i = 0; i < num_vertex; i++) {
		double area = length2(cross(vertex[imin] - vertex[i],vertex[imax] - vertex[i]));
		if(area > best) {
			best = area;
			ithird = i;
		}
	}
	
	// the size of the cloud scales the rounding of its plane distances
	double size = fabs(min.x);
	for(int i = 0; i < 3; i++) {
		if(size < fabs(min[i])) size = fabs(min[i]);
		if(size < fabs(max[i])) size = fabs(max[i]);
	}
	double rounding = CONVEX_ROUNDING * ((size > 1.0) ? size : 1.0);
	
	// points in one plane within the tolerance keep the plain build as it is:
	// its hull is empty or flat
	dvec3 normal = cross(vertex[imin] - vertex[imax],vertex[ithird] - vertex[imax]);
	int flat = 1;
	if(length2(normal) > 0.0) {
		normal *= 1.0 / length(normal);
		double offset = -dot(normal,vertex[imax]);
		double tolerance = CONVEX_EPSILON + rounding * 4.0;
		for(int i = 0; i < num_vertex && flat; i++) {
			flat = (fabs(dot(normal,vertex[i]) + offset) <= tolerance);
		}
	}
	if(flat) {
		int close = 0;
		if(build_hull(imax,imin,ithird,-1.0,close) <= 0) {
			clear();
			return 0;
		}
		finish_hull();
		return 1;
	}
	
	// the vertices stay the sorted points until the hull is finished: a build
	// only adds triangles over them
	const Vector<dvec3> &points = vertex;
	for(int careful = 0; careful < 2; careful++) {
		if(careful) {
			for(int i = 0; i < triangles.size(); i++) delete triangles[i];
			triangles.clear();
			edges.clear();
			faces.clear();
			volume = 0.0;
		}
		int close = 0;
		double visible = careful ? rounding : -1.0;
		int ret = build_hull(imax,imin,ithird,visible,close);
		// a point dropped beside a steep sliver may lie above a later
		// triangle: every point is offered to every triangle again and the
		// hull grows on
		for(int repair = 0; ret > 0; repair++) {
			if(check_hull(points,threshold + rounding * 4.0,close || careful)) {
				finish_hull();
				return 1;
			}
			if(repair == CONVEX_REPAIRS) break;
			ret = grow_hull(visible,close);
		}
		if(ret == 0) {
			clear();
			return 0;
		}
	}
	
	Log::error("Convex::create(): can't build a hull that holds all %d points\n",points.size());
	clear();
	return 0;
}

/* One build from the sorted points. rounding < 0 keeps the plain visibility
 * test, a rounding of 0 or more the careful one. 1 on success, 0 after the
 * insertion limit, -1 when the hull is found inconsistent. close is set when
 * a decision of the build came near the rounding (see create_convex).
 */
int Convex::build_hull(int imax,int imin,int ithird,double rounding,int &close) {
	int num_vertex = vertex.size();
	flags.resize(num_vertex);
	// create_convex marks the candidates with its insertion count
	memset(flags.get(),0,sizeof(int) * num_vertex);
	corners.resize(num_vertex);
	memset(corners.get(),0,num_vertex);
	
	// two triangles of opposite winding: every point lies above one of them
	Triangle *t0 = add_triangle(imax,imin,ithird,rounding >= 0.0);
	Triangle *t1 = add_triangle(imax,ithird,imin,rounding >= 0.0);
	Triangle *start[2] = { t0, t1 };
	// room for every point at once: the sets would grow by copies otherwise
	t0->points.allocate(num_vertex);
	t1->points.allocate(num_vertex);
	offer_points(start,2,nullptr,num_vertex);
	
	return create_convex(rounding,close);
}

/* Every point offered again to every triangle of a grown hull, then the
 * growth goes on: the result of create_convex.
 */
int Convex::grow_hull(double rounding,int &close) {
	memset(flags.get(),0,sizeof(int) * flags.size());
	for(int i = 0; i < triangles.size(); i++) triangles[i]->points.clear();
	offer_points(triangles.get(),triangles.size(),nullptr,vertex.size());
	return create_convex(rounding,close);
}

/* The vertices compacted, the faces merged and the volume of the faces.
 */
void Convex::finish_hull() {
	create_vertex();
	create_faces();
	
	// divergence theorem with the field (x, 0, 0)
	double sum = 0.0;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		const dvec3 &a = vertex[face[0]];
		for(int j = 2; j < face.size(); j++) {
			const dvec3 &b = vertex[face[j - 1]];
			const dvec3 &c = vertex[face[j]];
			dvec3 n = cross(b - a,c - a);
			sum += n.x * (a.x + b.x + c.x);
		}
	}
	volume = sum / 6.0;
}

/* The hull of points that are not all in one plane: every directed edge of
 * the triangles has exactly one reverse (a closed surface), the volume is
 * positive, and with points set no point lies more than the tolerance above a
 * triangle's plane. Points within the largest ball about the vertices' mean
 * that the planes leave free are inside already.
 */
int Convex::check_hull(const Vector<dvec3> &points,double tolerance,int check_points) const {
	int num_triangles = triangles.size();
	if(num_triangles == 0) return 0;
	double sum = 0.0;
	for(int i = 0; i < num_triangles; i++) {
		const dvec3 &a = vertex[triangles[i]->vertex[0]];
		const dvec3 &b = vertex[triangles[i]->vertex[1]];
		const dvec3 &c = vertex[triangles[i]->vertex[2]];
		sum += cross(b - a,c - a).x * (a.x + b.x + c.x);
	}
	if(!(sum > 0.0)) return 0;
	
	// every directed edge once, and its reverse once
	Vector<unsigned long long> keys;
	keys.resize(num_triangles * 3);
	for(int i = 0; i < num_triangles; i++) {
		const Triangle *t = triangles[i];
		for(int k = 0; k < 3; k++) {
			unsigned long long v0 = (unsigned int)t->vertex[k];
			unsigned long long v1 = (unsigned int)t->vertex[(k + 1) % 3];
			keys[i * 3 + k] = (v0 << 32) | v1;
		}
	}
	quick_sort(keys.get(),keys.size());
	for(int i = 0; i < keys.size(); i++) {
		if(i > 0 && keys[i] == keys[i - 1]) return 0;
		unsigned long long reverse = (keys[i] << 32) | (keys[i] >> 32);
		int lo = 0,hi = keys.size() - 1;
		while(lo < hi) {
			int mid = (lo + hi) / 2;
			if(keys[mid] < reverse) lo = mid + 1;
			else hi = mid;
		}
		if(keys[lo] != reverse) return 0;
	}
	
	if(check_points == 0) return 1;
	
	// the planes, from the triangles' own vertices, each with the tolerance
	// and its rounding: a sliver's plane turns by the rounding of its cross
	// product over its length
	double extent = 0.0;
	for(int i = 0; i < points.size(); i++) {
		for(int k = 0; k < 3; k++) extent = std::max(extent,fabs(points[i][k]));
	}
	Vector<dvec4> planes;
	Vector<double> slack;
	planes.resize(num_triangles);
	slack.resize(num_triangles);
	dvec3 center(0.0);
	for(int i = 0; i < vertex.size(); i++) center += vertex[i];
	center *= 1.0 / vertex.size();
	double inner = (double)MATH_INF;
	for(int i = 0; i < num_triangles; i++) {
		const Triangle *t = triangles[i];
		const dvec3 &v0 = vertex[t->vertex[0]];
		const dvec3 &v1 = vertex[t->vertex[1]];
		const dvec3 &v2 = vertex[t->vertex[2]];
		dvec3 a;
		dvec3 n = convex_careful_normal(v0,v1,v2,a);
		double l = length(n);
		double longest = std::max(length2(v1 - v0),std::max(length2(v2 - v1),length2(v0 - v2)));
		slack[i] = tolerance;
		if(l > 0.0) {
			n *= 1.0 / l;
			slack[i] += 8.0 * DBL_EPSILON * longest * extent / l;
		}
		planes[i] = dvec4(n,-dot(n,a));
		double depth = -(dot(n,center) + planes[i].w) - slack[i];
		if(l > 0.0 && inner > depth) inner = depth;
	}
	double inner2 = (inner > 0.0) ? inner * inner : -1.0;
	
	// the points left, filed in a grid over their box: a cell's points are
	// tested against the planes some corner of the cell's own box lies above,
	// with a margin for the rounding of a point's sum, so no point that lies
	// above a plane is missed, and the answer is the one of testing every
	// point against every plane
	Vector<int> outside;
	dvec3 box_min = dvec3_inf;
	dvec3 box_max = -dvec3_inf;
	for(int i = 0; i < points.size(); i++) {
		const dvec3 &p = points[i];
		if(length2(p - center) < inner2) continue;
		outside.append(i);
		convex_box_add(box_min,box_max,p);
	}
	if(outside.size() == 0) return 1;
	int grid = (int)std::cbrt(outside.size() / (double)CONVEX_CHECK_CELL);
	grid = std::max(1,std::min(grid,CONVEX_CHECK_GRID));
	dvec3 scale;
	for(int k = 0; k < 3; k++) {
		double d = box_max[k] - box_min[k];
		scale[k] = (d > 0.0) ? grid / d : 0.0;
	}
	int num_cells = grid * grid * grid;
	Vector<int> cell_of;
	Vector<int> starts;
	Vector<int> order;
	cell_of.resize(outside.size());
	starts.resize(num_cells + 1);
	order.resize(outside.size());
	memset(starts.get(),0,sizeof(int) * (num_cells + 1));
	for(int i = 0; i < outside.size(); i++) {
		const dvec3 &p = points[outside[i]];
		int c[3];
		for(int k = 0; k < 3; k++) c[k] = std::min(grid - 1,std::max(0,(int)((p[k] - box_min[k]) * scale[k])));
		cell_of[i] = (c[2] * grid + c[1]) * grid + c[0];
		starts[cell_of[i] + 1]++;
	}
	for(int c = 0; c < num_cells; c++) starts[c + 1] += starts[c];
	{
		Vector<int> fill;
		fill.resize(num_cells);
		memcpy(fill.get(),starts.get(),sizeof(int) * num_cells);
		for(int i = 0; i < outside.size(); i++) order[fill[cell_of[i]]++] = outside[i];
	}
	Vector<int> candidates;
	candidates.allocate(num_triangles);
	for(int c = 0; c < num_cells; c++) {
		int begin = starts[c];
		int end = starts[c + 1];
		if(begin == end) continue;
		dvec3 cell_min = points[order[begin]];
		dvec3 cell_max = cell_min;
		for(int i = begin + 1; i < end; i++) {
			convex_box_add(cell_min,cell_max,points[order[i]]);
		}
		dvec3 middle = (cell_min + cell_max) * 0.5;
		dvec3 half = (cell_max - cell_min) * 0.5;
		double size = fabs(middle.x) + fabs(middle.y) + fabs(middle.z) + half.x + half.y + half.z;
		candidates.clear();
		for(int j = 0; j < num_triangles; j++) {
			const dvec4 &plane = planes[j];
			double top = plane.x * middle.x + plane.y * middle.y + plane.z * middle.z + plane.w;
			top += fabs(plane.x) * half.x + fabs(plane.y) * half.y + fabs(plane.z) * half.z;
			double margin = 16.0 * DBL_EPSILON * (size + fabs(plane.w));
			if(top + margin > slack[j]) candidates.append(j);
		}
		for(int n = begin; n < end; n++) {
			int i = order[n];
			const dvec3 &p = points[i];
			for(int m = 0; m < candidates.size(); m++) {
				int j = candidates[m];
				const dvec4 &plane = planes[j];
				if(plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w <= slack[j]) continue;
				// a sliver's own corners may round off its plane
				const int *v = triangles[j]->vertex;
				if(v[0] != i && v[1] != i && v[2] != i) return 0;
			}
		}
	}
	return 1;
}

/******************************************************************************\
*
* Sorting the points
*
\******************************************************************************/

// below this many points the quick sort is as fast
static const int CONVEX_RUNS_MIN = 256;
// points whose x values chain within the tolerance are ordered pairwise: a run
// longer than this is left to the quick sort's own steps
static const int CONVEX_RUN_MAX = 32;

namespace {

// a point's x beside its place in the input and its tangled run (-1 for none)
struct ConvexSortKey {
	double x;
	int index;
	int run;
};

}

/* The points' keys in descending x. Points with equal x may come in any
 * order: they share a run. The points go into buckets by x, as many buckets as
 * points, and each bucket is sorted on its own: by insertion when it is small,
 * else by a comparison sort.
 */
static void convex_order_by_x(const dvec3 *points,int count,ConvexSortKey *keys) {
	double min_x = points[0].x;
	double max_x = points[0].x;
	for(int i = 1; i < count; i++) {
		double x = points[i].x;
		min_x = (min_x > x) ? x : min_x;
		max_x = (max_x >= x) ? max_x : x;
	}
	int num_buckets = count;
	double range = max_x - min_x;
	// the bucket grows with x whatever the rounding; a range too wide or too
	// narrow for the scale puts all points into one
	double scale = (range > 0.0) ? num_buckets / range : 0.0;
	if(!(scale <= DBL_MAX)) scale = 0.0;
	// the largest x first
	auto bucket_of = [&](double x) {
		double at = (x - min_x) * scale;
		int bucket = (scale > 0.0 && at < num_buckets - 1) ? (int)at : ((scale > 0.0) ? num_buckets - 1 : 0);
		return num_buckets - 1 - bucket;
	};
	// ends[b] counts bucket b - 1, then the start of bucket b, and after the
	// points are filed the end of bucket b
	Vector<int> ends;
	ends.resize(num_buckets + 1);
	memset(ends.get(),0,sizeof(int) * (num_buckets + 1));
	for(int i = 0; i < count; i++) ends[bucket_of(points[i].x) + 1]++;
	for(int i = 0; i < num_buckets; i++) ends[i + 1] += ends[i];
	int *fill = ends.get();
	for(int i = 0; i < count; i++) {
		ConvexSortKey &key = keys[fill[bucket_of(points[i].x)]++];
		key.x = points[i].x;
		key.index = i;
		key.run = -1;
	}
	int begin = 0;
	for(int b = 0; b < num_buckets; b++) {
		int end = ends[b];
		if(end - begin > CONVEX_RUN_MAX) {
			std::sort(keys + begin,keys + end,[](const ConvexSortKey &k0,const ConvexSortKey &k1) { return k0.x > k1.x; });
		} else {
			for(int i = begin + 1; i < end; i++) {
				ConvexSortKey k = keys[i];
				int j = i;
				while(j > begin && keys[j - 1].x < k.x) {
					keys[j] = keys[j - 1];
					j--;
				}
				keys[j] = k;
			}
		}
		begin = end;
	}
}

/* A run of keys sorted by x whose neighbours lie within the tolerance in x:
 * ordered by vertex_compare of their points, 0 unless every pair then
 * compares strictly.
 */
static int convex_order_run(ConvexSortKey *run,int size,const dvec3 *points) {
	if(size > CONVEX_RUN_MAX) return 0;
	for(int i = 1; i < size; i++) {
		ConvexSortKey k = run[i];
		int j = i;
		while(j > 0 && Convex::vertex_compare(points[k.index],points[run[j - 1].index]) > 0) {
			run[j] = run[j - 1];
			j--;
		}
		run[j] = k;
	}
	for(int i = 0; i < size; i++) {
		for(int j = i + 1; j < size; j++) {
			if(Convex::vertex_compare(points[run[i].index],points[run[j].index]) <= 0) return 0;
		}
	}
	return 1;
}

// ranges this short are partitioned by the scans themselves
static const int CONVEX_SCAN_MAX = 32;

namespace {

/* The quick sort's elements as the ranks of their points in the order of the
 * runs: two points compare as their ranks unless both lie in one tangled run,
 * whose points have a block of ranks of their own.
 */
struct ConvexRankOrder {
	const ConvexSortKey *keys;	// by rank: the point and its tangled run
	const int *runs;			// by rank: the tangled run, -1 for none
	const int *run_begin;		// the ranks of tangled run t: run_begin[t] to run_end[t]
	const int *run_end;
	const dvec3 *points;
	inline int compare(int r0,int r1) const {
		int run = runs[r0];
		if(run >= 0 && run == runs[r1]) return Convex::vertex_compare(points[keys[r0].index],points[keys[r1].index]);
		return (r0 < r1) - (r0 > r1);
	}
	inline int before(int r0,int r1) const {
		return (compare(r0,r1) > 0);
	}
};

// the comparisons of one partition with its pivot
struct ConvexRankPivot {
	int rank;
	unsigned int begin;		// the block of the pivot's tangled run, empty for none
	unsigned int size;
	const dvec3 *point;
	ConvexRankPivot(const ConvexRankOrder &order,int r) : rank(r), begin(0), size(0), point(order.points + order.keys[r].index) {
		int run = order.runs[r];
		if(run >= 0) {
			begin = (unsigned int)order.run_begin[run];
			size = (unsigned int)(order.run_end[run] - order.run_begin[run]);
		}
	}
	inline int in_run(int r) const {
		return ((unsigned int)r - begin < size);
	}
	inline int side(const ConvexRankOrder &order,int r) const {
		if(in_run(r)) return Convex::vertex_compare(order.points[order.keys[r].index],*point);
		return (r < rank) - (r > rank);
	}
};

// the side of each element of a range and the places where the scans stop
struct ConvexRankScratch {
	Vector<signed char> side;
	Vector<int> left;
	Vector<int> right;
};

}

/* One partition of the quick sort about the middle element, with its swaps,
 * leaving i and j where its scans end. An element's side of the pivot does not
 * change while it waits, so in a long range every side is found first in one
 * pass: the left scan stops at the elements not above the pivot in the order,
 * the right scan at those not below it, and the k-th stop of one swaps with
 * the k-th stop of the other until they cross. Where they cross, a scan would
 * meet the element that the other has just swapped in, which stops it: that
 * place bounds the next stop.
 */
static void convex_rank_partition(int *data,int lo,int hi,const ConvexRankOrder &order,ConvexRankScratch &scratch,int &i,int &j) {
	const ConvexRankPivot pivot(order,data[(lo + hi) >> 1]);
	int num = hi - lo + 1;
	if(num <= CONVEX_SCAN_MAX) {
		i = lo;
		j = hi;
		for(;;) {
			while(i < hi && pivot.side(order,data[i]) > 0) i++;
			while(j > lo && pivot.side(order,data[j]) < 0) j--;
			if(i < j) {
				std::swap(data[i],data[j]);
				i++;
				j--;
				if(i > j) break;
			} else {
				if(i == j) {
					i++;
					j--;
				}
				break;
			}
		}
		return;
	}
	
	signed char *side = scratch.side.get();
	const int *range = data + lo;
	const int rank = pivot.rank;
	for(int k = 0; k < num; k++) {
		side[k] = (signed char)((range[k] < rank) - (range[k] > rank));
	}
	if(pivot.size > 0) {
		for(int k = 0; k < num; k++) {
			if(pivot.in_run(range[k])) side[k] = (signed char)pivot.side(order,range[k]);
		}
	}
	int *left = scratch.left.get();
	int *right = scratch.right.get();
	int num_left = 0;
	for(int k = 0; k < num; k++) {
		left[num_left] = lo + k;
		num_left += (side[k] <= 0);
	}
	int num_right = 0;
	for(int k = num - 1; k >= 0; k--) {
		right[num_right] = lo + k;
		num_right += (side[k] >= 0);
	}
	
	// the first scans end at the stops or at the range's ends
	int a = (num_left > 0) ? left[0] : hi;
	int b = (num_right > 0) ? right[0] : lo;
	for(int m = 1;; m++) {
		if(a >= b) {
			i = a;
			j = b;
			if(a == b) {
				i++;
				j--;
			}
			return;
		}
		std::swap(data[a],data[b]);
		i = a + 1;
		j = b - 1;
		if(i > j) return;
		int next_a = (m < num_left && left[m] < b) ? left[m] : b;
		int next_b = (m < num_right && right[m] > a) ? right[m] : a;
		a = next_a;
		b = next_b;
	}
}

/* Whether a range holds two points of one tangled run: marks each run met
 * with the visit's number.
 */
static int convex_range_tangled(const int *data,int lo,int hi,const int *runs,int *marks,int visit) {
	for(int k = lo; k <= hi; k++) {
		int run = runs[data[k]];
		if(run < 0) continue;
		if(marks[run] == visit) return 1;
		marks[run] = visit;
	}
	return 0;
}

/* The quick sort of quick_sort_2 with vertex_compare, step for step (the same
 * pivots, swaps, ranges found in order, depth budget and heap sort), on the
 * points' ranks, but only as far as a range holds two points of one tangled
 * run: the order of the other ranges does not matter here. Afterwards the
 * points of each tangled run lie in the order that the whole sort gives them.
 */
static void convex_sort_tangled(int *data,int count,const ConvexRankOrder &order,int num_runs) {
	Vector<int> marks;
	marks.resize(num_runs);
	memset(marks.get(),0,sizeof(int) * num_runs);
	int visit = 0;
	ConvexRankScratch scratch;
	scratch.side.resize(count);
	scratch.left.resize(count + 1);
	scratch.right.resize(count + 1);
	ConvexRankOrder heap_order = order;
	
	enum { STACK_SIZE = quick_sort_detail::STACK_SIZE };
	int stack_lo[STACK_SIZE];
	int stack_hi[STACK_SIZE];
	int stack_budget[STACK_SIZE];
	stack_lo[0] = 0;
	stack_hi[0] = count - 1;
	stack_budget[0] = quick_sort_detail::depth_limit(count);
	int depth = 1;
	while(depth > 0) {
		depth--;
		int lo = stack_lo[depth];
		int hi = stack_hi[depth];
		int budget = stack_budget[depth];
		while(lo < hi) {
			if(convex_range_tangled(data,lo,hi,order.runs,marks.get(),++visit) == 0) break;
			if(budget-- <= 0) {
				quick_sort_detail::heap_sort(data + lo,hi - lo + 1,heap_order);
				break;
			}
			if(hi - lo >= quick_sort_detail::SHAPE_SIZE) {
				int k = lo;
				while(k < hi && order.compare(data[k],data[k + 1]) > 0) k++;
				if(k == hi) break;
			}
			int i,j;
			convex_rank_partition(data,lo,hi,order,scratch,i,j);
			// the larger part waits, the smaller one is taken now
			if(j - lo > hi - i) {
				if(lo < j) {
					stack_lo[depth] = lo;
					stack_hi[depth] = j;
					stack_budget[depth] = budget;
					depth++;
				}
				lo = i;
			} else {
				if(i < hi) {
					stack_lo[depth] = i;
					stack_hi[depth] = hi;
					stack_budget[depth] = budget;
					depth++;
				}
				hi = j;
			}
		}
	}
}

/* The order the quick sort gives, found without most of its steps. The points
 * are sorted by x; points whose x differ by more than the tolerance compare
 * by x alone, so the quick sort keeps each run of x chained within it
 * together, the runs in the order of x. A run whose points all compare
 * strictly has one order, whatever the steps; the order of a tangled run
 * (ties, cycles of the tolerance, or a long run) comes from the quick sort's
 * own steps, taken only where a range holds two of its points: a range
 * without is one in which every pair compares as in that one order, so it
 * ends sorted by it, and its points keep their order among other ranges'.
 * Non-finite coordinates give 0 and leave the points to the quick sort.
 */
static int convex_sort_runs(dvec3 *points,int count) {
	for(int i = 0; i < count; i++) {
		const dvec3 &p = points[i];
		if(std::isfinite(p.x) == 0 || std::isfinite(p.y) == 0 || std::isfinite(p.z) == 0) return 0;
	}
	Vector<ConvexSortKey> keys;
	keys.resize(count);
	convex_order_by_x(points,count,keys.get());
	
	// the runs in order: strict ones ordered at once, tangled ones numbered
	Vector<int> run_begin;
	Vector<int> run_end;
	int begin = 0;
	for(int i = 1; i <= count; i++) {
		if(i < count && keys[i - 1].x - keys[i].x <= CONVEX_EPSILON) continue;
		int size = i - begin;
		if(size > 1 && convex_order_run(keys.get() + begin,size,points) == 0) {
			for(int k = begin; k < i; k++) keys[k].run = run_begin.size();
			run_begin.append(begin);
			run_end.append(i);
		}
		begin = i;
	}
	
	// the place in the input of the point that goes to each place
	Vector<int> from;
	from.resize(count);
	for(int i = 0; i < count; i++) from[i] = keys[i].index;
	
	int num_runs = run_begin.size();
	if(num_runs > 0) {
		// the points' ranks in the order of the points
		Vector<int> data;
		data.resize(count);
		Vector<int> runs;
		runs.resize(count);
		for(int i = 0; i < count; i++) {
			data[keys[i].index] = i;
			runs[i] = keys[i].run;
		}
		ConvexRankOrder order = { keys.get(), runs.get(), run_begin.get(), run_end.get(), points };
		convex_sort_tangled(data.get(),count,order,num_runs);
		// each tangled run's points into its block, in the order they were left
		int *fill = run_begin.get();
		for(int k = 0; k < count; k++) {
			int r = data[k];
			int run = runs[r];
			if(run >= 0) from[fill[run]++] = keys[r].index;
		}
	}
	
	// the points moved in place, cycle by cycle
	for(int i = 0; i < count; i++) {
		if(from[i] < 0 || from[i] == i) continue;
		dvec3 first = points[i];
		int j = i;
		for(;;) {
			int k = from[j];
			from[j] = -1;
			if(k == i) {
				points[j] = first;
				break;
			}
			points[j] = points[k];
			j = k;
		}
	}
	return 1;
}

void Convex::sort_vertex(dvec3 *points,int count) {
	if(count >= CONVEX_RUNS_MIN && convex_sort_runs(points,count)) return;
	// a lambda rather than the function's address lets the comparison inline
	quick_sort_2(points,count,[](const dvec3 &v0,const dvec3 &v1) { return vertex_compare(v0,v1); });
}

/******************************************************************************\
*
* Hull growth
*
\******************************************************************************/

/* The normal of a triangle from the corner opposite its longest edge: the
 * two short edges make the cross product of a needle accurate, where the
 * long ones cancel in it. The corner is written to origin.
 */
static dvec3 convex_careful_normal(const dvec3 &a,const dvec3 &b,const dvec3 &c,dvec3 &origin) {
	double ab = length2(b - a);
	double bc = length2(c - b);
	double ca = length2(a - c);
	if(bc >= ab && bc >= ca) {
		origin = a;
		return cross(b - a,c - a);
	}
	if(ca >= ab) {
		origin = b;
		return cross(c - b,a - b);
	}
	origin = c;
	return cross(a - c,b - c);
}

/* Every plane with a normal has a unit normal: a sliver's cross product may
 * be far below 1e-4 in a large cloud, and the whole of a small one's, yet its
 * distances are compared with the tolerance as lengths.
 */
Convex::Triangle *Convex::add_triangle(int v0,int v1,int v2,int careful) {
	Triangle *t = new Triangle();
	triangles.append(t);
	t->vertex[0] = v0;
	t->vertex[1] = v1;
	t->vertex[2] = v2;
	t->edge[0] = t->edge[1] = t->edge[2] = -1;
	dvec3 p0 = vertex[v0];
	dvec3 n = careful ? convex_careful_normal(vertex[v0],vertex[v1],vertex[v2],p0) : cross(vertex[v1] - p0,vertex[v2] - p0);
	double l2 = length2(n);
	if(l2 > 0.0) n *= 1.0 / sqrt(l2);
	t->plane[0] = n.x;
	t->plane[1] = n.y;
	t->plane[2] = n.z;
	t->plane[3] = -dot(n,p0);
	return t;
}

/* Farthest-point insertion. close is set when a triangle saw the point within
 * the tolerance of its plane, or a new triangle is a needle: only then can
 * rounding have turned a decision, and the hull's points are checked.
 */
int Convex::create_convex(double rounding,int &close) {
	VectorStack<int,128> candidates;
	VectorStack<Triangle*,128> visible;
	// the points that went in: the corners of the triangles first
	VectorStack<int,128> inserted;
	for(int i = 0; i < triangles.size(); i++) {
		for(int k = 0; k < 3; k++) inserted.append(triangles[i]->vertex[k]);
	}
	
	int insertions = 0;
	for(;;) {
		if(triangles.size() == 0) return 1;
		
		// the farthest point of all outside sets, the first maximum winning;
		// the same pass lists every point still outside some triangle, each
		// once in the order met, marking it in flags with this pass's number
		int mark = insertions + 1;
		double best = -(double)MATH_INF;
		int best_triangle = -1;
		int best_point = -1;
		// a point seen again in this pass is listed and then unlisted by
		// the end of the list, without a branch on it
		int num_entries = 0;
		for(int i = 0; i < triangles.size(); i++) num_entries += triangles[i]->points.size();
		candidates.clear();
		candidates.allocate(num_entries);
		int *listed = candidates.get();
		int num_listed = 0;
		for(int i = 0; i < triangles.size(); i++) {
			const Triangle *t = triangles[i];
			const Point *points = t->points.get();
			for(int j = 0; j < t->points.size(); j++) {
				int index = points[j].index;
				if(points[j].distance > best) {
					best = points[j].distance;
					best_triangle = i;
					best_point = index;
				}
				listed[num_listed] = index;
				num_listed += (flags[index] != mark);
				flags[index] = mark;
			}
		}
		candidates.resize(num_listed);
		if(best_triangle < 0) return 1;
		
		if(++insertions > CONVEX_MAX_INSERTIONS) {
			Log::error("Convex::create_convex(): can't create convex hull\n");
			return 0;
		}
		if(triangles.size() > 2 && best < threshold) return 1;
		
		// a point far above a hull that already holds it: the hull has folded
		if(triangles.size() > 2) {
			for(int i = 0; i < inserted.size(); i++) {
				if(inserted[i] == best_point) return -1;
			}
		}
		inserted.append(best_point);
		
		// the triangles that see the point
		const dvec3 p = vertex[best_point];
		visible.clear();
		visible.append(triangles[best_triangle]);
		triangles.removeFast(best_triangle);
		if(rounding < 0.0) {
			for(int i = 0; i < triangles.size();) {
				double distance = convex_distance(triangles[i],p);
				close |= (fabs(distance) < CONVEX_EPSILON);
				if(distance > -CONVEX_VISIBLE) {
					visible.append(triangles[i]);
					triangles.removeFast(i);
				} else {
					i++;
				}
			}
		} else if(find_visible(p,rounding,visible) == 0) {
			for(int i = 0; i < visible.size(); i++) triangles.append(visible[i]);
			return -1;
		}
		
		create_edges(visible);
		for(int i = 0; i < visible.size(); i++) {
			delete visible[i];
		}
		visible.clear();
		
		// the horizon: edges of one visible triangle keep its winding; the
		// new triangles then take the candidates together
		int first_new = triangles.size();
		for(int i = 0; i < edges.size(); i++) {
			if(edges[i].count != 1) continue;
			Triangle *t = add_triangle(edges[i].vertex0,edges[i].vertex1,best_point,rounding >= 0.0);
			close |= convex_is_needle(vertex[t->vertex[0]],vertex[t->vertex[1]],vertex[t->vertex[2]]);
		}
		offer_points(triangles.get() + first_new,triangles.size() - first_new,candidates.get(),candidates.size());
	}
}

/* The careful visibility test: beside the seed triangle already in the set,
 * the triangles that p lies more than the rounding above, joined to the set by
 * an edge; each leaves the hull's list. 0 when their horizon is not one loop.
 */
int Convex::find_visible(const dvec3 &p,double rounding,Vector<Triangle*> &visible) {
	VectorStack<Triangle*,128> seen;
	for(int i = 0; i < triangles.size();) {
		if(convex_distance(triangles[i],p) > rounding) {
			seen.append(triangles[i]);
			triangles.removeFast(i);
		} else {
			i++;
		}
	}
	for(int grown = 1; grown;) {
		grown = 0;
		for(int i = 0; i < seen.size();) {
			const Triangle *t = seen[i];
			int joined = 0;
			for(int j = 0; j < visible.size() && joined == 0; j++) {
				const Triangle *v = visible[j];
				int shared = 0;
				for(int a = 0; a < 3; a++) {
					for(int b = 0; b < 3; b++) shared += (t->vertex[a] == v->vertex[b]);
				}
				joined = (shared >= 2);
			}
			if(joined) {
				visible.append(seen[i]);
				seen.removeFast(i);
				grown = 1;
			} else {
				i++;
			}
		}
	}
	for(int i = 0; i < seen.size(); i++) triangles.append(seen[i]);
	
	// the horizon: edges of one visible triangle, each vertex starting one and
	// ending one, all in one loop
	create_edges(visible);
	int num_horizon = 0;
	int first = -1;
	for(int i = 0; i < edges.size(); i++) {
		if(edges[i].count > 2) return 0;
		if(edges[i].count != 1) continue;
		num_horizon++;
		first = i;
		for(int j = 0; j < edges.size(); j++) {
			if(j != i && edges[j].count == 1 && edges[j].vertex0 == edges[i].vertex0) return 0;
		}
	}
	if(num_horizon < 3) return 0;
	int length = 0;
	int edge = first;
	do {
		int found = -1;
		for(int j = 0; j < edges.size(); j++) {
			if(edges[j].count == 1 && edges[j].vertex0 == edges[edge].vertex1) {
				found = j;
				break;
			}
		}
		if(found < 0) return 0;
		edge = found;
		length++;
	} while(edge != first && length <= num_horizon);
	return (length == num_horizon);
}

/* Edges are matched in either direction by a linear search.
 */
int Convex::create_edges(const Vector<Triangle*> &set) {
	edges.clear();
	for(int i = 0; i < set.size(); i++) {
		Triangle *t = set[i];
		for(int k = 0; k < 3; k++) {
			int v0 = t->vertex[k];
			int v1 = t->vertex[(k + 1) % 3];
			int found = -1;
			for(int j = 0; j < edges.size(); j++) {
				const Edge &e = edges[j];
				if((e.vertex0 == v0 && e.vertex1 == v1) || (e.vertex0 == v1 && e.vertex1 == v0)) {
					found = j;
					break;
				}
			}
			if(found < 0) {
				Edge e;
				e.vertex0 = v0;
				e.vertex1 = v1;
				e.count = 0;
				found = edges.size();
				edges.append(e);
			}
			t->edge[k] = found;
		}
	}
	for(int i = 0; i < edges.size(); i++) {
		edges[i].count = 0;
	}
	for(int i = 0; i < set.size(); i++) {
		const Triangle *t = set[i];
		for(int k = 0; k < 3; k++) edges[t->edge[k]].count++;
	}
	return 1;
}

/******************************************************************************\
*
* Vertices and faces
*
\******************************************************************************/

/* Vertices are renumbered in order of first use; points on no triangle go.
 */
int Convex::create_vertex() {
	for(int i = 0; i < flags.size(); i++) {
		flags[i] = -1;
	}
	int num_vertex = 0;
	for(int i = 0; i < triangles.size(); i++) {
		Triangle *t = triangles[i];
		for(int k = 0; k < 3; k++) {
			int &index = flags[t->vertex[k]];
			if(index < 0) index = num_vertex++;
			t->vertex[k] = index;
		}
	}
	// the few vertices used, gathered apart rather than the whole cloud copied
	Vector<dvec3> used;
	used.resize(num_vertex);
	for(int i = 0; i < vertex.size(); i++) {
		if(flags[i] >= 0) used[flags[i]] = vertex[i];
	}
	vertex = used;
	return 1;
}

/* Coplanar triangles sort next to each other; each group becomes one convex
 * polygon when its boundary is convex and chains into a single loop, and one
 * face per triangle otherwise.
 */
int Convex::create_faces() {
	quick_sort_2(triangles.get(),triangles.size(),triangle_compare);
	
	VectorStack<Triangle*,128> group;
	VectorStack<int,128> polygon;
	
	int num_triangles = triangles.size();
	for(int i = 0; i < num_triangles;) {
		group.clear();
		group.append(triangles[i]);
		int j = i + 1;
		while(j < num_triangles && triangle_compare(triangles[j],triangles[i]) == 0) {
			group.append(triangles[j++]);
		}
		i = j;
		
		// the boundary: edges of one triangle of the group
		create_edges(group);
		for(int k = 0; k < edges.size();) {
			if(edges[k].count > 1) edges.removeFast(k);
			else k++;
		}
		
		// every boundary start point on the inner side of every boundary edge
		int convex = 1;
		dvec3 n(group[0]->plane[0],group[0]->plane[1],group[0]->plane[2]);
		for(int k = 0; k < edges.size() && convex; k++) {
			const dvec3 &a = vertex[edges[k].vertex0];
			dvec3 side = cross(vertex[edges[k].vertex1] - a,n);
			for(int l = 0; l < edges.size(); l++) {
				if(dot(side,vertex[edges[l].vertex0] - a) > CONVEX_EPSILON) {
					convex = 0;
					break;
				}
			}
		}
		
		// chain the boundary into one loop
		polygon.clear();
		while(edges.size() > 0) {
			int num_polygon = polygon.size();
			for(int k = 0; k < edges.size();) {
				const Edge &e = edges[k];
				if(polygon.size() == 0) {
					polygon.append(e.vertex0);
					polygon.append(e.vertex1);
					edges.removeFast(k);
				} else if(e.vertex1 == polygon[0]) {
					edges.removeFast(k);
				} else if(e.vertex0 == polygon[polygon.size() - 1]) {
					polygon.append(e.vertex1);
					edges.removeFast(k);
				} else {
					k++;
				}
			}
			if(polygon.size() == num_polygon) break;
		}
		
		if(edges.size() > 0 || convex == 0) {
			for(int k = 0; k < group.size(); k++) {
				Face &face = append_face();
				for(int l = 0; l < 3; l++) face.append(group[k]->vertex[l]);
			}
		} else if(polygon.size() >= 3) {
			Face &face = append_face();
			for(int l = 0; l < polygon.size(); l++) face.append(polygon[l]);
		}
	}
	
	return 1;
}

/* A cleared hull keeps its faces' storage: the slot is reused as it is.
 */
Convex::Face &Convex::append_face() {
	int num = faces.size();
	if(faces.getCapacity() <= num) faces.reserve(num + 1);
	faces.resize(num + 1);
	Face &face = faces[num];
	face.clear();
	return face;
}

/******************************************************************************\
*
* Mass properties
*
\******************************************************************************/

/*
 */
void Convex::getBoundBox(dvec3 &min,dvec3 &max) {
	min = dvec3_inf;
	max = -dvec3_inf;
	for(int i = 0; i < vertex.size(); i++) {
		convex_box_add(min,max,vertex[i]);
	}
}

/* Integrals over the faces' fan triangles with N = (b - a) x (c - a).
 */
dvec3 Convex::getCenter() const {
	dvec3 sum(0.0);
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		const dvec3 &a = vertex[face[0]];
		for(int j = 2; j < face.size(); j++) {
			const dvec3 &b = vertex[face[j - 1]];
			const dvec3 &c = vertex[face[j]];
			dvec3 n = cross(b - a,c - a);
			for(int k = 0; k < 3; k++) {
				double s = a[k] * a[k] + b[k] * (a[k] + b[k]) + c[k] * (a[k] + b[k] + c[k]);
				sum[k] += n[k] * s;
			}
		}
	}
	return sum * (1.0 / (24.0 * volume));
}

mat3 Convex::getInertia() const {
	double sxx = 0.0,syy = 0.0,szz = 0.0;
	double sxy = 0.0,syz = 0.0,szx = 0.0;
	for(int i = 0; i < faces.size(); i++) {
		const Face &face = faces[i];
		const dvec3 &a = vertex[face[0]];
		for(int j = 2; j < face.size(); j++) {
			const dvec3 &b = vertex[face[j - 1]];
			const dvec3 &c = vertex[face[j]];
			dvec3 n = cross(b - a,c - a);
			dvec3 f1,f2,f3,ga,gb,gc;
			for(int k = 0; k < 3; k++) {
				double ak = a[k],bk = b[k],ck = c[k];
				f1[k] = ak + bk + ck;
				f2[k] = ak * ak + bk * (ak + bk) + ck * f1[k];
				f3[k] = ak * ak * ak + bk * (ak * ak + bk * (ak + bk)) + ck * f2[k];
				ga[k] = f2[k] + ak * (f1[k] + ak);
				gb[k] = f2[k] + bk * (f1[k] + bk);
				gc[k] = f2[k] + ck * (f1[k] + ck);
			}
			sxx += n.x * f3.x;
			syy += n.y * f3.y;
			szz += n.z * f3.z;
			sxy += n.x * (a.y * ga.x + b.y * gb.x + c.y * gc.x);
			syz += n.y * (a.z * ga.y + b.z * gb.y + c.z * gc.y);
			szx += n.z * (a.x * ga.z + b.x * gb.z + c.x * gc.z);
		}
	}
	double x2 = sxx / 60.0;
	double y2 = syy / 60.0;
	double z2 = szz / 60.0;
	double xy = sxy / 120.0;
	double yz = syz / 120.0;
	double zx = szx / 120.0;
	double k = 1.0 / volume;
	mat3 ret;
	ret.m00 = (float)((y2 + z2) * k);
	ret.m11 = (float)((x2 + z2) * k);
	ret.m22 = (float)((x2 + y2) * k);
	ret.m01 = ret.m10 = (float)(-xy * k);
	ret.m12 = ret.m21 = (float)(-yz * k);
	ret.m02 = ret.m20 = (float)(-zx * k);
	return ret;
}

/******************************************************************************\
*
* Comparisons
*
\******************************************************************************/

/*
 */
int Convex::triangle_compare(const Triangle *t0,const Triangle *t1) {
	for(int i = 0; i < 4; i++) {
		double d = t0->plane[i] - t1->plane[i];
		if(d > CONVEX_EPSILON) return 1;
		if(d < -CONVEX_EPSILON) return -1;
	}
	return 0;
}
