// The renderer root's generated textures (environment, colour lookup, light
// noise and vector cube) and its debug displays, on a back end whose
// textures keep the images they are given and whose drawer records quads.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderRootUtil.h"
#include "RenderTestUtil.h"
#include "renderer/VisualizerTestUtil.h"
#include "common/CommaLocale.h"
#include "common/CubeTexels.h"
#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "render/Texture.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLFfp.h"
#include "render/null/NULLTexture.h"

using namespace render_root_test;
using render_test::contains;

namespace {

// keeps a copy of the last image and counts the replacements
class ImageTexture : public NULLTexture {
	public:
		int create(Image &image, int flags) override {
			kept = image;
			return NULLTexture::create(image, flags);
		}
		int setImage(Image &image) override {
			sets++;
			kept = image;
			return NULLTexture::setImage(image);
		}
		Image kept;
		int sets = 0;
};

class ImageManager : public NULLRenderManager {
	protected:
		Texture *create_texture() const override { return new ImageTexture(); }
};

class RenderLightingTest : public RenderRootTest {
	protected:
		void SetUp() override {
			RenderRootTest::SetUp();
			delete render;
			delete engine.render_manager;
			engine.render_manager = new ImageManager();
			render = new TestRender();
			engine.render = render;
		}
		static const Image &image(Texture *texture) {
			return static_cast<ImageTexture*>(texture)->kept;
		}
		static int sets(Texture *texture) {
			return static_cast<ImageTexture*>(texture)->sets;
		}
		render_test::TempDir dir;
};

// every texel of a cube image, as bytes
template <class F> void for_each_cube(const Image &image, F &&f) {
	for(int face = 0; face < 6; face++) {
		for(int y = 0; y < image.getHeight(); y++) {
			for(int x = 0; x < image.getWidth(); x++) {
				Image::Pixel p = image.getCube(x, y, face);
				f(face, x, y, p.iv);
			}
		}
	}
}

// the direction a texel of the 32 x 32 environment cube stands for
vec3 texel_direction(int face, int x, int y) {
	return test_common::cubeTexelDirection(face, x, y, 32, 32);
}

// the first band: coefficient k grows along this axis of the direction
struct FirstBand { int k; int axis; };
const FirstBand first_band[] = { { 1, 1 }, { 2, 2 }, { 3, 0 } };

// a Radiance file of float colours, flat scanlines
void save_hdr(const std::string &name, int width, int height, const std::vector<float> &rgb) {
	FILE *file = fopen(name.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fprintf(file, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", height, width);
	for(int i = 0; i < width * height; i++) {
		float r = rgb[i * 3 + 0], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
		float m = fmaxf(r, fmaxf(g, b));
		unsigned char e[4] = { 0, 0, 0, 0 };
		if(m > 1e-32f) {
			int exponent;
			float scale = frexpf(m, &exponent) * 256.0f / m;
			e[0] = (unsigned char)(r * scale);
			e[1] = (unsigned char)(g * scale);
			e[2] = (unsigned char)(b * scale);
			e[3] = (unsigned char)(exponent + 128);
		}
		fwrite(e, 1, 4, file);
	}
	fclose(file);
}

}

/******************************************************************************\
*
* Environment lighting
*
\******************************************************************************/

TEST_F(RenderLightingTest, FirstCoefficientAloneGivesAUniformCube) {
	// no name: zero coefficients, black and opaque
	for_each_cube(image(render->getEnvironmentTexture()), [](int, int, int, const int *p) {
		ASSERT_EQ(p[0], 0);
		ASSERT_EQ(p[3], 255);
	});
	vec3 c[9];
	c[0] = vec3(1.0f, 1.0f, 1.0f);
	render->setEnvironmentCoefficients(c);
	Texture *texture = render->getEnvironmentTexture();
	for_each_cube(image(texture), [](int f, int x, int y, const int *p) {
		ASSERT_TRUE(p[0] == 71 && p[1] == 71 && p[2] == 71 && p[3] == 255) << f << " " << x << " " << y;
	});
	render->setEnvironmentExposure(4.0f);
	EXPECT_EQ(render->getEnvironmentTexture(), texture);
	for_each_cube(image(texture), [](int, int, int, const int *p) { ASSERT_EQ(p[0], 255); });
	render->setEnvironmentExposure(-1.0f);
	for_each_cube(image(render->getEnvironmentTexture()), [](int, int, int, const int *p) {
		ASSERT_EQ(p[0], 0);
		ASSERT_EQ(p[3], 255);
	});
}

TEST_F(RenderLightingTest, QuadraticCoefficientsShapeTheCube) {
	vec3 c[9];
	c[6] = vec3(1.0f, 0.0f, 0.0f);
	render->setEnvironmentCoefficients(c);
	int centres = 0;
	for_each_cube(image(render->getEnvironmentTexture()), [&](int f, int x, int y, const int *p) {
		vec3 d = texel_direction(f, x, y);
		if(d.z * d.z <= 1.0f / 3.0f) { ASSERT_EQ(p[0], 0) << f << " " << x << " " << y; }
		if(fabsf(d.z) > 0.998f) {
			EXPECT_EQ(p[0], 160);
			centres++;
		}
		ASSERT_EQ(p[1], 0);
	});
	EXPECT_EQ(centres, 8);
	
	c[6] = vec3(0.0f);
	c[7] = vec3(1.0f, 0.0f, 0.0f);
	render->setEnvironmentCoefficients(c);
	for_each_cube(image(render->getEnvironmentTexture()), [&](int f, int x, int y, const int *p) {
		vec3 d = texel_direction(f, x, y);
		if(d.x * d.z < 0.0f) { ASSERT_EQ(p[0], 0) << f << " " << x << " " << y; }
		if(d.x * d.z > 0.05f) { ASSERT_GT(p[0], 0) << f << " " << x << " " << y; }
	});
}

/* Each first-band coefficient alone lights the texels that look along its
 * axis and leaves the opposite ones black, as the cube sampler reads them.
 */
TEST_F(RenderLightingTest, FirstBandLightsTheSideOfItsAxis) {
	for(const FirstBand &band : first_band) {
		vec3 c[9];
		c[band.k] = vec3(1.0f, 0.0f, 0.0f);
		render->setEnvironmentCoefficients(c);
		int lit = 0;
		for_each_cube(image(render->getEnvironmentTexture()), [&](int f, int x, int y, const int *p) {
			float a = texel_direction(f, x, y)[band.axis];
			if(a < 0.0f) { ASSERT_EQ(p[0], 0) << band.k << ": " << f << " " << x << " " << y; }
			if(a > 0.05f) { ASSERT_GT(p[0], 0) << band.k << ": " << f << " " << x << " " << y; }
			if(a > 0.998f) {
				EXPECT_EQ(p[0], 124) << band.k;
				lit++;
			}
		});
		EXPECT_EQ(lit, 4) << band.k;
	}
}

TEST_F(RenderLightingTest, OnlyARealChangeRebuilds) {
	vec3 c[9];
	c[2] = vec3(0.5f, 0.25f, 0.125f);
	render->setEnvironmentCoefficients(c);
	Texture *texture = render->getEnvironmentTexture();
	c[2].x += 5e-7f;
	render->setEnvironmentCoefficients(c);
	render->setEnvironmentExposure(1.0f);
	render->getEnvironmentTexture();
	EXPECT_EQ(sets(texture), 0);
	c[2].x += 1e-5f;
	render->setEnvironmentCoefficients(c);
	render->getEnvironmentTexture();
	EXPECT_EQ(sets(texture), 1);
	EXPECT_FLOAT_EQ(render->getEnvironmentCoefficients()[2].x, 0.5f + 1e-5f + 5e-7f);
}

TEST_F(RenderLightingTest, AUniformImageLightsUniformly) {
	Image cube;
	cube.createCube(8, 8, IMAGE_FORMAT_RGBA8);
	for_each_cube(cube, [&](int f, int x, int y, const int *) { cube.setCube(x, y, f, 200, 100, 50, 255); });
	ASSERT_EQ(cube.save(dir("uniform.dds").c_str()), 1);
	EXPECT_EQ(render->setEnvironmentTextureName(dir("uniform.dds").c_str()), 1);
	EXPECT_STREQ(render->getEnvironmentTextureName(), dir("uniform.dds").c_str());
	const vec3 *c = render->getEnvironmentCoefficients();
	EXPECT_GT(c[0].x, 0.0f);
	for(int k = 1; k < 9; k++) EXPECT_NEAR(c[k].x, 0.0f, 1e-3f) << k;
	Image::Pixel first = image(render->getEnvironmentTexture()).getCube(0, 0, 0);
	EXPECT_GT(first.iv[0], first.iv[1]);
	EXPECT_GT(first.iv[1], first.iv[2]);
	for_each_cube(image(render->getEnvironmentTexture()), [&](int, int, int, const int *p) {
		for(int i = 0; i < 3; i++) ASSERT_NEAR(p[i], first.iv[i], 1);
	});
}

/* An image bright on one side of the world gives that side's first-band
 * coefficient a positive sign and the other two none, and its environment
 * cube is bright on that side again.
 */
TEST_F(RenderLightingTest, AnImageBrightOnOneSideLightsThatSide) {
	for(const FirstBand &band : first_band) {
		Image cube;
		cube.createCube(8, 8, IMAGE_FORMAT_RGBA8);
		for_each_cube(cube, [&](int f, int x, int y, const int *) {
			int v = (test_common::cubeTexelDirection(f, x, y, 8, 8)[band.axis] > 0.5f) ? 255 : 0;
			cube.setCube(x, y, f, v, v, v, 255);
		});
		std::string name = dir("side" + std::to_string(band.k) + ".dds");
		ASSERT_EQ(cube.save(name.c_str()), 1);
		ASSERT_EQ(render->setEnvironmentTextureName(name.c_str()), 1);
		const vec3 *c = render->getEnvironmentCoefficients();
		for(const FirstBand &other : first_band) {
			if(other.k == band.k) EXPECT_GT(c[other.k].x, 0.5f * c[0].x) << band.k;
			else EXPECT_NEAR(c[other.k].x, 0.0f, 1e-3f) << band.k << " " << other.k;
		}
		// the texels at the centre of the axis's two faces
		const Image &lit = image(render->getEnvironmentTexture());
		int positive = lit.getCube(16, 16, band.axis * 2).iv[0];
		int negative = lit.getCube(16, 16, band.axis * 2 + 1).iv[0];
		EXPECT_GT(positive, negative + 100) << band.k;
	}
	
	// a horizontal cross of 4 x 3 faces, only its upper cell (+Y) white
	Image cross;
	cross.create2D(16, 12, IMAGE_FORMAT_RGB8);
	for(int y = 0; y < 4; y++) for(int x = 4; x < 8; x++) cross.set2D(x, y, 255, 255, 255, 255);
	ASSERT_EQ(cross.save(dir("up.tga").c_str()), 1);
	ASSERT_EQ(render->setEnvironmentTextureName(dir("up.tga").c_str()), 1);
	const vec3 *c = render->getEnvironmentCoefficients();
	EXPECT_GT(c[1].x, 0.5f * c[0].x);
	EXPECT_NEAR(c[2].x, 0.0f, 1e-3f);
	EXPECT_NEAR(c[3].x, 0.0f, 1e-3f);
}

TEST_F(RenderLightingTest, ImagesThatCannotLightEmptyTheName) {
	Image flat;
	flat.create2D(16, 16, IMAGE_FORMAT_RGB8);
	ASSERT_EQ(flat.save(dir("flat.tga").c_str()), 1);
	const struct { std::string name; const char *message; } cases[] = {
		{ dir("missing.dds"), "Render::setEnvironmentTextureName(): can't open \"" },
		{ dir("flat.tga"), "Render::setEnvironmentTextureName(): bad texture type 2D in \"" },
	};
	for(const auto &c : cases) {
		vec3 coefficients[9];
		coefficients[0] = vec3(1.0f);
		render->setEnvironmentCoefficients(coefficients);
		int ret = 1;
		std::string log = test_common::logOf([&]() { ret = render->setEnvironmentTextureName(c.name.c_str()); });
		EXPECT_EQ(ret, 0);
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_STREQ(render->getEnvironmentTextureName(), "");
		EXPECT_EQ(render->getEnvironmentCoefficients()[0].x, 0.0f);
	}
}

TEST_F(RenderLightingTest, FloatImagesLightLikeTheirEightBitTwins) {
	// a horizontal cross of 4 x 3 faces of 4 x 4 texels
	const int width = 16, height = 12;
	Image bytes;
	bytes.create2D(width, height, IMAGE_FORMAT_RGB8);
	std::vector<float> floats;
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++) {
			int r = (x * 16 + 8) % 256, g = (y * 20 + 10) % 256, b = 100;
			bytes.set2D(x, y, r, g, b, 255);
			floats.push_back(r / 255.0f);
			floats.push_back(g / 255.0f);
			floats.push_back(b / 255.0f);
		}
	}
	ASSERT_EQ(bytes.save(dir("cross.tga").c_str()), 1);
	save_hdr(dir("cross.hdr"), width, height, floats);
	Image check;
	ASSERT_EQ(check.load(dir("cross.hdr").c_str()), 1);
	ASSERT_EQ(check.getFormat(), IMAGE_FORMAT_RGB32F);
	
