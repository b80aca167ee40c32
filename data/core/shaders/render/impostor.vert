##version 150 compatibility
// Impostor quads come in world space with their atlas coordinates.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;

uniform mat4 s_modelviewprojection;
uniform mat4 s_modelview;
uniform vec3 s_camera_offset;
uniform vec4 s_depth_range;
uniform vec3 s_camera_direction;

varying vec2 s_texcoord_0;
varying float s_texcoord_1;

void main() {
	vec3 position = s_attribute_0.xyz - s_camera_offset;
	gl_Position = s_modelviewprojection * vec4(position,1.0);
	s_texcoord_0 = s_attribute_1.xy;
	s_texcoord_1 = dot(position,s_camera_direction) / s_depth_range.y;
}
