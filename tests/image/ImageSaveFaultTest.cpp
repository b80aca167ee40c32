// Every image writer reports a file it could not write whole, and a failed
// save leaves the previous picture under its name.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/Console.h"
#include "image/Image.h"
#include "common/SaveFaults.h"

namespace {

const char *image_save_fault_extensions[] = { ".png", ".tga", ".dds", ".jpg", ".psd" };

// by default a picture big enough that its bytes go out in several writes
void imageSaveFaultPicture(Image &image,int seed,int width = 300,int height = 200) {
	image.create2D(width,height,IMAGE_FORMAT_RGB8);
	unsigned char *pixels = image.getPixels();
	unsigned int x = (unsigned int)seed * 2654435761u + 1u;
	for(int i = 0; i < width * height * 3; i++) {
		x = x * 1103515245u + 12345u;
		pixels[i] = (unsigned char)(x >> 24);
	}
}

} // namespace

// a full device: the save fails and says so, for every format, also when
// the whole picture fits in one buffer that only the close writes out
TEST(ImageSaveFault, FullDeviceIsReported) {
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	Console console;
	engine.console = &console;
	Image large,small;
	imageSaveFaultPicture(large,1);
	imageSaveFaultPicture(small,1,8,8);
	for(int i = 0; i < 10; i++) {
		const char *extension = image_save_fault_extensions[i % 5];
		const Image &image = (i < 5) ? small : large;
		SCOPED_TRACE(std::string(extension) + ((i < 5) ? " small" : " large"));
		// the writer picks the format by the name; the link leads to the device
		char pattern[] = "/tmp/velmora-imgfull-XXXXXX";
		ASSERT_NE(mkdtemp(pattern),nullptr);
		std::string link = std::string(pattern) + "/full" + extension;
		ASSERT_EQ(symlink("/dev/full",link.c_str()),0);
		console.clearLines();
		EXPECT_EQ(image.save(link.c_str()),0);
		int errors = 0;
		for(int i = 0; i < console.getNumLines(); i++) errors += (strstr(console.getLine(i),"Image::save_") != nullptr);
		EXPECT_GE(errors,1);
		unlink(link.c_str());
		rmdir(pattern);
	}
	engine.console = nullptr;
}

// each failing write, sync, close or rename: 0 returned, the old picture whole
TEST(ImageSaveFault, FailedSaveKeepsPreviousPicture) {
	Console console;
	engine.console = &console;
	char pattern[] = "/tmp/velmora-imgsave-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string dir = pattern;
	Image image,other;
	imageSaveFaultPicture(image,2);
	imageSaveFaultPicture(other,3);
	for(const char *extension : image_save_fault_extensions) {
		SCOPED_TRACE(extension);
		std::string path = dir + "/picture" + extension;
		ASSERT_EQ(image.save(path.c_str()),1);
		int tried = test_common::forEachSaveFault(
			[&]() { return other.save(path.c_str()); },
			[&]() {
				Image back;
				EXPECT_EQ(back.load(path.c_str()),1);
				EXPECT_EQ(back.getWidth(),300);
			});
		EXPECT_GE(tried,4);
	}
	std::string cmd = "rm -rf '" + dir + "'";
	if(system(cmd.c_str()) != 0) { }
	engine.console = nullptr;
}
