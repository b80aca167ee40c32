/* Image: format conversion, packed formats and signed expansion.
 *
 * A conversion may pass through several steps (unpacking, decompression, a
 * per-pixel conversion, compression, packing). Each step builds a new image
 * from the previous one, and the result replaces this image only when every
 * step succeeded: a refused conversion leaves the image as it was.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/*
 */
static inline int float_to_int(float value) {
	if(!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
	return (int)value;
}

/* The unpacked format of a combined one, and the input of a compressor.
 */
static int unpacked_format(int format) {
	switch(format) {
		case IMAGE_FORMAT_R5G6B5: return IMAGE_FORMAT_RGB8;
		case IMAGE_FORMAT_RGBA4: return IMAGE_FORMAT_RGBA8;
		case IMAGE_FORMAT_RGB5A1: return IMAGE_FORMAT_RGBA8;
		case IMAGE_FORMAT_RGB10A2: return IMAGE_FORMAT_RGBA16;
	}
	return -1;
}

static int compressor_input(int format) {
	switch(format) {
		case IMAGE_FORMAT_DXT1: return IMAGE_FORMAT_RGB8;
		case IMAGE_FORMAT_DXT3: return IMAGE_FORMAT_RGBA8;
		case IMAGE_FORMAT_DXT5: return IMAGE_FORMAT_RGBA8;
		case IMAGE_FORMAT_ATI1: return IMAGE_FORMAT_R8;
		case IMAGE_FORMAT_ATI2: return IMAGE_FORMAT_RG8;
	}
	return -1;
}

/******************************************************************************\
*
* Conversion
*
\******************************************************************************/

/*
 */
int Image::convertToFormat(int target) {
	if(isLoaded() == 0) {
		Log::error("Image::convertToFormat(): image is not loaded\n");
		return 0;
	}
	if((unsigned int)target >= (unsigned int)IMAGE_NUM_FORMATS) {
		Log::error("Image::convertToFormat(): unknown format %d\n",target);
		return 0;
	}
	if(format == target) return 1;
	Image image;
	if(convert_to(image,target) == 0) return 0;
	exchange(image);
	return 1;
}

/* Builds dst in the target format through the steps the pair needs; this
 * image is never changed.
 */
int Image::convert_to(Image &dst,int target) const {
	if(format == target) {
		dst = *this;
		return 1;
	}
	if(isCombinedFormat()) {
		Image image;
		if(decombine_to(image) == 0) return 0;
		if(image.format == target) {
			dst.exchange(image);
			return 1;
		}
		return image.convert_to(dst,target);
	}
	if(isCombinedFormat(target)) {
		int unpacked = unpacked_format(target);
		if(format == unpacked) return combine_to(dst,target);
		Image image;
		if(convert_to(image,unpacked) == 0) return 0;
		return image.combine_to(dst,target);
	}
	if(isCompressedFormat()) {
		if((format == IMAGE_FORMAT_ATI1 && target == IMAGE_FORMAT_DXT1) || (format == IMAGE_FORMAT_DXT1 && target == IMAGE_FORMAT_ATI1) ||
			(format == IMAGE_FORMAT_ATI2 && target == IMAGE_FORMAT_DXT5) || (format == IMAGE_FORMAT_DXT5 && target == IMAGE_FORMAT_ATI2)) {
			return transcode_to(dst,target);
		}
		Image image;
		if(decompress_to(image) == 0) return 0;
		if(image.format == target) {
			dst.exchange(image);
			return 1;
		}
		return image.convert_to(dst,target);
	}
	if(isCompressedFormat(target)) {
		int input = compressor_input(target);
		if(format == input) return compress_to(dst,target);
		Image image;
		if(convert_to(image,input) == 0) return 0;
		return image.compress_to(dst,target);
	}
	return convert_raw_to(dst,target);
}

/*
 */
enum {
	CLASS_UCHAR = 0,
	CLASS_USHORT,
	CLASS_HALF,
	CLASS_FLOAT,
};

static int format_class(int format) {
	if(Image::isUShortFormat(format)) return CLASS_USHORT;
	if(Image::isHalfFormat(format)) return CLASS_HALF;
	if(Image::isFloatFormat(format)) return CLASS_FLOAT;
	return CLASS_UCHAR;
}

static int format_channels(int format) {
	int size = Image::getPixelSize(format);
	switch(format_class(format)) {
		case CLASS_UCHAR: return size;
		case CLASS_USHORT: return size / 2;
		case CLASS_HALF: return size / 2;
	}
	return size / 4;
}

/* Per-pixel conversion between raw, non-combined formats.
 */
int Image::convert_raw_to(Image &dst,int target) const {
	int src_class = format_class(format);
	int dst_class = format_class(target);
	int src_channels = format_channels(format);
	int dst_channels = format_channels(target);
	
	int plain = 0;
	int rgbe_decode = 0;
	int rgbe_encode = 0;
	if((src_class == CLASS_UCHAR || src_class == CLASS_USHORT) && (dst_class == CLASS_UCHAR || dst_class == CLASS_USHORT)) plain = 1;
	else if(src_class == CLASS_HALF && dst_class == CLASS_HALF) plain = 1;
	else if(src_class == CLASS_FLOAT && dst_class == CLASS_FLOAT) plain = 1;
	else if((format == IMAGE_FORMAT_RGBA8 || format == IMAGE_FORMAT_RGBA16) && (target == IMAGE_FORMAT_RGB32F || target == IMAGE_FORMAT_RGBA32F)) rgbe_decode = 1;
	else if((format == IMAGE_FORMAT_RGB32F || format == IMAGE_FORMAT_RGBA32F) && (target == IMAGE_FORMAT_RGBA8 || target == IMAGE_FORMAT_RGBA16)) rgbe_encode = 1;
	else {
		Log::error("Image::convertToFormat(): can't convert %s to %s\n",getFormatName(),getFormatName(target));
		return 0;
	}
	
	if(dst.create("Image::convertToFormat()",type,width,height,depth,num_layers,target,num_mipmaps,0) == 0) return 0;
	
	size_t count = getSize() / getPixelSize();
	
	if(plain) {
		// the full value of each class for a missing alpha
		static const unsigned int ones[4] = { 255u, 65535u, 0x3c00u, 0x3f800000u };
		const unsigned char *s8 = data;
		const unsigned short *s16 = (const unsigned short*)data;
		const unsigned int *s32 = (const unsigned int*)data;
		unsigned char *d8 = dst.data;
		unsigned short *d16 = (unsigned short*)dst.data;
		unsigned int *d32 = (unsigned int*)dst.data;
		for(size_t i = 0; i < count; i++) {
			for(int c = 0; c < dst_channels; c++) {
				unsigned int value;
				if(c < src_channels) {
					if(src_class == CLASS_UCHAR) value = s8[c];
					else if(src_class == CLASS_FLOAT) value = s32[c];
					else value = s16[c];
					if(src_class == CLASS_UCHAR && dst_class == CLASS_USHORT) value *= 257u;
					else if(src_class == CLASS_USHORT && dst_class == CLASS_UCHAR) value /= 257u;
				} else {
					value = (c == 3) ? ones[dst_class] : 0u;
				}
				if(dst_class == CLASS_UCHAR) d8[c] = (unsigned char)value;
				else if(dst_class == CLASS_FLOAT) d32[c] = value;
				else d16[c] = (unsigned short)value;
			}
			s8 += src_channels;
			s16 += src_channels;
			s32 += src_channels;
			d8 += dst_channels;
			d16 += dst_channels;
			d32 += dst_channels;
		}
	}
	
	else if(rgbe_decode) {
		int wide = (format == IMAGE_FORMAT_RGBA16);
		float bias = wide ? 32768.0f : 128.0f;
		float k = wide ? (1.0f / 65535.0f) : (1.0f / 255.0f);
		float *d = (float*)dst.data;
		for(size_t i = 0; i < count; i++) {
			float r,g,b,a;
			if(wide) {
				const unsigned short *s = (const unsigned short*)data + i * 4;
				r = s[0]; g = s[1]; b = s[2]; a = s[3];
			} else {
				const unsigned char *s = data + i * 4;
				r = s[0]; g = s[1]; b = s[2]; a = s[3];
			}
			float scale = powf(2.0f,a - bias) * k;
			d[0] = r * scale;
			d[1] = g * scale;
			d[2] = b * scale;
			if(dst_channels == 4) d[3] = 1.0f;
			d += dst_channels;
		}
	}
	
	else if(rgbe_encode) {
		int wide = (target == IMAGE_FORMAT_RGBA16);
		float full = wide ? 65535.0f : 255.0f;
		int bias = wide ? 32768 : 128;
		const float *s = (const float*)data;
		for(size_t i = 0; i < count; i++) {
			int out[4] = { 0, 0, 0, 0 };
			float m = s[0];
			if(s[1] > m) m = s[1];
			if(s[2] > m) m = s[2];
			if(m > 0.000001f) {
				float e = ceilf(log10f(m) * 3.321928f);
				float scale = powf(2.0f,-e) * full;
				out[0] = float_to_int(s[0] * scale);
				out[1] = float_to_int(s[1] * scale);
				out[2] = float_to_int(s[2] * scale);
				out[3] = float_to_int(e + (float)bias);
			}
			if(wide) {
				unsigned short *d = (unsigned short*)dst.data + i * 4;
				for(int c = 0; c < 4; c++) d[c] = (unsigned short)out[c];
			} else {
				unsigned char *d = dst.data + i * 4;
				for(int c = 0; c < 4; c++) d[c] = (unsigned char)out[c];
			}
			s += src_channels;
		}
	}
	
	return 1;
}

/******************************************************************************\
*
* Packed formats
*
\******************************************************************************/

/* Packing rounds and saturates; unpacking expands and truncates.
 */
static inline unsigned int pack5(unsigned int v) { return (v > 251) ? 31 : ((v + 3) >> 3); }
static inline unsigned int pack6(unsigned int v) { return (v > 253) ? 63 : ((v + 1) >> 2); }
static inline unsigned int pack4(unsigned int v) { return (v > 247) ? 15 : ((v + 7) >> 4); }
static inline unsigned int pack10(unsigned int v) { return (v > 65503) ? 1023 : ((v + 31) >> 6); }

/*
 */
int Image::combine(int target) {
	if(isLoaded() == 0) {
		Log::error("Image::combine(): image is not loaded\n");
		return 0;
	}
	if(format != IMAGE_FORMAT_RGB8 && format != IMAGE_FORMAT_RGBA8 && format != IMAGE_FORMAT_RGBA16) {
		Log::error("Image::combine(): can't combine %s image\n",getFormatName());
		return 0;
	}
	Image image;
	if(combine_to(image,target) == 0) return 0;
	exchange(image);
	return 1;
}

int Image::combine_to(Image &dst,int target) const {
	int packed;
	if(format == IMAGE_FORMAT_RGB8) packed = IMAGE_FORMAT_R5G6B5;
	else if(format == IMAGE_FORMAT_RGBA8) packed = (target == IMAGE_FORMAT_RGBA4) ? IMAGE_FORMAT_RGBA4 : IMAGE_FORMAT_RGB5A1;
	else if(format == IMAGE_FORMAT_RGBA16) packed = IMAGE_FORMAT_RGB10A2;
	else {
		Log::error("Image::combine(): can't combine %s image\n",getFormatName());
		return 0;
	}
	
	if(dst.create("Image::combine()",type,width,height,depth,num_layers,packed,num_mipmaps,0) == 0) return 0;
	
	size_t count = getSize() / getPixelSize();
	if(packed == IMAGE_FORMAT_R5G6B5) {
		const unsigned char *s = data;
		unsigned short *d = (unsigned short*)dst.data;
		for(size_t i = 0; i < count; i++, s += 3) {
			d[i] = (unsigned short)((pack5(s[0]) << 11) | (pack6(s[1]) << 5) | pack5(s[2]));
		}
	} else if(packed == IMAGE_FORMAT_RGBA4) {
		const unsigned char *s = data;
		unsigned short *d = (unsigned short*)dst.data;
		for(size_t i = 0; i < count; i++, s += 4) {
			d[i] = (unsigned short)((pack4(s[3]) << 12) | (pack4(s[0]) << 8) | (pack4(s[1]) << 4) | pack4(s[2]));
		}
	} else if(packed == IMAGE_FORMAT_RGB5A1) {
		const unsigned char *s = data;
		unsigned short *d = (unsigned short*)dst.data;
		for(size_t i = 0; i < count; i++, s += 4) {
			d[i] = (unsigned short)(((s[3] != 0) ? 0x8000u : 0u) | (pack5(s[0]) << 10) | (pack5(s[1]) << 5) | pack5(s[2]));
		}
	} else {
		const unsigned short *s = (const unsigned short*)data;
		unsigned int *d = (unsigned int*)dst.data;
		for(size_t i = 0; i < count; i++, s += 4) {
			d[i] = ((unsigned int)(s[3] >> 14) << 30) | (pack10(s[2]) << 20) | (pack10(s[1]) << 10) | pack10(s[0]);
		}
	}
	return 1;
}

/*
 */
int Image::decombine() {
	if(isLoaded() == 0) {
		Log::error("Image::decombine(): image is not loaded\n");
		return 0;
	}
	Image image;
	if(decombine_to(image) == 0) return 0;
	exchange(image);
	return 1;
}

int Image::decombine_to(Image &dst) const {
	if(isCombinedFormat() == 0) {
		Log::error("Image::decombine(): can't decombine %s image\n",getFormatName());
		return 0;
	}
	
	if(dst.create("Image::decombine()",type,width,height,depth,num_layers,unpacked_format(format),num_mipmaps,0) == 0) return 0;
	
	size_t count = getSize() / getPixelSize();
	if(format == IMAGE_FORMAT_R5G6B5) {
		const unsigned short *s = (const unsigned short*)data;
		unsigned char *d = dst.data;
		for(size_t i = 0; i < count; i++, d += 3) {
			unsigned int w = s[i];
			d[0] = (unsigned char)(((w >> 11) & 31) * 255 / 31);
			d[1] = (unsigned char)(((w >> 5) & 63) * 255 / 63);
			d[2] = (unsigned char)((w & 31) * 255 / 31);
		}
	} else if(format == IMAGE_FORMAT_RGBA4) {
		const unsigned short *s = (const unsigned short*)data;
		unsigned char *d = dst.data;
		for(size_t i = 0; i < count; i++, d += 4) {
			unsigned int w = s[i];
			d[0] = (unsigned char)(((w >> 8) & 15) * 17);
			d[1] = (unsigned char)(((w >> 4) & 15) * 17);
			d[2] = (unsigned char)((w & 15) * 17);
			d[3] = (unsigned char)(((w >> 12) & 15) * 17);
		}
	} else if(format == IMAGE_FORMAT_RGB5A1) {
		const unsigned short *s = (const unsigned short*)data;
		unsigned char *d = dst.data;
		for(size_t i = 0; i < count; i++, d += 4) {
			unsigned int w = s[i];
			d[0] = (unsigned char)(((w >> 10) & 31) * 255 / 31);
			d[1] = (unsigned char)(((w >> 5) & 31) * 255 / 31);
			d[2] = (unsigned char)((w & 31) * 255 / 31);
			d[3] = (w & 0x8000u) ? 255 : 0;
		}
	} else {
		const unsigned int *s = (const unsigned int*)data;
		unsigned short *d = (unsigned short*)dst.data;
		for(size_t i = 0; i < count; i++, d += 4) {
			unsigned int w = s[i];
			d[0] = (unsigned short)((w & 1023) * 65535 / 1023);
			d[1] = (unsigned short)(((w >> 10) & 1023) * 65535 / 1023);
			d[2] = (unsigned short)(((w >> 20) & 1023) * 65535 / 1023);
			d[3] = (unsigned short)((w >> 30) * 21845);
		}
	}
	return 1;
}

/******************************************************************************\
*
* Signed expansion
*
\******************************************************************************/

/* Unsigned data becomes the two's-complement encoding of the same values
 * centred on zero: flipping the top bit adds half the range modulo the range.
 */
int Image::expand() {
	if(isLoaded() == 0) {
		Log::error("Image::expand(): image is not loaded\n");
		return 0;
	}
	size_t size = getSize();
	if(isRawFormat() && isUCharFormat()) {
		for(size_t i = 0; i < size; i++) data[i] ^= 0x80;
	} else if(isUShortFormat()) {
		unsigned short *d = (unsigned short*)data;
		for(size_t i = 0; i < size / 2; i++) d[i] ^= 0x8000;
	} else if(format == IMAGE_FORMAT_ATI1) {
		for(size_t i = 0; i + 8 <= size; i += 8) {
			data[i + 0] ^= 0x80;
			data[i + 1] ^= 0x80;
		}
	} else if(format == IMAGE_FORMAT_ATI2) {
		for(size_t i = 0; i + 16 <= size; i += 16) {
			data[i + 0] ^= 0x80;
			data[i + 1] ^= 0x80;
			data[i + 8] ^= 0x80;
			data[i + 9] ^= 0x80;
		}
	} else {
		Log::error("Image::expand(): can't expand %s image\n",getFormatName());
		return 0;
	}
	return 1;
}
