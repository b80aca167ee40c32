// The public image, stream, file and buffer interfaces: forwarding to the
// engine objects, short reads of vectors and matrices, ownership of the
// engine object by each kind of wrapper, comparison, and files that are not
// open.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/Buffer.h"
#include "engine/EngineFakes.h"
#include "filesystem/File.h"
#include "image/Image.h"
#include "api/Image.h"
#include "api/Stream.h"

namespace {

/* An engine stream that counts its destructions. */
struct CountedBuffer : public ::Buffer {
	int *destroyed;
	explicit CountedBuffer(int *destroyed) : destroyed(destroyed) { }
	~CountedBuffer() override { (*destroyed)++; }
};

void write_floats(::Buffer &buffer, int count, float first) {
	for(int i = 0; i < count; i++) buffer.writeFloat(first + (float)i);
	buffer.seekSet(0);
}

std::vector<float> floats(const float *values, int count) {
	return std::vector<float>(values, values + count);
}

// image failures are logged: the console keeps them
class ApiImageTest : public ConsoleFixture { };

} // namespace

/******************************************************************************\
*
* Streams
*
\******************************************************************************/

TEST(ApiStreamTest, ShortReadsKeepTheIdentityForWhatIsMissing) {
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	
	// eight floats left: the first two columns are read, the rest stays identity
	{
		::Buffer buffer;
		write_floats(buffer, 8, 10.0f);
		Velmora::Stream *s = Velmora::MakeStreamInterface(&buffer);
		Velmora::mat4 m = s->readMat4();
		std::vector<float> expected = { 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 1, 0, 0, 0, 0, 1 };
		EXPECT_EQ(floats(m.mat, 16), expected);
		Velmora::Stream::release(s);
	}
	
	// a read that ends inside a float leaves that float alone
	{
		::Buffer buffer;
		write_floats(buffer, 10, 1.0f);
		buffer.seekEnd(0);
		buffer.writeUChar(0xff);
		buffer.writeUChar(0xff);
		buffer.seekSet(0);
		Velmora::Stream *s = Velmora::MakeStreamInterface(&buffer);
		Velmora::mat4 m = s->readMat4();
		for(int i = 0; i < 10; i++) EXPECT_EQ(m.mat[i], 1.0f + i) << i;
		for(int i = 10; i < 16; i++) EXPECT_EQ(m.mat[i], identity[i]) << i;
		Velmora::Stream::release(s);
	}
	
	// nothing left at all
	{
		::Buffer buffer;
		Velmora::Stream *s = Velmora::MakeStreamInterface(&buffer);
		Velmora::quat q = s->readQuat();
		EXPECT_EQ(floats(&q.x, 4), (std::vector<float>{ 0, 0, 0, 1 }));
		Velmora::vec3 v = s->readVec3();
		EXPECT_EQ(floats(&v.x, 3), (std::vector<float>{ 0, 0, 0 }));
		Velmora::vec4 w = s->readVec4();
		EXPECT_EQ(floats(&w.x, 4), (std::vector<float>{ 0, 0, 0, 0 }));
		EXPECT_EQ(floats(s->readMat4().mat, 16), floats(identity, 16));
		Velmora::Stream::release(s);
	}
	
	// two floats left for a vec4
	{
		::Buffer buffer;
		write_floats(buffer, 2, 5.0f);
		Velmora::Stream *s = Velmora::MakeStreamInterface(&buffer);
		Velmora::vec4 w = s->readVec4();
		EXPECT_EQ(floats(&w.x, 4), (std::vector<float>{ 5, 6, 0, 0 }));
		Velmora::Stream::release(s);
	}
}

