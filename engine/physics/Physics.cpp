/* Physics: the core's flush state.
 */

#include "physics/Physics.h"
#include "physics/Collider.h"

// the collider tables are ready before any contact is asked for
Physics::Physics() : flush_flag(0) {
	Collider::init();
}

Physics::~Physics() {
	
}
