/* Physics: the core's flush state.
 */

#include "physics/Physics.h"

Physics::Physics() : flush_flag(0) {
	
}

Physics::~Physics() {
	
}
