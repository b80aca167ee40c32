##version 150 compatibility
// Volumes are tested without writing; shown, they are a faint red.
void main() {
	gl_FragColor = vec4(1.0,0.0,0.0,0.25);
}
