##version 150 compatibility
// The under-water part of the view, in points relative to the camera,
// projected by "s_water_projection".
attribute vec4 s_attribute_0;

// the columns of the matrix
uniform vec4 s_water_projection[4];

void main() {
	mat4 projection = mat4(s_water_projection[0],s_water_projection[1],s_water_projection[2],s_water_projection[3]);
	gl_Position = projection * vec4(s_attribute_0.xyz,1.0);
}
