/* Image: texel access and filtered lookups.
 *
 * Every texel operation goes through one primitive that addresses a texel of
 * level 0 by (x, y, base); coordinates wrap as unsigned values. Faces and
 * array layers are checked here because hosts and scripts pass them straight
 * through; the primitive itself trusts its base.
 */

#include <math.h>

#include "base/Log.h"
#include "math/Half.h"
#include "image/Image.h"

/*
 */
static inline int float_to_int(float value) {
	// NaN and values out of range have no integer; they read as 0
	if(!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
	return (int)value;
}

static inline int floor_to_int(float value) {
	return float_to_int(floorf(value));
}

/******************************************************************************\
*
* Texel primitive
*
\******************************************************************************/

/*
 */
int Image::get(unsigned int x,unsigned int y,unsigned int base,Pixel &pixel) const {
	if(data == nullptr) {
		Log::error("Image::get(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::get(): can't get pixel from %s image\n",getFormatName());
		return 0;
	}
	unsigned int w = (unsigned int)getWidth(0);
	unsigned int h = (unsigned int)getHeight(0);
	size_t index = (size_t)base + x % w + (size_t)(y % h) * w;
	int channels = getNumChannels();
	if(isUCharFormat()) {
		const unsigned char *s = data + index * channels;
		pixel.iv[0] = s[0];
		pixel.iv[1] = (channels > 1) ? s[1] : 0;
		pixel.iv[2] = (channels > 2) ? s[2] : 0;
		pixel.iv[3] = (channels > 3) ? s[3] : 255;
	} else if(isUShortFormat() || isHalfFormat()) {
		const unsigned short *s = (const unsigned short*)data + index * channels;
		pixel.iv[0] = s[0];
		pixel.iv[1] = (channels > 1) ? s[1] : 0;
		pixel.iv[2] = (channels > 2) ? s[2] : 0;
		pixel.iv[3] = (channels > 3) ? s[3] : (isHalfFormat() ? 0x3c00 : 65535);
	} else {
		const float *s = (const float*)data + index * channels;
		pixel.fv[0] = s[0];
		pixel.fv[1] = (channels > 1) ? s[1] : 0.0f;
		pixel.fv[2] = (channels > 2) ? s[2] : 0.0f;
		pixel.fv[3] = (channels > 3) ? s[3] : 1.0f;
	}
	return 1;
}

int Image::set(unsigned int x,unsigned int y,unsigned int base,const Pixel &pixel) {
	if(data == nullptr) {
		Log::error("Image::set(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::set(): can't set pixel to %s image\n",getFormatName());
		return 0;
	}
	unsigned int w = (unsigned int)getWidth(0);
	unsigned int h = (unsigned int)getHeight(0);
	size_t index = (size_t)base + x % w + (size_t)(y % h) * w;
	int channels = getNumChannels();
	if(isUCharFormat()) {
		unsigned char *d = data + index * channels;
		for(int i = 0; i < channels; i++) d[i] = (unsigned char)pixel.iv[i];
	} else if(isUShortFormat() || isHalfFormat()) {
		unsigned short *d = (unsigned short*)data + index * channels;
		for(int i = 0; i < channels; i++) d[i] = (unsigned short)pixel.iv[i];
	} else {
		float *d = (float*)data + index * channels;
		for(int i = 0; i < channels; i++) d[i] = pixel.fv[i];
	}
	return 1;
}

/*
 */
int Image::get(unsigned int x,unsigned int y,unsigned int z,unsigned int base,Pixel &pixel) const {
	unsigned int slice = (unsigned int)getWidth(0) * (unsigned int)getHeight(0);
	return get(x,y,base + (z % (unsigned int)getDepth(0)) * slice,pixel);
}

int Image::set(unsigned int x,unsigned int y,unsigned int z,unsigned int base,const Pixel &pixel) {
	unsigned int slice = (unsigned int)getWidth(0) * (unsigned int)getHeight(0);
	return set(x,y,base + (z % (unsigned int)getDepth(0)) * slice,pixel);
}

/* First texel of level 0 of a face or array layer: the layer's whole chain
 * of texels (width x height per level) lies before it.
 */
unsigned int Image::get_layer_base(int layer) const {
	unsigned int texels = 0;
	for(int i = 0; i < num_mipmaps; i++) {
		texels += (unsigned int)getWidth(i) * (unsigned int)getHeight(i);
	}
	return texels * (unsigned int)layer;
}

/******************************************************************************\
*
* Texel access by image type
*
\******************************************************************************/

/*
 */
Image::Pixel Image::get2D(int x,int y) const {
	Pixel ret;
	get((unsigned int)x,(unsigned int)y,0u,ret);
	return ret;
}

int Image::set2D(int x,int y,const Pixel &pixel) {
	return set((unsigned int)x,(unsigned int)y,0u,pixel);
}

int Image::set2D(int x,int y,int r,int g,int b,int a) {
	return set((unsigned int)x,(unsigned int)y,0u,Pixel(r,g,b,a));
}

Image::Pixel Image::get3D(int x,int y,int z) const {
	Pixel ret;
	get((unsigned int)x,(unsigned int)y,(unsigned int)z,0u,ret);
	return ret;
}

int Image::set3D(int x,int y,int z,const Pixel &pixel) {
	return set((unsigned int)x,(unsigned int)y,(unsigned int)z,0u,pixel);
}

int Image::set3D(int x,int y,int z,int r,int g,int b,int a) {
	return set((unsigned int)x,(unsigned int)y,(unsigned int)z,0u,Pixel(r,g,b,a));
}

Image::Pixel Image::getCube(int x,int y,int face) const {
	Pixel ret;
	if(checkLayer("Image::getCube()",face) == 0) return ret;
	get((unsigned int)x,(unsigned int)y,get_layer_base(face),ret);
	return ret;
}

int Image::setCube(int x,int y,int face,const Pixel &pixel) {
	if(checkLayer("Image::setCube()",face) == 0) return 0;
	return set((unsigned int)x,(unsigned int)y,get_layer_base(face),pixel);
}

int Image::setCube(int x,int y,int face,int r,int g,int b,int a) {
	return setCube(x,y,face,Pixel(r,g,b,a));
}

Image::Pixel Image::get2DArray(int x,int y,int layer) const {
	Pixel ret;
	if(checkLayer("Image::get2DArray()",layer) == 0) return ret;
	get((unsigned int)x,(unsigned int)y,get_layer_base(layer),ret);
	return ret;
}

int Image::set2DArray(int x,int y,int layer,const Pixel &pixel) {
	if(checkLayer("Image::set2DArray()",layer) == 0) return 0;
	return set((unsigned int)x,(unsigned int)y,get_layer_base(layer),pixel);
}

int Image::set2DArray(int x,int y,int layer,int r,int g,int b,int a) {
	return set2DArray(x,y,layer,Pixel(r,g,b,a));
}

/******************************************************************************\
*
* Filtered lookups
*
\******************************************************************************/

/* Channel values of a texel as floats for the weighting: half patterns are
 * taken as the values they encode, every other integer word as it is.
 */
static inline void texel_values(const Image &image,const Image::Pixel &p,float *values) {
	if(image.isFloatFormat()) {
		for(int i = 0; i < 4; i++) values[i] = p.fv[i];
	} else if(image.isHalfFormat()) {
		for(int i = 0; i < 4; i++) values[i] = half::fromBits((unsigned short)p.iv[i]).getFloat();
	} else {
		for(int i = 0; i < 4; i++) values[i] = (float)p.iv[i];
	}
}

static inline Image::Pixel texel_pixel(const Image &image,const float *values) {
	Image::Pixel ret;
	if(image.isFloatFormat()) {
		for(int i = 0; i < 4; i++) ret.fv[i] = values[i];
	} else if(image.isHalfFormat()) {
		for(int i = 0; i < 4; i++) ret.iv[i] = half(values[i]).h;
	} else {
		for(int i = 0; i < 4; i++) ret.iv[i] = float_to_int(values[i]);
	}
	return ret;
}

/* Bilinear mix of the 2x2 texels at (x0, y0) of one slice; integer formats
 * truncate, as the stored words do.
 */
static void bilinear_mix(const Image &image,unsigned int x0,unsigned int y0,unsigned int base,float fx,float fy,float *ret) {
	Image::Pixel p00,p10,p01,p11;
	image.get(x0,y0,base,p00);
	image.get(x0 + 1,y0,base,p10);
	image.get(x0,y0 + 1,base,p01);
	image.get(x0 + 1,y0 + 1,base,p11);
	float v00[4],v10[4],v01[4],v11[4];
	texel_values(image,p00,v00);
	texel_values(image,p10,v10);
	texel_values(image,p01,v01);
	texel_values(image,p11,v11);
	float w00 = (1.0f - fx) * (1.0f - fy);
	float w10 = fx * (1.0f - fy);
	float w01 = (1.0f - fx) * fy;
	float w11 = fx * fy;
	int integer = (image.isFloatFormat() == 0 && image.isHalfFormat() == 0);
	for(int i = 0; i < 4; i++) {
		float v = v00[i] * w00 + v10[i] * w10 + v01[i] * w01 + v11[i] * w11;
		ret[i] = integer ? (float)float_to_int(v) : v;
	}
}

static Image::Pixel bilinear(const Image &image,float u,float v,unsigned int base) {
	float x = (float)(image.getWidth(0) - 1) * u;
	float y = (float)(image.getHeight(0) - 1) * v;
	int x0 = floor_to_int(x);
	int y0 = floor_to_int(y);
	float values[4];
	bilinear_mix(image,(unsigned int)x0,(unsigned int)y0,base,x - (float)x0,y - (float)y0,values);
	return texel_pixel(image,values);
}

/*
 */
Image::Pixel Image::get2D(float u,float v) const {
	return bilinear(*this,u,v,0u);
}

Image::Pixel Image::get2DArray(float u,float v,int layer) const {
	if(checkLayer("Image::get2DArray()",layer) == 0) return Pixel();
	return bilinear(*this,u,v,get_layer_base(layer));
}

Image::Pixel Image::getCube(float u,float v,int face) const {
	if(checkLayer("Image::getCube()",face) == 0) return Pixel();
	return bilinear(*this,u,v,get_layer_base(face));
}

Image::Pixel Image::get3D(float u,float v,float w) const {
	float x = (float)(getWidth(0) - 1) * u;
	float y = (float)(getHeight(0) - 1) * v;
	float z = (float)(getDepth(0) - 1) * w;
	int x0 = floor_to_int(x);
	int y0 = floor_to_int(y);
	int z0 = floor_to_int(z);
	float fx = x - (float)x0;
	float fy = y - (float)y0;
	float fz = z - (float)z0;
	unsigned int slice = (unsigned int)getWidth(0) * (unsigned int)getHeight(0);
	unsigned int depth0 = (unsigned int)getDepth(0);
	unsigned int base0 = ((unsigned int)z0 % depth0) * slice;
	unsigned int base1 = (((unsigned int)z0 + 1) % depth0) * slice;
	float b0[4],b1[4],values[4];
	bilinear_mix(*this,(unsigned int)x0,(unsigned int)y0,base0,fx,fy,b0);
	bilinear_mix(*this,(unsigned int)x0,(unsigned int)y0,base1,fx,fy,b1);
	int integer = (isFloatFormat() == 0 && isHalfFormat() == 0);
	for(int i = 0; i < 4; i++) {
		float value = (1.0f - fz) * b0[i] + fz * b1[i];
		values[i] = integer ? (float)float_to_int(value) : value;
	}
	return texel_pixel(*this,values);
}

/* The major axis picks the face; ties go to the later axis.
 */
Image::Pixel Image::getCube(const float *direction) const {
	float x = direction[0];
	float y = direction[1];
	float z = direction[2];
	float ax = fabsf(x);
	float ay = fabsf(y);
	float az = fabsf(z);
	int axis;
	if(ay >= ax) axis = (az >= ay) ? 2 : 1;
	else axis = (az >= ax) ? 2 : 0;
	int face;
	float u,v;
	if(axis == 0) {
		if(x > 0.0f) { face = 0; u = (-z / ax + 1.0f) * 0.5f; v = (-y / ax + 1.0f) * 0.5f; }
		else { face = 1; u = (z / ax + 1.0f) * 0.5f; v = (-y / ax + 1.0f) * 0.5f; }
	} else if(axis == 1) {
		if(y > 0.0f) { face = 2; u = (x / ay + 1.0f) * 0.5f; v = (z / ay + 1.0f) * 0.5f; }
		else { face = 3; u = (x / ay + 1.0f) * 0.5f; v = (-z / ay + 1.0f) * 0.5f; }
	} else {
		if(z > 0.0f) { face = 4; u = (x / az + 1.0f) * 0.5f; v = (-y / az + 1.0f) * 0.5f; }
		else { face = 5; u = (-x / az + 1.0f) * 0.5f; v = (-y / az + 1.0f) * 0.5f; }
	}
	return getCube(u,v,face);
}
