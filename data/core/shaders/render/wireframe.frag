##version 150 compatibility
// The wireframe passes: every line in the solid colour.
uniform vec4 s_solid_color;

void main() {
	gl_FragColor = s_solid_color;
}
