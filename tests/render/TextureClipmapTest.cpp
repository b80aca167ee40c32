// Clip-map textures: level structure, files, tile residency, window
// streaming and editing, and damaged files.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>

#include <string>
#include <vector>

#include "image/Image.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"

#include "common/LogCapture.h"
#include "common/SaveFaults.h"
#include "render/RenderTestUtil.h"

// readable failures for the vector types
static void PrintTo(const vec4 &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")"; }
static void PrintTo(const vec2 &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ")"; }

namespace {

using test_common::logOf;

using render_test::contains;

using render_test::TempDir;

long fileSize(const std::string &name) {
	FILE *file = fopen(name.c_str(), "rb");
	if(file == nullptr) return -1;
	fseek(file, 0, SEEK_END);
	long size = ftell(file);
	fclose(file);
	return size;
}

std::vector<unsigned char> textureClipmapReadFile(const std::string &name) {
	std::vector<unsigned char> data;
	FILE *file = fopen(name.c_str(), "rb");
	if(file == nullptr) return data;
	int c;
	while((c = fgetc(file)) != EOF) data.push_back((unsigned char)c);
	fclose(file);
	return data;
}

void writeFile(const std::string &name, const std::vector<unsigned char> &data) {
	FILE *file = fopen(name.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	if(!data.empty()) fwrite(data.data(), 1, data.size(), file);
	fclose(file);
}

// records what the base asks of its back end
struct Block { int level, x, y; unsigned char first[4]; };

class RecordingClipmap : public TextureClipmap {
	public:
		mutable std::vector<Block> blocks;
		mutable std::vector<int> whole;
		mutable std::vector<std::pair<int, int>> flag_words;
		int textures_made = 0;
		
		~RecordingClipmap() override { TextureClipmap::clear(); }
		
		int blocksOf(int level) const {
			int count = 0;
			for(const Block &b : blocks) count += (b.level == level);
			return count;
		}
		void forget() { blocks.clear(); whole.clear(); }
		
	protected:
		void create_textures() override { textures_made++; }
		void copy_texture(int level, Image &image) const override { whole.push_back(level); }
		void copy_texture(int level, int x, int y, Image &image) const override {
			Block b = { level, x, y, { 0, 0, 0, 0 } };
			EXPECT_EQ(image.getWidth(), 16);
			EXPECT_EQ(image.getHeight(), 16);
			memcpy(b.first, image.getPixels(), image.getPixelSize() < 4 ? image.getPixelSize() : 4);
			blocks.push_back(b);
		}
		void set_flags(int a, int b) const override { flag_words.push_back(std::make_pair(a, b)); }
};

// a pattern that differs in every texel of a 1024 x 1024 image
unsigned char patternOf(int x, int y, int c) {
	switch(c) {
		case 0: return (unsigned char)x;
		case 1: return (unsigned char)y;
		case 2: return (unsigned char)((x >> 8) + (y >> 8) * 16);
		default: return 255;
	}
}

Image patternImage(int width, int height) {
	Image image;
	EXPECT_EQ(image.create2D(width, height, IMAGE_FORMAT_RGBA8, 1), 1);
	unsigned char *data = image.getPixels();
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++) {
			for(int c = 0; c < 4; c++) *data++ = patternOf(x, y, c);
		}
	}
	return image;
}

bool sameLevel0(const Image &a, const Image &b) {
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat()) return false;
	return memcmp(a.getPixels2D(0), b.getPixels2D(0), a.getSize(0)) == 0;
}

const TextureClipmap::Tile &tileOf(const TextureClipmap &clipmap, int level, int tx, int ty) {
	const TextureClipmap::Mipmap *mipmap = clipmap.getMipmap(level);
	return mipmap->tiles[mipmap->tiles_x * ty + tx];
}

/******************************************************************************\
*
* Level structure
*
\******************************************************************************/

TEST(TextureClipmapLevels, LevelCountsAroundTheClipSize) {
	struct Case { int width, height, clip; std::vector<int> tiles; int last_width, last_height, last_mipmaps, files; };
	const Case cases[] = {
		{ 4096, 4096, 1024, { 256, 64 }, 1024, 1024, 11, 1 },
		{ 1024, 1024, 1024, {}, 1024, 1024, 11, 0 },
		{ 512, 512, 256, { 4 }, 256, 256, 9, 1 },
		{ 256, 256, 256, {}, 256, 256, 9, 0 },
		// the clip reaches one side: no tiled level
		{ 1024, 256, 256, {}, 1024, 256, 11, 0 },
		{ 2048, 1024, 256, { 32, 8 }, 512, 256, 10, 1 },
		// 32 x 32 tiles at the finest level alone fill one side file: a second, empty one follows
		{ 8192, 8192, 4096, { 1024 }, 4096, 4096, 13, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " clip " + std::to_string(c.clip));
		TextureClipmap clipmap;
		ASSERT_EQ(clipmap.create(c.width, c.height, c.clip, TEXTURE_CLIPMAP_FORMAT_R8, 0), 1);
		ASSERT_EQ(clipmap.getNumTextures(), (int)c.tiles.size() + 1);
		int number = 0;
		for(int i = 0; i < (int)c.tiles.size(); i++) {
			const TextureClipmap::Mipmap *mipmap = clipmap.getMipmap(i);
			EXPECT_EQ(mipmap->num_tiles, c.tiles[i]);
			EXPECT_EQ(mipmap->tiles_x * mipmap->tiles_y, c.tiles[i]);
			EXPECT_EQ(mipmap->width, c.width >> i);
			// tiles are numbered on across the levels
			EXPECT_EQ(mipmap->tiles[0].file, number / 1024);
			EXPECT_EQ(mipmap->tiles[0].slot, number % 1024);
			number += c.tiles[i];
		}
		const TextureClipmap::Mipmap *last = clipmap.getMipmap(clipmap.getNumTextures() - 1);
		EXPECT_EQ(last->width, c.last_width);
		EXPECT_EQ(last->height, c.last_height);
		EXPECT_EQ(last->tiles_x, 0);
		ASSERT_EQ(last->num_tiles, 1);
		EXPECT_EQ(last->tiles[0].file, -1);
		EXPECT_EQ(last->tiles[0].slot, -1);
		ASSERT_NE(last->tiles[0].image, nullptr);
		EXPECT_EQ(last->tiles[0].image->getNumMipmaps(), c.last_mipmaps);
		EXPECT_EQ(clipmap.getNumFiles(), c.files);
	}
}

