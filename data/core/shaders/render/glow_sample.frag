##version 150 compatibility
// The glowing parts of the frame: the colour times how much its surface
// glows (the deferred alpha, 0 wherever nothing glows), above the threshold,
// scaled. Only these are blurred into the halo.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform vec4 threshold;
uniform vec4 multiplier;

varying vec2 s_texcoord_0;

void main() {
	float glow = max(deferredGlow(deferredAverage(s_texture_1,s_texcoord_0)),0.0);
	vec3 color = texture2D(s_texture_0,s_texcoord_0).xyz * glow;
	gl_FragColor = vec4(max(color - threshold.xyz,vec3(0.0)) * multiplier.xyz,1.0);
}
