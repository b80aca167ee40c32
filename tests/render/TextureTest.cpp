// The abstract texture: names, format classes, memory estimate, image code
// mapping and the screen quads drawn through Ffp.

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "image/Image.h"
#include "render/Ffp.h"
#include "render/Texture.h"
#include "render/null/NULLExt.h"

#include "common/LogCapture.h"

namespace {

using test_common::logOf;

// a texture whose description the test sets directly
class DescTexture : public Texture {
	public:
		void describe(int type_, int format_, int flags_, int width_, int height_, int depth_, int mipmaps_, int layers_) {
			type = type_;
			format = format_;
			flags = flags_;
			width = width_;
			height = height_;
			depth = depth_;
			num_mipmaps = mipmaps_;
			num_layers = layers_;
		}
		int estimate() { return get_memory_usage(); }
		
		int create(Image &, int) override { return 0; }
		int create2D(int, int, int, int) override { return 0; }
		int create3D(int, int, int, int, int) override { return 0; }
		int createCube(int, int, int, int) override { return 0; }
		int create2DArray(int, int, int, int, int) override { return 0; }
		int load(const char *, int) override { return 0; }
		int setImage(Image &) override { return 0; }
		int getImage(Image &) override { return 0; }
		void clear() override { clear_description(); }
		void destroy() override { }
		void setFlags(int f) override { flags = f; }
		void setMipOffset(int offset) override { mip_offset = offset; }
		int copy2D(int, int, int, int, int, int) override { return 0; }
		int copyCube(int, int, int, int, int, int, int) override { return 0; }
		int isRenderFlipped() const override { return 0; }
};

// an Ffp that keeps every triangle batch it is given
class TextureRecordingFfp : public Ffp {
	public:
		struct Batch {
			std::vector<Ffp::Vertex> vertex;
			std::vector<unsigned short> indices;
		};
		std::vector<Batch> batches;
		int lines = 0;
		
		int isEnabled() const override { return 0; }
		void enable(int) override { }
		void disable() override { }
		void setOrtho(int, int) override { }
		void setTransform(const float *) override { }
		void getTransform(float *) override { }
	protected:
		void render_lines(Vertex *, int, unsigned short *, int) override { lines++; }
		void render_triangles(Vertex *vertex, int num_vertex, unsigned short *indices, int num_indices) override {
			Batch batch;
			batch.vertex.assign(vertex, vertex + num_vertex);
			batch.indices.assign(indices, indices + num_indices);
			batches.push_back(batch);
		}
		void render_screen() override { }
};

struct Corner { float x, y, s, t, p, q; };

void expectBatch(const TextureRecordingFfp::Batch &batch, const std::vector<Corner> &corners, const std::vector<unsigned short> &indices) {
	ASSERT_EQ(batch.vertex.size(), corners.size());
	EXPECT_EQ(batch.indices, indices);
	for(size_t i = 0; i < corners.size(); i++) {
		const Ffp::Vertex &v = batch.vertex[i];
		const Corner &c = corners[i];
		EXPECT_FLOAT_EQ(v.xyz[0], c.x) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.xyz[1], c.y) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.xyz[2], 0.0f) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.texcoord[0], c.s) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.texcoord[1], c.t) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.texcoord[2], c.p) << "vertex " << i;
		EXPECT_FLOAT_EQ(v.texcoord[3], c.q) << "vertex " << i;
	}
}

const std::vector<unsigned short> QUAD = { 0, 1, 2, 2, 3, 0 };
const std::vector<unsigned short> TRIANGLE = { 0, 1, 2 };

} // namespace

/******************************************************************************\
*
* Description, names, classes
*
\******************************************************************************/

TEST(TextureTest, NewAndClearedTextureHasTheDefaultDescription) {
	DescTexture texture;
	for(int pass = 0; pass < 2; pass++) {
		EXPECT_EQ(texture.getType(), TEXTURE_2D);
		EXPECT_EQ(texture.getFormat(), TEXTURE_FORMAT_RGBA8);
		EXPECT_EQ(texture.getFlags(), 0);
		EXPECT_EQ(texture.getMipOffset(), 0);
		EXPECT_EQ(texture.getWidth(), 1);
		EXPECT_EQ(texture.getHeight(), 1);
		EXPECT_EQ(texture.getDepth(), 1);
		EXPECT_EQ(texture.getNumMipmaps(), 1);
		EXPECT_EQ(texture.getNumLayers(), 1);
		EXPECT_EQ(texture.getMemoryUsage(), 0);
		EXPECT_EQ(texture.getMultisample(), 0);
		// a used texture comes back to the same state
		texture.describe(TEXTURE_CUBE, TEXTURE_FORMAT_DXT1, 0x200000, 64, 64, 1, 7, 6);
		texture.setMipOffset(3);
		texture.estimate();
		texture.clear();
	}
}

