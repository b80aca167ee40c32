/* Image: image files.
 *
 * load, save and info pick a codec from the file name; the codecs live in
 * ImageTGA.cpp, ImageHDR.cpp, ImageDDS.cpp, ImagePNG.cpp, ImageJPEG.cpp and
 * ImagePSD.cpp. This file also holds the size checks the codecs share.
 */

#include <string.h>

#include "base/Log.h"
#include "image/ImageCodec.h"

/******************************************************************************\
*
* Shared codec pieces
*
\******************************************************************************/

/*
 */
static size_t codec_mul(size_t a,size_t b) {
	size_t ret;
	if(__builtin_mul_overflow(a,b,&ret)) return (size_t)-1;
	return ret;
}

static size_t codec_add(size_t a,size_t b) {
	size_t ret;
	if(__builtin_add_overflow(a,b,&ret)) return (size_t)-1;
	return ret;
}

size_t image_codec_size(int format,int width,int height,int depth,int mipmaps,int layers) {
	if((unsigned int)format >= (unsigned int)IMAGE_NUM_FORMATS) return (size_t)-1;
	if(width < 1 || height < 1 || depth < 1 || layers < 1 || mipmaps < 1) return (size_t)-1;
	// no description the codecs accept has more levels than a 2^31 chain
	if(mipmaps > 32) return (size_t)-1;
	size_t pixel = (size_t)Image::getPixelSize(format);
	size_t chain = 0;
	for(int l = 0; l < mipmaps; l++) {
		size_t w = (size_t)((width >> l) > 0 ? (width >> l) : 1);
		size_t h = (size_t)((height >> l) > 0 ? (height >> l) : 1);
		size_t d = (size_t)((depth >> l) > 0 ? (depth >> l) : 1);
		if(Image::isCompressedFormat(format)) {
			w = (w + 3) / 4;
			h = (h + 3) / 4;
		}
		chain = codec_add(chain,codec_mul(codec_mul(codec_mul(pixel,w),h),d));
	}
	return codec_mul(chain,(size_t)layers);
}

int image_codec_num_levels(int width,int height,int depth) {
	int size = width;
	if(size < height) size = height;
	if(size < depth) size = depth;
	int ret = 1;
	while(size > 1) {
		size >>= 1;
		ret++;
	}
	return ret;
}

int image_codec_can_hold(size_t bytes,size_t least,size_t left) {
	enum {
		FREE_SIZE = 16 << 20,
		CUT_FRACTION = 8,
	};
	if(bytes <= (size_t)FREE_SIZE) return 1;
	return (left >= least / CUT_FRACTION);
}

size_t image_codec_remaining(const File &file) {
	int size = file.getSize();
	int position = file.tell();
	if(size < 0 || position < 0 || position > size) return 0;
	return (size_t)(size - position);
}

/*
 */
int ImageCodecData::read(const File &file) {
	Memory::deallocate(data);
	data = nullptr;
	size = 0;
	pos = 0;
	size_t bytes = image_codec_remaining(file);
	if(bytes == 0) return 1;
	data = (unsigned char*)Memory::allocate((unsigned int)bytes);
	if(file.read(data,1,(unsigned int)bytes) != (int)bytes) {
		Memory::deallocate(data);
		data = nullptr;
		return 0;
	}
	size = bytes;
	return 1;
}

/******************************************************************************\
*
* Codec choice
*
\******************************************************************************/

/*
 */
enum {
	CODEC_NONE = 0,
	CODEC_TGA,
	CODEC_JPEG,
	CODEC_PNG,
	CODEC_DDS,
	CODEC_PSD,
	CODEC_HDR,
};

/* A plain substring test in a fixed order: the first extension found
 * anywhere in the name decides, in all-lower or all-upper case only.
 */
static int get_codec(const char *name) {
	if(name == nullptr) return CODEC_NONE;
	if(strstr(name,".tga") || strstr(name,".TGA")) return CODEC_TGA;
	if(strstr(name,".jpg") || strstr(name,".JPG")) return CODEC_JPEG;
	if(strstr(name,".png") || strstr(name,".PNG")) return CODEC_PNG;
	if(strstr(name,".dds") || strstr(name,".DDS")) return CODEC_DDS;
	if(strstr(name,".psd") || strstr(name,".PSD")) return CODEC_PSD;
	if(strstr(name,".hdr") || strstr(name,".HDR")) return CODEC_HDR;
	return CODEC_NONE;
}

static int is_dds_name(const char *name) {
	return (name && (strstr(name,".dds") || strstr(name,".DDS")));
}

/******************************************************************************\
*
* Entry points
*
\******************************************************************************/

/*
 */
Image::Image(const char *name) : data(nullptr) {
	clear();
	load(name);
}

Image::Image(const unsigned char *data,int size) : data(nullptr) {
	clear();
	load(data,size);
}

/*
 */
int Image::info(const char *name) {
	clear();
	if(is_dds_name(name) == 0) return 0;
	return info_dds(name);
}

int Image::load(const char *name) {
	clear();
	switch(get_codec(name)) {
		case CODEC_TGA: return load_tga(name);
		case CODEC_JPEG: return load_jpeg(name);
		case CODEC_PNG: return load_png(name);
		case CODEC_DDS: return load_dds(name);
		case CODEC_PSD: return load_psd(name);
		case CODEC_HDR: return load_hdr(name);
	}
	Log::error("Image::load(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

int Image::load(const char *name,int offset) {
	clear();
	if(is_dds_name(name) == 0) return 0;
	return load_dds(name,offset);
}

int Image::load(const unsigned char *data,int size) {
	clear();
	return load_png(data,size);
}

int Image::save(const char *name) const {
	if(isLoaded() == 0) {
		Log::error("Image::save(): image is not loaded\n");
		return 0;
	}
	switch(get_codec(name)) {
		case CODEC_TGA: return save_tga(name);
		case CODEC_JPEG: return save_jpeg(name,85);
		case CODEC_PNG: return save_png(name);
		case CODEC_DDS: return save_dds(name);
		case CODEC_PSD: return save_psd(name);
	}
	Log::error("Image::save(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}
