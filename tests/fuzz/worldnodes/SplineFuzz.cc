// libFuzzer target of the ".spline" reader: a file that loads is queried at
// a few times and written again, and the second reading must agree.

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "../FuzzFiles.h"
#include "world/nodes/Spline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const std::string input = fuzz::path("input.spline");
	static const std::string output = fuzz::path("output.spline");
	fuzz::write(input, data, size);
	Spline spline;
	if(spline.load(input.c_str()) == 0) {
		if(spline.getNumFrames() != 0) abort();
		return 0;
	}
	for(float t : { -1.0f, 0.0f, 0.5f, 3.0f, 1e30f }) {
		for(int loop = 0; loop < 2; loop++) {
			spline.getTransform(t, loop);
			spline.getAngularVelocity(t, loop);
			spline.getLinearVelocity(t, loop);
		}
	}
	if(spline.save(output.c_str()) == 0) abort();
	Spline back;
	if(back.load(output.c_str()) == 0) abort();
	if(back.getNumFrames() != spline.getNumFrames()) abort();
	for(int i = 0; i < spline.getNumFrames(); i++) {
		float a = spline.getFrameTime(i), b = back.getFrameTime(i);
		if(memcmp(&a, &b, sizeof(a)) != 0) abort();
	}
	unlink(input.c_str());
	unlink(output.c_str());
	return 0;
}