	ASSERT_EQ(render->setEnvironmentTextureName(dir("cross.tga").c_str()), 1);
	Image twin = image(render->getEnvironmentTexture());
	ASSERT_EQ(render->setEnvironmentTextureName(dir("cross.hdr").c_str()), 1);
	const Image &lit = image(render->getEnvironmentTexture());
	int max_difference = 0;
	for_each_cube(lit, [&](int f, int x, int y, const int *p) {
		Image::Pixel q = twin.getCube(x, y, f);
		for(int i = 0; i < 3; i++) max_difference = std::max(max_difference, abs(p[i] - q.iv[i]));
	});
	EXPECT_LE(max_difference, 1);
	EXPECT_GT(twin.getCube(0, 0, 0).iv[2], 0);
}

/******************************************************************************\
*
* Colour lookup
*
\******************************************************************************/

TEST_F(RenderLightingTest, DefaultLookupIsTheIdentity) {
	const Image &lookup = image(render->getColorTexture());
	ASSERT_EQ(lookup.getType(), IMAGE_3D);
	ASSERT_EQ(lookup.getWidth(), 32);
	for(int z = 0; z < 32; z += 3) {
		for(int y = 0; y < 32; y += 5) {
			for(int x = 0; x < 32; x++) {
				Image::Pixel p = lookup.get3D(x, y, z);
				ASSERT_NEAR(p.iv[0], 255 * x / 31, 1);
				ASSERT_NEAR(p.iv[1], 255 * y / 31, 1);
				ASSERT_NEAR(p.iv[2], 255 * z / 31, 1);
				ASSERT_EQ(p.iv[3], 255);
			}
		}
	}
}