TEST(TextureTest, TypeAndFormatNames) {
	const char *const formats[TEXTURE_NUM_FORMATS] = {
		"R8", "RG8", "RGB8", "RGBA8", "R16", "RG16", "RGB16", "RGBA16",
		"R16F", "RG16F", "RGB16F", "RGBA16F", "R32F", "RG32F", "RGB32F", "RGBA32F",
		"R5G6B5", "RGBA4", "RGB5A1", "RGB10A2", "RG11B10F",
		"DXT1", "DXT3", "DXT5", "ATI1", "ATI2",
		"D16", "D24", "D24S8", "D32F", "D32FS8",
	};
	ASSERT_EQ(TEXTURE_NUM_FORMATS, 31);
	DescTexture texture;
	for(int format = 0; format < TEXTURE_NUM_FORMATS; format++) {
		EXPECT_STREQ(Texture::getFormatName(format), formats[format]) << format;
		texture.describe(TEXTURE_2D, format, 0, 1, 1, 1, 1, 1);
		EXPECT_STREQ(texture.getFormatName(), formats[format]) << format;
	}
	const char *const types[TEXTURE_NUM_TYPES] = { "2D", "3D", "Cube", "2D_Array" };
	for(int type = 0; type < TEXTURE_NUM_TYPES; type++) {
		EXPECT_STREQ(Texture::getTypeName(type), types[type]) << type;
		texture.describe(type, 0, 0, 1, 1, 1, 1, 1);
		EXPECT_STREQ(texture.getTypeName(), types[type]) << type;
	}
	// codes outside the tables are named, never read past them
	for(int code : { -1, 31, 1000, INT_MIN, INT_MAX }) {
		EXPECT_STREQ(Texture::getFormatName(code), "Unknown") << code;
	}
	for(int code : { -1, 4, 7, INT_MIN }) {
		EXPECT_STREQ(Texture::getTypeName(code), "Unknown") << code;
	}
}

TEST(TextureTest, FormatClassesFollowTheCodeRanges) {
	struct Range { int first, last; };
	struct Class { const char *name; int (Texture::*is)() const; std::vector<Range> ranges; };
	const Class classes[] = {
		{ "raw", &Texture::isRawFormat, { { 0, 20 }, { 26, 30 } } },
		{ "uchar", &Texture::isUCharFormat, { { 0, 3 }, { 21, 25 } } },
		{ "ushort", &Texture::isUShortFormat, { { 4, 7 } } },
		{ "half", &Texture::isHalfFormat, { { 8, 11 } } },
		{ "float", &Texture::isFloatFormat, { { 12, 15 } } },
		{ "combined", &Texture::isCombinedFormat, { { 16, 20 } } },
		{ "compressed", &Texture::isCompressedFormat, { { 21, 25 } } },
		{ "color", &Texture::isColorFormat, { { 0, 25 } } },
		{ "depth", &Texture::isDepthFormat, { { 26, 30 } } },
	};
	DescTexture texture;
	for(const Class &c : classes) {
		for(int format = -2; format < TEXTURE_NUM_FORMATS + 2; format++) {
			int expected = 0;
			for(const Range &r : c.ranges) {
				if(format >= r.first && format <= r.last) expected = 1;
			}
			texture.describe(TEXTURE_2D, format, 0, 1, 1, 1, 1, 1);
			EXPECT_EQ((texture.*c.is)(), expected) << c.name << " " << format;
		}
	}
	// the cases people get wrong
	texture.describe(TEXTURE_2D, TEXTURE_FORMAT_D24S8, 0, 1, 1, 1, 1, 1);
	EXPECT_EQ(texture.isRawFormat(), 1);
	texture.describe(TEXTURE_2D, TEXTURE_FORMAT_DXT5, 0, 1, 1, 1, 1, 1);
	EXPECT_EQ(texture.isRawFormat(), 0);
	texture.describe(TEXTURE_2D, TEXTURE_FORMAT_D16, 0, 1, 1, 1, 1, 1);
	EXPECT_EQ(texture.isColorFormat(), 0);
}

