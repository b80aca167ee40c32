/* PhysicsSolver: contact preparation and the two impulse routines.
 */

#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Mat3.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsSolver.h"

/******************************************************************************\
*
* Rigid-body access
*
\******************************************************************************/

namespace {
	
	// smaller impulses and effective masses are left alone
	const float EPSILON = 1e-6f;
	
	inline BodyRigid *rigid(Body *body) {
		return static_cast<BodyRigid*>(body);
	}
	
	/* The solver works on four lanes at once. Each lane does the scalar
	 * operation of the vec3 arithmetic in the same order, so the bits come
	 * out as they would one float at a time; the fourth lane is stored as 0.
	 */
	#ifdef VELMORA_SSE
		typedef __m128 lanes;
		inline lanes load(const vec3 &v) { return _mm_loadu_ps(v.v); }
		inline vec3 xyz(lanes a) {
			return vec3(_mm_and_ps(a,_mm_castsi128_ps(_mm_set_epi32(0,-1,-1,-1))));
		}
		inline lanes add(lanes a,lanes b) { return _mm_add_ps(a,b); }
		inline lanes sub(lanes a,lanes b) { return _mm_sub_ps(a,b); }
		inline lanes scale(lanes a,float k) { return _mm_mul_ps(a,_mm_set1_ps(k)); }
		// a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x
		inline lanes cross4(lanes a,lanes b) {
			lanes a_yzx = _mm_shuffle_ps(a,a,_MM_SHUFFLE(3,0,2,1));
			lanes a_zxy = _mm_shuffle_ps(a,a,_MM_SHUFFLE(3,1,0,2));
			lanes b_yzx = _mm_shuffle_ps(b,b,_MM_SHUFFLE(3,0,2,1));
			lanes b_zxy = _mm_shuffle_ps(b,b,_MM_SHUFFLE(3,1,0,2));
			return _mm_sub_ps(_mm_mul_ps(a_yzx,b_zxy),_mm_mul_ps(a_zxy,b_yzx));
		}
		// (x + y) + z, as dot() adds
		inline float dot4(lanes a,lanes b) {
			lanes p = _mm_mul_ps(a,b);
			lanes y = _mm_shuffle_ps(p,p,_MM_SHUFFLE(1,1,1,1));
			lanes z = _mm_shuffle_ps(p,p,_MM_SHUFFLE(2,2,2,2));
			return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p,y),z));
		}
		// the columns times x, y and z, added in that order as mat3 * vec3 adds
		inline lanes mul3(const mat3 &m,lanes v) {
			lanes x = _mm_shuffle_ps(v,v,_MM_SHUFFLE(0,0,0,0));
			lanes y = _mm_shuffle_ps(v,v,_MM_SHUFFLE(1,1,1,1));
			lanes z = _mm_shuffle_ps(v,v,_MM_SHUFFLE(2,2,2,2));
			return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.col[0],x),_mm_mul_ps(m.col[1],y)),_mm_mul_ps(m.col[2],z));
		}
	#else
		typedef vec3 lanes;
		inline lanes load(const vec3 &v) { return v; }
		inline vec3 xyz(const lanes &a) { return a; }
		inline lanes add(const lanes &a,const lanes &b) { return a + b; }
		inline lanes sub(const lanes &a,const lanes &b) { return a - b; }
		inline lanes scale(const lanes &a,float k) { return a * k; }
		inline lanes cross4(const lanes &a,const lanes &b) { return cross(a,b); }
		inline float dot4(const lanes &a,const lanes &b) { return dot(a,b); }
		inline lanes mul3(const mat3 &m,const lanes &v) { return m * v; }
	#endif
	
	inline vec3 lever(const BodyRigid *body,const vec3 &point) {
		return point - body->getWorldCenterOfMass();
	}
	
	inline void invert(float &mass) {
		if(fabsf(mass) > EPSILON) mass = 1.0f / mass;
	}
	
	inline float clamp_limit(float x,float limit) {
		if(x < -limit) return -limit;
		if(x >= limit) return limit;
		return x;
	}
	
	inline void basis(const vec3 &n,vec3 &t1,vec3 &t2) {
		orthoBasis(n.v,t1.v,t2.v);
	}
	
	// the three angular vectors of one side; zero when the body may not turn
	void angular_vectors(const BodyRigid *body,const vec3 &r,const vec3 &n,const vec3 &t1,const vec3 &t2,vec3 &an,vec3 &at1,vec3 &at2) {
		if(body->getMaxAngularVelocity() == 0.0f) {
			an = vec3_zero;
			at1 = vec3_zero;
			at2 = vec3_zero;
			return;
		}
		const mat3 &iinertia = body->getIWorldInertia();
		lanes rr = load(r);
		an = xyz(mul3(iinertia,cross4(rr,load(n))));
		at1 = xyz(mul3(iinertia,cross4(rr,load(t1))));
		at2 = xyz(mul3(iinertia,cross4(rr,load(t2))));
	}
	
	// d . ((I^-1 (r x d)) x r): the turning part of the effective mass along d
	inline float angular_term(const mat3 &iinertia,lanes r,lanes d) {
		return dot4(d,cross4(mul3(iinertia,cross4(r,d)),r));
	}
	
	// w + an a + at1 b + at2 c, added left to right as the vector operators add
	inline vec3 turned(const vec3 &w,const vec3 &an,const vec3 &at1,const vec3 &at2,float a,float b,float c) {
		return xyz(add(add(add(load(w),scale(load(an),a)),scale(load(at1),b)),scale(load(at2),c)));
	}
	
	// w - (an a + at1 b + at2 c), the sum made first
	inline vec3 unturned(const vec3 &w,const vec3 &an,const vec3 &at1,const vec3 &at2,float a,float b,float c) {
		return xyz(sub(load(w),add(add(scale(load(an),a),scale(load(at1),b)),scale(load(at2),c))));
	}
	
	// the linear and turning terms of one side added to the three masses
	void add_masses(const BodyRigid *body,const vec3 &r,const vec3 &n,const vec3 &t1,const vec3 &t2,float *masses) {
		if(body->getMaxLinearVelocity() != 0.0f) {
			float imass = body->getIMass();
			masses[0] += imass;
			masses[1] += imass;
			masses[2] += imass;
		}
		if(body->getMaxAngularVelocity() != 0.0f) {
			const mat3 &iinertia = body->getIWorldInertia();
			lanes rr = load(r);
			masses[0] += angular_term(iinertia,rr,load(n));
			masses[1] += angular_term(iinertia,rr,load(t1));
			masses[2] += angular_term(iinertia,rr,load(t2));
		}
	}
	
}

