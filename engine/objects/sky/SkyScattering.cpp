/* SkyScattering: coefficients per colour channel, then the seven parameters.
 */

#include <math.h>
#include <string.h>

#include "objects/sky/SkyScattering.h"
#include "render/Render.h"
#include "render/RenderState.h"

/*
 */
namespace {
	
	// Indexed by the header's parameter enum, like sizes and values, so all of them must keep the
	// same order.
	const char *const names[SkyScattering::NUM_PARAMETERS] = {
		"s_sky_light_direction",
		"s_sky_height_falloff",
		"s_sky_greenstein",
		"s_sky_ray_beta",
		"s_sky_mie_beta",
		"s_sky_ray_dash",
		"s_sky_mie_dash",
	};
	// Floats uploaded per parameter; where this is 3, the fourth float of the values row stays
	// zero and is not sent.
	const int sizes[SkyScattering::NUM_PARAMETERS] = { 3, 3, 4, 4, 4, 3, 3 };
	
	// 8 pi^3 and 0.434 x 4 pi^3 x 1e-16 with pi in single precision, so the
	// coefficients are the same on every build
	const double RAY_CONSTANT = 248.05023415027725;
	const double MIE_CONSTANT = 5.382690081061017e-15;
	const double MIE_K[3] = { 0.6846, 0.6789, 0.6691 };
	const float RAY_PHASE = 0.059683103f;
	const float MIE_PHASE = 0.07957747f;
}

/*
 */
// the render's own defaults
SkyScattering::Settings::Settings() : ray_color(1.0f,1.0f,1.0f,1.0f), mie_color(1.0f,1.0f,1.0f,1.0f),
	refractive(1.0f), density(1.0f), depolarization(1.0f), turbidity(1.0f), ground(0.0f),
	areal(1.0f), ray_height(1e8f), mie_height(1e8f), greenstein(0.5f), threshold(1.0f),
	energy(0.0f), ray(1.0f), mie(1.0f) {
	
}

SkyScattering::Settings SkyScattering::getSettings(const Render &render) {
	Settings s;
	s.ray_color = render.getScatteringRayColor();
	s.mie_color = render.getScatteringMieColor();
	s.refractive = render.getScatteringRefractive();
	s.density = render.getScatteringDensity();
	s.depolarization = render.getScatteringDepolarization();
	s.turbidity = render.getScatteringTurbidity();
	s.ground = render.getScatteringGround();
	s.areal = render.getScatteringAreal();
	s.ray_height = render.getScatteringRayHeight();
	s.mie_height = render.getScatteringMieHeight();
	s.greenstein = render.getScatteringGreenstein();
	s.threshold = render.getScatteringThreshold();
	s.energy = render.getScatteringEnergy();
	s.ray = render.getScatteringRay();
	s.mie = render.getScatteringMie();
	return s;
}

// An index out of range gives null here and 0 from getSize, so neither table is read past its
// ends.
const char *SkyScattering::getName(int parameter) {
	return (parameter >= 0 && parameter < NUM_PARAMETERS) ? names[parameter] : nullptr;
}

int SkyScattering::getSize(int parameter) {
	return (parameter >= 0 && parameter < NUM_PARAMETERS) ? sizes[parameter] : 0;
}

/* Degenerate settings (no density, no scale height, zfar 0) reach the shader
 * as infinities: the shader decides what a sky without air looks like.
 */
void SkyScattering::compute(const Settings &s,const vec3 &camera,float zfar,const vec3 &sun) {
	// Red, green and blue, as reciprocals of 650, 570 and 475 nm in metres.
	double inv_lambda[3] = { 1.0 / 6.5e-7, 1.0 / 5.7e-7, 2105263.1578947366 };
	// Worked out in double because the difference is tiny: an index of 1.0003 leaves about 0.0006,
	// where float would lose most digits. An index of exactly 1 gives 0.
	double n2 = (double)s.refractive * s.refractive - 1.0;
	double pn = s.depolarization;
	double k = (3.0 * pn + 6.0) * n2 * n2 * RAY_CONSTANT / ((6.0 - 7.0 * pn) * 3.0 * (double)s.density) * s.ray;
	// single precision, so the turbidity that cancels Mie cancels it exactly
	float turbidity = 0.6544f * s.turbidity - 0.651f;
	// Turbidity 1 leaves a factor of only about 0.0034, while 2 gives about 0.658.
	double c = MIE_CONSTANT * s.mie * turbidity;
	for(int i = 0; i < 3; i++) {
		double l2 = inv_lambda[i] * inv_lambda[i];
		// Rayleigh goes with the inverse fourth power of wavelength, so blue gets (650/475)^4,
		// about 3.5 times red; Mie below uses only the square.
		beta_ray[i] = (float)(k * l2 * l2);
		beta_mie[i] = (float)(c * MIE_K[i] * l2);
	}
	
	float h = s.ground - camera.z;
	memset(values,0,sizeof(values));
	float *v = values[LIGHT_DIRECTION];
	v[0] = sun.x; v[1] = sun.y; v[2] = sun.z;
	v = values[HEIGHT_FALLOFF];
	v[0] = s.ground / zfar; v[1] = zfar * s.areal / s.ray_height; v[2] = zfar * s.areal / s.mie_height;
	v = values[GREENSTEIN];
	v[0] = 1.0f - s.greenstein * s.greenstein; v[1] = 1.0f + s.greenstein; v[2] = 2.0f * s.greenstein; v[3] = s.threshold;
	for(int i = 0; i < 3; i++) {
		// Scaled by zfar so that the shader can measure distance as a fraction of the far plane,
		// as in the height falloff above.
		values[RAY_BETA][i] = beta_ray[i] * zfar;
		values[MIE_BETA][i] = beta_mie[i] * zfar;
		// The small term keeps the division finite when both coefficients are zero. It also dims
		// thin air: a Rayleigh beta of 3e-6 with no Mie gives a share of 0.75, not 1.
		float sum = beta_ray[i] + beta_mie[i] + 1e-6f;
		values[RAY_DASH][i] = s.energy * s.ray_color[i] * beta_ray[i] * RAY_PHASE / sum;
		values[MIE_DASH][i] = s.energy * s.mie_color[i] * beta_mie[i] * MIE_PHASE / sum;
	}
	// Density at the camera relative to the ground: 1 at ground level, about 0.37 one scale height
	// above it.
	values[RAY_BETA][3] = expf(h / s.ray_height);
	values[MIE_BETA][3] = expf(h / s.mie_height);
}

// Uploads what compute last stored, so compute has to run first.
void SkyScattering::apply(RenderState *state) const {
	for(int i = 0; i < NUM_PARAMETERS; i++) {
		// Each parameter has its own cache slot, 189 to 195, clear of the sky's own 173 to 175.
		int id = state->findShaderParameter(names[i],FIRST_SLOT + i);
		if(id == -1) continue;
		state->setShaderParameterFloat(id,values[i],sizes[i]);
	}
}
