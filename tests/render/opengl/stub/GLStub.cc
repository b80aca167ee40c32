// A stand-in libGL.so.1 for the loader tests: every GLX and OpenGL 1.1
// entry point except glClear, each doing nothing.

#include "render/opengl/GLTypes.h"
#include "render/opengl/GLWrapperFunctions.h"

template <class Result> static Result stub_zero() {
	return Result();
}

// the one entry point this library lacks gets another name
#define glClear velmora_stub_no_glClear

#define GL_STUB_DEFINE(RESULT,NAME,PARAMS) \
	extern "C" __attribute__((visibility("default"))) RESULT NAME PARAMS { return stub_zero<RESULT>(); }
GL_WRAPPER_FUNCTIONS(GL_STUB_DEFINE)
