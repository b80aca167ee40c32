// Writes the texture-font seeds of fuzz_gui_texture into OUT/fuzz_gui_texture/:
// small square images of 16 x 16 cells with ink runs, in the formats the
// image loader reads.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "image/Image.h"

static void ink(Image &image, int cell, int code, int x0, int x1, int value) {
	int i = code % 16, j = code / 16;
	int width = image.getWidth();
	for(int y = 0; y < cell; y++) {
		for(int x = x0; x <= x1 && x < cell; x++) image.getPixels()[(size_t)(j * cell + y) * width + i * cell + x] = (unsigned char)value;
	}
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: fuzz_gui_seeds OUT\n");
		return 1;
	}
	std::string dir = std::string(argv[1]) + "/fuzz_gui_texture";
	mkdir(argv[1], 0755);
	mkdir(dir.c_str(), 0755);
	const int sizes[] = { 16, 32, 64 };
	for(int size : sizes) {
		Image image;
		image.create2D(size, size, IMAGE_FORMAT_R8);
		int cell = size / 16;
		for(int c = 33; c < 127; c++) ink(image, cell, c, c % 3, cell - 1 - c % 2, 2 + c % 200);
		ink(image, cell, '1', 0, 0, 255);
		ink(image, cell, 27, 0, cell - 1, 3);
		std::string name = dir + "/cells" + std::to_string(size);
		image.save((name + ".png").c_str());
	}
	// a non-square one and a colour one
	Image wide;
	wide.create2D(32, 16, IMAGE_FORMAT_RGBA8);
	wide.save((dir + "/wide.png").c_str());
	Image rgba;
	rgba.create2D(32, 32, IMAGE_FORMAT_RGBA8);
	for(int i = 0; i < 32 * 32 * 4; i += 7) rgba.getPixels()[i] = 200;
	rgba.save((dir + "/rgba.png").c_str());
	return 0;
}
