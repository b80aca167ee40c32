// GLTexture on the real driver: the format tables with read-back round
// trips, compressed and signed images, sRGB, refused formats, the missing
// file, image replacement, arrays from cube and 3D images, sampler state
// and binding.

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "render/RenderTestUtil.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLTexture.h"

using render_test::contains;
using test_common::logOf;

namespace {

// Drives texture creation, upload, read-back and state changes against a live OpenGL context and
// compares the results with what the driver reports. The fixture adds nothing to its base, so the
// tests share no state beyond the GL context and the fill() helper. The usual path is to fill an
// Image with a known pattern, hand it to a GLTexture through create() or setImage(), fetch it
// again with getImage() and compare bytes. Refusals are checked by capturing the log around the
// call and matching its exact text. The checks for GL errors matter because a call can return 1
// and still leave an error behind.
class GLTextureTest : public gl_test::GLContextTest { };

// bytes that survive every format's round trip: valid halves and floats,
// and any bits for the integer and packed formats
void fill(Image &image) {
	unsigned char *data = image.getPixels();
	size_t size = image.getSize(0);
	if(image.isHalfFormat()) {
		static const unsigned short halves[] = { 0x3c00, 0x3800, 0xb800, 0x0000, 0x4000, 0x3555 };
		for(size_t i = 0; i < size / 2; i++) ((unsigned short*)data)[i] = halves[i % 6];
	} else if(image.isFloatFormat()) {
		static const float floats[] = { 1.0f, 0.5f, -2.25f, 0.0f, 1234.5f, 0.125f };
		for(size_t i = 0; i < size / 4; i++) ((float*)data)[i] = floats[i % 6];
	} else {
		// The cast keeps the low byte: i = 7 gives 270, stored as 14. As 37 is odd, 256
		// consecutive bytes are all different, so a swapped channel, shifted row or misplaced
		// texel shows up in a byte compare.
		for(size_t i = 0; i < size; i++) data[i] = (unsigned char)(i * 37 + 11);
	}
}

TEST_F(GLTextureTest, BlankFormats) {
	struct Case { int format; int flags; GLenum internal; };
	// Without TEXTURE_DEVICE_RG, one- and two-channel formats fall back to luminance formats.
	// TEXTURE_SRGB changes the 8-bit colour formats but leaves RGBA16 linear.
	const Case cases[] = {
		{ TEXTURE_FORMAT_R8, 0, GL_LUMINANCE8 },
		{ TEXTURE_FORMAT_R8, TEXTURE_DEVICE_RG, GL_R8 },
		{ TEXTURE_FORMAT_RG16F, 0, GL_LUMINANCE_ALPHA16F_ARB },
		{ TEXTURE_FORMAT_RG16F, TEXTURE_DEVICE_RG, GL_RG16F },
		{ TEXTURE_FORMAT_RGB8, TEXTURE_SRGB, GL_SRGB8 },
		{ TEXTURE_FORMAT_RGBA8, TEXTURE_SRGB, GL_SRGB8_ALPHA8 },
		{ TEXTURE_FORMAT_RGBA16, TEXTURE_SRGB, GL_RGBA16 },
		{ TEXTURE_FORMAT_R5G6B5, 0, GL_RGB5 },
		{ TEXTURE_FORMAT_RG11B10F, 0, GL_R11F_G11F_B10F },
		{ TEXTURE_FORMAT_D16, 0, GL_DEPTH_COMPONENT16 },
		{ TEXTURE_FORMAT_D24, 0, GL_DEPTH_COMPONENT24 },
		{ TEXTURE_FORMAT_D24S8, 0, GL_DEPTH24_STENCIL8 },
		{ TEXTURE_FORMAT_D32F, 0, GL_DEPTH_COMPONENT32F },
		{ TEXTURE_FORMAT_D32FS8, 0, GL_DEPTH32F_STENCIL8 },
	};
	for(const Case &c : cases) {
		// A new object for each case, so that a failed creation can't pass on the format left by
		// the case before.
		GLTexture texture;
		EXPECT_EQ(texture.create2D(8,8,c.format,c.flags),1) << Texture::getFormatName(c.format);
		EXPECT_EQ(texture.getInternalFormat(),c.internal) << Texture::getFormatName(c.format);
		EXPECT_EQ(texture.getFormat(),c.format);
		EXPECT_GT(texture.getMemoryUsage(),0);
	}
	// every blank format; those the read-back table knows come back as
	// written, through the same texture
	for(int format = 0; format <= TEXTURE_FORMAT_D32FS8; format++) {
		if(format >= TEXTURE_FORMAT_DXT1 && format <= TEXTURE_FORMAT_ATI2) continue;
		SCOPED_TRACE(Texture::getFormatName(format));
		GLTexture texture;
		EXPECT_EQ(texture.create2D(4,4,format,TEXTURE_DEVICE_RG),1);
		EXPECT_EQ(GLExt::error(),0);
		Image back;
		// Relies on the order of the enum: a format numbered above RGB10A2 is expected to be
		// refused by getImage().
		int readable = (format <= TEXTURE_FORMAT_RGB10A2);
		std::string log = logOf([&] { EXPECT_EQ(texture.getImage(back),readable); });
		if(!readable) {
			EXPECT_EQ(log,std::string("GLTexture::getImage(): unknown texture format ") + Texture::getFormatName(format) + "\n");
			continue;
		}
		EXPECT_EQ(back.getFormat(),format);
		Image image;
		// The same number serves as texture format and image format, so the two enums must agree
		// over the readable range.
		ASSERT_EQ(image.create2D(4,4,format),1);
		fill(image);
		// Taken before setImage(), to show that an image of equal size and format is uploaded into
		// the existing texture, not into a new one.
		GLuint name = texture.getTextureID();
		ASSERT_EQ(texture.setImage(image),1);
		EXPECT_EQ(texture.getTextureID(),name);
		ASSERT_EQ(texture.getImage(back),1);
		// The driver's GL_RGB5 storage drops a green bit, so a byte compare would fail for this
		// format.
		if(format != TEXTURE_FORMAT_R5G6B5) {
			EXPECT_EQ(memcmp(back.getPixels(),image.getPixels(),image.getSize(0)),0);
		}
	}
	
	GLTexture texture;
	// Starts at a value the call isn't expected to return, so the 0 checked below must come from
	// create2D().
	int result = -1;
	std::string log = logOf([&] { result = texture.create2D(64,64,21,0); });
	EXPECT_EQ(result,0);
	EXPECT_EQ(log,"GLTexture::update_format(): unknown texture format 21\n");
	// A blank texture can't be signed. Signed storage is reached only through an image in these
	// tests.
	log = logOf([&] { result = texture.create2D(64,64,TEXTURE_FORMAT_RGBA8,TEXTURE_SIGNED); });
	EXPECT_EQ(result,0);
	EXPECT_EQ(log,"GLTexture::update_format(): can't create signed texture\n");
	
	// names: a listed one, and sRGB, which is not listed
	ASSERT_EQ(texture.create2D(4,4,TEXTURE_FORMAT_RGBA8,0),1);
	EXPECT_STREQ(texture.getInternalFormatName(),"GL_RGBA8");
	ASSERT_EQ(texture.create2D(4,4,TEXTURE_FORMAT_RGBA8,TEXTURE_SRGB),1);
	const char *name = nullptr;
	log = logOf([&] { name = texture.getInternalFormatName(); });
	// An unlisted format yields an empty string, not null, so callers may print the result
	// directly.
	EXPECT_STREQ(name,"");
	EXPECT_EQ(log,"GLTexture::getInternalFormatName(): unknown texture internal format 0x8c43\n");
	
	// depth does not read back
	ASSERT_EQ(texture.create2D(4,4,TEXTURE_FORMAT_D24,0),1);
	Image image;
	log = logOf([&] { result = texture.getImage(image); });
	EXPECT_EQ(result,0);
	EXPECT_EQ(log,"GLTexture::getImage(): unknown texture format D24\n");
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureTest, ImagesRoundTrip) {
	for(int rg = 0; rg < 2; rg++) {
		for(int format = IMAGE_FORMAT_R8; format <= IMAGE_FORMAT_RGB10A2; format++) {
			Image image;
			// Five texels make rows such as 5 bytes for R8, which is no multiple of GL's default
			// row alignment of 4. Wrong pack or unpack settings would show here.
			ASSERT_EQ(image.create2D(5,3,format),1);
			fill(image);
			// create() may change the image it is given, as it does for signed ATI2, so the
			// comparison uses a copy made beforehand.
			Image copy(image);
			GLTexture texture;
			int flags = TEXTURE_FILTER_POINT | ((rg) ? TEXTURE_DEVICE_RG : 0);
			ASSERT_EQ(texture.create(image,flags),1) << Image::getFormatName(format);
			EXPECT_EQ(texture.getFormat(),format);
			Image back;
			ASSERT_EQ(texture.getImage(back),1) << Image::getFormatName(format);
			EXPECT_EQ(back.getFormat(),format);
			// Must hold before the compares below, which read this many bytes from both images.
			ASSERT_EQ(back.getSize(0),copy.getSize(0));
			if(format == IMAGE_FORMAT_R5G6B5) {
				// GL_RGB5 keeps five bits of green
				for(size_t i = 0; i < copy.getSize(0) / 2; i++) {
					unsigned short a = ((const unsigned short*)back.getPixels())[i];
					unsigned short b = ((const unsigned short*)copy.getPixels())[i];
					// Green fills bits 5 to 10 of the texel, so 0x20 is its lowest bit. Full green
					// 0x07e0 becomes 0x07c0 on both sides, while red, blue and the upper green
					// bits must still match.
					EXPECT_EQ(a & ~0x20,b & ~0x20) << "texel " << i;
				}
				continue;
			}
			EXPECT_EQ(memcmp(back.getPixels(),copy.getPixels(),copy.getSize(0)),0) << Image::getFormatName(format) << " rg " << rg;
		}
	}
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureTest, CompressedAndSignedImages) {
	Image source;
	ASSERT_EQ(source.create2D(8,8,IMAGE_FORMAT_RGBA8),1);
	fill(source);
	
	// DXT5 without its device bit: decompressed first
	Image dxt5(source);
	// compress() converts the image in place, which is why it works on a copy: source is needed
	// uncompressed further down.
	ASSERT_EQ(dxt5.compress(IMAGE_FORMAT_DXT5),1);
	GLTexture texture;
	ASSERT_EQ(texture.create(dxt5,0),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_RGBA8);
	EXPECT_EQ(texture.getFormat(),TEXTURE_FORMAT_RGBA8);
	
	// DXT1 kept, in sRGB
	Image dxt1;
	ASSERT_EQ(dxt1.create2D(8,8,IMAGE_FORMAT_RGB8),1);
	fill(dxt1);
	ASSERT_EQ(dxt1.compress(IMAGE_FORMAT_DXT1),1);
	ASSERT_EQ(texture.create(dxt1,TEXTURE_SRGB | TEXTURE_DEVICE_DXT),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
	EXPECT_EQ(texture.getFormat(),TEXTURE_FORMAT_DXT1);
	
	// an uncompressed image ignores sRGB
	Image rgba(source);
	// Differs from a blank RGBA8 texture, where the same flag gives GL_SRGB8_ALPHA8.
	ASSERT_EQ(texture.create(rgba,TEXTURE_SRGB),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_RGBA8);
	
	// ATI2 kept and signed: its blocks turn signed in the caller's image
	Image rg;
	ASSERT_EQ(rg.create2D(8,8,IMAGE_FORMAT_RG8),1);
	fill(rg);
	ASSERT_EQ(rg.compress(IMAGE_FORMAT_ATI2),1);
	Image before(rg);
	ASSERT_EQ(texture.create(rg,TEXTURE_DEVICE_ATI | TEXTURE_SIGNED | TEXTURE_DEVICE_SNORM),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_COMPRESSED_SIGNED_RG_RGTC2);
	// A caller that needs the unsigned blocks afterwards has to copy the image before create().
	EXPECT_NE(memcmp(rg.getPixels(),before.getPixels(),rg.getSize(0)),0);
	
	// signed without the device's signed formats: unsigned
	Image r8;
	ASSERT_EQ(r8.create2D(4,4,IMAGE_FORMAT_R8),1);
	ASSERT_EQ(texture.create(r8,TEXTURE_SIGNED),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_LUMINANCE8);
	// GL_R8_SNORM takes all three flags: the request for signed data, the device's signed formats
	// and its one- and two-channel formats.
	ASSERT_EQ(texture.create(r8,TEXTURE_SIGNED | TEXTURE_DEVICE_SNORM | TEXTURE_DEVICE_RG),1);
	EXPECT_EQ(texture.getInternalFormat(),(GLenum)GL_R8_SNORM);
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureTest, MissingFileAndImageReplacement) {
	GLTexture texture;
	int result = 0;
	std::string log = logOf([&] { result = texture.load("no/such/texture.png",0); });
	// A missing file still counts as success: load() leaves a 2x2 texture of zero texels, so the
	// return value alone doesn't tell that the file was absent.
	EXPECT_EQ(result,1);
	EXPECT_EQ(texture.getWidth(),2);
	EXPECT_EQ(texture.getHeight(),2);
	EXPECT_EQ(texture.getFormat(),TEXTURE_FORMAT_RGBA8);
	Image back;
	ASSERT_EQ(texture.getImage(back),1);
	std::vector<unsigned char> zeros(16,0);
	EXPECT_EQ(memcmp(back.getPixels(),zeros.data(),16),0);
	
	// the same size goes into the same texture
	GLuint name = texture.getTextureID();
	Image image;
	ASSERT_EQ(image.create2D(2,2,IMAGE_FORMAT_RGBA8),1);
	fill(image);
	ASSERT_EQ(texture.setImage(image),1);
	EXPECT_EQ(texture.getTextureID(),name);
	ASSERT_EQ(texture.getImage(back),1);
	EXPECT_EQ(memcmp(back.getPixels(),image.getPixels(),16),0);
	
	// another width makes it anew
	Image wide;
	ASSERT_EQ(wide.create2D(4,2,IMAGE_FORMAT_RGBA8),1);
	// The texture ID isn't compared here, since GL may hand out a freed name again.
	ASSERT_EQ(texture.setImage(wide),1);
	EXPECT_EQ(texture.getWidth(),4);
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureTest, ArraysFromCubeAnd3DImages) {
	Image cube;
	ASSERT_EQ(cube.createCube(4,4,IMAGE_FORMAT_RGBA8),1);
	fill(cube);
	GLTexture texture;
	ASSERT_EQ(texture.create(cube,TEXTURE_ARRAY),1);
	EXPECT_EQ(texture.getType(),TEXTURE_2D_ARRAY);
	EXPECT_EQ(texture.getTarget(),(GLenum)GL_TEXTURE_2D_ARRAY);
	EXPECT_EQ(texture.getNumLayers(),6);
	Image back;
	ASSERT_EQ(texture.getImage(back),1);
	// One face is 4 * 4 texels of 4 bytes, 64 in all. Cube face n becomes array layer n, checked
	// on the last of the six.
	EXPECT_EQ(memcmp(back.getPixels2DArray(5),cube.getPixelsCube(5),64),0);
	
	ASSERT_EQ(texture.create(cube,0),1);
	EXPECT_EQ(texture.getType(),TEXTURE_CUBE);
	ASSERT_EQ(texture.getImage(back),1);
	EXPECT_EQ(memcmp(back.getPixelsCube(3),cube.getPixelsCube(3),64),0);
	
	Image volume;
	ASSERT_EQ(volume.create3D(8,8,4,IMAGE_FORMAT_RGBA8,4),1);
	fill(volume);
	// The four depth slices become layers and only one mipmap remains. Levels of a 3D image halve
	// the depth as well (4, 2, 1, 1), whereas an array keeps its layer count at each level, so the
	// smaller levels don't fit.
	ASSERT_EQ(texture.create(volume,TEXTURE_ARRAY),1);
	EXPECT_EQ(texture.getType(),TEXTURE_2D_ARRAY);
	EXPECT_EQ(texture.getNumLayers(),4);
	EXPECT_EQ(texture.getDepth(),1);
	EXPECT_EQ(texture.getNumMipmaps(),1);
	ASSERT_EQ(texture.create(volume,0),1);
	EXPECT_EQ(texture.getType(),TEXTURE_3D);
	// 8, 4, 2, 1: the full chain the image was created with.
	EXPECT_EQ(texture.getNumMipmaps(),4);
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureTest, SamplerStateAndBinding) {
	GLTexture texture;
	ASSERT_EQ(texture.create2D(4,4,TEXTURE_FORMAT_RGBA8,TEXTURE_FILTER_TRILINEAR),1);
	// Queries the driver itself, not the flags the object remembers. It ends with unbind(), so
	// nothing stays bound to the 2D target afterwards.
	auto parameter = [&](GLenum name) {
		GLint value = 0;
		texture.bind();
		dlglGetTexParameteriv(GL_TEXTURE_2D,name,&value);
		texture.unbind();
		return value;
	};
	EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER),GL_LINEAR_MIPMAP_LINEAR);
	
