##version 150 compatibility
// Projected volume slices in world space: the position and fade in attribute
// 0, texture s, t, the slice alpha and half-size in 1.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

// s, t, the slice's place along the shaft, the fade
varying vec4 s_texcoord_0;

void main() {
	gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz - s_camera_offset,1.0);
	s_texcoord_0 = vec4(s_attribute_1.xyz,s_attribute_0.w);
}
