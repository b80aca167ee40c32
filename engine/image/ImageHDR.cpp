/* Image: Radiance HDR files.
 *
 * Reads top-down (-Y h +X w) RGBE files, flat or with run-length coded
 * scanlines, into 2D RGB32F images. There is no writer.
 */

#include <math.h>
#include <stdlib.h>
#include <limits.h>
#include <ctype.h>

#include "base/Log.h"
#include "image/ImageCodec.h"

/*
 */
enum {
	HDR_LINE_SIZE = 1024,
	HDR_MIN_CODED_WIDTH = 8,
	HDR_MAX_CODED_WIDTH = 32767,
};

/* One header line: up to size - 1 characters or a newline (kept), carriage
 * returns dropped; the length, 0 at the end of the data.
 */
static int hdr_read_line(ImageCodecData &src,char *line,int size) {
	int length = 0;
	while(length < size - 1) {
		int c = src.getByte();
		if(c < 0) break;
		if(c == '\r') continue;
		line[length++] = (char)c;
		if(c == '\n') break;
	}
	line[length] = '\0';
	return length;
}

/* "%d" after optional white space; 0 when no number follows.
 */
static int hdr_parse_int(const char *&s,long &value) {
	char *end = nullptr;
	value = strtol(s,&end,10);
	if(end == s) return 0;
	s = end;
	return 1;
}

/* The resolution line "-Y <height> +X <width>".
 */
static int hdr_parse_resolution(const char *line,long &height,long &width) {
	const char *s = line + 2;
	if(hdr_parse_int(s,height) == 0) return 0;
	while(isspace((unsigned char)*s)) s++;
	if(s[0] != '+' || s[1] != 'X') return 0;
	s += 2;
	return hdr_parse_int(s,width);
}

/* RGBE to floats: mantissa x 2^(E - 136), with the scale of every exponent
 * taken from a table.
 */
static void hdr_convert(float *dest,const unsigned char *src,size_t count,const float *scales) {
	for(size_t i = 0; i < count; i++, dest += 3, src += 4) {
		float scale = scales[src[3]];
		dest[0] = (float)src[0] * scale;
		dest[1] = (float)src[1] * scale;
		dest[2] = (float)src[2] * scale;
	}
}

/* One coded scanline: the four components one after another, each as runs.
 * Returns 1, 0 when the data ends early, -1 when a run passes the scanline.
 */
static int hdr_decode_scanline(ImageCodecData &src,unsigned char *line,int width) {
	for(int c = 0; c < 4; c++) {
		unsigned char *d = line + (size_t)c * width;
		int n = 0;
		while(n < width) {
			int count = src.getByte();
			if(count < 0) return 0;
			if(count > 128) {
				count -= 128;
				if(count > width - n) return -1;
				int value = src.getByte();
				if(value < 0) return 0;
				memset(d + n,value,(size_t)count);
			} else {
				if(count > width - n) return -1;
				if(src.get(d + n,(size_t)count) == 0) return 0;
			}
			n += count;
		}
	}
	return 1;
}

/*
 */
