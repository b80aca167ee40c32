/* Image: channel operations, blur, extrude and normal maps.
 *
 * The channel operations run over the whole block (every layer and level);
 * blur and extrude work on level 0 and leave one mip level.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/******************************************************************************\
*
* Channels
*
\******************************************************************************/

/* Width in bytes of one channel word of a raw, non-combined format.
 */
static int channel_bytes(const Image &image) {
	if(image.isUShortFormat() || image.isHalfFormat()) return 2;
	if(image.isFloatFormat()) return 4;
	return 1;
}

/*
 */
int Image::copy(int dst,int src) {
	if(isLoaded() == 0) {
		Log::error("Image::copy(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::copy(): can't copy channel in %s image\n",getFormatName());
		return 0;
	}
	int channels = getNumChannels();
	if(dst < 0 || dst >= channels || src < 0 || src >= channels) {
		Log::error("Image::copy(): can't copy %d channel from %d channel in %s image\n",dst,src,getFormatName());
		return 0;
	}
	int bytes = channel_bytes(*this);
	size_t pixel = (size_t)getPixelSize();
	size_t size = getSize();
	for(size_t i = 0; i < size; i += pixel) {
		memcpy(data + i + dst * bytes,data + i + src * bytes,bytes);
	}
	return 1;
}

int Image::swap(int a,int b) {
	if(isLoaded() == 0) {
		Log::error("Image::swap(): image is not loaded\n");
		return 0;
	}
	int bytes;
	int channels;
	size_t pixel;
	switch(format) {
		case IMAGE_FORMAT_R5G6B5:
		case IMAGE_FORMAT_RGBA4:
		case IMAGE_FORMAT_RGB5A1:
			// the two bytes of each 16-bit pixel
			bytes = 1;
			channels = 2;
			pixel = 2;
			break;
		case IMAGE_FORMAT_RGB10A2:
			if(a < 0 || a > 3 || b < 0 || b > 3) {
				Log::error("Image::swap(): can't swap %d and %d channels in %s image\n",a,b,getFormatName());
				return 0;
			}
			return 1;
		case IMAGE_FORMAT_ATI2:
			// the red and the green 8-byte block
			bytes = 8;
			channels = 2;
			pixel = 16;
			break;
		case IMAGE_FORMAT_DXT1:
		case IMAGE_FORMAT_DXT3:
		case IMAGE_FORMAT_DXT5:
		case IMAGE_FORMAT_ATI1:
			Log::error("Image::swap(): can't swap %s image\n",getFormatName());
			return 0;
		default:
			bytes = channel_bytes(*this);
			channels = getNumChannels();
			pixel = (size_t)getPixelSize();
			break;
	}
	if(a < 0 || a >= channels || b < 0 || b >= channels) {
		Log::error("Image::swap(): can't swap %d and %d channels in %s image\n",a,b,getFormatName());
		return 0;
	}
	if(a == b) return 1;
	size_t size = getSize();
	unsigned char buffer[8];
	for(size_t i = 0; i + pixel <= size; i += pixel) {
		memcpy(buffer,data + i + a * bytes,bytes);
		memcpy(data + i + a * bytes,data + i + b * bytes,bytes);
		memcpy(data + i + b * bytes,buffer,bytes);
	}
	return 1;
}

