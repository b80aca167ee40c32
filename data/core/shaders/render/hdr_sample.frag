##version 150 compatibility
// The lit frame at half size, with the glow when there is one.
uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;

varying vec2 s_texcoord_0;

void main() {
	vec3 color = texture2D(s_texture_0,s_texcoord_0).xyz;
	#ifdef GLOW
		color += texture2D(s_texture_1,s_texcoord_0).xyz;
	#endif
	gl_FragColor = vec4(max(color,vec3(0.0)),1.0);
}
