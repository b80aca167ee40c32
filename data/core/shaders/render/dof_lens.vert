##version 150 compatibility
// One point per pixel of the quarter-size target; the point buffer holds no
// data, the vertex number places the point.
attribute vec4 s_attribute_0;

uniform vec4 s_viewport;

varying vec2 s_texcoord_0;

void main() {
	float x = mod(float(gl_VertexID),s_viewport.x);
	float y = floor(float(gl_VertexID) / s_viewport.x);
	s_texcoord_0 = (vec2(x,y) + 0.5) * s_viewport.zw;
	gl_Position = vec4(s_texcoord_0 * 2.0 - 1.0,0.0,1.0) + s_attribute_0 * 0.0;
}