TEST(TextureTest, MultisampleTakesTheFirstBitSet) {
	struct Case { int flags, samples; };
	const Case cases[] = {
		{ 0, 0 }, { 0x100000, 2 }, { 0x200000, 4 }, { 0x400000, 8 },
		{ 0x300000, 2 }, { 0x600000, 4 }, { 0x700000, 2 }, { 0x800000, 0 }, { ~0x700000, 0 },
	};
	DescTexture texture;
	for(const Case &c : cases) {
		EXPECT_EQ(Texture::getMultisample(c.flags), c.samples) << std::hex << c.flags;
		texture.setFlags(c.flags);
		EXPECT_EQ(texture.getMultisample(), c.samples) << std::hex << c.flags;
	}
}

TEST(TextureTest, ImageCodesMapToTextureCodes) {
	for(int format = IMAGE_FORMAT_R8; format <= IMAGE_FORMAT_RGB10A2; format++) {
		EXPECT_EQ(Texture::getImageFormat(format), format);
		EXPECT_STREQ(Texture::getFormatName(Texture::getImageFormat(format)), Image::getFormatName(format));
	}
	for(int format = IMAGE_FORMAT_DXT1; format <= IMAGE_FORMAT_ATI2; format++) {
		EXPECT_EQ(Texture::getImageFormat(format), format + 1);
		EXPECT_STREQ(Texture::getFormatName(Texture::getImageFormat(format)), Image::getFormatName(format));
	}
	for(int format : { -1, (int)IMAGE_NUM_FORMATS, 30, INT_MAX, INT_MIN }) {
		EXPECT_EQ(Texture::getImageFormat(format), -1) << format;
	}
	for(int type = 0; type < IMAGE_NUM_TYPES; type++) {
		EXPECT_EQ(Texture::getImageType(type), type);
		EXPECT_STREQ(Texture::getTypeName(type), Image::getTypeName(type));
	}
	for(int type : { -1, (int)IMAGE_NUM_TYPES, INT_MAX }) {
		EXPECT_EQ(Texture::getImageType(type), -1) << type;
	}
}

/******************************************************************************\
*
* Memory estimate
*
\******************************************************************************/

TEST(TextureTest, MemoryEstimate) {
	struct Case { const char *what; int type, format, flags, width, height, depth, mipmaps, layers, bytes; };
	const Case cases[] = {
		{ "256 RGBA8 full chain", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, 256, 256, 1, 9, 1, 349524 },
		{ "the same with 4 samples", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x200000, 256, 256, 1, 9, 1, 349524 * 4 },
		{ "first multisample bit wins", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x300000, 16, 16, 1, 1, 1, 1024 * 2 },
		{ "8 samples", TEXTURE_2D, TEXTURE_FORMAT_R8, 0x400000, 16, 16, 1, 1, 1, 256 * 8 },
		{ "DXT1 cube halves", TEXTURE_CUBE, TEXTURE_FORMAT_DXT1, 0, 64, 64, 1, 1, 6, 12288 },
		{ "ATI1 halves", TEXTURE_2D, TEXTURE_FORMAT_ATI1, 0, 64, 32, 1, 1, 1, 1024 },
		{ "DXT5 one byte", TEXTURE_2D, TEXTURE_FORMAT_DXT5, 0, 64, 32, 1, 1, 1, 2048 },
		{ "DXT1 chain", TEXTURE_2D, TEXTURE_FORMAT_DXT1, 0, 8, 8, 1, 4, 1, (64 + 16 + 4 + 1) / 2 },
		{ "3D RGB8 counts four", TEXTURE_3D, TEXTURE_FORMAT_RGB8, 0, 4, 4, 4, 3, 1, (64 + 8 + 1) * 4 },
		{ "2D array", TEXTURE_2D_ARRAY, TEXTURE_FORMAT_RGBA16F, 0, 32, 16, 1, 2, 5, (512 + 128) * 5 * 8 },
		{ "non-square chain stops halving at 1", TEXTURE_2D, TEXTURE_FORMAT_R32F, 0, 8, 2, 1, 4, 1, (16 + 4 + 2 + 1) * 4 },
		{ "levels past 1x1 count one texel", TEXTURE_2D, TEXTURE_FORMAT_RGBA32F, 0, 2, 2, 1, 5, 1, (4 + 1 + 1 + 1 + 1) * 16 },
		{ "D32FS8", TEXTURE_2D, TEXTURE_FORMAT_D32FS8, 0, 10, 10, 1, 1, 1, 800 },
		{ "RG11B10F", TEXTURE_2D, TEXTURE_FORMAT_RG11B10F, 0, 10, 10, 1, 1, 1, 400 },
		{ "RGB32F", TEXTURE_2D, TEXTURE_FORMAT_RGB32F, 0, 10, 10, 1, 1, 1, 1200 },
		{ "no levels", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, 16, 16, 1, 0, 1, 0 },
		{ "unknown format counts nothing", TEXTURE_2D, 31, 0, 16, 16, 1, 1, 1, 0 },
		{ "negative format counts nothing", TEXTURE_2D, -1, 0, 16, 16, 1, 1, 1, 0 },
		{ "sizes below 1 count as 1", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, -5, 0, -3, 1, -2, 4 },
		// too large for an int: the largest int, not a wrapped or negative size
		{ "16384^2 RGBA32F array", TEXTURE_2D_ARRAY, TEXTURE_FORMAT_RGBA32F, 0, 16384, 16384, 1, 15, 64, INT_MAX },
		{ "huge 3D", TEXTURE_3D, TEXTURE_FORMAT_RGBA32F, 0x400000, INT_MAX, INT_MAX, INT_MAX, 32, INT_MAX, INT_MAX },
		{ "8 samples overflow", TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0x400000, 16384, 16384, 1, 1, 1, INT_MAX },
		// a huge level count costs no more than the real levels
		{ "level count INT_MAX", TEXTURE_2D, TEXTURE_FORMAT_R8, 0, 4, 4, 1, INT_MAX, 1, INT_MAX },
		{ "level count 1000", TEXTURE_2D, TEXTURE_FORMAT_R8, 0, 4, 4, 1, 1000, 1, 16 + 4 + 998 },
	};
	DescTexture texture;
	for(const Case &c : cases) {
		EXPECT_EQ(Texture::getMemoryUsage(c.type, c.format, c.flags, c.width, c.height, c.depth, c.mipmaps, c.layers), c.bytes) << c.what;
		texture.describe(c.type, c.format, c.flags, c.width, c.height, c.depth, c.mipmaps, c.layers);
		EXPECT_EQ(texture.estimate(), c.bytes) << c.what;
		EXPECT_EQ(texture.getMemoryUsage(), c.bytes) << c.what;
	}
}

