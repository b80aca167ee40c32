##version 150 compatibility
// Light shaft slices: the light's image, round at its edge, faded along the
// shaft; added to the scene.
uniform sampler2D s_texture_0;
uniform vec4 volume_color;

varying vec4 s_texcoord_0;

void main() {
	vec2 st = s_texcoord_0.xy;
	float r = length(st - vec2(0.5)) * 2.0;
	float edge = clamp(1.0 - r,0.0,1.0);
	vec3 image = texture2D(s_texture_0,st).xyz;
	// the slice value runs from 0 at the light to 1 at the shaft's end
	float alpha = (1.0 - clamp(s_texcoord_0.z,0.0,1.0)) * s_texcoord_0.w * edge * edge;
	gl_FragColor = vec4(image * volume_color.xyz * volume_color.w * alpha,alpha);
}
