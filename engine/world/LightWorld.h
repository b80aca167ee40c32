/* LightWorld: the sun-like light, lighting the whole world from a direction.
 */

#ifndef __VELMORA_LIGHT_WORLD_H__
#define __VELMORA_LIGHT_WORLD_H__

#include "world/Light.h"

/*
 */
class VELMORA_API LightWorld : public Light {
	public:
		LightWorld() : Light(LIGHT_WORLD), scattering(0) { }
		virtual ~LightWorld() { }
		
		// atmospheric scattering mode, 0 for none
		void setScattering(int mode) { scattering = mode; }
		int getScattering() const { return scattering; }
		
	private:
		int scattering;
};

#endif /* __VELMORA_LIGHT_WORLD_H__ */
