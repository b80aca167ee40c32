// GLWrapper: the library found through LD_LIBRARY_PATH in a child process
// (a stand-in without glClear, a file that is no library), and the real one.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"
#include "render/opengl/GLWrapper.h"

using render_test::contains;
using test_common::logOf;

namespace {

// the probe's standard output and error, run with the library folder first
std::string probe(const std::string &dir) {
	std::string cmd = "LD_LIBRARY_PATH='" + dir + "' '" VELMORA_TEST_GL_LOADER_PROBE "' 2>&1";
	FILE *pipe = popen(cmd.c_str(),"r");
	if(pipe == nullptr) return "";
	std::string ret;
	char buffer[4096];
	size_t n;
	while((n = fread(buffer,1,sizeof(buffer),pipe)) > 0) ret.append(buffer,n);
	int status = pclose(pipe);
	EXPECT_EQ(status,0) << ret;
	return ret;
}

size_t glWrapperCount(const std::string &text,const std::string &part) {
	size_t ret = 0;
	for(size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part,pos + 1)) ret++;
	return ret;
}

TEST(GLWrapper, MissingEntryPointWarnsAndLaterCallLogs) {
	std::string out = probe(VELMORA_TEST_GL_STUB_DIR);
	EXPECT_TRUE(contains(out,"Loading \"libGL.so.1\"...\n")) << out;
	EXPECT_EQ(glWrapperCount(out,"can't find"),1u) << out;
	EXPECT_TRUE(contains(out,"GLWrapper::init(): can't find \"glClear\" function in \"libGL.so.1\" library\n")) << out;
	EXPECT_TRUE(contains(out,"init 1\n")) << out;
	// the call does nothing and says so once
	EXPECT_TRUE(contains(out,"cleared\n")) << out;
	EXPECT_EQ(glWrapperCount(out,"GLWrapper: \"glClear\" is missing from \"libGL.so.1\", the call does nothing\n"),1u) << out;
	// one close for two shutdowns, and the pointers stay
	EXPECT_EQ(glWrapperCount(out,"Close \"libGL.so.1\"\n"),1u) << out;
	EXPECT_TRUE(contains(out,"kept 1\n")) << out;
}

TEST(GLWrapper, UnloadableLibraryFails) {
	render_test::TempDir dir;
	FILE *file = fopen(dir("libGL.so.1").c_str(),"wb");
	ASSERT_NE(file,nullptr);
	fputs("not a library\n",file);
	fclose(file);
	std::string out = probe(dir.path);
	// the loader's own text follows on the next line
	EXPECT_TRUE(contains(out,"GLWrapper::init(): can't load \"libGL.so.1\" library\n" + dir("libGL.so.1") + ": ")) << out;
	EXPECT_TRUE(contains(out,"init 0\n")) << out;
	EXPECT_FALSE(contains(out,"cleared")) << out;
}

TEST(GLWrapper, RealLibraryHasEveryEntryPoint) {
	EXPECT_EQ(GLWrapper::getNumFunctions(),350);
	int result = 0;
	std::string log = logOf([&] { result = GLWrapper::init(); });
	if(result == 0) GTEST_SKIP() << "libGL.so.1 can't be loaded: " << log;
	EXPECT_EQ(log,"");
	EXPECT_EQ(GLWrapper::isInitialized(),1);
	EXPECT_NE((void*)dlglXGetProcAddressARB,nullptr);
	EXPECT_NE((void*)dlglViewport,nullptr);
}

TEST(GLWrapper, ShutdownWithoutInitIsQuiet) {
	if(GLWrapper::isInitialized()) GLWrapper::shutdown();
	int result = 0;
	std::string log = logOf([&] { result = GLWrapper::shutdown(); });
	EXPECT_EQ(result,1);
	EXPECT_EQ(log,"");
}

} // namespace
