/* Particles: the render vertices of the six types and the depth sort.
 */

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "math/Geometry.h"
#include "terrain/Particles.h"

namespace {

// Turns the live particles into four vertices each, written to a buffer that the caller must size
// for four times the particle count. create_particles picks a builder by type; each works out
// corner positions, and the helpers add the texture corner and the age. All but the chain builder
// go through one loop macro, which first sorts by distance when depth sorting is on and then walks
// the particles through the sorted indices. The particle list itself is never reordered.
const float SQRT2 = 1.41421356f;

// corner (u, v) of the twelve variations
const unsigned char texcoords[12][4][2] = {
	{ { 0, 255 }, { 255, 255 }, { 255, 0 }, { 0, 0 } },
	{ { 0, 0 }, { 0, 255 }, { 255, 255 }, { 255, 0 } },
	{ { 255, 0 }, { 0, 0 }, { 0, 255 }, { 255, 255 } },
	{ { 255, 255 }, { 255, 0 }, { 0, 0 }, { 0, 255 } },
	{ { 0, 255 }, { 0, 0 }, { 255, 0 }, { 255, 255 } },
	{ { 0, 0 }, { 255, 0 }, { 255, 255 }, { 0, 255 } },
	{ { 255, 0 }, { 255, 255 }, { 0, 255 }, { 0, 0 } },
	{ { 255, 255 }, { 0, 255 }, { 0, 0 }, { 255, 0 } },
	{ { 0, 255 }, { 255, 255 }, { 255, 0 }, { 0, 0 } },
	{ { 255, 255 }, { 0, 255 }, { 0, 0 }, { 255, 0 } },
	{ { 0, 255 }, { 255, 255 }, { 255, 0 }, { 0, 0 } },
	{ { 0, 0 }, { 255, 0 }, { 255, 255 }, { 0, 255 } },
};

// Age runs from 0 at spawn to 65535 at the end of life: at half life the rounded value is 32768
// and the result 32767. The negated test also turns NaN into 0, which would otherwise make the
// integer conversion undefined.
inline unsigned short age_of(const Particles::Particle &p) {
	float a = floorf((float)p.life * p.ilife * 65535.0f + 0.5f);
	if(!(a > 0.0f)) a = 0.0f;
	if(a > 65535.0f) a = 65535.0f;
	return (unsigned short)(65535 - (int)a);
}

// a variation outside the table (a damaged state) draws as the plain one
inline int variation_of(const Particles::Particle &p) {
	return (p.variation >= 0 && p.variation < 12) ? p.variation : 0;
}

inline void put(Particles::RenderVertex &v,const vec3 &p,const unsigned char *uv,unsigned short age) {
	v.xyz[0] = p.x;
	v.xyz[1] = p.y;
	v.xyz[2] = p.z;
	v.texcoord[0] = uv[0];
	v.texcoord[1] = uv[1];
	v.age = age;
}

// The corners must be given in order around the quad, since they are paired with the texture
// corners by position.
inline void quad(Particles::RenderVertex *v,const Particles::Particle &p,const vec3 &c0,const vec3 &c1,const vec3 &c2,const vec3 &c3) {
	const unsigned char (*t)[2] = texcoords[variation_of(p)];
	unsigned short age = age_of(p);
	put(v[0],c0,t[0],age);
	put(v[1],c1,t[1],age);
	put(v[2],c2,t[2],age);
	put(v[3],c3,t[3],age);
}

// The matrix is stored by columns, hence the stride of 4. The rows of a modelview's rotation are
// the view axes in the space of the particles.
inline vec3 row3(const mat4 &m,int row) { return vec3(m.mat[row],m.mat[row + 4],m.mat[row + 8]); }

}

namespace {

void swap_distances(Particles::Distance *d,int a,int b) {
	Particles::Distance t = d[a];
	d[a] = d[b];
	d[b] = t;
}

/* Distances that each exceed the next are already in their only order, and
 * a range of one distance (no NaN among them) needs no order at all: one
 * pass tells both apart from the rest.
 */
bool distances_settled(const Particles::Distance *d,int low,int high) {
	int k = low;
	while(k < high && d[k].distance > d[k + 1].distance) k++;
	if(k == high) return true;
	// A range that starts out decreasing and then breaks off is neither sorted nor all equal, so
	// the second pass is skipped.
	if(k > low) return false;
	float v = d[low].distance;
	// Starts at low itself on purpose: a NaN there differs from itself and fails the test.
	for(k = low; k <= high; k++) {
		if(!(d[k].distance == v)) return false;
	}
	return true;
}

} // namespace

