##version 150 compatibility
// Sphere fog: the chord of the view ray through the ellipsoid, found in
// object space, thicker towards the centre; the distance fade.
uniform vec3 s_volume_radius;
uniform vec4 s_volume_icamera_position;
uniform float s_volume_fade;
uniform vec4 volume_color;
uniform float volume_density;

varying vec3 s_texcoord_0;

void main() {
	vec3 camera = s_volume_icamera_position.xyz;
	vec3 ray = s_texcoord_0 - camera;
	// into the unit sphere
	vec3 o = camera / s_volume_radius;
	vec3 d = ray / s_volume_radius;
	float a = dot(d,d);
	float b = dot(o,d);
	float c = dot(o,o) - 1.0;
	float disc = b * b - a * c;
	if(disc <= 0.0 || a <= 1e-12) discard;
	float root = sqrt(disc);
	float t0 = max((-b - root) / a,0.0);
	float t1 = max((-b + root) / a,0.0);
	// the chord in object units, weighted by how near it passes the centre
	float chord = (t1 - t0) * length(ray);
	float depth = 1.0 - clamp(dot(o + d * (t0 + t1) * 0.5,o + d * (t0 + t1) * 0.5),0.0,1.0);
	float alpha = 1.0 - exp(-chord * volume_density * depth);
	gl_FragColor = vec4(volume_color.xyz,alpha * volume_color.w * s_volume_fade);
}
