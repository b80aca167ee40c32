##version 150 compatibility
// The frame at half size with its blur amount in alpha: 0 within the focal
// range, growing to 1 over the blur range.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform vec4 focal_distance;
uniform vec4 focal_range;
uniform vec4 blur_irange;

varying vec2 s_texcoord_0;

void main() {
	vec3 color = texture2D(s_texture_0,s_texcoord_0).xyz;
	float depth = deferredDepth(deferredRead(s_texture_1,s_texcoord_0));
	float blur = clamp((abs(depth - focal_distance.x) - focal_range.x) * blur_irange.x,0.0,1.0);
	gl_FragColor = vec4(color,blur);
}