/* Equal distances have no order of their own, so a range of them stays as it
 * is rather than being swapped about by the partitions.
 */
void Particles::sort_distances(Distance *d,int count) {
	if(count < 2) return;
	// the smaller side is pushed last and sorted first, so the stack stays
	// below log2(count) ranges
	struct Range { int low, high; };
	// Halving an int count gives at most 31 levels, so 64 entries are ample.
	Range stack[64];
	int depth = 0;
	stack[depth].low = 0;
	stack[depth].high = count - 1;
	depth++;
	while(depth > 0) {
		depth--;
		int low = stack[depth].low;
		int high = stack[depth].high;
		while(high > low) {
			if(distances_settled(d,low,high)) break;
			int i = low;
			int j = high;
			// Copied by value, because the swaps may move the pivot element. The strict
			// comparisons stop at values equal to it, which keeps both scans inside the range. For
			// 1, 3, 2 the pivot is 3; the first swap gives 3, 1, 2, and the range 1, 2 is left to
			// sort.
			float pivot = d[(low + high) >> 1].distance;
			while(i <= j) {
				while(d[i].distance > pivot) i++;
				while(d[j].distance < pivot) j--;
				// Equality counts too: when both meet on one element they must step past each
				// other, or the loop would not end.
				if(i <= j) {
					swap_distances(d,i,j);
					i++;
					j--;
				}
			}
			// [low, j] and [i, high] remain; loop on the smaller one
			if(j - low < high - i) {
				if(i < high) { stack[depth].low = i; stack[depth].high = high; depth++; }
				high = j;
			} else {
				if(low < j) { stack[depth].low = low; stack[depth].high = j; depth++; }
				low = i;
			}
		}
	}
}

void Particles::sort_particles(const vec3 &camera) {
	int num = particles->size();
	distances.resize(num);
	for(int i = 0; i < num; i++) {
		// The squared distance gives the same order without a root.
		distances[i].distance = length2((*particles)[i].position - camera);
		distances[i].index = i;
	}
	if(num >= 2) sort_distances(distances.get(),num);
}

/*
 */
void Particles::create_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	switch(type) {
		case TYPE_BILLBOARD: create_billboard_particles(vertices,modelview,camera); break;
		case TYPE_FLAT: create_flat_particles(vertices,modelview,camera); break;
		case TYPE_POINT: create_point_particles(vertices,modelview,camera); break;
		case TYPE_LENGTH: create_length_particles(vertices,modelview,camera); break;
		case TYPE_RANDOM: create_random_particles(vertices,modelview,camera); break;
		case TYPE_CHAIN: create_chain_particles(vertices,modelview,camera); break;
		// An unknown type leaves the buffer as it was.
		default: break;
	}
}

// Variadic because commas in the body would otherwise split it into several arguments. Slot n
// follows the drawing order, while p comes through the sorted index.
#define PARTICLES_EACH(...) { \
	int num = particles->size(); \
	if(depth_sort && num >= 2) sort_particles(camera); \
	int sorted = (depth_sort && num >= 2); \
	for(int n = 0; n < num; n++) { \
		const Particle &p = (*particles)[sorted ? distances[n].index : n]; \
		RenderVertex *v = vertices + n * 4; \
		__VA_ARGS__ \
	} \
}

void Particles::create_billboard_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	// A corner of a square with half side r lies r times the square root of 2 from its centre.
	// Together with the 45 degrees taken off at spawn, a particle of angle 0 and radius 1 gets its
	// first corner at -X - Y and stands upright.
	vec3 X = row3(modelview,0) * SQRT2;
	vec3 Y = row3(modelview,1) * SQRT2;
	// A mirrored modelview would reverse the winding of the quads; flipping Y restores it.
	if(dot(cross(X,Y),row3(modelview,2)) < 0.0f) Y = -Y;
	PARTICLES_EACH({
		float s,c;
		Math::sincosFast(p.angle,s,c);
		s *= p.radius;
		c *= p.radius;
		vec3 a = X * c - Y * s;
		vec3 b = Y * c + X * s;
		quad(v,p,p.position - a,p.position - b,p.position + a,p.position + b);
	})
}

void Particles::create_flat_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	(void)modelview;
	// The plane follows the emitter's current third axis, while the in-plane axis was stored at
	// spawn. That axis already carries the square root of 2, so only Y is scaled here.
	vec3 Z = emitter_transform.getColumn3(2);
	PARTICLES_EACH({
		float s,c;
		Math::sincosFast(p.angle,s,c);
		s *= p.radius;
		c *= p.radius;
		vec3 X = p.parameter;
		vec3 Y = cross(Z,X);
		Y = Y * (Math::fastRsqrtf(length2(Y)) * SQRT2);
		vec3 a = X * c - Y * s;
		vec3 b = Y * c + X * s;
		quad(v,p,p.position - a,p.position - b,p.position + a,p.position + b);
	})
}

