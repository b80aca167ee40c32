/* SkyScattering: Rayleigh and Mie in-scattering inputs of the sky's shaders.
 *
 * The engine's scattering settings, the camera and the sun become seven
 * "s_sky_*" parameters; nothing is kept between frames. The sky calls it
 * before drawing its dome and its cloud layer.
 */

#ifndef __VELMORA_SKY_SCATTERING_H__
#define __VELMORA_SKY_SCATTERING_H__

#include "base/Base.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Render;
class RenderState;

/*
 */
struct VELMORA_API SkyScattering {
	
	// what the parameters are made of
	struct Settings {
		Settings();
		vec4 ray_color;
		vec4 mie_color;
		float refractive;
		float density;
		float depolarization;
		float turbidity;
		float ground;
		float areal;
		float ray_height;
		float mie_height;
		float greenstein;
		float threshold;
		float energy;
		float ray;
		float mie;
	};
	
	// the render's current settings
	static Settings getSettings(const Render &render);
	
	// in the order they are set, with the shader's cache slots
	enum {
		LIGHT_DIRECTION = 0,
		HEIGHT_FALLOFF,
		GREENSTEIN,
		RAY_BETA,
		MIE_BETA,
		RAY_DASH,
		MIE_DASH,
		NUM_PARAMETERS,
		FIRST_SLOT = 189,
	};
	static const char *getName(int parameter);
	static int getSize(int parameter);
	
	void compute(const Settings &settings,const vec3 &camera,float zfar,const vec3 &sun);
	// sets those the current shader has
	void apply(RenderState *state) const;
	
	float beta_ray[3];
	float beta_mie[3];
	float values[NUM_PARAMETERS][4];
};

#endif /* __VELMORA_SKY_SCATTERING_H__ */
