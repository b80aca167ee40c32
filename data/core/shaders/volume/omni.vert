##version 150 compatibility
// Omni volume vertices in world space: the position in attribute 0, the
// rectangle corner it belongs to in 1, the intensity and radius in 2.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

varying vec4 s_texcoord_0;

void main() {
	gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz - s_camera_offset,1.0);
	// the offset from the rectangle, in radii
	float radius = max(s_attribute_2.y,1e-6);
	s_texcoord_0 = vec4((s_attribute_0.xyz - s_attribute_1.xyz) / radius,s_attribute_2.x);
}
