// Writes seed files for the clip-map target: the repository's clip-maps, and
// clip-maps of a few tiles saved by the engine's own writer in the formats
// that fit the target's input length (a last level cut to its first mip
// level, side files cut short, as tiles never written may be).

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "FuzzFilePair.h"
#include "FuzzFiles.h"
#include "image/Image.h"
#include "render/null/NULLTextureClipmap.h"

static void write_seed(const std::string &out, const std::string &main, const std::string &side) {
	std::string input = fuzz::joinPair<4>(main, side);
	fuzz::write(out, input.data(), input.size());
}

// the main file with its last level cut to level 0
static std::string first_level(const std::string &main, size_t level0) {
	if(main.size() < 40 + level0) return main;
	std::string ret = main.substr(0, 40 + level0);
	int one = 1;
	memcpy(&ret[36], &one, sizeof(int));
	return ret;
}

static void seed(const std::string &scratch, const std::string &out, int width, int height, int clip, int format, int cut, size_t side_limit) {
	Image image;
	if(image.create2D(width, height, IMAGE_FORMAT_RGBA8, 1) == 0) return;
	unsigned char *p = image.getPixels();
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++, p += 4) {
			p[0] = (unsigned char)x;
			p[1] = (unsigned char)y;
			p[2] = (unsigned char)((x ^ y) >> 2);
			p[3] = (unsigned char)(255 - x);
		}
	}
	static const int image_formats[] = { IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8, IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5, IMAGE_FORMAT_ATI1, IMAGE_FORMAT_ATI2 };
	// block formats from the raw format of their channels, as the clip-map
	// compresses its rebuilt mip chain again by the channels it finds
	static const int raw_formats[] = { IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8, IMAGE_FORMAT_RGBA8, IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8 };
	if(image.convertToFormat(raw_formats[format]) == 0) return;
	int target = image_formats[format];
	if(Image::isCompressedFormat(target) && image.compress(target) == 0) return;
	NULLTextureClipmap clipmap(image, clip, TEXTURE_CLIPMAP_DXT | TEXTURE_CLIPMAP_ATI);
	if(clipmap.isLoaded() == 0 || clipmap.save(scratch.c_str()) == 0) return;
	std::string main = fuzz::read(scratch);
	std::string side = fuzz::read(scratch + "0000");
	if(cut) {
		const TextureClipmap::Mipmap *last = clipmap.getMipmap(clipmap.getNumTextures() - 1);
		main = first_level(main, last->tiles[0].image->getSize(0));
	}
	if(side.size() > side_limit) side.resize(side_limit);
	write_seed(out, main, side);
	remove(scratch.c_str());
	remove((scratch + "0000").c_str());
}

int main(int argc, char **argv) {
	if(argc < 3) {
		fprintf(stderr, "usage: %s OUT DATA\n", argv[0]);
		return 1;
	}
	mkdir(argv[1], 0755);
	std::string out = std::string(argv[1]) + "/fuzz_clipmap_load";
	mkdir(out.c_str(), 0755);
	std::string data = argv[2];
	std::string scratch = fuzz::path("clipmap-seed.clip");
	
	// the shipped single-level clip-maps (no side files)
	write_seed(out + "/mask.bin", fuzz::read(data + "/scenes/terrain/mask.clip"), "");
	write_seed(out + "/normals.bin", fuzz::read(data + "/demo/terrain/normals.clip"), "");
	
	// two levels of four tiles and a last level, one side file
	seed(scratch, out + "/r8.bin", 512, 512, 256, TEXTURE_CLIPMAP_FORMAT_R8, 0, 100000);
	seed(scratch, out + "/dxt1.bin", 512, 512, 256, TEXTURE_CLIPMAP_FORMAT_DXT1, 1, 3 * 32768 + 1000);
	seed(scratch, out + "/ati1.bin", 512, 512, 256, TEXTURE_CLIPMAP_FORMAT_ATI1, 1, 40000);
	seed(scratch, out + "/dxt5.bin", 1024, 512, 256, TEXTURE_CLIPMAP_FORMAT_DXT5, 1, 70000);
	seed(scratch, out + "/ati2.bin", 512, 512, 256, TEXTURE_CLIPMAP_FORMAT_ATI2, 1, 66000);
	seed(scratch, out + "/rg8.bin", 512, 512, 256, TEXTURE_CLIPMAP_FORMAT_RG8, 1, 20000);
	// three tiled levels on a clip of 256, a wide one, and a single level
	seed(scratch, out + "/dxt1-three.bin", 2048, 1024, 256, TEXTURE_CLIPMAP_FORMAT_DXT1, 1, 50000);
	seed(scratch, out + "/rgba8.bin", 256, 256, 256, TEXTURE_CLIPMAP_FORMAT_RGBA8, 1, 0);
	return 0;
}
