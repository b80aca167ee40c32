// libFuzzer targets of the renderer root's readers: with
// VELMORA_FUZZ_RENDER_STATE the saved-state block from a buffer, with
// VELMORA_FUZZ_RENDER_SETTINGS a render settings file. Each run starts from
// the defaults and ends with a save, so every value read is used again.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "RenderFuzzCommon.h"
#include "base/Buffer.h"

static char path[256];

static void remove_input() {
	unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	snprintf(path, sizeof(path), "%s/velmora-fuzz-render-%d.xml", dir, (int)getpid());
	atexit(remove_input);
	fuzz_render();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzRender *render = fuzz_render();
	render->clear();
#if defined(VELMORA_FUZZ_RENDER_STATE)
	Buffer buffer;
	buffer.write(data, 1, (unsigned int)size);
	buffer.seekSet(0);
	render->restoreState(buffer);
	Buffer out;
	render->saveState(out);
#elif defined(VELMORA_FUZZ_RENDER_SETTINGS)
	FILE *file = fopen(path, "wb");
	if(file == nullptr) return 0;
	fwrite(data, 1, size, file);
	fclose(file);
	render->load_settings(path);
	render->save_settings(path);
#else
	#error "define VELMORA_FUZZ_RENDER_STATE or VELMORA_FUZZ_RENDER_SETTINGS"
#endif
	render->getEnvironmentTexture();
	render->getColorTexture();
	return 0;
}
