// Number texts past the float range, as a file may hold them, with the value
// they read as: the save-and-load tests of every float reader share them.

#ifndef VELMORA_TESTS_COMMON_FLOAT_TEXTS_H
#define VELMORA_TESTS_COMMON_FLOAT_TEXTS_H

#include <math.h>

namespace test_common {

struct FloatText {
	const char *text;
	float value;
};

// the formatter's infinities, an overflowing exponent and a run of digits
static const FloatText infinite_float_texts[] = {
	{ "inf", INFINITY },
	{ "-inf", -INFINITY },
	{ "1e39", INFINITY },
	{ "99999999999999999999999999999999999999999", INFINITY },
	{ "-99999999999999999999999999999999999999999", -INFINITY },
};

} // namespace test_common

#endif
