##version 150 compatibility
// The sky where nothing stands in front: 1 there, 0 on every surface.
#include <core/shaders/common/deferred.h>

uniform DEFERRED_SAMPLER s_texture_0;

varying vec2 s_texcoord_0;

void main() {
	float depth = deferredDepth(deferredRead(s_texture_0,s_texcoord_0));
	gl_FragColor = vec4((depth >= 0.999) ? 1.0 : 0.0);
}
