// GLExt on the recording double: the name, ARB, EXT resolution rule, the
// strings and the extension test, the error drain, viewport and samples.

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "render/Ffp.h"
#include "render/opengl/GLTestUtil.h"

using gl_test::Recorder;
using test_common::logOf;

namespace {

// Names passed to fake_resolver, in the order of the calls. A test clears it before GLExt::init(),
// so that its counts cover that one init alone.
std::vector<std::string> asked;
// Two separate functions, so that comparing a resolved pointer tells which answer of the resolver
// it came from. They are only compared here, never called.
void fake_entry() { }
void other_entry() { }

// a driver that offers glBlendColor only as EXT, glActiveTexture only as
// ARB, glBindVertexArray under its name and nothing else
GLProcAddress fake_resolver(const GLubyte *name) {
	std::string text = (const char*)name;
	asked.push_back(text);
	if(text == "glBlendColorEXT" || text == "glBindVertexArray") return fake_entry;
	// The EXT form is answered as well, so the search has to stop at ARB by its own rule: two
	// questions for glActiveTexture show that it did not go on.
	if(text == "glActiveTextureARB" || text == "glActiveTextureEXT") return other_entry;
	return nullptr;
}

TEST(GLExt, ResolvesByNameThenARBThenEXT) {
	Recorder recorder;
	// The resolver pointer is a global that outlives the test, so it is saved here and put back at
	// the end; otherwise the next user of it would still get the fake.
	GLProcAddress (*saved)(const GLubyte*) = dlglXGetProcAddressARB;
	dlglXGetProcAddressARB = fake_resolver;
	asked.clear();
	
	EXPECT_EQ(GLExt::init(),1);
	EXPECT_EQ((void*)glBlendColor,(void*)fake_entry);
	EXPECT_EQ((void*)glActiveTexture,(void*)other_entry);
	EXPECT_EQ((void*)glBindVertexArray,(void*)fake_entry);
	EXPECT_EQ(glGenBuffers,nullptr);
	EXPECT_EQ(glTessellationModeAMD,nullptr);
	
	// three questions for every name the driver lacks, vendor suffix or not
	std::vector<std::string> program;
	// The prefix match takes in the suffixed forms too. The name already ends in ARB and still
	// gets both suffixes, so the rule appends them blindly.
	for(const std::string &a : asked) if(a.compare(0,18,"glProgramStringARB") == 0) program.push_back(a);
	EXPECT_EQ(program,(std::vector<std::string>{ "glProgramStringARB", "glProgramStringARBARB", "glProgramStringARBEXT" }));
	// one question for a name found at once, two for an ARB form
	int blend = 0, active = 0, bind = 0;
	for(const std::string &a : asked) {
		if(a.compare(0,12,"glBlendColor") == 0) blend++;
		if(a.compare(0,15,"glActiveTexture") == 0) active++;
		if(a.compare(0,17,"glBindVertexArray") == 0) bind++;
	}
	EXPECT_EQ(blend,3);
	EXPECT_EQ(active,2);
	EXPECT_EQ(bind,1);
	// Three questions for each of the 271 names make 813. glActiveTexture saves one by stopping at
	// ARB and glBindVertexArray saves two by its plain name, which leaves 810; glBlendColor, found
	// last as EXT, saves none.
	EXPECT_EQ((int)asked.size(),GLExt::getNumFunctions() * 3 - 1 - 2);
	EXPECT_EQ(GLExt::getNumFunctions(),271);
	
	// default state and the drawer
	EXPECT_EQ(recorder.gl.find("glDepthFunc"),(std::vector<std::string>{ "glDepthFunc 515" }));
	EXPECT_EQ(recorder.gl.find("glEnable"),(std::vector<std::string>{ "glEnable 2929", "glEnable 2884" }));
	EXPECT_EQ(recorder.gl.find("glCullFace"),(std::vector<std::string>{ "glCullFace 1029" }));
	EXPECT_EQ(GLExt::isInitialized(),1);
	EXPECT_NE(Ffp::get(),nullptr);
	
	// The drawer lives from init to shutdown: Ffp::get() is non-null only between the two.
	GLExt::shutdown();
	EXPECT_EQ(Ffp::get(),nullptr);
	dlglXGetProcAddressARB = saved;
}

TEST(GLExt, StringsAndExtensionTest) {
	Recorder recorder;
	recorder.gl.extensions = "GL_ARB_multitexture GL_EXT_texture3D GL_ARB_vertex_buffer_object";
	GLProcAddress (*saved)(const GLubyte*) = dlglXGetProcAddressARB;
	// No entry point resolves, yet init must still return 1: a missing function is not a failure
	// of the init.
	dlglXGetProcAddressARB = [](const GLubyte*) -> GLProcAddress { return nullptr; };
	
	// Before init the extension is not found although the double already lists it, since the
	// strings are not yet taken from the driver.
	EXPECT_EQ(GLExt::checkExtension("GL_EXT_texture3D"),0);
	EXPECT_EQ(GLExt::getVendor(),nullptr);
	
	ASSERT_EQ(GLExt::init(),1);
	EXPECT_STREQ(GLExt::getVendor(),"Fake vendor");
	EXPECT_STREQ(GLExt::getRenderer(),"Fake renderer");
	EXPECT_STREQ(GLExt::getVersion(),"4.5 Fake");
	EXPECT_STREQ(GLExt::getShadingLanguage(),"4.50");
	// a plain substring: the start of a longer name matches too
	EXPECT_NE(GLExt::checkExtension("GL_EXT_texture"),0);
	EXPECT_NE(GLExt::checkExtension("GL_ARB_multitexture"),0);
	EXPECT_EQ(GLExt::checkExtension("GL_ARB_texture_float"),0);
	
	GLExt::setViewport(1,2,320,240);
	int viewport[4];
	GLExt::getViewport(viewport);
	EXPECT_EQ(std::vector<int>(viewport,viewport + 4),(std::vector<int>{ 1, 2, 320, 240 }));
	EXPECT_EQ(recorder.gl.find("glViewport"),(std::vector<std::string>{ "glViewport 1 2 320 240" }));
	
	// Dropping the calls made so far lets the whole list be compared: one enable for 4 samples,
	// one disable for 0, and nothing else.
	recorder.gl.calls.clear();
	GLExt::setMultisample(4);
	EXPECT_EQ(GLExt::getMultisample(),4);
	GLExt::setMultisample(0);
	EXPECT_EQ(recorder.gl.calls,(std::vector<std::string>{ "glEnable 32925", "glDisable 32925" }));
	// Leaves a count other than 0, so that the 0 read after shutdown proves a reset.
	GLExt::setMultisample(4);
	
	GLExt::shutdown();
	EXPECT_EQ(GLExt::isInitialized(),0);
	EXPECT_EQ(GLExt::getVendor(),nullptr);
	EXPECT_EQ(GLExt::getRenderer(),nullptr);
	EXPECT_EQ(GLExt::getVersion(),nullptr);
	EXPECT_EQ(GLExt::getExtensions(),nullptr);
	EXPECT_EQ(GLExt::getShadingLanguage(),nullptr);
	EXPECT_EQ(GLExt::checkExtension("GL_EXT_texture"),0);
	EXPECT_EQ(GLExt::getMultisample(),0);
	// The array still holds 1 2 320 240 from before, so the zeros must have been written by this
	// call.
	GLExt::getViewport(viewport);
	EXPECT_EQ(std::vector<int>(viewport,viewport + 4),(std::vector<int>{ 0, 0, 0, 0 }));
	
	dlglXGetProcAddressARB = saved;
}

/* Version numbers as the capability rules read them, and the rules for the
 * features the core brings: instancing above 3.0, multisampled textures
 * above 3.1, else their extensions.
 */
TEST(GLExt, VersionNumbersAndCoreCapabilities) {
	struct Parse {
		const char *text;
		int number;
	};
	// The number is major times ten plus minor: "2.1.2" gives 21, its third part ignored. Text
	// that does not start with a number, empty text and null give 0.
	const Parse versions[] = {
		{ "4.5 (Compatibility Profile) Mesa 22.3.6", 45 },
		{ "3.1 Mesa", 31 },
		{ "2.1.2 NVIDIA 340.108", 21 },
		{ "OpenGL ES 3.2", 0 },
		{ "", 0 },
		{ nullptr, 0 },
	};
	for(const Parse &p : versions) EXPECT_EQ(GLExt::parseVersion(p.text),p.number) << (p.text ? p.text : "null");
	// Here the major counts hundreds and the minor is read as two digits: "1.50" gives 150, and a
	// lone digit counts as tens, so "1.3" gives 130. Without a digit after the point the result is
	// 0.
	const Parse languages[] = {
		{ "1.50 NVIDIA via Cg compiler", 150 },
		{ "4.60", 460 },
		{ "3.30 - Build 21.20", 330 },
		{ "1.3", 130 },
		{ "1.", 0 },
		{ "OpenGL ES GLSL ES 3.20", 0 },
		{ "", 0 },
		{ nullptr, 0 },
	};
	for(const Parse &p : languages) EXPECT_EQ(GLExt::parseShadingLanguage(p.text),p.number) << (p.text ? p.text : "null");
	
	Recorder recorder;
	GLProcAddress (*saved)(const GLubyte*) = dlglXGetProcAddressARB;
	dlglXGetProcAddressARB = [](const GLubyte*) -> GLProcAddress { return nullptr; };
	struct Case {
		const char *version;
		const char *extensions;
		int instanced;
		int multisample;
	};
	// The rows stand on both sides of each limit: 3.1 brings instancing but not multisampled
	// textures, 3.2 brings both, and 3.0 needs the extensions. "Fake" has no number, reads as 0
	// and so gets neither.
	const Case cases[] = {
		{ "3.0 Fake", "", 0, 0 },
		{ "3.0 Fake", "GL_ARB_draw_instanced GL_ARB_texture_multisample", 1, 1 },
		{ "3.1 Fake", "", 1, 0 },
		{ "3.2 Fake", "", 1, 1 },
		{ "4.5 Fake", "", 1, 1 },
		{ "Fake", "", 0, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + " [" + c.extensions + "]");
		// The strings are set before init, and each row ends with a shutdown, so nothing carries
		// over from one row to the next.
		recorder.gl.version = c.version;
		recorder.gl.extensions = c.extensions;
		ASSERT_EQ(GLExt::init(),1);
		EXPECT_EQ(GLExt::hasDrawInstanced(),c.instanced);
		EXPECT_EQ(GLExt::hasTextureMultisample(),c.multisample);
		// The double reports "4.50" as its language whatever the GL version of the row, so this
		// number stays the same.
		EXPECT_EQ(GLExt::getShadingLanguageNumber(),450);
		GLExt::shutdown();
	}
	EXPECT_EQ(GLExt::getVersionNumber(),0);
	EXPECT_EQ(GLExt::getShadingLanguageNumber(),0);
	dlglXGetProcAddressARB = saved;
}

TEST(GLExt, ErrorDrainsTheQueue) {
	Recorder recorder;
	struct Case {
		std::vector<GLenum> queue;
		int result;
		std::string log;
	};
	// The result is a flag and not a count: three queued errors still give 1. A code without a
	// name is logged as four hex digits, so 0x1 becomes 0x0001.
	const Case cases[] = {
		{ {}, 0, "" },
		{ { GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION }, 1,
			"OpenGL error: invalid enum\nOpenGL error: invalid value\nOpenGL error: invalid operation\n" },
		{ { GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW, GL_OUT_OF_MEMORY, GL_INVALID_FRAMEBUFFER_OPERATION }, 1,
			"OpenGL error: stack overflow\nOpenGL error: stack underflow\nOpenGL error: out of memory\nOpenGL error: invalid framebuffer operation\n" },
		{ { 0x0507 }, 1, "OpenGL error: 0x0507\n" },
		{ { 0x1 }, 1, "OpenGL error: 0x0001\n" },
	};
	for(const Case &c : cases) {
		recorder.gl.errors = c.queue;
		// Starts at a value error() is not expected to return, so a result of 0 must come from the
		// call.
		int result = -1;
		std::string log = logOf([&] { result = GLExt::error(); });
		EXPECT_EQ(result,c.result);
		EXPECT_EQ(log,c.log);
		// GL hands out one error per query, so error() has to ask until none is left; a leftover
		// would be blamed on a later call.
		EXPECT_TRUE(recorder.gl.errors.empty());
	}
}

TEST(GLExt, InitWithoutTheLibraryFails) {
	GLProcAddress (*saved)(const GLubyte*) = dlglXGetProcAddressARB;
	// A null resolver is how init recognises that the library is not loaded: it logs the reason,
	// returns 0 and stays uninitialized.
	dlglXGetProcAddressARB = nullptr;
	int result = -1;
	std::string log = logOf([&] { result = GLExt::init(); });
	EXPECT_EQ(result,0);
	EXPECT_NE(log.find("GLExt::init(): the OpenGL library is not loaded"),std::string::npos);
	EXPECT_EQ(GLExt::isInitialized(),0);
	dlglXGetProcAddressARB = saved;
}

} // namespace
