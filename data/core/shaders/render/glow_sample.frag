##version 150 compatibility
// The parts of the frame brighter than the threshold, scaled.
uniform sampler2D s_texture_0;
uniform vec4 threshold;
uniform vec4 multiplier;

varying vec2 s_texcoord_0;

void main() {
	vec3 color = texture2D(s_texture_0,s_texcoord_0).xyz;
	gl_FragColor = vec4(max(color - threshold.xyz,vec3(0.0)) * multiplier.xyz,1.0);
}
