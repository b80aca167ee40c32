// libFuzzer target for one image file loader, chosen at build time by the
// file name extension (VELMORA_FUZZ_EXTENSION). The input goes through a
// file so that the loader runs exactly as in the engine; DDS inputs also go
// through the header-only and mip-skipping reads, PNG inputs through the
// memory decoder.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "image/Image.h"

#ifndef VELMORA_FUZZ_EXTENSION
	#error "VELMORA_FUZZ_EXTENSION names the loader, for example \".tga\""
#endif

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-%d%s", dir, (int)getpid(), VELMORA_FUZZ_EXTENSION);
	atexit(remove_input);
	return 0;
}

// reads the bytes of a loaded image, so that a block smaller than its
// description shows up under the address sanitizer; a large image (a tiny
// header may describe hundreds of megabytes of zeros) is read a byte per
// page and at its end, which still finds a short block in seconds less
static unsigned checksum(const Image &image) {
	unsigned ret = 0;
	const unsigned char *p = image.getPixels();
	size_t size = (p) ? image.getSize() : 0;
	size_t step = (size > (16u << 20)) ? 4096 : 1;
	for(size_t i = 0; i < size; i += step) ret = ret * 31 + p[i];
	if(size) ret = ret * 31 + p[size - 1];
	return ret;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	volatile unsigned sink = 0;
	Image image;
	if(image.load(path)) sink = sink + checksum(image);
	else if(image.isLoaded()) abort();
	
	if(strcmp(VELMORA_FUZZ_EXTENSION, ".dds") == 0) {
		if(image.info(path) && image.isLoaded()) abort();
		if(image.load(path, 1)) sink = sink + checksum(image);
	}
	if(strcmp(VELMORA_FUZZ_EXTENSION, ".png") == 0) {
		if(image.load(data, (int)size)) sink = sink + checksum(image);
	}
	(void)sink;
	return 0;
}
