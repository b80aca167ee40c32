##version 150 compatibility
// Grass blades: the blade texture cut at half alpha (less as the blade fades
// out), darker at the root, lit by the ambient pass and the world light along
// the ground normal, and written into the deferred buffer with that normal
// so that the screen effects see the blades.
#include <core/shaders/common/deferred.h>
#include <core/shaders/common/light.h>

uniform sampler2D s_texture_0;
uniform vec4 s_solid_color;
uniform vec4 s_ambient_color;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 diffuse_color;

#ifdef LIGHT_WORLD
	uniform vec3 s_light_direction;
	uniform vec4 s_light_color;
#endif

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;

void main() {
	vec4 blade = texture2D(s_texture_0,s_texcoord_0.xy);
	if(blade.w * s_texcoord_0.z < 0.5) discard;
	vec3 diffuse = blade.xyz * diffuse_color.xyz * mix(0.6,1.0,s_texcoord_0.w);
	
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#endif
	
	#ifdef DEFERRED
		float depth = dot(s_texcoord_1 - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * s_texcoord_2,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		gl_FragColor = vec4(diffuse * s_ambient_color.xyz,1.0);
	#endif
	
	#ifdef LIGHT_WORLD
		float terms = max(dot(s_texcoord_2,normalize(s_light_direction)),0.0) * 0.75 + 0.25;
		gl_FragColor = vec4(s_light_color.xyz * diffuse * terms,1.0);
	#endif
}
