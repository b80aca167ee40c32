##version 150 compatibility
// GUI widgets on a rectangle in the world: GUI pixels in attribute 0 placed
// by the rows of "s_gui_transform", texture coordinates in 1, the widget
// colour in 2.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec4 s_gui_transform[3];

varying vec4 s_texcoord_0;
varying vec4 s_texcoord_1;
#ifdef DEFERRED
	varying vec3 s_texcoord_2;
	varying vec3 s_texcoord_3;
#endif

void main() {
	vec4 vertex = vec4(s_attribute_0.xyz,1.0);
	vec3 position = vec3(dot(s_gui_transform[0],vertex),dot(s_gui_transform[1],vertex),dot(s_gui_transform[2],vertex));
	gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	s_texcoord_0 = s_attribute_1;
	s_texcoord_1 = s_attribute_2;
	#ifdef DEFERRED
		// the rectangle's normal: across its two axes
		s_texcoord_2 = position;
		s_texcoord_3 = cross(vec3(s_gui_transform[0].x,s_gui_transform[1].x,s_gui_transform[2].x),vec3(s_gui_transform[0].y,s_gui_transform[1].y,s_gui_transform[2].y));
	#endif
}
