##version 150 compatibility
// Water on a mesh: the mesh's vertices (position in attribute 0, the normal
// in 2) lifted by the waves along the object's z axis.
#include <core/shaders/water/waves.h>

attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec4 s_transform[3];

varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
#ifdef REFRACTION
	varying vec3 s_texcoord_3;
#endif

void main() {
	vec3 wave = waveHeight(s_attribute_0.xy);
	vec4 vertex = vec4(s_attribute_0.xy,s_attribute_0.z + wave.x,1.0);
	// the refraction pass draws the lifted mesh too: a still one reaches past
	// the waved edge, and the bent picture there drew slivers of water on the
	// ground beside it
	vec3 normal = normalize(s_attribute_2.xyz) + vec3(-wave.y,-wave.z,0.0);
	vec3 position = vec3(dot(s_transform[0],vertex),dot(s_transform[1],vertex),dot(s_transform[2],vertex));
	normal = vec3(dot(s_transform[0].xyz,normal),dot(s_transform[1].xyz,normal),dot(s_transform[2].xyz,normal));
	position -= s_camera_offset;
	gl_Position = s_modelviewprojection * vec4(position,1.0);
	s_texcoord_1 = position;
	s_texcoord_2 = normalize(normal);
	#ifdef REFRACTION
		s_texcoord_3 = vec3(s_attribute_0.xy,1.0);
	#endif
}
