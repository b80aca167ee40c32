##version 150 compatibility
// The summed squares divided by their summed weights.
uniform sampler2D s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	vec4 sum = texture2D(s_texture_0,s_texcoord_0);
	gl_FragColor = vec4(sum.xyz / max(sum.w,1e-6),1.0);
}
