// material_tool roundtrip: a library written by the tool reads back into the
// same text, and the permutations come out expanded.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string &path) {
	std::ifstream file(path);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// Standard output alone reaches out, as popen in read mode leaves standard error untouched. The
// result is the exit code, or -1 when the pipe does not open or the tool ends without a normal
// exit, so a crash cannot pass for code 0 or 1.
int run(const std::string &args,std::string &out) {
	std::string cmd = std::string(VELMORA_TEST_BINARY_DIR) + "/bin/material_tool " + args;
	FILE *pipe = popen(cmd.c_str(),"r");
	if(pipe == nullptr) return -1;
	char buffer[4096];
	out.clear();
	size_t n;
	while((n = fread(buffer,1,sizeof(buffer),pipe)) > 0) out.append(buffer,n);
	int status = pclose(pipe);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(MaterialToolTest,RoundTripIsStable) {
	char name[] = "/tmp/velmora_material_tool_XXXXXX";
	std::string dir = mkdtemp(name);
	std::string in = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/render/materials/data/base.mat";
	std::string out;
	ASSERT_EQ(run("roundtrip '" + in + "' '" + dir + "/one.mat'",out),0) << out;
	EXPECT_NE(out.find("Loading \"" + in + "\" 3 materials 6 shaders"),std::string::npos) << out;
	// The tool's own output is fed back in, so the comparison below is between two written files;
	// base.mat itself may be laid out differently.
	ASSERT_EQ(run("roundtrip '" + dir + "/one.mat' '" + dir + "/two.mat'",out),0) << out;
	std::string one = slurp(dir + "/one.mat");
	std::string two = slurp(dir + "/two.mat");
	EXPECT_EQ(one,two);
	EXPECT_EQ(one.find("_defines"),std::string::npos);
	EXPECT_NE(one.find("defines=\",ALPHA,HIGH\""),std::string::npos) << one;
	
	// Nothing wrote none.mat, so the load fails and the tool must turn that into exit code 1.
	EXPECT_EQ(run("roundtrip '" + dir + "/none.mat' '" + dir + "/three.mat'",out),1);
	EXPECT_NE(out.find("MaterialManager::load(): can't open"),std::string::npos) << out;
	EXPECT_EQ(run("bogus",out),1);
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(system(cmd.c_str()),0);
}
