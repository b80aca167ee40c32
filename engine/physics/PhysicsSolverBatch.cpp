/* PhysicsSolverBatch: packed contacts, grouped passes and the four-lane
 * impulse kernel with its plain twin.
 *
 * Both kernels make, lane by lane, the scalar operations of the impulse
 * routines in their order (dot products added x, y, then z; a vector times
 * a product of scalars made first), and every skipped step leaves its values
 * untouched rather than adding a zero, so the bits agree with the routines.
 */

#include <string.h>

#include "math/Math.h"
#include "physics/bodies/Body.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsSolver.h"
#include "physics/PhysicsSolverBatch.h"

namespace {
	
	// the routines' threshold of skipped impulses
	const float EPSILON = 1e-6f;
	
	inline void put3(float *dst,const vec3 &v,float w) {
		dst[0] = v.x;
		dst[1] = v.y;
		dst[2] = v.z;
		dst[3] = w;
	}
	
	inline void put3(float *dst,const float *src) {
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
		dst[3] = 0.0f;
	}
	
	inline float all_bits(int on) {
		uint32_t bits = (on) ? 0xffffffffu : 0u;
		float f;
		memcpy(&f,&bits,sizeof(f));
		return f;
	}
	
	// sizes that grow take twice what they need, so a step allocates only
	// when its island has grown past every earlier one
	template <class T> inline int sized(Vector<T> &v,int n) {
		if(v.getCapacity() < n) v.reserve(n);
		v.resize(n);
		return v.size() == n;
	}
	
	inline int has_bits(float f) {
		uint32_t bits;
		memcpy(&bits,&f,sizeof(bits));
		return bits != 0;
	}
	
}

/******************************************************************************\
*
* Preparation
*
\******************************************************************************/

PhysicsSolverBatch::PhysicsSolverBatch() : contacts(nullptr), num_contacts(0) {
	
}

/* An open table from body to slot, at most half full; the contacts of one
 * owner come one after the other, so most look-ups hit at once. -1 when the
 * table would pass half full.
 */
int PhysicsSolverBatch::slot(BodyRigid *body) {
	int mask = keys.size() - 1;
	uintptr_t key = (uintptr_t)body;
	int i = (int)(((key >> 4) * 0x9e3779b1u) & (uintptr_t)mask);
	while(1) {
		if(keys[i] == body) return values[i];
		if(keys[i] == nullptr) break;
		i = (i + 1) & mask;
	}
	if(bodies.size() * 2 >= keys.size()) return -1;
	keys[i] = body;
	values[i] = bodies.size();
	bodies.append(body);
	return values[i];
}

