/* ALExt: device and context, EFX binding, formats, strings and errors.
 */

#include <string.h>

#include "base/Log.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALWrapper.h"

// Brings OpenAL up and down for the process and turns its error codes into log lines. The device,
// context, strings and entry points live in file-level variables, so there is one set of them for
// all callers. Bringing it up runs in a fixed order: device, context, making it current, and only
// then the lookups and the distance model, which work on the current context. The EFX list macro
// is expanded once for the pointers and once for the table that fills them, which keeps the two in
// step.
#define VELMORA_AL_EFX_DEFINE(R,N,A) __attribute__((visibility("hidden"))) R (*N) A = nullptr;
VELMORA_AL_EFX(VELMORA_AL_EFX_DEFINE)
#undef VELMORA_AL_EFX_DEFINE

int AL_FORMAT_QUAD16 = 0;
// These stay 0 until init() looks them up; al_sample_format() hands that 0 on, and the sample
// constructors then reject the file.
int AL_FORMAT_51CHN16 = 0;
int AL_FORMAT_61CHN16 = 0;
int AL_FORMAT_71CHN16 = 0;

namespace {

// a library that keeps answering with an error must not hold the drain forever
const int MAX_ERRORS = 64;

ALCdevice *device = nullptr;
ALCcontext *context = nullptr;
// The text belongs to the OpenAL library: only pointers are kept, so nothing here frees them.
const char *vendor = nullptr;
const char *renderer = nullptr;
const char *version = nullptr;
const char *extensions = nullptr;
const char *extensions_context = nullptr;

struct Function {
	const char *name;
	// Address of the global function pointer, so init() can store through it and isEfxComplete()
	// can read it back.
	void **pointer;
};

// One row is the quoted name and the pointer of the same name, such as "alGenEffects" with the
// address of alGenEffects.
#define VELMORA_AL_EFX_ENTRY(R,N,A) { #N, (void**)&N },
const Function efx_functions[] = {
	VELMORA_AL_EFX(VELMORA_AL_EFX_ENTRY)
};
#undef VELMORA_AL_EFX_ENTRY

const int num_efx_functions = sizeof(efx_functions) / sizeof(efx_functions[0]);
// Three object kinds with 11 functions each make 33; a change to the list must change the enum
// too.
static_assert(sizeof(efx_functions) / sizeof(efx_functions[0]) == ALExt::NUM_EFX_FUNCTIONS,"every EFX entry point has its pointer");

void clear_strings() {
	vendor = nullptr;
	renderer = nullptr;
	version = nullptr;
	extensions = nullptr;
	extensions_context = nullptr;
}

} // namespace

/*
 */
int ALExt::init() {
	device = dlalcOpenDevice(nullptr);
	if(device == nullptr) {
		Log::error("ALExt::init(): can't open device\n");
		return 0;
	}
	
	// two auxiliary sends a source; the list ends at element 2
	ALCint attributes[128];
	memset(attributes,0,sizeof(attributes));
	attributes[0] = ALC_MAX_AUXILIARY_SENDS;
	attributes[1] = 2;
	
	// Drops an error left from earlier, so that errorContext() reports only what the context
	// creation raised.
	dlalcGetError(device);
	context = dlalcCreateContext(device,attributes);
	if(context == nullptr) {
		// Must come before the device is closed, since the error is read from that device.
		errorContext();
		Log::error("ALExt::init(): can't create context\n");
		dlalcCloseDevice(device);
		device = nullptr;
		return 0;
	}
	dlalcGetError(device);
	if(dlalcMakeContextCurrent(context) == 0) {
		errorContext();
		Log::error("ALExt::init(): can't set context\n");
		// Undone in reverse order, as the context belongs to the device; the nulls make
		// isInitialized() answer 0.
		dlalcDestroyContext(context);
		dlalcCloseDevice(device);
		context = nullptr;
		device = nullptr;
		return 0;
	}
	
	// A name the library lacks leaves its pointer null and init() still succeeds, so EFX users
	// have to ask isEfxComplete() first.
	for(int i = 0; i < num_efx_functions; i++) {
		*efx_functions[i].pointer = dlalGetProcAddress(efx_functions[i].name);
	}
	
	AL_FORMAT_QUAD16 = dlalGetEnumValue("AL_FORMAT_QUAD16");
	AL_FORMAT_51CHN16 = dlalGetEnumValue("AL_FORMAT_51CHN16");
	AL_FORMAT_61CHN16 = dlalGetEnumValue("AL_FORMAT_61CHN16");
	AL_FORMAT_71CHN16 = dlalGetEnumValue("AL_FORMAT_71CHN16");
	
	vendor = dlalGetString(AL_VENDOR);
	renderer = dlalGetString(AL_RENDERER);
	version = dlalGetString(AL_VERSION);
	extensions = dlalGetString(AL_EXTENSIONS);
	extensions_context = dlalcGetString(device,ALC_EXTENSIONS);
	
	// Gain falls in a straight line from the reference to the maximum distance: with rolloff 1,
	// reference 10 and maximum 110, a source at 60 gets 0.5.
	dlalDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
	return 1;
}

