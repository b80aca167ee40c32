##version 150 compatibility
// Shadow maps keep depth only; the holes of an alpha-tested caster let the
// light through. A translucent caster's colour map keeps the colour it lets
// through, from white where it is clear to its own colour where it is
// opaque, and 1 - its depth, so that only points behind it take the colour.
#ifdef ALPHA_TEST || TRANSLUCENT
	uniform sampler2D s_texture_0;
	uniform vec4 diffuse_color;
	
	#ifdef SHADOW_WORLD && USE_REPLICATION
		// passed on by the geometry stage
		varying vec4 s_shadow_texcoord;
	#else
		varying vec4 s_texcoord_0;
	#endif
#endif

void main() {
	#ifdef ALPHA_TEST || TRANSLUCENT
		#ifdef SHADOW_WORLD && USE_REPLICATION
			vec4 diffuse = texture2D(s_texture_0,s_shadow_texcoord.xy) * diffuse_color;
		#else
			vec4 diffuse = texture2D(s_texture_0,s_texcoord_0.xy) * diffuse_color;
		#endif
	#endif
	#ifdef ALPHA_TEST
		if(diffuse.w < 0.5) discard;
	#endif
	#ifdef TRANSLUCENT
		gl_FragColor = vec4(mix(vec3(1.0),diffuse.xyz,diffuse.w),1.0 - gl_FragCoord.z);
	#else
		gl_FragColor = vec4(1.0);
	#endif
}
