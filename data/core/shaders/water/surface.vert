##version 150 compatibility
// The endless water plane as a projected grid: a grid value (u, v) picks a
// line of the projector's clip-space box ("s_water_projection"); where that
// line meets the water plane (relative to the camera) is the vertex, lifted
// by the waves along the plane's normal.
#include <core/shaders/water/waves.h>

attribute vec4 s_attribute_0;

uniform mat4 s_modelviewprojection;
// the columns of the matrix
uniform vec4 s_water_projection[4];
uniform vec4 s_water_plane;
uniform vec3 s_camera_offset;
uniform vec4 s_transform[3];

varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
#ifdef REFRACTION
	varying vec3 s_texcoord_3;
#endif

void main() {
	mat4 projection = mat4(s_water_projection[0],s_water_projection[1],s_water_projection[2],s_water_projection[3]);
	vec4 a = projection * vec4(s_attribute_0.xy,0.0,1.0);
	vec4 b = projection * vec4(s_attribute_0.xy,1.0,1.0);
	vec3 p0 = a.xyz / a.w;
	vec3 p1 = b.xyz / b.w;
	vec3 n = s_water_plane.xyz;
	float s = dot(n,p1 - p0);
	float t = (abs(s) > 1e-6) ? -(dot(n,p0) + s_water_plane.w) / s : 0.0;
	vec3 position = p0 + (p1 - p0) * t;
	
	// the object's own frame for the waves
	mat3 rotation = transpose(mat3(s_transform[0].xyz,s_transform[1].xyz,s_transform[2].xyz));
	vec3 origin = vec3(s_transform[0].w,s_transform[1].w,s_transform[2].w);
	vec3 local = inverse(rotation) * (position + s_camera_offset - origin);
	vec3 wave = waveHeight(local.xy);
	// the refraction pass draws the still plane: lifted, the sparse low grid
	// folds over at the crests and covers some water twice
	#ifndef REFRACTION
		position += n * wave.x;
	#endif
	
	gl_Position = s_modelviewprojection * vec4(position,1.0);
	s_texcoord_1 = position;
	s_texcoord_2 = normalize(rotation * vec3(-wave.y,-wave.z,1.0));
	// the object-space point for the waves' slope at each pixel; a line of
	// the box that meets the plane behind the projector (above the horizon)
	// makes a triangle folded over the water: it is cut away
	#ifdef REFRACTION
		s_texcoord_3 = vec3(local.xy,(abs(s) > 1e-6 && t >= 0.0) ? 1.0 : 0.0);
	#endif
}
