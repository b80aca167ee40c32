/* Image: conversion between image types.
 *
 * Cubes and cross layouts, volumes and strips of slices, arrays and strips
 * of layers. Only level 0 is rearranged; the result has one mip level (a cube
 * that becomes an array keeps its chain, since only the type changes).
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/*
 */
namespace {

// cell (column, row) of each face in the horizontal and the vertical cross
const int horizontal_cells[6][2] = { { 2, 1 }, { 0, 1 }, { 1, 0 }, { 1, 2 }, { 1, 1 }, { 3, 1 } };
const int vertical_cells[6][2] = { { 2, 1 }, { 0, 1 }, { 1, 0 }, { 1, 2 }, { 1, 1 }, { 1, 3 } };

/* Copies a rectangle of rows between two raw levels.
 */
void copy_rect(unsigned char *dest,size_t dest_stride,const unsigned char *src,size_t src_stride,size_t row,int rows) {
	for(int y = 0; y < rows; y++) {
		memcpy(dest + dest_stride * y,src + src_stride * y,row);
	}
}

}

/*
 */
int Image::convertToType(int target) {
	if(isLoaded() == 0) {
		Log::error("Image::convertToType(): image is not loaded\n");
		return 0;
	}
	if(type == target) return 1;
	
	// size checks of the pairs before anything changes
	int face_width = 0;
	int face_height = 0;
	int vertical = 0;
	if(type == IMAGE_2D && target == IMAGE_3D) {
		if(getHeight(0) % getWidth(0) != 0) {
			Log::error("Image::convertToType(): can't convert %dx%d 2D image to 3D\n",getWidth(0),getHeight(0));
			return 0;
		}
	} else if(type == IMAGE_2D && target == IMAGE_CUBE) {
		if(getWidth(0) / 4 == getHeight(0) / 3 && getWidth(0) / 4 > 0) {
			face_width = getWidth(0) / 4;
			face_height = getHeight(0) / 3;
		} else if(getWidth(0) / 3 == getHeight(0) / 4 && getWidth(0) / 3 > 0) {
			face_width = getWidth(0) / 3;
			face_height = getHeight(0) / 4;
			vertical = 1;
		} else {
			Log::error("Image::convertToType(): can't convert %dx%d 2D image to Cube\n",getWidth(0),getHeight(0));
			return 0;
		}
	} else if((type == IMAGE_3D && (target == IMAGE_2D || target == IMAGE_2D_ARRAY)) ||
		(type == IMAGE_CUBE && (target == IMAGE_2D || target == IMAGE_2D_ARRAY)) ||
		(type == IMAGE_2D_ARRAY && target == IMAGE_2D)) {
	} else {
		Log::error("Image::convertToType(): can't convert %s to %s\n",getTypeName(),getTypeName(target));
		return 0;
	}
	
	// a cube becomes an array by its type alone
	if(type == IMAGE_CUBE && target == IMAGE_2D_ARRAY) {
		type = IMAGE_2D_ARRAY;
		return 1;
	}
	
	// the rearrangement moves whole texels: packed and compressed pixels are
	// opened first, and an image that cannot be opened is refused unchanged
	Image unpacked;
	const Image *src = this;
	if(isCombinedFormat() || isCompressedFormat()) {
		if(isCombinedFormat() && decombine_to(unpacked) == 0) return 0;
		if(isCompressedFormat() && decompress_to(unpacked) == 0) return 0;
		src = &unpacked;
	}
	
	int w = src->getWidth(0);
	int h = src->getHeight(0);
	int d = src->getDepth(0);
	int layers = src->num_layers;
	size_t pixel = (size_t)src->getPixelSize();
	size_t row = pixel * w;
	Image image;
	
	if(src->type == IMAGE_2D && target == IMAGE_3D) {
		if(image.create("Image::convertToType()",IMAGE_3D,w,w,h / w,1,src->format,1,0) == 0) return 0;
		memcpy(image.data,src->data,image.getSize());
	}
	
	else if(src->type == IMAGE_2D && target == IMAGE_CUBE) {
		if(image.create("Image::convertToType()",IMAGE_CUBE,face_width,face_height,1,6,src->format,1,1) == 0) return 0;
		size_t face_row = pixel * face_width;
		size_t face_size = face_row * face_height;
		for(int face = 0; face < 6; face++) {
			const int *cell = vertical ? vertical_cells[face] : horizontal_cells[face];
			const unsigned char *s = src->data + row * face_height * cell[1] + face_row * cell[0];
			unsigned char *dest = image.data + face_size * face;
			if(vertical && face == 5) {
				// the -Z cell of a vertical cross is upside down
				for(int y = 0; y < face_height; y++) {
					const unsigned char *sr = s + row * y;
					unsigned char *dr = dest + face_row * (face_height - 1 - y);
					for(int x = 0; x < face_width; x++) {
						memcpy(dr + pixel * (face_width - 1 - x),sr + pixel * x,pixel);
					}
				}
			} else {
				copy_rect(dest,face_row,s,row,face_row,face_height);
			}
		}
	}
	
	else if(src->type == IMAGE_3D && target == IMAGE_2D) {
		if(image.create("Image::convertToType()",IMAGE_2D,w,h * d,1,1,src->format,1,0) == 0) return 0;
		memcpy(image.data,src->data,image.getSize());
	}
	
	else if(src->type == IMAGE_3D && target == IMAGE_2D_ARRAY) {
		if(image.create("Image::convertToType()",IMAGE_2D_ARRAY,w,h,1,d,src->format,1,0) == 0) return 0;
		memcpy(image.data,src->data,image.getSize());
	}
	
	else if(src->type == IMAGE_CUBE && target == IMAGE_2D) {
		if(image.create("Image::convertToType()",IMAGE_2D,w * 4,h * 3,1,1,src->format,1,1) == 0) return 0;
		size_t cross_row = row * 4;
		size_t layer_size = src->getSize() / layers;
		for(int face = 0; face < 6; face++) {
			const int *cell = horizontal_cells[face];
			unsigned char *dest = image.data + cross_row * h * cell[1] + row * cell[0];
			copy_rect(dest,cross_row,src->data + layer_size * face,row,row,h);
		}
	}
	
	else if(src->type == IMAGE_2D_ARRAY && target == IMAGE_2D) {
		if(image.create("Image::convertToType()",IMAGE_2D,w,h * layers,1,1,src->format,1,1) == 0) return 0;
		size_t layer_size = src->getSize() / layers;
		size_t level_size = src->getSize(0);
		for(int layer = 0; layer < layers; layer++) {
			memcpy(image.data + level_size * layer,src->data + layer_size * layer,level_size);
		}
	}
	
	exchange(image);
	return 1;
}
