// The do-nothing back end's textures and render targets, and the factory
// operations that make them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "image/Image.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTexture.h"
#include "render/null/NULLTextureRender.h"

#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"

namespace {

using test_common::logOf;

using render_test::contains;

using render_test::TempDir;

struct Description { int type, format, flags, width, height, depth, mipmaps, layers, memory; };

void expectDescription(const Texture &texture, const Description &d) {
	EXPECT_EQ(texture.getType(), d.type);
	EXPECT_EQ(texture.getFormat(), d.format) << texture.getFormatName();
	EXPECT_EQ(texture.getFlags(), d.flags);
	EXPECT_EQ(texture.getWidth(), d.width);
	EXPECT_EQ(texture.getHeight(), d.height);
	EXPECT_EQ(texture.getDepth(), d.depth);
	EXPECT_EQ(texture.getNumMipmaps(), d.mipmaps);
	EXPECT_EQ(texture.getNumLayers(), d.layers);
	EXPECT_EQ(texture.getMemoryUsage(), d.memory);
}

const Description DEFAULT = { TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, 1, 1, 1, 1, 1, 0 };

} // namespace

/******************************************************************************\
*
* NULLTexture
*
\******************************************************************************/

TEST(NULLTextureTest, CreateFromImagesOfEachType) {
	struct Case { const char *what; Description expected; };
	Image images[4];
	ASSERT_EQ(images[0].create2D(64, 32, IMAGE_FORMAT_RGBA8, 7), 1);
	ASSERT_EQ(images[1].create3D(8, 4, 2, IMAGE_FORMAT_R16F, 4), 1);
	ASSERT_EQ(images[2].createCube(16, 16, IMAGE_FORMAT_DXT1, 5), 1);
	ASSERT_EQ(images[3].create2DArray(8, 8, 3, IMAGE_FORMAT_RGB8, 1), 1);
	const Case cases[] = {
		{ "2D", { TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x4010, 64, 32, 1, 7, 1,
			(2048 + 512 + 128 + 32 + 8 + 2 + 1) * 4 } },
		{ "3D", { TEXTURE_3D, TEXTURE_FORMAT_R16F, 0x4010, 8, 4, 2, 4, 1, (64 + 8 + 2 + 1) * 2 } },
		{ "Cube", { TEXTURE_CUBE, TEXTURE_FORMAT_DXT1, 0x4010, 16, 16, 1, 5, 6, (256 + 64 + 16 + 4 + 1) * 6 / 2 } },
		{ "2D_Array", { TEXTURE_2D_ARRAY, TEXTURE_FORMAT_RGB8, 0x4010, 8, 8, 1, 1, 3, 64 * 3 * 4 } },
	};
	for(int i = 0; i < 4; i++) {
		SCOPED_TRACE(cases[i].what);
		NULLTexture texture;
		texture.setMipOffset(2);
		EXPECT_EQ(texture.create(images[i], 0x4010), 1);
		expectDescription(texture, cases[i].expected);
		EXPECT_EQ(texture.getMipOffset(), 0);
		EXPECT_STREQ(texture.getTypeName(), images[i].getTypeName());
		// the constructor with an image does the same
		NULLTexture made(images[i], 0x4010);
		expectDescription(made, cases[i].expected);
	}
}

TEST(NULLTextureTest, CreateMapsEveryImageFormat) {
	for(int format = 0; format < IMAGE_NUM_FORMATS; format++) {
		SCOPED_TRACE(Image::getFormatName(format));
		Image image;
		ASSERT_EQ(image.create2D(8, 8, format, 1), 1);
		NULLTexture texture;
		EXPECT_EQ(texture.create(image, 0), 1);
		int expected = (format < IMAGE_FORMAT_DXT1) ? format : format + 1;
		EXPECT_EQ(texture.getFormat(), expected);
		EXPECT_STREQ(texture.getFormatName(), image.getFormatName());
		EXPECT_EQ(texture.isCompressedFormat(), Image::isCompressedFormat(format));
		EXPECT_EQ(texture.getMemoryUsage(), Texture::getMemoryUsage(TEXTURE_2D, expected, 0, 8, 8, 1, 1, 1));
	}
}