/******************************************************************************\
*
* Preparation
*
\******************************************************************************/

/*
 */
void PhysicsSolver::update(PhysicsContact *c,float bias_factor) {
	c->response = nullptr;
	// a contact that gets no routine reports no velocity
	c->velocity = vec3_zero;
	
	const vec3 &n = c->normal;
	basis(n,c->tangent1,c->tangent2);
	const vec3 &t1 = c->tangent1;
	const vec3 &t2 = c->tangent2;
	
	float tolerance = (engine.physics) ? engine.physics->getPenetrationTolerance() : 0.01f;
	float penetration = c->depth - tolerance;
	c->bias = (penetration > 0.0f) ? penetration * bias_factor : 0.0f;
	
	if(c->body0 == nullptr || c->body0->getType() != Body::BODY_RIGID) return;
	BodyRigid *b0 = rigid(c->body0);
	
	Body *other = c->body1;
	int is_static = (other == nullptr || other->getType() == Body::BODY_DUMMY);
	if(is_static == 0 && other->getType() != Body::BODY_RIGID) return;
	
	float m0 = b0->getIMass();
	c->imass0 = m0;
	c->lever0 = lever(b0,c->point);
	const vec3 &r0 = c->lever0;
	float masses[3] = { 0.0f, 0.0f, 0.0f };
	
	// the carried impulse, the normal part scaled by 1 + restitution
	float normal_impulse = c->restitution * c->impulse_normal;
	lanes impulse = add(add(scale(load(n),normal_impulse),scale(load(t1),c->impulse_tangent1)),scale(load(t2),c->impulse_tangent2));
	
	if(is_static) {
		if(b0->isFrozen() == 0) {
			add_masses(b0,r0,n,t1,t2,masses);
			for(int i = 0; i < 3; i++) invert(masses[i]);
			if(m0 != 0.0f) c->response = contact_response_static;
		}
		c->mass_normal = masses[0];
		c->mass_tangent1 = masses[1];
		c->mass_tangent2 = masses[2];
		angular_vectors(b0,r0,n,t1,t2,c->angular_normal0,c->angular_tangent10,c->angular_tangent20);
		// the warm start reaches even a frozen body and a contact without a routine
		b0->setLinearVelocity(xyz(add(load(b0->getLinearVelocity()),scale(impulse,m0))));
		b0->setAngularVelocity(turned(b0->getAngularVelocity(),c->angular_normal0,c->angular_tangent10,c->angular_tangent20,normal_impulse,c->impulse_tangent1,c->impulse_tangent2));
		return;
	}
	
	BodyRigid *b1 = rigid(other);
	float m1 = b1->getIMass();
	c->imass1 = m1;
	c->lever1 = lever(b1,c->point);
	const vec3 &r1 = c->lever1;
	if(b0->isFrozen() == 0 || b1->isFrozen() == 0) {
		add_masses(b0,r0,n,t1,t2,masses);
		add_masses(b1,r1,n,t1,t2,masses);
		for(int i = 0; i < 3; i++) invert(masses[i]);
		if(m0 != 0.0f || m1 != 0.0f) c->response = contact_response_body;
	}
	c->mass_normal = masses[0];
	c->mass_tangent1 = masses[1];
	c->mass_tangent2 = masses[2];
	angular_vectors(b0,r0,n,t1,t2,c->angular_normal0,c->angular_tangent10,c->angular_tangent20);
	angular_vectors(b1,r1,n,t1,t2,c->angular_normal1,c->angular_tangent11,c->angular_tangent21);
	b0->setLinearVelocity(xyz(add(load(b0->getLinearVelocity()),scale(impulse,m0))));
	b1->setLinearVelocity(xyz(sub(load(b1->getLinearVelocity()),scale(impulse,m1))));
	b0->setAngularVelocity(turned(b0->getAngularVelocity(),c->angular_normal0,c->angular_tangent10,c->angular_tangent20,normal_impulse,c->impulse_tangent1,c->impulse_tangent2));
	b1->setAngularVelocity(unturned(b1->getAngularVelocity(),c->angular_normal1,c->angular_tangent11,c->angular_tangent21,normal_impulse,c->impulse_tangent1,c->impulse_tangent2));
}

