/* Occluder: software depth buffer.
 *
 * Sections: life cycle; camera; occluders; rasterisation; tests.
 */

#include <math.h>

#include "base/Memory.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Occluder.h"
#include "math/Simd.h"
#include "math/Transform.h"

/* Normalised device coordinates to buffer coordinates: x to 0 .. 256, y to
 * 0 .. 128 and z to depth 200 (near) .. 0 (far). Built once, thread-safely.
 */
static const mat4 &occluder_mapping() {
	static const mat4 mapping = scale(128.0f,64.0f,-100.0f) * translate(1.0f,1.0f,-1.0f);
	return mapping;
}

/******************************************************************************\
*
* Life cycle
*
\******************************************************************************/

/*
 */
Occluder::Occluder() : drawn(0), clear_pending(1), vertex_capacity(0), vertices(nullptr) {
	depth = (float*)Memory::allocate(SIZE * sizeof(float));
	clear();
}

Occluder::Occluder(const mat4 &projection,const mat4 &modelview) : drawn(0), clear_pending(1), vertex_capacity(0), vertices(nullptr) {
	depth = (float*)Memory::allocate(SIZE * sizeof(float));
	clear();
	set(projection,modelview);
}

Occluder::Occluder(const Occluder &occluder) : drawn(0), clear_pending(1), vertex_capacity(0), vertices(nullptr) {
	depth = (float*)Memory::allocate(SIZE * sizeof(float));
	copy_from(occluder);
}

Occluder::~Occluder() {
	Memory::deallocate(vertices);
	Memory::deallocate(depth);
}

/* The work array is never copied. A source that drew nothing leaves the copy
 * to clear its buffer before its first occluder.
 */
Occluder &Occluder::operator=(const Occluder &occluder) {
	if(this != &occluder) copy_from(occluder);
	return *this;
}

void Occluder::copy_from(const Occluder &occluder) {
	plane = occluder.plane;
	transform = occluder.transform;
	world_to_buffer = occluder.world_to_buffer;
	object_to_buffer = occluder.object_to_buffer;
	drawn = occluder.drawn;
	clear_pending = occluder.clear_pending;
	if(drawn) Math::memcpy(depth,occluder.depth,SIZE * sizeof(float));
	else clear_pending = 1;
}

void Occluder::swap(Occluder &occluder) {
	if(this == &occluder) return;
	vec4 p = plane; plane = occluder.plane; occluder.plane = p;
	mat4 m = transform; transform = occluder.transform; occluder.transform = m;
	m = world_to_buffer; world_to_buffer = occluder.world_to_buffer; occluder.world_to_buffer = m;
	m = object_to_buffer; object_to_buffer = occluder.object_to_buffer; occluder.object_to_buffer = m;
	int i = drawn; drawn = occluder.drawn; occluder.drawn = i;
	i = clear_pending; clear_pending = occluder.clear_pending; occluder.clear_pending = i;
	i = vertex_capacity; vertex_capacity = occluder.vertex_capacity; occluder.vertex_capacity = i;
	vec4 *v = vertices; vertices = occluder.vertices; occluder.vertices = v;
	float *d = depth; depth = occluder.depth; occluder.depth = d;
}

/******************************************************************************\
*
* Camera
*
\******************************************************************************/

/* The depth values stay as they are until the next occluder is added.
 */
void Occluder::clear() {
	plane = vec4(0.0f,0.0f,0.0f,0.0f);
	transform.setIdentity();
	world_to_buffer.setIdentity();
	object_to_buffer.setIdentity();
	drawn = 0;
	clear_pending = 1;
}

/* The clip plane faces away from the camera about eight near distances in
 * front of it: triangles are cut there, well clear of the eye, where the
 * projection stays well conditioned.
 */
void Occluder::set(const mat4 &projection,const mat4 &modelview) {
	clear();
	vec3 n(-modelview.m20,-modelview.m21,-modelview.m22);
	n.normalize();
	vec3 camera = inverse(modelview).getColumn3(3);
	float p10 = projection.m22;
	float p14 = projection.m23;
	plane = vec4(n,-8.0f * p10 * p14 / (1.0f - p10) - dot(n,camera));
	world_to_buffer = occluder_mapping() * projection * modelview;
	object_to_buffer = world_to_buffer;
}

