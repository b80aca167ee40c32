// libFuzzer target for the Theora video reader. The input goes through a
// file so that the reader runs exactly as in the engine: it is loaded, read
// frame by frame through readYUV, readRGB and drop, with a few seeks.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "sound/video/VideoFile.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-%d.ogv", dir, (int)getpid());
	atexit(remove_input);
	return 0;
}

// The reader accepts any frame whose bytes fit an int, and the decoder
// allocates several such frames: inputs whose identification headers
// declare more than a million pixels are passed over, so that a run stays
// within the fuzzer's memory limit.
static int too_large(const uint8_t *data, size_t size) {
	static const uint8_t magic[7] = { 0x80, 't', 'h', 'e', 'o', 'r', 'a' };
	for(size_t i = 0; i + 14 <= size; i++) {
		if(data[i] != 0x80 || memcmp(data + i, magic, 7) != 0) continue;
		unsigned long long width = (((unsigned)data[i + 10] << 8) | data[i + 11]) * 16ull;
		unsigned long long height = (((unsigned)data[i + 12] << 8) | data[i + 13]) * 16ull;
		if(width * height > (1u << 20)) return 1;
	}
	return 0;
}

static const int MAX_FRAMES = 300;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(too_large(data, size)) return 0;
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	VideoFile *video = VideoFile::load(path);
	if(video == nullptr) return 0;
	volatile unsigned sink = 0;
	size_t bytes = (size_t)video->getWidth() * video->getHeight() * 3;
	if(video->getWidth() <= 0 || video->getHeight() <= 0 || video->getFps() <= 0.0f || video->getIFps() <= 0.0f) abort();
	// the frame is read whole by the address sanitizer: a reader that writes
	// past width x height x 3 bytes shows up at once
	std::vector<unsigned char> frame(bytes);
	int frames = 0;
	for(;;) {
		int ret = 0;
		switch(frames % 3) {
			case 0: ret = video->readYUV(frame.data()); break;
			case 1: ret = video->readRGB(frame.data()); break;
			case 2: ret = video->drop(); break;
		}
		if(ret == 0 || ++frames >= MAX_FRAMES) break;
		sink = sink + frame[(size_t)frames * 7919 % bytes];
	}
	sink = sink + (unsigned)(video->getTime() * 1000.0f);
	if(video->setTime(0.0f)) {
		sink = sink + (unsigned)video->readRGB(frame.data());
		video->setTime(video->getIFps() * 2.5f);
		sink = sink + (unsigned)video->readYUV(frame.data());
		video->setTime(0.0f);
		sink = sink + (unsigned)video->drop();
	}
	delete video;
	(void)sink;
	return 0;
}