int PhysicsSolverBatch::prepare(PhysicsContact **c,int num,int num_bodies) {
	contacts = nullptr;
	num_contacts = 0;
	for(int i = 0; i < num; i++) {
		if(c[i]->response != PhysicsSolver::contact_response_body && c[i]->response != PhysicsSolver::contact_response_static) return 0;
	}
	// the island's bodies, or two a contact where fewer
	int most = (num_bodies < num * 2) ? num_bodies : num * 2;
	int size = 16;
	while(size < most * 2 && size < (1 << 30)) size *= 2;
	if(sized(keys,size) == 0 || sized(values,size) == 0) return 0;
	memset(static_cast<void*>(keys.get()),0,sizeof(BodyRigid*) * size);
	bodies.clear();
	if(sized(rows,num + 1) == 0 || sized(states,num + 1) == 0) return 0;
	
	for(int i = 0; i < num; i++) {
		const PhysicsContact *contact = c[i];
		int is_body = (contact->response == PhysicsSolver::contact_response_body);
		PhysicsSolverRow &row = rows[i];
		row.body0 = slot(static_cast<BodyRigid*>(contact->body0));
		row.body1 = (is_body) ? slot(static_cast<BodyRigid*>(contact->body1)) : -2;
		// a body from outside the island: the routines take the contacts
		if(row.body0 < 0 || row.body1 == -1) return 0;
		put3(row.normal,contact->normal,contact->imass0);
		put3(row.tangent1,contact->tangent1,(is_body) ? contact->imass1 : 0.0f);
		put3(row.tangent2,contact->tangent2,contact->mass_normal);
		put3(row.lever0,contact->lever0,contact->mass_tangent1);
		put3(row.lever1,(is_body) ? contact->lever1 : vec3_zero,contact->mass_tangent2);
		put3(row.angular_normal0,contact->angular_normal0,contact->bias);
		put3(row.angular_normal1,(is_body) ? contact->angular_normal1 : vec3_zero,contact->friction);
		put3(row.angular_tangent10,contact->angular_tangent10,all_bits(is_body));
		put3(row.angular_tangent11,(is_body) ? contact->angular_tangent11 : vec3_zero,0.0f);
		put3(row.angular_tangent20,contact->angular_tangent20,0.0f);
		put3(row.angular_tangent21,(is_body) ? contact->angular_tangent21 : vec3_zero,0.0f);
		row.pad[0] = 0;
		row.pad[1] = 0;
		PhysicsSolverState &state = states[i];
		state.impulse[0] = contact->impulse_normal;
		state.impulse[1] = contact->impulse_tangent1;
		state.impulse[2] = contact->impulse_tangent2;
		state.impulse[3] = contact->impulse_bias;
		put3(state.velocity,contact->velocity,contact->max_impulse);
	}
	
	// the zero slot takes the static side and the unused lanes; the
	// schedule's static side is the slot after it
	int zero = bodies.size();
	if(sized(pairs,num * 2) == 0) return 0;
	for(int i = 0; i < num; i++) {
		pairs[i * 2 + 0] = rows[i].body0;
		pairs[i * 2 + 1] = (rows[i].body1 < 0) ? zero + 1 : rows[i].body1;
		if(rows[i].body1 < 0) rows[i].body1 = zero;
	}
	PhysicsSolverRow &empty = rows[num];
	memset(static_cast<void*>(&empty),0,sizeof(empty));
	empty.body0 = zero;
	empty.body1 = zero;
	memset(static_cast<void*>(&states[num]),0,sizeof(PhysicsSolverState));
	if(sized(motions,zero + 1) == 0) return 0;
	memset(static_cast<void*>(&motions[zero]),0,sizeof(PhysicsSolverMotion));
	
	// the contact-order pass is the same in every iteration of the step
	if(schedule(pairs.get(),num,zero + 1,nullptr,num,in_order,last,next,fill) == 0) return 0;
	contacts = c;
	num_contacts = num;
	return 1;
}

void PhysicsSolverBatch::load() {
	for(int i = 0; i < bodies.size(); i++) {
		const BodyRigid *body = bodies[i];
		PhysicsSolverMotion &m = motions[i];
		put3(m.linear,body->getLinearVelocity().v);
		put3(m.angular,body->getAngularVelocity().v);
		put3(m.linear_correction,body->getLinearCorrectionVelocity().v);
		put3(m.angular_correction,body->getAngularCorrectionVelocity().v);
	}
}

void PhysicsSolverBatch::store() {
	for(int i = 0; i < bodies.size(); i++) {
		BodyRigid *body = bodies[i];
		const PhysicsSolverMotion &m = motions[i];
		body->setLinearVelocity(vec3(m.linear));
		body->setAngularVelocity(vec3(m.angular));
		body->setLinearCorrectionVelocity(vec3(m.linear_correction));
		body->setAngularCorrectionVelocity(vec3(m.angular_correction));
	}
}

