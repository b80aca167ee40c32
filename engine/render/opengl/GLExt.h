/* GLExt: the OpenGL entry points past 1.1, the driver's strings and the
 * device record of the OpenGL back end.
 *
 * init runs with a new context current: it resolves one global pointer per
 * entry point under the entry point's own name (glBindVertexArray), trying
 * the name, then the name with "ARB", then with "EXT"; a pointer the driver
 * offers under none of them stays null, and the renderer decides from the
 * extension string what it may call. init also reads the strings, makes the
 * immediate-mode drawer and sets the default depth and culling state;
 * shutdown undoes it before the context goes. Main thread only.
 */

#ifndef __VELMORA_GL_EXT_H__
#define __VELMORA_GL_EXT_H__

#include "render/opengl/GLWrapper.h"
#include "render/opengl/GLExtFunctions.h"

#define GL_EXT_DECLARE(RESULT,NAME,PARAMS) extern RESULT (*NAME) PARAMS;
GL_EXT_FUNCTIONS(GL_EXT_DECLARE)
#undef GL_EXT_DECLARE

class GLFfp;

/*
 */
class GLExt {
	public:
		
		// 1; 0 only when the library was never loaded, which leaves nothing
		// to resolve through
		static int init();
		// deletes the drawer and forgets the strings, the viewport and the
		// sample count; the pointers stay until the next init; always 1
		static int shutdown();
		// 1 while the drawer exists
		static int isInitialized();
		
		// the driver's strings; null outside init and shutdown, and only
		// valid while the context lives
		static const char *getVendor();
		static const char *getRenderer();
		static const char *getVersion();
		static const char *getExtensions();
		static const char *getShadingLanguage();
		
		// stored, then sent
		static void setViewport(int x,int y,int width,int height);
		// x, y, width and height into four ints
		static void getViewport(int *viewport);
		
		// stored, and GL_MULTISAMPLE enabled when not 0
		static void setMultisample(int multisample);
		static int getMultisample();
		
		// a plain substring test, so a name also matches the start of a
		// longer one; 0 without an extension string
		static int checkExtension(const char *extension);
		
		// the version as major * 10 + minor ("4.5 Mesa" is 45), 0 when it
		// does not read as "%d.%d"
		static int getVersionNumber();
		static int parseVersion(const char *version);
		// the shading language as major * 100 + minor ("1.50" is 150, "4.6"
		// is 460), 0 when absent or unreadable
		static int getShadingLanguageNumber();
		static int parseShadingLanguage(const char *version);
		
		// capabilities decided in one place for the renderer and the
		// classes that use them: in the core above 3.0 and 3.1, else by
		// their extensions
		static int hasDrawInstanced();
		static int hasTextureMultisample();
		
		// logs and empties the error queue; 1 when anything was logged
		static int error();
		
		// the number of entry points init resolves
		static int getNumFunctions();
		
	private:
		GLExt() { }
		
		static GLFfp *ffp;
		static const char *vendor;
		static const char *renderer;
		static const char *version;
		static const char *extensions;
		static const char *shading_language;
		static int multisample;
		static int viewport[4];
};

#endif /* __VELMORA_GL_EXT_H__ */
