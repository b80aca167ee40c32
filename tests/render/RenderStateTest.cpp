// The back-end-independent state cache: reset values, frame bookkeeping,
// shader forwarding and how a material becomes texture bindings for a pass.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "render/RenderState.h"
#include "render/Shader.h"
#include "render/null/NULLTexture.h"

#include "common/LogCapture.h"
#include "render/RenderRootUtil.h"
#include "render/RenderTestUtil.h"

namespace {

using test_common::logOf;
using render_test::contains;

// Used with brace lists in the order type, stage, unit, texture. A unit of -1 asks for the one
// after the unit used last.
typedef RenderStateMaterialHooks::Slot Slot;
// Stage, unit and texture of one setTexture call. The texture may be null, which records an
// unbind.
typedef std::tuple<int, int, Texture *> Bind;

// keeps the cache like a device back end would and records every texture bind
class RenderStateRecordingState : public RenderState {
	public:
		std::vector<Bind> binds;
		
		// Forwards to the shared reset of the base class, so the public call and clear_states()
		// give the same cached values.
		void clearStates() override { clear_states(); }
		void clearTextures() override { }
		void clearBuffer(int, const float *, float, int) override { }
		void flushStates() override { }
		void flushRender() override { }
		void setViewport(int, int, int, int) override { }
		// The rectangle is dropped and just the flag is kept, since that is what getScissorTest()
		// reports.
		void setScissorTest(float, float, float, float) override { scissor_test = 1; }
		// The cache holds its codes as signed char, so the setters here narrow their int. Values
		// from -128 to 127 survive the round trip.
		void setBufferMask(int mask) override { buffer_mask = (signed char)mask; }
		void setDepthFunc(int func) override { depth_func = (signed char)func; }
		void setBlendFunc(int src, int dest) override { blend_src_func = (signed char)src; blend_dest_func = (signed char)dest; }
		void setAlphaFunc(int func) override { alpha_func = (signed char)func; }
		void setPolygonFront(int front) override { polygon_front = (signed char)front; }
		void setPolygonCull(int cull) override { polygon_cull = (signed char)cull; }
		void setPolygonFill(int fill) override { polygon_fill = (signed char)fill; }
		void setPolygonOffset(float bias, float slope, Texture *) override { polygon_bias = bias; polygon_slope = slope; }
		void setShader(Shader *s) override { shader = s; }
		// Does both jobs of a back end: the log shows what was bound and in which order, and the
		// table entry is what getTexture() later returns. Without the second line the lookups in
		// the tests would see stale textures.
		void setTexture(int stage, int unit, Texture *texture) override {
			binds.push_back(Bind(stage, unit, texture));
			textures[stage][unit] = texture;
		}
		void setTextureClipmap(int, int, TextureClipmap *) override { }
		int getWidth() override { return 0; }
		int getHeight() override { return 0; }
		
		// the binds of one stage, in order
		std::vector<Bind> bindsOf(int stage) const {
			std::vector<Bind> ret;
			// Keeps the order of the calls, so a test can compare the n-th bind of a stage with
			// unit n.
			for(const Bind &b : binds) if(std::get<0>(b) == stage) ret.push_back(b);
			return ret;
		}
};

// a material as the hooks see it: its update count and its textures per pass
struct FakeMaterial {
	int updates = 0;
	// Stays at -1 until the textures hook runs, so it also shows whether textures were requested
	// at all.
	int last_pass = -1;
	std::vector<Slot> slots;
	// The result is a FakeMaterial under another pointer type. It may be stored, compared and
	// handed to the hooks, which cast it back, but nothing may use it as a real Material.
	Material *ptr() { return reinterpret_cast<Material *>(this); }
};

void updateHook(Material *m) { reinterpret_cast<FakeMaterial *>(m)->updates++; }
// Notes the pass and appends the prepared slots in their order. That order matters, because a slot
// with unit -1 takes its place from the slot before it.
void texturesHook(Material *m, int pass, Vector<Slot> &slots) {
	FakeMaterial *fake = reinterpret_cast<FakeMaterial *>(m);
	fake->last_pass = pass;
	for(const Slot &s : fake->slots) slots.append(s);
}

class RenderStateMaterial : public testing::Test {
	protected:
		void SetUp() override {
			// Field order is update first, then textures. The hooks are set through a static
			// function and so apply to each RenderState, not just to the one in this fixture.
			RenderStateMaterialHooks hooks = { updateHook, texturesHook };
			RenderState::setMaterialHooks(&hooks);
		}
		// Hooks outlive a test unless they are removed, and the plain tests in this suite expect a
		// material to be cached with no hook called.
		void TearDown() override { RenderState::setMaterialHooks(nullptr); }
		
