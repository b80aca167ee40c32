##version 150 compatibility
// A camera filter: the frame in shades of grey.
uniform sampler2D s_texture_0;
uniform float saturation;

varying vec2 s_texcoord_0;

void main() {
	vec4 color = texture2D(s_texture_0,s_texcoord_0);
	float grey = dot(color.xyz,vec3(0.299,0.587,0.114));
	gl_FragColor = vec4(mix(vec3(grey),color.xyz,saturation),color.w);
}
