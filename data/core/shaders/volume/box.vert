##version 150 compatibility
// Box volume vertices in world space: the position in attribute 0, where the
// camera ray through it enters the box in 1 and where it leaves in 2.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

varying vec3 s_texcoord_0;
varying vec3 s_texcoord_1;

void main() {
	gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz - s_camera_offset,1.0);
	s_texcoord_0 = s_attribute_1.xyz;
	s_texcoord_1 = s_attribute_2.xyz;
}
