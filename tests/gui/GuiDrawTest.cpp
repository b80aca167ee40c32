// The GUI drawing interface: the matrix stack and what it sends, quads and
// lines in Ffp batches, the material path.

#include "common/LogCapture.h"
#include "math/Transform.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// Calls the GUI's matrix and drawing methods and examines what arrives at the recording ffp, as a
// list of transforms and a list of vertex and index batches. Matrix calls send a transform at once
// when the matrix really changes, while quads and lines collect between their begin and end calls
// and arrive as one batch. Once a material is set, the transforms go to it instead. The recorder
// also holds what earlier calls sent, so tests clear its transforms before the calls they measure.
class GuiDrawTest : public GuiTest { };

TEST_F(GuiDrawTest, TransformsSentOnlyWhenChanged) {
	struct Case {
		const char *name;
		float tx, ty, sx, sy;
		size_t sent;
	};
	// A real change is sent once when made and once when pop_matrix() undoes it, hence 2.
	// Differences as small as 1e-7 or 0.0000005 count as no change, so neither step sends
	// anything.
	const Case cases[] = {
		{ "translate(10, 20)", 10.0f, 20.0f, 1.0f, 1.0f, 2 },
		{ "translate(0, 0)", 0.0f, 0.0f, 1.0f, 1.0f, 0 },
		{ "translate(1e-7, 0)", 1e-7f, 0.0f, 1.0f, 1.0f, 0 },
		{ "scale(1.0000005, 1)", 0.0f, 0.0f, 1.0000005f, 1.0f, 0 },
		{ "scale(2, 1)", 0.0f, 0.0f, 2.0f, 1.0f, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestGui gui;
		ffp->transforms.clear();
		gui.push_matrix();
		gui.mul_translate_matrix(c.tx, c.ty);
		gui.mul_scale_matrix(c.sx, c.sy);
		gui.pop_matrix();
		EXPECT_EQ(ffp->transforms.size(), c.sent);
		if(c.sent == 2) {
			EXPECT_TRUE(ffp->transforms.back() == mat4());
		}
	}
	
	// the translation is applied to points after what was there
	TestGui gui;
	ffp->transforms.clear();
	gui.mul_translate_matrix(10.0f, 20.0f);
	gui.mul_scale_matrix(2.0f, 2.0f);
	ASSERT_EQ(ffp->transforms.size(), 2u);
	// The point (1, 1) is scaled to (2, 2) and then moved to (12, 22); the opposite order would
	// give (22, 42).
	vec4 p = ffp->transforms.back() * vec4(1.0f, 1.0f, 0.0f, 1.0f);
	EXPECT_FLOAT_EQ(p.x, 12.0f);
	EXPECT_FLOAT_EQ(p.y, 22.0f);
}

TEST_F(GuiDrawTest, StackRefusesToLeaveItsEntries) {
	TestGui gui;
	ffp->transforms.clear();
	std::string log = logOf([&] {
		for(int i = 0; i < 40; i++) {
			gui.push_matrix();
			gui.mul_translate_matrix(1.0f, 0.0f);
		}
	});
	// Of 40 pushes 31 succeed, which with the base entry makes a stack of 32.
	EXPECT_EQ(count(log, "Gui::push_matrix(): stack overflow"), 9);
	log = logOf([&] {
		for(int i = 0; i < 40; i++) gui.pop_matrix();
	});
	// There are 31 saved entries to take back, so the last 9 of the 40 pops are refused.
	EXPECT_EQ(count(log, "Gui::pop_matrix(): stack underflow"), 9);
	// the stack is back at its base: the last transform sent is the identity
	EXPECT_TRUE(ffp->transforms.back() == mat4());
	gui.push_matrix();
	gui.mul_translate_matrix(5.0f, 0.0f);
	gui.pop_matrix();
	EXPECT_TRUE(ffp->transforms.back() == mat4());
}

TEST_F(GuiDrawTest, QuadVerticesInOrder) {
	TestGui gui;
	vec4 c0(1, 0, 0, 1), c1(0, 1, 0, 1), c2(0, 0, 1, 1), c3(1, 1, 1, 0);
	gui.render_quad_begin(nullptr);
	// This form gives two opposite corners, and the other two are put together from their
	// coordinates.
	gui.render_quad(1, 2, 0.25f, 0.5f, c0, c1, 3, 4, 0.75f, 1.0f, c2, c3);
	gui.render_quad(vec2(0, 0), c0, vec2(0, 1), c1, vec2(1, 1), c2, vec2(1, 0), c3);
	gui.render_quad_end();
	ASSERT_EQ(ffp->batches.size(), 1u);
	const auto &b = ffp->batches[0];
	EXPECT_FALSE(b.lines);
	ASSERT_EQ(b.vertex.size(), 8u);
	// Both quads share one batch, with 4 vertices and two triangles of 3 indices each.
	EXPECT_EQ(b.indices.size(), 12u);
	// The corners run (x0, y0), (x0, y1), (x1, y1), (x1, y0), and the four colors follow the same
	// order.
	const float expect[4][4] = { { 1, 2, 0.25f, 0.5f }, { 1, 4, 0.25f, 1.0f }, { 3, 4, 0.75f, 1.0f }, { 3, 2, 0.75f, 0.5f } };
	for(int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(b.vertex[i].xyz[0], expect[i][0]);
		EXPECT_FLOAT_EQ(b.vertex[i].xyz[1], expect[i][1]);
		EXPECT_FLOAT_EQ(b.vertex[i].texcoord[0], expect[i][2]);
		EXPECT_FLOAT_EQ(b.vertex[i].texcoord[1], expect[i][3]);
		EXPECT_FLOAT_EQ(b.vertex[i].texcoord[3], 1.0f);
	}
	EXPECT_EQ(b.vertex[0].color[0], 255);
	EXPECT_EQ(b.vertex[1].color[1], 255);
	EXPECT_EQ(b.vertex[2].color[2], 255);
	EXPECT_EQ(b.vertex[3].color[3], 0);
	// the second form keeps texture coordinates 0
	EXPECT_FLOAT_EQ(b.vertex[6].texcoord[0], 0.0f);
	// Vertex 6 is the third corner of the second quad, 4 + 2, at (1, 1).
	EXPECT_FLOAT_EQ(b.vertex[6].xyz[0], 1.0f);
}

TEST_F(GuiDrawTest, PolylineJoinsAcrossSegments) {
	TestGui gui;
	vec4 c(1, 1, 1, 1);
	gui.render_line_begin();
	gui.render_line(0.0f, 0.0f, c);
	gui.render_line(1.0f, 0.0f, c);
	gui.render_line(vec2(1.0f, 1.0f), c);
	gui.render_line_end();
	ASSERT_EQ(ffp->batches.size(), 1u);
	EXPECT_TRUE(ffp->batches[0].lines);
	// The middle point is stored once and used by both segments.
	EXPECT_EQ(ffp->batches[0].indices, (std::vector<unsigned short>{ 0, 1, 1, 2 }));
	
	gui.render_line_begin();
	gui.render_line(0.0f, 0.0f, c);
	// The two-point form does not join the point before it, so vertex 0 stays unused.
	gui.render_line(vec2(5, 5), c, vec2(6, 6), c);
	gui.render_line(7.0f, 7.0f, c);
	gui.render_line_end();
	ASSERT_EQ(ffp->batches.size(), 2u);
	// the separate segment is 1-2, the next point joins it at 2
	EXPECT_EQ(ffp->batches[1].indices, (std::vector<unsigned short>{ 1, 2, 2, 3 }));
	EXPECT_FLOAT_EQ(ffp->batches[1].vertex[3].xyz[0], 7.0f);
}

TEST_F(GuiDrawTest, MaterialTakesTransforms) {
	TestGui gui;
	RecordingMaterial material;
	gui.setMaterial(&material);
	ffp->transforms.clear();
	gui.push_matrix();
	gui.mul_translate_matrix(3.0f, 4.0f);
	gui.pop_matrix();
	EXPECT_TRUE(ffp->transforms.empty());
	// The translation and the pop send one transform each; the push changes nothing and sends
	// none.
	EXPECT_EQ(material.calls, (std::vector<std::string>{ "transform", "transform" }));
	
	// render brackets with enable and disable even when nothing is drawn
	material.calls.clear();
	logOf([&] { gui.render(0, 0, 0, 0); });
	// Only the first two calls and the last are fixed; what comes between them may vary.
	ASSERT_GE(material.calls.size(), 3u);
	EXPECT_EQ(material.calls.front(), "enable");
	EXPECT_EQ(material.calls[1], "transform");
	EXPECT_EQ(material.calls.back(), "disable");
}

} // namespace