/******************************************************************************\
*
* Impulse routines
*
\******************************************************************************/

namespace {
	
	// the normal step on the velocity along the normal: the accumulated
	// impulse never goes below 0; returns the applied change, 0 when the raw
	// impulse was too small to act on, or it or the change is not finite
	inline float normal_step(PhysicsContact *c,float un) {
		float lambda = -un * c->mass_normal;
		if(fabsf(lambda) <= EPSILON) return 0.0f;
		float total = c->impulse_normal + lambda;
		if(total < 0.0f) total = 0.0f;
		float delta = total - c->impulse_normal;
		if(PhysicsSolver::isFinite(lambda) == 0 || PhysicsSolver::isFinite(delta) == 0) return 0.0f;
		if(lambda > c->max_impulse) c->max_impulse = lambda;
		c->impulse_normal = total;
		return delta;
	}
	
	// the friction step on the velocities along the tangents, with the limit
	// split along the sliding direction; returns 0 when both raw impulses
	// were too small, or either of them or of the changes is not finite
	inline int friction_step(PhysicsContact *c,float u1,float u2,float &delta1,float &delta2) {
		float lambda1 = -u1 * c->mass_tangent1;
		float lambda2 = -u2 * c->mass_tangent2;
		if(fabsf(lambda1) <= EPSILON && fabsf(lambda2) <= EPSILON) return 0;
		float limit = c->friction * c->impulse_normal * PhysicsSolver::fastInverseSqrt(u1 * u1 + u2 * u2);
		float limit1 = fabsf(u1) * limit;
		float limit2 = fabsf(u2) * limit;
		// the carried totals are clamped first; that change is not applied
		float old1 = clamp_limit(c->impulse_tangent1,limit1);
		float old2 = clamp_limit(c->impulse_tangent2,limit2);
		float new1 = clamp_limit(old1 + lambda1,limit1);
		float new2 = clamp_limit(old2 + lambda2,limit2);
		float d1 = new1 - old1;
		float d2 = new2 - old2;
		if(PhysicsSolver::isFinite(lambda1) == 0 || PhysicsSolver::isFinite(lambda2) == 0) return 0;
		if(PhysicsSolver::isFinite(d1) == 0 || PhysicsSolver::isFinite(d2) == 0) return 0;
		c->impulse_tangent1 = new1;
		c->impulse_tangent2 = new2;
		delta1 = d1;
		delta2 = d2;
		return 1;
	}
	
	// the position pass on the correction velocity along the normal
	inline float bias_step(PhysicsContact *c,float un) {
		float lambda = (c->bias - un) * c->mass_normal;
		if(fabsf(lambda) <= EPSILON) return 0.0f;
		float total = c->impulse_bias + lambda;
		if(total < 0.0f) total = 0.0f;
		float delta = total - c->impulse_bias;
		if(PhysicsSolver::isFinite(lambda) == 0 || PhysicsSolver::isFinite(delta) == 0) return 0.0f;
		c->impulse_bias = total;
		return delta;
	}
	
}

/* The bodies' velocities are read once and written back once: the two
 * bodies of a contact are never the same body.
 */