int Image::set(int channel,int value) {
	if(isLoaded() == 0) {
		Log::error("Image::set(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat()) {
		Log::error("Image::set(): can't set channel in %s image\n",getFormatName());
		return 0;
	}
	int channels = getNumChannels();
	if(channel < 0 || channel >= channels) {
		Log::error("Image::set(): can't set %d channel in %s image\n",channel,getFormatName());
		return 0;
	}
	int bytes = channel_bytes(*this);
	size_t pixel = (size_t)getPixelSize();
	size_t size = getSize();
	// the value's low bytes, or for floats the 32-bit word itself
	unsigned char word[4];
	unsigned int v = (unsigned int)value;
	word[0] = (unsigned char)v;
	word[1] = (unsigned char)(v >> 8);
	word[2] = (unsigned char)(v >> 16);
	word[3] = (unsigned char)(v >> 24);
	for(size_t i = channel * bytes; i < size; i += pixel) {
		memcpy(data + i,word,bytes);
	}
	return 1;
}

/******************************************************************************\
*
* Blur
*
\******************************************************************************/

/* Box filter of 2 radius + 1 taps along one axis, positions clamped to the
 * edge. A running sum makes the cost independent of the radius. count
 * lines of length texels; step is the distance between neighbouring taps,
 * next the distance between lines, both in channel words.
 */
template <class Type> static void blur_pass(Type *dest,const Type *src,int count,int length,int channels,size_t step,size_t next,long long radius) {
	unsigned long long divisor = 2ull * (unsigned long long)radius + 1ull;
	long long last = length - 1;
	for(int line = 0; line < count; line++) {
		const Type *s = src + next * line;
		Type *d = dest + next * line;
		for(int c = 0; c < channels; c++) {
			// taps -radius ... radius around position 0
			unsigned long long sum = (unsigned long long)(radius + 1) * s[c];
			long long n = (radius < last) ? radius : last;
			for(long long k = 1; k <= n; k++) sum += s[step * k + c];
			if(radius > last) sum += (unsigned long long)(radius - last) * s[step * last + c];
			for(long long i = 0; i <= last; i++) {
				d[step * i + c] = (Type)(sum / divisor);
				long long add = i + radius + 1;
				long long sub = i - radius;
				if(add > last) add = last;
				if(sub < 0) sub = 0;
				sum += s[step * add + c];
				sum -= s[step * sub + c];
			}
		}
	}
}

/*
 */
int Image::blur(int radius) {
	if(isLoaded() == 0) {
		Log::error("Image::blur(): image is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0 || isCombinedFormat() || isHalfFormat() || isFloatFormat()) {
		Log::error("Image::blur(): can't blur %s image\n",getFormatName());
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::blur(): can't blur %s image\n",getTypeName());
		return 0;
	}
	if(radius < 0) {
		Log::error("Image::blur(): bad radius %d\n",radius);
		return 0;
	}
	
	num_mipmaps = 1;
	size_t size = getSize(0);
	unsigned char *temp = (unsigned char*)Memory::allocate((unsigned int)size);
	int w = getWidth(0);
	int h = getHeight(0);
	int channels = getNumChannels();
	size_t row = (size_t)w * channels;
	if(isUCharFormat()) {
		blur_pass<unsigned char>(temp,data,w,h,channels,row,channels,radius);
		blur_pass<unsigned char>(data,temp,h,w,channels,channels,row,radius);
	} else {
		blur_pass<unsigned short>((unsigned short*)temp,(const unsigned short*)data,w,h,channels,row,channels,radius);
		blur_pass<unsigned short>((unsigned short*)data,(const unsigned short*)temp,h,w,channels,channels,row,radius);
	}
	Memory::deallocate(temp);
	return 1;
}

/******************************************************************************\
*
* Extrude
*
\******************************************************************************/

/* One pass: transparent texels take the colour of their neighbours weighted
 * by alpha, and become opaque when any neighbour has alpha.
 */
template <class Type> static void extrude_pass(Type *dest,const Type *src,int w,int h,unsigned long long full) {
	for(int y = 0; y < h; y++) {
		for(int x = 0; x < w; x++) {
			const Type *s = src + ((size_t)y * w + x) * 4;
			Type *d = dest + ((size_t)y * w + x) * 4;
			if(s[3] != 0) {
				d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = s[3];
				continue;
			}
			unsigned long long sum[4] = { s[0], s[1], s[2], s[3] };
			for(int dy = -1; dy <= 1; dy++) {
				int yy = y + dy;
				if(yy < 0 || yy >= h) continue;
				for(int dx = -1; dx <= 1; dx++) {
					int xx = x + dx;
					if(xx < 0 || xx >= w || (dx == 0 && dy == 0)) continue;
					const Type *n = src + ((size_t)yy * w + xx) * 4;
					sum[0] += n[0]; sum[1] += n[1]; sum[2] += n[2]; sum[3] += n[3];
				}
			}
			unsigned long long alpha = sum[3];
			if(alpha == 0) {
				d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = s[3];
				continue;
			}
			// colour x full / alpha sum: the average over opaque neighbours, and
			// never beyond the channel's range for partial alphas
			for(int c = 0; c < 3; c++) {
				unsigned long long v = sum[c] * full / alpha;
				d[c] = (Type)((v > full) ? full : v);
			}
			d[3] = (Type)full;
		}
	}
}

/*
 */
int Image::extrude(int passes) {
	if(isLoaded() == 0) {
		Log::error("Image::extrude(): image is not loaded\n");
		return 0;
	}
	if(type != IMAGE_2D) {
		Log::error("Image::extrude(): can't extrude %s image\n",getTypeName());
		return 0;
	}
	if(format != IMAGE_FORMAT_RGBA8 && format != IMAGE_FORMAT_RGBA16) {
		Log::error("Image::extrude(): can't extrude %s image\n",getFormatName());
		return 0;
	}
	
	num_mipmaps = 1;
	size_t size = getSize(0);
	unsigned char *spare = (unsigned char*)Memory::allocate((unsigned int)size);
	int w = getWidth(0);
	int h = getHeight(0);
	for(int pass = 0; pass < passes; pass++) {
		if(format == IMAGE_FORMAT_RGBA8) extrude_pass<unsigned char>(spare,data,w,h,255);
		else extrude_pass<unsigned short>((unsigned short*)spare,(const unsigned short*)data,w,h,65535);
		unsigned char *d = data;
		data = spare;
		spare = d;
	}
	Memory::deallocate(spare);
	return 1;
}

/******************************************************************************\
*
* Normal maps
*
\******************************************************************************/

/*
 */
static inline int float_to_int(float value) {
	if(!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
	return (int)value;
}

/* Unit vectors from three channels, or the third from the first two.
 */
template <class Type> static void normalize_xyz(Type *d,size_t count,int channels,float scale,float half) {
	for(size_t i = 0; i < count; i++, d += channels) {
		float x = d[0] * scale - 1.0f;
		float y = d[1] * scale - 1.0f;
		float z = d[2] * scale - 1.0f;
		float length = sqrtf(x * x + y * y + z * z);
		if(length > 0.0f) {
			float ilength = 1.0f / length;
			x *= ilength;
			y *= ilength;
			z *= ilength;
		}
		d[0] = (Type)float_to_int((x + 1.0f) * half);
		d[1] = (Type)float_to_int((y + 1.0f) * half);
		d[2] = (Type)float_to_int((z + 1.0f) * half);
	}
}

template <class Type> static void reconstruct_z(Type *d,size_t count,int channels,float scale,float half,Type flat) {
	for(size_t i = 0; i < count; i++, d += channels) {
		float x = d[0] * scale - 1.0f;
		float y = d[1] * scale - 1.0f;
		float q = 1.0f - x * x - y * y;
		if(q <= 0.000001f) d[2] = flat;
		else d[2] = (Type)float_to_int((sqrtf(q) + 1.0f) * half);
	}
}

/*
 */
int Image::normalize() {
	if(isLoaded() == 0) {
		Log::error("Image::normalize(): image is not loaded\n");
		return 0;
	}
	switch(format) {
		case IMAGE_FORMAT_RGB8:
		case IMAGE_FORMAT_RGBA8:
			normalize_xyz<unsigned char>(data,getSize() / getPixelSize(),getPixelSize(),2.0f / 255.0f,127.5f);
			return 1;
		case IMAGE_FORMAT_RGB16:
		case IMAGE_FORMAT_RGBA16:
			normalize_xyz<unsigned short>((unsigned short*)data,getSize() / getPixelSize(),getPixelSize() / 2,2.0f / 65535.0f,32767.5f);
			return 1;
		case IMAGE_FORMAT_RG16:
		case IMAGE_FORMAT_RG8:
		case IMAGE_FORMAT_ATI2:
		case IMAGE_FORMAT_DXT5:
			break;
		default:
			Log::error("Image::normalize(): can't normalize %s image\n",getFormatName());
			return 0;
	}
	
	// two-component maps get their third component back
	Image image;
	if(format == IMAGE_FORMAT_RG16) {
		if(convert_to(image,IMAGE_FORMAT_RGB16) == 0) return 0;
		reconstruct_z<unsigned short>((unsigned short*)image.data,image.getSize() / 6,3,2.0f / 65535.0f,32767.5f,0x7fff);
	} else {
		if(format == IMAGE_FORMAT_DXT5) {
			// the components travel in green and alpha
			Image rgba;
			if(convert_to(rgba,IMAGE_FORMAT_RGBA8) == 0) return 0;
			rgba.copy(0,1);
			rgba.copy(1,3);
			if(rgba.convert_to(image,IMAGE_FORMAT_RGB8) == 0) return 0;
		} else {
			if(convert_to(image,IMAGE_FORMAT_RGB8) == 0) return 0;
		}
		reconstruct_z<unsigned char>(image.data,image.getSize() / 3,3,2.0f / 255.0f,127.5f,127);
	}
	exchange(image);
	return 1;
}
