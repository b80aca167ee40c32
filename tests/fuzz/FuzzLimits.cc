// Linked into every fuzz target: limits that keep one input from taking
// seconds, so that a short run spends its time on many inputs.
#include "base/RegExp.h"

namespace {

struct FuzzLimits {
	FuzzLimits() {
		re_set_max_backtracks(65536);
	}
};

FuzzLimits fuzz_limits;

}
