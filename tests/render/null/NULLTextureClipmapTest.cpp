// The do-nothing back end's clip-map: it builds, loads and streams through
// the base and has no level textures.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "image/Image.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTextureClipmap.h"

#include "common/LogCapture.h"
#include "render/RenderTestUtil.h"

namespace {

using test_common::logOf;

using render_test::TempDir;

// Square one-channel image with a single mip level and every byte set to value. A failed
// create2D() is only recorded, because gtest's ASSERT macros can't be used in a function that
// returns a value.
Image grayImage(int size, int value) {
	Image image;
	EXPECT_EQ(image.create2D(size, size, IMAGE_FORMAT_R8, 1), 1);
	memset(image.getPixels(), value, image.getSize());
	return image;
}

TEST(NULLTextureClipmapTest, FactoryMakesAnEmptyClipmap) {
	RenderManager *manager = new NULLRenderManager();
	TextureClipmap *clipmap = manager->createTextureClipmap();
	ASSERT_NE(clipmap, nullptr);
	// A non-null pointer alone would not show that the factory chose this back end's class.
	EXPECT_NE(dynamic_cast<NULLTextureClipmap *>(clipmap), nullptr);
	EXPECT_FALSE(clipmap->isLoaded());
	EXPECT_EQ(clipmap->getNumTextures(), 0);
	// each call makes a new one
	TextureClipmap *other = manager->createTextureClipmap();
	EXPECT_NE(other, clipmap);
	// The caller owns what the factory returns, so both clip-maps are deleted here, ahead of the
	// manager.
	delete other;
	delete clipmap;
	delete manager;
}

TEST(NULLTextureClipmapTest, ConstructorsBuildThroughTheBase) {
	TempDir dir;
	std::string name = dir("n.clip");
	Image image = grayImage(512, 77);
	{
		NULLTextureClipmap clipmap(image, 256, 0x10);
		ASSERT_TRUE(clipmap.isLoaded());
		EXPECT_EQ(clipmap.getNumTextures(), 2);
		EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_R8);
		EXPECT_EQ(clipmap.getFlags(), 0x10);
		// no device: no textures, no memory, streaming still runs
		EXPECT_EQ(clipmap.getTexture(0), nullptr);
		EXPECT_EQ(clipmap.getTexture(1), nullptr);
		EXPECT_EQ(clipmap.getMemoryUsage(), 0);
		EXPECT_EQ(clipmap.setTexCoord(vec2(0.25f, 0.75f)), 1);
		EXPECT_EQ(clipmap.update(), 1);
		clipmap.bind(0);
		clipmap.unbind(0);
		clipmap.destroy();
		EXPECT_TRUE(clipmap.isLoaded());
		// One texel is changed after destroy(), so the saved file also shows that the data stayed
		// editable.
		ASSERT_EQ(clipmap.setColor(100, 100, vec4(1.0f)), 1);
		ASSERT_EQ(clipmap.save(name.c_str()), 1);
	}
	// The first clip-map is out of scope by now, so these values have to come from the file.
	NULLTextureClipmap loaded(name.c_str(), 0x8);
	ASSERT_TRUE(loaded.isLoaded());
	EXPECT_EQ(loaded.getFlags(), 0x8);
	EXPECT_EQ(loaded.getColor(100, 100)[0], 1.0f);
	// The untouched neighbour keeps the fill, byte 77 read back as 77 / 255.
	EXPECT_EQ(loaded.getColor(101, 100)[0], 77 / 255.0f);
	
	std::string missing = dir("none.clip");
	std::string log = logOf([&] {
		NULLTextureClipmap failed(missing.c_str(), 0);
		EXPECT_FALSE(failed.isLoaded());
	});
	// The whole log is compared, so a second message would fail the test too.
	EXPECT_EQ(log, "TextureClipmap::load(): can't open \"" + missing + "\" file\n");
}

} // namespace