TEST_F(RenderLightingTest, SaturationGammaBrightnessAndContrast) {
	render->setColorSaturation(0.0f);
	render->setColorGamma(1.25f);
	const Image &grey = image(render->getColorTexture());
	const int points[][3] = { { 31, 0, 0 }, { 0, 31, 0 }, { 10, 20, 30 }, { 31, 31, 31 } };
	for(const auto &q : points) {
		Image::Pixel p = grey.get3D(q[0], q[1], q[2]);
		float l = 0.3f * q[0] / 31.0f + 0.59f * q[1] / 31.0f + 0.11f * q[2] / 31.0f;
		EXPECT_NEAR(p.iv[0], 255.0f * powf(l, 0.8f), 1.0f);
		EXPECT_EQ(p.iv[0], p.iv[1]);
		EXPECT_EQ(p.iv[1], p.iv[2]);
	}
	
	render->clear();
	const struct { float brightness, contrast; int x; int expected; } cases[] = {
		{ 1.0f, 0.0f, 0, 216 },		// 0 becomes 0.85
		{ -1.0f, 0.0f, 31, 38 },	// everything times 0.15
		{ 0.0f, 1.0f, 8, 1 },		// steep around the middle
		{ 0.0f, 1.0f, 23, 253 },
		{ 0.0f, -1.0f, 8, 115 },	// flat towards the middle
		{ 0.0f, -1.0f, 0, 0 },
	};
	for(const auto &c : cases) {
		render->setColorBrightness(c.brightness);
		render->setColorContrast(c.contrast);
		Image::Pixel p = image(render->getColorTexture()).get3D(c.x, 0, 0);
		EXPECT_NEAR(p.iv[0], c.expected, 1) << c.brightness << " " << c.contrast << " " << c.x;
	}
	
	// the same value again still rebuilds
	Texture *texture = render->getColorTexture();
	int before = sets(texture);
	render->setColorBrightness(render->getColorBrightness());
	render->getColorTexture();
	EXPECT_EQ(sets(texture), before + 1);
	render->getColorTexture();
	EXPECT_EQ(sets(texture), before + 1);
}

