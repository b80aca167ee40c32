##version 150 compatibility
// Under water: the view is tinted by the water's colour.
uniform vec4 volume_color;

void main() {
	gl_FragColor = volume_color;
}