/******************************************************************************\
*
* Screen quads
*
\******************************************************************************/

class TextureDrawTest : public testing::Test {
	protected:
		void SetUp() override {
			// the back end's drawer would take the calls otherwise
			NULLExt::shutdown();
			ASSERT_EQ(Ffp::get(), nullptr);
			ffp = new TextureRecordingFfp();
			ASSERT_EQ(Ffp::get(), ffp);
		}
		void TearDown() override {
			delete ffp;
		}
		TextureRecordingFfp *ffp = nullptr;
		DescTexture texture;
};

TEST_F(TextureDrawTest, Render2DDrawsOneQuad) {
	texture.describe(TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 1);
	texture.render2D(10.0f, 20.0f, 110.0f, 70.0f);
	ASSERT_EQ(ffp->batches.size(), 1u);
	expectBatch(ffp->batches[0], {
		{ 10.0f, 20.0f, 0.0f, 0.0f, 0.0f, 1.0f },
		{ 110.0f, 20.0f, 1.0f, 0.0f, 0.0f, 1.0f },
		{ 110.0f, 70.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ 10.0f, 70.0f, 0.0f, 1.0f, 0.0f, 1.0f },
	}, QUAD);
	EXPECT_EQ(ffp->lines, 0);
}

TEST_F(TextureDrawTest, Render2DArrayCarriesTheLayer) {
	texture.describe(TEXTURE_2D_ARRAY, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 8);
	texture.render2DArray(5.0f, -1.0f, -1.0f, 1.0f, 1.0f);
	ASSERT_EQ(ffp->batches.size(), 1u);
	expectBatch(ffp->batches[0], {
		{ -1.0f, -1.0f, 0.0f, 0.0f, 5.0f, 1.0f },
		{ 1.0f, -1.0f, 1.0f, 0.0f, 5.0f, 1.0f },
		{ 1.0f, 1.0f, 1.0f, 1.0f, 5.0f, 1.0f },
		{ -1.0f, 1.0f, 0.0f, 1.0f, 5.0f, 1.0f },
	}, QUAD);
}