TEST_F(RenderLightingTest, LookupImageAppliesAfterTheCurve) {
	Image invert;
	invert.create3D(2, 2, 2, IMAGE_FORMAT_RGBA8);
	for(int z = 0; z < 2; z++) for(int y = 0; y < 2; y++) for(int x = 0; x < 2; x++) {
		invert.set3D(x, y, z, 255 - 255 * x, 255 - 255 * y, 255 - 255 * z, 255);
	}
	ASSERT_EQ(invert.save(dir("invert.dds").c_str()), 1);
	EXPECT_EQ(render->setColorTextureName(dir("invert.dds").c_str()), 1);
	const Image &lookup = image(render->getColorTexture());
	for(int x = 0; x < 32; x++) {
		Image::Pixel p = lookup.get3D(x, 31 - x, 7);
		// the lookup's own filtering rounds once more
		ASSERT_NEAR(p.iv[0], 255 - 255 * x / 31, 2) << x;
		ASSERT_NEAR(p.iv[1], 255 * x / 31, 2) << x;
		ASSERT_NEAR(p.iv[2], 255 - 255 * 7 / 31, 2) << x;
	}
	// the release drops the image but keeps the name
	render->delete_resources();
	EXPECT_STREQ(render->getColorTextureName(), dir("invert.dds").c_str());
	EXPECT_NEAR(image(render->getColorTexture()).get3D(31, 0, 0).iv[0], 255, 1);
}

