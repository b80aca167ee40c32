##version 150 compatibility
// A GUI on a mesh: the GUI's render target (slot 4) over the mesh colour,
// by the GUI's own alpha; the screen gives its own light.
uniform sampler2D s_texture_4;
uniform vec4 s_solid_color;
uniform vec4 s_ambient_color;
uniform vec4 diffuse_color;
uniform float gui_brightness;

varying vec4 s_texcoord_0;

void main() {
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#else
		vec4 gui = texture2D(s_texture_4,s_texcoord_0.xy);
		vec3 base = diffuse_color.xyz * s_ambient_color.xyz;
		gl_FragColor = vec4(mix(base,gui.xyz * gui_brightness,gui.w),1.0);
	#endif
}
