##version 150 compatibility
// A quarter of the side: the mean of the 4 x 4 texels under each texel.
uniform sampler2D s_texture_0;
uniform vec4 s_viewport;

varying vec2 s_texcoord_0;

void main() {
	vec2 d = s_viewport.zw * 0.25;
	vec2 origin = s_texcoord_0 - d * 1.5;
	vec4 sum = vec4(0.0);
	for(int y = 0; y < 4; y++) {
		for(int x = 0; x < 4; x++) {
			sum += texture2D(s_texture_0,origin + d * vec2(float(x),float(y)));
		}
	}
	gl_FragColor = sum / 16.0;
}
