// The abstract render target: description, type names and what its flag
// word asks for.

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "render/Texture.h"
#include "render/TextureRender.h"

#include "common/LogCapture.h"

namespace {

using test_common::logOf;

// a target whose description the test sets directly
class DescTextureRender : public TextureRender {
	public:
		// Sets only the type and flags; the size and layer count keep whatever the constructor or
		// the last clear() left.
		void describe(int type_, int flags_) {
			type = type_;
			flags = flags_;
		}
		int create2D(int, int, int) override { return 0; }
		int create3D(int, int, int, int) override { return 0; }
		int createCube(int, int, int) override { return 0; }
		int create2DArray(int, int, int, int) override { return 0; }
		// Forwards to the base class reset, so the tests can check it without a real back end.
		void clear() override { clear_description(); }
		void destroy() override { }
		void setColorTexture(int, Texture *) override { }
		Texture *getColorTexture(int) const override { return nullptr; }
		void setDepthTexture(Texture *) override { }
		Texture *getDepthTexture() const override { return nullptr; }
		void setLayer(int) override { }
		int getLayer() const override { return 0; }
		int isEnabled() const override { return 0; }
		int isCompleted() const override { return 0; }
		void enable() override { }
		void disable() override { }
		void flush() override { }
};

} // namespace

TEST(TextureRenderTest, NewAndClearedTargetHasTheDefaultDescription) {
	DescTextureRender target;
	// The first pass sees the state left by the constructor, the second the state left by clear(),
	// and both must match.
	for(int pass = 0; pass < 2; pass++) {
		EXPECT_EQ(target.getType(), TEXTURE_2D);
		EXPECT_EQ(target.getFlags(), 0);
		EXPECT_EQ(target.getWidth(), 1);
		EXPECT_EQ(target.getHeight(), 1);
		EXPECT_EQ(target.getDepth(), 1);
		EXPECT_EQ(target.getNumLayers(), 1);
		EXPECT_EQ(target.getMultisample(), 0);
		EXPECT_EQ(target.getMemoryUsage(), 0);
		// Dirties the type and the sample count (0x1000 asks for 4 samples), so the second pass
		// fails unless clear() resets both.
		target.describe(TEXTURE_CUBE, 0x4000 | 0x1000);
		target.clear();
	}
}

TEST(TextureRenderTest, TypeNames) {
	DescTextureRender target;
	// The index is the type code, so the order here must follow codes 0 to 3.
	const char *const names[] = { "2D", "3D", "Cube", "2D_Array" };
	for(int type = 0; type < 4; type++) {
		target.describe(type, 0);
		// Capturing the log around the call also proves that a known type reports nothing.
		std::string log = logOf([&] { EXPECT_STREQ(target.getTypeName(), names[type]); });
		EXPECT_EQ(log, "") << type;
	}
	// 4 is the first code past the table and -1 the last before it. The result must be an empty
	// string, not null, because EXPECT_STREQ tells the two apart.
	for(int type : { 7, -1, 4 }) {
		target.describe(type, 0);
		std::string log = logOf([&] { EXPECT_STREQ(target.getTypeName(), ""); });
		// The newline closes the number, so a longer code with the same leading digits cannot
		// match.
		EXPECT_NE(log.find("TextureRender::getTypeName(): unknown texture render type " + std::to_string(type) + "\n"), std::string::npos) << log;
	}
}

TEST(TextureRenderTest, MultisampleTakesTheFirstBitSet) {
	struct Case { int flags, samples; };
	// The lowest sample bit wins: 0x3800 holds 0x800, 0x1000 and 0x2000 and gives 2, while 0x3000
	// lacks 0x800 and gives 4. 0x100000 means 2 samples in a Texture flag word but nothing here.
	const Case cases[] = {
		{ 0, 0 }, { 0x800, 2 }, { 0x1000, 4 }, { 0x2000, 8 },
		{ 0x3800, 2 }, { 0x3000, 4 }, { 0x4000 | 0x2, 0 }, { 0x100000, 0 },
	};
	DescTextureRender target;
	for(const Case &c : cases) {
		EXPECT_EQ(TextureRender::getMultisample(c.flags), c.samples) << std::hex << c.flags;
		target.describe(TEXTURE_2D, c.flags);
		EXPECT_EQ(target.getMultisample(), c.samples) << std::hex << c.flags;
	}
}

