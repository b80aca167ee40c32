##version 150 compatibility
// A camera filter: dark outlines where the depth jumps.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform vec4 s_viewport;
uniform float threshold;

varying vec2 s_texcoord_0;

void main() {
	vec4 color = texture2D(s_texture_0,s_texcoord_0);
	vec2 d = s_viewport.zw;
	float c = deferredDepth(deferredRead(s_texture_1,s_texcoord_0));
	float x = deferredDepth(deferredRead(s_texture_1,s_texcoord_0 + vec2(d.x,0.0))) + deferredDepth(deferredRead(s_texture_1,s_texcoord_0 - vec2(d.x,0.0)));
	float y = deferredDepth(deferredRead(s_texture_1,s_texcoord_0 + vec2(0.0,d.y))) + deferredDepth(deferredRead(s_texture_1,s_texcoord_0 - vec2(0.0,d.y)));
	float edge = abs(x + y - 4.0 * c) / max(c,1e-3);
	gl_FragColor = vec4(color.xyz * ((edge > threshold) ? 0.0 : 1.0),color.w);
}
