// reads a varying that no vertex stage writes: the link fails
varying vec4 nowhere;
void main() {
	gl_FragColor = nowhere;
}
