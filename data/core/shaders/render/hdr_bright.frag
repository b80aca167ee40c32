##version 150 compatibility
// What stays bright after exposure: the bloom's source.
#include <core/shaders/common/hdr.h>

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform vec4 threshold;

varying vec2 s_texcoord_0;

void main() {
	float scale = hdrScale(texture2D(s_texture_1,vec2(0.5)));
	vec3 color = texture2D(s_texture_0,s_texcoord_0).xyz * scale;
	gl_FragColor = vec4(max(color - threshold.xyz,vec3(0.0)),1.0);
}