TEST_F(RenderLightingTest, LookupImagesOfTheWrongKindAreRefused) {
	Image flat;
	flat.create2D(10, 15, IMAGE_FORMAT_RGBA8);
	ASSERT_EQ(flat.save(dir("flat.tga").c_str()), 1);
	Image wide;
	wide.create3D(4, 4, 4, IMAGE_FORMAT_RGBA16);
	ASSERT_EQ(wide.save(dir("wide.dds").c_str()), 1);
	Image packed;
	packed.create3D(4, 4, 4, IMAGE_FORMAT_RGBA8);
	ASSERT_EQ(packed.compress(IMAGE_FORMAT_DXT1), 1);
	ASSERT_EQ(packed.save(dir("packed.dds").c_str()), 1);
	const struct { std::string name; const char *message; } cases[] = {
		{ dir("none.dds"), "Render::setColorTextureName(): can't open \"" },
		{ dir("flat.tga"), "Render::setColorTextureName(): bad texture type 2D in \"" },
		{ dir("wide.dds"), "Render::setColorTextureName(): bad texture format RGBA16 in \"" },
		{ dir("packed.dds"), "Render::setColorTextureName(): bad texture format DXT" },
	};
	for(const auto &c : cases) {
		int ret = 1;
		std::string log = test_common::logOf([&]() { ret = render->setColorTextureName(c.name.c_str()); });
		EXPECT_EQ(ret, 0) << c.name;
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_STREQ(render->getColorTextureName(), "");
		// no image stays: the lookup is the identity again
		EXPECT_NEAR(image(render->getColorTexture()).get3D(31, 0, 0).iv[0], 255, 1);
	}
}

/******************************************************************************\
*
* Light lookups
*
\******************************************************************************/

