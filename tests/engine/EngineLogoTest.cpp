// The engine's logo picture: a compiled-in 512x64 RGBA image, mostly clear.

#include <gtest/gtest.h>

#include "base/Memory.h"
#include "base/Resource.h"
#include "image/Image.h"

extern const char *engine_logo_png[];

/* The picture is a clear 512x64 RGBA image with the word in its lower
 * left: a logo that covered the whole strip would hide the scene.
 */
TEST(EngineLogoTest, PictureIsMostlyClear) {
	int size = 0;
	unsigned char *data = Resource::load(engine_logo_png,size);
	ASSERT_NE(data,nullptr);
	Image image;
	ASSERT_TRUE(image.load(data,size));
	Memory::deallocate(data);
	ASSERT_EQ(image.getFormat(),IMAGE_FORMAT_RGBA8);
	ASSERT_EQ(image.getWidth(),512);
	ASSERT_EQ(image.getHeight(),64);
	const unsigned char *pixels = image.getPixels();
	int drawn = 0;
	int right = 0;
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 512; x++) {
			if(pixels[(y * 512 + x) * 4 + 3] == 0) continue;
			drawn++;
			if(x > right) right = x;
		}
	}
	EXPECT_GT(drawn,0);
	EXPECT_LT(drawn,512 * 64 / 4);
	EXPECT_LT(right,320);
}
