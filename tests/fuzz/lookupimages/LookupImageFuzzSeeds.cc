// Writes seed files for the lookup image targets with the engine's image
// writers: cubes, volumes and the 2D layouts that convert to them (cross
// and strip), in 8-bit, 16-bit, half and float formats with one to four
// channels, and a 1x1 image (the committed seeds hold a radiance file). Each file gets the codec byte in front.
//   fuzz_lookupimage_seeds OUT

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "LookupImageFuzzShared.h"
#include "image/Image.h"

static void lookupFill(Image &image, unsigned seed) {
	unsigned char *p = image.getPixels();
	unsigned x = seed * 2654435761u + 1u;
	for(size_t i = 0; i < image.getSize(); i++) {
		x = x * 1103515245u + 12345u;
		p[i] = (unsigned char)(x >> 24);
	}
}

static void lookupSave(const Image &image, int codec, const std::string &folder, const std::string &name) {
	std::string scratch = fuzz::path((std::string("seed.") + lookup_codecs[codec]).c_str());
	if(image.save(scratch.c_str()) == 0) {
		fprintf(stderr, "can't write %s as %s\n", name.c_str(), lookup_codecs[codec]);
		return;
	}
	std::string bytes(1, (char)codec);
	bytes += fuzz::read(scratch);
	unlink(scratch.c_str());
	fuzz::write(folder + "/" + name + "." + lookup_codecs[codec], bytes.data(), bytes.size());
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = argv[1];
	mkdir(out.c_str(), 0755);
	const char *targets[] = { "fuzz_render_environment_image", "fuzz_render_color_image", "fuzz_sky_density_image" };
	for(const char *target : targets) {
		std::string folder = out + "/" + target;
		mkdir(folder.c_str(), 0755);
		const int codec_tga = 0, codec_dds = 2, codec_png = 3, codec_psd = 5;
		
		// 2D layouts: a horizontal cross (8x6), a vertical cross (6x8), a
		// strip of four 4x4 slices and a single texel
		const int formats8[] = { IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8 };
		for(int format : formats8) {
			std::string f = Image::getFormatName(format);
			Image cross, vertical, strip, one;
			cross.create2D(8, 6, format, 1, 0);
			vertical.create2D(6, 8, format, 1, 0);
			strip.create2D(4, 16, format, 1, 0);
			one.create2D(1, 1, format, 1, 0);
			lookupFill(cross, format + 1);
			lookupFill(vertical, format + 2);
			lookupFill(strip, format + 3);
			lookupFill(one, format + 4);
			lookupSave(cross, codec_png, folder, "cross-" + f);
			lookupSave(vertical, codec_tga, folder, "vertical-" + f);
			lookupSave(strip, codec_png, folder, "strip-" + f);
			lookupSave(one, codec_psd, folder, "one-" + f);
		}
		Image wide;
		wide.create2D(4, 16, IMAGE_FORMAT_RGB16, 1, 0);
		lookupFill(wide, 5);
		lookupSave(wide, codec_png, folder, "strip-rgb16");
		
		// cubes and volumes as they are stored
		struct { const char *name; int type; int format; } dds[] = {
			{ "cube-rgba8", IMAGE_CUBE, IMAGE_FORMAT_RGBA8 },
			{ "cube-rgba16f", IMAGE_CUBE, IMAGE_FORMAT_RGBA16F },
			{ "cube-rgba32f", IMAGE_CUBE, IMAGE_FORMAT_RGBA32F },
			{ "cube-r16", IMAGE_CUBE, IMAGE_FORMAT_R16 },
			{ "cube-dxt1", IMAGE_CUBE, IMAGE_FORMAT_DXT1 },
			{ "cube-rgb5a1", IMAGE_CUBE, IMAGE_FORMAT_RGB5A1 },
			{ "volume-rgb8", IMAGE_3D, IMAGE_FORMAT_RGB8 },
			{ "volume-rgba8", IMAGE_3D, IMAGE_FORMAT_RGBA8 },
			{ "volume-r8", IMAGE_3D, IMAGE_FORMAT_R8 },
			{ "volume-rgba16f", IMAGE_3D, IMAGE_FORMAT_RGBA16F },
			{ "volume-r5g6b5", IMAGE_3D, IMAGE_FORMAT_R5G6B5 },
		};
		for(const auto &d : dds) {
			Image image;
			if(d.type == IMAGE_CUBE) image.createCube(4, 4, d.format, 1, 0);
			else image.create3D(4, 4, 3, d.format, 1, 0);
			lookupFill(image, (unsigned)d.format + 11);
			lookupSave(image, codec_dds, folder, d.name);
		}
	}
	return 0;
}