TEST(TextureClipmapLevels, BadSizesAreRefusedWithTheirMessage) {
	struct Case { int width, height, clip; const char *message; };
	const Case cases[] = {
		{ 1024, 1024, 128, "TextureClipmap::create_mipmaps(): bad clip size 128 minimum size is 256\n" },
		{ 128, 1024, 256, "TextureClipmap::create_mipmaps(): bad texture size 128x1024 minimum size is 256\n" },
		{ 1024, 1024, 384, "TextureClipmap::create_mipmaps(): bad clip size 384 is not power of two\n" },
		{ 1024, 768, 256, "TextureClipmap::create_mipmaps(): bad texture size 1024x768 is not power of two\n" },
		{ 256, 256, 512, "TextureClipmap::create_mipmaps(): bad clip size 512 for 256x256 texture\n" },
		{ 1 << 30, 1 << 30, 256, "TextureClipmap::create_mipmaps(): bad texture size 1073741824x1073741824 maximum size is 131072\n" },
		{ -256, 256, 256, "TextureClipmap::create_mipmaps(): bad texture size -256x256 minimum size is 256\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.message);
		TextureClipmap clipmap;
		std::string log = logOf([&] { EXPECT_EQ(clipmap.create(c.width, c.height, c.clip, TEXTURE_CLIPMAP_FORMAT_RGBA8, 0), 0); });
		EXPECT_EQ(log, c.message);
		EXPECT_FALSE(clipmap.isLoaded());
		EXPECT_EQ(clipmap.getNumFiles(), 0);
	}
}

TEST(TextureClipmapLevels, ImageCreationCutsTilesFromTheMipChain) {
	Image image = patternImage(1024, 1024);
	RecordingClipmap clipmap;
	ASSERT_EQ(clipmap.create(image, 256, 0x10), 1);
	EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_RGBA8);
	EXPECT_STREQ(clipmap.getFormatName(), "RGBA8");
	EXPECT_EQ(clipmap.textures_made, 1);
	ASSERT_EQ(clipmap.flag_words.size(), 1u);
	// the caller's image is not touched
	EXPECT_EQ(image.getNumMipmaps(), 1);
	
	Image mipmapped(image);
	ASSERT_EQ(mipmapped.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
	ASSERT_EQ(clipmap.getNumTextures(), 3);
	const TextureClipmap::Tile &tile = tileOf(clipmap, 1, 1, 0);
	ASSERT_NE(tile.image, nullptr);
	EXPECT_EQ(tile.modified, 1);
	Image expected;
	ASSERT_EQ(expected.create2D(256, 256, IMAGE_FORMAT_RGBA8, 1), 1);
	Image level1;
	ASSERT_EQ(level1.create2D(512, 512, IMAGE_FORMAT_RGBA8, 1), 1);
	memcpy(level1.getPixels(), mipmapped.getPixels2D(1), mipmapped.getSize(1));
	ASSERT_EQ(expected.copy(level1, 0, 0, 256, 0, 256, 256), 1);
	EXPECT_TRUE(sameLevel0(*tile.image, expected));
	
	const Image *last = clipmap.getMipmap(2)->tiles[0].image;
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->getWidth(), 256);
	EXPECT_EQ(last->getNumMipmaps(), 9);
	EXPECT_EQ(memcmp(last->getPixels(), mipmapped.getPixels2D(2), last->getSize()), 0);
}

TEST(TextureClipmapLevels, ImageWithAShortMipChainGetsAWholeOne) {
	// two levels cannot reach the third, last level: the chain is made again
	Image image = patternImage(1024, 1024);
	Image two;
	ASSERT_EQ(two.create2D(1024, 1024, IMAGE_FORMAT_RGBA8, 2), 1);
	memcpy(two.getPixels(), image.getPixels(), image.getSize());
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.create(two, 256, 0), 1);
	ASSERT_EQ(clipmap.getNumTextures(), 3);
	EXPECT_EQ(clipmap.getMipmap(2)->tiles[0].image->getNumMipmaps(), 9);
	EXPECT_EQ(clipmap.getColor(300, 700), vec4(patternOf(300, 700, 0) / 255.0f, patternOf(300, 700, 1) / 255.0f, patternOf(300, 700, 2) / 255.0f, 1.0f));
}

TEST(TextureClipmapLevels, RefusedImages) {
	TextureClipmap clipmap;
	Image empty;
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.create(empty, 256, 0), 0); }), "TextureClipmap::create(): image is not loaded\n");
	Image half;
	ASSERT_EQ(half.create2D(256, 256, IMAGE_FORMAT_RGBA16F, 1), 1);
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.create(half, 256, 0), 0); }), "TextureClipmap::create(): unknown image format RGBA16F\n");
	Image small;
	ASSERT_EQ(small.create2D(128, 128, IMAGE_FORMAT_R8, 1), 1);
	EXPECT_TRUE(contains(logOf([&] { EXPECT_EQ(clipmap.create(small, 256, 0), 0); }), "bad texture size 128x128"));
	EXPECT_FALSE(clipmap.isLoaded());
}

TEST(TextureClipmapLevels, CompressedImagesStayCompressedOnlyWithTheirFlag) {
	Image image;
	ASSERT_EQ(image.create2D(512, 512, IMAGE_FORMAT_RGBA8, 1), 1);
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT5), 1);
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.create(image, 256, TEXTURE_CLIPMAP_DXT), 1);
	EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_DXT5);
	EXPECT_TRUE(clipmap.isCompressedFormat());
	EXPECT_EQ(clipmap.getMipmap(1)->tiles[0].image->getNumMipmaps(), 9);
	ASSERT_EQ(clipmap.create(image, 256, 0), 1);
	EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_RGBA8);
}

