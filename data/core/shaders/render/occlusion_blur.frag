##version 150 compatibility
// The occlusion blurred over neighbours of about the same depth, then
// turned into the factor the frame is multiplied with.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform vec4 s_viewport;
uniform vec4 threshold;
uniform vec4 ambient;
uniform vec4 power;

varying vec2 s_texcoord_0;

void main() {
	float depth = deferredDepth(deferredRead(s_texture_1,s_texcoord_0));
	vec2 d = s_viewport.zw * 2.0;
	float sum = 0.0;
	float weight = 0.0;
	for(int y = -1; y <= 1; y++) {
		for(int x = -1; x <= 1; x++) {
			vec4 tap = texture2D(s_texture_0,s_texcoord_0 + d * vec2(float(x),float(y)));
			float w = (abs(tap.w - depth) < threshold.x) ? 1.0 : 0.0;
			sum += tap.x * w;
			weight += w;
		}
	}
	float occlusion = (weight > 0.0) ? sum / weight : 1.0;
	occlusion = pow(clamp(occlusion,0.0,1.0),max(power.x,0.0));
	gl_FragColor = vec4(vec3(mix(1.0,occlusion,ambient.x)),1.0);
}
