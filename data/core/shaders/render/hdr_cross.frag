##version 150 compatibility
// One streak of the star: the bright image smeared along a direction.
uniform sampler2D s_texture_0;
uniform vec4 color;
uniform vec4 direction;
uniform vec4 length;
uniform vec4 threshold;

varying vec2 s_texcoord_0;

void main() {
	vec2 step = direction.xy * length.x / 16.0;
	vec3 sum = vec3(0.0);
	float weight = 1.0;
	for(int i = 0; i < 16; i++) {
		vec3 c = texture2D(s_texture_0,s_texcoord_0 - step * float(i)).xyz;
		sum += max(c - threshold.xyz,vec3(0.0)) * weight;
		weight *= 0.85;
	}
	gl_FragColor = vec4(sum * color.xyz / 16.0,1.0);
}