		RenderStateRecordingState state;
		// The textures are told apart by address alone, so tex[i] serves as a distinct mark for
		// slot i.
		NULLTexture tex[8];
		
		// The usual case, a texture the material supplies itself. The last argument is an index
		// into tex, not a unit.
		Slot image(int stage, int unit, int i) { return Slot{ RENDER_MATERIAL_TEXTURE_IMAGE, stage, unit, &tex[i] }; }
		Slot kind(int type, int stage, int unit, Texture *t = nullptr) { return Slot{ type, stage, unit, t }; }
};

// A new state must already hold the values that clear_states() restores, without any call to it.
// All of them are zero or null except the buffer mask, which starts at 63.
TEST(RenderStateTest, ConstructedAtTheResetValues) {
	RenderStateRecordingState state;
	EXPECT_EQ(state.getScissorTest(), 0);
	EXPECT_EQ(state.getBufferMask(), 63);
	EXPECT_EQ(state.getDepthFunc(), 0);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
	EXPECT_EQ(state.getAlphaFunc(), 0);
	EXPECT_EQ(state.getPolygonFront(), 0);
	EXPECT_EQ(state.getPolygonCull(), 0);
	EXPECT_EQ(state.getPolygonFill(), 0);
	EXPECT_EQ(state.getPolygonBias(), 0.0f);
	EXPECT_EQ(state.getPolygonSlope(), 0.0f);
	EXPECT_EQ(state.getShader(), nullptr);
	EXPECT_EQ(state.getMaterial(), nullptr);
	EXPECT_EQ(state.getDeferredColorTexture(), nullptr);
	EXPECT_EQ(state.getDeferredDepthTexture(), nullptr);
	EXPECT_EQ(state.getDeferredLightTexture(), nullptr);
	for(int s = 0; s < RenderState::NUM_STAGES; s++)
		for(int u = 0; u < RenderState::NUM_UNITS; u++) EXPECT_EQ(state.getTexture(s, u), nullptr);
}

TEST(RenderStateTest, ClearStatesKeepsWindingAndDeferredTextures) {
	RenderStateRecordingState state;
	NULLTexture color, depth, light, bound;
	// No hooks are installed in this test, so the shader and the material only need some non-null
	// address, and nothing reads what lies behind it.
	int dummy = 0;
	// Each value set from here on differs from its reset value, so a field the reset forgot would
	// show up in the checks that follow.
	state.setScissorTest(0.0f, 0.0f, 0.5f, 0.5f);
	state.setBufferMask(15);
	state.setDepthFunc(RENDER_DEPTH_LEQUAL);
	state.setBlendFunc(RENDER_BLEND_SRC_ALPHA, RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
	state.setAlphaFunc(1);
	state.setPolygonFront(1);
	state.setPolygonCull(2);
	state.setPolygonFill(1);
	state.setPolygonOffset(1.0f, 2.0f, nullptr);
	state.setShader(reinterpret_cast<Shader *>(&dummy));
	state.setMaterial(reinterpret_cast<Material *>(&dummy));
	state.setDeferredColorTexture(&color);
	state.setDeferredDepthTexture(&depth);
	state.setDeferredLightTexture(&light);
	// The last slot of the table, six stages by sixteen units. A reset that stopped one stage or
	// one unit early would leave it bound.
	state.setTexture(5, 15, &bound);
	
	state.clear_states();
	EXPECT_EQ(state.getScissorTest(), 0);
	EXPECT_EQ(state.getBufferMask(), 63);
	EXPECT_EQ(state.getDepthFunc(), 0);
	EXPECT_EQ(state.getBlendSrcFunc(), 0);
	EXPECT_EQ(state.getBlendDestFunc(), 0);
	EXPECT_EQ(state.getAlphaFunc(), 0);
	EXPECT_EQ(state.getPolygonCull(), 0);
	EXPECT_EQ(state.getPolygonFill(), 0);
	EXPECT_EQ(state.getPolygonBias(), 0.0f);
	EXPECT_EQ(state.getPolygonSlope(), 0.0f);
	EXPECT_EQ(state.getShader(), nullptr);
	EXPECT_EQ(state.getMaterial(), nullptr);
	EXPECT_EQ(state.getTexture(5, 15), nullptr);
	// not part of the reset
	EXPECT_EQ(state.getPolygonFront(), 1);
	EXPECT_EQ(state.getDeferredColorTexture(), &color);
	EXPECT_EQ(state.getDeferredDepthTexture(), &depth);
	EXPECT_EQ(state.getDeferredLightTexture(), &light);
	
	// destroy forgets the cache the same way, without touching the device
	state.setDepthFunc(RENDER_DEPTH_LESS);
	state.setTexture(0, 0, &bound);
	// Empties the log first, so any bind found after destroy() could come from destroy() alone.
	// The texture has to vanish from the table without passing through setTexture().
	state.binds.clear();
	state.destroy();
	EXPECT_EQ(state.getDepthFunc(), 0);
	EXPECT_EQ(state.getTexture(0, 0), nullptr);
	EXPECT_TRUE(state.binds.empty());
}

TEST(RenderStateTest, FrameBoundariesForgetTheDeferredTextures) {
	// The first round checks beginFrame() and the second endFrame(), each with a new state. Both
	// have to drop the three deferred textures on their own.
	for(int end = 0; end < 2; end++) {
		RenderStateRecordingState state;
		NULLTexture color, depth, light;
		state.setDeferredColorTexture(&color);
		state.setDeferredDepthTexture(&depth);
		state.setDeferredLightTexture(&light);
		// An ordinary state value that must survive the frame boundary, which shows that the call
		// is not a full reset.
		state.setDepthFunc(RENDER_DEPTH_LESS);
		if(end) state.endFrame();
		else state.beginFrame();
		EXPECT_EQ(state.getDeferredColorTexture(), nullptr);
		EXPECT_EQ(state.getDeferredDepthTexture(), nullptr);
		EXPECT_EQ(state.getDeferredLightTexture(), nullptr);
		EXPECT_EQ(state.getDepthFunc(), RENDER_DEPTH_LESS);
	}
}

TEST(RenderStateTest, CodesReadBackSignExtended) {
	RenderStateRecordingState state;
	// Stored in a signed char, -1 comes back as -1. An unsigned store would return 255 instead.
	// The mask 63 fits either way and must not change.
	state.setDepthFunc(-1);
	EXPECT_EQ(state.getDepthFunc(), -1);
	state.setBufferMask(63);
	EXPECT_EQ(state.getBufferMask(), 63);
}

TEST(RenderStateTest, TextureTableLookupOutsideTheTableIsRefused) {
	RenderStateRecordingState state;
	// Each of the first four pairs breaks one limit by a single step, with 6 and 16 as the first
	// invalid stage and unit. The last pair breaks both.
	const int bad[][2] = { { -1, 0 }, { 6, 0 }, { 0, -1 }, { 0, 16 }, { 100, 100 } };
	for(const auto &b : bad) {
		// Starts as a non-null value, so the null checked below can only have come from the call.
		Texture *ret = reinterpret_cast<Texture *>(1);
		std::string log = logOf([&] { ret = state.getTexture(b[0], b[1]); });
		EXPECT_EQ(ret, nullptr);
		EXPECT_EQ(log, "RenderState::getTexture(): bad stage " + std::to_string(b[0]) + " or unit " + std::to_string(b[1]) + "\n");
	}
	EXPECT_FALSE(RenderState::isTextureSlot(6, 0));
	// Together with the line above this pins the border: stage 5 with unit 15 is the last valid
	// place, and stage 6 is already outside.
	EXPECT_TRUE(RenderState::isTextureSlot(5, 15));
}

// records what reaches the shader
class ForwardShader : public Shader {
	public:
		// One text per call with its name, index and sizes, so a check on back() covers both which
		// setter ran and what it was given.
		std::vector<std::string> calls;
		// Holds the values of the latest setter only. Ints and bools are turned into floats, so a
		// single vector serves every setter.
		std::vector<float> values;
		
		int compile() override { return 1; }
		void clear() override { }
		void destroy() override { }
		int findParameter(int) override { return -1; }
		int findParameter(const char *name) override { calls.push_back(std::string("find ") + name); return 7; }
		// The result depends on the slot, so slot 2 gives 10 and cannot be confused with the plain
		// lookup, which returns 7.
		int findParameter(const char *name, int slot) override { calls.push_back(std::string("find ") + name + "[" + std::to_string(slot) + "]"); return 8 + slot; }
		void setParameterBool(int index, int value) override { calls.push_back("bool " + std::to_string(index)); values.assign(1, (float)value); }
		void setParameterInt(int index, const int *v, int size) override {
			calls.push_back("int " + std::to_string(index) + " " + std::to_string(size));
			values.assign(v, v + size);
		}
		void setParameterFloat(int index, const float *v, int size) override {
			calls.push_back("float " + std::to_string(index) + " " + std::to_string(size));
			values.assign(v, v + size);
		}
		void setParameterFloatArray(int index, const float *v, int size, int num) override {
			calls.push_back("array " + std::to_string(index) + " " + std::to_string(size) + "x" + std::to_string(num));
			// The array is flat, so size times num floats are read. For two vectors of three that
			// is six values.
			values.assign(v, v + size * num);
		}
};

TEST(RenderStateTest, ShaderParametersGoToTheCurrentShader) {
	RenderStateRecordingState state;
	// A lookup without a shader answers -1, the same as an unknown parameter.
	EXPECT_EQ(state.findShaderParameter("color"), -1);
	EXPECT_EQ(state.findShaderParameter("bones", 2), -1);
	
	ForwardShader shader;
	state.setShader(&shader);
	EXPECT_EQ(state.findShaderParameter("color"), 7);
	EXPECT_EQ(state.findShaderParameter("bones", 2), 10);
	
	// The four numbers have to arrive as one array with size 4, in order and under the unchanged
	// index 3.
	state.setShaderParameterFloat4(3, 1.0f, 2.0f, 3.0f, 4.0f);
	EXPECT_EQ(shader.calls.back(), "float 3 4");
	EXPECT_EQ(shader.values, (std::vector<float>{ 1.0f, 2.0f, 3.0f, 4.0f }));
	state.setShaderParameterInt2(5, 6, 7);
	EXPECT_EQ(shader.calls.back(), "int 5 2");
	EXPECT_EQ(shader.values, (std::vector<float>{ 6.0f, 7.0f }));
	state.setShaderParameterBool(1, 1);
	EXPECT_EQ(shader.calls.back(), "bool 1");
	const float m[6] = { 1, 2, 3, 4, 5, 6 };
	// Size comes before count here: two elements of three floats each, logged as 3x2.
	state.setShaderParameterFloatArray(2, m, 3, 2);
	EXPECT_EQ(shader.calls.back(), "array 2 3x2");
	EXPECT_EQ(shader.values.size(), 6u);
	
	// without a shader a setter is dropped with a message instead of a crash
	state.setShader(nullptr);
	// The shader object still exists after it has been unset, so its call count can show that the
	// setter did not reach it.
	size_t before = shader.calls.size();
	EXPECT_EQ(logOf([&] { state.setShaderParameterFloat1(0, 1.0f); }), "RenderState::setShaderParameterFloat1(): no shader is set\n");
	EXPECT_EQ(shader.calls.size(), before);
}

TEST_F(RenderStateMaterial, MaterialWithoutPassIsCachedAndUpdatedOnlyOnChange) {
	FakeMaterial a, b;
	// The material does have a texture. The log must stay empty all the same, because setting a
	// material without a pass binds nothing.
	a.slots.push_back(image(4, 0, 0));
	state.setMaterial(a.ptr());
	// The second call finds the same pointer in the cache and skips the update, which is why the
	// count below is 1 and not 2.
	state.setMaterial(a.ptr());
	EXPECT_EQ(state.getMaterial(), a.ptr());
	EXPECT_EQ(a.updates, 1);
	EXPECT_TRUE(state.binds.empty());
	state.setMaterial(b.ptr());
	EXPECT_EQ(b.updates, 1);
	state.setMaterial(nullptr);
	EXPECT_EQ(state.getMaterial(), nullptr);
	EXPECT_TRUE(state.binds.empty());
}

TEST_F(RenderStateMaterial, SameMaterialTwiceBindsBothTimes) {
	FakeMaterial m;
	// With no earlier slot in the stage, the first -1 lands on unit 0 and the next on unit 1.
	m.slots.push_back(image(4, -1, 0));
	m.slots.push_back(image(4, -1, 1));
	state.setMaterial(6, m.ptr());
	EXPECT_EQ(m.last_pass, 6);
	// Two textures cause sixteen binds, because the whole stage is written and the other fourteen
	// units are set to null.
	ASSERT_EQ(state.binds.size(), 16u);
	state.setMaterial(6, m.ptr());
	// A cached material saves the update but not the binding, so sixteen more binds are added
	// while the update count stays at 1.
	EXPECT_EQ(state.binds.size(), 32u);
	EXPECT_EQ(m.updates, 1);
	EXPECT_EQ(state.getTexture(4, 0), &tex[0]);
	EXPECT_EQ(state.getTexture(4, 1), &tex[1]);
	
	// a null material drops the cached one and leaves the bindings
	state.binds.clear();
	// Null is a valid argument with a pass too. It empties the material cache, yet no unit is
	// unbound, and a second null changes nothing.
	state.setMaterial(6, nullptr);
	EXPECT_EQ(state.getMaterial(), nullptr);
	EXPECT_TRUE(state.binds.empty());
	EXPECT_EQ(state.getTexture(4, 0), &tex[0]);
	state.setMaterial(6, nullptr);
	EXPECT_TRUE(state.binds.empty());
}

TEST_F(RenderStateMaterial, RunningUnitFollowsExplicitUnitsAndSkippedTextures) {
	FakeMaterial m;
	m.slots.push_back(image(4, 3, 0));									// unit 3
	m.slots.push_back(image(4, -1, 1));									// unit 4
	m.slots.push_back(kind(RENDER_MATERIAL_TEXTURE_PROCEDURAL, 4, -1));	// unit 5, nothing bound
	m.slots.push_back(kind(RENDER_MATERIAL_TEXTURE_LIGHT_IMAGE, 4, -1));	// unit 6, material has none
	m.slots.push_back(image(4, -1, 2));									// unit 7
	m.slots.push_back(image(0, 1, 3));									// vertex stage, unit 1
	// The counter moves on for each slot even if the slot binds nothing: 3, 4, then 5 and 6 left
	// empty, then 7. Were it to skip empty slots, the third image would land on unit 5 and the
	// shader would sample the wrong texture.
	state.setMaterial(8, m.ptr());
	
	// The expected stage, null by default. Units 5 and 6 stay null, as do those that no slot
	// mentions.
	std::vector<Texture *> fragment(16, nullptr);
	fragment[3] = &tex[0];
	fragment[4] = &tex[1];
	fragment[7] = &tex[2];
	std::vector<Bind> binds = state.bindsOf(4);
	ASSERT_EQ(binds.size(), 16u);
	for(int u = 0; u < 16; u++) {
		EXPECT_EQ(std::get<1>(binds[u]), u);
		EXPECT_EQ(std::get<2>(binds[u]), fragment[u]) << "unit " << u;
	}
	// the stages are bound in stage order
	EXPECT_EQ(std::get<0>(state.binds.front()), 0);
	EXPECT_EQ(state.getTexture(0, 1), &tex[3]);
	// One texture on unit 1 is enough to make the vertex stage a used one, and it is then written
	// in full as well.
	EXPECT_EQ(state.bindsOf(0).size(), 16u);
}

TEST_F(RenderStateMaterial, UnusedStagesKeepTheirTextures) {
	NULLTexture old_vertex, old_fragment;
	// Both textures are bound before the material, one in a stage it does not use and one in a
	// unit it leaves free. The first must stay and the second must go.
	state.setTexture(0, 2, &old_vertex);
	state.setTexture(4, 9, &old_fragment);
	state.binds.clear();
	
	FakeMaterial m;
	m.slots.push_back(image(4, 0, 0));
	state.setMaterial(1, m.ptr());
	// Sixteen and not thirty-two or more: only stage 4 has a slot, so only its units are written.
	EXPECT_EQ(state.binds.size(), 16u);
	EXPECT_EQ(state.bindsOf(4).size(), 16u);
	EXPECT_EQ(state.getTexture(0, 2), &old_vertex);
	// inside a used stage every unit the material leaves free is unbound
	EXPECT_EQ(state.getTexture(4, 9), nullptr);
	EXPECT_EQ(state.getTexture(4, 0), &tex[0]);
}

TEST_F(RenderStateMaterial, DeferredTexturesComeFromTheCacheWithFallbacks) {
	struct Case {
		const char *name;
		int type;
		bool color, depth, light;
		// An index into the expected array below, so the table rows need no texture pointers.
		int expect;	// 0 none, 1 colour, 2 depth, 3 light
	};
	const Case cases[] = {
		{ "colour", RENDER_MATERIAL_TEXTURE_DEFERRED_COLOR, true, true, true, 1 },
		{ "colour unset", RENDER_MATERIAL_TEXTURE_DEFERRED_COLOR, false, true, true, 0 },
		{ "depth", RENDER_MATERIAL_TEXTURE_DEFERRED_DEPTH, true, true, false, 2 },
		{ "depth unset takes colour", RENDER_MATERIAL_TEXTURE_DEFERRED_DEPTH, true, false, false, 1 },
		{ "light", RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT, true, true, true, 3 },
		// the black fallback needs a renderer root (below)
		{ "light unset without a root", RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT, true, true, false, 0 },
	};
	NULLTexture color, depth, light, fallback;
	Texture *expected[] = { nullptr, &color, &depth, &light };
	for(const Case &c : cases) {
		// A new state for each row, so a deferred texture set in one case cannot satisfy the next.
		RenderStateRecordingState s;
		s.setDeferredColorTexture(c.color ? &color : nullptr);
		s.setDeferredDepthTexture(c.depth ? &depth : nullptr);
		s.setDeferredLightTexture(c.light ? &light : nullptr);
		FakeMaterial m;
		// The slot carries a texture of its own, which must be ignored for the deferred kinds.
		// None of the expected results is this one.
		m.slots.push_back(kind(c.type, 4, 2, &fallback));
		// Takes unit 3 in each row, including those where the deferred slot on unit 2 ended up
		// with nothing bound.
		m.slots.push_back(image(4, -1, 0));
		s.setMaterial(1, m.ptr());
		EXPECT_EQ(s.getTexture(4, 2), expected[c.expect]) << c.name;
		EXPECT_EQ(s.getTexture(4, 3), &tex[0]) << c.name;
	}
}

TEST_F(RenderStateMaterial, PlacesOutsideTheTableAreDroppedWithAMessage) {
	FakeMaterial m;
	m.slots.push_back(image(4, 15, 0));	// last unit
	// The counter goes from 15 to 16, which is no unit. The slot is reported and dropped, it does
	// not wrap round to unit 0.
	m.slots.push_back(image(4, -1, 1));	// carried past it
	m.slots.push_back(image(7, 0, 2));	// no such stage
	// A valid slot after two bad ones. It must still be bound, so a bad place ends neither the
	// loop nor the call.
	m.slots.push_back(image(4, 0, 3));
	std::string log = logOf([&] { state.setMaterial(1, m.ptr()); });
	EXPECT_EQ(log,
		"RenderState::setMaterial(): bad stage 4 or unit 16\n"
		"RenderState::setMaterial(): bad stage 7 or unit 0\n");
	EXPECT_EQ(state.getTexture(4, 15), &tex[0]);
	EXPECT_EQ(state.getTexture(4, 0), &tex[3]);
	// The slot for stage 7 adds no binds, so the sixteen writes of stage 4 are all there is.
	EXPECT_EQ(state.binds.size(), 16u);
}

// the renderer's own kinds and the black fallbacks come from the root
class RenderStateMaterialRoot : public render_root_test::RenderRootTest {
	protected:
		void SetUp() override {
			// The base creates the renderer that the lines below use, so it has to run first.
			RenderRootTest::SetUp();
			RenderStateMaterialHooks hooks = { updateHook, texturesHook };
			RenderState::setMaterialHooks(&hooks);
			render_shaders.set(RENDER_QUALITY_HIGH);
			render->beginFrame();
		}
		void TearDown() override {
			// The hooks are removed before the renderer goes, in the reverse order of SetUp.
			RenderState::setMaterialHooks(nullptr);
			RenderRootTest::TearDown();
		}
};

TEST_F(RenderStateMaterialRoot, EachKindBindsItsTexture) {
	NULLTexture given, color, light;
	struct Case {
		const char *name;
		int type;
		Texture *slot;		// what the material hands in
		Texture *expect;
	};
	// The root's textures are looked up once, while this table is built. Each row then compares
	// the bound pointer with the one found here.
	const Case cases[] = {
		{ "image", RENDER_MATERIAL_TEXTURE_IMAGE, &given, &given },
		{ "environment", RENDER_MATERIAL_TEXTURE_ENVIRONMENT, nullptr, render->getEnvironmentTexture() },
		{ "light image", RENDER_MATERIAL_TEXTURE_LIGHT_IMAGE, &given, &given },
		{ "light colour", RENDER_MATERIAL_TEXTURE_LIGHT_COLOR, &given, &given },
		{ "light depth", RENDER_MATERIAL_TEXTURE_LIGHT_DEPTH, &given, &given },
		{ "light noise", RENDER_MATERIAL_TEXTURE_LIGHT_NOISE, nullptr, render->getLightNoiseTexture() },
		{ "light vcube", RENDER_MATERIAL_TEXTURE_LIGHT_VCUBE, nullptr, render->getLightVCubeTexture() },
		{ "deferred light unset", RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT, nullptr, render->getBlack2DTexture() },
		{ "reflection 2D", RENDER_MATERIAL_TEXTURE_REFLECTION_2D, &given, &given },
		{ "reflection 2D missing", RENDER_MATERIAL_TEXTURE_REFLECTION_2D, nullptr, render->getBlack2DTexture() },
		{ "reflection cube", RENDER_MATERIAL_TEXTURE_REFLECTION_CUBE, &given, &given },
		{ "reflection cube missing", RENDER_MATERIAL_TEXTURE_REFLECTION_CUBE, nullptr, render->getBlackCubeTexture() },
		{ "procedural", RENDER_MATERIAL_TEXTURE_PROCEDURAL, &given, nullptr },
	};
	for(const Case &c : cases) {
		// If the root returned null for a row, binding nothing would match it and the row would
		// pass without testing anything. The procedural kind is left out, since null is the right
		// answer there even though a texture is handed in.
		if(c.expect == nullptr && c.type != RENDER_MATERIAL_TEXTURE_PROCEDURAL) ADD_FAILURE() << c.name << ": the root made no texture";
		RenderStateRecordingState s;
		// Only the colour texture is cached, so the row for the unset deferred light also shows
		// that colour does not take its place and black is used.
		s.setDeferredColorTexture(&color);
		FakeMaterial m;
		m.slots.push_back(Slot{ c.type, 4, 5, c.slot });
		s.setMaterial(4, m.ptr());
		EXPECT_EQ(s.getTexture(4, 5), c.expect) << c.name;
	}
	// a cached deferred light texture wins over the fallback
	RenderStateRecordingState s;
	s.setDeferredLightTexture(&light);
	FakeMaterial m;
	m.slots.push_back(Slot{ RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT, 4, 0, nullptr });
	s.setMaterial(9, m.ptr());
	EXPECT_EQ(s.getTexture(4, 0), &light);
	// the shared textures are the root's, not new ones per bind
	EXPECT_EQ(render->getEnvironmentTexture(), cases[1].expect);
}

TEST(RenderStateTest, MaterialWithoutHooksIsOnlyCached) {
	// Removes the hooks explicitly, so the result does not depend on which tests ran before.
	RenderState::setMaterialHooks(nullptr);
	RenderStateRecordingState state;
	FakeMaterial m;
	// The slot is there to show that it is not read: without hooks the state has no way to ask for
	// it, so the log and the update count both stay empty.
	m.slots.push_back(Slot{ RENDER_MATERIAL_TEXTURE_IMAGE, 4, 0, nullptr });
	state.setMaterial(1, m.ptr());
	EXPECT_EQ(state.getMaterial(), m.ptr());
	EXPECT_EQ(m.updates, 0);
	EXPECT_TRUE(state.binds.empty());
}

} // namespace
