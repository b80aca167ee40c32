/* GLAppWindow: visual, context, viewport and swap.
 */

#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/Log.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLExt.h"

/*
 */
struct GLAppWindowState {
	XVisualInfo *visual;
	GLXContext context;
	int lost;
	// the driver's sample limit, -1 before a context told it
	int max_samples;
};

/* Render targets take renderbuffers and, where the driver has them,
 * multisampled colour and depth textures: the smallest limit of those.
 */
static int gl_app_window_max_samples() {
	GLint value = 0;
	dlglGetIntegerv(GL_MAX_SAMPLES,&value);
	int ret = value;
	if(GLExt::hasTextureMultisample()) {
		const GLenum names[2] = { GL_MAX_COLOR_TEXTURE_SAMPLES, GL_MAX_DEPTH_TEXTURE_SAMPLES };
		for(int i = 0; i < 2; i++) {
			value = 0;
			dlglGetIntegerv(names[i],&value);
			if(value < ret) ret = value;
		}
	}
	return ret;
}

/*
 */
GLAppWindow::GLAppWindow() {
	gl_state = new GLAppWindowState;
	memset(gl_state,0,sizeof(GLAppWindowState));
	gl_state->max_samples = -1;
	setTitle("GLAppWindow");
}

GLAppWindow::~GLAppWindow() {
	// the base would call its own hooks from its destructor, not ours
	restoreVideoMode();
	delete gl_state;
	gl_state = nullptr;
}

/*
 */
const char *GLAppWindow::getName() {
	return "opengl";
}

int GLAppWindow::needDestroy() {
	int ret = gl_state->lost;
	gl_state->lost = 0;
	return ret;
}

int GLAppWindow::getMultisample() {
	int samples = AppWindow::getMultisample();
	if(gl_state == nullptr || gl_state->max_samples < 0) return samples;
	return clampSamples(samples,gl_state->max_samples);
}

int GLAppWindow::clampSamples(int samples,int limit) {
	for(int count = 8; count >= 2; count /= 2) {
		if(count <= samples && count <= limit) return count;
	}
	return 0;
}

/******************************************************************************\
*
* Hooks
*
\******************************************************************************/

/*
 */
void *GLAppWindow::do_visual(AppWindowContext *context) {
	GLAppWindowState *s = gl_state;
	
	int attributes[128];
	memset(attributes,0,sizeof(attributes));
	int num = 0;
	attributes[num++] = GLX_RGBA;
	attributes[num++] = GLX_DOUBLEBUFFER;
	attributes[num++] = GLX_RED_SIZE;
	attributes[num++] = 8;
	attributes[num++] = GLX_GREEN_SIZE;
	attributes[num++] = 8;
	attributes[num++] = GLX_BLUE_SIZE;
	attributes[num++] = 8;
	attributes[num++] = GLX_ALPHA_SIZE;
	attributes[num++] = 8;
	attributes[num++] = GLX_DEPTH_SIZE;
	attributes[num++] = 24;
	attributes[num++] = GLX_STENCIL_SIZE;
	attributes[num++] = 8;
	// the visual asks for the mode's own count: the X server, not the
	// driver's render-target limit, decides whether it can be had
	int samples = AppWindow::getMultisample();
	if((getFlags() & APP_FLAG_MULTISAMPLE) && samples) {
		attributes[num++] = GLX_SAMPLE_BUFFERS;
		attributes[num++] = 1;
		attributes[num++] = GLX_SAMPLES;
		attributes[num++] = samples;
	}
	
	// the window made with the old description exists already; only the
	// description itself is ours to free
	if(s->visual) {
		XFree(s->visual);
		s->visual = nullptr;
	}
	
	s->visual = (XVisualInfo*)dlglXChooseVisual(context->display,DefaultScreen(context->display),attributes);
	if(s->visual == nullptr) throw "glXChooseVisual(): failed";
	return s->visual;
}

/*
 */
void GLAppWindow::do_create(AppWindowContext *context) {
	GLAppWindowState *s = gl_state;
	Display *display = context->display;
	
	if(s->context) GLExt::shutdown();
	
	if((getFlags() & APP_FLAG_DESTROY) && s->context) {
		if(dlglXGetCurrentContext() == s->context) dlglXMakeCurrent(display,0,nullptr);
		dlglXDestroyContext(display,s->context);
		s->context = nullptr;
		s->lost = 1;
	}
	
	// the old context, when kept, shares its objects with the new one
	GLXContext old_context = s->context;
	GLXContext new_context = dlglXCreateContext(display,s->visual,old_context,1);
	if(new_context == nullptr) throw "glXCreateContext(): failed";
	if(dlglXMakeCurrent(display,*context->window,new_context) == 0) {
		dlglXDestroyContext(display,new_context);
		throw "glXMakeCurrent(): failed";
	}
	s->context = new_context;
	
	// its objects live on in the new context; it has no other use
	if(old_context) dlglXDestroyContext(display,old_context);
	
	dlglClearColor(0.0f,0.0f,0.0f,0.0f);
	dlglClearDepth(1.0);
	dlglClearStencil(0);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	
	if(GLExt::init() == 0) throw "GLExt::init(): failed";
	
	// more samples than the driver allows would leave every target incomplete
	s->max_samples = gl_app_window_max_samples();
	int samples = AppWindow::getMultisample();
	if(getMultisample() < samples) {
		Log::warning("GLAppWindow::do_create(): %d samples are more than the driver allows, using %d\n",samples,getMultisample());
	}
	
	GLExt::setViewport(0,0,getWidth(),getHeight());
	GLExt::setMultisample(getMultisample());
}

/*
 */
void GLAppWindow::do_destroy(AppWindowContext *context) {
	GLAppWindowState *s = gl_state;
	if(s->visual) {
		XFree(s->visual);
		s->visual = nullptr;
	}
	if(s->context) {
		GLExt::shutdown();
		// a context current on a window about to go would never be freed
		if(dlglXGetCurrentContext() == s->context) dlglXMakeCurrent(context->display,0,nullptr);
		dlglXDestroyContext(context->display,s->context);
		s->context = nullptr;
	}
}

/*
 */
void GLAppWindow::do_resize(AppWindowContext *context) {
	GLExt::setViewport(0,0,getWidth(),getHeight());
}

void GLAppWindow::do_render(AppWindowContext *context) {
	render();
}

void GLAppWindow::do_swap(AppWindowContext *context) {
	swap();
	dlglXSwapBuffers(context->display,*context->window);
}
