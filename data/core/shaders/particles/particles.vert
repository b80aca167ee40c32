##version 150 compatibility
// Particles: world-space corners built on the processor; attribute 1 holds
// the corner's texture coordinates and the particle's age (0 new, 1 dead) as
// the low and high bytes of a 16-bit number.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

varying vec4 s_texcoord_0;

void main() {
	gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz - s_camera_offset,1.0);
	float age = (s_attribute_1.z * 255.0 + s_attribute_1.w * 65280.0) / 65535.0;
	s_texcoord_0 = vec4(s_attribute_1.xy,age,0.0);
}
