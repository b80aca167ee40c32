/* GLExt: entry points past 1.1, strings, viewport, extension test, errors.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLFfp.h"

#define GL_EXT_DEFINE(RESULT,NAME,PARAMS) RESULT (*NAME) PARAMS = nullptr;
GL_EXT_FUNCTIONS(GL_EXT_DEFINE)
#undef GL_EXT_DEFINE

GLFfp *GLExt::ffp = nullptr;
const char *GLExt::vendor = nullptr;
const char *GLExt::renderer = nullptr;
const char *GLExt::version = nullptr;
const char *GLExt::extensions = nullptr;
const char *GLExt::shading_language = nullptr;
int GLExt::multisample = 0;
int GLExt::viewport[4] = { 0, 0, 0, 0 };

/* One setter per pointer, so that each keeps its own type.
 */
#define GL_EXT_SETTER(RESULT,NAME,PARAMS) \
static void gl_ext_set_##NAME(GLProcAddress address) { \
	NAME = reinterpret_cast<RESULT (*) PARAMS>(address); \
}
GL_EXT_FUNCTIONS(GL_EXT_SETTER)
#undef GL_EXT_SETTER

struct GLExtEntry {
	const char *name;
	void (*set)(GLProcAddress address);
};

#define GL_EXT_ENTRY(RESULT,NAME,PARAMS) { #NAME, gl_ext_set_##NAME },
static const GLExtEntry gl_ext_entries[] = {
	GL_EXT_FUNCTIONS(GL_EXT_ENTRY)
};
#undef GL_EXT_ENTRY

/* The name, else the name with "ARB", else with "EXT", whatever that gives;
 * applied to vendor-suffixed names as well.
 */
static GLProcAddress gl_ext_resolve(const char *name) {
	char buffer[128];
	GLProcAddress address = dlglXGetProcAddressARB((const GLubyte*)name);
	if(address) return address;
	snprintf(buffer,sizeof(buffer),"%sARB",name);
	address = dlglXGetProcAddressARB((const GLubyte*)buffer);
	if(address) return address;
	snprintf(buffer,sizeof(buffer),"%sEXT",name);
	return dlglXGetProcAddressARB((const GLubyte*)buffer);
}

/******************************************************************************\
*
* Start and end
*
\******************************************************************************/

/*
 */
int GLExt::init() {
	
	if(dlglXGetProcAddressARB == nullptr) {
		Log::error("GLExt::init(): the OpenGL library is not loaded\n");
		return 0;
	}
	
	for(int i = 0; i < getNumFunctions(); i++) {
		gl_ext_entries[i].set(gl_ext_resolve(gl_ext_entries[i].name));
	}
	
	vendor = (const char*)dlglGetString(GL_VENDOR);
	renderer = (const char*)dlglGetString(GL_RENDERER);
	version = (const char*)dlglGetString(GL_VERSION);
	extensions = (const char*)dlglGetString(GL_EXTENSIONS);
	shading_language = (const char*)dlglGetString(GL_SHADING_LANGUAGE_VERSION);
	
	multisample = 0;
	viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
	
	// a second init without shutdown replaces the drawer
	if(ffp) delete ffp;
	ffp = new GLFfp();
	
	dlglDepthFunc(GL_LEQUAL);
	dlglEnable(GL_DEPTH_TEST);
	dlglCullFace(GL_BACK);
	dlglEnable(GL_CULL_FACE);
	
	return 1;
}

int GLExt::shutdown() {
	delete ffp;
	ffp = nullptr;
	vendor = nullptr;
	renderer = nullptr;
	version = nullptr;
	extensions = nullptr;
	shading_language = nullptr;
	multisample = 0;
	viewport[0] = viewport[1] = viewport[2] = viewport[3] = 0;
	return 1;
}

int GLExt::isInitialized() {
	return (ffp != nullptr);
}

int GLExt::getNumFunctions() {
	return (int)(sizeof(gl_ext_entries) / sizeof(gl_ext_entries[0]));
}

/******************************************************************************\
*
* Strings
*
\******************************************************************************/

/*
 */
const char *GLExt::getVendor() {
	return vendor;
}

const char *GLExt::getRenderer() {
	return renderer;
}

const char *GLExt::getVersion() {
	return version;
}

const char *GLExt::getExtensions() {
	return extensions;
}

const char *GLExt::getShadingLanguage() {
	return shading_language;
}

int GLExt::checkExtension(const char *extension) {
	if(extensions == nullptr || extension == nullptr) return 0;
	return (strstr(extensions,extension) != nullptr);
}

int GLExt::parseVersion(const char *s) {
	int major = 0;
	int minor = 0;
	if(s == nullptr || sscanf(s,"%d.%d",&major,&minor) != 2) return 0;
	return major * 10 + minor;
}

int GLExt::getVersionNumber() {
	return parseVersion(version);
}

/* The minor part has two digits ("1.50"); a lone digit counts as tens.
 */
int GLExt::parseShadingLanguage(const char *s) {
	if(s == nullptr || *s < '0' || *s > '9') return 0;
	int major = 0;
	while(*s >= '0' && *s <= '9' && major < 100) major = major * 10 + (*s++ - '0');
	if(*s++ != '.' || *s < '0' || *s > '9') return 0;
	int minor = (*s++ - '0') * 10;
	if(*s >= '0' && *s <= '9') minor += *s - '0';
	return major * 100 + minor;
}

int GLExt::getShadingLanguageNumber() {
	return parseShadingLanguage(shading_language);
}

int GLExt::hasDrawInstanced() {
	return (getVersionNumber() > 30 || checkExtension("GL_ARB_draw_instanced"));
}

int GLExt::hasTextureMultisample() {
	return (getVersionNumber() > 31 || checkExtension("GL_ARB_texture_multisample"));
}

/******************************************************************************\
*
* Viewport and multisampling
*
\******************************************************************************/

/*
 */
void GLExt::setViewport(int x,int y,int width,int height) {
	viewport[0] = x;
	viewport[1] = y;
	viewport[2] = width;
	viewport[3] = height;
	dlglViewport(x,y,width,height);
}

void GLExt::getViewport(int *v) {
	v[0] = viewport[0];
	v[1] = viewport[1];
	v[2] = viewport[2];
	v[3] = viewport[3];
}

void GLExt::setMultisample(int m) {
	multisample = m;
	if(m) dlglEnable(GL_MULTISAMPLE);
	else dlglDisable(GL_MULTISAMPLE);
}

int GLExt::getMultisample() {
	return multisample;
}

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

/*
 */
int GLExt::error() {
	int ret = 0;
	// a lost context can answer the same error forever; no queue is this long
	for(int i = 0; i < 1024; i++) {
		GLenum code = dlglGetError();
		if(code == GL_NO_ERROR) break;
		switch(code) {
			case GL_INVALID_ENUM: Log::error("OpenGL error: invalid enum\n"); break;
			case GL_INVALID_VALUE: Log::error("OpenGL error: invalid value\n"); break;
			case GL_INVALID_OPERATION: Log::error("OpenGL error: invalid operation\n"); break;
			case GL_STACK_OVERFLOW: Log::error("OpenGL error: stack overflow\n"); break;
			case GL_STACK_UNDERFLOW: Log::error("OpenGL error: stack underflow\n"); break;
			case GL_OUT_OF_MEMORY: Log::error("OpenGL error: out of memory\n"); break;
			case GL_INVALID_FRAMEBUFFER_OPERATION: Log::error("OpenGL error: invalid framebuffer operation\n"); break;
			default: Log::error("OpenGL error: 0x%04X\n",code); break;
		}
		ret = 1;
	}
	return ret;
}
