##version 150 compatibility
// The deferred buffer at half size: unit normal and linear depth. Each
// texel takes one whole pixel of the buffer, the same one of its 2 x 2
// block everywhere: read at the block's centre, rounding picked any of the
// four, and depths paired with the wrong rays bent flat ground into steps.
#include <core/shaders/common/deferred.h>

uniform DEFERRED_SAMPLER s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	vec4 deferred = deferredFetch(s_texture_0,ivec2(gl_FragCoord.xy) * 2);
	gl_FragColor = vec4(deferredNormal(deferred),deferredDepth(deferred));
}
