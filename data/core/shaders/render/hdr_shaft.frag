##version 150 compatibility
// Shafts: the bright image smeared toward the sun's place on the screen.
uniform sampler2D s_texture_0;
uniform vec4 color;
uniform vec4 texcoord;
uniform vec4 length;
uniform vec4 threshold;

varying vec2 s_texcoord_0;

void main() {
	vec2 step = (texcoord.xy - s_texcoord_0) * length.x / 16.0;
	vec2 t = s_texcoord_0;
	vec3 sum = vec3(0.0);
	float weight = 1.0;
	for(int i = 0; i < 16; i++) {
		vec3 c = texture2D(s_texture_0,t).xyz;
		sum += max(c - threshold.xyz,vec3(0.0)) * weight;
		weight *= 0.9;
		t += step;
	}
	gl_FragColor = vec4(sum * color.xyz / 16.0,1.0);
}
