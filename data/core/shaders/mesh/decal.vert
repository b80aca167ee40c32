##version 150 compatibility
// Decal vertices are in world space: position, texture coordinates, normal
// and tangent.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;
attribute vec4 s_attribute_3;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
varying vec3 s_texcoord_3;

void main() {
	gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz - s_camera_offset,1.0);
	s_texcoord_0 = s_attribute_1;
	s_texcoord_1 = s_attribute_0.xyz;
	s_texcoord_2 = s_attribute_2.xyz;
	s_texcoord_3 = s_attribute_3.xyz;
}
