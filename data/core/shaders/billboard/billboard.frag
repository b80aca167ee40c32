##version 150 compatibility
// Billboards: the diffuse texture tinted by the material colour, or a soft
// disc of it with the state "round"; the alpha blends them over the scene.
uniform sampler2D s_texture_0;
uniform vec4 diffuse_color;

varying vec4 s_texcoord_0;

void main() {
	vec4 color = texture2D(s_texture_0,s_texcoord_0.xy) * diffuse_color;
	#ifdef ROUND
		// a soft disc without a texture of its own
		float r = length(s_texcoord_0.xy * 2.0 - 1.0);
		color *= clamp(1.0 - r,0.0,1.0);
	#endif
	#ifdef ALPHA_TEST
		if(color.w < 0.5) discard;
	#endif
	gl_FragColor = color;
}
