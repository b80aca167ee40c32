/* NULLParticles: a particle system that simulates and draws nothing.
 */

#ifndef __VELMORA_NULL_PARTICLES_H__
#define __VELMORA_NULL_PARTICLES_H__

#include "terrain/Particles.h"

class NULLParticles : public Particles {
	public:
		NULLParticles();
		~NULLParticles() override;
		
		void destroy() override;
		int render(const mat4 &modelview,const vec3 &camera) override;
};

#endif /* __VELMORA_NULL_PARTICLES_H__ */
