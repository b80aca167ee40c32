##version 150 compatibility
// A mesh showing a GUI: static mesh vertices (position x, y in attribute 0,
// texture coordinates in 1, the normal with position z in 2's w) placed by
// the object's transform rows.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec4 s_transform[3];

varying vec4 s_texcoord_0;
#ifdef DEFERRED
	varying vec3 s_texcoord_1;
	varying vec3 s_texcoord_2;
#endif

void main() {
	vec4 vertex = vec4(s_attribute_0.xy,s_attribute_2.w,1.0);
	vec3 position = vec3(dot(s_transform[0],vertex),dot(s_transform[1],vertex),dot(s_transform[2],vertex));
	gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	// the render target holds the GUI's rows bottom up
	s_texcoord_0 = vec4(s_attribute_1.x,1.0 - s_attribute_1.y,s_attribute_1.zw);
	#ifdef DEFERRED
		s_texcoord_1 = position;
		s_texcoord_2 = vec3(dot(s_transform[0].xyz,s_attribute_2.xyz),dot(s_transform[1].xyz,s_attribute_2.xyz),dot(s_transform[2].xyz,s_attribute_2.xyz));
	#endif
}
