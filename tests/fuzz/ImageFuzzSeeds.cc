// Writes small valid files of every image codec as starting points for the
// fuzz targets: one folder per extension under the folder given.
//   fuzz_image_seeds <folder>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "image/Image.h"

// Set once in main before the first seed is written, as both save helpers build their paths from
// it.
static std::string root;

// The bytes depend only on the seed and the position, so repeated runs fill an image alike. Bytes
// 0 to 6 are equal, 7 to 20 are noise, 21 to 27 are equal again, and so on. The generator steps
// inside the runs too, and its unsigned arithmetic wraps by definition.
static void fill(Image &image, unsigned seed) {
	unsigned char *p = image.getPixels();
	unsigned x = seed * 2654435761u + 1u;
	for(size_t i = 0; i < image.getSize(); i++) {
		x = x * 1103515245u + 12345u;
		// runs of equal bytes and noise, so coded forms have both kinds of packet
		p[i] = ((i / 7) % 3 == 0) ? (unsigned char)(seed * 13) : (unsigned char)(x >> 24);
	}
}

// The extension names both the folder and the file type. The result of mkdir is ignored because
// the folder exists from the second seed of a type on. A failed write is reported and the run goes
// on.
static void save(const Image &image, const char *ext, const char *name) {
	std::string dir = root + "/" + ext;
	mkdir(dir.c_str(), 0755);
	std::string path = dir + "/" + name + "." + ext;
	if(image.save(path.c_str()) == 0) fprintf(stderr, "can't write %s\n", path.c_str());
}

