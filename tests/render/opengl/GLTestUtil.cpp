// The recording double's recorders and the real driver's start-up.

#include "render/opengl/GLTestUtil.h"

#include <algorithm>
#include <stdlib.h>

#include <dlfcn.h>
#include <link.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "render/opengl/GLAppWindow.h"

namespace gl_test {

FakeGL *FakeGL::current = nullptr;

#define GL_FAKE (*FakeGL::current)

static std::string num(long long v) { return std::to_string(v); }

Recorder::Recorder() {
	saved.save();
	FakeGL::current = &gl;
	
	// names and binding
	glGenBuffers = [](GLsizei n,GLuint *names) {
		for(int i = 0; i < n; i++) { names[i] = ++GL_FAKE.next_name; GL_FAKE.buffers[names[i]]; }
		GL_FAKE.log("glGenBuffers " + num(n));
	};
	glGenVertexArrays = [](GLsizei n,GLuint *names) {
		for(int i = 0; i < n; i++) names[i] = ++GL_FAKE.next_name;
		GL_FAKE.log("glGenVertexArrays " + num(n));
	};
	glBindBuffer = [](GLenum target,GLuint buffer) {
		GL_FAKE.binding(target) = buffer;
		GL_FAKE.log("glBindBuffer " + num(target) + " " + num(buffer));
	};
	glBindVertexArray = [](GLuint array) {
		GL_FAKE.vertex_array = array;
		GL_FAKE.log("glBindVertexArray " + num(array));
	};
	glIsBuffer = [](GLuint name) -> GLboolean { return GL_FAKE.buffers.count(name) ? 1 : 0; };
	glIsVertexArray = [](GLuint name) -> GLboolean { return name != 0; };
	glIsProgram = [](GLuint name) -> GLboolean { return name != 0; };
	glDeleteBuffers = [](GLsizei n,const GLuint *names) {
		for(int i = 0; i < n; i++) GL_FAKE.log("glDeleteBuffers " + num(names[i]));
	};
	glDeleteVertexArrays = [](GLsizei n,const GLuint *names) {
		for(int i = 0; i < n; i++) GL_FAKE.log("glDeleteVertexArrays " + num(names[i]));
	};
	glDeleteProgram = [](GLuint name) { GL_FAKE.log("glDeleteProgram " + num(name)); };
	
	// buffer storage in host memory
	glBufferData = [](GLenum target,GLsizeiptr size,const void *data,GLenum usage) {
		std::vector<unsigned char> &storage = GL_FAKE.buffers[GL_FAKE.binding(target)];
		storage.assign((size_t)size,0);
		if(data) memcpy(storage.data(),data,(size_t)size);
		GL_FAKE.log("glBufferData " + num(target) + " " + num(size) + " " + num(usage));
	};
	glMapBufferRange = [](GLenum target,GLintptr offset,GLsizeiptr length,GLbitfield access) -> void* {
		GL_FAKE.log("glMapBufferRange " + num(target) + " " + num(offset) + " " + num(length) + " " + num(access));
		if(GL_FAKE.fail_map == target) return nullptr;
		std::vector<unsigned char> &storage = GL_FAKE.buffers[GL_FAKE.binding(target)];
		if(offset < 0 || offset + length > (GLsizeiptr)storage.size()) {
			ADD_FAILURE() << "mapping past the buffer: " << offset << " + " << length << " > " << storage.size();
			return nullptr;
		}
		return storage.data() + offset;
	};
	glUnmapBuffer = [](GLenum target) -> GLboolean {
		GL_FAKE.log("glUnmapBuffer " + num(target));
		return 1;
	};
	
	// vertex layout and drawing
	glVertexAttribPointer = [](GLuint index,GLint size,GLenum type,GLboolean normalized,GLsizei stride,const void *pointer) {
		GL_FAKE.log("glVertexAttribPointer " + num(index) + " " + num(size) + " " + num(type) + " " + num(normalized) + " " + num(stride) + " " + num((long long)(size_t)pointer));
	};
	glEnableVertexAttribArray = [](GLuint index) { GL_FAKE.log("glEnableVertexAttribArray " + num(index)); };
	glVertexAttrib4f = [](GLuint index,GLfloat x,GLfloat y,GLfloat z,GLfloat w) {
		char buffer[128];
		snprintf(buffer,sizeof(buffer),"glVertexAttrib4f %u %g %g %g %g",index,x,y,z,w);
		GL_FAKE.log(buffer);
	};
	glDrawRangeElements = [](GLenum mode,GLuint start,GLuint end,GLsizei count,GLenum type,const void *indices) {
		GL_FAKE.log("glDrawRangeElements " + num(mode) + " " + num(start) + " " + num(end) + " " + num(count) + " " + num(type) + " " + num((long long)(size_t)indices));
	};
	dlglDrawArrays = [](GLenum mode,GLint first,GLsizei count) {
		GL_FAKE.log("glDrawArrays " + num(mode) + " " + num(first) + " " + num(count));
	};
	
	// shaders and programs: everything compiles and links unless told
	glCreateShader = [](GLenum type) -> GLuint {
		GLuint name = ++GL_FAKE.next_name;
		GL_FAKE.shader_order[name] = GL_FAKE.num_shaders++;
		GL_FAKE.log("glCreateShader " + num(type));
		return name;
	};
	glShaderSource = [](GLuint,GLsizei,const GLchar *const *,const GLint *) { };
	glCompileShader = [](GLuint) { };
	glGetShaderiv = [](GLuint shader,GLenum,GLint *value) {
		int order = GL_FAKE.shader_order[shader];
		*value = 1;
		for(int f : GL_FAKE.fail_compile) if(f == order) *value = 0;
	};
	glGetShaderInfoLog = [](GLuint,GLsizei size,GLsizei *length,GLchar *log) {
		snprintf(log,size,"0:1(1): error: fake\n");
		if(length) *length = (GLsizei)strlen(log);
	};
	glDeleteShader = [](GLuint name) { GL_FAKE.log("glDeleteShader " + num(name)); };
	glCreateProgram = []() -> GLuint {
		GLuint name = ++GL_FAKE.next_name;
		GL_FAKE.log("glCreateProgram " + num(name));
		return name;
	};
	glAttachShader = [](GLuint,GLuint) { };
	glBindAttribLocation = [](GLuint,GLuint,const GLchar *) { };
	glLinkProgram = [](GLuint) { };
	glGetProgramiv = [](GLuint,GLenum,GLint *value) { *value = 1; };
	glGetProgramInfoLog = [](GLuint,GLsizei size,GLsizei *length,GLchar *log) { if(size > 0) log[0] = '\0'; };
	glUseProgram = [](GLuint program) {
		GL_FAKE.program = program;
		GL_FAKE.log("glUseProgram " + num(program));
	};
	glGetUniformLocation = [](GLuint,const GLchar *) -> GLint { return 0; };
	glUniform1i = [](GLint location,GLint value) { GL_FAKE.log("glUniform1i " + num(location) + " " + num(value)); };
	
	// 1.x state
	dlglGetIntegerv = [](GLenum name,GLint *value) {
		*value = (name == GL_CURRENT_PROGRAM) ? (GLint)GL_FAKE.program : 0;
	};
	dlglGetError = []() -> GLenum {
		if(GL_FAKE.errors.empty()) return GL_NO_ERROR;
		GLenum code = GL_FAKE.errors.front();
		GL_FAKE.errors.erase(GL_FAKE.errors.begin());
		return code;
	};
	dlglGetString = [](GLenum name) -> const GLubyte* {
		switch(name) {
			case GL_VENDOR: return (const GLubyte*)"Fake vendor";
			case GL_RENDERER: return (const GLubyte*)"Fake renderer";
			case GL_VERSION: return (const GLubyte*)GL_FAKE.version;
			case GL_EXTENSIONS: return (const GLubyte*)GL_FAKE.extensions;
			case GL_SHADING_LANGUAGE_VERSION: return (const GLubyte*)"4.50";
		}
		return nullptr;
	};
	dlglEnable = [](GLenum cap) { GL_FAKE.log("glEnable " + num(cap)); };
	dlglDisable = [](GLenum cap) { GL_FAKE.log("glDisable " + num(cap)); };
	dlglDepthFunc = [](GLenum func) { GL_FAKE.log("glDepthFunc " + num(func)); };
	dlglCullFace = [](GLenum mode) { GL_FAKE.log("glCullFace " + num(mode)); };
	dlglViewport = [](GLint x,GLint y,GLsizei w,GLsizei h) {
		GL_FAKE.log("glViewport " + num(x) + " " + num(y) + " " + num(w) + " " + num(h));
	};
}

/******************************************************************************\
*
* Real driver
*
\******************************************************************************/

/* The driver unloads its own library when a display closes, which leaves
 * its few lasting allocations without a module name by the time the leak
 * checker reports; held here until the process ends, they stay named and
 * the suppressions for the driver's libraries apply.
 */
static int pin_library(struct dl_phdr_info *info,size_t,void*) {
	const char *name = info->dlpi_name;
	if(name == nullptr || name[0] == '\0') return 0;
	if(strstr(name,"_dri.so") || strstr(name,"libgallium") || strstr(name,"libGLX_mesa") || strstr(name,"libglapi")) {
		if(dlopen(name,RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) { }
	}
	return 0;
}

static void pin_driver(Display *display) {
	static bool pinned = false;
	if(pinned) return;
	int attributes[] = { GLX_RGBA, 0 };
	XVisualInfo *visual = (XVisualInfo*)dlglXChooseVisual(display,DefaultScreen(display),attributes);
	if(visual == nullptr) return;
	GLXContext context = dlglXCreateContext(display,visual,nullptr,1);
	if(context) {
		dl_iterate_phdr(pin_library,nullptr);
		dlglXDestroyContext(display,context);
		pinned = true;
	}
	XFree(visual);
}

bool GLDisplay::start(std::string &reason) {
	if(!x_tool_exists("Xvfb")) {
		reason = "Xvfb is not installed";
		return false;
	}
	if(!server.start("1024x768x24")) {
		reason = "Xvfb did not start";
		return false;
	}
	Display *display = XOpenDisplay(server.display.c_str());
	if(display == nullptr) {
		reason = "the X server does not accept clients";
		return false;
	}
	int opcode = 0, event = 0, error = 0;
	bool glx = XQueryExtension(display,"GLX",&opcode,&event,&error);
	if(!glx) {
		XCloseDisplay(display);
		reason = "the X server has no GLX";
		return false;
	}
	if(GLWrapper::isInitialized() == 0 && GLWrapper::init() == 0) {
		XCloseDisplay(display);
		reason = "libGL.so.1 can't be loaded";
		return false;
	}
	pin_driver(display);
	XCloseDisplay(display);
	return true;
}

void GLContextTest::SetUp() {
	GL_TEST_REQUIRE_DISPLAY(display);
	window = new GLAppWindow();
	ASSERT_EQ(window->setVideoMode(320,240,0,0),1);
	ASSERT_EQ(GLExt::isInitialized(),1);
}

void GLContextTest::TearDown() {
	delete window;
	window = nullptr;
	display.stop();
}

Pixel readPixel(int x,int y) {
	unsigned char rgba[4] = { 0, 0, 0, 0 };
	dlglPixelStorei(GL_PACK_ALIGNMENT,1);
	dlglReadPixels(x,y,1,1,GL_RGBA,GL_UNSIGNED_BYTE,rgba);
	return Pixel{ rgba[0], rgba[1], rgba[2], rgba[3] };
}

std::string sourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }
std::string referencePath(const std::string &name) { return sourcePath("tests/render/opengl/references/" + name); }

Difference compare(const Image &a,const Image &b) {
	Difference d = { 1.0, 255 };
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat()) return d;
	const unsigned char *p = a.getPixels();
	const unsigned char *q = b.getPixels();
	int n = a.getWidth() * a.getHeight();
	int over = 0;
	d.largest = 0;
	for(int i = 0; i < n; i++) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)p[i * 3 + c] - (int)q[i * 3 + c]));
		if(worst > CHANNEL_TOLERANCE) over++;
		d.largest = std::max(d.largest,worst);
	}
	d.share = (double)over / n;
	return d;
}

void expectReference(Image frame,const std::string &name) {
	if(frame.getFormat() != IMAGE_FORMAT_RGB8) {
		ASSERT_TRUE(frame.convertToFormat(IMAGE_FORMAT_RGB8));
	}
	std::string path = referencePath(name);
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update,"1") == 0) {
		ASSERT_TRUE(frame.save(path.c_str())) << path;
		return;
	}
	Image reference;
	ASSERT_TRUE(reference.load(path.c_str())) << path;
	if(reference.getFormat() != IMAGE_FORMAT_RGB8) {
		ASSERT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8));
	}
	Difference d = compare(frame,reference);
	if(d.share > PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + name;
		frame.save(failed.c_str());
		ADD_FAILURE() << name << ": " << d.share * 100.0 << " % of the pixels differ by more than " << (int)CHANNEL_TOLERANCE
			<< " (largest " << d.largest << "); the frame is in " << failed;
	}
}

int pixelChannel(const Image &image,int x,int y,int c) {
	int components = (image.getFormat() == IMAGE_FORMAT_RGB8) ? 3 : 4;
	return image.getPixels()[(y * image.getWidth() + x) * components + c];
}

} // namespace gl_test
