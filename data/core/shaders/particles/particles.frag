##version 150 compatibility
// Particles: the smoke texture tinted by the material colour, fading out
// with age and blended over the scene.
uniform sampler2D s_texture_0;
uniform vec4 diffuse_color;
uniform vec4 end_color;

varying vec4 s_texcoord_0;

void main() {
	vec4 smoke = texture2D(s_texture_0,s_texcoord_0.xy);
	float age = s_texcoord_0.z;
	
	#ifdef AMBIENT
		vec4 color = mix(diffuse_color,end_color,age);
		gl_FragColor = vec4(smoke.xyz * color.xyz,smoke.w * color.w * (1.0 - age));
	#endif
}
