##version 150 compatibility
// Water surfaces, positions relative to the camera: the deep colour seen
// straight down turning into the sky's as the view grazes (Fresnel), a
// glint from every light, forward or deferred, in its shadow. Drawn into the
// deferred buffer after it is lit (the surface is post_deferred), so that
// the screen effects see it; the deferred lights therefore light it in the
// light passes. The refraction pass writes the waves' slope on screen, by
// which the composite bends what lies under and behind the water.
#include <core/shaders/common/deferred.h>
#include <core/shaders/terrain/light.h>
#include <core/shaders/water/waves.h>

uniform vec4 s_ambient_color;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_offset;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 water_color;
uniform vec4 sky_color;
uniform vec4 specular_color;
uniform float refraction_scale;
uniform vec4 s_transform[3];

varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
#ifdef REFRACTION
	varying vec3 s_texcoord_3;
#endif

void main() {
	vec3 view = normalize(-s_texcoord_1);
	vec3 normal = normalize(s_texcoord_2);
	// seen from under the surface
	if(dot(normal,view) < 0.0) normal = -normal;
	float facing = clamp(dot(normal,view),0.0,1.0);
	float fresnel = 0.02 + 0.98 * pow(1.0 - facing,5.0);
	
	#ifdef DEFERRED
		float depth = dot(s_texcoord_1 + s_camera_offset - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		vec3 color = mix(water_color.xyz * (s_ambient_color.xyz + vec3(0.5)),sky_color.xyz,fresnel);
		gl_FragColor = vec4(color,1.0);
	#endif
	
	#ifdef REFRACTION
		// the waves' slope at this pixel of the still surface, on screen: the
		// low grid's vertices are too sparse to carry it, and flat water bends
		// nothing. Offsets are kept around one half of the weight in alpha,
		// and the draws add up: a quarter weight leaves room for overlaps.
		// What lies under the water shifts by a length of the world, less on
		// screen the farther it is: the weight falls with the distance past
		// 8 m.
		if(s_texcoord_3.z < 1.0) discard;
		vec3 wave = waveHeight(s_texcoord_3.xy);
		vec3 slope = -wave.y * vec3(s_transform[0].x,s_transform[1].x,s_transform[2].x) - wave.z * vec3(s_transform[0].y,s_transform[1].y,s_transform[2].y);
		vec2 offset = clamp((mat3(s_modelview) * slope).xy * refraction_scale,-0.5,0.5);
		float weight = 0.25 / max(length(s_texcoord_1) * 0.125,1.0);
		gl_FragColor = vec4(offset + 0.5,0.0,1.0) * weight;
	#endif
	
	#ifdef LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		// the light that enters the water takes its colour, the light that
		// the surface reflects is the glint
		vec3 diffuse = water_color.xyz * ((1.0 - fresnel) * 0.25);
		vec3 specular = specular_color.xyz * (fresnel * 4.0);
		gl_FragColor = vec4(terrainLight(s_texcoord_1 + s_camera_offset,normal,view,diffuse,specular),1.0);
	#endif
}
