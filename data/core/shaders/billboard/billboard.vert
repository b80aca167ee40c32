##version 150 compatibility
// Billboard corners: corner x, y and texture s, t in attribute 0; the
// object's world position and mode in 1 (1: turn about the axis only,
// 2: keep the size on screen); its world Z axis and the offset towards the
// camera in 2. Positions go to the GPU relative to the camera.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;

uniform mat4 s_modelviewprojection;
uniform mat4 s_modelview;
uniform vec3 s_camera_offset;
uniform vec3 s_camera_position;
uniform float screen_scale;

varying vec4 s_texcoord_0;

void main() {
	vec3 position = s_attribute_1.xyz;
	float mode = s_attribute_1.w;
	vec3 view = s_camera_position - position;
	float distance = length(view);
	view = (distance > 1e-6) ? view / distance : vec3(0.0,0.0,1.0);
	
	vec3 right = vec3(s_modelview[0][0],s_modelview[1][0],s_modelview[2][0]);
	vec3 up = vec3(s_modelview[0][1],s_modelview[1][1],s_modelview[2][1]);
	if(mod(mode,2.0) >= 1.0) {
		// about the object's axis: upright, turned towards the camera
		float l = length(s_attribute_2.xyz);
		up = (l > 1e-6) ? s_attribute_2.xyz / l : vec3(0.0,0.0,1.0);
		vec3 side = cross(up,view);
		float s = length(side);
		right = (s > 1e-6) ? side / s : right;
	}
	vec2 corner = s_attribute_0.xy;
	if(mode >= 2.0) corner *= distance * screen_scale;
	
	position += right * corner.x + up * corner.y + view * s_attribute_2.w;
	gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	s_texcoord_0 = vec4(s_attribute_0.zw,0.0,0.0);
}
