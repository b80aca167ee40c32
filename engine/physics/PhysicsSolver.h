/* PhysicsSolver: sequential impulses on the contacts of a step.
 *
 * update prepares one contact per step: the target separation velocity of
 * the position pass, the angular vectors and inverse effective masses, the
 * impulse routine (or none) and the warm start with the impulses the contact
 * carried from the last step. The step then runs the chosen routine a few
 * times per iteration; the normal's basis, the levers and the inverse masses
 * are kept in the contact from update, as the bodies do not move before the
 * integration. Restitution acts only through the warm start, friction
 * splits its limit along the sliding direction, and penetration is pushed out
 * through the bodies' correction velocities, which never become motion.
 */

#ifndef __VELMORA_PHYSICS_SOLVER_H__
#define __VELMORA_PHYSICS_SOLVER_H__

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "base/Base.h"
#include "math/Math.h"

struct PhysicsContact;

/*
 */
class VELMORA_API PhysicsSolver {
	public:
		PhysicsSolver() { }
		
		// bias_factor is the penetration factor over the step time
		static void update(PhysicsContact *contact,float bias_factor);
		
		// a rigid body against another rigid body
		static void contact_response_body(PhysicsContact *contact);
		// a rigid body against static geometry or a dummy body
		static void contact_response_static(PhysicsContact *contact);
		
		// inline, as the friction step runs it for every contact response
		static float fastInverseSqrt(float s) { return Math::fastRsqrtf(s); }
		
		// a step whose change is NaN or infinite (a body's velocity or a mass
		// gone bad) is dropped: the contact keeps the impulses it had, so one
		// bad body does not carry its values into the warm start of the next
		// step; false for NaN as well
		static int isFinite(float x) { return fabsf(x) <= FLT_MAX; }
};

#endif /* __VELMORA_PHYSICS_SOLVER_H__ */
