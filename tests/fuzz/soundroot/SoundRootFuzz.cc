// libFuzzer targets of the sound root's readers: with
// VELMORA_FUZZ_SOUND_STATE the saved-state record from a buffer, with
// VELMORA_FUZZ_SOUND_SETTINGS a sound settings file. Each run starts from the
// defaults and ends with a save, so every value read is used again.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "SoundRootFuzzCommon.h"
#include "base/Buffer.h"
#include "base/Xml.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-sound-%d.xml", dir, (int)getpid());
	atexit(remove_input);
	fuzz_sound();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSound *sound = fuzz_sound();
	sound->clear();
#if defined(VELMORA_FUZZ_SOUND_STATE)
	Buffer buffer;
	buffer.write(data, 1, (unsigned int)size);
	buffer.seekSet(0);
	sound->restoreState(buffer);
	Buffer out;
	sound->saveState(out);
#elif defined(VELMORA_FUZZ_SOUND_SETTINGS)
	FILE *file = fopen(path, "wb");
	if(file == nullptr) return 0;
	fwrite(data, 1, size, file);
	fclose(file);
	sound->load_settings(path);
	sound->save_settings(path);
#else
	#error "define VELMORA_FUZZ_SOUND_STATE or VELMORA_FUZZ_SOUND_SETTINGS"
#endif
	sound->update(0.01f);
	Xml xml("sound");
	sound->saveWorld(&xml);
	return 0;
}
