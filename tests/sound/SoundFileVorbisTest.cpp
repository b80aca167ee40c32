// The Vorbis reader on the committed 2-second stereo tone (made by sox and
// oggenc): its values, reading to the end, seeking, and refused files.

#include "SoundTestUtil.h"

#include "sound/SoundFile.h"
#include "sound/SoundFileVorbis.h"

using namespace soundtest;

// libvorbisfile 1.3.7 loses a few bytes of its own when it refuses some
// files in ov_open_callbacks, with any data source; it is not the reader's
extern "C" const char *__lsan_default_suppressions() {
	return "leak:libvorbisfile.so\n";
}
using test_common::logOf;

TEST(SoundFileVorbis, ReadsTheWholeStream) {
	std::string path = dataPath("tone.ogg");
	SoundFile *file = SoundFile::load(path.c_str());
	ASSERT_NE(file, nullptr);
	EXPECT_NE(dynamic_cast<SoundFileVorbis*>(file), nullptr);
	EXPECT_EQ(file->getNumChannels(), 2);
	EXPECT_EQ(file->getFrequency(), 22050);
	EXPECT_EQ(file->getSize(), 176400);
	
	unsigned char buffer[10000];
	EXPECT_EQ(file->read(buffer, 0), 0);
	// odd portions: the reader fills each one with whole frames until the end
	int total = 0;
	int got;
	while((got = file->read(buffer, 9999)) > 0) {
		total += got;
		if(total < 176400) {
			EXPECT_EQ(got, 9996);
		}
	}
	EXPECT_EQ(total, 176400);
	EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0);
	EXPECT_NEAR(file->getTime(), 2.0f, 1e-3f);
	
	// back to a second: time and the remaining bytes agree
	EXPECT_EQ(file->setTime(1.0f), 1);
	EXPECT_NEAR(file->getTime(), 1.0f, 1e-3f);
	total = 0;
	while((got = file->read(buffer, sizeof(buffer))) > 0) total += got;
	EXPECT_EQ(total, 88200);
	EXPECT_EQ(file->setTime(100.0f), 0);
	delete file;
}

TEST(SoundFileVorbis, ChoosesByNameAndRefuses) {
	TempDir dir;
	Bytes tone = readBytes(dataPath("tone.ogg"));
	ASSERT_FALSE(tone.empty());
	for(const char *name : { "music.ogg.bak", "music.OGA", "music.WAV.ogg" }) {
		SCOPED_TRACE(name);
		writeBytes(dir(name), tone);
		SoundFile *file = SoundFile::load(dir(name).c_str());
		EXPECT_NE(dynamic_cast<SoundFileVorbis*>(file), nullptr);
		delete file;
	}
	
	struct Case { const char *name; Bytes bytes; };
	const Case cases[] = {
		{ "empty.ogg", Bytes() },
		{ "text.ogg", Bytes{ 'h', 'e', 'l', 'l', 'o' } },
		// the headers cut short
		{ "cut.ogg", Bytes(tone.begin(), tone.begin() + 200) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir(c.name), c.bytes);
		SoundFile *file = nullptr;
		std::string log = logOf([&] { file = SoundFile::load(dir(c.name).c_str()); });
		EXPECT_EQ(file, nullptr);
		delete file;
		EXPECT_EQ(log, "SoundFileVorbis::load(): \"" + dir(c.name) + "\" is not ogg bitstream\n");
	}
	std::string missing = dir("missing.ogg");
	EXPECT_EQ(logOf([&] { delete SoundFile::load(missing.c_str()); }), "SoundFileVorbis::load(): can't open \"" + missing + "\" file\n");
}
