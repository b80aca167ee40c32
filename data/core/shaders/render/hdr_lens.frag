##version 150 compatibility
// Ghosts: the bright image mirrored through the centre at a few scales.
uniform sampler2D s_texture_0;
uniform vec4 color;
uniform vec4 threshold;

varying vec2 s_texcoord_0;

void main() {
	vec2 mirrored = vec2(1.0) - s_texcoord_0;
	vec2 ray = mirrored - vec2(0.5);
	vec3 sum = vec3(0.0);
	for(int i = 1; i <= 4; i++) {
		vec2 texcoord = vec2(0.5) + ray * (0.25 * float(i) + 0.25);
		vec3 c = texture2D(s_texture_0,texcoord).xyz;
		sum += max(c - threshold.xyz,vec3(0.0));
	}
	gl_FragColor = vec4(sum * color.xyz * 0.25,1.0);
}
