##version 150 compatibility
// The deferred buffer condensed once for all light passes: the unit normal
// and the linear depth.
#include <core/shaders/common/deferred.h>

uniform DEFERRED_SAMPLER s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	vec4 deferred = deferredRead(s_texture_0,s_texcoord_0);
	gl_FragColor = vec4(deferredNormal(deferred),deferredDepth(deferred));
}