TEST_F(RenderLightingTest, NoiseNeedsHighQualityAndRepeatsExactly) {
	render_shaders.set(1);
	render->render_restart();
	EXPECT_EQ(render->getLightNoiseTexture(), nullptr);
	render_shaders.set(2);
	render->render_restart();
	Texture *texture = render->getLightNoiseTexture();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(render->getLightNoiseTexture(), texture);
	Image first = image(texture);
	ASSERT_EQ(first.getType(), IMAGE_3D);
	ASSERT_EQ(first.getWidth(), 16);
	
	remake();
	const Image &second = image(render->getLightNoiseTexture());
	ASSERT_EQ(first.getSize(), second.getSize());
	EXPECT_EQ(memcmp(first.getPixels(), second.getPixels(), first.getSize()), 0);
	
	const unsigned char *p = first.getPixels();
	for(size_t i = 0; i < first.getSize(); i += 2) {
		float x = p[i] - 127.5f, y = p[i + 1] - 127.5f;
		ASSERT_LE(sqrtf(x * x + y * y), 129.0f) << i;
	}
}

TEST_F(RenderLightingTest, VectorCubeInBothLayouts) {
	render->texture_array = 1;
	const Image &arrays = image(render->getLightVCubeTexture());
	ASSERT_EQ(arrays.getFormat(), IMAGE_FORMAT_RGBA16);
	Image::Pixel p = arrays.getCube(127, 0, 3);
	EXPECT_EQ(p.iv[0], 65535);
	EXPECT_EQ(p.iv[1], 0);
	EXPECT_EQ(p.iv[2], 3);
	EXPECT_EQ(p.iv[3], 0);
	
	render->delete_resources();
	render->texture_array = 0;
	const Image &atlas = image(render->getLightVCubeTexture());
	ASSERT_EQ(atlas.getFormat(), IMAGE_FORMAT_RG16);
	p = atlas.getCube(0, 0, 4);
	EXPECT_EQ(p.iv[0], 688);
	EXPECT_EQ(p.iv[1], 1032);
	p = atlas.getCube(127, 127, 2);
	EXPECT_EQ(p.iv[0], 64846);
	EXPECT_EQ(p.iv[1], 64502);
}

/******************************************************************************\
*
* Debug displays
*
\******************************************************************************/

namespace {

// one quad drawn: its corners in the order given and the texture bound
struct Quad {
	float x0, y0, x1, y1;
	Texture *texture;
};

class RenderLightingRecordingFfp : public NULLFfp {
	public:
		std::vector<Quad> quads;
	protected:
		void render_triangles(Vertex *vertex, int num_vertex, unsigned short *indices, int num_indices) override {
			(void)indices;
			(void)num_indices;
			ASSERT_EQ(num_vertex, 4);
			Texture *texture = engine.render->getState()->getTexture(4, 0);
			quads.push_back({ vertex[0].xyz[0], vertex[0].xyz[1], vertex[2].xyz[0], vertex[2].xyz[1], texture });
		}
};

class RenderDisplayTest : public RenderLightingTest {
	protected:
		void SetUp() override {
			RenderLightingTest::SetUp();
			ffp.reset(new RenderLightingRecordingFfp());
			// ineligible textures take no index
			render->getReflectionCubeTexture(16);
			render->getShadowDepthWorldTexture(16);
			render->deferredPool().append(engine.render_manager->createTexture2D(8, 8, TEXTURE_FORMAT_RGBA8, TEXTURE_MULTISAMPLE_4));
			for(int i = 0; i < 20; i++) textures.push_back(render->getGlowTexture(8 + i, 8));
			render_show_size.set(4);
			render_show_occluder.set(0);
		}
		void TearDown() override {
			ffp.reset();
			RenderLightingTest::TearDown();
		}
		std::vector<Quad> page(int num) {
			ffp->quads.clear();
			render_show_textures.set(num);
			render->renderWorld();
			return ffp->quads;
		}
		std::unique_ptr<RenderLightingRecordingFfp> ffp;
		std::vector<Texture*> textures;
};

}

