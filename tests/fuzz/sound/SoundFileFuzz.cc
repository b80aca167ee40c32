// libFuzzer target for one sound file reader, chosen at build time by the
// file name extension (VELMORA_FUZZ_EXTENSION). The input goes through a
// file so that the reader runs exactly as in the engine: it is loaded, read
// to the end in portions with a few seeks between, and read again.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "sound/SoundFile.h"

#ifndef VELMORA_FUZZ_EXTENSION
	#error "VELMORA_FUZZ_EXTENSION names the reader, for example \".wav\""
#endif

// libvorbisfile 1.3.7 loses a few bytes of its own when it refuses some
// files in ov_open_callbacks, with any data source; it is not the reader's
extern "C" const char *__lsan_default_suppressions() {
	return "leak:libvorbisfile.so\n";
}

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

// a few megabytes of PCM per pass keep each run short; a tiny file can
// claim hours of sound
static const unsigned MAX_PCM = 4 << 20;

static unsigned read_all(SoundFile *sound, unsigned char *buffer, unsigned portion) {
	unsigned total = 0;
	unsigned sum = 0;
	int count;
	while(total < MAX_PCM && (count = sound->read(buffer, portion)) > 0) {
		if((unsigned)count > portion) abort();
		for(int i = 0; i < count; i += 61) sum = sum * 31 + buffer[i];
		total += (unsigned)count;
	}
	return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FILE *file = fopen(path, "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
	
	SoundFile *sound = SoundFile::load(path);
	if(sound == nullptr) return 0;
	volatile unsigned sink = 0;
	static unsigned char buffer[4099];
	sink = sink + (unsigned)sound->getSize() + (unsigned)sound->getNumChannels() + (unsigned)sound->getFrequency();
	sink = sink + read_all(sound, buffer, 4099);
	sound->setTime(0.25f);
	sink = sink + (unsigned)sound->read(buffer, 1000);
	sink = sink + (unsigned)(sound->getTime() * 1000.0f);
	sound->setTime(1e9f);
	sink = sink + (unsigned)sound->read(buffer, 1000);
	sound->setTime(-1.0f);
	sound->setTime(0.0f);
	sink = sink + read_all(sound, buffer, 1024);
	sink = sink + (unsigned)sound->read(buffer, 0);
	delete sound;
	(void)sink;
	return 0;
}
