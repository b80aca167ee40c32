/* PhysicsSolver: contact preparation and the two impulse routines.
 */

#include <string.h>
#include <stdint.h>

#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Mat3.h"
#include "physics/Body.h"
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
	
	inline vec3 lever(const BodyRigid *body,const vec3 &point) {
		return point - body->getWorldCenterOfMass();
	}
	
	// d . ((I^-1 (r x d)) x r): the turning part of the effective mass along d
	inline float angular_term(const mat3 &iinertia,const vec3 &r,const vec3 &d) {
		return dot(d,cross(iinertia * cross(r,d),r));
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
		an = iinertia * cross(r,n);
		at1 = iinertia * cross(r,t1);
		at2 = iinertia * cross(r,t2);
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
			masses[0] += angular_term(iinertia,r,n);
			masses[1] += angular_term(iinertia,r,t1);
			masses[2] += angular_term(iinertia,r,t2);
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
	c->response = 0;
	// a contact that gets no routine reports no velocity
	c->velocity = vec3_zero;
	
	const vec3 &n = c->normal;
	basis(n,c->tangent1,c->tangent2);
	const vec3 &t1 = c->tangent1;
	const vec3 &t2 = c->tangent2;
	
	float tolerance = (engine.physics) ? engine.physics->getPenetrationTolerance() : 0.01f;
	float penetration = c->depth - tolerance;
	c->bias = (penetration > 0.0f) ? penetration * bias_factor : 0.0f;
	
	if(c->body0 == 0 || c->body0->getType() != Body::BODY_RIGID) return;
	BodyRigid *b0 = rigid(c->body0);
	
	Body *other = c->body1;
	int is_static = (other == 0 || other->getType() == Body::BODY_DUMMY);
	if(is_static == 0 && other->getType() != Body::BODY_RIGID) return;
	
	float m0 = b0->getIMass();
	c->imass0 = m0;
	c->lever0 = lever(b0,c->point);
	const vec3 &r0 = c->lever0;
	float masses[3] = { 0.0f, 0.0f, 0.0f };
	
	// the carried impulse, the normal part scaled by 1 + restitution
	float normal_impulse = c->restitution * c->impulse_normal;
	vec3 impulse = n * normal_impulse + t1 * c->impulse_tangent1 + t2 * c->impulse_tangent2;
	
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
		b0->setLinearVelocity(b0->getLinearVelocity() + impulse * m0);
		b0->setAngularVelocity(b0->getAngularVelocity() + c->angular_normal0 * normal_impulse + c->angular_tangent10 * c->impulse_tangent1 + c->angular_tangent20 * c->impulse_tangent2);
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
	b0->setLinearVelocity(b0->getLinearVelocity() + impulse * m0);
	b1->setLinearVelocity(b1->getLinearVelocity() - impulse * m1);
	b0->setAngularVelocity(b0->getAngularVelocity() + c->angular_normal0 * normal_impulse + c->angular_tangent10 * c->impulse_tangent1 + c->angular_tangent20 * c->impulse_tangent2);
	b1->setAngularVelocity(b1->getAngularVelocity() - (c->angular_normal1 * normal_impulse + c->angular_tangent11 * c->impulse_tangent1 + c->angular_tangent21 * c->impulse_tangent2));
}

/******************************************************************************\
*
* Impulse routines
*
\******************************************************************************/

namespace {
	
	// the normal step: the accumulated impulse never goes below 0; returns
	// the applied change, 0 when the raw impulse was too small to act on
	inline float normal_step(PhysicsContact *c,const vec3 &u) {
		float lambda = -dot(u,c->normal) * c->mass_normal;
		if(fabsf(lambda) <= EPSILON) return 0.0f;
		float total = c->impulse_normal + lambda;
		if(total < 0.0f) total = 0.0f;
		if(lambda > c->max_impulse) c->max_impulse = lambda;
		float delta = total - c->impulse_normal;
		c->impulse_normal = total;
		return delta;
	}
	
	// the friction step with the limit split along the sliding direction;
	// returns 0 when both raw impulses were too small
	inline int friction_step(PhysicsContact *c,const vec3 &u,const vec3 &t1,const vec3 &t2,float &delta1,float &delta2) {
		float u1 = dot(u,t1);
		float u2 = dot(u,t2);
		float lambda1 = -u1 * c->mass_tangent1;
		float lambda2 = -u2 * c->mass_tangent2;
		if(fabsf(lambda1) <= EPSILON && fabsf(lambda2) <= EPSILON) return 0;
		float limit = c->friction * c->impulse_normal * PhysicsSolver::fastInverseSqrt(u1 * u1 + u2 * u2);
		float limit1 = fabsf(u1) * limit;
		float limit2 = fabsf(u2) * limit;
		// the carried totals are clamped first; that change is not applied
		c->impulse_tangent1 = clamp_limit(c->impulse_tangent1,limit1);
		c->impulse_tangent2 = clamp_limit(c->impulse_tangent2,limit2);
		float old1 = c->impulse_tangent1;
		c->impulse_tangent1 = clamp_limit(old1 + lambda1,limit1);
		delta1 = c->impulse_tangent1 - old1;
		float old2 = c->impulse_tangent2;
		c->impulse_tangent2 = clamp_limit(old2 + lambda2,limit2);
		delta2 = c->impulse_tangent2 - old2;
		return 1;
	}
	
