##version 150 compatibility
// GUI widgets: the texture of slot 4 by the widget colour. The object binds
// the black texture there for its background quad, and the GUI binds each
// widget's texture on that same unit as it draws.
uniform sampler2D s_texture_4;
uniform vec4 s_solid_color;

varying vec4 s_texcoord_0;
varying vec4 s_texcoord_1;

void main() {
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#else
		gl_FragColor = texture2D(s_texture_4,s_texcoord_0.xy) * s_texcoord_1;
	#endif
}