TEST(TextureClipmapLevels, CompressedImagesRebuiltForTheirChainTakeTheCompressorsFormat) {
	// one level: decompressed for the chain, compressed again in the default mode
	struct Case { const char *name; int format; bool cut_out; int expected; int tile_format; };
	const Case cases[] = {
		{ "opaque DXT1", IMAGE_FORMAT_DXT1, false, TEXTURE_CLIPMAP_FORMAT_DXT1, IMAGE_FORMAT_DXT1 },
		{ "DXT1 with a cut-out block", IMAGE_FORMAT_DXT1, true, TEXTURE_CLIPMAP_FORMAT_DXT5, IMAGE_FORMAT_DXT5 },
		{ "DXT3", IMAGE_FORMAT_DXT3, false, TEXTURE_CLIPMAP_FORMAT_DXT5, IMAGE_FORMAT_DXT5 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image;
		ASSERT_EQ(image.create2D(512, 512, c.format, 1), 1);
		if(c.cut_out) {
			// c0 < c1 with index 3 everywhere: a transparent block
			unsigned char *block = image.getPixels();
			block[0] = 0x00; block[1] = 0x00; block[2] = 0xff; block[3] = 0xff;
			memset(block + 4, 0xff, 4);
		}
		TextureClipmap clipmap;
		ASSERT_EQ(clipmap.create(image, 256, TEXTURE_CLIPMAP_DXT), 1);
		EXPECT_EQ(clipmap.getFormat(), c.expected);
		EXPECT_EQ(clipmap.getMipmap(0)->tiles[0].image->getFormat(), c.tile_format);
		EXPECT_EQ(clipmap.getMipmap(1)->tiles[0].image->getNumMipmaps(), 9);
	}
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

class TextureClipmapFiles : public testing::Test {
	protected:
		TempDir dir;
		Image image = patternImage(1024, 1024);
		
		std::string saved(const std::string &name) {
			TextureClipmap clipmap;
			EXPECT_EQ(clipmap.create(image, 256, 0), 1);
			EXPECT_EQ(clipmap.save(dir(name).c_str()), 1);
			return dir(name);
		}
};

TEST_F(TextureClipmapFiles, SaveAndLoadGiveTheSameTexels) {
	std::string name = saved("t.clip");
	// 16 + 4 RGBA8 tiles of 256 KB in one side file
	EXPECT_EQ(fileSize(name + "0000"), 20L * 256 * 256 * 4);
	EXPECT_EQ(fileSize(name + "0001"), -1);
	
	RecordingClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0x20), 1);
	EXPECT_EQ(clipmap.getWidth(), 1024);
	EXPECT_EQ(clipmap.getClip(), 256);
	EXPECT_EQ(clipmap.getFlags(), 0x20);
	EXPECT_EQ(clipmap.textures_made, 1);
	// nothing is read before it is needed
	EXPECT_EQ(tileOf(clipmap, 0, 0, 0).image, nullptr);
	
	Image all;
	ASSERT_EQ(clipmap.getImage(0, 0, 1024, 1024, all), 1);
	EXPECT_TRUE(sameLevel0(all, image));
	
	TextureClipmap made;
	ASSERT_EQ(made.create(image, 256, 0), 1);
	const Image *a = made.getMipmap(2)->tiles[0].image;
	const Image *b = clipmap.getMipmap(2)->tiles[0].image;
	ASSERT_EQ(a->getSize(), b->getSize());
	EXPECT_EQ(memcmp(a->getPixels(), b->getPixels(), a->getSize()), 0);
	// reading level 0 brings no other level into memory
	EXPECT_EQ(tileOf(clipmap, 1, 0, 0).image, nullptr);
	EXPECT_NE(tileOf(clipmap, 0, 3, 3).image, nullptr);
}

TEST_F(TextureClipmapFiles, FillColourAndEditsSurviveARoundTrip) {
	std::string name = dir("empty.clip");
	{
		TextureClipmap clipmap;
		ASSERT_EQ(clipmap.create(1024, 1024, 256, TEXTURE_CLIPMAP_FORMAT_RGB8, 0), 1);
		ASSERT_EQ(clipmap.setColor(vec4(0.5f, 0.25f, 1.0f, 1.0f)), 1);
		ASSERT_EQ(clipmap.setColor(10, 10, vec4(1.0f, 0.0f, 0.0f, 1.0f)), 1);
		ASSERT_EQ(clipmap.save(name.c_str()), 1);
	}
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	EXPECT_EQ(clipmap.getColor(), vec4(0.5f, 0.25f, 1.0f, 1.0f));
	EXPECT_EQ(clipmap.getColor(10, 10), vec4(1.0f, 0.0f, 0.0f, 1.0f));
	// 0.5 * 255 truncates to 127
	EXPECT_EQ(clipmap.getColor(900, 20), vec4(127 / 255.0f, 63 / 255.0f, 1.0f, 1.0f));
}