void Occluder::setTransform(const mat4 &t) {
	transform = t;
	mul(object_to_buffer,world_to_buffer,transform);
}

/******************************************************************************\
*
* Occluders
*
\******************************************************************************/

/* An object-space point to buffer coordinates with the perspective divide.
 */
void Occluder::project(vec4 &ret,const vec3 &point) const {
	vec4 r;
	mul(r,object_to_buffer,vec4(point,1.0f));
	float iw = 1.0f / r.w;
	ret = vec4(r.x * iw,r.y * iw,r.z * iw,1.0f);
}

/* Triangles are cut by the clip plane in object space; the parts in front of
 * it are rasterised.
 */
void Occluder::addOccluder(const vec3 *vertex,int num_vertex,const unsigned short *indices,int num_indices) {
	if(clear_pending) {
		Math::memset(depth,0,SIZE * sizeof(float));
		clear_pending = 0;
	}
	if(num_vertex <= 0) return;
	
	// the work array grows to twice the demand and never shrinks
	if(vertex_capacity < num_vertex) {
		Memory::deallocate(vertices);
		vertex_capacity = num_vertex * 2;
		vertices = (vec4*)Memory::allocate((unsigned int)(vertex_capacity * sizeof(vec4)));
		for(int i = 0; i < vertex_capacity; i++) {
			vertices[i] = vec4(0.0f,0.0f,0.0f,1.0f);
		}
	}
	
	for(int i = 0; i < num_vertex; i++) {
		vertices[i] = vec4(vertex[i],1.0f);
	}
	Simd::projMat4Vec4(vertices,sizeof(vec4),object_to_buffer,vertices,sizeof(vec4),num_vertex);
	
	// w becomes the signed distance from the clip plane
	vec4 p;
	mul(p,plane,transform);
	for(int i = 0; i < num_vertex; i++) {
		const vec3 &v = vertex[i];
		vertices[i].w = p.x * v.x + p.y * v.y + p.z * v.z + p.w;
	}
	
	int ret = 0;
	for(int i = 0; i + 2 < num_indices; i += 3) {
		int index[3] = { indices[i + 0], indices[i + 1], indices[i + 2] };
		const vec4 *v[3] = { &vertices[index[0]], &vertices[index[1]], &vertices[index[2]] };
		int front[3] = { v[0]->w > 0.0f, v[1]->w > 0.0f, v[2]->w > 0.0f };
		int num_front = front[0] + front[1] + front[2];
		
		if(num_front == 3) {
			ret |= render_occluder(v[0],v[1],v[2]);
		}
		else if(num_front == 2) {
			// B behind, A and C after it in the triangle's order
			int b = front[0] ? (front[1] ? 2 : 1) : 0;
			int a = (b + 1) % 3;
			int c = (b + 2) % 3;
			const vec3 &pb = vertex[index[b]];
			float db = v[b]->w;
			vec4 ia,ic;
			project(ia,lerp(pb,vertex[index[a]],db / (db - v[a]->w)));
			project(ic,lerp(pb,vertex[index[c]],db / (db - v[c]->w)));
			ret |= render_occluder(&ia,v[a],v[c]);
			ret |= render_occluder(v[c],&ic,&ia);
		}
		else if(num_front == 1) {
			// F in front, the two others behind
			int f = front[0] ? 0 : (front[1] ? 1 : 2);
			int b1 = (f + 1) % 3;
			int b2 = (f + 2) % 3;
			const vec3 &pf = vertex[index[f]];
			float df = v[f]->w;
			vec4 i1,i2;
			project(i1,lerp(pf,vertex[index[b1]],df / (df - v[b1]->w)));
			project(i2,lerp(pf,vertex[index[b2]],df / (df - v[b2]->w)));
			ret |= render_occluder(v[f],&i1,&i2);
		}
	}
	drawn |= ret;
}

