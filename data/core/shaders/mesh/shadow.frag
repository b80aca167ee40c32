##version 150 compatibility
// Shadow maps keep depth only.
void main() {
	gl_FragColor = vec4(1.0);
}