/* The context is not released from being current first.
 */
int ALExt::shutdown() {
	// With no device open, as after a failed init(), only the strings are cleared.
	if(device) {
		if(context) dlalcDestroyContext(context);
		dlalcCloseDevice(device);
		context = nullptr;
		device = nullptr;
	}
	clear_strings();
	return 1;
}

/*
 */
int ALExt::isInitialized() { return device != nullptr; }
ALCdevice *ALExt::getDevice() { return device; }
ALCcontext *ALExt::getContext() { return context; }
const char *ALExt::getVendor() { return vendor; }
const char *ALExt::getRenderer() { return renderer; }
const char *ALExt::getVersion() { return version; }
const char *ALExt::getExtensions() { return extensions; }
const char *ALExt::getExtensionsContext() { return extensions_context; }

int ALExt::isEfxComplete() {
	for(int i = 0; i < num_efx_functions; i++) {
		if(*efx_functions[i].pointer == nullptr) return 0;
	}
	return 1;
}

int ALExt::checkExtension(const char *name) {
	return dlalIsExtensionPresent(name) != 0;
}

int ALExt::checkExtensionContext(const char *name) {
	return dlalcIsExtensionPresent(device,name) != 0;
}

/*
 */
int ALExt::error() {
	int ret = 0;
	int num = 0;
	// Reading an error also resets it, so callers clear stale ones with dlalGetError() before the
	// call they want to check.
	for(ALenum code = dlalGetError(); code != AL_NO_ERROR && num < MAX_ERRORS; code = dlalGetError(), num++) {
		ret = 1;
		switch(code) {
			case 0xA001: Log::error("OpenAL error: invalid name\n"); break;
			case 0xA002: Log::error("OpenAL error: invalid enum\n"); break;
			case 0xA003: Log::error("OpenAL error: invalid value\n"); break;
			case 0xA004: Log::error("OpenAL error: invalid operation\n"); break;
			case 0xA005: Log::error("OpenAL error: out of memory\n"); break;
			default: Log::error("OpenAL error: 0x%04X\n",(unsigned int)code); break;
		}
	}
	return ret;
}

int ALExt::errorContext() {
	int ret = 0;
	int num = 0;
	// Context codes need their own switch because the numbers differ in meaning: 0xA003 is an
	// invalid enum here but an invalid value in error().
	for(ALCenum code = dlalcGetError(device); code != 0 && num < MAX_ERRORS; code = dlalcGetError(device), num++) {
		ret = 1;
		switch(code) {
			case 0xA001: Log::error("OpenAL context error: invalid device\n"); break;
			case 0xA002: Log::error("OpenAL context error: invalid context\n"); break;
			case 0xA003: Log::error("OpenAL context error: invalid enum\n"); break;
			case 0xA004: Log::error("OpenAL context error: invalid value\n"); break;
			case 0xA005: Log::error("OpenAL context error: out of memory\n"); break;
			default: Log::error("OpenAL context error: 0x%04X\n",(unsigned int)code); break;
		}
	}
	return ret;
}