void PhysicsSolverBatch::finish() {
	for(int i = 0; i < num_contacts; i++) {
		PhysicsContact *contact = contacts[i];
		const PhysicsSolverState &state = states[i];
		contact->impulse_normal = state.impulse[0];
		contact->impulse_tangent1 = state.impulse[1];
		contact->impulse_tangent2 = state.impulse[2];
		contact->impulse_bias = state.impulse[3];
		contact->velocity = vec3(state.velocity);
		contact->max_impulse = state.velocity[3];
	}
	contacts = nullptr;
	num_contacts = 0;
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/* A contact goes into the first group with a free lane after the last group
 * that holds one of its bodies; the search starts at the lowest group with a
 * free lane and next skips the full groups after it (with path halving), so a
 * pass costs about one step a contact. pairs names the two
 * slots of each contact, num_slots for the static side, whose entry in last
 * stays -1 and so orders nothing.
 */
int PhysicsSolverBatch::schedule(const int *pairs,int num,int num_slots,const int *order,int empty,Vector<int> &groups,Vector<int> &last,Vector<int> &next,Vector<int> &fill) {
	if(sized(last,num_slots + 1) == 0 || sized(next,num + 1) == 0 || sized(fill,num + 1) == 0 || sized(groups,num * 4 + 4) == 0) {
		groups.clear();
		return 0;
	}
	int *l = last.get();
	int *x = next.get();
	int *f = fill.get();
	int *out = groups.get();
	for(int i = 0; i <= num_slots; i++) l[i] = -1;
	int num_groups = 0;
	int low = 0;
	x[0] = 0;
	for(int i = 0; i < num; i++) {
		int index = (order) ? order[i] : i;
		int b0 = pairs[index * 2 + 0];
		int b1 = pairs[index * 2 + 1];
		int first = (l[b0] > l[b1]) ? l[b0] : l[b1];
		// every group below low is full
		int g = (first < low) ? low : first + 1;
		while(x[g] != g) {
			x[g] = x[x[g]];
			g = x[g];
		}
		if(g == num_groups) {
			f[g] = 0;
			num_groups++;
			x[num_groups] = num_groups;
		}
		out[g * 4 + f[g]] = index;
		if(++f[g] == 4) {
			x[g] = g + 1;
			while(low < num_groups && f[low] == 4) low++;
		}
		l[b0] = g;
		l[b1] = g;
		l[num_slots] = -1;
	}
	for(int g = 0; g < num_groups; g++) {
		for(int k = f[g]; k < 4; k++) out[g * 4 + k] = empty;
	}
	groups.resize(num_groups * 4);
	return 1;
}

void PhysicsSolverBatch::pass(const int *order,int count) {
	if(num_contacts == 0) return;
	const Vector<int> *groups = &in_order;
	if(order) {
		if(schedule(pairs.get(),count,motions.size(),order,num_contacts,shuffled,last,next,fill) == 0) {
			// no room for the groups: one contact a group
			for(int i = 0; i < count; i++) {
				int lanes[4] = { order[i], num_contacts, num_contacts, num_contacts };
				solve(rows.get(),states.get(),motions.get(),lanes);
			}
			return;
		}
		groups = &shuffled;
	}
	const int *lanes = groups->get();
	int num = groups->size();
	const PhysicsSolverRow *r = rows.get();
	PhysicsSolverState *s = states.get();
	PhysicsSolverMotion *m = motions.get();
	for(int i = 0; i < num; i += 4) {
		// a shuffled pass reads the rows out of order: the group after the
		// next is fetched while this one is solved
		if(i + 8 < num) {
			for(int k = 8; k < 12; k++) {
				const char *row = (const char*)&r[lanes[i + k]];
				__builtin_prefetch(row);
				__builtin_prefetch(row + 64);
				__builtin_prefetch(row + 128);
				__builtin_prefetch(&s[lanes[i + k]]);
			}
		}
		solve(r,s,m,lanes + i);
	}
}

/******************************************************************************\
*
* Kernels
*
\******************************************************************************/

namespace {
	
	// x, y, z of one vector, plain floats
	struct SolverBatchVec {
		float x,y,z;
	};
	
	inline SolverBatchVec solverBatch_vec(const float *v) {
		SolverBatchVec r = { v[0], v[1], v[2] };
		return r;
	}
	inline void solverBatch_put(float *dst,const SolverBatchVec &v) {
		dst[0] = v.x;
		dst[1] = v.y;
		dst[2] = v.z;
		dst[3] = 0.0f;
	}
	inline SolverBatchVec operator+(const SolverBatchVec &a,const SolverBatchVec &b) {
		SolverBatchVec r = { a.x + b.x, a.y + b.y, a.z + b.z };
		return r;
	}
	inline SolverBatchVec operator-(const SolverBatchVec &a,const SolverBatchVec &b) {
		SolverBatchVec r = { a.x - b.x, a.y - b.y, a.z - b.z };
		return r;
	}
	inline SolverBatchVec operator*(const SolverBatchVec &a,float k) {
		SolverBatchVec r = { a.x * k, a.y * k, a.z * k };
		return r;
	}
	inline SolverBatchVec solverBatch_cross(const SolverBatchVec &a,const SolverBatchVec &b) {
		SolverBatchVec r = { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
		return r;
	}
	inline float solverBatch_dot(const SolverBatchVec &a,const SolverBatchVec &b) {
		return a.x * b.x + a.y * b.y + a.z * b.z;
	}
	inline float solverBatch_clamp(float x,float limit) {
		if(x < -limit) return -limit;
		if(x >= limit) return limit;
		return x;
	}
	
}

/* One lane after the other: the lanes share no body, so this is what the
 * four-lane kernel makes at once.
 */
void PhysicsSolverBatch::solve_generic(const PhysicsSolverRow *rows,PhysicsSolverState *states,PhysicsSolverMotion *motions,const int *lanes) {
	for(int l = 0; l < 4; l++) {
		const PhysicsSolverRow &row = rows[lanes[l]];
		PhysicsSolverState &state = states[lanes[l]];
		PhysicsSolverMotion &a = motions[row.body0];
		PhysicsSolverMotion &b = motions[row.body1];
		int pushes1 = has_bits(row.angular_tangent10[3]);
		SolverBatchVec n = solverBatch_vec(row.normal);
		SolverBatchVec t1 = solverBatch_vec(row.tangent1);
		SolverBatchVec t2 = solverBatch_vec(row.tangent2);
		SolverBatchVec r0 = solverBatch_vec(row.lever0);
		SolverBatchVec r1 = solverBatch_vec(row.lever1);
		SolverBatchVec an0 = solverBatch_vec(row.angular_normal0);
		SolverBatchVec an1 = solverBatch_vec(row.angular_normal1);
		float m0 = row.normal[3];
		float m1 = row.tangent1[3];
		float mass_normal = row.tangent2[3];
		float mass_tangent1 = row.lever0[3];
		float mass_tangent2 = row.lever1[3];
		float bias = row.angular_normal0[3];
		float friction = row.angular_normal1[3];
		SolverBatchVec v0 = solverBatch_vec(a.linear);
		SolverBatchVec w0 = solverBatch_vec(a.angular);
		SolverBatchVec v1 = solverBatch_vec(b.linear);
		SolverBatchVec w1 = solverBatch_vec(b.angular);
		
		SolverBatchVec u = (v0 + solverBatch_cross(w0,r0)) - (v1 + solverBatch_cross(w1,r1));
		// the fourth word keeps the largest increment
		state.velocity[0] = u.x;
		state.velocity[1] = u.y;
		state.velocity[2] = u.z;
		
		// normal
		float lambda = -solverBatch_dot(u,n) * mass_normal;
		float total = state.impulse[0] + lambda;
		if(total < 0.0f) total = 0.0f;
		float delta = total - state.impulse[0];
		if(fabsf(lambda) > EPSILON && PhysicsSolver::isFinite(lambda) && PhysicsSolver::isFinite(delta)) {
			if(lambda > state.velocity[3]) state.velocity[3] = lambda;
			state.impulse[0] = total;
			if(delta != 0.0f) {
				v0 = v0 + n * (m0 * delta);
				w0 = w0 + an0 * delta;
				if(pushes1) {
					v1 = v1 - n * (m1 * delta);
					w1 = w1 - an1 * delta;
				}
			}
		}
		
		// friction, on the velocity from before the normal step
		float u1 = solverBatch_dot(u,t1);
		float u2 = solverBatch_dot(u,t2);
		float lambda1 = -u1 * mass_tangent1;
		float lambda2 = -u2 * mass_tangent2;
		float limit = friction * state.impulse[0] * Math::fastRsqrtf(u1 * u1 + u2 * u2);
		float limit1 = fabsf(u1) * limit;
		float limit2 = fabsf(u2) * limit;
		float old1 = solverBatch_clamp(state.impulse[1],limit1);
		float old2 = solverBatch_clamp(state.impulse[2],limit2);
		float new1 = solverBatch_clamp(old1 + lambda1,limit1);
		float new2 = solverBatch_clamp(old2 + lambda2,limit2);
		float delta1 = new1 - old1;
		float delta2 = new2 - old2;
		int finite = PhysicsSolver::isFinite(lambda1) && PhysicsSolver::isFinite(lambda2) && PhysicsSolver::isFinite(delta1) && PhysicsSolver::isFinite(delta2);
		if((fabsf(lambda1) > EPSILON || fabsf(lambda2) > EPSILON) && finite) {
			state.impulse[1] = new1;
			state.impulse[2] = new2;
			SolverBatchVec p = t1 * delta1 + t2 * delta2;
			v0 = v0 + p * m0;
			w0 = (w0 + solverBatch_vec(row.angular_tangent10) * delta1) + solverBatch_vec(row.angular_tangent20) * delta2;
			if(pushes1) {
				v1 = v1 - p * m1;
				w1 = w1 - (solverBatch_vec(row.angular_tangent11) * delta1 + solverBatch_vec(row.angular_tangent21) * delta2);
			}
		}
		solverBatch_put(a.linear,v0);
		solverBatch_put(a.angular,w0);
		if(pushes1) {
			solverBatch_put(b.linear,v1);
			solverBatch_put(b.angular,w1);
		}
		
		// the position pass
		SolverBatchVec vc0 = solverBatch_vec(a.linear_correction);
		SolverBatchVec wc0 = solverBatch_vec(a.angular_correction);
		SolverBatchVec vc1 = solverBatch_vec(b.linear_correction);
		SolverBatchVec wc1 = solverBatch_vec(b.angular_correction);
		SolverBatchVec uc = (vc0 + solverBatch_cross(wc0,r0)) - (vc1 + solverBatch_cross(wc1,r1));
		lambda = (bias - solverBatch_dot(uc,n)) * mass_normal;
		total = state.impulse[3] + lambda;
		if(total < 0.0f) total = 0.0f;
		delta = total - state.impulse[3];
		if(fabsf(lambda) > EPSILON && PhysicsSolver::isFinite(lambda) && PhysicsSolver::isFinite(delta)) {
			state.impulse[3] = total;
			if(delta != 0.0f) {
				solverBatch_put(a.linear_correction,vc0 + n * (m0 * delta));
				solverBatch_put(a.angular_correction,wc0 + an0 * delta);
				if(pushes1) {
					solverBatch_put(b.linear_correction,vc1 - n * (m1 * delta));
					solverBatch_put(b.angular_correction,wc1 - an1 * delta);
				}
			}
		}
	}
}

#ifdef VELMORA_SSE

namespace {
	
	// one component of four lanes each
	struct SolverBatchLanes {
		__m128 x,y,z;
	};
	
	inline SolverBatchLanes operator+(const SolverBatchLanes &a,const SolverBatchLanes &b) {
		SolverBatchLanes r = { _mm_add_ps(a.x,b.x), _mm_add_ps(a.y,b.y), _mm_add_ps(a.z,b.z) };
		return r;
	}
	inline SolverBatchLanes operator-(const SolverBatchLanes &a,const SolverBatchLanes &b) {
		SolverBatchLanes r = { _mm_sub_ps(a.x,b.x), _mm_sub_ps(a.y,b.y), _mm_sub_ps(a.z,b.z) };
		return r;
	}
	inline SolverBatchLanes operator*(const SolverBatchLanes &a,__m128 k) {
		SolverBatchLanes r = { _mm_mul_ps(a.x,k), _mm_mul_ps(a.y,k), _mm_mul_ps(a.z,k) };
		return r;
	}
	inline SolverBatchLanes solverBatch_cross(const SolverBatchLanes &a,const SolverBatchLanes &b) {
		SolverBatchLanes r = {
			_mm_sub_ps(_mm_mul_ps(a.y,b.z),_mm_mul_ps(a.z,b.y)),
			_mm_sub_ps(_mm_mul_ps(a.z,b.x),_mm_mul_ps(a.x,b.z)),
			_mm_sub_ps(_mm_mul_ps(a.x,b.y),_mm_mul_ps(a.y,b.x)),
		};
		return r;
	}
	inline __m128 solverBatch_dot(const SolverBatchLanes &a,const SolverBatchLanes &b) {
		return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x,b.x),_mm_mul_ps(a.y,b.y)),_mm_mul_ps(a.z,b.z));
	}
	inline __m128 solverBatch_select(__m128 mask,__m128 a,__m128 b) {
		return _mm_or_ps(_mm_and_ps(mask,a),_mm_andnot_ps(mask,b));
	}
	inline SolverBatchLanes solverBatch_select(__m128 mask,const SolverBatchLanes &a,const SolverBatchLanes &b) {
		SolverBatchLanes r = { solverBatch_select(mask,a.x,b.x), solverBatch_select(mask,a.y,b.y), solverBatch_select(mask,a.z,b.z) };
		return r;
	}
	inline __m128 solverBatch_neg(__m128 a) {
		return _mm_xor_ps(a,_mm_set1_ps(-0.0f));
	}
	inline __m128 solverBatch_abs(__m128 a) {
		return _mm_andnot_ps(_mm_set1_ps(-0.0f),a);
	}
	// x < -limit gives -limit, x >= limit gives limit, in that order
	inline __m128 solverBatch_clamp(__m128 x,__m128 limit) {
		__m128 r = solverBatch_select(_mm_cmpge_ps(x,limit),limit,x);
		__m128 low = solverBatch_neg(limit);
		return solverBatch_select(_mm_cmplt_ps(x,low),low,r);
	}
	// all bits where the lane is neither NaN nor infinite
	inline __m128 solverBatch_finite(__m128 a) {
		return _mm_cmple_ps(solverBatch_abs(a),_mm_set1_ps(FLT_MAX));
	}
	// a raw impulse above the threshold that, with its change, is finite
	inline __m128 solverBatch_acts(__m128 lambda,__m128 delta) {
		__m128 large = _mm_cmpnle_ps(solverBatch_abs(lambda),_mm_set1_ps(EPSILON));
		return _mm_and_ps(large,_mm_and_ps(solverBatch_finite(lambda),solverBatch_finite(delta)));
	}
	// the one-step inverse square root of Math::fastRsqrtf
	inline __m128 solverBatch_rsqrt(__m128 s) {
		__m128i i = _mm_sub_epi32(_mm_set1_epi32(0x5f3759df),_mm_srli_epi32(_mm_castps_si128(s),1));
		__m128 y = _mm_castsi128_ps(i);
		__m128 h = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f),s),y),y);
		return _mm_mul_ps(y,_mm_sub_ps(_mm_set1_ps(1.5f),h));
	}
	
	// four rows of four words as four lanes of each word
	inline void solverBatch_load(const float *a,const float *b,const float *c,const float *d,__m128 &x,__m128 &y,__m128 &z,__m128 &w) {
		__m128 r0 = _mm_loadu_ps(a);
		__m128 r1 = _mm_loadu_ps(b);
		__m128 r2 = _mm_loadu_ps(c);
		__m128 r3 = _mm_loadu_ps(d);
		_MM_TRANSPOSE4_PS(r0,r1,r2,r3);
		x = r0;
		y = r1;
		z = r2;
		w = r3;
	}
	inline void solverBatch_store(float *a,float *b,float *c,float *d,__m128 x,__m128 y,__m128 z,__m128 w) {
		_MM_TRANSPOSE4_PS(x,y,z,w);
		_mm_storeu_ps(a,x);
		_mm_storeu_ps(b,y);
		_mm_storeu_ps(c,z);
		_mm_storeu_ps(d,w);
	}
	
	#define SOLVER_BATCH_LOAD(FIELD,LANES,W) solverBatch_load(r[0]->FIELD,r[1]->FIELD,r[2]->FIELD,r[3]->FIELD,LANES.x,LANES.y,LANES.z,W)
	#define SOLVER_BATCH_LOAD_MOTION(SIDE,FIELD,LANES) do { __m128 unused; solverBatch_load(SIDE[0]->FIELD,SIDE[1]->FIELD,SIDE[2]->FIELD,SIDE[3]->FIELD,LANES.x,LANES.y,LANES.z,unused); } while(0)
	#define SOLVER_BATCH_STORE_MOTION(SIDE,FIELD,LANES) solverBatch_store(SIDE[0]->FIELD,SIDE[1]->FIELD,SIDE[2]->FIELD,SIDE[3]->FIELD,LANES.x,LANES.y,LANES.z,_mm_setzero_ps())
	
}

