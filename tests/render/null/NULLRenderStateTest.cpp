// The do-nothing back end's state cache records what it is told, with the
// same skipping rules a device back end follows.

#include <gtest/gtest.h>

#include <string>

#include "render/TextureClipmap.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLRenderState.h"
#include "render/null/NULLTexture.h"

#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"

namespace {

using test_common::logOf;

// Sets values on a NULLRenderState and reads them back, to fix when a value is stored, altered,
// skipped or refused. Each test makes its own state, but the viewport lives in the static NULLExt
// record and outlasts it. Two local subclasses help: one counts the calls clearTextures() makes to
// the virtual setTexture(), the other is a clip-map with ready-made level textures. Refused
// texture places are judged by the captured log and by the slots staying empty.
TEST(NULLRenderStateTest, ScissorIsOffOnlyForTheWholeTarget) {
	struct Case { float x, y, w, h; int on; };
	// Nearly whole counts as whole: an origin of 1e-7 and a width of 0.9999995 leave the test off,
	// while 0.001 or 0.99 turns it on. The last row reaches from -1 to 1 and so still covers the
	// target.
	const Case cases[] = {
		{ 0.0f, 0.0f, 1.0f, 1.0f, 0 },
		{ 0.0f, 0.0f, 0.5f, 1.0f, 1 },
		{ 1e-7f, 1e-7f, 0.9999995f, 1.5f, 0 },
		{ 0.001f, 0.0f, 1.0f, 1.0f, 1 },
		{ 0.0f, 0.0f, 1.0f, 0.99f, 1 },
		{ -1.0f, -1.0f, 2.0f, 2.0f, 0 },
	};
	NULLRenderState state;
	for(const Case &c : cases) {
		// A half-size rectangle turns the test on first, so a 0 read below comes from the case
		// itself and not from a fresh state.
		state.setScissorTest(0.0f, 0.0f, 0.5f, 0.5f);
		state.setScissorTest(c.x, c.y, c.w, c.h);
		EXPECT_EQ(state.getScissorTest(), c.on) << c.x << " " << c.y << " " << c.w << " " << c.h;
	}
}

TEST(NULLRenderStateTest, BlendPairIsOffUnlessBothFactorsAreSet) {
	NULLRenderState state;
	state.setBlendFunc(RENDER_BLEND_SRC_ALPHA, RENDER_BLEND_NONE);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
	state.setBlendFunc(0, 0);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
	
	// A full pair goes in before the next half pair, which must then clear recorded factors and
	// not just leave zeros alone.
	state.setBlendFunc(RENDER_BLEND_ONE, RENDER_BLEND_ONE_MINUS_SRC1_ALPHA);
	EXPECT_EQ(state.getBlendSrcFunc(), RENDER_BLEND_ONE);
	EXPECT_EQ(state.getBlendDestFunc(), RENDER_BLEND_ONE_MINUS_SRC1_ALPHA);
	state.setBlendFunc(RENDER_BLEND_NONE, RENDER_BLEND_ONE);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
}

TEST(NULLRenderStateTest, PolygonFrontTwoFlipsTheWinding) {
	for(int first = 0; first < 2; first++) {
		NULLRenderState state;
		state.setPolygonFront(first);
		// Invert is relative to the recorded winding: 0 becomes 1 and 1 becomes 0, so a second
		// invert gives back the start.
		state.setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
		EXPECT_EQ(state.getPolygonFront(), 1 - first);
		state.setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
		EXPECT_EQ(state.getPolygonFront(), first);
	}
}

TEST(NULLRenderStateTest, PolygonOffsetIgnoresChangesBelowTheTolerance) {
	NULLRenderState state;
	state.setPolygonOffset(1.0f, 2.0f, nullptr);
	EXPECT_EQ(state.getPolygonBias(), 1.0f);
	EXPECT_EQ(state.getPolygonSlope(), 2.0f);
	state.setPolygonOffset(1.0f + 1e-7f * 0.5f, 2.0f, nullptr);
	state.setPolygonOffset(0.0f + 1e-7f, 0.0f, nullptr);	// far from the recorded pair
	EXPECT_FLOAT_EQ(state.getPolygonBias(), 1e-7f);
	// The recorded pair is (1e-7, 0), so the changes are 4e-7 and 3e-7. The whole call is dropped
	// and the slope stays 0.
	state.setPolygonOffset(5e-7f, 3e-7f, nullptr);	// both within 1e-6
	EXPECT_FLOAT_EQ(state.getPolygonBias(), 1e-7f);
	EXPECT_EQ(state.getPolygonSlope(), 0.0f);
	state.setPolygonOffset(1e-7f, 2e-6f, nullptr);	// the slope alone is enough
	EXPECT_FLOAT_EQ(state.getPolygonSlope(), 2e-6f);
}

TEST(NULLRenderStateTest, SettersRecordTheirValues) {
	NULLRenderState state;
	int dummy = 0;
	// The address of an int serves as a shader, which works only while the state keeps the pointer
	// and doesn't look behind it.
	Shader *shader = reinterpret_cast<Shader *>(&dummy);
	state.setBufferMask(RENDER_BUFFER_COLOR_DEPTH);
	state.setDepthFunc(RENDER_DEPTH_GEQUAL);
	state.setAlphaFunc(1);
	state.setPolygonCull(RENDER_POLYGON_CULL_FRONT);
	state.setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
	state.setShader(shader);
	EXPECT_EQ(state.getBufferMask(), 31);
	EXPECT_EQ(state.getDepthFunc(), RENDER_DEPTH_GEQUAL);
	EXPECT_EQ(state.getAlphaFunc(), 1);
	EXPECT_EQ(state.getPolygonCull(), RENDER_POLYGON_CULL_FRONT);
	EXPECT_EQ(state.getPolygonFill(), RENDER_POLYGON_FILL_WIREFRAME);
	EXPECT_EQ(state.getShader(), shader);
	// the device calls do nothing and change nothing
	const float color[4] = { 1, 2, 3, 4 };
	state.clearBuffer(63, color, 1.0f, 0);
	state.clearBuffer(63, nullptr, 1.0f, 0);
	state.flushStates();
	state.flushRender();
	EXPECT_EQ(state.getBufferMask(), 31);
}

TEST(NULLRenderStateTest, ViewportGoesThroughTheDeviceRecord) {
	NULLRenderState state;
	state.setViewport(3, 4, 640, 480);
	int viewport[4];
	NULLExt::getViewport(viewport);
	EXPECT_EQ(viewport[0], 3);
	EXPECT_EQ(viewport[1], 4);
	EXPECT_EQ(state.getWidth(), 640);
	EXPECT_EQ(state.getHeight(), 480);
	// The record outlives this state, so the zeros go back for whichever test runs next.
	NULLExt::setViewport(0, 0, 0, 0);
}

TEST(NULLRenderStateTest, ClearStatesResetsEverythingButTheWinding) {
	NULLRenderState state;
	NULLTexture a, b, color;
	int dummy = 0;
	// Values that differ from the cleared ones go in first, so that each reset below can be seen.
	state.setScissorTest(0.25f, 0.0f, 0.5f, 1.0f);
	state.setBufferMask(0);
	state.setDepthFunc(RENDER_DEPTH_LESS);
	state.setBlendFunc(RENDER_BLEND_ONE, RENDER_BLEND_ONE);
	state.setAlphaFunc(1);
	state.setPolygonFront(RENDER_POLYGON_FRONT_CW);
	state.setPolygonCull(RENDER_POLYGON_CULL_BACK);
	state.setPolygonFill(RENDER_POLYGON_FILL_WIREFRAME);
	state.setPolygonOffset(2.0f, 4.0f, nullptr);
	state.setShader(reinterpret_cast<Shader *>(&dummy));
	state.setMaterial(reinterpret_cast<Material *>(&dummy));
	// The first and last slots of the table, to show that clearing reaches both ends.
	state.setTexture(0, 0, &a);
	state.setTexture(5, 15, &b);
	state.setDeferredColorTexture(&color);
	
	state.clearStates();
	EXPECT_EQ(state.getScissorTest(), 0);
	// Unlike the functions and factors around it, the mask resets to 63, its low six bits set,
	// even from the 0 given above.
	EXPECT_EQ(state.getBufferMask(), 63);
	EXPECT_EQ(state.getDepthFunc(), 0);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
	EXPECT_EQ(state.getAlphaFunc(), 0);
	EXPECT_EQ(state.getPolygonFront(), RENDER_POLYGON_FRONT_CW);
	EXPECT_EQ(state.getPolygonCull(), 0);
	EXPECT_EQ(state.getPolygonFill(), 0);
	EXPECT_EQ(state.getPolygonBias(), 0.0f);
	EXPECT_EQ(state.getPolygonSlope(), 0.0f);
	EXPECT_EQ(state.getShader(), nullptr);
	EXPECT_EQ(state.getMaterial(), nullptr);
	EXPECT_EQ(state.getTexture(0, 0), nullptr);
	EXPECT_EQ(state.getTexture(5, 15), nullptr);
	// The deferred color texture is kept apart from the stage and unit table and stays bound, as
	// the winding stays set.
	EXPECT_EQ(state.getDeferredColorTexture(), &color);
}

// counts the unbinds clearTextures sends through the slot
class NULLRenderStateCountingState : public NULLRenderState {
	public:
		int calls = 0;
		// Handing the call on is what empties the slot; without it the second clearTextures()
		// would find the same five units bound and count them again.
		void setTexture(int stage, int unit, Texture *texture) override {
			calls++;
			EXPECT_EQ(texture, nullptr);
			NULLRenderState::setTexture(stage, unit, texture);
		}
};

TEST(NULLRenderStateTest, ClearTexturesUnbindsEveryBoundUnit) {
	NULLRenderStateCountingState state;
	NULLTexture t;
	const int bound[][2] = { { 0, 0 }, { 1, 7 }, { 4, 15 }, { 5, 0 }, { 5, 15 } };
	// The qualified name goes past the override, so binding neither raises the count nor trips the
	// null check.
	for(const auto &b : bound) state.NULLRenderState::setTexture(b[0], b[1], &t);
	state.clearTextures();
	EXPECT_EQ(state.calls, 5);
	for(int s = 0; s < RenderState::NUM_STAGES; s++)
		for(int u = 0; u < RenderState::NUM_UNITS; u++) EXPECT_EQ(state.getTexture(s, u), nullptr);
	// Empty slots are skipped, so a second pass makes no calls and the count stays at 5.
	state.clearTextures();
	EXPECT_EQ(state.calls, 5);
}

TEST(NULLRenderStateTest, TexturePlacesOutsideTheTableAreRefused) {
	NULLRenderState state;
	NULLTexture t;
	// Stages run from 0 to 5 and units from 0 to 15; these are one step past each edge and one
	// stage far out.
	const int bad[][2] = { { -1, 0 }, { 6, 0 }, { 0, -1 }, { 0, 16 }, { 1000000, 3 } };
	for(const auto &b : bad) {
		std::string log = logOf([&] { state.setTexture(b[0], b[1], &t); });
		EXPECT_EQ(log, "NULLRenderState::setTexture(): bad stage " + std::to_string(b[0]) + " or unit " + std::to_string(b[1]) + "\n");
	}
	// The whole table is checked because a refused place could land elsewhere: in a flat table
	// with 16 units a row, stage 0 unit 16 is stage 1 unit 0.
	for(int s = 0; s < RenderState::NUM_STAGES; s++)
		for(int u = 0; u < RenderState::NUM_UNITS; u++) EXPECT_EQ(state.getTexture(s, u), nullptr);
}

// a clip-map with one fake texture per level
class LevelClipmap : public TextureClipmap {
	public:
		NULLTexture levels[16];
		// Cleared here because the levels are destroyed right after this body, before the base
		// destructor runs.
		~LevelClipmap() override { TextureClipmap::clear(); }
	protected:
		void create_textures() override { }
		Texture *get_texture(int level) const override {
			return (level >= 0 && level < 16) ? const_cast<NULLTexture *>(&levels[level]) : nullptr;
		}
};

TEST(NULLRenderStateTest, ClipmapTexturesGoToConsecutiveUnits) {
	LevelClipmap clipmap;
	ASSERT_EQ(clipmap.create(1024, 1024, 256, TEXTURE_CLIPMAP_FORMAT_R8, 0), 1);
	int num = clipmap.getNumTextures();
	// The count is worked out by create(), and at least two textures are needed to see that units
	// are consecutive.
	ASSERT_GE(num, 2);
	
	NULLRenderState state;
	NULLTexture before;
	state.setTexture(4, 2, &before);
	state.setTextureClipmap(4, 3, &clipmap);
	EXPECT_EQ(state.getTexture(4, 2), &before);
	for(int i = 0; i < num; i++) EXPECT_EQ(state.getTexture(4, 3 + i), clipmap.getTexture(i)) << i;
	EXPECT_EQ(state.getTexture(4, 3 + num), nullptr);
	
	// the last units still fit; one further would not, and nothing is bound then
	NULLRenderState last;
	// With 3 textures, starting at 13 fills units 13, 14 and 15. Starting at 14 would need unit
	// 16, so the call below is refused before the first bind.
	last.setTextureClipmap(0, 16 - num, &clipmap);
	EXPECT_EQ(last.getTexture(0, 15), clipmap.getTexture(num - 1));
	NULLRenderState over;
	std::string log = logOf([&] { over.setTextureClipmap(0, 17 - num, &clipmap); });
	EXPECT_TRUE(render_test::contains(log, "NULLRenderState::setTextureClipmap(): bad stage 0 or units"));
	for(int u = 0; u < RenderState::NUM_UNITS; u++) EXPECT_EQ(over.getTexture(0, u), nullptr);
	EXPECT_FALSE(logOf([&] { over.setTextureClipmap(6, 0, &clipmap); }).empty());
	EXPECT_FALSE(logOf([&] { over.setTextureClipmap(0, 0, nullptr); }).empty());
}

} // namespace