TEST_F(TextureDrawTest, Render2DScreenDrawsOneCoveringTriangle) {
	texture.describe(TEXTURE_2D, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 1);
	texture.render2DScreen(10.0f, 20.0f, 110.0f, 70.0f);
	ASSERT_EQ(ffp->batches.size(), 1u);
	expectBatch(ffp->batches[0], {
		{ 10.0f, 20.0f, 0.0f, 0.0f, 0.0f, 1.0f },
		{ 210.0f, 20.0f, 2.0f, 0.0f, 0.0f, 1.0f },
		{ 10.0f, 120.0f, 0.0f, 2.0f, 0.0f, 1.0f },
	}, TRIANGLE);
}

TEST_F(TextureDrawTest, RenderCubeCarriesEachFaceDirections) {
	const float directions[6][4][3] = {
		{ { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
		{ { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
		{ { -1, 1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { -1, 1, 1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
		{ { -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 } },
		{ { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 }, { 1, -1, -1 } },
	};
	texture.describe(TEXTURE_CUBE, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 6);
	for(int face = 0; face < 6; face++) {
		SCOPED_TRACE(face);
		ffp->batches.clear();
		texture.renderCube(face, 0.0f, 0.0f, 64.0f, 32.0f);
		ASSERT_EQ(ffp->batches.size(), 1u);
		const float (*d)[3] = directions[face];
		expectBatch(ffp->batches[0], {
			{ 0.0f, 0.0f, d[0][0], d[0][1], d[0][2], (float)face },
			{ 64.0f, 0.0f, d[1][0], d[1][1], d[1][2], (float)face },
			{ 64.0f, 32.0f, d[2][0], d[2][1], d[2][2], (float)face },
			{ 0.0f, 32.0f, d[3][0], d[3][1], d[3][2], (float)face },
		}, QUAD);
	}
}

TEST_F(TextureDrawTest, WrongTypeLogsAndDrawsNothing) {
	struct Case { const char *what; int type; void (*draw)(Texture &); const char *message; };
	const Case cases[] = {
		{ "render2D on Cube", TEXTURE_CUBE, [](Texture &t) { t.render2D(0, 0, 1, 1); },
			"Texture::render2D(): bad texture type Cube\n" },
		{ "render2D on 2D_Array", TEXTURE_2D_ARRAY, [](Texture &t) { t.render2D(0, 0, 1, 1); },
			"Texture::render2D(): bad texture type 2D_Array\n" },
		{ "render2DScreen on 3D", TEXTURE_3D, [](Texture &t) { t.render2DScreen(0, 0, 1, 1); },
			"Texture::render2DScreen(): bad texture type 3D\n" },
		{ "renderCube face 3 on 2D", TEXTURE_2D, [](Texture &t) { t.renderCube(3, 0, 0, 1, 1); },
			"Texture::renderCube(): bad texture type 2D\n" },
		{ "render2DArray on 2D", TEXTURE_2D, [](Texture &t) { t.render2DArray(1, 0, 0, 1, 1); },
			"Texture::render2DArray(): bad texture type 2D\n" },
		{ "render2D on an unknown type", 9, [](Texture &t) { t.render2D(0, 0, 1, 1); },
			"Texture::render2D(): bad texture type Unknown\n" },
	};
	for(const Case &c : cases) {
		texture.describe(c.type, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 6);
		std::string log = logOf([&] { c.draw(texture); });
		EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
		EXPECT_TRUE(ffp->batches.empty()) << c.what;
		EXPECT_EQ(ffp->getNumVertex(), 0) << c.what;
	}
}

// a face outside 0 to 5 would read past the direction table
TEST_F(TextureDrawTest, RenderCubeRefusesAFaceOutsideTheCube) {
	texture.describe(TEXTURE_CUBE, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 6);
	for(int face : { -1, 6, 1000, INT_MIN, INT_MAX }) {
		std::string log = logOf([&] { texture.renderCube(face, 0, 0, 1, 1); });
		EXPECT_NE(log.find("Texture::renderCube(): bad face " + std::to_string(face) + "\n"), std::string::npos) << log;
		EXPECT_TRUE(ffp->batches.empty()) << face;
	}
}

TEST(TextureDrawNoFfpTest, DrawingWithoutADrawerDoesNothing) {
	NULLExt::shutdown();
	ASSERT_EQ(Ffp::get(), nullptr);
	DescTexture texture;
	texture.render2D(0, 0, 1, 1);
	texture.render2DScreen(0, 0, 1, 1);
	texture.describe(TEXTURE_CUBE, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 6);
	texture.renderCube(0, 0, 0, 1, 1);
	texture.describe(TEXTURE_2D_ARRAY, TEXTURE_FORMAT_RGBA8, 0, 4, 4, 1, 1, 2);
	texture.render2DArray(1, 0, 0, 1, 1);
}