void PhysicsSolverBatch::solve(const PhysicsSolverRow *rows,PhysicsSolverState *states,PhysicsSolverMotion *motions,const int *lanes) {
	const PhysicsSolverRow *r[4] = { &rows[lanes[0]], &rows[lanes[1]], &rows[lanes[2]], &rows[lanes[3]] };
	PhysicsSolverState *s[4] = { &states[lanes[0]], &states[lanes[1]], &states[lanes[2]], &states[lanes[3]] };
	PhysicsSolverMotion *a[4] = { &motions[r[0]->body0], &motions[r[1]->body0], &motions[r[2]->body0], &motions[r[3]->body0] };
	PhysicsSolverMotion *b[4] = { &motions[r[0]->body1], &motions[r[1]->body1], &motions[r[2]->body1], &motions[r[3]->body1] };
	const __m128 epsilon = _mm_set1_ps(EPSILON);
	const __m128 zero = _mm_setzero_ps();
	
	SolverBatchLanes n,t1,t2,r0,r1,an0,an1;
	__m128 m0,m1,mass_normal,mass_tangent1,mass_tangent2,bias,friction;
	SOLVER_BATCH_LOAD(normal,n,m0);
	SOLVER_BATCH_LOAD(tangent1,t1,m1);
	SOLVER_BATCH_LOAD(tangent2,t2,mass_normal);
	SOLVER_BATCH_LOAD(lever0,r0,mass_tangent1);
	SOLVER_BATCH_LOAD(lever1,r1,mass_tangent2);
	SOLVER_BATCH_LOAD(angular_normal0,an0,bias);
	SOLVER_BATCH_LOAD(angular_normal1,an1,friction);
	
	__m128 impulse_normal,impulse_tangent1,impulse_tangent2,impulse_bias;
	solverBatch_load(s[0]->impulse,s[1]->impulse,s[2]->impulse,s[3]->impulse,impulse_normal,impulse_tangent1,impulse_tangent2,impulse_bias);
	__m128 max_impulse = _mm_setr_ps(s[0]->velocity[3],s[1]->velocity[3],s[2]->velocity[3],s[3]->velocity[3]);
	
	SolverBatchLanes v0,w0,v1,w1;
	SOLVER_BATCH_LOAD_MOTION(a,linear,v0);
	SOLVER_BATCH_LOAD_MOTION(a,angular,w0);
	SOLVER_BATCH_LOAD_MOTION(b,linear,v1);
	SOLVER_BATCH_LOAD_MOTION(b,angular,w1);
	
	SolverBatchLanes u = (v0 + solverBatch_cross(w0,r0)) - (v1 + solverBatch_cross(w1,r1));
	
	// normal
	__m128 lambda = _mm_mul_ps(solverBatch_neg(solverBatch_dot(u,n)),mass_normal);
	__m128 total = _mm_add_ps(impulse_normal,lambda);
	total = _mm_andnot_ps(_mm_cmplt_ps(total,zero),total);
	__m128 act = solverBatch_acts(lambda,_mm_sub_ps(total,impulse_normal));
	max_impulse = solverBatch_select(_mm_and_ps(act,_mm_cmpgt_ps(lambda,max_impulse)),lambda,max_impulse);
	__m128 delta = _mm_and_ps(act,_mm_sub_ps(total,impulse_normal));
	impulse_normal = solverBatch_select(act,total,impulse_normal);
	
	SolverBatchLanes at10,at11,at20,at21;
	__m128 pushes1,unused;
	SOLVER_BATCH_LOAD(angular_tangent10,at10,pushes1);
	SOLVER_BATCH_LOAD(angular_tangent11,at11,unused);
	SOLVER_BATCH_LOAD(angular_tangent20,at20,unused);
	SOLVER_BATCH_LOAD(angular_tangent21,at21,unused);
	
	__m128 moved = _mm_cmpneq_ps(delta,zero);
	__m128 moved1 = _mm_and_ps(moved,pushes1);
	v0 = solverBatch_select(moved,v0 + n * _mm_mul_ps(m0,delta),v0);
	v1 = solverBatch_select(moved1,v1 - n * _mm_mul_ps(m1,delta),v1);
	w0 = solverBatch_select(moved,w0 + an0 * delta,w0);
	w1 = solverBatch_select(moved1,w1 - an1 * delta,w1);
	
	// friction, on the velocity from before the normal step
	__m128 u1 = solverBatch_dot(u,t1);
	__m128 u2 = solverBatch_dot(u,t2);
	__m128 lambda1 = _mm_mul_ps(solverBatch_neg(u1),mass_tangent1);
	__m128 lambda2 = _mm_mul_ps(solverBatch_neg(u2),mass_tangent2);
	act = _mm_or_ps(_mm_cmpnle_ps(solverBatch_abs(lambda1),epsilon),_mm_cmpnle_ps(solverBatch_abs(lambda2),epsilon));
	__m128 limit = _mm_mul_ps(_mm_mul_ps(friction,impulse_normal),solverBatch_rsqrt(_mm_add_ps(_mm_mul_ps(u1,u1),_mm_mul_ps(u2,u2))));
	__m128 limit1 = _mm_mul_ps(solverBatch_abs(u1),limit);
	__m128 limit2 = _mm_mul_ps(solverBatch_abs(u2),limit);
	__m128 old1 = solverBatch_clamp(impulse_tangent1,limit1);
	__m128 old2 = solverBatch_clamp(impulse_tangent2,limit2);
	__m128 new1 = solverBatch_clamp(_mm_add_ps(old1,lambda1),limit1);
	__m128 new2 = solverBatch_clamp(_mm_add_ps(old2,lambda2),limit2);
	__m128 delta1 = _mm_sub_ps(new1,old1);
	__m128 delta2 = _mm_sub_ps(new2,old2);
	act = _mm_and_ps(act,_mm_and_ps(_mm_and_ps(solverBatch_finite(lambda1),solverBatch_finite(lambda2)),_mm_and_ps(solverBatch_finite(delta1),solverBatch_finite(delta2))));
	impulse_tangent1 = solverBatch_select(act,new1,impulse_tangent1);
	impulse_tangent2 = solverBatch_select(act,new2,impulse_tangent2);
	__m128 act1 = _mm_and_ps(act,pushes1);
	SolverBatchLanes p = t1 * delta1 + t2 * delta2;
	v0 = solverBatch_select(act,v0 + p * m0,v0);
	v1 = solverBatch_select(act1,v1 - p * m1,v1);
	w0 = solverBatch_select(act,(w0 + at10 * delta1) + at20 * delta2,w0);
	w1 = solverBatch_select(act1,w1 - (at11 * delta1 + at21 * delta2),w1);
	
	SOLVER_BATCH_STORE_MOTION(a,linear,v0);
	SOLVER_BATCH_STORE_MOTION(a,angular,w0);
	SOLVER_BATCH_STORE_MOTION(b,linear,v1);
	SOLVER_BATCH_STORE_MOTION(b,angular,w1);
	
	// the position pass
	SolverBatchLanes vc0,wc0,vc1,wc1;
	SOLVER_BATCH_LOAD_MOTION(a,linear_correction,vc0);
	SOLVER_BATCH_LOAD_MOTION(a,angular_correction,wc0);
	SOLVER_BATCH_LOAD_MOTION(b,linear_correction,vc1);
	SOLVER_BATCH_LOAD_MOTION(b,angular_correction,wc1);
	SolverBatchLanes uc = (vc0 + solverBatch_cross(wc0,r0)) - (vc1 + solverBatch_cross(wc1,r1));
	lambda = _mm_mul_ps(_mm_sub_ps(bias,solverBatch_dot(uc,n)),mass_normal);
	total = _mm_add_ps(impulse_bias,lambda);
	total = _mm_andnot_ps(_mm_cmplt_ps(total,zero),total);
	act = solverBatch_acts(lambda,_mm_sub_ps(total,impulse_bias));
	delta = _mm_and_ps(act,_mm_sub_ps(total,impulse_bias));
	impulse_bias = solverBatch_select(act,total,impulse_bias);
	moved = _mm_cmpneq_ps(delta,zero);
	// most groups of a resting pile push none of their bodies apart
	if(_mm_movemask_ps(moved)) {
		moved1 = _mm_and_ps(moved,pushes1);
		vc0 = solverBatch_select(moved,vc0 + n * _mm_mul_ps(m0,delta),vc0);
		vc1 = solverBatch_select(moved1,vc1 - n * _mm_mul_ps(m1,delta),vc1);
		wc0 = solverBatch_select(moved,wc0 + an0 * delta,wc0);
		wc1 = solverBatch_select(moved1,wc1 - an1 * delta,wc1);
		SOLVER_BATCH_STORE_MOTION(a,linear_correction,vc0);
		SOLVER_BATCH_STORE_MOTION(a,angular_correction,wc0);
		SOLVER_BATCH_STORE_MOTION(b,linear_correction,vc1);
		SOLVER_BATCH_STORE_MOTION(b,angular_correction,wc1);
	}
	
	solverBatch_store(s[0]->impulse,s[1]->impulse,s[2]->impulse,s[3]->impulse,impulse_normal,impulse_tangent1,impulse_tangent2,impulse_bias);
	solverBatch_store(s[0]->velocity,s[1]->velocity,s[2]->velocity,s[3]->velocity,u.x,u.y,u.z,max_impulse);
}

#else

void PhysicsSolverBatch::solve(const PhysicsSolverRow *rows,PhysicsSolverState *states,PhysicsSolverMotion *motions,const int *lanes) {
	solve_generic(rows,states,motions,lanes);
}

#endif
