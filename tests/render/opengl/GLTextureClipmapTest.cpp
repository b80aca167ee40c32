// GLTextureClipmap on the real driver: the two layouts, binding on
// consecutive units, the last level's replacement, streamed blocks into
// uncompressed levels, flags per entry and a lost context.

#include <gtest/gtest.h>

#include <string.h>

#include "image/Image.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureClipmap.h"

using gl_test::CallCounter;

namespace {

// Runs a clipmap against a live context and checks the textures it builds, where their contents
// land and which units they occupy. The fixture supplies the window and context, TestClipmap opens
// the protected operations, and the helpers reach the texture behind an entry and the name bound
// on a unit. Most tests create a clipmap, act on it, then compare driver state or read-back pixels
// with the expected values. The flag mapping test needs no context.
class GLTextureClipmapTest : public gl_test::GLContextTest { };

// the back-end operations within reach
struct TestClipmap : public GLTextureClipmap {
	using GLTextureClipmap::copy_texture;
	using GLTextureClipmap::set_flags;
	using GLTextureClipmap::get_texture;
};

// The cast is unchecked, and a null entry stays null through it, so tests can compare the result
// with nullptr to see that an entry does not exist.
GLTexture *glTextureClipmapEntry(TestClipmap &clipmap,int i) {
	return static_cast<GLTexture*>(clipmap.get_texture(i));
}

// Selects the unit before the query, because texture bindings are kept per unit, and leaves unit 0
// active whatever was active before.
GLuint boundOn(int unit,GLenum binding) {
	GLint name = 0;
	glActiveTexture(GL_TEXTURE0 + unit);
	dlglGetIntegerv(binding,&name);
	glActiveTexture(GL_TEXTURE0);
	return (GLuint)name;
}

const GLenum binding_2d_array = 0x8C1D;	// GL_TEXTURE_BINDING_2D_ARRAY

TEST_F(GLTextureClipmapTest, Layouts) {
	{
		TestClipmap clipmap;
		// 256 doubled four times gives 4096, so there are four clip levels and a last one. In this
		// layout the four are layers of entry 0 and the last level is entry 1.
		ASSERT_EQ(clipmap.create(4096,4096,256,TEXTURE_CLIPMAP_FORMAT_RGBA8,TEXTURE_CLIPMAP_DEVICE_ARRAY),1);
		// Counts levels, not texture objects: five here, although only entries 0 and 1 exist.
		ASSERT_EQ(clipmap.getNumTextures(),5);
		ASSERT_NE(glTextureClipmapEntry(clipmap,0),nullptr);
		ASSERT_NE(glTextureClipmapEntry(clipmap,1),nullptr);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,2),nullptr);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,0)->getType(),TEXTURE_2D_ARRAY);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,0)->getNumLayers(),4);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,0)->getWidth(),256);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,1)->getType(),TEXTURE_2D);
		EXPECT_GT(glTextureClipmapEntry(clipmap,1)->getNumMipmaps(),1);
		EXPECT_EQ(clipmap.getMemoryUsage(),glTextureClipmapEntry(clipmap,0)->getMemoryUsage() + glTextureClipmapEntry(clipmap,1)->getMemoryUsage());
		
		clipmap.bind(4);
		// The array takes a single unit for all its layers, so the last level follows directly on
		// unit 5.
		EXPECT_EQ(boundOn(4,binding_2d_array),glTextureClipmapEntry(clipmap,0)->getTextureID());
		EXPECT_EQ(boundOn(5,GL_TEXTURE_BINDING_2D),glTextureClipmapEntry(clipmap,1)->getTextureID());
		clipmap.unbind(4);
		
		// The first word goes to the clip levels, the second to the last level.
		clipmap.set_flags(TEXTURE_FILTER_POINT,TEXTURE_FILTER_TRILINEAR);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,0)->getFlags(),TEXTURE_FILTER_POINT);
		EXPECT_EQ(glTextureClipmapEntry(clipmap,1)->getFlags(),TEXTURE_FILTER_TRILINEAR);
	}
	{
		TestClipmap clipmap;
		ASSERT_EQ(clipmap.create(4096,4096,256,TEXTURE_CLIPMAP_FORMAT_RGBA8,0),1);
		for(int i = 0; i < 5; i++) ASSERT_NE(glTextureClipmapEntry(clipmap,i),nullptr) << i;
		// One past the last level gives null instead of reading out of range.
		EXPECT_EQ(glTextureClipmapEntry(clipmap,5),nullptr);
		for(int i = 0; i < 4; i++) {
			EXPECT_EQ(glTextureClipmapEntry(clipmap,i)->getType(),TEXTURE_2D);
			EXPECT_EQ(glTextureClipmapEntry(clipmap,i)->getWidth(),256);
		}
		clipmap.bind(4);
		// One unit per level here, so the five levels fill units 4 to 8.
		for(int i = 0; i < 5; i++) EXPECT_EQ(boundOn(4 + i,GL_TEXTURE_BINDING_2D),glTextureClipmapEntry(clipmap,i)->getTextureID());
		clipmap.unbind(4);
		
		// the last level takes a whole image
		Image last;
		ASSERT_EQ(last.create2D(256,256,IMAGE_FORMAT_RGBA8),1);
		// A uniform fill lets the first and last bytes of the read-back show that the upload
		// covered both ends of the image.
		memset(last.getPixels(),0x7f,last.getSize(0));
		clipmap.copy_texture(4,last);
		Image back;
		ASSERT_EQ(glTextureClipmapEntry(clipmap,4)->getImage(back),1);
		EXPECT_EQ(back.getPixels()[0],0x7f);
		EXPECT_EQ(back.getPixels()[back.getSize(0) - 1],0x7f);
	}
	// Checked after both clipmaps have left their scopes, so errors raised while they are
	// destroyed count too.
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureClipmapTest, CompressedBlocksIntoUncompressedLevels) {
	for(int array = 0; array < 2; array++) {
		SCOPED_TRACE(array ? "array" : "per level");
		TestClipmap clipmap;
		int flags = (array) ? TEXTURE_CLIPMAP_DEVICE_ARRAY : 0;
		// The data are DXT1 but the flags do not ask for DXT on the device, so the levels are
		// uncompressed and a block must be decompressed on its way in.
		ASSERT_EQ(clipmap.create(1024,1024,256,TEXTURE_CLIPMAP_FORMAT_DXT1,flags),1);
		GLTexture *level = glTextureClipmapEntry(clipmap,0);
		ASSERT_NE(level,nullptr);
		EXPECT_EQ(level->isCompressedFormat(),0);
		
		// one streamed block, as the base sends it
		Image block;
		ASSERT_EQ(block.create2D(16,16,IMAGE_FORMAT_RGB8),1);
		// i / 3 is the pixel index, and the product wraps at 256: pixel 15 gives 240, pixel 16
		// gives 0 again. Every row is therefore the same grey ramp.
		for(size_t i = 0; i < block.getSize(0); i++) block.getPixels()[i] = (unsigned char)((i / 3) * 16);
		ASSERT_EQ(block.compress(IMAGE_FORMAT_DXT1),1);
		// DXT1 loses detail, so the reference is the decompressed block and not the ramp. A copy
		// is decompressed because the block itself must still be sent compressed.
		Image expected(block);
		ASSERT_EQ(expected.decompress(),1);
		
		int layer = (array) ? 1 : 0;
		// Level 1 is layer 1 of the array already held in level, but an entry of its own in the
		// other layout.
		if(!array) level = glTextureClipmapEntry(clipmap,1);
		clipmap.copy_texture(1,32,48,block);
		
		Image back;
		ASSERT_EQ(level->getImage(back),1);
		int size = back.getPixelSize();
		// The row comparison uses one pixel size for both images, so a mismatch has to stop the
		// test here.
		ASSERT_EQ(size,expected.getPixelSize());
		const unsigned char *base = (array) ? back.getPixels2DArray(layer) : back.getPixels2D();
		for(int y = 0; y < 16; y++) {
			// The block was sent to x 32, y 48 of a level 256 pixels wide, so its first row starts
			// at pixel 48 * 256 + 32 = 12320.
			EXPECT_EQ(memcmp(base + ((48 + y) * 256 + 32) * size,expected.getPixels() + y * 16 * size,16 * size),0) << "row " << y;
		}
	}
	EXPECT_EQ(GLExt::error(),0);
}