TEST_F(TextureClipmapFiles, MissingSideFileShowsTheFillColour) {
	std::string name = dir("m.clip");
	{
		TextureClipmap clipmap;
		ASSERT_EQ(clipmap.create(image, 256, 0), 1);
		ASSERT_EQ(clipmap.setColor(vec4(0.0f, 1.0f, 0.0f, 1.0f)), 1);
		// the refill replaced the tiles of the image; write the pattern back
		ASSERT_EQ(clipmap.setImage(0, 0, image), 1);
		ASSERT_EQ(clipmap.save(name.c_str()), 1);
	}
	ASSERT_EQ(unlink((name + "0000").c_str()), 0);
	TextureClipmap clipmap;
	std::string log = logOf([&] { EXPECT_EQ(clipmap.load(name.c_str(), 0), 1); });
	EXPECT_EQ(log, "TextureClipmap::load(): can't open \"" + name + "0000\" file\n");
	EXPECT_EQ(clipmap.getColor(700, 300), vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

// a main or side file that can't be written whole is reported and the
// previous files stay whole under their names
TEST_F(TextureClipmapFiles, FailedSaveKeepsThePreviousFiles) {
	Image small = patternImage(512, 512);
	std::string name = dir("f.clip");
	auto save = [&]() {
		TextureClipmap clipmap;
		EXPECT_EQ(clipmap.create(small, 256, 0), 1);
		int ret = 0;
		std::string log = logOf([&] { ret = clipmap.save(name.c_str()); });
		if(ret == 0) { EXPECT_NE(log.find("TextureClipmap::save(): can't write"), std::string::npos) << log; }
		return ret;
	};
	ASSERT_EQ(save(), 1);
	std::vector<unsigned char> main = textureClipmapReadFile(name);
	std::vector<unsigned char> side = textureClipmapReadFile(name + "0000");
	int tried = test_common::forEachSaveFault(save, [&]() {
		EXPECT_EQ(textureClipmapReadFile(name), main);
		EXPECT_EQ(textureClipmapReadFile(name + "0000"), side);
	});
	EXPECT_GE(tried, 8);
}

TEST_F(TextureClipmapFiles, SavingUnderANewNameWritesEverySideFile) {
	std::string a = saved("a.clip");
	std::string b = dir("b.clip");
	{
		TextureClipmap clipmap;
		ASSERT_EQ(clipmap.load(a.c_str(), 0), 1);
		ASSERT_EQ(clipmap.save(b.c_str()), 1);
	}
	ASSERT_EQ(unlink((a + "0000").c_str()), 0);
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(b.c_str(), 0), 1);
	Image all;
	ASSERT_EQ(clipmap.getImage(0, 0, 1024, 1024, all), 1);
	EXPECT_TRUE(sameLevel0(all, image));
}

TEST_F(TextureClipmapFiles, SavingUnderTheLoadedNameRewritesOnlyChangedSideFiles) {
	std::string name = saved("s.clip");
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	// an unchanged side file is left alone: its bytes are not even read
	std::vector<unsigned char> before = textureClipmapReadFile(name + "0000");
	ASSERT_EQ(clipmap.save(name.c_str()), 1);
	EXPECT_EQ(textureClipmapReadFile(name + "0000"), before);
	
	ASSERT_EQ(clipmap.setColor(1000, 1000, vec4(0.0f, 0.0f, 1.0f, 0.0f)), 1);
	ASSERT_EQ(clipmap.save(name.c_str()), 1);
	// saved tiles leave memory once clean
	EXPECT_EQ(tileOf(clipmap, 0, 3, 3).image, nullptr);
	EXPECT_EQ(tileOf(clipmap, 0, 3, 3).modified, 0);
	EXPECT_EQ(clipmap.getColor(1000, 1000), vec4(0.0f, 0.0f, 1.0f, 0.0f));
	EXPECT_EQ(clipmap.getColor(999, 998), vec4(patternOf(999, 998, 0) / 255.0f, patternOf(999, 998, 1) / 255.0f, patternOf(999, 998, 2) / 255.0f, 1.0f));
}

TEST_F(TextureClipmapFiles, IdleTilesLeaveMemoryUnlessModified) {
	std::string name = saved("i.clip");
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	EXPECT_EQ(clipmap.update(), 1);
	clipmap.getColor(10, 10);
	ASSERT_EQ(clipmap.setColor(300, 10, vec4(1.0f)), 1);
	for(int i = 0; i < 64; i++) clipmap.update();
	EXPECT_NE(tileOf(clipmap, 0, 0, 0).image, nullptr);
	clipmap.update();
	EXPECT_EQ(tileOf(clipmap, 0, 0, 0).image, nullptr);
	EXPECT_NE(tileOf(clipmap, 0, 1, 0).image, nullptr);
	// read again from the side file
	EXPECT_EQ(clipmap.getColor(10, 10), vec4(10 / 255.0f, 10 / 255.0f, 0.0f, 1.0f));
	EXPECT_NE(tileOf(clipmap, 0, 0, 0).image, nullptr);
	
	TextureClipmap empty;
	EXPECT_EQ(empty.update(), 0);
}

TEST_F(TextureClipmapFiles, OnlyTilesUnderAWindowAreResident) {
	std::string name = saved("w.clip");
	RecordingClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	auto resident = [&](int level) {
		std::string map;
		const TextureClipmap::Mipmap *mipmap = clipmap.getMipmap(level);
		for(int i = 0; i < mipmap->num_tiles; i++) map += mipmap->tiles[i].image ? 'x' : '.';
		return map;
	};
	ASSERT_EQ(clipmap.setTexCoord(vec2(0.5f, 0.5f)), 1);
	// level 0: blocks 24..39 lie in tiles 1 and 2 on both axes; level 1: blocks 8..23 in tiles 0 and 1
	EXPECT_EQ(resident(0), "...." ".xx." ".xx." "....");
	EXPECT_EQ(resident(1), "xxxx");
	// the streamed blocks are the file's texels
	EXPECT_EQ(clipmap.blocks[0].first[0], patternOf(384, 384, 0));
	EXPECT_EQ(clipmap.blocks[0].first[2], patternOf(384, 384, 2));
	
	// the camera moves to a corner: the old tiles age out, the new ones stay while in view
	for(int i = 0; i < 65; i++) {
		clipmap.update();
		clipmap.setTexCoord(vec2(0.0f, 0.0f));
	}
	EXPECT_EQ(resident(0), "x..." "...." "...." "....");
	EXPECT_EQ(resident(1), "x...");
}

TEST_F(TextureClipmapFiles, RefillWithAnOpenSideFileShowsTheNewColour) {
	std::string name = saved("r.clip");
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	ASSERT_EQ(clipmap.setColor(vec4(0.0f, 1.0f, 1.0f, 1.0f)), 1);
	EXPECT_EQ(clipmap.getColor(5, 900), vec4(0.0f, 1.0f, 1.0f, 1.0f));
	ASSERT_EQ(clipmap.save(name.c_str()), 1);
	TextureClipmap again;
	ASSERT_EQ(again.load(name.c_str(), 0), 1);
	EXPECT_EQ(again.getColor(1023, 0), vec4(0.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(TextureClipmapFiles, SaveAndLoadFailures) {
	TextureClipmap clipmap;
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.save(dir("x.clip").c_str()), 0); }), "TextureClipmap::save(): texture is not loaded\n");
	std::string missing = dir("missing.clip");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.load(missing.c_str(), 0), 0); }), "TextureClipmap::load(): can't open \"" + missing + "\" file\n");
	ASSERT_EQ(clipmap.create(image, 256, 0), 1);
	std::string nowhere = dir("no/such/dir.clip");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.save(nowhere.c_str()), 0); }), "TextureClipmap::save(): can't create \"" + nowhere + "\" file\n");
	// a side file that cannot be created is reported, the save still ends
	ASSERT_EQ(mkdir(dir("d.clip0000").c_str(), 0700), 0);
	std::string log = logOf([&] { EXPECT_EQ(clipmap.save(dir("d.clip").c_str()), 0); });
	EXPECT_TRUE(contains(log, "TextureClipmap::save(): can't create \"" + dir("d.clip") + "0000\" file\n")) << log;
	// the edits stay in memory
	EXPECT_EQ(tileOf(clipmap, 0, 0, 0).modified, 1);
	ASSERT_EQ(clipmap.save(dir("e.clip").c_str()), 1);
	
	// clean tiles whose old side file was closed by a failed save are kept as well
	TextureClipmap loaded;
	ASSERT_EQ(loaded.load(dir("e.clip").c_str(), 0), 1);
	logOf([&] { EXPECT_EQ(loaded.save(dir("d.clip").c_str()), 0); });
	for(int i = 0; i < 100; i++) loaded.update();
	EXPECT_EQ(loaded.getColor(700, 900), vec4(patternOf(700, 900, 0) / 255.0f, patternOf(700, 900, 1) / 255.0f, patternOf(700, 900, 2) / 255.0f, 1.0f));
	ASSERT_EQ(loaded.save(dir("f.clip").c_str()), 1);
	TextureClipmap again;
	ASSERT_EQ(again.load(dir("f.clip").c_str(), 0), 1);
	EXPECT_EQ(again.getColor(701, 901), vec4(patternOf(701, 901, 0) / 255.0f, patternOf(701, 901, 1) / 255.0f, patternOf(701, 901, 2) / 255.0f, 1.0f));
}

/******************************************************************************\
*
* Damaged files
*
\******************************************************************************/

