##version 150 compatibility
// Seven taps along one axis, spread by the blur radius and weighted by each
// tap's own blur amount, so that sharp parts do not bleed.
uniform sampler2D s_texture_0;
uniform vec4 blur_radius;

varying vec2 s_texcoord_0;

void main() {
	#ifdef VERTICAL
		vec2 step = vec2(0.0,blur_radius.x) / 3.0;
	#else
		vec2 step = vec2(blur_radius.x,0.0) / 3.0;
	#endif
	vec4 center = texture2D(s_texture_0,s_texcoord_0);
	vec4 sum = vec4(center.xyz,1.0);
	float weight = 1.0;
	for(int i = 1; i <= 3; i++) {
		vec4 a = texture2D(s_texture_0,s_texcoord_0 + step * float(i));
		vec4 b = texture2D(s_texture_0,s_texcoord_0 - step * float(i));
		sum += vec4(a.xyz * a.w + b.xyz * b.w,0.0);
		weight += a.w + b.w;
	}
	gl_FragColor = vec4(sum.xyz / weight,center.w);
}
