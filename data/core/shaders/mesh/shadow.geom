#ifdef SHADOW_WORLD && USE_REPLICATION
##version 150 compatibility
// One draw fills every split of the world light's shadow map: each
// triangle goes to the four layers with that split's matrix.
layout(triangles) in;
layout(triangle_strip,max_vertices = 12) out;

uniform mat4 s_light_modelviewprojections[4];

in vec4 s_texcoord_0[];
out vec4 s_shadow_texcoord;

void main() {
	for(int layer = 0; layer < 4; layer++) {
		for(int i = 0; i < 3; i++) {
			gl_Layer = layer;
			gl_Position = s_light_modelviewprojections[layer] * gl_in[i].gl_Position;
			s_shadow_texcoord = s_texcoord_0[i];
			EmitVertex();
		}
		EndPrimitive();
	}
}
#endif
