#ifdef USE_ARB_BLEND_FUNC_EXTENDED
##version 330 compatibility
#else
##version 150 compatibility
#endif
// Light scattered by the air between the viewer and each point: the
// extinction multiplies the frame, the in-scattered light is added to it.
// With dual-source blending one pass writes both: the added light as the
// first output and the extinction as the second, which the blending
// multiplies the frame with.
#include <core/shaders/common/deferred.h>

uniform DEFERRED_SAMPLER s_texture_0;
uniform vec4 power;
uniform vec4 sun_color;
uniform vec4 sun_angle;
uniform vec4 projection;
uniform vec4 up_direction;
uniform vec4 light_direction;
uniform vec4 height_falloff;
uniform vec4 greenstein;
uniform vec4 ray_beta;
uniform vec4 mie_beta;
uniform vec4 ray_dash;
uniform vec4 mie_dash;

varying vec2 s_texcoord_0;

#ifdef USE_ARB_BLEND_FUNC_EXTENDED
	layout(location = 0,index = 0) out vec4 s_frag_color;
	layout(location = 0,index = 1) out vec4 s_frag_extinction;
#endif

void main() {
	float depth = deferredDepth(deferredRead(s_texture_0,s_texcoord_0));
	vec3 position = deferredPosition(s_texcoord_0,depth,projection);
	vec3 view = normalize(position);
	
	// optical depth through air that thins with height: the betas hold the
	// coefficient of each channel times z far in xyz and the air's density
	// at the camera times log2(e) in w; the falloffs are in log2 units, so
	// the mean density along a rising ray is (1 - 2^-f) / (f / log2(e));
	// the ray's length is the distance to the point, in units of z far,
	// which off the centre is longer than the depth
	float distance = length(position) / projection.w;
	float rise = dot(view,up_direction.xyz) * distance;
	vec2 falloff = height_falloff.yz * rise;
	vec2 thickness = distance * vec2(ray_beta.w,mie_beta.w);
	// (1 at f = 0, where a level ray is taken as barely rising)
	vec2 f = mix(falloff,vec2(1e-4),lessThan(abs(falloff),vec2(1e-4)));
	thickness *= (vec2(1.0) - exp2(-f)) / f * 1.442695;
	vec3 extinction = exp2(-(ray_beta.xyz * thickness.x + mie_beta.xyz * thickness.y));
	extinction = pow(clamp(extinction,0.0,1.0),vec3(power.x));
	
	// the phase functions of molecules and haze, and the sun's disc
	float c = dot(view,light_direction.xyz);
	float ray_phase = 1.0 + c * c;
	float mie_phase = greenstein.x / pow(max(greenstein.y * greenstein.y - greenstein.z * (1.0 + c) + 1e-4,1e-4),1.5);
	mie_phase = min(mie_phase,greenstein.w * 16.0);
	float disc = clamp((c - (1.0 - 1.0 / sun_angle.x)) * sun_angle.x,0.0,1.0);
	disc = pow(disc,sun_angle.y);
	vec3 inscattering = (ray_dash.xyz * ray_phase + mie_dash.xyz * mie_phase) * (vec3(1.0) - extinction);
	inscattering = inscattering * sun_color.xyz + sun_color.xyz * disc * step(0.999,depth);
	
	#ifdef USE_ARB_BLEND_FUNC_EXTENDED
		s_frag_color = vec4(inscattering,1.0);
		s_frag_extinction = vec4(extinction,1.0);
	#else
		#ifdef INSCATTERING
			gl_FragColor = vec4(inscattering,1.0);
		#else
			gl_FragColor = vec4(extinction,1.0);
		#endif
	#endif
}