TEST(ApiStreamTest, TypedValuesAreTheEnginesLittleEndianForms) {
	Velmora::Buffer *b = Velmora::Buffer::create_buffer();
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->isOpened(), 1);
	
	const short shorts[3] = { -1, 2, -3 };
	const unsigned int uints[2] = { 0xdeadbeefu, 7 };
	const double doubles[2] = { 0.5, -1e300 };
	EXPECT_EQ(b->writeInt(0x01020304), 1);
	EXPECT_EQ(b->writeChar('x'), 1);
	EXPECT_EQ(b->writeUChar(200), 1);
	EXPECT_EQ(b->writeShort(-2), 1);
	EXPECT_EQ(b->writeUShort(60000), 1);
	EXPECT_EQ(b->writeUInt(0x80000001u), 1);
	EXPECT_EQ(b->writeFloat(2.5f), 1);
	EXPECT_EQ(b->writeDouble(-0.125), 1);
	EXPECT_EQ(b->writeShortArray(shorts, 3), 1);
	EXPECT_EQ(b->writeUIntArray(uints, 2), 1);
	EXPECT_EQ(b->writeDoubleArray(doubles, 2), 1);
	EXPECT_EQ(b->writeString("hello"), 1);
	EXPECT_EQ(b->writeVec3(Velmora::vec3(1, 2, 3)), 1);
	EXPECT_EQ(b->writeQuat(Velmora::quat(0, 0, 1, 0)), 1);
	
	// fixed widths, low byte first, the string with its length and terminator
	const unsigned char *data = b->getData();
	EXPECT_EQ(data[0], 4);
	EXPECT_EQ(data[3], 1);
	int expected = 4 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 6 + 8 + 16 + (4 + 6) + 12 + 16;
	EXPECT_EQ(b->getSize(), expected);
	
	b->seekSet(0);
	EXPECT_EQ(b->readInt(), 0x01020304);
	EXPECT_EQ(b->readChar(), 'x');
	EXPECT_EQ(b->readUChar(), 200);
	EXPECT_EQ(b->readShort(), -2);
	EXPECT_EQ(b->readUShort(), 60000);
	EXPECT_EQ(b->readUInt(), 0x80000001u);
	EXPECT_EQ(b->readFloat(), 2.5f);
	EXPECT_EQ(b->readDouble(), -0.125);
	short s[3];
	unsigned int u[2];
	double d[2];
	EXPECT_EQ(b->readShortArray(s, 3), 1);
	EXPECT_EQ(b->readUIntArray(u, 2), 1);
	EXPECT_EQ(b->readDoubleArray(d, 2), 1);
	EXPECT_EQ(std::vector<short>(s, s + 3), std::vector<short>(shorts, shorts + 3));
	EXPECT_EQ(u[0], 0xdeadbeefu);
	EXPECT_EQ(d[1], -1e300);
	EXPECT_STREQ(b->readString(), "hello");
	Velmora::vec3 v = b->readVec3();
	EXPECT_EQ(floats(&v.x, 3), (std::vector<float>{ 1, 2, 3 }));
	Velmora::quat q = b->readQuat();
	EXPECT_EQ(floats(&q.x, 4), (std::vector<float>{ 0, 0, 1, 0 }));
	EXPECT_EQ(b->eof(), 1);
	
	// the engine's readString() throws its message when no whole string is left
	bool threw = false;
	try {
		b->readString();
	} catch(const char*) {
		threw = true;
	}
	EXPECT_TRUE(threw);
	char text[8];
	EXPECT_EQ(b->readString(text, sizeof(text)), 0);
	Velmora::Buffer::release(b);
}

