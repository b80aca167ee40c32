/* PhysicsSolverBatch: the contacts of one island laid out for the solver's
 * passes.
 *
 * Before the iterations each contact becomes a packed row (its geometry, the
 * inverse masses and the turning vectors of the step, read as four lanes)
 * and a state (the accumulated impulses and the measured velocity); during an
 * iteration the bodies' four velocities live in one compact array. A pass
 * groups its contacts in fours that share no body, each contact behind every
 * earlier contact of the pass that touches one of its bodies: every body then
 * sees its impulses in the pass's order, and a group runs as the four lanes of
 * one kernel with the bits that one routine call at a time gives.
 *
 * Only contacts of the two impulse routines go through it, and only while no
 * joint response is mixed into the shuffled pass.
 */

#ifndef __VELMORA_PHYSICS_SOLVER_BATCH_H__
#define __VELMORA_PHYSICS_SOLVER_BATCH_H__

#include <stdint.h>

#include "base/Base.h"
#include "base/Vector.h"

class Body;
class BodyRigid;
struct PhysicsContact;

/* The constant part of one contact for the step. The fourth words carry the
 * scalars, so that one transposition of four rows gives them as lanes too.
 */
struct alignas(16) PhysicsSolverRow {
	float normal[4];			// w: inverse mass of body0
	float tangent1[4];			// w: inverse mass of body1, 0 against static geometry
	float tangent2[4];			// w: inverse effective mass along the normal
	float lever0[4];			// w: the same along tangent1
	float lever1[4];			// w: the same along tangent2; 0 against static geometry
	float angular_normal0[4];	// w: bias
	float angular_normal1[4];	// w: friction
	float angular_tangent10[4];	// w: all bits set when body1 is a rigid body to push
	float angular_tangent11[4];
	float angular_tangent20[4];
	float angular_tangent21[4];
	int body0;					// slots in the motion array
	int body1;					// the zero slot against static geometry
	int pad[2];
};

/* What the passes change in one contact.
 */
struct alignas(16) PhysicsSolverState {
	float impulse[4];			// normal, tangent1, tangent2, bias
	float velocity[4];			// w: the largest normal increment
};

/* The velocities of one body during an iteration; the fourth words are 0.
 */
struct alignas(16) PhysicsSolverMotion {
	float linear[4];
	float angular[4];
	float linear_correction[4];
	float angular_correction[4];
};

/*
 */
class VELMORA_API PhysicsSolverBatch {
	public:
		PhysicsSolverBatch();
		
		// rows and states of the prepared, filtered contacts of an island of
		// num_bodies bodies; 0 (and nothing kept) when a contact has another
		// routine than the two or the contacts name more bodies
		int prepare(PhysicsContact **contacts,int num_contacts,int num_bodies);
		
		// the bodies' velocities into the compact array and back
		void load();
		void store();
		
		// one pass over the contacts: in contact order for a null order
		void pass(const int *order,int count);
		
		// the impulses and the measured velocities back into the contacts
		void finish();
		
		// four contacts that share no body, named by their rows; an unused
		// lane names the empty row, which touches the zero slot only
		static void solve(const PhysicsSolverRow *rows,PhysicsSolverState *states,PhysicsSolverMotion *motions,const int *lanes);
		static void solve_generic(const PhysicsSolverRow *rows,PhysicsSolverState *states,PhysicsSolverMotion *motions,const int *lanes);
		
		// groups of four contacts in the given order (null for contact order):
		// pairs holds the two body slots of each contact, num_slots standing
		// for static geometry; empty names the row of unused lanes. 0 when
		// there is no room for the groups
		static int schedule(const int *pairs,int num,int num_slots,const int *order,int empty,Vector<int> &groups,Vector<int> &last,Vector<int> &next,Vector<int> &fill);
		
		int getNumContacts() const { return num_contacts; }
		int getNumGroups() const { return in_order.size() / 4; }
		
	private:
		int slot(BodyRigid *body);
		
		PhysicsContact **contacts;
		int num_contacts;
		Vector<PhysicsSolverRow> rows;		// one per contact, then the empty row
		Vector<PhysicsSolverState> states;	// the same
		Vector<PhysicsSolverMotion> motions;	// one per body, then the zero slot
		Vector<BodyRigid*> bodies;
		Vector<BodyRigid*> keys;			// the open table of body slots
		Vector<int> values;
		Vector<int> pairs;					// the body slots of each contact
		Vector<int> in_order;				// the groups of the contact-order pass
		Vector<int> shuffled;				// the groups of the latest shuffled pass
		Vector<int> last;
		Vector<int> next;
		Vector<int> fill;
};

#endif /* __VELMORA_PHYSICS_SOLVER_BATCH_H__ */
