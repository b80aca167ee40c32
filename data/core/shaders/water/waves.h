// The water's four sine waves. A wave (a, b, f, A) lifts the surface at
// object-space (x, y) and time t by A sin((a x - b y + t) f); waveHeight
// gives the lift in z and its slopes along x and y.
#ifndef __WATER_WAVES_H__
#define __WATER_WAVES_H__

uniform vec4 s_water_waves[4];
uniform float s_water_time;

vec3 waveHeight(vec2 p) {
	vec3 ret = vec3(0.0);
	for(int i = 0; i < 4; i++) {
		vec4 w = s_water_waves[i];
		float phase = (w.x * p.x - w.y * p.y + s_water_time) * w.z;
		float c = cos(phase) * w.w * w.z;
		ret += vec3(w.w * sin(phase),c * w.x,-c * w.y);
	}
	return ret;
}

#endif