TEST(ApiStreamTest, RawBytesRefuseNegativeAndNullRequests) {
	::Buffer buffer;
	Velmora::Stream *s = Velmora::MakeStreamInterface(&buffer);
	char bytes[4] = { 1, 2, 3, 4 };
	struct Case { const void *data; int size; int written; } cases[] = {
		{ bytes, 4, 4 }, { bytes, 0, 0 }, { bytes, -1, 0 }, { nullptr, 4, 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(s->write(c.data, c.size), c.written) << c.size;
	EXPECT_EQ(buffer.getSize(), 4);
	
	buffer.seekSet(0);
	char back[8] = { };
	EXPECT_EQ(s->read(back, -5), 0);
	EXPECT_EQ(s->read(nullptr, 4), 0);
	// more than is there: the bytes that are there
	EXPECT_EQ(s->read(back, 8), 4);
	EXPECT_EQ(memcmp(back, bytes, 4), 0);
	Velmora::Stream::release(s);
}

TEST(ApiStreamTest, BorrowedStreamsStayAndCompareByTheirEngineStream) {
	int destroyed = 0;
	CountedBuffer *engine_stream = new CountedBuffer(&destroyed);
	CountedBuffer other(&destroyed);
	
	Velmora::Stream *a = Velmora::MakeStreamInterface(engine_stream);
	Velmora::Stream *b = Velmora::MakeStreamInterface(engine_stream);
	Velmora::Stream *c = Velmora::MakeStreamInterface(&other);
	ASSERT_NE(a, b);
	EXPECT_TRUE(*a == *b);
	EXPECT_FALSE(*a != *b);
	EXPECT_TRUE(*a != *c);
	EXPECT_EQ(Velmora::GetStreamInterface(a), engine_stream);
	
	EXPECT_EQ(Velmora::MakeStreamInterface(nullptr), nullptr);
	EXPECT_EQ(Velmora::GetStreamInterface(nullptr), nullptr);
	Velmora::Stream::release(nullptr);
	
	Velmora::Stream::release(a);
	Velmora::Stream::release(b);
	Velmora::Stream::release(c);
	EXPECT_EQ(destroyed, 0);
	EXPECT_EQ(engine_stream->writeInt(5), 1);
	delete engine_stream;
	EXPECT_EQ(destroyed, 1);
}

TEST(ApiStreamTest, HandlesReleaseTheirWrapperWithTheLastCopy) {
	::Buffer buffer;
	{
		Velmora::Ptr<Velmora::Stream> outer(Velmora::MakeStreamInterface(&buffer));
		{
			Velmora::Ptr<Velmora::Stream> inner(outer);
			EXPECT_EQ(outer.getCounter(), 2);
			inner->writeInt(3);
		}
		EXPECT_EQ(outer.getCounter(), 1);
		outer->writeInt(4);
	}
	// owned kinds: the handle ends the wrapper and with it the engine buffer
	{
		Velmora::Ptr<Velmora::Stream> owned(Velmora::Buffer::create_buffer());
		owned->writeString("gone with the handle");
	}
	buffer.seekSet(0);
	EXPECT_EQ(buffer.readInt(), 3);
	EXPECT_EQ(buffer.readInt(), 4);
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

TEST(ApiBufferTest, OperationsReachTheEngineBuffer) {
	Velmora::Buffer *b = Velmora::Buffer::create_buffer();
	::Buffer *engine_buffer = dynamic_cast<::Buffer*>(Velmora::GetStreamInterface(b));
	ASSERT_NE(engine_buffer, nullptr);
	EXPECT_EQ(b->getSize(), 0);
	EXPECT_EQ(b->eof(), 1);
	EXPECT_EQ(b->getc(), -1);
	
	b->reserve(100);
	EXPECT_GE(engine_buffer->getCapacity(), 100);
	EXPECT_EQ(b->getSize(), 0);
	b->allocate(300);
	EXPECT_GE(engine_buffer->getCapacity(), 300);
	
	// resize zero-fills what it adds
	b->resize(6);
	EXPECT_EQ(b->getSize(), 6);
	for(int i = 0; i < 6; i++) EXPECT_EQ(b->getData()[i], 0);
	
	b->seekSet(2);
	EXPECT_EQ(b->writeUChar('a'), 1);
	EXPECT_EQ(b->tell(), 3);
	EXPECT_EQ(b->seekCur(-1), 1);
	EXPECT_EQ(b->getc(), 'a');
	EXPECT_EQ(b->seekEnd(1), 1);
	EXPECT_EQ(b->tell(), 5);
	EXPECT_EQ(b->eof(), 0);
	EXPECT_EQ(b->getc(), 0);
	EXPECT_EQ(b->eof(), 1);
	EXPECT_EQ(b->flush(), engine_buffer->flush());
	
	// clear empties but keeps the position
	b->clear();
	EXPECT_EQ(b->getSize(), 0);
	EXPECT_EQ(b->tell(), 6);
	
	// a buffer ended as a plain stream is ended whole
	Velmora::Stream *as_stream = b;
	Velmora::Stream::release(as_stream);
	Velmora::Buffer::release(nullptr);
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

TEST(ApiFileTest, WrittenFilesReadBack) {
	TempDir dir;
	std::string path = dir.file("data.bin");
	
	Velmora::File *f = Velmora::File::create_file();
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->isOpened(), 0);
	ASSERT_EQ(f->open(path.c_str(), "wb"), 1);
	EXPECT_EQ(f->isOpened(), 1);
	EXPECT_EQ(f->writeInt(42), 1);
	EXPECT_EQ(f->writeString("line"), 1);
	EXPECT_EQ(f->writeMat4(Velmora::mat4()), 1);
	EXPECT_EQ(f->tell(), 4 + 9 + 64);
	EXPECT_EQ(f->flush(), 1);
	EXPECT_EQ(f->close(), 1);
	EXPECT_EQ(f->isOpened(), 0);
	
	ASSERT_EQ(f->open(path.c_str(), "rb"), 1);
	EXPECT_EQ(f->getSize(), 4 + 9 + 64);
	EXPECT_NE(strstr(f->getName(), "data.bin"), nullptr);
	EXPECT_EQ(f->readInt(), 42);
	char text[16];
	EXPECT_EQ(f->readString(text, sizeof(text)), 1);
	EXPECT_STREQ(text, "line");
	Velmora::mat4 m = f->readMat4();
	EXPECT_EQ(floats(m.mat, 16), floats(Velmora::mat4().mat, 16));
	EXPECT_EQ(f->getc(), -1);
	EXPECT_NE(f->eof(), 0);
	
	EXPECT_EQ(f->seekSet(0), 1);
	EXPECT_EQ(f->getc(), 42);
	EXPECT_EQ(f->seekCur(3), 1);
	EXPECT_EQ(f->tell(), 4);
	EXPECT_EQ(f->seekEnd(0), 1);
	EXPECT_EQ(f->tell(), 4 + 9 + 64);
	
	// equal to a borrowing wrapper of its engine file
	Velmora::Stream *borrowed = Velmora::MakeStreamInterface(Velmora::GetStreamInterface(f));
	EXPECT_TRUE(*borrowed == *f);
	Velmora::Stream::release(borrowed);
	
	// a wrapper released while its file is open closes it
	Velmora::File::release(f);
	FILE *check = fopen(path.c_str(), "rb");
	ASSERT_NE(check, nullptr);
	fclose(check);
}

TEST(ApiFileTest, FilesThatAreNotOpenReadAndWriteNothing) {
	TempDir dir;
	Velmora::File *f = Velmora::File::create_file();
	EXPECT_EQ(f->open(dir.file("missing.bin").c_str(), "rb"), 0);
	EXPECT_EQ(f->isOpened(), 0);
	
	char bytes[4] = { };
	EXPECT_EQ(f->read(bytes, 4), 0);
	EXPECT_EQ(f->write(bytes, 4), 0);
	EXPECT_EQ(f->readInt(), 0);
	EXPECT_EQ(f->writeInt(1), 0);
	Velmora::quat q = f->readQuat();
	EXPECT_EQ(floats(&q.x, 4), (std::vector<float>{ 0, 0, 0, 1 }));
	EXPECT_EQ(f->getName(), nullptr);
	EXPECT_EQ(f->getSize(), 0);
	EXPECT_EQ(f->eof(), 1);
	EXPECT_EQ(f->getc(), -1);
	EXPECT_EQ(f->seekSet(0), 0);
	EXPECT_EQ(f->seekEnd(0), 0);
	EXPECT_EQ(f->seekCur(0), 0);
	EXPECT_EQ(f->tell(), -1);
	EXPECT_EQ(f->flush(), 0);
	EXPECT_EQ(f->close(), 1);
	Velmora::File::release(f);
}

/******************************************************************************\
*
* Images
*
\******************************************************************************/

TEST_F(ApiImageTest, CreatedImagesStartWithZeroPixels) {
	Velmora::Image *image = Velmora::Image::create_image();
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->isLoaded(), 0);
	ASSERT_EQ(image->create2D(4, 4, IMAGE_FORMAT_RGBA8, 1), 1);
	EXPECT_EQ(image->isLoaded(), 1);
	EXPECT_EQ(image->getType(), IMAGE_2D);
	EXPECT_STREQ(image->getFormatName(), Image::getFormatName(IMAGE_FORMAT_RGBA8));
	EXPECT_EQ(image->getWidth(), 4);
	EXPECT_EQ(image->getHeight(0), 4);
	EXPECT_EQ(image->getSize(), 64u);
	EXPECT_EQ(image->isUCharFormat(), 1);
	EXPECT_EQ(image->isCompressedFormat(), 0);
	
	const unsigned char *pixels = image->getPixels2D(0);
	ASSERT_NE(pixels, nullptr);
	for(int i = 0; i < 64; i++) EXPECT_EQ(pixels[i], 0) << i;
	for(int y = 0; y < 4; y++) {
		for(int x = 0; x < 4; x++) {
			Velmora::Image::Pixel p = image->get2D(x, y);
			EXPECT_EQ(std::vector<int>(p.iv, p.iv + 4), (std::vector<int>{ 0, 0, 0, 0 })) << x << "," << y;
		}
	}
	// the other kinds too, cleared whatever they held before
	memset(image->getPixels2D(0), 0xff, 64);
	struct Case { const char *name; int made; int type; } cases[] = {
		{ "3D", image->create3D(2, 2, 2, IMAGE_FORMAT_R8, 1), IMAGE_3D },
		{ "cube", image->createCube(2, 2, IMAGE_FORMAT_R8, 1), IMAGE_CUBE },
		{ "array", image->create2DArray(2, 2, 3, IMAGE_FORMAT_R8, 1), IMAGE_2D_ARRAY },
	};
	EXPECT_EQ(cases[2].made, 1);
	EXPECT_EQ(image->getType(), cases[2].type);
	EXPECT_EQ(image->getNumLayers(), 3);
	const unsigned char *layer = image->getPixels2DArray(2, 0);
	ASSERT_NE(layer, nullptr);
	for(int i = 0; i < 4; i++) EXPECT_EQ(layer[i], 0);
	for(const Case &c : cases) EXPECT_EQ(c.made, 1) << c.name;
	Velmora::Image::release(image);
}

TEST_F(ApiImageTest, PixelsCrossAsTheEnginesChannelWords) {
	Velmora::Image *image = Velmora::Image::create_image();
	ASSERT_EQ(image->create2D(2, 2, IMAGE_FORMAT_RGBA32F, 1), 1);
	EXPECT_EQ(image->set2D(1, 0, Velmora::Image::Pixel(0.25f, -2.0f, 8.0f, 1.0f)), 1);
	::Image *engine_image = Velmora::GetImageInterface(image);
	ASSERT_NE(engine_image, nullptr);
	::Image::Pixel e = engine_image->get2D(1, 0);
	EXPECT_EQ(floats(e.fv, 4), (std::vector<float>{ 0.25f, -2.0f, 8.0f, 1.0f }));
	Velmora::Image::Pixel p = image->get2D(1, 0);
	EXPECT_EQ(p.f.r, 0.25f);
	EXPECT_EQ(p.f.a, 1.0f);
	
	ASSERT_EQ(image->create2D(2, 2, IMAGE_FORMAT_RGBA8, 1), 1);
	EXPECT_EQ(image->set2D(0, 1, 10, 20, 30, 40), 1);
	p = image->get2D(0, 1);
	EXPECT_EQ(std::vector<int>(p.iv, p.iv + 4), (std::vector<int>{ 10, 20, 30, 40 }));
	EXPECT_EQ(p.i.g, 20);
	// channel operations forward too: swap red and alpha
	EXPECT_EQ(image->swap(0, 3), 1);
	EXPECT_EQ(image->get2D(0, 1).i.r, 40);
	Velmora::Image::release(image);
}

TEST_F(ApiImageTest, RegionCopiesTakeTheSourceFromItsHandle) {
	Velmora::Image *dest = Velmora::Image::create_image();
	ASSERT_EQ(dest->create2D(4, 4, IMAGE_FORMAT_RGBA8, 1), 1);
	Velmora::Ptr<Velmora::Image> src(Velmora::Image::create_image());
	ASSERT_EQ(src->create2D(2, 2, IMAGE_FORMAT_RGBA8, 1), 1);
	ASSERT_EQ(src->set2D(1, 1, 1, 2, 3, 4), 1);
	
	EXPECT_EQ(dest->copy(src, 2, 2, 0, 0, 2, 2), 1);
	EXPECT_EQ(dest->get2D(3, 3).i.b, 3);
	EXPECT_EQ(dest->get2D(1, 1).i.b, 0);
	
	// an empty handle is refused with a message, the image unchanged
	EXPECT_EQ(dest->copy(Velmora::Ptr<Velmora::Image>(), 0, 0, 0, 0, 2, 2), 0);
	EXPECT_NE(output().find("Image::copy(): source image is NULL"), std::string::npos) << output();
	EXPECT_EQ(dest->get2D(3, 3).i.b, 3);
	Velmora::Image::release(dest);
}

TEST_F(ApiImageTest, OnlyCreatedWrappersOwnTheirImage) {
	::Image engine_image;
	ASSERT_EQ(engine_image.create2D(8, 8, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	engine_image.set2D(3, 3, 9, 9, 9, 9);
	
	Velmora::Image *a = Velmora::MakeImageInterface(&engine_image);
	Velmora::Image *b = Velmora::MakeImageInterface(&engine_image);
	ASSERT_NE(a, nullptr);
	EXPECT_TRUE(*a == *b);
	EXPECT_FALSE(*a != *b);
	EXPECT_EQ(Velmora::GetImageInterface(a), &engine_image);
	Velmora::Image::release(a);
	Velmora::Image::release(b);
	// the borrowed image is untouched (a sanitizer build sees any use after free)
	EXPECT_EQ(engine_image.isLoaded(), 1);
	EXPECT_EQ(engine_image.get2D(3, 3).i.r, 9);
	
	// a created wrapper's image goes with it (a sanitizer build sees a leak)
	Velmora::Image *owned = Velmora::Image::create_image();
	ASSERT_EQ(owned->create2D(8, 8, IMAGE_FORMAT_RGBA8, 1), 1);
	Velmora::Image *view = Velmora::MakeImageInterface(Velmora::GetImageInterface(owned));
	EXPECT_TRUE(*owned == *view);
	Velmora::Image *c = Velmora::MakeImageInterface(&engine_image);
	EXPECT_TRUE(*owned != *c);
	Velmora::Image::release(view);
	Velmora::Image::release(c);
	Velmora::Image::release(owned);
	
	EXPECT_EQ(Velmora::MakeImageInterface(nullptr), nullptr);
	EXPECT_EQ(Velmora::GetImageInterface(nullptr), nullptr);
	Velmora::Image::release(nullptr);
}

TEST_F(ApiImageTest, ImagesLoadAndSaveThroughTheEngineCodecs) {
	TempDir dir;
	std::string path = dir.file("small.tga");
	Velmora::Image *image = Velmora::Image::create_image();
	ASSERT_EQ(image->create2D(3, 2, IMAGE_FORMAT_RGBA8, 1), 1);
	image->set2D(2, 1, 50, 60, 70, 255);
	ASSERT_EQ(image->save(path.c_str()), 1);
	
	Velmora::Image *loaded = Velmora::Image::create_image(path.c_str());
	ASSERT_EQ(loaded->isLoaded(), 1);
	EXPECT_EQ(loaded->getWidth(), 3);
	EXPECT_EQ(loaded->getHeight(), 2);
	Velmora::Image::Pixel p = loaded->get2D(2, 1);
	EXPECT_EQ(p.i.r, 50);
	EXPECT_EQ(p.i.b, 70);
	
	// a file that can't be read gives an empty image, not a missing wrapper
	Velmora::Image *missing = Velmora::Image::create_image(dir.file("none.tga").c_str());
	ASSERT_NE(missing, nullptr);
	EXPECT_EQ(missing->isLoaded(), 0);
	EXPECT_EQ(missing->load(path.c_str()), 1);
	EXPECT_EQ(missing->getWidth(), 3);
	missing->clear();
	EXPECT_EQ(missing->isLoaded(), 0);
	
	Velmora::Image::release(missing);
	Velmora::Image::release(loaded);
	Velmora::Image::release(image);
}