	// the position pass on the correction velocities
	inline float bias_step(PhysicsContact *c,const vec3 &u) {
		float lambda = (c->bias - dot(u,c->normal)) * c->mass_normal;
		if(fabsf(lambda) <= EPSILON) return 0.0f;
		float total = c->impulse_bias + lambda;
		if(total < 0.0f) total = 0.0f;
		float delta = total - c->impulse_bias;
		c->impulse_bias = total;
		return delta;
	}
	
}

/* The bodies' velocities are read once and written back once: the two
 * bodies of a contact are never the same body.
 */
void PhysicsSolver::contact_response_static(PhysicsContact *c) {
	BodyRigid *b0 = rigid(c->body0);
	const vec3 &n = c->normal;
	const vec3 &t1 = c->tangent1;
	const vec3 &t2 = c->tangent2;
	float m0 = c->imass0;
	const vec3 &r0 = c->lever0;
	vec3 v0 = b0->getLinearVelocity();
	vec3 w0 = b0->getAngularVelocity();
	
	// friction works on the velocity from before the normal step
	vec3 u = v0 + cross(w0,r0);
	c->velocity = u;
	
	float delta = normal_step(c,u);
	if(delta != 0.0f) {
		v0 = v0 + n * (m0 * delta);
		w0 = w0 + c->angular_normal0 * delta;
	}
	
	float delta1 = 0.0f,delta2 = 0.0f;
	if(friction_step(c,u,t1,t2,delta1,delta2)) {
		v0 = v0 + (t1 * delta1 + t2 * delta2) * m0;
		w0 = w0 + c->angular_tangent10 * delta1 + c->angular_tangent20 * delta2;
	}
	b0->setLinearVelocity(v0);
	b0->setAngularVelocity(w0);
	
	vec3 uc = b0->getLinearCorrectionVelocity() + cross(b0->getAngularCorrectionVelocity(),r0);
	delta = bias_step(c,uc);
	if(delta != 0.0f) {
		b0->setLinearCorrectionVelocity(b0->getLinearCorrectionVelocity() + n * (m0 * delta));
		b0->setAngularCorrectionVelocity(b0->getAngularCorrectionVelocity() + c->angular_normal0 * delta);
	}
}

/*
 */
void PhysicsSolver::contact_response_body(PhysicsContact *c) {
	BodyRigid *b0 = rigid(c->body0);
	BodyRigid *b1 = rigid(c->body1);
	const vec3 &n = c->normal;
	const vec3 &t1 = c->tangent1;
	const vec3 &t2 = c->tangent2;
	float m0 = c->imass0;
	float m1 = c->imass1;
	const vec3 &r0 = c->lever0;
	const vec3 &r1 = c->lever1;
	vec3 v0 = b0->getLinearVelocity();
	vec3 w0 = b0->getAngularVelocity();
	vec3 v1 = b1->getLinearVelocity();
	vec3 w1 = b1->getAngularVelocity();
	
	vec3 u = (v0 + cross(w0,r0)) - (v1 + cross(w1,r1));
	c->velocity = u;
	
	float delta = normal_step(c,u);
	if(delta != 0.0f) {
		v0 = v0 + n * (m0 * delta);
		v1 = v1 - n * (m1 * delta);
		w0 = w0 + c->angular_normal0 * delta;
		w1 = w1 - c->angular_normal1 * delta;
	}
	
	float delta1 = 0.0f,delta2 = 0.0f;
	if(friction_step(c,u,t1,t2,delta1,delta2)) {
		vec3 p = t1 * delta1 + t2 * delta2;
		v0 = v0 + p * m0;
		v1 = v1 - p * m1;
		w0 = w0 + c->angular_tangent10 * delta1 + c->angular_tangent20 * delta2;
		w1 = w1 - (c->angular_tangent11 * delta1 + c->angular_tangent21 * delta2);
	}
	b0->setLinearVelocity(v0);
	b1->setLinearVelocity(v1);
	b0->setAngularVelocity(w0);
	b1->setAngularVelocity(w1);
	
	vec3 vc0 = b0->getLinearCorrectionVelocity();
	vec3 wc0 = b0->getAngularCorrectionVelocity();
	vec3 vc1 = b1->getLinearCorrectionVelocity();
	vec3 wc1 = b1->getAngularCorrectionVelocity();
	vec3 uc = (vc0 + cross(wc0,r0)) - (vc1 + cross(wc1,r1));
	delta = bias_step(c,uc);
	if(delta != 0.0f) {
		b0->setLinearCorrectionVelocity(vc0 + n * (m0 * delta));
		b1->setLinearCorrectionVelocity(vc1 - n * (m1 * delta));
		b0->setAngularCorrectionVelocity(wc0 + c->angular_normal0 * delta);
		b1->setAngularCorrectionVelocity(wc1 - c->angular_normal1 * delta);
	}
}