TEST(NULLTextureTest, CreateTwiceKeepsNothingOfTheFirst) {
	Image cube;
	ASSERT_EQ(cube.createCube(32, 32, IMAGE_FORMAT_RGBA16, 6), 1);
	Image flat;
	ASSERT_EQ(flat.create2D(4, 4, IMAGE_FORMAT_R8, 1), 1);
	NULLTexture texture(cube, 0x200000);
	EXPECT_EQ(texture.getNumLayers(), 6);
	EXPECT_EQ(texture.create(flat, 0x800), 1);
	expectDescription(texture, { TEXTURE_2D, TEXTURE_FORMAT_R8, 0x800, 4, 4, 1, 1, 1, 16 });
}

TEST(NULLTextureTest, CreateEmptyStorage) {
	struct Case { const char *what; int (*make)(Texture &); Description expected; };
	const Case cases[] = {
		{ "2D", [](Texture &t) { return t.create2D(128, 64, TEXTURE_FORMAT_RGBA16F, 0x870); },
			{ TEXTURE_2D, TEXTURE_FORMAT_RGBA16F, 0x870, 128, 64, 1, 1, 1, 128 * 64 * 8 } },
		{ "2D multisample", [](Texture &t) { return t.create2D(128, 64, TEXTURE_FORMAT_D24S8, 0x200000); },
			{ TEXTURE_2D, TEXTURE_FORMAT_D24S8, 0x200000, 128, 64, 1, 1, 1, 128 * 64 * 4 * 4 } },
		{ "3D", [](Texture &t) { return t.create3D(16, 8, 4, TEXTURE_FORMAT_R8, 0); },
			{ TEXTURE_3D, TEXTURE_FORMAT_R8, 0, 16, 8, 4, 1, 1, 512 } },
		{ "Cube", [](Texture &t) { return t.createCube(32, 32, TEXTURE_FORMAT_RG11B10F, 0x70); },
			{ TEXTURE_CUBE, TEXTURE_FORMAT_RG11B10F, 0x70, 32, 32, 1, 1, 6, 32 * 32 * 6 * 4 } },
		{ "2D_Array", [](Texture &t) { return t.create2DArray(16, 16, 5, TEXTURE_FORMAT_D32F, 0x800000); },
			{ TEXTURE_2D_ARRAY, TEXTURE_FORMAT_D32F, 0x800000, 16, 16, 1, 1, 5, 16 * 16 * 5 * 4 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		NULLTexture texture;
		texture.setMipOffset(4);
		EXPECT_EQ(c.make(texture), 1);
		expectDescription(texture, c.expected);
		EXPECT_EQ(texture.getMipOffset(), 0);
	}
	NULLTexture made(256, 16, TEXTURE_FORMAT_DXT5, 0x4);
	expectDescription(made, { TEXTURE_2D, TEXTURE_FORMAT_DXT5, 0x4, 256, 16, 1, 1, 1, 4096 });
}

// a description no device could hold is refused and leaves the reset record
TEST(NULLTextureTest, EmptyStorageRefusesUnknownFormatsAndBadSizes) {
	struct Case { const char *what; int (*make)(Texture &); const char *message; };
	const Case cases[] = {
		{ "format 31", [](Texture &t) { return t.create2D(4, 4, 31, 0); }, "NULLTexture::create2D(): unknown format 31\n" },
		{ "format -1", [](Texture &t) { return t.create3D(4, 4, 4, -1, 0); }, "NULLTexture::create3D(): unknown format -1\n" },
		{ "format INT_MAX", [](Texture &t) { return t.createCube(4, 4, INT_MAX, 0); }, "NULLTexture::createCube(): unknown format 2147483647\n" },
		{ "width 0", [](Texture &t) { return t.create2D(0, 4, TEXTURE_FORMAT_R8, 0); }, "NULLTexture::create2D(): bad size 0x4x1 with 1 layers\n" },
		{ "height -1", [](Texture &t) { return t.createCube(4, -1, TEXTURE_FORMAT_R8, 0); }, "NULLTexture::createCube(): bad size 4x-1x1 with 6 layers\n" },
		{ "depth 0", [](Texture &t) { return t.create3D(4, 4, 0, TEXTURE_FORMAT_R8, 0); }, "NULLTexture::create3D(): bad size 4x4x0 with 1 layers\n" },
		{ "no layers", [](Texture &t) { return t.create2DArray(4, 4, 0, TEXTURE_FORMAT_R8, 0); }, "NULLTexture::create2DArray(): bad size 4x4x1 with 0 layers\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		NULLTexture texture(64, 64, TEXTURE_FORMAT_RGBA32F, 0x10);
		int ret = -1;
		std::string log = logOf([&] { ret = c.make(texture); });
		EXPECT_EQ(ret, 0);
		EXPECT_TRUE(contains(log, c.message)) << log;
		expectDescription(texture, DEFAULT);
	}
}

TEST(NULLTextureTest, LoadReadsTheFile) {
	TempDir dir;
	Image image;
	ASSERT_EQ(image.create2D(256, 128, IMAGE_FORMAT_DXT5, 9), 1);
	std::string name = dir("stone.dds");
	ASSERT_EQ(image.save(name.c_str()), 1);
	
	NULLTexture texture;
	EXPECT_EQ(texture.load(name.c_str(), 0x4005), 1);
	EXPECT_EQ(texture.getFormat(), 23);
	EXPECT_EQ(texture.getNumMipmaps(), image.getNumMipmaps());
	EXPECT_EQ(texture.getNumMipmaps(), 9);
	EXPECT_EQ(texture.getWidth(), 256);
	EXPECT_EQ(texture.getHeight(), 128);
	EXPECT_EQ(texture.getFlags(), 0x4005);
	EXPECT_EQ(texture.getMemoryUsage(), Texture::getMemoryUsage(TEXTURE_2D, 23, 0x4005, 256, 128, 1, 9, 1));
	
	NULLTexture made(name.c_str(), 0x800);
	EXPECT_EQ(made.getFormat(), TEXTURE_FORMAT_DXT5);
	EXPECT_EQ(made.getFlags(), 0x800);
}

TEST(NULLTextureTest, LoadOfAMissingFileGivesTheSmallFallback) {
	TempDir dir;
	const Description fallback = { TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x1870, 2, 2, 1, 1, 1, 16 };
	std::string missing = dir("missing.png");
	NULLTexture texture(64, 64, TEXTURE_FORMAT_R8, 0);
	int ret = 0;
	std::string log = logOf([&] { ret = texture.load(missing.c_str(), 0x1870); });
	EXPECT_EQ(ret, 1);
	expectDescription(texture, fallback);
	// the loader reports the file; the texture adds nothing of its own
	EXPECT_FALSE(contains(log, "NULLTexture")) << log;
	
	// a file that is there but is no image, and no name at all, end the same way
	std::string junk = dir("junk.tga");
	FILE *file = fopen(junk.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fputs("not an image", file);
	fclose(file);
	for(const char *name : { junk.c_str(), (const char*)nullptr }) {
		NULLTexture other;
		logOf([&] { ret = other.load(name, 0x1870); });
		EXPECT_EQ(ret, 1);
		expectDescription(other, fallback);
	}
	logOf([&] {
		NULLTexture made(missing.c_str(), 0x1870);
		expectDescription(made, fallback);
	});
}

TEST(NULLTextureTest, StateOperations) {
	NULLTexture texture(32, 32, TEXTURE_FORMAT_RGBA8, 0x10);
	const Description created = { TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x10, 32, 32, 1, 1, 1, 4096 };
	
	texture.setFlags(0x4000 | 0x80000);
	EXPECT_EQ(texture.getFlags(), 0x4000 | 0x80000);
	texture.setFlags(0x10);
	texture.setMipOffset(3);
	EXPECT_EQ(texture.getMipOffset(), 3);
	
	Image image;
	ASSERT_EQ(image.create2D(32, 32, IMAGE_FORMAT_RGBA8, 1), 1);
	EXPECT_EQ(texture.setImage(image), 1);
	Image read;
	EXPECT_EQ(texture.getImage(read), 0);
	EXPECT_EQ(read.isLoaded(), 0);
	EXPECT_EQ(texture.copy2D(0, 0, 0, 0, -1, -1), 1);
	EXPECT_EQ(texture.copyCube(2, 0, 0, 0, 0, 8, 8), 1);
	EXPECT_EQ(texture.isRenderFlipped(), 0);
	
	// destroy keeps the description, clear resets it with the mip offset
	texture.destroy();
	expectDescription(texture, created);
	EXPECT_EQ(texture.getMipOffset(), 3);
	texture.clear();
	expectDescription(texture, DEFAULT);
	EXPECT_EQ(texture.getMipOffset(), 0);
	
	NULLTexture empty;
	expectDescription(empty, DEFAULT);
}

/******************************************************************************\
*
* NULLTextureRender
*
\******************************************************************************/

class NULLTextureRenderTest : public testing::Test {
	protected:
		void SetUp() override {
			NULLExt::init();
			NULLExt::setViewport(0, 0, 1920, 1080);
			NULLExt::setMultisample(0);
		}
		void TearDown() override {
			NULLExt::shutdown();
		}
		static void expectViewport(int x, int y, int width, int height) {
			int viewport[4] = { -1, -1, -1, -1 };
			NULLExt::getViewport(viewport);
			EXPECT_EQ(viewport[0], x);
			EXPECT_EQ(viewport[1], y);
			EXPECT_EQ(viewport[2], width);
			EXPECT_EQ(viewport[3], height);
		}
};

TEST_F(NULLTextureRenderTest, NewTargetIsAnEmpty2DTarget) {
	NULLTextureRender target;
	EXPECT_EQ(target.getType(), TEXTURE_2D);
	EXPECT_EQ(target.getFlags(), 0);
	EXPECT_EQ(target.getWidth(), 1);
	EXPECT_EQ(target.getHeight(), 1);
	EXPECT_EQ(target.getDepth(), 1);
	EXPECT_EQ(target.getNumLayers(), 1);
	EXPECT_EQ(target.getLayer(), 0);
	EXPECT_EQ(target.isEnabled(), 0);
	EXPECT_EQ(target.isCompleted(), 1);
	EXPECT_EQ(target.getMemoryUsage(), 0);
	for(int slot = 0; slot < 4; slot++) EXPECT_EQ(target.getColorTexture(slot), nullptr);
	EXPECT_EQ(target.getDepthTexture(), nullptr);
}

TEST_F(NULLTextureRenderTest, OwnTexturesFollowTheFlags) {
	struct Case { int flags, color, depth, texture_flags; };
	const Case cases[] = {
		{ 0x4000 | 0x10 | 0x8000 | 0x500, TEXTURE_FORMAT_RGBA16F, TEXTURE_FORMAT_D24S8, 0x870 },
		{ 0x4000 | 0x1, TEXTURE_FORMAT_R5G6B5, -1, 0x870 },
		{ 0x4000 | 0x2 | 0x80, TEXTURE_FORMAT_RGBA8, -1, 0x870 },
		{ 0x4000 | 0x4 | 0x10000, TEXTURE_FORMAT_RGB10A2, -1, 0x800 },
		{ 0x4000 | 0x8 | 0x20000, TEXTURE_FORMAT_RGBA16, -1, 0x1070 },
		{ 0x4000 | 0x20 | 0x30000, TEXTURE_FORMAT_RGBA32F, -1, 0x1000 },
		// every target owns the colour texture its flags name, RG11B10F too
		{ 0x4000 | 0x40, TEXTURE_FORMAT_RG11B10F, -1, 0x870 },
		// owning bits without a format: nothing to own
		{ 0x4000, -1, -1, 0 },
		{ 0x4000 | 0x8000 | 0x400, -1, -1, 0 },
		// formats without owning bits: storage, not textures
		{ 0x2 | 0x80, -1, -1, 0 },
		{ 0x8000 | 0x80, -1, TEXTURE_FORMAT_D16, 0x870 },
		{ 0x8000 | 0x100, -1, TEXTURE_FORMAT_D24, 0x870 },
		{ 0x8000 | 0x100 | 0x400, -1, TEXTURE_FORMAT_D24S8, 0x870 },
		{ 0x8000 | 0x200, -1, TEXTURE_FORMAT_D32F, 0x870 },
		{ 0x8000 | 0x200 | 0x400, -1, TEXTURE_FORMAT_D32FS8, 0x870 },
		{ 0x8000 | 0x80 | 0x400, -1, TEXTURE_FORMAT_D16, 0x870 },
		// owned textures sample the way the target stores
		{ 0x4000 | 0x8000 | 0x2 | 0x100 | 0x1000, TEXTURE_FORMAT_RGBA8, TEXTURE_FORMAT_D24, 0x870 | 0x200000 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.flags);
		NULLTextureRender target;
		EXPECT_EQ(target.create2D(512, 256, c.flags), 1);
		EXPECT_EQ(target.getFlags(), c.flags);
		EXPECT_EQ(target.getWidth(), 512);
		EXPECT_EQ(target.getHeight(), 256);
		Texture *color = target.getColorTexture(0);
		Texture *depth = target.getDepthTexture();
		EXPECT_EQ(color != nullptr, c.color != -1);
		EXPECT_EQ(depth != nullptr, c.depth != -1);
		for(Texture *texture : { color, depth }) {
			if(texture == nullptr) continue;
			EXPECT_EQ(texture->getType(), TEXTURE_2D);
			EXPECT_EQ(texture->getWidth(), 512);
			EXPECT_EQ(texture->getHeight(), 256);
			EXPECT_EQ(texture->getFlags(), c.texture_flags);
			EXPECT_EQ(texture->getMultisample(), target.getMultisample());
		}
		if(color) {
			EXPECT_EQ(color->getFormat(), c.color);
			EXPECT_EQ(color->isColorFormat(), 1);
		}
		if(depth) {
			EXPECT_EQ(depth->getFormat(), c.depth);
			EXPECT_EQ(depth->isDepthFormat(), 1);
		}
		for(int slot = 1; slot < 4; slot++) EXPECT_EQ(target.getColorTexture(slot), nullptr);
	}
}

TEST_F(NULLTextureRenderTest, OwnTexturesTakeTheTargetType) {
	const int flags = 0x4000 | 0x8000 | 0x2 | 0x100;
	NULLTextureRender target;
	
	EXPECT_EQ(target.create3D(32, 16, 8, flags), 1);
	EXPECT_EQ(target.getType(), TEXTURE_3D);
	EXPECT_EQ(target.getDepth(), 8);
	EXPECT_EQ(target.getNumLayers(), 1);
	for(Texture *texture : { target.getColorTexture(0), target.getDepthTexture() }) {
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->getType(), TEXTURE_3D);
		EXPECT_EQ(texture->getDepth(), 8);
	}
	
	EXPECT_EQ(target.createCube(64, 64, flags), 1);
	EXPECT_EQ(target.getType(), TEXTURE_CUBE);
	EXPECT_EQ(target.getDepth(), 1);
	EXPECT_EQ(target.getNumLayers(), 6);
	for(Texture *texture : { target.getColorTexture(0), target.getDepthTexture() }) {
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->getType(), TEXTURE_CUBE);
		EXPECT_EQ(texture->getNumLayers(), 6);
	}
	
	EXPECT_EQ(target.create2DArray(16, 16, 3, flags), 1);
	EXPECT_EQ(target.getType(), TEXTURE_2D_ARRAY);
	EXPECT_EQ(target.getNumLayers(), 3);
	for(Texture *texture : { target.getColorTexture(0), target.getDepthTexture() }) {
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->getType(), TEXTURE_2D_ARRAY);
		EXPECT_EQ(texture->getNumLayers(), 3);
	}
}

TEST_F(NULLTextureRenderTest, BadSizesAreRefused) {
	struct Case { const char *what; int (*make)(TextureRender &); const char *message; };
	const Case cases[] = {
		{ "2D width 0", [](TextureRender &t) { return t.create2D(0, 16, 0x4002); }, "NULLTextureRender::create2D(): bad size 0x16x1 with 1 layers\n" },
		{ "3D depth -2", [](TextureRender &t) { return t.create3D(16, 16, -2, 0x4002); }, "NULLTextureRender::create3D(): bad size 16x16x-2 with 1 layers\n" },
		{ "Cube height 0", [](TextureRender &t) { return t.createCube(16, 0, 0x4002); }, "NULLTextureRender::createCube(): bad size 16x0x1 with 6 layers\n" },
		{ "array of 0", [](TextureRender &t) { return t.create2DArray(16, 16, 0, 0x4002); }, "NULLTextureRender::create2DArray(): bad size 16x16x1 with 0 layers\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		NULLTextureRender target;
		ASSERT_EQ(target.create2D(64, 64, 0x4002), 1);
		int ret = -1;
		std::string log = logOf([&] { ret = c.make(target); });
		EXPECT_EQ(ret, 0);
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_EQ(target.getWidth(), 1);
		EXPECT_EQ(target.getFlags(), 0);
		EXPECT_EQ(target.getColorTexture(0), nullptr);
	}
}

TEST_F(NULLTextureRenderTest, AttachmentsAndTheOwnTextures) {
	NULLTextureRender target;
	ASSERT_EQ(target.create2D(64, 64, 0x4000 | 0x8000 | 0x2 | 0x100), 1);
	Texture *own_color = target.getColorTexture(0);
	Texture *own_depth = target.getDepthTexture();
	ASSERT_NE(own_color, nullptr);
	ASSERT_NE(own_depth, nullptr);
	
	NULLTexture other(64, 64, TEXTURE_FORMAT_RGBA16F, 0);
	NULLTexture other_depth(64, 64, TEXTURE_FORMAT_D32F, 0);
	target.setColorTexture(0, &other);
	EXPECT_EQ(target.getColorTexture(0), &other);
	target.setColorTexture(0, nullptr);
	EXPECT_EQ(target.getColorTexture(0), own_color);
	
	for(int slot = 1; slot < 4; slot++) {
		target.setColorTexture(slot, &other);
		EXPECT_EQ(target.getColorTexture(slot), &other);
		// only slot 0 falls back to the own texture
		target.setColorTexture(slot, nullptr);
		EXPECT_EQ(target.getColorTexture(slot), nullptr);
	}
	
	target.setDepthTexture(&other_depth);
	EXPECT_EQ(target.getDepthTexture(), &other_depth);
	target.setDepthTexture(nullptr);
	EXPECT_EQ(target.getDepthTexture(), own_depth);
	
	// slots outside the four are refused, never written or read
	for(int slot : { -1, 4, 100, INT_MIN }) {
		std::string log = logOf([&] { target.setColorTexture(slot, &other); });
		EXPECT_TRUE(contains(log, "NULLTextureRender::setColorTexture(): bad slot " + std::to_string(slot) + "\n")) << log;
		Texture *got = &other;
		log = logOf([&] { got = target.getColorTexture(slot); });
		EXPECT_EQ(got, nullptr);
		EXPECT_TRUE(contains(log, "NULLTextureRender::getColorTexture(): bad slot " + std::to_string(slot) + "\n")) << log;
	}
	EXPECT_EQ(target.getColorTexture(0), own_color);
	
	target.setLayer(5);
	EXPECT_EQ(target.getLayer(), 5);
	target.flush();
}

TEST_F(NULLTextureRenderTest, EnableSetsAndDisableRestoresTheViewport) {
	NULLExt::setViewport(3, 4, 800, 600);
	NULLExt::setMultisample(2);
	
	NULLTextureRender target;
	ASSERT_EQ(target.create2D(256, 256, 0x4000 | 0x2 | 0x1000), 1);
	NULLTexture color(128, 64, TEXTURE_FORMAT_RGBA8, 0);
	target.setColorTexture(0, &color);
	
	target.enable();
	EXPECT_EQ(target.isEnabled(), 1);
	expectViewport(0, 0, 128, 64);
	EXPECT_EQ(NULLExt::getMultisample(), 4);
	target.disable();
	EXPECT_EQ(target.isEnabled(), 0);
	expectViewport(3, 4, 800, 600);
	EXPECT_EQ(NULLExt::getMultisample(), 2);
	
	// with its own colour texture back the target's own size is used
	target.setColorTexture(0, nullptr);
	target.enable();
	expectViewport(0, 0, 256, 256);
	target.disable();
	expectViewport(3, 4, 800, 600);
	
	// without any colour texture the target's size
	NULLTextureRender plain;
	ASSERT_EQ(plain.create2D(320, 200, 0x80), 1);
	EXPECT_EQ(plain.getColorTexture(0), nullptr);
	plain.enable();
	expectViewport(0, 0, 320, 200);
	EXPECT_EQ(NULLExt::getMultisample(), 0);
	plain.disable();
	expectViewport(3, 4, 800, 600);
	EXPECT_EQ(NULLExt::getMultisample(), 2);
}

TEST_F(NULLTextureRenderTest, TargetsNestAndStrayCallsLoseNothing) {
	NULLTextureRender outer;
	NULLTextureRender inner;
	ASSERT_EQ(outer.create2D(512, 512, 0x4002 | 0x2000), 1);
	ASSERT_EQ(inner.create2D(64, 32, 0x4002), 1);
	
	outer.enable();
	inner.enable();
	expectViewport(0, 0, 64, 32);
	EXPECT_EQ(NULLExt::getMultisample(), 0);
	inner.disable();
	expectViewport(0, 0, 512, 512);
	EXPECT_EQ(NULLExt::getMultisample(), 8);
	outer.disable();
	expectViewport(0, 0, 1920, 1080);
	EXPECT_EQ(NULLExt::getMultisample(), 0);
	
	// a second enable keeps what the first saved
	outer.enable();
	outer.enable();
	outer.disable();
	expectViewport(0, 0, 1920, 1080);
	// a disable without its enable changes nothing
	NULLExt::setViewport(1, 2, 3, 4);
	outer.disable();
	expectViewport(1, 2, 3, 4);
}

TEST_F(NULLTextureRenderTest, ClearDropsEverything) {
	NULLTextureRender target;
	ASSERT_EQ(target.createCube(64, 64, 0x4000 | 0x8000 | 0x2 | 0x80 | 0x800), 1);
	NULLTexture other(64, 64, TEXTURE_FORMAT_RGBA8, 0);
	target.setColorTexture(2, &other);
	target.setLayer(4);
	target.enable();
	target.clear();
	EXPECT_EQ(target.getType(), TEXTURE_2D);
	EXPECT_EQ(target.getFlags(), 0);
	EXPECT_EQ(target.getWidth(), 1);
	EXPECT_EQ(target.getHeight(), 1);
	EXPECT_EQ(target.getNumLayers(), 1);
	EXPECT_EQ(target.getLayer(), 0);
	EXPECT_EQ(target.isEnabled(), 0);
	for(int slot = 0; slot < 4; slot++) EXPECT_EQ(target.getColorTexture(slot), nullptr);
	EXPECT_EQ(target.getDepthTexture(), nullptr);
	// the own textures are gone: slot 0 has nothing to fall back to
	target.setColorTexture(0, nullptr);
	EXPECT_EQ(target.getColorTexture(0), nullptr);
	EXPECT_EQ(other.getWidth(), 64);
}

// after a lost context the own textures are new objects; no slot may keep
// a pointer to the deleted ones (the sanitizer build reads them)
TEST_F(NULLTextureRenderTest, DestroyMakesTheOwnTexturesAgain) {
	NULLTextureRender target;
	ASSERT_EQ(target.create2D(128, 128, 0x4000 | 0x8000 | 0x10 | 0x200 | 0x400 | 0x20000), 1);
	Texture *old_color = target.getColorTexture(0);
	ASSERT_NE(old_color, nullptr);
	NULLTexture other(128, 128, TEXTURE_FORMAT_RGBA8, 0);
	target.setColorTexture(1, old_color);
	target.setColorTexture(2, &other);
	
	target.destroy();
	Texture *color = target.getColorTexture(0);
	Texture *depth = target.getDepthTexture();
	ASSERT_NE(color, nullptr);
	ASSERT_NE(depth, nullptr);
	EXPECT_EQ(color->getFormat(), TEXTURE_FORMAT_RGBA16F);
	EXPECT_EQ(color->getWidth(), 128);
	EXPECT_EQ(color->getFlags(), 0x1070);
	EXPECT_EQ(depth->getFormat(), TEXTURE_FORMAT_D32FS8);
	EXPECT_EQ(target.getColorTexture(1), color);
	EXPECT_EQ(target.getColorTexture(2), &other);
	EXPECT_EQ(target.getColorTexture(3), nullptr);
	for(int slot = 0; slot < 4; slot++) {
		Texture *texture = target.getColorTexture(slot);
		if(texture) {
			EXPECT_EQ(texture->getWidth(), 128) << slot;
		}
	}
	EXPECT_EQ(target.getWidth(), 128);
	EXPECT_EQ(target.getFlags(), 0x4000 | 0x8000 | 0x10 | 0x200 | 0x400 | 0x20000);
	target.enable();
	expectViewport(0, 0, 128, 128);
	target.disable();
}

/******************************************************************************\
*
* Factory
*
\******************************************************************************/

TEST(NULLTextureFactoryTest, MakesBackEndObjects) {
	NULLRenderManager manager;
	const RenderManager &factory = manager;
	
	Image image;
	ASSERT_EQ(image.createCube(16, 16, IMAGE_FORMAT_RGBA8, 1), 1);
	Texture *textures[] = {
		factory.createTexture(image, 0x1 | 0x870),
		factory.createTexture2D(32, 16, TEXTURE_FORMAT_R8, 0x10),
		factory.createTexture3D(8, 8, 8, TEXTURE_FORMAT_RGBA8, 0),
		factory.createTextureCube(8, 8, TEXTURE_FORMAT_DXT1, 0),
		factory.createTexture2DArray(8, 8, 4, TEXTURE_FORMAT_D16, 0),
	};
	const int types[] = { TEXTURE_CUBE, TEXTURE_2D, TEXTURE_3D, TEXTURE_CUBE, TEXTURE_2D_ARRAY };
	for(int i = 0; i < 5; i++) {
		ASSERT_NE(textures[i], nullptr);
		EXPECT_NE(dynamic_cast<NULLTexture*>(textures[i]), nullptr);
		EXPECT_EQ(textures[i]->getType(), types[i]);
	}
	// the sRGB bit stays while sRGB output is on
	EXPECT_EQ(textures[0]->getFlags(), 0x1 | 0x870);
	EXPECT_EQ(textures[1]->getFlags(), 0x10);
	EXPECT_EQ(textures[4]->getNumLayers(), 4);
	for(Texture *texture : textures) delete texture;
	
	TextureRender *targets[] = {
		factory.createTextureRender2D(64, 32, 0x4002),
		factory.createTextureRender3D(8, 8, 4, 0x4002),
		factory.createTextureRenderCube(16, 16, 0x8080),
		factory.createTextureRender2DArray(16, 16, 3, 0),
	};
	const int target_types[] = { TEXTURE_2D, TEXTURE_3D, TEXTURE_CUBE, TEXTURE_2D_ARRAY };
	for(int i = 0; i < 4; i++) {
		ASSERT_NE(targets[i], nullptr);
		EXPECT_NE(dynamic_cast<NULLTextureRender*>(targets[i]), nullptr);
		EXPECT_EQ(targets[i]->getType(), target_types[i]);
	}
	EXPECT_NE(targets[0]->getColorTexture(0), nullptr);
	EXPECT_NE(targets[2]->getDepthTexture(), nullptr);
	for(TextureRender *target : targets) delete target;
}

TEST(NULLTextureFactoryDeathTest, RefusedDescriptionsEndTheProcess) {
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	NULLRenderManager manager;
	EXPECT_EXIT(manager.createTexture2D(16, 16, 99, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTexture2D(): can't create texture\n"));
	EXPECT_EXIT(manager.createTexture3D(16, 16, 0, TEXTURE_FORMAT_R8, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTexture3D(): can't create texture\n"));
	EXPECT_EXIT(manager.createTextureCube(-1, 16, TEXTURE_FORMAT_R8, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTextureCube(): can't create texture\n"));
	EXPECT_EXIT(manager.createTexture2DArray(16, 16, 0, TEXTURE_FORMAT_R8, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTexture2DArray(): can't create texture\n"));
	EXPECT_EXIT(manager.createTextureRender2D(0, 16, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTextureRender2D(): can't create texturerender\n"));
	EXPECT_EXIT(manager.createTextureRender3D(16, 16, 0, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTextureRender3D(): can't create texturerender\n"));
	EXPECT_EXIT(manager.createTextureRenderCube(16, -16, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTextureRenderCube(): can't create texturerender\n"));
	EXPECT_EXIT(manager.createTextureRender2DArray(16, 16, -3, 0), testing::ExitedWithCode(1),
		testing::HasSubstr("RenderManager::createTextureRender2DArray(): can't create texturerender\n"));
}