// The mapping is a static function of the flag word alone, so this is a plain test without the
// fixture and runs where no display is available.
TEST(GLTextureClipmapFlags, DeviceBitsBecomeTextureFlags) {
	struct Case { int clipmap; int texture; };
	const Case cases[] = {
		{ TEXTURE_CLIPMAP_SRGB, TEXTURE_SRGB },
		{ TEXTURE_CLIPMAP_DXT, TEXTURE_DEVICE_DXT },
		// keeping ATI images in the base says nothing of what the device samples
		{ TEXTURE_CLIPMAP_ATI, 0 },
		{ TEXTURE_CLIPMAP_DEVICE_ATI, TEXTURE_DEVICE_ATI },
		{ TEXTURE_CLIPMAP_ATI | TEXTURE_CLIPMAP_DEVICE_ATI, TEXTURE_DEVICE_ATI },
		{ TEXTURE_CLIPMAP_DEVICE_RG, TEXTURE_DEVICE_RG },
		{ TEXTURE_CLIPMAP_DEVICE_SNORM, TEXTURE_DEVICE_SNORM },
		{ TEXTURE_CLIPMAP_DEVICE_ARRAY, 0 },
		{ TEXTURE_CLIPMAP_FILTER_TRILINEAR | TEXTURE_CLIPMAP_ANISOTROPY_16, 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(GLTextureClipmap::getTextureFlags(c.clipmap),c.texture) << std::hex << c.clipmap;
}

// ATI data kept by the base reach a device without RGTC decompressed
TEST_F(GLTextureClipmapTest, KeptATIDataWithoutRGTCAreDecompressed) {
	for(int device = 0; device < 2; device++) {
		SCOPED_TRACE(device ? "with RGTC" : "without RGTC");
		TestClipmap clipmap;
		int flags = TEXTURE_CLIPMAP_ATI | ((device) ? TEXTURE_CLIPMAP_DEVICE_ATI : 0);
		ASSERT_EQ(clipmap.create(1024,1024,256,TEXTURE_CLIPMAP_FORMAT_ATI1,flags),1);
		for(int i = 0; i < clipmap.getNumTextures(); i++) {
			ASSERT_NE(glTextureClipmapEntry(clipmap,i),nullptr) << i;
			// device serves as the expected answer too: 0 for decompressed levels, 1 for
			// compressed ones. The last level is held to the same rule as the clip levels.
			EXPECT_EQ(glTextureClipmapEntry(clipmap,i)->isCompressedFormat(),device) << i;
		}
	}
	EXPECT_EQ(GLExt::error(),0);
}

TEST_F(GLTextureClipmapTest, LostContextRebuildsWithoutDeleting) {
	TestClipmap clipmap;
	ASSERT_EQ(clipmap.create(1024,1024,256,TEXTURE_CLIPMAP_FORMAT_RGBA8,0),1);
	GLuint old_name = glTextureClipmapEntry(clipmap,0)->getTextureID();
	ASSERT_NE(old_name,0u);
	{
		// The inner scope puts the real entry point back before the test deletes a texture itself.
		CallCounter<decltype(dlglDeleteTextures)> deletes(dlglDeleteTextures);
		clipmap.destroy();
		EXPECT_EQ(deletes.count,0);
	}
	ASSERT_NE(glTextureClipmapEntry(clipmap,0),nullptr);
	EXPECT_NE(glTextureClipmapEntry(clipmap,0)->getTextureID(),0u);
	// The old texture was not deleted, so its name is still taken and the driver can't hand it out
	// again for the rebuilt one.
	EXPECT_NE(glTextureClipmapEntry(clipmap,0)->getTextureID(),old_name);
	// The context is not really lost here, so the abandoned texture still exists and the test has
	// to delete it by name.
	EXPECT_NE(dlglIsTexture(old_name),0);
	dlglDeleteTextures(1,&old_name);
	
	// Unlike destroy(), clear() leaves no entries behind and the memory count returns to zero.
	clipmap.clear();
	EXPECT_EQ(glTextureClipmapEntry(clipmap,0),nullptr);
	EXPECT_EQ(clipmap.getMemoryUsage(),0);
}

} // namespace
