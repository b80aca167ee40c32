// The OpenGL window on the real driver (Mesa under a private Xvfb): context
// and version, drawing through GLFfp, the six built-in programs, context
// replacement and sharing, a visual that cannot be had, and a host window's
// own context through Velmora::App::initGL. Skipped with the reason when no
// X server with GLX can be started or the library cannot be loaded.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "api/App.h"
#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLFfp.h"
#include "render/opengl/GLTestUtil.h"

using render_test::contains;
using test_common::logOf;

namespace {

class GLAppWindowTest : public testing::Test {
	protected:
		void SetUp() override {
			GL_TEST_REQUIRE_DISPLAY(display);
		}
		void TearDown() override {
			display.stop();
		}
		gl_test::GLDisplay display;
};

GLFfp *ffp() {
	return dynamic_cast<GLFfp*>(Ffp::get());
}

// one triangle over the middle of a width x height window, in one colour
void drawTriangle(int width,int height,int mode,int rgba) {
	Ffp *f = Ffp::get();
	f->enable(mode);
	f->setOrtho(width,height);
	f->beginTriangles();
	f->addTriangles(1);
	f->addVertex(width * 0.2f,height * 0.8f,0.0f);
	f->setColor(rgba);
	f->addVertex(width * 0.8f,height * 0.8f,0.0f);
	f->setColor(rgba);
	f->addVertex(width * 0.5f,height * 0.2f,0.0f);
	f->setColor(rgba);
	f->endTriangles();
	f->disable();
}

void clear() {
	dlglClearColor(0.0f,0.0f,0.0f,0.0f);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST_F(GLAppWindowTest, ContextOnTheWindow) {
	GLAppWindow window;
	EXPECT_STREQ(window.getName(),"opengl");
	EXPECT_EQ(GLExt::isInitialized(),0);
	ASSERT_EQ(window.setVideoMode(320,240,0,0),1);
	ASSERT_EQ(GLExt::isInitialized(),1);
	ASSERT_NE(GLExt::getVersion(),nullptr);
	EXPECT_TRUE(contains(GLExt::getVersion(),"4.5")) << GLExt::getVersion();
	EXPECT_NE(GLExt::getRenderer(),nullptr);
	EXPECT_NE(GLExt::getExtensions(),nullptr);
	// the later entry points resolved through the driver
	EXPECT_NE((void*)glBindVertexArray,nullptr);
	EXPECT_NE((void*)glMapBufferRange,nullptr);
	int viewport[4];
	GLExt::getViewport(viewport);
	EXPECT_EQ(std::vector<int>(viewport,viewport + 4),(std::vector<int>{ 0, 0, 320, 240 }));
	EXPECT_EQ(GLExt::getMultisample(),0);
	EXPECT_EQ(window.needDestroy(),0);
	EXPECT_EQ(GLExt::error(),0);
	
	window.restoreVideoMode();
	EXPECT_EQ(GLExt::isInitialized(),0);
	EXPECT_EQ(Ffp::get(),nullptr);
}

TEST_F(GLAppWindowTest, RedTriangleThroughColourMode) {
	GLAppWindow window;
	ASSERT_EQ(window.setVideoMode(320,240,0,0),1);
	clear();
	drawTriangle(320,240,3,0xff0000ff);
	gl_test::Pixel centre = gl_test::readPixel(160,120);
	gl_test::Pixel corner = gl_test::readPixel(2,2);
	EXPECT_EQ(centre.r,255);
	EXPECT_EQ(centre.g,0);
	EXPECT_EQ(centre.b,0);
	EXPECT_EQ(corner.r,0);
	EXPECT_EQ(corner.g,0);
	EXPECT_EQ(corner.b,0);
	
	// a second batch streams behind the first and lands as well
	clear();
	drawTriangle(320,240,3,0xff00ff00);
	EXPECT_EQ(gl_test::readPixel(160,120).g,255);
	EXPECT_EQ(ffp()->getVertexRingOffset(),6);
	EXPECT_EQ(GLExt::error(),0);
	window.doSwap();
}

TEST_F(GLAppWindowTest, EveryModeLinks) {
	GLAppWindow window;
	ASSERT_EQ(window.setVideoMode(320,240,0,0),1);
	std::string log = logOf([&] {
		for(int mode = 0; mode < GLFfp::NUM_MODES; mode++) ffp()->enable(mode);
		ffp()->disable();
	});
	EXPECT_FALSE(contains(log,"can't create shader")) << log;
	for(int mode = 0; mode < GLFfp::NUM_MODES; mode++) EXPECT_NE(ffp()->getProgram(mode),0u) << "mode " << mode;
	EXPECT_EQ(GLExt::error(),0);
	
	// the full-screen triangle covers every corner
	clear();
	ffp()->enable(3);
	ffp()->setTransform(std::vector<float>({ 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 }).data());
	ffp()->renderScreen();
	ffp()->disable();
	EXPECT_EQ(gl_test::readPixel(0,0).r,255);
	EXPECT_EQ(gl_test::readPixel(319,239).r,255);
}

TEST_F(GLAppWindowTest, ReplacedContextIsReportedOnce) {
	GLAppWindow window;
	ASSERT_EQ(window.setVideoMode(320,240,APP_FLAG_DESTROY,0),1);
	// the first context replaced nothing
	EXPECT_EQ(window.needDestroy(),0);
	
	// shared: the old objects live on, nothing to rebuild
	ASSERT_EQ(window.setVideoMode(400,300,0,0),1);
	EXPECT_EQ(window.needDestroy(),0);
	EXPECT_EQ(window.needDestroy(),0);
	int viewport[4];
	GLExt::getViewport(viewport);
	EXPECT_EQ(viewport[2],400);
	clear();
	drawTriangle(400,300,3,0xff0000ff);
	EXPECT_EQ(gl_test::readPixel(200,150).r,255);
	
	// replaced: reported once
	ASSERT_EQ(window.setVideoMode(320,240,APP_FLAG_DESTROY,0),1);
	EXPECT_EQ(window.needDestroy(),1);
	EXPECT_EQ(window.needDestroy(),0);
	clear();
	drawTriangle(320,240,3,0xff0000ff);
	EXPECT_EQ(gl_test::readPixel(160,120).r,255);
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLAppWindowTest, SampleCounts) {
	GLAppWindow window;
	ASSERT_EQ(window.setVideoMode(320,240,0,0),1);
	
	// four samples are there
	ASSERT_EQ(window.setVideoMode(320,240,APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_4,0),1);
	EXPECT_EQ(GLExt::getMultisample(),4);
	GLint samples = 0;
	dlglGetIntegerv(0x80A9,&samples);	// GL_SAMPLES
	EXPECT_EQ(samples,4);
	
	// eight are not: the previous mode comes back
	int result = 0;
	std::string log = logOf([&] { result = window.setVideoMode(640,480,APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_8,0); });
	EXPECT_TRUE(contains(log,"AppWindow::setVideoMode(): glXChooseVisual(): failed\n")) << log;
	EXPECT_EQ(result,1);
	EXPECT_EQ(window.getWidth(),320);
	EXPECT_EQ(window.getHeight(),240);
	EXPECT_EQ(GLExt::isInitialized(),1);
	EXPECT_EQ(GLExt::getMultisample(),4);
	clear();
	drawTriangle(320,240,3,0xff0000ff);
	EXPECT_EQ(gl_test::readPixel(160,120).r,255);
	
	// requested samples without a count ask for none
	ASSERT_EQ(window.setVideoMode(320,240,APP_FLAG_MULTISAMPLE,0),1);
	EXPECT_EQ(GLExt::getMultisample(),0);
}

/* The engine's own modes give a sample count for the render targets only:
 * past the driver's limit it is lowered to the largest count allowed, and
 * the log says so.
 */
TEST_F(GLAppWindowTest, SamplesPastTheDriversLimitAreLowered) {
	struct Case {
		int samples;
		int limit;
		int used;
	};
	for(const Case &c : { Case{ 8, 4, 4 }, Case{ 8, 8, 8 }, Case{ 8, 16, 8 }, Case{ 4, 6, 4 }, Case{ 4, 2, 2 }, Case{ 2, 1, 0 }, Case{ 0, 8, 0 }, Case{ 8, 0, 0 } }) {
		EXPECT_EQ(GLAppWindow::clampSamples(c.samples,c.limit),c.used) << c.samples << " " << c.limit;
	}
	
	GLAppWindow window;
	std::string log = logOf([&] { ASSERT_EQ(window.setVideoMode(320,240,APP_FLAG_MULTISAMPLE_8,0),1); });
	GLint limit = 0;
	dlglGetIntegerv(GL_MAX_SAMPLES,&limit);
	ASSERT_GE(limit,2);
	int used = window.getMultisample();
	EXPECT_GE(used,2);
	EXPECT_LE(used,limit);
	EXPECT_EQ(GLExt::getMultisample(),used);
	if(limit < 8) {
		EXPECT_TRUE(contains(log,"GLAppWindow::do_create(): 8 samples are more than the driver allows, using " + std::to_string(used) + "\n")) << log;
	} else {
		EXPECT_EQ(used,8);
	}
}

// a host window that only answers its size
class HostWindow : public Velmora::App {
	public:
		const char *getName() override { return "opengl"; }
		int setVideoMode(int,int,int,int) override { return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int) override { return 0; }
		int setGamma(float) override { return 0; }
		int setTitle(const char*) override { return 0; }
		int setIcon(const unsigned char*,int) override { return 0; }
		int getWidth() override { return 64; }
		int getHeight() override { return 64; }
		int getFlags() override { return 0; }
		int getUpdate() override { return 0; }
		void setMouse(int,int) override { }
		void setMouseGrab(int) override { }
		void setMouseShow(int) override { }
		int getMouseX() override { return 0; }
		int getMouseY() override { return 0; }
		int getMouseGrab() override { return 0; }
		int getMouseShow() override { return 1; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int) override { return 0; }
		int clearKeyState(int) override { return 0; }
		int isDone() override { return 1; }
		int needDestroy() override { return 0; }
		void doUpdate() override { }
		void doRender() override { }
		void doSwap() override { }
		void exit() override { }
};

TEST_F(GLAppWindowTest, HostContextThroughInitGL) {
	Display *x = XOpenDisplay(nullptr);
	ASSERT_NE(x,nullptr);
	int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 24, 0 };
	XVisualInfo *visual = (XVisualInfo*)dlglXChooseVisual(x,DefaultScreen(x),attributes);
	ASSERT_NE(visual,nullptr);
	Window root = RootWindow(x,DefaultScreen(x));
	XSetWindowAttributes wa;
	memset(&wa,0,sizeof(wa));
	wa.colormap = XCreateColormap(x,root,visual->visual,AllocNone);
	Window window = XCreateWindow(x,root,0,0,64,64,0,visual->depth,InputOutput,visual->visual,CWColormap,&wa);
	GLXContext context = dlglXCreateContext(x,visual,nullptr,1);
	ASSERT_NE(context,nullptr);
	ASSERT_NE(dlglXMakeCurrent(x,window,context),0);
	
	{
		HostWindow host;
		EXPECT_EQ(host.initGL(),1);
		EXPECT_EQ(GLExt::isInitialized(),1);
		EXPECT_NE(GLExt::getVersion(),nullptr);
		EXPECT_NE(Ffp::get(),nullptr);
		host.shutdownGL();
		EXPECT_EQ(GLExt::isInitialized(),0);
	}
	
	dlglXMakeCurrent(x,0,nullptr);
	dlglXDestroyContext(x,context);
	XDestroyWindow(x,window);
	XFreeColormap(x,wa.colormap);
	XFree(visual);
	XCloseDisplay(x);
}

} // namespace
