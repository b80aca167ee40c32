##version 150 compatibility
// How much of the hemisphere above each point its neighbours hide. Only a
// tap that stands in front of the surface occludes: taps in or below its
// plane (open ground, the point itself, a convex edge) count nothing, and
// "normal" is the elevation's cosine under which a tap still counts as in
// the plane, which keeps depth noise on flat ground from darkening it. A
// tap's weight falls with its distance, to nothing at the radius.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;
uniform vec4 projection;
uniform vec4 radius;
uniform vec4 normal;

varying vec2 s_texcoord_0;

void main() {
	// the texel's own centre: positions rebuilt off it bend flat ground
	vec2 texels = vec2(textureSize(s_texture_0,0));
	vec2 here = (floor(gl_FragCoord.xy) + 0.5) / texels;
	vec4 center = texture2D(s_texture_0,here);
	float range = radius.x * projection.w;
	// the sky, and a radius that reaches nothing
	if(center.w >= 1.0 || range <= 0.0) {
		gl_FragColor = vec4(vec3(1.0),center.w);
		return;
	}
	vec3 position = deferredPosition(here,center.w,projection);
	// the radius is a share of z far; on screen it shrinks with depth
	vec2 size = vec2(radius.x) / (max(center.w,1e-3) * projection.xy * 2.0);
	float bias = min(normal.x,0.99);
	float rounding = -position.z * 0.002;
	// four turns of the pattern in each 2 x 2 block, which the blur merges
	vec2 cell = mod(floor(gl_FragCoord.xy),2.0);
	float turn = (cell.x + cell.y * 2.0) * 0.19635;
	float occlusion = 0.0;
	for(int i = 0; i < 8; i++) {
		float angle = float(i) * 0.785398 + 0.3 + turn;
		float scale = (float(i) + 1.0) / 8.0;
		vec2 texcoord = here + vec2(cos(angle),sin(angle)) * size * scale;
		// the centre of the texel the tap reads, whose depth belongs there;
		// off the screen the edge texel stands for it
		texcoord = (clamp(floor(texcoord * texels),vec2(0.0),texels - 1.0) + 0.5) / texels;
		vec4 tap = texture2D(s_texture_0,texcoord);
		vec3 d = deferredPosition(texcoord,tap.w,projection) - position;
		float distance = length(d);
		// heights within the half-float depth's rounding are in the plane
		float height = max(dot(center.xyz,d) - rounding,0.0);
		float elevation = height / max(distance,1e-6);
		float facing = max(elevation - bias,0.0) / (1.0 - bias);
		float falloff = max(1.0 - distance * distance / (range * range),0.0);
		occlusion += facing * falloff;
	}
	// a wall beside the point covers at most half the taps' circle, and
	// hides half of the sky above it
	gl_FragColor = vec4(vec3(1.0 - min(occlusion / 4.0,1.0)),center.w);
}