/******************************************************************************\
*
* Rasterisation
*
\******************************************************************************/

/* Buffer coordinates truncated toward zero. Far outside the buffer they are
 * held at 2^30, so that the edge products below stay within 64 bits.
 */
static inline long long occluder_int(float v) {
	if(v > 1073741824.0f) return 1073741824LL;
	if(v < -1073741824.0f) return -1073741824LL;
	return (long long)v;
}

static inline int occluder_clamp(long long v,int hi) {
	return (v < 0) ? 0 : ((v > hi) ? hi : (int)v);
}

/* Integer edge terms: the area and the two barycentric numerators are kept
 * in 64 bits, since large occluders near the clip plane reach coordinates
 * whose products pass the range of an int.
 */
int Occluder::render_occluder(const vec4 *v0,const vec4 *v1,const vec4 *v2) const {
	for(int i = 0; i < 3; i++) {
		if(!isfinite(v0->v[i]) || !isfinite(v1->v[i]) || !isfinite(v2->v[i])) return 0;
	}
	
	// sorted by y, top first
	const vec4 *t;
	if(v1->y < v0->y) { t = v0; v0 = v1; v1 = t; }
	if(v2->y < v1->y) { t = v1; v1 = v2; v2 = t; }
	if(v1->y < v0->y) { t = v0; v0 = v1; v1 = t; }
	
	long long X0 = occluder_int(v0->x),Y0 = occluder_int(v0->y);
	long long X1 = occluder_int(v1->x),Y1 = occluder_int(v1->y);
	long long X2 = occluder_int(v2->x),Y2 = occluder_int(v2->y);
	float Z0 = v0->z,Z1 = v1->z,Z2 = v2->z;
	
	long long A = (Y1 - Y0) * (X2 - X0) - (Y2 - Y0) * (X1 - X0);
	if(A == 0) return 0;
	double iA = 1.0 / (double)A;
	
	float zmin = fminf(Z0,fminf(Z1,Z2));
	float zmax = fmaxf(Z0,fmaxf(Z1,Z2));
	float dz1 = Z1 - Z0;
	float dz2 = Z2 - Z0;
	
	int ret = 0;
	for(int half = 0; half < 2; half++) {
		int ys = occluder_clamp(half ? Y1 : Y0,HEIGHT);
		int ye = occluder_clamp(half ? Y2 : Y1,HEIGHT);
		for(int y = ys; y < ye; y++) {
			double xa = (double)X0 + (double)(y - Y0) * (double)(X2 - X0) / (double)(Y2 - Y0);
			double xb;
			if(half == 0) xb = (double)X0 + (double)(y - Y0) * (double)(X1 - X0) / (double)(Y1 - Y0);
			else xb = (double)X1 + (double)(y - Y1) * (double)(X2 - X1) / (double)(Y2 - Y1);
			double ca = ceil(xa);
			double cb = ceil(xb);
			int xs = (int)fmin(fmax(fmin(ca,cb),0.0),(double)WIDTH);
			int xe = (int)fmin(fmax(fmax(ca,cb),0.0),(double)WIDTH);
			if(xs >= xe) continue;
			
			long long n1 = (X0 - xs) * (Y2 - Y0) + (y - Y0) * (X2 - X0);
			long long n2 = (xs - X0) * (Y1 - Y0) - (y - Y0) * (X1 - X0);
			float *row = depth + y * WIDTH;
			for(int x = xs; x < xe; x++) {
				float z = Z0 + (float)((double)n1 * iA) * dz1 + (float)((double)n2 * iA) * dz2;
				z = fminf(fmaxf(z,zmin),zmax);
				if(row[x] < z) {
					row[x] = z;
					ret = 1;
				}
				n1 -= Y2 - Y0;
				n2 += Y1 - Y0;
			}
		}
	}
	return ret;
}

/******************************************************************************\
*
* Tests
*
\******************************************************************************/

/* The screen rectangle and the nearest depth of a box; 0 when a corner lies
 * behind the camera (a clip w with its sign bit set, -0 included).
 */
