// The image codecs of the lookup image targets and their seed writer: the
// first byte of an input picks one.

#ifndef VELMORA_TESTS_FUZZ_LOOKUP_IMAGE_FUZZ_SHARED_H
#define VELMORA_TESTS_FUZZ_LOOKUP_IMAGE_FUZZ_SHARED_H

#include "../FuzzFiles.h"

enum {
	LOOKUP_NUM_CODECS = 6,
};

static const char *const lookup_codecs[LOOKUP_NUM_CODECS] = { "tga", "hdr", "dds", "png", "jpg", "psd" };

#endif /* VELMORA_TESTS_FUZZ_LOOKUP_IMAGE_FUZZ_SHARED_H */
