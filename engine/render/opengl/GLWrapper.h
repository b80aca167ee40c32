/* GLWrapper: opens the OpenGL library at run time.
 *
 * The back end is never linked against the library: init opens it by name
 * and fills one global pointer per GLX and OpenGL 1.1 entry point, named
 * "dl" and the entry point's name (dlglClear). Everything later goes through
 * GLExt, which resolves it over dlglXGetProcAddressARB once a context is
 * current.
 *
 * An entry point the library lacks gets a warning at init and a pointer to a
 * do-nothing function of the same signature, which logs its name on the
 * first call: a later call never jumps through null. Main thread only.
 */

#ifndef __VELMORA_GL_WRAPPER_H__
#define __VELMORA_GL_WRAPPER_H__

#include "render/opengl/GLTypes.h"
#include "render/opengl/GLWrapperFunctions.h"

#define GL_WRAPPER_DECLARE(RESULT,NAME,PARAMS) extern RESULT (*dl##NAME) PARAMS;
GL_WRAPPER_FUNCTIONS(GL_WRAPPER_DECLARE)
#undef GL_WRAPPER_DECLARE

/*
 */
class GLWrapper {
	public:
		
		// 1 when the library is open, even with entry points missing; 0 when
		// it cannot be opened
		static int init();
		// closes the library; the pointers keep their values; always 1
		static int shutdown();
		
		// 1 while the library is open
		static int isInitialized();
		
		// the number of entry points init looks up
		static int getNumFunctions();
		
	private:
		GLWrapper() { }
};

#endif /* __VELMORA_GL_WRAPPER_H__ */
