// GLFfp on the recording double: ring growth, wrap and invalidation, index
// rebasing, the 16-bit restart, failed mappings, transform and programs.
// The drawing itself on the real driver is in GLAppWindowTest.

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "render/opengl/GLFfp.h"
#include "render/opengl/GLTestUtil.h"

using gl_test::Recorder;
using test_common::logOf;

namespace {

// the drawer with its batch entry reachable
struct TestFfp : public GLFfp {
	using GLFfp::render_triangles;
	using GLFfp::render_lines;
	using GLFfp::render_screen;
};

std::string glFfpStr(long long v) { return std::to_string(v); }

// a batch of n vertices with the indices 0, 1, 2, 0, 1, 2, ... of count k
struct Batch {
	// The x of each vertex is its own number, so a test can recognise a vertex in the stored
	// bytes. Indices stay in 0 to 2, which needs n to be at least 3 for a batch that is drawn as
	// it stands.
	Batch(int n,int k) : vertex(n), indices(k) {
		for(int i = 0; i < n; i++) vertex[i].xyz[0] = (float)i;
		for(int i = 0; i < k; i++) indices[i] = (unsigned short)(i % 3);
	}
	std::vector<Ffp::Vertex> vertex;
	std::vector<unsigned short> indices;
};

void draw(TestFfp &ffp,Batch &b) {
	ffp.render_triangles(b.vertex.data(),(int)b.vertex.size(),b.indices.data(),(int)b.indices.size());
}

const std::string array = glFfpStr(GL_ARRAY_BUFFER);
const std::string element = glFfpStr(GL_ELEMENT_ARRAY_BUFFER);
// 2 | 32, logged as 34: the driver is told not to wait, which is sound as long as the written
// range is one that queued draws don't read.
const std::string unsync = glFfpStr(GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
// 2 | 8, logged as 10: the old contents may be dropped, so writing from the start again can't
// disturb draws still queued.
const std::string invalidate = glFfpStr(GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);

TEST(GLFfp, EmptyBatchMakesNothing) {
	Recorder recorder;
	{
		TestFfp ffp;
		Batch b(3,3);
		ffp.render_triangles(b.vertex.data(),0,b.indices.data(),3);
		ffp.render_lines(b.vertex.data(),3,b.indices.data(),0);
	}
	// not even the destructor asks the driver about objects it never made
	EXPECT_TRUE(recorder.gl.calls.empty());
}

TEST(GLFfp, RingGrowsForABatchOverHalfOfIt) {
	struct Case { int n; int capacity; };
	// Twice 500 is 1000 and fits in 1024, so the ring stays; twice 600 is 1200 and does not, and
	// the new capacity is four times the batch, 2400.
	for(Case c : { Case{ 500, 1024 }, Case{ 600, 2400 } }) {
		Recorder recorder;
		TestFfp ffp;
		Batch b(c.n,3);
		draw(ffp,b);
		EXPECT_EQ(ffp.getVertexRingCapacity(),c.capacity);
		std::vector<std::string> data = recorder.gl.find("glBufferData " + array);
		// the ring's first storage, the full-screen triangle, and the growth
		ASSERT_GE(data.size(),2u);
		EXPECT_EQ(data[0],"glBufferData " + array + " 32768 " + glFfpStr(GL_STREAM_DRAW));
		EXPECT_EQ(data[1],"glBufferData " + array + " 96 " + glFfpStr(GL_STATIC_DRAW));
		if(c.capacity != 1024) {
			ASSERT_EQ(data.size(),3u);
			EXPECT_EQ(data[2],"glBufferData " + array + " " + glFfpStr(c.capacity * 32) + " " + glFfpStr(GL_STREAM_DRAW));
		} else {
			EXPECT_EQ(data.size(),2u);
		}
		EXPECT_EQ(recorder.gl.find("glMapBufferRange " + array),
			(std::vector<std::string>{ "glMapBufferRange " + array + " 0 " + glFfpStr(c.n * 32) + " " + unsync }));
	}
}

TEST(GLFfp, RingWrapsWithInvalidation) {
	Recorder recorder;
	TestFfp ffp;
	// 700 grows the ring to 2800, 1000 more reach 1700, and 1700 + 1200 = 2900 no longer fits, so
	// the third batch goes to the start.
	Batch b1(700,6), b2(1000,6), b3(1200,9);
	for(int i = 0; i < 9; i++) b3.indices[i] = (unsigned short)(i * 100);
	draw(ffp,b1);
	EXPECT_EQ(ffp.getVertexRingCapacity(),2800);
	draw(ffp,b2);
	EXPECT_EQ(ffp.getVertexRingOffset(),1700);
	draw(ffp,b3);
	EXPECT_EQ(ffp.getVertexRingOffset(),1200);
	
	// In bytes, 700 * 32 = 22400 is where the second batch begins and 1000 * 32 = 32000 its
	// length; only the third mapping, back at 0, invalidates.
	EXPECT_EQ(recorder.gl.find("glMapBufferRange " + array),(std::vector<std::string>{
		"glMapBufferRange " + array + " 0 22400 " + unsync,
		"glMapBufferRange " + array + " 22400 32000 " + unsync,
		"glMapBufferRange " + array + " 0 38400 " + invalidate }));
	
	// at vertex offset 0 the indices go in as they are
	std::vector<std::string> draws = recorder.gl.find("glDrawRangeElements");
	ASSERT_EQ(draws.size(),3u);
	EXPECT_EQ(draws[2],"glDrawRangeElements " + glFfpStr(GL_TRIANGLES) + " 0 1200 9 " + glFfpStr(GL_UNSIGNED_SHORT) + " 24");
	std::vector<unsigned short> stored = recorder.gl.shorts(3,12,9);
	EXPECT_EQ(stored,b3.indices);
}

TEST(GLFfp, SecondBatchIsRebased) {
	Recorder recorder;
	TestFfp ffp;
	Batch b1(100,6), b2(4,6);
	b2.indices = { 0, 1, 2, 2, 3, 0 };
	draw(ffp,b1);
	recorder.gl.calls.clear();
	// Lines take the same route as triangles and differ in the primitive; the batch starts at
	// vertex 100 and index 6, so at bytes 3200 and 12.
	ffp.render_lines(b2.vertex.data(),4,b2.indices.data(),6);
	
	// disabled: the drawer binds its own objects and lets go afterwards
	EXPECT_EQ(recorder.gl.calls,(std::vector<std::string>{
		"glBindVertexArray 1",
		"glBindBuffer " + array + " 2",
		"glBindBuffer " + element + " 3",
		"glMapBufferRange " + array + " 3200 128 " + unsync,
		"glUnmapBuffer " + array,
		"glMapBufferRange " + element + " 12 12 " + unsync,
		"glUnmapBuffer " + element,
		"glDrawRangeElements " + glFfpStr(GL_LINES) + " 100 104 6 " + glFfpStr(GL_UNSIGNED_SHORT) + " 12",
		"glBindVertexArray 0" }));
	// The 100 vertices ahead are added to each index on the way in, since the draw call passes no
	// base vertex.
	EXPECT_EQ(recorder.gl.shorts(3,6,6),(std::vector<unsigned short>{ 100, 101, 102, 102, 103, 100 }));
	
	// the vertices landed at their offset
	const std::vector<unsigned char> &storage = recorder.gl.buffers[2];
	Ffp::Vertex v;
	memcpy(&v,storage.data() + 101 * 32,32);
	EXPECT_EQ(v.xyz[0],1.0f);
}

TEST(GLFfp, RingRestartsBeforeIndicesPass16Bits) {
	Recorder recorder;
	TestFfp ffp;
	Batch b(20000,3);
	for(int i = 0; i < 3; i++) draw(ffp,b);
	EXPECT_EQ(ffp.getVertexRingOffset(),60000);
	// Index 19999 on top of 60000 would be 79999, more than an unsigned short holds. The stored
	// values below show that the batch was based on 0 instead.
	b.indices = { 0, 9999, 19999 };
	draw(ffp,b);
	// 60000 + 20000 would pass 65536: back to 0 with fresh storage
	EXPECT_EQ(ffp.getVertexRingOffset(),20000);
	std::vector<std::string> maps = recorder.gl.find("glMapBufferRange " + array);
	ASSERT_EQ(maps.size(),4u);
	EXPECT_EQ(maps[3],"glMapBufferRange " + array + " 0 640000 " + invalidate);
	EXPECT_EQ(recorder.gl.shorts(3,9,3),(std::vector<unsigned short>{ 0, 9999, 19999 }));
}

TEST(GLFfp, FailedIndexMappingDrawsNothing) {
	Recorder recorder;
	TestFfp ffp;
	Batch b(10,6);
	recorder.gl.fail_map = GL_ELEMENT_ARRAY_BUFFER;
	std::string log = logOf([&] { draw(ffp,b); });
	EXPECT_NE(log.find("GLFfp::render(): can't map indices buffer\n"),std::string::npos);
	EXPECT_TRUE(recorder.gl.find("glDrawRangeElements").empty());
	// the offsets move on as after any batch
	EXPECT_EQ(ffp.getVertexRingOffset(),10);
	EXPECT_EQ(ffp.getIndexRingOffset(),6);
	
	// The other way round the draw goes ahead: the recorded calls were never cleared, so the one
	// draw found below belongs to this batch.
	recorder.gl.fail_map = GL_ARRAY_BUFFER;
	log = logOf([&] { draw(ffp,b); });
	EXPECT_NE(log.find("GLFfp::render(): can't map vertices buffer\n"),std::string::npos);
	EXPECT_EQ(recorder.gl.find("glDrawRangeElements").size(),1u);
}

TEST(GLFfp, TransformAndOrtho) {
	Recorder recorder;
	TestFfp ffp;
	ffp.setOrtho(800,600);
	float m[16];
	ffp.getTransform(m);
	for(int i = 0; i < 16; i++) {
		float expected = 0.0f;
		// Column-major: x scales by 2 / 800 = 0.0025 and y by -2 / 600, flipped because pixels
		// count downwards. Pixel (800, 600) thus lands on clip (1, -1).
		if(i == 0) expected = 0.0025f;
		if(i == 5) expected = -2.0f / 600.0f;
		if(i == 12) expected = -1.0f;
		if(i == 13 || i == 15) expected = 1.0f;
		EXPECT_FLOAT_EQ(m[i],expected) << "element " << i;
	}
	// pixel (0, 0) lands on clip (-1, 1)
	EXPECT_FLOAT_EQ(m[0] * 0.0f + m[12],-1.0f);
	EXPECT_FLOAT_EQ(m[5] * 0.0f + m[13],1.0f);
	// disabled: stored only
	EXPECT_TRUE(recorder.gl.find("glVertexAttrib4f").empty());
	
	float t[16];
	// Sixteen different values make a transposed or shifted element visible in the rows below. Row
	// 0 is elements 0, 4, 8 and 12, hence 1 5 9 13.
	for(int i = 0; i < 16; i++) t[i] = (float)(i + 1);
	ffp.setTransform(t);
	EXPECT_TRUE(recorder.gl.find("glVertexAttrib4f").empty());
	ffp.getTransform(m);
	EXPECT_EQ(std::vector<float>(m,m + 16),std::vector<float>(t,t + 16));
	
	// enabled: four rows
	ffp.enable(3);
	recorder.gl.calls.clear();
	ffp.setTransform(t);
	EXPECT_EQ(recorder.gl.calls,(std::vector<std::string>{
		"glVertexAttrib4f 3 1 5 9 13",
		"glVertexAttrib4f 4 2 6 10 14",
		"glVertexAttrib4f 5 3 7 11 15",
		"glVertexAttrib4f 6 4 8 12 16" }));
	ffp.disable();
}

TEST(GLFfp, EnableBuildsOnceAndKeepsProgramForUnknownMode) {
	Recorder recorder;
	TestFfp ffp;
	ffp.enable(0);
	// One vertex stage shared by the modes plus six fragment stages make seven; each program pairs
	// the shared one with its own.
	EXPECT_EQ(recorder.gl.find("glCreateShader").size(),7u);
	EXPECT_EQ(recorder.gl.find("glCreateProgram").size(),6u);
	// the seven stages go once the programs are linked
	EXPECT_EQ(recorder.gl.find("glDeleteShader").size(),7u);
	for(int i = 0; i < GLFfp::NUM_MODES; i++) EXPECT_NE(ffp.getProgram(i),0u);
	EXPECT_EQ(recorder.gl.program,ffp.getProgram(0));
	EXPECT_EQ(ffp.isEnabled(),1);
	
	ffp.enable(2);
	EXPECT_EQ(recorder.gl.program,ffp.getProgram(2));
	recorder.gl.calls.clear();
	ffp.enable(7);
	// seven stages and six programs took the names before the buffers
	EXPECT_EQ(recorder.gl.calls,(std::vector<std::string>{
		"glBindVertexArray 14", "glBindBuffer " + array + " 15", "glBindBuffer " + element + " 16" }));
	EXPECT_EQ(recorder.gl.program,ffp.getProgram(2));
	EXPECT_EQ(recorder.gl.find("glCreateShader").size(),0u);
	
	ffp.disable();
	EXPECT_EQ(ffp.isEnabled(),0);
	EXPECT_EQ(recorder.gl.program,0u);
	EXPECT_EQ(recorder.gl.vertex_array,0u);
}

TEST(GLFfp, FailedStageLeavesItsModeAtProgramZero) {
	Recorder recorder;
	// shader 0 is the vertex stage, 1 to 6 the fragment stages of modes 0 to 5
	recorder.gl.fail_compile = { 4 };
	TestFfp ffp;
	std::string log = logOf([&] { ffp.enable(3); });
	EXPECT_NE(log.find("GLFfp::create_shader(): can't create shader\n0:1(1): error: fake\n"),std::string::npos);
	EXPECT_EQ(ffp.getProgram(3),0u);
	EXPECT_EQ(recorder.gl.program,0u);
	EXPECT_NE(ffp.getProgram(2),0u);
	// Entry 4 is the fragment stage of mode 3, so that mode gets no program and five are created
	// rather than six.
	EXPECT_EQ(recorder.gl.find("glCreateProgram").size(),5u);
}

TEST(GLFfp, ScreenTriangleRebindsAfterwards) {
	Recorder recorder;
	TestFfp ffp;
	ffp.render_screen();
	// The first call also builds the objects, so just the last four calls are compared; names 1 to
	// 3 went to the ring, 4 and 5 to the triangle.
	std::vector<std::string> tail(recorder.gl.calls.end() - 4,recorder.gl.calls.end());
	EXPECT_EQ(tail,(std::vector<std::string>{
		"glBindVertexArray 4", "glBindBuffer " + array + " 5", "glDrawArrays " + glFfpStr(GL_TRIANGLES) + " 0 3", "glBindVertexArray 0" }));
	const std::vector<unsigned char> &storage = recorder.gl.buffers[5];
	ASSERT_EQ(storage.size(),96u);
	Ffp::Vertex v[3];
	memcpy(v,storage.data(),96);
	// Corners at 3 lie well past the clip edge at 1, so one triangle covers the whole viewport and
	// the excess is clipped.
	EXPECT_EQ(v[1].xyz[0],3.0f);
	EXPECT_EQ(v[2].xyz[1],3.0f);
	EXPECT_EQ(v[2].texcoord[1],2.0f);
	EXPECT_EQ(v[0].color[3],255);
	
	ffp.enable(3);
	recorder.gl.calls.clear();
	// While enabled, the ring's objects come back instead of 0, so a following batch finds them
	// bound. The index buffer needs no call of its own, as its binding is part of the vertex
	// array.
	ffp.render_screen();
	EXPECT_EQ(recorder.gl.calls,(std::vector<std::string>{
		"glBindVertexArray 4", "glBindBuffer " + array + " 5", "glDrawArrays " + glFfpStr(GL_TRIANGLES) + " 0 3",
		"glBindVertexArray 1", "glBindBuffer " + array + " 2" }));
	ffp.disable();
}

} // namespace
