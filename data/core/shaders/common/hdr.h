/* Luminance values of the HDR chain. The logarithmic mode keeps log2 of the
 * luminance, the quadratic mode its square root; both decode to the
 * luminance itself. The adapted-luminance texture holds the kept value in
 * x, the exposure scale the composite applies in y, and in z a mark that
 * the adaptation wrote it (a scale of 0 is a real one: exposure 0).
 */
float hdrLuminance(vec3 color) {
	return dot(color,vec3(0.2126,0.7152,0.0722));
}

float hdrEncode(float luminance) {
	#ifdef QUADRATIC
		return sqrt(max(luminance,0.0));
	#else
		return log2(max(luminance,1e-4));
	#endif
}

float hdrDecode(float value) {
	#ifdef QUADRATIC
		return value * value;
	#else
		return exp2(value);
	#endif
}

/* A texture that was never written reads 0 in z: no scaling.
 */
float hdrScale(vec4 luminance) {
	return (luminance.z > 0.5) ? luminance.y : 1.0;
}
