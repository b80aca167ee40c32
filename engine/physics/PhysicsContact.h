/* PhysicsContact: one contact of one physics step, as the solver sees it.
 *
 * The rigid body that owns a contact fills the record when the scene restores
 * the step's contacts, the solver prepares it and runs its impulse routine,
 * and the owner copies the velocity and the five impulses back after the
 * integration. A record lives for one step.
 */

#ifndef __VELMORA_PHYSICS_CONTACT_H__
#define __VELMORA_PHYSICS_CONTACT_H__

#include "base/Base.h"
#include "math/Vec3.h"

class Body;

/*
 */
struct PhysicsContact {
	float time;					// time of impact within the step, the first sort key
	float depth;				// 0 for a contact carried over without being generated again
	float friction;				// of the pair
	float restitution;			// 1 + restitution of the pair
	Body *body0;				// the rigid body that owns the contact
	Body *body1;				// the other body, null against static geometry
	vec3 point;					// world space
	vec3 normal;				// unit, towards body0
	vec3 tangent1;				// the basis of the normal, made once a step
	vec3 tangent2;
	vec3 lever0;				// point minus body0's centre of mass, fixed for the step
	vec3 lever1;				// the same for body1
	float imass0;				// inverse masses of the two bodies for the step
	float imass1;
	vec3 velocity;				// body0 minus body1 at the point, as last measured
	vec3 angular_normal0;		// I0^-1 (r0 x n)
	vec3 angular_normal1;		// I1^-1 (r1 x n)
	vec3 angular_tangent10;		// I0^-1 (r0 x t1)
	vec3 angular_tangent11;		// I1^-1 (r1 x t1)
	vec3 angular_tangent20;		// I0^-1 (r0 x t2)
	vec3 angular_tangent21;		// I1^-1 (r1 x t2)
	float mass_normal;			// inverse effective masses along n, t1 and t2
	float mass_tangent1;
	float mass_tangent2;
	float bias;					// target separation velocity of the position pass
	float impulse_normal;		// accumulated, never negative
	float impulse_tangent1;
	float impulse_tangent2;
	float impulse_bias;			// accumulated by the position pass, never negative
	float max_impulse;			// largest normal increment while the contact lives
	void (*response)(PhysicsContact *contact);	// the impulse routine, or null
};

#endif /* __VELMORA_PHYSICS_CONTACT_H__ */