TEST(TextureRenderTest, ColorAndDepthFormatsFromTheFlags) {
	struct Case { int flags, color, depth; };
	// -1 stands for no format. Depth bits are also taken lowest first, and stencil is applied to
	// the winner: 0x380 | 0x400 picks D16, which stays as it is.
	const Case cases[] = {
		{ 0, -1, -1 },
		{ 0x1, TEXTURE_FORMAT_R5G6B5, -1 },
		{ 0x2, TEXTURE_FORMAT_RGBA8, -1 },
		{ 0x4, TEXTURE_FORMAT_RGB10A2, -1 },
		{ 0x8, TEXTURE_FORMAT_RGBA16, -1 },
		{ 0x10, TEXTURE_FORMAT_RGBA16F, -1 },
		{ 0x20, TEXTURE_FORMAT_RGBA32F, -1 },
		{ 0x40, TEXTURE_FORMAT_RG11B10F, -1 },
		// the first colour bit wins
		{ 0x7f, TEXTURE_FORMAT_R5G6B5, -1 },
		{ 0x30, TEXTURE_FORMAT_RGBA16F, -1 },
		{ 0x80, -1, TEXTURE_FORMAT_D16 },
		{ 0x100, -1, TEXTURE_FORMAT_D24 },
		{ 0x200, -1, TEXTURE_FORMAT_D32F },
		{ 0x100 | 0x400, -1, TEXTURE_FORMAT_D24S8 },
		{ 0x200 | 0x400, -1, TEXTURE_FORMAT_D32FS8 },
		// stencil changes neither D16 nor a missing depth format
		{ 0x80 | 0x400, -1, TEXTURE_FORMAT_D16 },
		{ 0x400, -1, -1 },
		{ 0x380 | 0x400, -1, TEXTURE_FORMAT_D16 },
		{ 0x300, -1, TEXTURE_FORMAT_D24 },
		{ 0x4000 | 0x2 | 0x80, TEXTURE_FORMAT_RGBA8, TEXTURE_FORMAT_D16 },
		{ 0x4000 | 0x10 | 0x8000 | 0x500, TEXTURE_FORMAT_RGBA16F, TEXTURE_FORMAT_D24S8 },
		// the owning and sampling bits choose no format
		{ 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x3800, -1, -1 },
	};
	for(const Case &c : cases) {
		// Both lookups run on every row, so a colour bit that disturbed the depth result, or the
		// reverse, would show up.
		EXPECT_EQ(TextureRender::getColorFormat(c.flags), c.color) << std::hex << c.flags;
		EXPECT_EQ(TextureRender::getDepthFormat(c.flags), c.depth) << std::hex << c.flags;
	}
}

TEST(TextureRenderTest, OwnedTextureFlagsFromTheFlags) {
	struct Case { int flags, texture_flags; };
	// The two flag words number their bits differently: 0x800 asks for 2 samples on the way in,
	// but on the way out it is the bit that 0x20000 swaps for 0x1000. For 0x2000 | 0x20000, 0x70
	// stays because 0x10000 is absent, 0x1000 replaces 0x800, and 8 samples become 0x400000.
	const Case cases[] = {
		{ 0, 0x70 | 0x800 },
		{ 0x10000, 0x800 },
		{ 0x20000, 0x70 | 0x1000 },
		{ 0x10000 | 0x20000, 0x1000 },
		{ 0x800, 0x70 | 0x800 | 0x100000 },
		{ 0x1000, 0x70 | 0x800 | 0x200000 },
		{ 0x2000 | 0x20000, 0x70 | 0x1000 | 0x400000 },
		{ 0x3800, 0x70 | 0x800 | 0x100000 },
		// format and owning bits do not leak into the texture flags
		{ 0x4000 | 0x8000 | 0x7f | 0x780, 0x70 | 0x800 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(TextureRender::getTextureFlags(c.flags), c.texture_flags) << std::hex << c.flags;
		// Round trip: the owned texture must report the same sample count as its target, as when
		// 0x1000 becomes 0x200000 and both read 4.
		EXPECT_EQ(Texture::getMultisample(TextureRender::getTextureFlags(c.flags)), TextureRender::getMultisample(c.flags)) << std::hex << c.flags;
	}
}