std::vector<unsigned char> mainFile(int magic, int format, int width, int height, int clip, int mipmaps, size_t pixels) {
	std::vector<unsigned char> data;
	auto put = [&](const void *p, size_t n) { data.insert(data.end(), (const unsigned char *)p, (const unsigned char *)p + n); };
	int header[5] = { magic, format, width, height, clip };
	float color[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
	put(header, sizeof(header));
	put(color, sizeof(color));
	put(&mipmaps, sizeof(mipmaps));
	data.resize(data.size() + pixels, 0x5a);
	return data;
}

TEST_F(TextureClipmapFiles, DamagedMainFilesFailCleanly) {
	const int magic = 0x30307463;
	// 256 x 256 R8 with its 9 levels
	const size_t full = 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1;
	std::vector<unsigned char> good = mainFile(magic, 0, 256, 256, 256, 9, full);
	struct Case { std::string what; std::vector<unsigned char> data; std::string message; };
	std::string n = dir("bad.clip");
	std::vector<Case> cases = {
		{ "empty", {}, "TextureClipmap::load(): wrong magic 0x0000 in \"" + n + "\" file\n" },
		{ "wrong magic", mainFile(0x31307463, 0, 256, 256, 256, 9, full), "TextureClipmap::load(): wrong magic 0x31307463 in \"" + n + "\" file\n" },
		{ "header cut", std::vector<unsigned char>(good.begin(), good.begin() + 20), "TextureClipmap::load(): can't read header from \"" + n + "\" file\n" },
		{ "unknown format", mainFile(magic, 9, 256, 256, 256, 9, full), "TextureClipmap::load(): unknown format 9 in \"" + n + "\" file\n" },
		{ "negative format", mainFile(magic, -1, 256, 256, 256, 9, full), "TextureClipmap::load(): unknown format -1 in \"" + n + "\" file\n" },
		{ "huge size", mainFile(magic, 0, 1 << 30, 1 << 30, 256, 9, full), "TextureClipmap::create_mipmaps(): bad texture size 1073741824x1073741824 maximum size is 131072\n" },
		{ "negative clip", mainFile(magic, 0, 256, 256, -256, 9, full), "TextureClipmap::create_mipmaps(): bad clip size -256 minimum size is 256\n" },
		{ "clip above size", mainFile(magic, 0, 256, 256, 512, 9, full), "TextureClipmap::create_mipmaps(): bad clip size 512 for 256x256 texture\n" },
		{ "mip count missing", std::vector<unsigned char>(good.begin(), good.begin() + 36), "TextureClipmap::load(): bad mipmap count 0 in \"" + n + "\" file\n" },
		{ "too many mipmaps", mainFile(magic, 0, 256, 256, 256, 10, full), "TextureClipmap::load(): bad mipmap count 10 in \"" + n + "\" file\n" },
		{ "huge mipmap count", mainFile(magic, 0, 256, 256, 256, 0x7fffffff, full), "TextureClipmap::load(): bad mipmap count 2147483647 in \"" + n + "\" file\n" },
		{ "last level cut", std::vector<unsigned char>(good.begin(), good.end() - 1), "TextureClipmap::load(): can't read last mipmap from \"" + n + "\" file\n" },
		// a large clip with no pixels behind it allocates nothing
		{ "large clip cut", mainFile(magic, 3, 131072, 131072, 131072, 18, 16), "TextureClipmap::load(): can't read last mipmap from \"" + n + "\" file\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeFile(n, c.data);
		TextureClipmap clipmap;
		std::string log = logOf([&] { EXPECT_EQ(clipmap.load(n.c_str(), 0x10), 0); });
		EXPECT_EQ(log, c.message);
		EXPECT_FALSE(clipmap.isLoaded());
		EXPECT_EQ(clipmap.getNumFiles(), 0);
		EXPECT_EQ(clipmap.getFlags(), 0);
	}
	// every cut of the file fails, whatever field it falls in
	for(size_t cut : { (size_t)1, (size_t)3, (size_t)7, (size_t)19, (size_t)23, (size_t)35, (size_t)39, (size_t)41, good.size() / 2, good.size() - 2 }) {
		SCOPED_TRACE(cut);
		writeFile(n, std::vector<unsigned char>(good.begin(), good.begin() + cut));
		TextureClipmap clipmap;
		logOf([&] { EXPECT_EQ(clipmap.load(n.c_str(), 0), 0); });
		EXPECT_FALSE(clipmap.isLoaded());
	}
	
	writeFile(n, good);
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(n.c_str(), 0), 1);
	EXPECT_EQ(clipmap.getColor(3, 3), vec4(0x5a / 255.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(TextureClipmapFiles, ShortSideFileReportsTheTileAndGoesOn) {
	std::string name = saved("short.clip");
	// cut the side file inside its first tile
	std::vector<unsigned char> side = textureClipmapReadFile(name + "0000");
	side.resize(1000);
	writeFile(name + "0000", side);
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.load(name.c_str(), 0), 1);
	vec4 color;
	std::string log = logOf([&] { color = clipmap.getColor(100, 100); });
	EXPECT_EQ(log, "TextureClipmap::load_tile(): can't read tile from \"" + name + "0000\" file\n");
	// what was not read stays zero
	EXPECT_EQ(color, vec4(0.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_EQ(clipmap.getColor(1, 0), vec4(1 / 255.0f, 0.0f, 0.0f, 1.0f));
	RecordingClipmap streaming;
	ASSERT_EQ(streaming.load(name.c_str(), 0), 1);
	logOf([&] { EXPECT_EQ(streaming.setTexCoord(vec2(0.5f, 0.5f)), 1); });
	EXPECT_EQ(streaming.blocksOf(0), 256);
}

/******************************************************************************\
*
* Window streaming
*
\******************************************************************************/

class TextureClipmapStreaming : public testing::Test {
	protected:
		void SetUp() override {
			image = patternImage(1024, 1024);
			ASSERT_EQ(clipmap.create(image, 256, 0), 1);
		}
		Image image;
		RecordingClipmap clipmap;
};

TEST_F(TextureClipmapStreaming, FirstMoveUploadsEveryWindow) {
	EXPECT_EQ(clipmap.setTexCoord(vec2(0.5f, 0.5f)), 1);
	// B = 256 / 16 = 16 blocks a side
	EXPECT_EQ(clipmap.blocksOf(0), 256);
	EXPECT_EQ(clipmap.blocksOf(1), 256);
	// the last level's texture was made from its image
	EXPECT_TRUE(clipmap.whole.empty());
	const TextureClipmap::Mipmap *level0 = clipmap.getMipmap(0);
	EXPECT_EQ(level0->window[0], 24);
	EXPECT_EQ(level0->window[1], 24);
	EXPECT_EQ(level0->window[2], 40);
	EXPECT_EQ(level0->window[3], 40);
	EXPECT_EQ(clipmap.getTexCoord(0), vec4(4.0f, 4.0f, -2.0f, -2.0f));
	EXPECT_EQ(clipmap.getTexOffset(0), vec2(-0.5f, -0.5f));
	EXPECT_EQ(clipmap.getTexCoord(2), vec4(1.0f, 1.0f, 0.0f, 0.0f));
	// block (24, 24) sits at the texture's corner: texel (384, 384) of level 0
	const Block &b = clipmap.blocks[0];
	EXPECT_EQ(b.level, 0);
	EXPECT_EQ(b.x, 0);
	EXPECT_EQ(b.y, 0);
	EXPECT_EQ(b.first[0], patternOf(384, 384, 0));
	EXPECT_EQ(b.first[2], patternOf(384, 384, 2));
	
	// an unchanged window costs nothing
	clipmap.forget();
	EXPECT_EQ(clipmap.setTexCoord(vec2(0.5f, 0.5f)), 1);
	EXPECT_TRUE(clipmap.blocks.empty());
	EXPECT_TRUE(clipmap.whole.empty());
	
	TextureClipmap empty;
	EXPECT_EQ(empty.setTexCoord(vec2(0.5f, 0.5f)), 0);
}

TEST_F(TextureClipmapStreaming, OneBlockColumnUploadsOneColumnIntoTheFreedSlots) {
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	clipmap.forget();
	// one level-0 block is 1 / 64 of the clip-map; level 1 moves half a block
	clipmap.setTexCoord(vec2(0.5f + 1.0f / 64.0f, 0.5f));
	EXPECT_EQ(clipmap.blocksOf(0), 16);
	EXPECT_EQ(clipmap.blocksOf(1), 0);
	for(const Block &b : clipmap.blocks) {
		// block column 40 enters where column 24 left
		EXPECT_EQ(b.x, 0);
		EXPECT_EQ(b.first[0], patternOf(40 * 16, 0, 0));
	}
	EXPECT_EQ(clipmap.getMipmap(0)->origin[0], 1);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[1], 0);
	EXPECT_EQ(clipmap.getTexOffset(0), vec2(1.0f / 16.0f - 0.5f, -0.5f));
	
	clipmap.forget();
	clipmap.setTexCoord(vec2(0.5f + 2.0f / 64.0f, 0.5f));
	EXPECT_EQ(clipmap.blocksOf(0), 16);
	EXPECT_EQ(clipmap.blocksOf(1), 16);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[0], 2);
	EXPECT_EQ(clipmap.getMipmap(1)->origin[0], 1);
	for(const Block &b : clipmap.blocks) EXPECT_EQ(b.x, (b.level == 0) ? 16 : 0);
	
	// and back: the origin wraps below zero
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	clipmap.forget();
	clipmap.setTexCoord(vec2(0.5f - 1.0f / 64.0f, 0.5f));
	EXPECT_EQ(clipmap.blocksOf(0), 16);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[0], -1);
	for(const Block &b : clipmap.blocks) {
		if(b.level == 0) { EXPECT_EQ(b.x, 15 * 16); }
	}
}

TEST_F(TextureClipmapStreaming, AJumpUploadsTheWholeWindowAgain) {
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	clipmap.setTexCoord(vec2(0.5f + 1.0f / 64.0f, 0.5f));
	clipmap.forget();
	clipmap.setTexCoord(vec2(0.8f, 0.5f));
	EXPECT_EQ(clipmap.blocksOf(0), 256);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[0], 0);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[1], 0);
	for(const Block &b : clipmap.blocks) {
		EXPECT_GE(b.x, 0);
		EXPECT_LT(b.x, 256);
		EXPECT_EQ(b.x % 16, 0);
	}
}