// Writes the bytes untouched, without the engine's writers, for coded forms and headers that are
// put together by hand here.
static void save_bytes(const char *ext, const char *name, const unsigned char *data, size_t size) {
	std::string dir = root + "/" + ext;
	mkdir(dir.c_str(), 0755);
	std::string path = dir + "/" + name + "." + ext;
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr) return;
	fwrite(data, 1, size, file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc != 2) {
		fprintf(stderr, "usage: %s <folder>\n", argv[0]);
		return 1;
	}
	root = argv[1];
	// mkdir creates only the last folder of the path, so its parent has to exist.
	mkdir(root.c_str(), 0755);
	
	const int formats8[] = { IMAGE_FORMAT_R8, IMAGE_FORMAT_RG8, IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGBA8 };
	const int formats16[] = { IMAGE_FORMAT_R16, IMAGE_FORMAT_RG16, IMAGE_FORMAT_RGB16, IMAGE_FORMAT_RGBA16 };
	for(int format : formats8) {
		Image image;
		// Odd dimensions make rows that are no multiple of four bytes in the one-channel format:
		// 13 bytes.
		image.create2D(13, 7, format, 1, 0);
		fill(image, format + 1);
		save(image, "tga", Image::getFormatName(format));
		save(image, "png", Image::getFormatName(format));
		save(image, "psd", Image::getFormatName(format));
		// Only the one-channel and three-channel formats are also written as JPEG.
		if(format == IMAGE_FORMAT_R8 || format == IMAGE_FORMAT_RGB8) save(image, "jpg", Image::getFormatName(format));
	}
	for(int format : formats16) {
		Image image;
		image.create2D(9, 5, format, 1, 0);
		fill(image, format + 1);
		save(image, "png", Image::getFormatName(format));
		save(image, "psd", Image::getFormatName(format));
	}
	Image volume;
	volume.create3D(6, 4, 5, IMAGE_FORMAT_R8, 1, 0);
	fill(volume, 3);
	save(volume, "psd", "multichannel");
	
	// DDS: every type, raw and block formats, mip chains
	struct Dds { const char *name; int type; int format; int mipmaps; };
	const Dds dds[] = {
		{ "rgba8", IMAGE_2D, IMAGE_FORMAT_RGBA8, 4 },
		{ "rgb8", IMAGE_2D, IMAGE_FORMAT_RGB8, 1 },
		{ "r16f", IMAGE_2D, IMAGE_FORMAT_R16F, 3 },
		{ "rgb10a2", IMAGE_2D, IMAGE_FORMAT_RGB10A2, 1 },
		{ "dxt1", IMAGE_2D, IMAGE_FORMAT_DXT1, 4 },
		{ "dxt5", IMAGE_2D, IMAGE_FORMAT_DXT5, 4 },
		{ "ati2", IMAGE_2D, IMAGE_FORMAT_ATI2, 2 },
		{ "cube", IMAGE_CUBE, IMAGE_FORMAT_RGBA8, 2 },
		{ "volume", IMAGE_3D, IMAGE_FORMAT_R8, 3 },
		{ "array", IMAGE_2D_ARRAY, IMAGE_FORMAT_RG16, 2 },
	};
	for(const Dds &d : dds) {
		Image image;
		// The type picks the create call, as each takes its own dimensions. A 16 x 8 image with 4
		// levels goes down through 8 x 4 and 4 x 2 to 2 x 1, so the block formats also get levels
		// smaller than their 4 x 4 block.
		if(d.type == IMAGE_CUBE) image.createCube(8, 8, d.format, d.mipmaps, 0);
		else if(d.type == IMAGE_3D) image.create3D(8, 8, 4, d.format, d.mipmaps, 0);
		else if(d.type == IMAGE_2D_ARRAY) image.create2DArray(8, 8, 3, d.format, d.mipmaps, 0);
		else image.create2D(16, 8, d.format, d.mipmaps, 0);
		fill(image, d.format + 7);
		save(image, "dds", d.name);
	}
	
	// run-length coded TGA (true colour, grey, colour-mapped)
	const unsigned char tga10[] = { 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 3, 0, 24, 0,
		0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x84, 9, 9, 9 };
	save_bytes("tga", "rle", tga10, sizeof(tga10));
	const unsigned char tga9[] = { 0, 1, 9, 0, 0, 2, 0, 32, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0x20,
		1, 2, 3, 4, 5, 6, 7, 8, 0x82, 1, 0x02, 0, 1, 0 };
	save_bytes("tga", "colormap", tga9, sizeof(tga9));
	
	// Radiance HDR: coded and flat scanlines
	std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n";
	const unsigned char rows[] = {
		2, 2, 0, 8, 136, 10, 4, 1, 2, 3, 4, 132, 5, 8, 1, 2, 3, 4, 5, 6, 7, 8, 136, 130,
		2, 2, 0, 8, 136, 11, 136, 12, 136, 13, 136, 129,
	};
	// The length is passed because the rows contain zero bytes, which would end a C string.
	hdr.append((const char*)rows, sizeof(rows));
	save_bytes("hdr", "rle", (const unsigned char*)hdr.data(), hdr.size());
	std::string flat = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n";
	// Two rows of three pixels, four bytes each. Scanlines narrower than 8 pixels are stored flat
	// in this format.
	for(int i = 0; i < 6; i++) flat.append("\x40\x20\x10\x81", 4);
	save_bytes("hdr", "flat", (const unsigned char*)flat.data(), flat.size());
	
	// headers that describe far more pixels than their file holds: refused
	// before the allocation
	const unsigned char tga_huge[] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82, 0x5a, 0x82, 0x5a, 32, 0x20 };
	save_bytes("tga", "huge", tga_huge, sizeof(tga_huge));
	const unsigned char tga_huge_rle[] = { 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82, 0x5a, 0x82, 0x5a, 32, 0x20, 0xff, 1, 2, 3, 4 };
	save_bytes("tga", "huge-rle", tga_huge_rle, sizeof(tga_huge_rle));
	std::string hdr_huge = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16384 +X 16384\n";
	// Only the first 24 bytes of rows follow, a single short scanline under a header that
	// announces 16384 of them.
	hdr_huge.append((const char*)rows, 24);
	save_bytes("hdr", "huge", (const unsigned char*)hdr_huge.data(), hdr_huge.size());
	{
		Image small;
		// A real JPEG is written first and its dimensions are then changed in place, so everything
		// else in the file stays as the encoder made it.
		small.create2D(16, 16, IMAGE_FORMAT_R8, 1, 0);
		fill(small, 11);
		save(small, "jpg", "huge");
		std::string path = root + "/jpg/huge.jpg";
		// Opens for reading and writing without truncating. The path has to match the one that
		// save built.
		FILE *file = fopen(path.c_str(), "r+b");
		if(file) {
			std::string bytes;
			char buf[4096];
			size_t n;
			while((n = fread(buf, 1, sizeof(buf), file)) > 0) bytes.append(buf, n);
			// the frame header's height and width: 40000 x 40000
			size_t sof = bytes.find("\xff\xc0");
			// After the two marker bytes come a two-byte length and one byte of precision, so
			// height and width take offsets 5 to 8, and nine bytes must be there. If the marker is
			// not found, the file stays an ordinary 16 x 16 image.
			if(sof != std::string::npos && sof + 9 <= bytes.size()) {
				// Big-endian, high byte first: 0x9c40 is 156 * 256 + 64 = 40000.
				const unsigned char size[4] = { 0x9c, 0x40, 0x9c, 0x40 };
				// Besides choosing the place, the seek is what C asks for between reading and
				// writing on one stream.
				fseek(file, (long)(sof + 5), SEEK_SET);
				fwrite(size, 1, 4, file);
			}
			fclose(file);
		}
	}
	
	// PackBits PSD, grey 4x2
	const unsigned char psd[] = { '8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 8, 0, 1,
		0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 3, 2, 10, 20, 30, 0x80, 0xfd, 40, 0, 50 };
	save_bytes("psd", "packbits", psd, sizeof(psd));
	return 0;
}
