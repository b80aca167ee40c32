// The clouds every input is restored into: small, so a whole state fits the
// input length.

#ifndef VELMORA_TESTS_FUZZ_CLOUDS_INPUT_H
#define VELMORA_TESTS_FUZZ_CLOUDS_INPUT_H

#include "objects/sky/Clouds.h"

namespace fuzz_clouds {

inline int make(Clouds &clouds) {
	clouds.setSeed(11);
	return clouds.create(8, 4, 8, 2);
}

} // namespace fuzz_clouds

#endif /* VELMORA_TESTS_FUZZ_CLOUDS_INPUT_H */