TEST_F(RenderDisplayTest, PagesShowSixteenEligibleTexturesEach) {
	std::vector<Quad> quads = page(1);
	ASSERT_EQ(quads.size(), 16u);
	for(int i = 0; i < 16; i++) EXPECT_EQ(quads[i].texture, textures[i]) << i;
	// cell 5: column 1, row 1; upright for a texture that is not flipped
	EXPECT_NEAR(quads[5].x0, -0.475f, 1e-6f);
	EXPECT_NEAR(quads[5].y0, -0.025f, 1e-6f);
	EXPECT_NEAR(quads[5].x1, -0.025f, 1e-6f);
	EXPECT_NEAR(quads[5].y1, -0.475f, 1e-6f);
	
	quads = page(2);
	ASSERT_EQ(quads.size(), 4u);
	EXPECT_EQ(quads[0].texture, textures[16]);
	EXPECT_EQ(page(3).size(), 0u);
	render_show_textures.set(0);
	EXPECT_EQ(page(0).size(), 0u);
}

TEST_F(RenderDisplayTest, OccluderTakesCellZero) {
	render_show_occluder.set(1);
	std::vector<Quad> quads = page(1);
	ASSERT_EQ(quads.size(), 16u);
	for(int i = 0; i < 15; i++) EXPECT_EQ(quads[i].texture, textures[i]) << i;
	EXPECT_NEAR(quads[0].x0, -0.475f, 1e-6f);
	Quad occluder = quads[15];
	ASSERT_NE(occluder.texture, nullptr);
	EXPECT_EQ(occluder.texture->getWidth(), 256);
	EXPECT_EQ(occluder.texture->getHeight(), 128);
	EXPECT_NEAR(occluder.x0, -0.975f, 1e-6f);
	EXPECT_NEAR(occluder.y0, -0.525f, 1e-6f);
	EXPECT_NEAR(occluder.x1, -0.525f, 1e-6f);
	EXPECT_NEAR(occluder.y1, -0.975f, 1e-6f);
	// page 2 starts one texture later
	quads = page(2);
	ASSERT_EQ(quads.size(), 6u);
	EXPECT_EQ(quads[0].texture, textures[15]);
}

/* The display shows what the frame renderer's occlusion buffer holds, not
 * a cleared image.
 */
