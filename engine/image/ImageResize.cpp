/* Image: resizing and region copy.
 *
 * A size that one of the mip levels already has keeps that level and the
 * smaller ones; any other size resamples level 0, bilinearly when enlarging
 * along an axis and by area averages when shrinking along both.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/*
 */
namespace {

inline int float_to_int(float value) {
	if(!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
	return (int)value;
}

/* Resamples one level of c channels; Type is unsigned char or unsigned short.
 */
template <class Type> void resample_level(Type *dest,const Type *src,int c,int sw,int sh,int dw,int dh) {
	// a single target column or row covers the whole source along that axis
	float sx = (dw > 1) ? (float)(sw - 1) / (float)(dw - 1) : (float)sw;
	float sy = (dh > 1) ? (float)(sh - 1) / (float)(dh - 1) : (float)sh;
	
	if(sx <= 1.0f || sy <= 1.0f) {
		for(int j = 0; j < dh; j++) {
			float py = (float)j * sy;
			int y0 = float_to_int(py);
			if(y0 > sh - 1) y0 = sh - 1;
			float fy = py - (float)y0;
			int lower = (y0 < sh - 1);
			for(int i = 0; i < dw; i++) {
				float px = (float)i * sx;
				int x0 = float_to_int(px);
				if(x0 > sw - 1) x0 = sw - 1;
				float fx = px - (float)x0;
				int right = (x0 < sw - 1);
				const Type *t00 = src + ((size_t)y0 * sw + x0) * c;
				const Type *t10 = t00 + c;
				const Type *t01 = t00 + (size_t)sw * c;
				const Type *t11 = t01 + c;
				for(int k = 0; k < c; k++) {
					float v;
					if(right && lower) v = (1.0f - fx) * (1.0f - fy) * t00[k] + fx * (1.0f - fy) * t10[k] + (1.0f - fx) * fy * t01[k] + fx * fy * t11[k];
					else if(right) v = (1.0f - fx) * t00[k] + fx * t10[k];
					else if(lower) v = (1.0f - fy) * t00[k] + fy * t01[k];
					else v = t00[k];
					*dest++ = (Type)float_to_int(v);
				}
			}
		}
		return;
	}
	
	// area averages with the fractions carried from one texel to the next
	float ay = 0.0f;
	int y = 0;
	for(int j = 0; j < dh; j++) {
		ay += sy;
		int ny = float_to_int(ay);
		ay -= (float)ny;
		int y_begin = (y < sh) ? y : sh - 1;
		int y_end = (y + ny < sh) ? y + ny : sh;
		if(y_end <= y_begin) y_end = y_begin + 1;
		y += ny;
		float ax = 0.0f;
		int x = 0;
		for(int i = 0; i < dw; i++) {
			ax += sx;
			int nx = float_to_int(ax);
			ax -= (float)nx;
			int x_begin = (x < sw) ? x : sw - 1;
			int x_end = (x + nx < sw) ? x + nx : sw;
			if(x_end <= x_begin) x_end = x_begin + 1;
			x += nx;
			unsigned long long sum[4] = { 0, 0, 0, 0 };
			for(int yy = y_begin; yy < y_end; yy++) {
				const Type *s = src + ((size_t)yy * sw + x_begin) * c;
				for(int xx = x_begin; xx < x_end; xx++) {
					for(int k = 0; k < c; k++) sum[k] += *s++;
				}
			}
			unsigned long long count = (unsigned long long)(y_end - y_begin) * (unsigned long long)(x_end - x_begin);
			for(int k = 0; k < c; k++) *dest++ = (Type)(sum[k] / count);
		}
	}
}

}

/*
 */
int Image::resample(unsigned char *dest,const unsigned char *src,int sw,int sh,int dw,int dh) const {
	if(isUCharFormat()) resample_level<unsigned char>(dest,src,getPixelSize(),sw,sh,dw,dh);
	else resample_level<unsigned short>((unsigned short*)dest,(const unsigned short*)src,getPixelSize() / 2,sw,sh,dw,dh);
	return 1;
}

/*
 */
int Image::resize(int new_width,int new_height) {
	if(isLoaded() == 0) {
		Log::error("Image::resize(): image is not loaded\n");
		return 0;
	}
	if(new_width < 1 || new_height < 1) {
		Log::error("Image::resize(): bad size %dx%d\n",new_width,new_height);
		return 0;
	}
	
	// a level of that size is kept with the levels below it
	for(int level = 0; level < num_mipmaps; level++) {
		if(getWidth(level) != new_width || getHeight(level) != new_height) continue;
		if(level == 0) return 1;
		Image image;
		if(image.create("Image::resize()",type,getWidth(level),getHeight(level),getDepth(level),num_layers,format,num_mipmaps - level,0) == 0) return 0;
		size_t old_layer = getSize() / num_layers;
		size_t new_layer = image.getSize() / num_layers;
		for(int layer = 0; layer < num_layers; layer++) {
			memcpy(image.data + new_layer * layer,data + old_layer * layer + getOffset(level),new_layer);
		}
		exchange(image);
		return 1;
	}
	
	if(isRawFormat() == 0 || isCombinedFormat() || isHalfFormat() || isFloatFormat()) {
		Log::error("Image::resize(): can't resize %s image\n",getFormatName());
		return 0;
	}
	if(type != IMAGE_2D && type != IMAGE_CUBE) {
		Log::error("Image::resize(): can't resize %s image\n",getTypeName());
		return 0;
	}
	
	Image image;
	if(image.create("Image::resize()",type,new_width,new_height,1,num_layers,format,1,0) == 0) return 0;
	size_t old_layer = getSize() / num_layers;
	size_t new_layer = image.getSize() / num_layers;
	for(int layer = 0; layer < num_layers; layer++) {
		resample(image.data + new_layer * layer,data + old_layer * layer,getWidth(0),getHeight(0),new_width,new_height);
	}
	exchange(image);
	return 1;
}

/******************************************************************************\
*
* Region copy
*
\******************************************************************************/

/* Clips the rectangle against both images along one axis; false when
 * nothing remains.
 */
static int clip_span(int &dest,int &src,int &size,int dest_size,int src_size) {
	// 64-bit, so that coordinates near the int limits cannot wrap
	long long d = dest;
	long long s = src;
	long long n = size;
	if(d < 0) {
		s -= d;
		n += d;
		d = 0;
	}
	if(s < 0) {
		d -= s;
		n += s;
		s = 0;
	}
	if(n > dest_size - d) n = dest_size - d;
	if(n > src_size - s) n = src_size - s;
	if(n <= 0) return 0;
	dest = (int)d;
	src = (int)s;
	size = (int)n;
	return 1;
}

/*
 */
int Image::copy(const Image &src,int x,int y,int src_x,int src_y,int w,int h) {
	if(isLoaded() == 0 || src.isLoaded() == 0) {
		Log::error("Image::copy(): image is not loaded\n");
		return 0;
	}
	
	int compressed = isCompressedFormat();
	if(compressed) {
		if((x & 3) || (y & 3)) {
			Log::error("Image::copy(): bad destination coordinates %dx%d\n",x,y);
			return 0;
		}
		if((src_x & 3) || (src_y & 3)) {
			Log::error("Image::copy(): bad source coordinates %dx%d\n",src_x,src_y);
			return 0;
		}
		if((w & 3) || (h & 3)) {
			Log::error("Image::copy(): bad copy coordinates %dx%d\n",w,h);
			return 0;
		}
	}
	
	// the rectangle is clipped to both images (on the block grid when compressed)
	int dest_w = getWidth(0);
	int dest_h = getHeight(0);
	int src_w = src.getWidth(0);
	int src_h = src.getHeight(0);
	if(compressed) {
		dest_w = (dest_w + 3) & ~3;
		dest_h = (dest_h + 3) & ~3;
		src_w = (src_w + 3) & ~3;
		src_h = (src_h + 3) & ~3;
	}
	if(w <= 0 || h <= 0) return 1;
	if(clip_span(x,src_x,w,dest_w,src_w) == 0 || clip_span(y,src_y,h,dest_h,src_h) == 0) return 1;
	
	// a source of another format is converted first
	Image converted;
	const Image *source = &src;
	if(src.format != format) {
		if(src.convert_to(converted,format) == 0) {
			Log::error("Image::copy(): can't copy %s image into %s\n",src.getFormatName(),getFormatName());
			return 0;
		}
		source = &converted;
	}
	
	size_t dest_stride = getStride(0);
	size_t src_stride = source->getStride(0);
	size_t row,rows,dest_offset,src_offset;
	if(compressed) {
		size_t block = (size_t)getBlockSize();
		row = block * (w / 4);
		rows = (size_t)(h / 4);
		dest_offset = dest_stride * (y / 4) + block * (x / 4);
		src_offset = src_stride * (src_y / 4) + block * (src_x / 4);
	} else {
		size_t pixel = (size_t)getPixelSize();
		row = pixel * w;
		rows = (size_t)h;
		dest_offset = dest_stride * y + pixel * x;
		src_offset = src_stride * src_y + pixel * src_x;
	}
	
	// rows of one image may overlap: move them in the order that keeps the source
	unsigned char *d = data + dest_offset;
	const unsigned char *s = source->data + src_offset;
	if(source == this && d > s) {
		for(size_t r = rows; r > 0; r--) memmove(d + dest_stride * (r - 1),s + src_stride * (r - 1),row);
	} else {
		for(size_t r = 0; r < rows; r++) memmove(d + dest_stride * r,s + src_stride * r,row);
	}
	return 1;
}
