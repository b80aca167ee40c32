##version 150 compatibility
// Query volumes come in view space.
attribute vec4 s_attribute_0;

uniform mat4 s_projection;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz,1.0);
}