TEST_F(RenderDisplayTest, OccluderShowsTheRenderersBuffer) {
	ASSERT_NE(render->getRenderer(), nullptr);
	// a quad across the view, drawn into the renderer's own buffer
	Occluder &occluder = const_cast<Occluder&>(render->getRenderer()->getOccluder());
	occluder.set(perspective(60.0f, 1.0f, 0.1f, 100.0f), lookAt(vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
	occluder.setTransform(mat4_identity);
	const vec3 corners[] = { vec3(-2.0f, 5.0f, -1.0f), vec3(1.0f, 5.0f, -1.0f), vec3(1.0f, 5.0f, 1.0f), vec3(-2.0f, 5.0f, 1.0f) };
	const unsigned short indices[] = { 0, 1, 2, 0, 2, 3 };
	occluder.addOccluder(corners, 4, indices, 6);
	const float *depth = occluder.getDepth();
	int drawn = 0;
	for(int i = 0; i < Occluder::SIZE; i++) drawn += (depth[i] != 0.0f);
	ASSERT_GT(drawn, 0);
	ASSERT_LT(drawn, Occluder::SIZE) << "part of the view stays clear";
	
	render_show_occluder.set(1);
	std::vector<Quad> quads = page(1);
	ASSERT_EQ(quads.size(), 16u);
	const Image &shown = image(quads[15].texture);
	ASSERT_EQ(shown.getFormat(), IMAGE_FORMAT_R32F);
	ASSERT_EQ(shown.getWidth(), Occluder::WIDTH);
	ASSERT_EQ(shown.getHeight(), Occluder::HEIGHT);
	EXPECT_EQ(memcmp(shown.getPixels2D(), depth, sizeof(float) * Occluder::SIZE), 0);
}

TEST_F(RenderDisplayTest, SizeOneCoversTheScreen) {
	render_show_size.set(1);
	std::vector<Quad> quads = page(1);
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_NEAR(quads[0].x0, -0.975f, 1e-6f);
	EXPECT_NEAR(quads[0].x1, 0.975f, 1e-6f);
	EXPECT_NEAR(quads[0].y0, 0.975f, 1e-6f);
	EXPECT_NEAR(quads[0].y1, -0.975f, 1e-6f);
}

TEST_F(RenderDisplayTest, MemoryLabels) {
	EXPECT_STREQ(Render::getMemoryLabel(64).get(), "64.0b");
	EXPECT_STREQ(Render::getMemoryLabel(1024).get(), "1024.0b");
	EXPECT_STREQ(Render::getMemoryLabel(1048576).get(), "1024.0Kb");
	EXPECT_STREQ(Render::getMemoryLabel(16777216).get(), "16.0Mb");
}

TEST_F(RenderDisplayTest, LabelsNameThePoolFormatSizeAndMemory) {
	visualizer_test::FontGui *gui = nullptr;
	test_common::logOf([&]() { gui = new visualizer_test::FontGui(); });
	engine.gui = gui;
	visualizer_test::RecordingFont *font = gui->font();
	int saved[4];
	NULLExt::getViewport(saved);
	NULLExt::setViewport(0, 0, 640, 480);
	int width = render->getState()->getWidth();
	int height = render->getState()->getHeight();
	ASSERT_EQ(width, 640);
	
	page(1);
	ASSERT_EQ(font->texts.size(), 16u);
	EXPECT_EQ(font->calls.size(), 32u) << "each label between enable and disable";
	EXPECT_EQ(font->calls[0], "enable " + std::to_string(width) + " " + std::to_string(height));
	EXPECT_EQ(font->calls[1], "disable");
	// cell 5: column 1, row 1
	const visualizer_test::RecordingFont::Text &t = font->texts[5];
	Texture *texture = textures[5];
	EXPECT_EQ(t.text, std::string("Glow\n") + texture->getFormatName() + "\n13x8\n" + Render::getMemoryLabel(texture->getMemoryUsage()).get());
	EXPECT_EQ(t.x, width / 4 + width / 64);
	EXPECT_EQ(t.y, height / 4 + height / 64);
	EXPECT_EQ(t.size, gui->getDefaultSize());
	EXPECT_EQ(t.outline, 1);
	for(int i = 0; i < 4; i++) EXPECT_EQ(t.color[i], gui->getDefaultColor()[i]);
	EXPECT_EQ(font->texts[0].text, "Glow\nRGBA16F\n8x8\n512.0b") << "8 x 8 texels of 8 bytes";
	
	// the occluder's label comes last, in its corner
	font->texts.clear();
	render_show_occluder.set(1);
	page(1);
	ASSERT_EQ(font->texts.size(), 16u);
	EXPECT_EQ(font->texts[0].x, width / 4 + width / 64) << "the first texture in cell 1";
	EXPECT_EQ(font->texts[15].text, "Occluder\n256x128");
	EXPECT_EQ(font->texts[15].x, width / 64);
	EXPECT_EQ(font->texts[15].y, height / 64);
	
	NULLExt::setViewport(saved[0], saved[1], saved[2], saved[3]);
	engine.gui = nullptr;
	delete gui;
}

// a host in a comma locale: the sizes on the labels keep the point
TEST_F(RenderDisplayTest, LabelsKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	EXPECT_STREQ(Render::getMemoryLabel(64).get(), "64.0b");
	EXPECT_STREQ(Render::getMemoryLabel(1536).get(), "1.5Kb");
	EXPECT_STREQ(Render::getMemoryLabel(1572864).get(), "1.5Mb");
	visualizer_test::FontGui *gui = nullptr;
	test_common::logOf([&]() { gui = new visualizer_test::FontGui(); });
	engine.gui = gui;
	page(1);
	ASSERT_EQ(gui->font()->texts.size(), 16u);
	EXPECT_EQ(gui->font()->texts[0].text, "Glow\nRGBA16F\n8x8\n512.0b");
	engine.gui = nullptr;
	delete gui;
}
