##version 150 compatibility
// Water surfaces, positions relative to the camera: the deep colour seen
// straight down turning into the sky's as the view grazes (Fresnel), a sun
// glint from the world light. Drawn into the deferred buffer after it is lit
// (the surface is post_deferred), so that the screen effects see it.
#include <core/shaders/common/deferred.h>

uniform vec4 s_solid_color;
uniform vec4 s_ambient_color;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_offset;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 water_color;
uniform vec4 sky_color;
uniform vec4 specular_color;
uniform float specular_power;

#ifdef LIGHT_WORLD
	uniform vec3 s_light_direction;
	uniform vec4 s_light_color;
#endif

varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;

void main() {
	vec3 view = normalize(-s_texcoord_1);
	vec3 normal = normalize(s_texcoord_2);
	// seen from under the surface
	if(dot(normal,view) < 0.0) normal = -normal;
	float facing = clamp(dot(normal,view),0.0,1.0);
	float fresnel = 0.02 + 0.98 * pow(1.0 - facing,5.0);
	
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#endif
	
	#ifdef DEFERRED
		float depth = dot(s_texcoord_1 + s_camera_offset - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		vec3 color = mix(water_color.xyz * (s_ambient_color.xyz + vec3(0.5)),sky_color.xyz,fresnel);
		gl_FragColor = vec4(color,1.0);
	#endif
	
	#ifdef LIGHT_WORLD
		vec3 light = normalize(s_light_direction);
		float diffuse = clamp(dot(normal,light),0.0,1.0) * (1.0 - fresnel) * 0.25;
		float glint = pow(clamp(dot(reflect(-light,normal),view),0.0,1.0),specular_power) * fresnel * 4.0;
		gl_FragColor = vec4(s_light_color.xyz * (water_color.xyz * diffuse + specular_color.xyz * glint),1.0);
	#endif
}
