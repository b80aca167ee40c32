##version 150 compatibility
// The eye adapts: the kept luminance moves toward the measured one, within
// the limits, and gives the exposure scale. The exposure is the brightness
// in linear light that the adapted luminance is shown at (a middle grey is
// 0.18); the frame holds display values, so it is taken to them through the
// display's gamma.
#include <core/shaders/common/hdr.h>

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform vec4 exposure;
uniform vec4 interpolation;
uniform vec4 min_luminance;
uniform vec4 max_luminance;

void main() {
	float average = texture2D(s_texture_0,vec2(0.5)).x;
	float previous = texture2D(s_texture_1,vec2(0.5)).x;
	float value = mix(previous,average,clamp(interpolation.x,0.0,1.0));
	float luminance = clamp(hdrDecode(value),exp2(min_luminance.x),exp2(max_luminance.x));
	value = hdrEncode(luminance);
	gl_FragColor = vec4(value,pow(max(exposure.x,0.0),1.0 / 2.2) / max(luminance,1e-4),1.0,1.0);
}