void PhysicsSolver::contact_response_static(PhysicsContact *c) {
	BodyRigid *b0 = rigid(c->body0);
	lanes n = load(c->normal);
	lanes t1 = load(c->tangent1);
	lanes t2 = load(c->tangent2);
	lanes r0 = load(c->lever0);
	float m0 = c->imass0;
	lanes v0 = load(b0->getLinearVelocity());
	lanes w0 = load(b0->getAngularVelocity());
	
	// friction works on the velocity from before the normal step
	lanes u = add(v0,cross4(w0,r0));
	c->velocity = xyz(u);
	
	float delta = normal_step(c,dot4(u,n));
	if(delta != 0.0f) {
		v0 = add(v0,scale(n,m0 * delta));
		w0 = add(w0,scale(load(c->angular_normal0),delta));
	}
	
	float delta1 = 0.0f,delta2 = 0.0f;
	if(friction_step(c,dot4(u,t1),dot4(u,t2),delta1,delta2)) {
		lanes p = add(scale(t1,delta1),scale(t2,delta2));
		v0 = add(v0,scale(p,m0));
		w0 = add(add(w0,scale(load(c->angular_tangent10),delta1)),scale(load(c->angular_tangent20),delta2));
	}
	b0->setLinearVelocity(xyz(v0));
	b0->setAngularVelocity(xyz(w0));
	
	lanes vc0 = load(b0->getLinearCorrectionVelocity());
	lanes wc0 = load(b0->getAngularCorrectionVelocity());
	lanes uc = add(vc0,cross4(wc0,r0));
	delta = bias_step(c,dot4(uc,n));
	if(delta != 0.0f) {
		b0->setLinearCorrectionVelocity(xyz(add(vc0,scale(n,m0 * delta))));
		b0->setAngularCorrectionVelocity(xyz(add(wc0,scale(load(c->angular_normal0),delta))));
	}
}

/*
 */
void PhysicsSolver::contact_response_body(PhysicsContact *c) {
	BodyRigid *b0 = rigid(c->body0);
	BodyRigid *b1 = rigid(c->body1);
	lanes n = load(c->normal);
	lanes t1 = load(c->tangent1);
	lanes t2 = load(c->tangent2);
	lanes r0 = load(c->lever0);
	lanes r1 = load(c->lever1);
	float m0 = c->imass0;
	float m1 = c->imass1;
	lanes v0 = load(b0->getLinearVelocity());
	lanes w0 = load(b0->getAngularVelocity());
	lanes v1 = load(b1->getLinearVelocity());
	lanes w1 = load(b1->getAngularVelocity());
	
	lanes u = sub(add(v0,cross4(w0,r0)),add(v1,cross4(w1,r1)));
	c->velocity = xyz(u);
	
	float delta = normal_step(c,dot4(u,n));
	if(delta != 0.0f) {
		v0 = add(v0,scale(n,m0 * delta));
		v1 = sub(v1,scale(n,m1 * delta));
		w0 = add(w0,scale(load(c->angular_normal0),delta));
		w1 = sub(w1,scale(load(c->angular_normal1),delta));
	}
	
	float delta1 = 0.0f,delta2 = 0.0f;
	if(friction_step(c,dot4(u,t1),dot4(u,t2),delta1,delta2)) {
		lanes p = add(scale(t1,delta1),scale(t2,delta2));
		v0 = add(v0,scale(p,m0));
		v1 = sub(v1,scale(p,m1));
		w0 = add(add(w0,scale(load(c->angular_tangent10),delta1)),scale(load(c->angular_tangent20),delta2));
		w1 = sub(w1,add(scale(load(c->angular_tangent11),delta1),scale(load(c->angular_tangent21),delta2)));
	}
	b0->setLinearVelocity(xyz(v0));
	b1->setLinearVelocity(xyz(v1));
	b0->setAngularVelocity(xyz(w0));
	b1->setAngularVelocity(xyz(w1));
	
	lanes vc0 = load(b0->getLinearCorrectionVelocity());
	lanes wc0 = load(b0->getAngularCorrectionVelocity());
	lanes vc1 = load(b1->getLinearCorrectionVelocity());
	lanes wc1 = load(b1->getAngularCorrectionVelocity());
	lanes uc = sub(add(vc0,cross4(wc0,r0)),add(vc1,cross4(wc1,r1)));
	delta = bias_step(c,dot4(uc,n));
	if(delta != 0.0f) {
		b0->setLinearCorrectionVelocity(xyz(add(vc0,scale(n,m0 * delta))));
		b1->setLinearCorrectionVelocity(xyz(sub(vc1,scale(n,m1 * delta))));
		b0->setAngularCorrectionVelocity(xyz(add(wc0,scale(load(c->angular_normal0),delta))));
		b1->setAngularCorrectionVelocity(xyz(sub(wc1,scale(load(c->angular_normal1),delta))));
	}
}
