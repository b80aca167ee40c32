// The water's four sine waves. A wave (a, b, f, A) lifts the surface at
// object-space (x, y) and time t by A sin((a x - b y + t) f); waveHeight
// gives the lift in z and its slopes along x and y. The time terms f t come
// wrapped to one turn in s_water_phases, one per wave: the float time alone
// would lose its fraction after hours, and the day time jumps at midnight.
#ifndef __WATER_WAVES_H__
#define __WATER_WAVES_H__

uniform vec4 s_water_waves[4];
uniform vec4 s_water_phases;

vec3 waveHeight(vec2 p) {
	vec3 ret = vec3(0.0);
	for(int i = 0; i < 4; i++) {
		vec4 w = s_water_waves[i];
		float phase = (w.x * p.x - w.y * p.y) * w.z + s_water_phases[i];
		float c = cos(phase) * w.w * w.z;
		ret += vec3(w.w * sin(phase),c * w.x,-c * w.y);
	}
	return ret;
}

#endif
