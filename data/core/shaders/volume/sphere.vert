##version 150 compatibility
// Sphere volume: the unit sphere scaled by the radii in object space, placed
// by the object's transform rows.
attribute vec4 s_attribute_0;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec4 s_transform[3];
uniform vec3 s_volume_radius;

varying vec3 s_texcoord_0;

void main() {
	vec4 vertex = vec4(s_attribute_0.xyz * s_volume_radius,1.0);
	vec3 position = vec3(dot(s_transform[0],vertex),dot(s_transform[1],vertex),dot(s_transform[2],vertex));
	gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	s_texcoord_0 = vertex.xyz;
}
