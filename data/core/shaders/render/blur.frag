##version 150 compatibility
// Five taps along one axis, one texel apart; the texel size comes from the
// screen-space derivative of the coordinates, so no size uniform is needed.
uniform sampler2D s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	#ifdef VERTICAL
		vec2 step = vec2(0.0,abs(dFdy(s_texcoord_0.y)));
	#else
		vec2 step = vec2(abs(dFdx(s_texcoord_0.x)),0.0);
	#endif
	vec4 color = texture2D(s_texture_0,s_texcoord_0) * 0.375;
	color += texture2D(s_texture_0,s_texcoord_0 - step) * 0.25;
	color += texture2D(s_texture_0,s_texcoord_0 + step) * 0.25;
	color += texture2D(s_texture_0,s_texcoord_0 - step * 2.0) * 0.0625;
	color += texture2D(s_texture_0,s_texcoord_0 + step * 2.0) * 0.0625;
	gl_FragColor = color;
}