TEST_F(TextureClipmapStreaming, WindowsAtTheEdgeSendOnlyBlocksInsideTheLevel) {
	clipmap.setTexCoord(vec2(0.0f, 0.0f));
	// the window reaches 8 blocks past both edges at level 0
	EXPECT_EQ(clipmap.blocksOf(0), 8 * 8);
	EXPECT_EQ(clipmap.getMipmap(0)->window[0], -8);
	clipmap.forget();
	// far-away and undefined camera positions do not break the arithmetic
	EXPECT_EQ(clipmap.setTexCoord(vec2(1e30f, -1e30f)), 1);
	EXPECT_EQ(clipmap.blocksOf(0), 0);
	EXPECT_EQ(clipmap.setTexCoord(vec2(NAN, NAN)), 1);
}

TEST_F(TextureClipmapStreaming, AnEditResendsOnlyTheChangedTiles) {
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	clipmap.forget();
	Image patch;
	ASSERT_EQ(patch.create2D(8, 8, IMAGE_FORMAT_RGBA8, 1), 1);
	ASSERT_EQ(clipmap.setImage(512, 512, patch), 1);
	EXPECT_EQ(tileOf(clipmap, 0, 2, 2).uploaded, 0);
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	// tile (2, 2) of level 0 holds blocks 32..47, the window 24..39
	EXPECT_EQ(clipmap.blocksOf(0), 8 * 8);
	EXPECT_EQ(clipmap.blocksOf(1), 8 * 8);
	ASSERT_EQ(clipmap.whole.size(), 1u);
	EXPECT_EQ(tileOf(clipmap, 0, 2, 2).uploaded, 1);
	// both levels' changed blocks lie in the window's lower right quarter
	for(const Block &b : clipmap.blocks) {
		EXPECT_GE(b.x, 8 * 16);
		EXPECT_GE(b.y, 8 * 16);
	}
}

TEST_F(TextureClipmapStreaming, DestroyMakesTheTexturesAgainAndResendsEverything) {
	clipmap.setTexCoord(vec2(0.5f, 0.5f));
	clipmap.setTexCoord(vec2(0.5f + 1.0f / 64.0f, 0.5f));
	clipmap.forget();
	clipmap.destroy();
	EXPECT_EQ(clipmap.textures_made, 2);
	EXPECT_EQ(clipmap.flag_words.size(), 2u);
	EXPECT_EQ(clipmap.getMipmap(0)->origin[0], 0);
	EXPECT_EQ(clipmap.getTexCoord(0), vec4(0.0f, 0.0f, 0.0f, 0.0f));
	clipmap.setTexCoord(vec2(0.5f + 1.0f / 64.0f, 0.5f));
	EXPECT_EQ(clipmap.blocksOf(0), 256);
	EXPECT_EQ(clipmap.blocksOf(1), 256);
}