	// edge wins over border; no filter bit keeps the filters
	texture.setFlags(TEXTURE_CLAMP_S | TEXTURE_BORDER_S | TEXTURE_BORDER_T);
	EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S),GL_CLAMP_TO_EDGE);
	EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T),GL_CLAMP_TO_BORDER);
	EXPECT_EQ(parameter(GL_TEXTURE_WRAP_R),GL_REPEAT);
	EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER),GL_LINEAR_MIPMAP_LINEAR);
	// The new flags replace the old ones whole. The trilinear bit is gone although that filter is
	// still in force, so getFlags() can't be used to tell the current filter.
	EXPECT_EQ(texture.getFlags(),TEXTURE_CLAMP_S | TEXTURE_BORDER_S | TEXTURE_BORDER_T);
	
	// point filtering keeps anisotropy at 1
	texture.setFlags(TEXTURE_FILTER_POINT | TEXTURE_ANISOTROPY_16);
	EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER),GL_NEAREST);
	EXPECT_EQ(parameter(GL_TEXTURE_MAX_ANISOTROPY_EXT),1);
	texture.setFlags(TEXTURE_FILTER_LINEAR | TEXTURE_ANISOTROPY_4);
	EXPECT_EQ(parameter(GL_TEXTURE_MAX_ANISOTROPY_EXT),4);
	
	texture.setMipOffset(2);
	// In a full chain for 4x4 (4, 2, 1) level 2 is the last, a single texel.
	EXPECT_EQ(parameter(GL_TEXTURE_BASE_LEVEL),2);
	
	// changes leave the binding as it was
	GLTexture other;
	ASSERT_EQ(other.create2D(4,4,TEXTURE_FORMAT_RGBA8,0),1);
	other.bind();
	texture.setFlags(TEXTURE_FILTER_LINEAR);
	GLint bound = 0;
	dlglGetIntegerv(GL_TEXTURE_BINDING_2D,&bound);
	// setFlags() worked on texture while other was bound, and must have put other back.
	EXPECT_EQ((GLuint)bound,other.getTextureID());
	other.unbind();
	
	// unbind clears the 2D target only; units come back to 0
	GLTexture cube;
	ASSERT_EQ(cube.createCube(4,4,TEXTURE_FORMAT_RGBA8,0),1);
	cube.bind();
	cube.unbind();
	dlglGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP,&bound);
	EXPECT_EQ((GLuint)bound,cube.getTextureID());
	// The cube map is still bound after unbind(), so it is cleared by hand.
	dlglBindTexture(GL_TEXTURE_CUBE_MAP,0);
	texture.bind(3);
	GLint active = 0;
	dlglGetIntegerv(GL_ACTIVE_TEXTURE,&active);
	// bind(3) has to select unit 3 and then return to unit 0, or later calls that assume unit 0
	// would change the wrong one.
	EXPECT_EQ(active,GL_TEXTURE0);
	texture.unbind(3);
	
	// multisample storage takes no sampler state
	GLTexture multisample;
	ASSERT_EQ(multisample.create2D(16,16,TEXTURE_FORMAT_RGBA8,TEXTURE_MULTISAMPLE_4),1);
	EXPECT_EQ(multisample.getTarget(),(GLenum)GL_TEXTURE_2D_MULTISAMPLE);
	// GL raises an error for sampler parameters on a multisample target, so the flags are only
	// stored. The error check below would catch an attempt to set them.
	multisample.setFlags(TEXTURE_MULTISAMPLE_4 | TEXTURE_CLAMP);
	EXPECT_EQ(multisample.getFlags(),TEXTURE_MULTISAMPLE_4 | TEXTURE_CLAMP);
	EXPECT_EQ(GLExt::error(),0);
	
	// a lost context: forgotten, nothing deleted
	GLuint name = texture.getTextureID();
	// destroy() zeroes the ID without deleting the GL texture, so the name had to be saved first
	// and the test deletes it itself.
	texture.destroy();
	EXPECT_EQ(texture.getTextureID(),0u);
	EXPECT_NE(dlglIsTexture(name),0);
	dlglDeleteTextures(1,&name);
}

} // namespace
