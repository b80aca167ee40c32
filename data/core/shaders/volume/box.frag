##version 150 compatibility
// Box fog: the part of the view ray inside the box, thinning with the height
// above the box's floor ("s_volume_plane"), and the distance fade.
uniform vec4 s_volume_plane;
uniform float s_volume_fade;
uniform vec4 volume_color;
uniform float volume_density;
uniform float volume_falloff;

varying vec3 s_texcoord_0;
varying vec3 s_texcoord_1;

void main() {
	vec3 entry = s_texcoord_0;
	vec3 exit = s_texcoord_1;
	float length = distance(entry,exit);
	// the height term over the segment: exact for a straight falloff
	float h0 = dot(s_volume_plane.xyz,entry) + s_volume_plane.w;
	float h1 = dot(s_volume_plane.xyz,exit) + s_volume_plane.w;
	float k = volume_falloff;
	float thin = (abs(h1 - h0) * k > 1e-4) ? (exp(-k * max(h0,0.0)) - exp(-k * max(h1,0.0))) / (k * (max(h1,0.0) - max(h0,0.0)) + 1e-6) : exp(-k * max(h0,0.0));
	thin = clamp(thin,0.0,1.0);
	float alpha = 1.0 - exp(-length * volume_density * thin);
	gl_FragColor = vec4(volume_color.xyz,alpha * volume_color.w * s_volume_fade);
}
