##version 150 compatibility
// The square of one point, added up with the others: colour and weight.
#ifdef USE_GEOMETRY_SHADER
	in vec4 s_texcoord_1;
	in vec2 s_texcoord_2;
#else
	uniform sampler2D s_texture_0;
	in vec2 s_texcoord_0;
#endif

void main() {
	#ifdef USE_GEOMETRY_SHADER
		// a round aperture
		if(dot(s_texcoord_2,s_texcoord_2) > 1.0) discard;
		gl_FragColor = s_texcoord_1;
	#else
		gl_FragColor = vec4(texture2D(s_texture_0,s_texcoord_0).xyz,1.0);
	#endif
}
