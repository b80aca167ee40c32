##version 150 compatibility
// The luminance of the sample, four taps per texel of the 256 x 256 target.
#include <core/shaders/common/hdr.h>

uniform sampler2D s_texture_0;
uniform vec4 s_viewport;

varying vec2 s_texcoord_0;

void main() {
	vec2 d = s_viewport.zw * 0.25;
	float sum = 0.0;
	sum += hdrEncode(hdrLuminance(texture2D(s_texture_0,s_texcoord_0 + vec2(-d.x,-d.y)).xyz));
	sum += hdrEncode(hdrLuminance(texture2D(s_texture_0,s_texcoord_0 + vec2(d.x,-d.y)).xyz));
	sum += hdrEncode(hdrLuminance(texture2D(s_texture_0,s_texcoord_0 + vec2(-d.x,d.y)).xyz));
	sum += hdrEncode(hdrLuminance(texture2D(s_texture_0,s_texcoord_0 + vec2(d.x,d.y)).xyz));
	gl_FragColor = vec4(sum * 0.25);
}
