##version 150 compatibility
uniform sampler2D s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	gl_FragColor = texture2D(s_texture_0,s_texcoord_0);
}