int Occluder::project_bound_box(const vec3 &min,const vec3 &max,int &x0,int &y0,int &x1,int &y1,float &z) const {
	vec4 lo = vec4_inf;
	vec4 hi = -vec4_inf;
	for(int i = 0; i < 8; i++) {
		vec4 corner((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z,1.0f);
		vec4 r;
		mul(r,object_to_buffer,corner);
		if(signbit(r.w)) return 0;
		#ifdef VELMORA_SSE
			r.vec = _mm_div_ps(r.vec,_mm_set1_ps(r.w));
		#else
			float w = r.w;
			r.x /= w; r.y /= w; r.z /= w; r.w /= w;
		#endif
		lo = ::min(lo,r);
		hi = ::max(hi,r);
	}
	x0 = (int)fminf(fmaxf(lo.x,0.0f),(float)(WIDTH - 1));
	x1 = (int)fminf(fmaxf(hi.x,0.0f),(float)(WIDTH - 1));
	y0 = (int)fminf(fmaxf(lo.y,0.0f),(float)(HEIGHT - 1));
	y1 = (int)fminf(fmaxf(hi.y,0.0f),(float)(HEIGHT - 1));
	z = hi.z;
	return 1;
}

/*
 */
int Occluder::row_below_generic(const float *row,int count,float z) {
	for(int i = 0; i < count; i++) {
		if(row[i] < z) return 1;
	}
	return 0;
}

int Occluder::row_above_generic(const float *row,int count,float z) {
	for(int i = 0; i < count; i++) {
		if(row[i] > z) return 1;
	}
	return 0;
}

int Occluder::row_below(const float *row,int count,float z) {
	#ifdef VELMORA_SSE
		int i = 0;
		__m128 v = _mm_set1_ps(z);
		for(; i + 4 <= count; i += 4) {
			if(_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(row + i),v))) return 1;
		}
		return row_below_generic(row + i,count - i,z);
	#else
		return row_below_generic(row,count,z);
	#endif
}

int Occluder::row_above(const float *row,int count,float z) {
	#ifdef VELMORA_SSE
		int i = 0;
		__m128 v = _mm_set1_ps(z);
		for(; i + 4 <= count; i += 4) {
			if(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(row + i),v))) return 1;
		}
		return row_above_generic(row + i,count - i,z);
	#else
		return row_above_generic(row,count,z);
	#endif
}

/* Nothing drawn, or a box reaching behind the camera, may always be visible.
 */
int Occluder::inside(const vec3 &min,const vec3 &max) const {
	if(drawn == 0) return 1;
	int x0,y0,x1,y1;
	float z;
	if(project_bound_box(min,max,x0,y0,x1,y1,z) == 0) return 1;
	for(int y = y0; y <= y1; y++) {
		if(row_below(depth + y * WIDTH + x0,x1 - x0 + 1,z)) return 1;
	}
	return 0;
}

int Occluder::insideAll(const vec3 &min,const vec3 &max) const {
	if(drawn == 0) return 1;
	int x0,y0,x1,y1;
	float z;
	if(project_bound_box(min,max,x0,y0,x1,y1,z) == 0) return 1;
	for(int y = y0; y <= y1; y++) {
		if(row_above(depth + y * WIDTH + x0,x1 - x0 + 1,z)) return 0;
	}
	return 1;
}

int Occluder::inside(const BoundBox &bb) const {
	if(bb.isValid() == 0) return 0;
	return inside(bb.getMin(),bb.getMax());
}

int Occluder::inside(const BoundSphere &bs) const {
	if(bs.isValid() == 0) return 0;
	vec3 center = bs.getCenter();
	vec3 radius(bs.getRadius());
	return inside(center - radius,center + radius);
}

int Occluder::insideAll(const BoundBox &bb) const {
	if(bb.isValid() == 0) return 0;
	return insideAll(bb.getMin(),bb.getMax());
}

int Occluder::insideAll(const BoundSphere &bs) const {
	if(bs.isValid() == 0) return 0;
	vec3 center = bs.getCenter();
	vec3 radius(bs.getRadius());
	return insideAll(center - radius,center + radius);
}