int Image::load_hdr(const char *name) {
	clear();
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("Image::load_hdr(): can't open \"%s\" file\n",name);
		return 0;
	}
	ImageCodecData src;
	if(src.read(file) == 0) {
		Log::error("Image::load_hdr(): truncated data in \"%s\" file\n",name);
		return 0;
	}
	file.close();
	
	if(src.size < 10 || memcmp(src.data,"#?RADIANCE",10) != 0) {
		Log::error("Image::load_hdr(): wrong header in \"%s\" file\n",name);
		return 0;
	}
	src.skip(10);
	
	// header lines up to the resolution line; only top-down files are read
	int rle_format = 0;
	long image_width = 0;
	long image_height = 0;
	char line[HDR_LINE_SIZE];
	while(1) {
		if(hdr_read_line(src,line,HDR_LINE_SIZE) == 0) {
			Log::error("Image::load_hdr(): wrong format in \"%s\" file\n",name);
			return 0;
		}
		if(strncmp(line,"FORMAT=32-bit_rle_rgbe",22) == 0) rle_format = 1;
		else if(strncmp(line,"-Y",2) == 0 && hdr_parse_resolution(line,image_height,image_width)) break;
	}
	if(rle_format == 0) {
		Log::error("Image::load_hdr(): wrong format in \"%s\" file\n",name);
		return 0;
	}
	if(image_width < 1 || image_height < 1 || image_width > INT_MAX || image_height > INT_MAX) {
		// the log's formatter takes int-sized numbers
		int w = (image_width < INT_MIN) ? INT_MIN : (image_width > INT_MAX) ? INT_MAX : (int)image_width;
		int h = (image_height < INT_MIN) ? INT_MIN : (image_height > INT_MAX) ? INT_MAX : (int)image_height;
		Log::error("Image::load_hdr(): bad size %dx%d in \"%s\" file\n",w,h,name);
		return 0;
	}
	int w = (int)image_width;
	int h = (int)image_height;
	if(image_codec_size(IMAGE_FORMAT_RGB32F,w,h,1,1,1) > Image::MAX_SIZE) {
		Log::error("Image::load_hdr(): too large %dx%d image in \"%s\" file\n",w,h,name);
		return 0;
	}
	
	size_t count = (size_t)w * h;
	int coded = (w >= HDR_MIN_CODED_WIDTH && w <= HDR_MAX_CODED_WIDTH);
	
	// at best a coded row is its marker and, for each component, runs of
	// 127 bytes in two: a file that cannot hold a fair part of that is
	// refused before the allocation
	size_t least = coded ? (size_t)h * (4 + 4 * 2 * (((size_t)w + 126) / 127)) : count * 4;
	if(image_codec_can_hold(image_codec_size(IMAGE_FORMAT_RGB32F,w,h,1,1,1),least,src.left()) == 0) {
		Log::error("Image::load_hdr(): %dx%d image is too large for the size of \"%s\" file\n",w,h,name);
		return 0;
	}
	
	float scales[256];
	for(int e = 0; e < 256; e++) scales[e] = ldexpf(1.0f,e - 136);
	
	create2D(w,h,IMAGE_FORMAT_RGB32F,1,0);
	float *dest = (float*)data;
	
	int ret = 1;
	size_t done = 0;
	if(coded) {
		unsigned char *scanline = (unsigned char*)Memory::allocate((unsigned int)w * 4);
		unsigned char *pixels = (unsigned char*)Memory::allocate((unsigned int)w * 4);
		for(int y = 0; y < h; y++) {
			if(src.left() < 4) {
				ret = 0;
				break;
			}
			const unsigned char *s = src.current();
			if(s[0] != 2 || s[1] != 2 || s[2] >= 128) break;
			if(((s[2] << 8) | s[3]) != w) {
				Memory::deallocate(scanline);
				Memory::deallocate(pixels);
				Log::error("Image::load_hdr(): wrong scanline width in \"%s\" file\n",name);
				clear();
				return 0;
			}
			src.skip(4);
			ret = hdr_decode_scanline(src,scanline,w);
			if(ret != 1) break;
			for(int x = 0; x < w; x++) {
				pixels[x * 4 + 0] = scanline[x];
				pixels[x * 4 + 1] = scanline[w + x];
				pixels[x * 4 + 2] = scanline[w * 2 + x];
				pixels[x * 4 + 3] = scanline[w * 3 + x];
			}
			hdr_convert(dest + done * 3,pixels,(size_t)w,scales);
			done += (size_t)w;
		}
		Memory::deallocate(scanline);
		Memory::deallocate(pixels);
	}
	
	// a flat file, or a scanline without the coded marker: the rest of the
	// pixels follow as plain RGBE values
	if(ret == 1 && done < count) {
		size_t rest = count - done;
		if(src.left() / 4 < rest) {
			rest = src.left() / 4;
			ret = 0;
		}
		hdr_convert(dest + done * 3,src.current(),rest,scales);
		src.skip(rest * 4);
		done += rest;
	}
	
	// a file cut short still loads: the pixels it does not supply are zero
	if(ret == 0) {
		memset(dest + done * 3,0,(count - done) * 3 * sizeof(float));
		Log::warning("Image::load_hdr(): truncated data in \"%s\" file\n",name);
	}
	if(ret < 0) {
		Log::error("Image::load_hdr(): run past the end of the scanline in \"%s\" file\n",name);
		clear();
		return 0;
	}
	return 1;
}
