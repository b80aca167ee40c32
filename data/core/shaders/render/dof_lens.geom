#ifdef USE_GEOMETRY_SHADER
##version 150 compatibility
// Each point grows into a square as wide as its blur: the lens blur.
layout(points) in;
layout(triangle_strip,max_vertices = 4) out;

uniform sampler2D s_texture_0;
uniform vec4 s_viewport;
uniform vec4 blur_radius;

in vec2 s_texcoord_0[];
out vec4 s_texcoord_1;
out vec2 s_texcoord_2;

void main() {
	vec4 color = texture(s_texture_0,s_texcoord_0[0]);
	float size = max(color.w * blur_radius.x,0.5);
	vec2 extent = size * 2.0 * s_viewport.zw;
	vec4 center = gl_in[0].gl_Position;
	// the colour spreads over the square: each pixel gets its share
	float area = 1.0 / (4.0 * size * size + 1.0);
	for(int i = 0; i < 4; i++) {
		vec2 corner = vec2(float(i & 1),float(i >> 1)) * 2.0 - 1.0;
		gl_Position = center + vec4(corner * extent,0.0,0.0);
		s_texcoord_1 = vec4(color.xyz * area,area);
		s_texcoord_2 = corner;
		EmitVertex();
	}
	EndPrimitive();
}
#endif
