##version 150 compatibility
// The sky's three surfaces.
//   dome: a gradient from the horizon to the zenith, or, with
//     INSCATTERING, the sun's light scattered by air (Rayleigh) and haze
//     (Mie) along the view ray through an atmosphere thinning with height;
//     under the horizon, the horizon's colour;
//   cloud slices: the density of the clouds image, lit by the light that
//     reaches each cell;
//   shadow: the clouds over the point seen in each pixel (from the deferred
//     depth) darken it through the alpha, which multiplies the destination.
#include <core/shaders/common/deferred.h>

uniform sampler3D s_texture_0;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 zenith_color;
uniform vec4 horizon_color;
uniform vec4 clouds_light;
uniform vec4 clouds_shade;
uniform float clouds_opacity;
uniform float shadow_opacity;
uniform vec4 shadow_layer;

#ifdef INSCATTERING
	uniform vec3 s_sky_light_direction;
	uniform vec3 s_sky_height_falloff;
	uniform vec4 s_sky_greenstein;
	uniform vec4 s_sky_ray_beta;
	uniform vec4 s_sky_mie_beta;
	uniform vec3 s_sky_ray_dash;
	uniform vec3 s_sky_mie_dash;
#endif
#ifdef SHADOW
	uniform DEFERRED_SAMPLER s_texture_1;
	uniform vec3 s_sky_tangent;
	uniform vec3 s_sky_binormal;
#endif

varying vec3 s_texcoord_0;
varying vec3 s_texcoord_1;

#ifdef INSCATTERING
	// in-scattered light toward the eye along a direction, and how much of
	// what lies behind gets through
	vec3 inscattering(vec3 direction,out vec3 transmittance) {
		float up = max(direction.z,0.03);
		// vertical optical depths: beta x zfar over zfar x areal / H
		vec3 ray = s_sky_ray_beta.xyz * s_sky_ray_beta.w / max(s_sky_height_falloff.y,1e-6);
		vec3 mie = s_sky_mie_beta.xyz * s_sky_mie_beta.w / max(s_sky_height_falloff.z,1e-6);
		transmittance = exp(-(ray + mie) / up);
		float c = dot(direction,normalize(s_sky_light_direction));
		float ray_phase = 1.0 + c * c;
		float mie_phase = s_sky_greenstein.x / pow(max(s_sky_greenstein.y * s_sky_greenstein.y - s_sky_greenstein.z * (1.0 + c),1e-4),1.5);
		mie_phase = min(mie_phase,s_sky_greenstein.w * 100.0);
		return (s_sky_ray_dash * ray_phase + s_sky_mie_dash * mie_phase) * (1.0 - transmittance) * 16.0;
	}
#endif

void main() {
	#ifdef SPHERE
		vec3 direction = normalize(s_texcoord_0);
		#ifdef INSCATTERING
			// under the horizon the air looks as it does on the horizon
			if(direction.z < 0.0) direction = (dot(direction.xy,direction.xy) > 1e-8) ? vec3(normalize(direction.xy),0.0) : vec3(1.0,0.0,0.0);
			vec3 transmittance;
			vec3 color = inscattering(direction,transmittance);
		#else
			float t = sqrt(clamp(normalize(s_texcoord_1).z,0.0,1.0));
			vec3 color = mix(horizon_color.xyz,zenith_color.xyz,t);
		#endif
		gl_FragColor = vec4(color,1.0);
	#endif
	
	#ifdef CLOUDS
		vec3 uvw = s_texcoord_0;
		vec2 cloud = texture(s_texture_0,uvw).xy;
		// the layer's box: nothing outside it, a soft rim across x and y
		vec3 inside = step(vec3(0.0),uvw) * step(uvw,vec3(1.0));
		vec2 rim = smoothstep(vec2(0.0),vec2(0.1),uvw.xy) * smoothstep(vec2(0.0),vec2(0.1),1.0 - uvw.xy);
		float alpha = cloud.y * clouds_opacity * inside.x * inside.y * inside.z * rim.x * rim.y;
		#ifdef REFLECTION
			// a reflection draws half the slices: each stands for two
			alpha = 1.0 - (1.0 - alpha) * (1.0 - alpha);
		#endif
		vec3 color = mix(clouds_shade.xyz,clouds_light.xyz,cloud.x);
		#ifdef INSCATTERING
			// far clouds fade into the air in front of them
			vec3 transmittance;
			vec3 air = inscattering(normalize(s_texcoord_1),transmittance);
			float fade = clamp(length(s_texcoord_1) / s_depth_range.y,0.0,1.0);
			color = mix(color,air,fade * 0.5);
		#endif
		gl_FragColor = vec4(color,alpha);
	#endif
	
	#ifdef SHADOW
		float depth = deferredDepth(deferredRead(s_texture_1,gl_FragCoord.xy * s_viewport.zw));
		float along = dot(s_texcoord_1,s_camera_direction);
		float alpha = 1.0;
		if(depth < 0.999 && along > 0.0) {
			vec3 position = s_camera_position + s_texcoord_1 * (depth * s_depth_range.y / along);
			// straight up into the middle of the layer, in the sky's frame
			vec2 xy = vec2(dot(position,s_sky_tangent),dot(position,s_sky_binormal));
			vec2 uv = xy / shadow_layer.xy + 0.5;
			float density = 0.0;
			for(int i = 0; i < 4; i++) density += texture(s_texture_0,vec3(uv,0.2 + 0.2 * float(i))).y;
			vec2 rim = smoothstep(vec2(0.0),vec2(0.1),uv) * smoothstep(vec2(0.0),vec2(0.1),1.0 - uv);
			alpha = 1.0 - clamp(density * 2.0,0.0,1.0) * shadow_opacity * rim.x * rim.y;
		}
		gl_FragColor = vec4(1.0,1.0,1.0,alpha);
	#endif
}
