##version 150 compatibility
// How much of the hemisphere above each point its neighbours hide: taps
// within the radius, counted when they stand in front of the surface.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform vec4 projection;
uniform vec4 radius;
uniform vec4 normal;

varying vec2 s_texcoord_0;

void main() {
	vec4 center = texture2D(s_texture_0,s_texcoord_0);
	if(center.w >= 1.0) {
		gl_FragColor = vec4(1.0);
		return;
	}
	vec3 position = deferredPosition(s_texcoord_0,center.w,projection);
	// the radius is a share of z far; on screen it shrinks with depth
	vec2 size = vec2(radius.x) / (max(center.w,1e-3) * projection.xy * 2.0);
	float occlusion = 0.0;
	for(int i = 0; i < 8; i++) {
		float angle = float(i) * 0.785398 + 0.3;
		float scale = (float(i) + 1.0) / 8.0;
		vec2 texcoord = s_texcoord_0 + vec2(cos(angle),sin(angle)) * size * scale;
		vec4 tap = texture2D(s_texture_0,texcoord);
		vec3 d = deferredPosition(texcoord,tap.w,projection) - position;
		float distance = length(d);
		float facing = mix(1.0,max(dot(center.xyz,d / max(distance,1e-6)),0.0),normal.x);
		float range = clamp(1.0 - distance / max(radius.x * projection.w,1e-6),0.0,1.0);
		occlusion += facing * range;
	}
	gl_FragColor = vec4(vec3(1.0 - occlusion / 8.0),center.w);
}
