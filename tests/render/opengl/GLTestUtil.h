// Helpers of the OpenGL back-end tests: a recording double of the entry
// points (every call goes through a global pointer, so a test swaps in
// recorders and gets the real ones back at the end) and a private X server
// with the library loaded for the tests on the real driver.

#ifndef VELMORA_TESTS_RENDER_OPENGL_GL_TEST_UTIL_H
#define VELMORA_TESTS_RENDER_OPENGL_GL_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "engine/XServer.h"
#include "image/Image.h"
#include "render/opengl/GLExt.h"

class GLAppWindow;

namespace gl_test {

// a renderer on the recording driver, whose renderer string names no GPU
// the engine knows: that report is taken and checked
template <class Render> Render *newRender() {
	Render *render = nullptr;
	std::string log = test_common::logOf([&] { render = new Render(); });
	EXPECT_TRUE(log.empty() || log == "GLRender::GLRender(): Unknown GPU\n") << log;
	return render;
}

/******************************************************************************\
*
* Every entry-point pointer, saved and put back
*
\******************************************************************************/

struct GLPointers {
#define GL_TEST_WRAPPER_FIELD(RESULT,NAME,PARAMS) RESULT (*dl_##NAME) PARAMS;
	GL_WRAPPER_FUNCTIONS(GL_TEST_WRAPPER_FIELD)
#undef GL_TEST_WRAPPER_FIELD
#define GL_TEST_EXT_FIELD(RESULT,NAME,PARAMS) RESULT (*ext_##NAME) PARAMS;
	GL_EXT_FUNCTIONS(GL_TEST_EXT_FIELD)
#undef GL_TEST_EXT_FIELD
	
	void save() {
#define GL_TEST_SAVE_WRAPPER(RESULT,NAME,PARAMS) dl_##NAME = dl##NAME;
		GL_WRAPPER_FUNCTIONS(GL_TEST_SAVE_WRAPPER)
#undef GL_TEST_SAVE_WRAPPER
#define GL_TEST_SAVE_EXT(RESULT,NAME,PARAMS) ext_##NAME = NAME;
		GL_EXT_FUNCTIONS(GL_TEST_SAVE_EXT)
#undef GL_TEST_SAVE_EXT
	}
	void restore() const {
#define GL_TEST_RESTORE_WRAPPER(RESULT,NAME,PARAMS) dl##NAME = dl_##NAME;
		GL_WRAPPER_FUNCTIONS(GL_TEST_RESTORE_WRAPPER)
#undef GL_TEST_RESTORE_WRAPPER
#define GL_TEST_RESTORE_EXT(RESULT,NAME,PARAMS) NAME = ext_##NAME;
		GL_EXT_FUNCTIONS(GL_TEST_RESTORE_EXT)
#undef GL_TEST_RESTORE_EXT
	}
};

/******************************************************************************\
*
* The recording double
*
\******************************************************************************/

/* A driver in memory: names, buffer storage and the call log. Buffers are
 * host memory, so a test reads what a mapping wrote.
 */
struct FakeGL {
	std::vector<std::string> calls;
	GLuint next_name = 0;
	std::map<GLuint,std::vector<unsigned char>> buffers;
	GLuint array_buffer = 0;
	GLuint element_buffer = 0;
	GLuint vertex_array = 0;
	GLuint program = 0;
	std::vector<GLenum> errors;
	const char *extensions = "";
	const char *version = "4.5 Fake";
	// mapping of the named target fails while set
	GLenum fail_map = 0;
	// shaders whose compilation fails, by creation order (0 first)
	std::vector<int> fail_compile;
	int num_shaders = 0;
	std::map<GLuint,int> shader_order;
	
	static FakeGL *current;
	
	void log(const std::string &text) { calls.push_back(text); }
	GLuint &binding(GLenum target) { return (target == GL_ARRAY_BUFFER) ? array_buffer : element_buffer; }
	
	// the calls whose text starts with the prefix
	std::vector<std::string> find(const std::string &prefix) const {
		std::vector<std::string> ret;
		for(const std::string &c : calls) if(c.compare(0,prefix.size(),prefix) == 0) ret.push_back(c);
		return ret;
	}
	// 16-bit values stored in the buffer from an element offset on
	std::vector<unsigned short> shorts(GLuint buffer,int offset,int count) {
		std::vector<unsigned short> ret(count);
		memcpy(ret.data(),buffers[buffer].data() + offset * 2,count * 2);
		return ret;
	}
};

// replaces the pointers a test drives with recorders, and puts every
// pointer back when it goes
class Recorder {
	public:
		Recorder();
		~Recorder() {
			saved.restore();
			FakeGL::current = nullptr;
		}
		FakeGL gl;
	private:
		GLPointers saved;
};

/******************************************************************************\
*
* The real driver under a private X server
*
\******************************************************************************/

/* Starts Xvfb and loads the library; a test calls ready() and skips with
 * the reason when either is missing.
 */
class GLDisplay {
	public:
		bool start(std::string &reason);
		void stop() { server.stop(); }
		XServer server;
};

/* A test with a current context: a 320x240 window of the back end on the
 * private server. Skips with the reason when the driver is not there.
 */
class GLContextTest : public testing::Test {
	protected:
		void SetUp() override;
		void TearDown() override;
		GLDisplay display;
		::GLAppWindow *window = nullptr;
};

// counts the calls through one entry point while it lives, passing them on
template <class F> struct CallCounter;
template <class R,class... A> struct CallCounter<R (*)(A...)> {
	typedef R (*Function)(A...);
	CallCounter(Function &pointer) : pointer(pointer), saved(pointer) {
		real = pointer;
		count = 0;
		pointer = [](A... args) -> R { count++; return real(args...); };
	}
	~CallCounter() { pointer = saved; }
	Function &pointer;
	Function saved;
	static Function real;
	static int count;
};
template <class R,class... A> typename CallCounter<R (*)(A...)>::Function CallCounter<R (*)(A...)>::real = nullptr;
template <class R,class... A> int CallCounter<R (*)(A...)>::count = 0;

// the result of a readback: r, g, b, a
struct Pixel {
	int r, g, b, a;
};
Pixel readPixel(int x,int y);

// frames against the committed pictures in tests/render/opengl/references/;
// VELMORA_UPDATE_REFERENCES=1 writes the frame as the new reference
enum { CHANNEL_TOLERANCE = 3 };
const double PIXEL_TOLERANCE = 0.005;
std::string sourcePath(const std::string &name);
std::string referencePath(const std::string &name);
struct Difference { double share; int largest; };
// the share of RGB8 pixels off by more than the channel tolerance
Difference compare(const Image &a,const Image &b);
void expectReference(Image frame,const std::string &name);
// one channel of the pixel at (x, y), top row first
int pixelChannel(const Image &image,int x,int y,int c);

} // namespace gl_test

#define GL_TEST_REQUIRE_DISPLAY(display) \
	do { \
		std::string gl_test_reason; \
		if(!(display).start(gl_test_reason)) GTEST_SKIP() << gl_test_reason; \
	} while(0)

#endif /* VELMORA_TESTS_RENDER_OPENGL_GL_TEST_UTIL_H */