TEST(TextureClipmapFlags, TextureFlagWords) {
	struct Case { int flags, a, b; };
	const Case cases[] = {
		{ 0, 0, TEXTURE_CLAMP },
		{ 0x1 | 0x2, TEXTURE_SRGB | TEXTURE_DEVICE_DXT, TEXTURE_CLAMP | TEXTURE_SRGB | TEXTURE_DEVICE_DXT },
		{ 0x8 | 0x40, TEXTURE_FILTER_POINT, TEXTURE_CLAMP | TEXTURE_FILTER_POINT },
		{ 0x10, TEXTURE_FILTER_LINEAR, TEXTURE_CLAMP | TEXTURE_FILTER_LINEAR },
		{ 0x20, TEXTURE_FILTER_LINEAR, TEXTURE_CLAMP | TEXTURE_FILTER_BILINEAR },
		{ 0x40 | 0x800, TEXTURE_FILTER_LINEAR | TEXTURE_ANISOTROPY_16, TEXTURE_CLAMP | TEXTURE_FILTER_TRILINEAR | TEXTURE_ANISOTROPY_16 },
		{ 0x100 | 0x400, TEXTURE_ANISOTROPY_2, TEXTURE_CLAMP | TEXTURE_ANISOTROPY_2 },
		// device bits reach no texture flag here
		{ 0xf000 | 0x4, 0, TEXTURE_CLAMP },
	};
	RecordingClipmap clipmap;
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.setFlags(0), 0); }), "TextureClipmap::setFlags(): texture is not loaded\n");
	ASSERT_EQ(clipmap.create(256, 256, 256, TEXTURE_CLIPMAP_FORMAT_R8, 0), 1);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		clipmap.flag_words.clear();
		EXPECT_EQ(clipmap.setFlags(c.flags), 1);
		EXPECT_EQ(clipmap.getFlags(), c.flags);
		ASSERT_EQ(clipmap.flag_words.size(), 1u);
		EXPECT_EQ(clipmap.flag_words[0].first, c.a);
		EXPECT_EQ(clipmap.flag_words[0].second, c.b);
	}
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

TEST(TextureClipmapEditing, TexelEditsAverageIntoTheLevelsBelow) {
	for(int point = 0; point < 2; point++) {
		SCOPED_TRACE(point ? "point" : "box");
		TextureClipmap clipmap;
		Image image = patternImage(1024, 1024);
		ASSERT_EQ(clipmap.create(image, 256, point ? TEXTURE_CLIPMAP_FILTER_POINT : 0), 1);
		ASSERT_EQ(clipmap.setColor(5, 7, vec4(1.0f, 1.0f, 1.0f, 0.0f)), 1);
		EXPECT_EQ(clipmap.getColor(5, 7), vec4(1.0f, 1.0f, 1.0f, 0.0f));
		const TextureClipmap::Tile &tile = tileOf(clipmap, 1, 0, 0);
		EXPECT_EQ(tile.modified, 1);
		EXPECT_EQ(tile.uploaded, 0);
		const unsigned char *texel = tile.image->getPixels() + (256 * 3 + 2) * 4;
		if(point) {
			EXPECT_EQ(texel[0], 255);
			EXPECT_EQ(texel[3], 0);
		} else {
			// level-0 texels (4..5, 6..7): one edited, three of the pattern
			EXPECT_EQ(texel[0], (4 + 5 + 4 + 255) / 4);
			EXPECT_EQ(texel[1], (6 + 6 + 7 + 255) / 4);
			EXPECT_EQ(texel[3], (255 * 3 + 0) / 4);
		}
		// the change reaches the last level's smallest mipmap
		const Image *last = clipmap.getMipmap(2)->tiles[0].image;
		EXPECT_EQ(clipmap.getMipmap(2)->tiles[0].uploaded, 0);
		const unsigned char *top = last->getPixels2D(0) + (256 * 1 + 1) * 4;
		if(point) { EXPECT_EQ(top[3], 0); }
		else { EXPECT_EQ(top[3], (255 * 3 + (255 * 3 + 0) / 4) / 4); }
		const unsigned char *smallest = last->getPixels2D(last->getNumMipmaps() - 1);
		if(point) { EXPECT_EQ(smallest[3], 0); }
	}
}

