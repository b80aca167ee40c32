/* GLWrapper: the library handle and the entry-point table.
 */

#include <dlfcn.h>

#include "base/Log.h"
#include "render/opengl/GLWrapper.h"

// one name for opening, the messages and closing
static const char *gl_wrapper_library = "libGL.so.1";

static void *gl_wrapper_handle = nullptr;

#define GL_WRAPPER_DEFINE(RESULT,NAME,PARAMS) RESULT (*dl##NAME) PARAMS = nullptr;
GL_WRAPPER_FUNCTIONS(GL_WRAPPER_DEFINE)
#undef GL_WRAPPER_DEFINE

/******************************************************************************\
*
* Stand-ins for missing entry points
*
\******************************************************************************/

/* What a stand-in answers: zero of the entry point's result type.
 */
template <class Result> static Result gl_wrapper_zero() {
	return Result();
}

#define GL_WRAPPER_MISSING(RESULT,NAME,PARAMS) \
static RESULT gl_wrapper_missing_##NAME PARAMS { \
	static int logged = 0; \
	if(logged == 0) { \
		logged = 1; \
		Log::error("GLWrapper: \"%s\" is missing from \"%s\", the call does nothing\n",#NAME,gl_wrapper_library); \
	} \
	return gl_wrapper_zero<RESULT>(); \
}
GL_WRAPPER_FUNCTIONS(GL_WRAPPER_MISSING)
#undef GL_WRAPPER_MISSING

/* One setter per pointer, so that each keeps its own type.
 */
#define GL_WRAPPER_SETTER(RESULT,NAME,PARAMS) \
static int gl_wrapper_set_##NAME(void *address) { \
	if(address == nullptr) { \
		dl##NAME = gl_wrapper_missing_##NAME; \
		return 0; \
	} \
	dl##NAME = reinterpret_cast<RESULT (*) PARAMS>(address); \
	return 1; \
}
GL_WRAPPER_FUNCTIONS(GL_WRAPPER_SETTER)
#undef GL_WRAPPER_SETTER

struct GLWrapperEntry {
	const char *name;
	int (*set)(void *address);
};

#define GL_WRAPPER_ENTRY(RESULT,NAME,PARAMS) { #NAME, gl_wrapper_set_##NAME },
static const GLWrapperEntry gl_wrapper_entries[] = {
	GL_WRAPPER_FUNCTIONS(GL_WRAPPER_ENTRY)
};
#undef GL_WRAPPER_ENTRY

/******************************************************************************\
*
* GLWrapper
*
\******************************************************************************/

/*
 */
int GLWrapper::init() {
	
	Log::message("Loading \"%s\"...\n",gl_wrapper_library);
	
	void *handle = dlopen(gl_wrapper_library,RTLD_LAZY | RTLD_GLOBAL);
	if(handle == nullptr) handle = dlopen(gl_wrapper_library,RTLD_LAZY);
	if(handle == nullptr) {
		const char *error = dlerror();
		Log::error("GLWrapper::init(): can't load \"%s\" library\n%s\n",gl_wrapper_library,(error) ? error : "");
		return 0;
	}
	// a second init holds one reference, like the first
	if(gl_wrapper_handle) dlclose(gl_wrapper_handle);
	gl_wrapper_handle = handle;
	
	for(int i = 0; i < getNumFunctions(); i++) {
		const GLWrapperEntry &entry = gl_wrapper_entries[i];
		if(entry.set(dlsym(gl_wrapper_handle,entry.name)) == 0) {
			Log::warning("GLWrapper::init(): can't find \"%s\" function in \"%s\" library\n",entry.name,gl_wrapper_library);
		}
	}
	
	return 1;
}

int GLWrapper::shutdown() {
	if(gl_wrapper_handle) {
		Log::message("Close \"%s\"\n",gl_wrapper_library);
		dlclose(gl_wrapper_handle);
		gl_wrapper_handle = nullptr;
	}
	return 1;
}

/*
 */
int GLWrapper::isInitialized() {
	return (gl_wrapper_handle != nullptr);
}

int GLWrapper::getNumFunctions() {
	return (int)(sizeof(gl_wrapper_entries) / sizeof(gl_wrapper_entries[0]));
}