void Particles::create_point_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	// The angle is ignored, and the corners are built directly from the axis sums, so no diagonal
	// factor is needed.
	vec3 X = row3(modelview,0);
	vec3 Y = row3(modelview,1);
	if(dot(cross(X,Y),row3(modelview,2)) < 0.0f) Y = -Y;
	PARTICLES_EACH({
		vec3 G = (X + Y) * p.radius;
		vec3 H = (X - Y) * p.radius;
		quad(v,p,p.position - G,p.position + H,p.position + G,p.position - H);
	})
}

void Particles::create_length_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	(void)modelview;
	// S is the half width, across both the motion and the line of sight. W runs along the motion
	// as the camera sees it and extends both ends by one radius. The far end is the point that
	// update stored.
	PARTICLES_EACH({
		vec3 e = camera - p.position;
		vec3 d = p.velocity - p.emitter_velocity;
		vec3 S = cross(d,e);
		S = S * (Math::fastRsqrtf(length2(S)) * p.radius);
		vec3 W = cross(e,S);
		W = W * (Math::fastRsqrtf(length2(W)) * p.radius);
		const vec3 &t = p.parameter;
		quad(v,p,p.position - S - W,p.position + S - W,t + S + W,t - S + W);
	})
}

void Particles::create_random_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	(void)modelview;
	// The stored direction is the quad's normal, so these particles do not turn to the camera; the
	// angle spins them within that plane.
	PARTICLES_EACH({
		float s,c;
		Math::sincosFast(p.angle,s,c);
		s *= p.radius * SQRT2;
		c *= p.radius * SQRT2;
		vec3 A,B;
		orthoBasis(&p.parameter.x,&A.x,&B.x);
		vec3 a = A * c - B * s;
		vec3 b = B * c + A * s;
		quad(v,p,p.position - a,p.position - b,p.position + a,p.position + b);
	})
}

void Particles::create_chain_particles(RenderVertex *vertices,const mat4 &modelview,const vec3 &camera) {
	(void)modelview;
	int num = particles->size();
	if(num <= 2) {
		// Too few particles for a segment: zeroed vertices make quads without area, so nothing
		// shows.
		if(num > 0) memset(vertices,0,sizeof(RenderVertex) * 4 * num);
		return;
	}
	const Particle *ps = particles->get();
	RenderVertex *v = vertices;
	int u_p = 0;
	vec3 side_p;
	// Joins neighbours in list order, which is why depth sorting is not applied. The side at a
	// joint needs the particle after it, so the last particle only gives a direction and num - 2
	// quads are made.
	for(int k = 0; k + 2 < num; k++) {
		const Particle &P = ps[k];
		const Particle &Q = ps[k + 1];
		if(k == 0) {
			side_p = cross(camera - P.position,Q.position - P.position);
			side_p = side_p * (Math::fastRsqrtf(length2(side_p)) * P.radius);
		}
		vec3 side_q = cross(camera - Q.position,ps[k + 2].position - Q.position);
		side_q = side_q * (Math::fastRsqrtf(length2(side_q)) * Q.radius);
		// The texture coordinate grows by position in the list: with 5 particles the joints lie at
		// 0, 51, 102 and 153.
		int u_q = (255 * (k + 1)) / num;
		if(u_q > 255) u_q = 255;
		unsigned char t0[2] = { (unsigned char)u_p, 0 };
		unsigned char t1[2] = { (unsigned char)u_p, 255 };
		unsigned char t2[2] = { (unsigned char)u_q, 255 };
		unsigned char t3[2] = { (unsigned char)u_q, 0 };
		put(v[0],P.position + side_p,t0,age_of(P));
		put(v[1],P.position - side_p,t1,age_of(P));
		put(v[2],Q.position - side_q,t2,age_of(Q));
		put(v[3],Q.position + side_q,t3,age_of(Q));
		v += 4;
		u_p = u_q;
		// The next quad starts with the side that this one ended on, so the ribbon has no gaps at
		// the joints.
		side_p = side_q;
	}
	// The 8 vertices left over collapse onto the last corner of the ribbon, so the full four per
	// particle are written and the spare quads have no area.
	const Particle &L = ps[num - 2];
	vec3 end = L.position + side_p;
	const unsigned char *t = texcoords[variation_of(L)][2];
	for(int i = 0; i < 8; i++) put(v[i],end,t,age_of(L));
}
