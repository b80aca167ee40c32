uniform sampler2D s_texture_0;
uniform sampler2D s_texture_4;

varying vec2 s_texcoord_0;

void main() {
	vec4 color = texture2D(s_texture_0,s_texcoord_0);
	#ifdef GLOW
		color.xyz += texture2D(s_texture_4,s_texcoord_0).xyz;
	#endif
	gl_FragColor = color;
}
