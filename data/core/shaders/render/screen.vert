##version 150 compatibility
// The screen triangle: clip-space corners with coordinates 0 to 1 across
// the screen.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;

varying vec2 s_texcoord_0;

void main() {
	gl_Position = vec4(s_attribute_0.xy,0.0,1.0);
	s_texcoord_0 = s_attribute_1.xy;
}