TEST(TextureClipmapEditing, RectanglesReadAndWriteAcrossTiles) {
	TextureClipmap clipmap;
	Image image = patternImage(1024, 1024);
	ASSERT_EQ(clipmap.create(image, 256, 0), 1);
	Image part;
	ASSERT_EQ(clipmap.getImage(250, 500, 20, 30, part), 1);
	EXPECT_EQ(part.getWidth(), 20);
	EXPECT_EQ(part.getHeight(), 30);
	EXPECT_EQ(part.getFormat(), IMAGE_FORMAT_RGBA8);
	Image expected;
	ASSERT_EQ(expected.create2D(20, 30, IMAGE_FORMAT_RGBA8, 1), 1);
	ASSERT_EQ(expected.copy(image, 0, 0, 250, 500, 20, 30), 1);
	EXPECT_TRUE(sameLevel0(part, expected));
	
	// past level 0: zeros
	Image edge;
	ASSERT_EQ(clipmap.getImage(1020, -2, 8, 4, edge), 1);
	const unsigned char *p = edge.getPixels();
	EXPECT_EQ(p[0], 0);
	EXPECT_EQ(p[3], 0);
	const unsigned char *inside = p + (2 * 8 + 3) * 4;
	EXPECT_EQ(inside[0], patternOf(1023, 0, 0));
	EXPECT_EQ(inside[3], 255);
	const unsigned char *outside = p + (2 * 8 + 4) * 4;
	EXPECT_EQ(outside[3], 0);
	
	// an R8 image is converted and written with its mipmaps
	Image gray;
	ASSERT_EQ(gray.create2D(40, 40, IMAGE_FORMAT_R8, 1), 1);
	memset(gray.getPixels(), 200, gray.getSize());
	ASSERT_EQ(clipmap.setImage(240, 240, gray), 1);
	EXPECT_EQ(clipmap.getColor(255, 255), vec4(200 / 255.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(clipmap.getColor(279, 279), vec4(200 / 255.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(clipmap.getColor(280, 279)[0], patternOf(280, 279, 0) / 255.0f);
	const unsigned char *level1 = tileOf(clipmap, 1, 0, 0).image->getPixels() + (256 * 130 + 130) * 4;
	EXPECT_EQ(level1[0], 200);
	const Image *last = clipmap.getMipmap(2)->tiles[0].image;
	EXPECT_EQ(last->getPixels2D(0)[(256 * 65 + 65) * 4], 200);
	
	// clipped at the far corner and at negative positions
	ASSERT_EQ(clipmap.setImage(1010, 1010, gray), 1);
	ASSERT_EQ(clipmap.setImage(-30, -30, gray), 1);
	EXPECT_EQ(clipmap.getColor(9, 9)[0], 200 / 255.0f);
	EXPECT_EQ(clipmap.getColor(1023, 1023)[0], 200 / 255.0f);
}

TEST(TextureClipmapEditing, SingleLevelClipmapsUseTheLastImage) {
	TextureClipmap clipmap;
	Image image = patternImage(1024, 1024);
	ASSERT_EQ(clipmap.create(image, 1024, 0), 1);
	ASSERT_EQ(clipmap.getNumTextures(), 1);
	EXPECT_EQ(clipmap.getNumFiles(), 0);
	Image part;
	ASSERT_EQ(clipmap.getImage(700, 300, 16, 16, part), 1);
	Image expected;
	ASSERT_EQ(expected.create2D(16, 16, IMAGE_FORMAT_RGBA8, 1), 1);
	ASSERT_EQ(expected.copy(image, 0, 0, 700, 300, 16, 16), 1);
	EXPECT_TRUE(sameLevel0(part, expected));
	ASSERT_EQ(clipmap.setColor(1023, 1023, vec4(0.0f, 0.0f, 0.0f, 0.0f)), 1);
	EXPECT_EQ(clipmap.getColor(1023, 1023), vec4(0.0f, 0.0f, 0.0f, 0.0f));
	const Image *last = clipmap.getMipmap(0)->tiles[0].image;
	EXPECT_EQ(last->getPixels2D(1)[(512 * 511 + 511) * 4 + 3], (255 * 3) / 4);
}

TEST(TextureClipmapEditing, RefusedEdits) {
	TextureClipmap empty;
	Image image;
	struct Case { const char *message; std::function<void()> call; };
	std::vector<Case> cases = {
		{ "TextureClipmap::getImage(): texture is not loaded\n", [&] { EXPECT_EQ(empty.getImage(0, 0, 4, 4, image), 0); } },
		{ "TextureClipmap::setImage(): texture is not loaded\n", [&] { EXPECT_EQ(empty.setImage(0, 0, image), 0); } },
		{ "TextureClipmap::getColor(): texture is not loaded\n", [&] { EXPECT_EQ(empty.getColor(0, 0), vec4(0.0f, 0.0f, 0.0f, 0.0f)); } },
		{ "TextureClipmap::setColor(): texture is not loaded\n", [&] { EXPECT_EQ(empty.setColor(0, 0, vec4(1.0f)), 0); } },
		{ "TextureClipmap::setColor(): texture is not loaded\n", [&] { EXPECT_EQ(empty.setColor(vec4(1.0f)), 0); } },
		{ "TextureClipmap::compress(): texture is not loaded\n", [&] { EXPECT_EQ(empty.compress(), 0); } },
		{ "TextureClipmap::decompress(): texture is not loaded\n", [&] { EXPECT_EQ(empty.decompress(), 0); } },
	};
	for(const Case &c : cases) EXPECT_EQ(logOf(c.call), c.message);
	
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.create(512, 512, 256, TEXTURE_CLIPMAP_FORMAT_RGBA8, 0), 1);
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.setImage(0, 0, image), 0); }), "TextureClipmap::setImage(): image is not loaded\n");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.setColor(512, 0, vec4(1.0f)), 0); }), "TextureClipmap::setColor(): bad coordinates 512x0\n");
	EXPECT_EQ(logOf([&] { clipmap.getColor(0, -1); }), "TextureClipmap::getColor(): bad coordinates 0x-1\n");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.getImage(0, 0, 0, 4, image), 0); }), "TextureClipmap::getImage(): bad size coordinates 0x4\n");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.decompress(), 0); }), "TextureClipmap::decompress(): can't decompress \"RGBA8\" texture\n");
	Image half;
	ASSERT_EQ(half.create2D(8, 8, IMAGE_FORMAT_RGBA16F, 1), 1);
	EXPECT_TRUE(contains(logOf([&] { EXPECT_EQ(clipmap.setImage(0, 0, half), 0); }), "TextureClipmap::setImage(): can't create image mipmaps\n"));
	
	ASSERT_EQ(clipmap.compress(), 1);
	EXPECT_EQ(logOf([&] { clipmap.getColor(0, 0); }), "TextureClipmap::getColor(): can't get color from DXT5 texture\n");
	EXPECT_EQ(logOf([&] { clipmap.setColor(0, 0, vec4(1.0f)); }), "TextureClipmap::setColor(): can't set color into DXT5 texture\n");
	EXPECT_EQ(logOf([&] { clipmap.getImage(2, 0, 4, 4, image); }), "TextureClipmap::getImage(): bad offset coordinates 2x0\n");
	EXPECT_EQ(logOf([&] { clipmap.getImage(0, 0, 4, 6, image); }), "TextureClipmap::getImage(): bad size coordinates 4x6\n");
	Image patch;
	ASSERT_EQ(patch.create2D(8, 8, IMAGE_FORMAT_RGBA8, 1), 1);
	EXPECT_EQ(logOf([&] { clipmap.setImage(0, 6, patch); }), "TextureClipmap::setImage(): bad offset coordinates 0x6\n");
	EXPECT_EQ(logOf([&] { EXPECT_EQ(clipmap.compress(), 0); }), "TextureClipmap::compress(): can't compress \"DXT5\" texture\n");
}

TEST(TextureClipmapEditing, CompressAndDecompressEveryTile) {
	TextureClipmap clipmap;
	ASSERT_EQ(clipmap.create(512, 512, 256, TEXTURE_CLIPMAP_FORMAT_RGB8, 0), 1);
	ASSERT_EQ(clipmap.setColor(vec4(1.0f, 0.0f, 0.0f, 1.0f)), 1);
	ASSERT_EQ(clipmap.compress(), 1);
	EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_DXT1);
	for(int i = 0; i < 4; i++) {
		const TextureClipmap::Tile &tile = clipmap.getMipmap(0)->tiles[i];
		ASSERT_NE(tile.image, nullptr);
		EXPECT_EQ(tile.image->getFormat(), IMAGE_FORMAT_DXT1);
		EXPECT_EQ(tile.modified, 1);
	}
	EXPECT_EQ(clipmap.getMipmap(1)->tiles[0].image->getFormat(), IMAGE_FORMAT_DXT1);
	// block-aligned rectangles still read and write
	Image part;
	ASSERT_EQ(clipmap.getImage(4, 8, 8, 4, part), 1);
	EXPECT_EQ(part.getFormat(), IMAGE_FORMAT_DXT1);
	Image patch;
	ASSERT_EQ(patch.create2D(16, 16, IMAGE_FORMAT_RGB8, 1), 1);
	ASSERT_EQ(clipmap.setImage(16, 16, patch), 1);
	
	ASSERT_EQ(clipmap.decompress(), 1);
	EXPECT_EQ(clipmap.getFormat(), TEXTURE_CLIPMAP_FORMAT_RGB8);
	EXPECT_EQ(clipmap.getColor(300, 300), vec4(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(clipmap.getColor(20, 20), vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

} // namespace
