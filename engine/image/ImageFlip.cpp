/* Image: flip and rotation.
 *
 * Both work on level 0 and leave one mip level. Texels are moved whole, so
 * every raw format that is not packed is handled the same way.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/*
 */
namespace {

enum {
	TURN_NONE = 0,
	TURN_CW,
	TURN_180,
	TURN_CCW,
};

/* One face or image of w x h texels turned into dest (h x w for the quarter
 * turns). Clockwise: new (x, y) = old (y, h - 1 - x).
 */
void turn(unsigned char *dest,const unsigned char *src,int w,int h,size_t pixel,int mode) {
	if(mode == TURN_NONE) {
		memcpy(dest,src,pixel * w * h);
		return;
	}
	if(mode == TURN_180) {
		for(int y = 0; y < h; y++) {
			for(int x = 0; x < w; x++) {
				memcpy(dest + pixel * ((size_t)y * w + x),src + pixel * ((size_t)(h - 1 - y) * w + (w - 1 - x)),pixel);
			}
		}
		return;
	}
	// the turned image is h wide and w high
	for(int y = 0; y < w; y++) {
		for(int x = 0; x < h; x++) {
			size_t from;
			if(mode == TURN_CW) from = (size_t)(h - 1 - x) * w + y;
			else from = (size_t)x * w + (w - 1 - y);
			memcpy(dest + pixel * ((size_t)y * h + x),src + pixel * from,pixel);
		}
	}
}

}

/*
 */
int Image::flip() {
	if(isLoaded() == 0) {
		Log::error("Image::flip(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::flip(): can't flip %s image\n",getTypeName());
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::flip(): can't flip %s image\n",getFormatName());
		return 0;
	}
	
	// the block keeps its size; only level 0 stays meaningful
	num_mipmaps = 1;
	
	size_t row = (size_t)getPixelSize() * getWidth(0);
	int h = getHeight(0);
	unsigned char buffer[256];
	for(int y = 0; y < h / 2; y++) {
		unsigned char *a = data + row * y;
		unsigned char *b = data + row * (h - 1 - y);
		for(size_t i = 0; i < row; i += sizeof(buffer)) {
			size_t n = (row - i < sizeof(buffer)) ? row - i : sizeof(buffer);
			memcpy(buffer,a + i,n);
			memcpy(a + i,b + i,n);
			memcpy(b + i,buffer,n);
		}
	}
	return 1;
}

/*
 */
int Image::rotate(int turns) {
	if(isLoaded() == 0) {
		Log::error("Image::rotate(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::rotate(): can't rotate %s image\n",getFormatName());
		return 0;
	}
	if(type != IMAGE_2D && type != IMAGE_CUBE) {
		Log::error("Image::rotate(): can't rotate %s image\n",getTypeName());
		return 0;
	}
	size_t pixel = (size_t)getPixelSize();
	
	if(type == IMAGE_2D) {
		int t = turns % 4;
		if(t < 0) t = -t;
		if(t == 0) return 1;
		// quarter turns in one direction add up to one turn of the whole image
		int mode = (turns > 0) ? t : (4 - t) % 4;
		Image image;
		int w = getWidth(0);
		int h = getHeight(0);
		int new_width = (mode == TURN_180) ? w : h;
		int new_height = (mode == TURN_180) ? h : w;
		if(image.create("Image::rotate()",IMAGE_2D,new_width,new_height,1,1,format,1,0) == 0) return 0;
		turn(image.data,data,w,h,pixel,mode);
		exchange(image);
		return 1;
	}
	
	// a cube exchanges its axes cyclically: the faces must be square
	if(getWidth(0) != getHeight(0)) {
		Log::error("Image::rotate(): can't rotate %dx%d Cube image\n",getWidth(0),getHeight(0));
		return 0;
	}
	int t = turns % 3;
	if(t < 0) t = -t;
	if(t == 0) return 1;
	
	// new face: the old face it comes from and how it is turned
	static const int forward[6][2] = {
		{ 2, TURN_180 }, { 3, TURN_NONE }, { 4, TURN_CW }, { 5, TURN_CW }, { 0, TURN_CW }, { 1, TURN_CCW },
	};
	static const int backward[6][2] = {
		{ 4, TURN_CCW }, { 5, TURN_CW }, { 0, TURN_180 }, { 1, TURN_NONE }, { 2, TURN_CCW }, { 3, TURN_CCW },
	};
	const int (*table)[2] = (turns > 0) ? forward : backward;
	int size = getWidth(0);
	for(int step = 0; step < t; step++) {
		Image image;
		if(image.create("Image::rotate()",IMAGE_CUBE,size,size,1,6,format,1,0) == 0) return 0;
		size_t old_face = getSize() / num_layers;
		size_t new_face = image.getSize() / 6;
		for(int face = 0; face < 6; face++) {
			turn(image.data + new_face * face,data + old_face * table[face][0],size,size,pixel,table[face][1]);
		}
		exchange(image);
	}
	return 1;
}
