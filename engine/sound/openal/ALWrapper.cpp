/* ALWrapper: dlopen, dlsym and the table of core entry points.
 */

#include <dlfcn.h>

#include "base/Log.h"
#include "sound/openal/ALWrapper.h"

// Each row of the table becomes one global pointer, null until init() fills it.
#define VELMORA_AL_DEFINE(R,N,A,C) R (*dl##N) A = nullptr;
VELMORA_AL_CORE(VELMORA_AL_DEFINE)
#undef VELMORA_AL_DEFINE

namespace {

const char *LIBRARY_NAME = "libopenal.so.1";

void *handle = nullptr;

struct Function {
	const char *name;
	void **pointer;
	// The last column of the table: only a null pointer marked 1 makes isComplete() fail.
	int called;
};

// The casts let one loop fill pointers of every signature.
#define VELMORA_AL_ENTRY(R,N,A,C) { #N, (void**)&dl##N, C },
const Function functions[] = {
	VELMORA_AL_CORE(VELMORA_AL_ENTRY)
};
#undef VELMORA_AL_ENTRY

const int num_functions = sizeof(functions) / sizeof(functions[0]);
static_assert(sizeof(functions) / sizeof(functions[0]) == ALWrapper::NUM_FUNCTIONS,"every core entry point has its pointer");

} // namespace

/*
 */
int ALWrapper::init() {
	Log::message("Loading \"%s\"...\n",LIBRARY_NAME);
	handle = dlopen(LIBRARY_NAME,RTLD_LAZY | RTLD_GLOBAL);
	// The second attempt keeps the library's symbols local; dlsym() on the handle finds them
	// either way.
	if(handle == nullptr) handle = dlopen(LIBRARY_NAME,RTLD_LAZY);
	if(handle == nullptr) {
		// dlerror() may return null, which must not reach %s.
		const char *error = dlerror();
		Log::error("ALWrapper::init(): can't load \"%s\" library\n%s\n",LIBRARY_NAME,(error) ? error : "");
		return 0;
	}
	// A missing name stores null and the loop goes on, so one run warns about each absence and
	// isComplete() can judge the result later.
	for(int i = 0; i < num_functions; i++) {
		*functions[i].pointer = dlsym(handle,functions[i].name);
		if(*functions[i].pointer == nullptr) {
			Log::warning("ALWrapper::init(): can't find \"%s\" function in \"%s\" library\n",functions[i].name,LIBRARY_NAME);
		}
	}
	return 1;
}

/* The pointers keep their values; nothing calls them after this.
 */
int ALWrapper::shutdown() {
	if(handle) {
		Log::message("Close \"%s\"\n",LIBRARY_NAME);
		dlclose(handle);
		handle = nullptr;
	}
	return 1;
}

int ALWrapper::isLoaded() {
	return handle != nullptr;
}

int ALWrapper::isComplete() {
	if(handle == nullptr) return 0;
	for(int i = 0; i < num_functions; i++) {
		if(functions[i].called && *functions[i].pointer == nullptr) return 0;
	}
	return 1;
}
