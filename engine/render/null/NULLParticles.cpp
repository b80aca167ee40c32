/* NULLParticles: the do-nothing drawing of a particle system.
 */

#include "render/null/NULLParticles.h"

NULLParticles::NULLParticles() {
	
}

NULLParticles::~NULLParticles() {
	
}

void NULLParticles::destroy() {
	
}

int NULLParticles::render(const mat4 &modelview,const vec3 &camera) {
	(void)modelview;
	(void)camera;
	return 0;
}
