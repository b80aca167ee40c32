##version 150 compatibility
// The open sky gathered along the way to the sun: where little of it is
// seen, the air is in shadow and the frame is darkened.
uniform sampler2D s_texture_0;
uniform vec4 texcoord;
uniform vec4 exposure;
uniform vec4 length;

varying vec2 s_texcoord_0;

void main() {
	vec2 step = (texcoord.xy - s_texcoord_0) * length.x / 24.0;
	vec2 t = s_texcoord_0;
	float sum = 0.0;
	for(int i = 0; i < 24; i++) {
		sum += texture2D(s_texture_0,t).x;
		t += step;
	}
	float light = sum / 24.0;
	gl_FragColor = vec4(vec3(1.0 - exposure.x * (1.0 - light)),1.0);
}
