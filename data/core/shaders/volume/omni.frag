##version 150 compatibility
// Omni glow: full over the rectangle, falling off across the skirt; added
// to the scene.
uniform vec4 volume_color;
uniform float volume_power;

varying vec4 s_texcoord_0;

void main() {
	float d = clamp(length(s_texcoord_0.xyz) * 0.70710678,0.0,1.0);
	float glow = pow(1.0 - d,volume_power) * clamp(s_texcoord_0.w,0.0,1.0);
	gl_FragColor = vec4(volume_color.xyz * glow * volume_color.w,glow);
}
