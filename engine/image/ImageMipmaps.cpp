/* Image: mip chain generation.
 *
 * Each level is made from the previous one inside the new block, so the
 * whole chain costs about a third more than one pass over level 0.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/*
 */
namespace {

// Built once per createMipmaps() call and passed down to each texel. With gamma clear,
// filter_value() takes a plain mean and ignores both powers.
struct MipmapFilter {
	int box;			// box filter, else point
	int gamma;			// averages gamma powers
	float power;		// the gamma
	float inverse;		// its inverse
};

// The test is negated so that NaN, which fails both comparisons, also gives 0; casting NaN or an
// out-of-range value to int is undefined.
inline int float_to_int(float value) {
	if(!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
	return (int)value;
}

/* One channel of a destination texel from the n values of its source group.
 */
template <class Type> inline Type filter_value(const Type *v,int n,const MipmapFilter &filter,float full) {
	// Point filtering keeps the texel at the group's lowest corner.
	if(filter.box == 0) return v[0];
	if(filter.gamma == 0) {
		unsigned int sum = 0;
		for(int i = 0; i < n; i++) sum += v[i];
		// The shift divides by 8 or 4 and rounds down: 1, 2, 2, 2 sum to 7 and give 1.
		return (Type)(sum >> ((n == 8) ? 3 : 2));
	}
	// Values are scaled to 0..1 before the power and back after its inverse. With gamma 2, bytes
	// 0, 0, 255, 255 average to 0.5 and give 180, where the plain mean gives 127.
	float scale = 1.0f / full;
	float m = 0.0f;
	for(int i = 0; i < n; i++) m += powf((float)v[i] * scale,filter.power);
	m *= (n == 8) ? 0.125f : 0.25f;
	int ret = float_to_int(powf(m,filter.inverse) * full);
	if(ret < 0) ret = 0;
	if(ret > (int)full) ret = (int)full;
	return (Type)ret;
}

// Floats are neither scaled by full nor clamped, so values above 1 survive.
template <> inline float filter_value<float>(const float *v,int n,const MipmapFilter &filter,float full) {
	if(filter.box == 0) return v[0];
	float sum = 0.0f;
	if(filter.gamma == 0) {
		for(int i = 0; i < n; i++) sum += v[i];
		return sum * ((n == 8) ? 0.125f : 0.25f);
	}
	for(int i = 0; i < n; i++) sum += powf(v[i],filter.power);
	return powf(sum * ((n == 8) ? 0.125f : 0.25f),filter.inverse);
}

/* Level l + 1 from level l: groups of 2x2 (or 2x2x2 for volumes); along a
 * dimension of size 1 the neighbour is the texel itself.
 */
template <class Type> void downsample(const Type *src,int w,int h,int d,Type *dest,int channels,int volume,const MipmapFilter &filter,float full) {
	// Halving rounds down but stops at 1. A width of 5 gives 2 texels made from columns 0 to 3;
	// column 4 is not read.
	int dw = (w >> 1 > 0) ? w >> 1 : 1;
	int dh = (h >> 1 > 0) ? h >> 1 : 1;
	int dd = (d >> 1 > 0) ? d >> 1 : 1;
	size_t row = (size_t)w * channels;
	size_t slice = row * h;
	// A zero step makes the group read the same texel twice, which keeps the divisor at 4 or 8 and
	// the reads inside the level.
	size_t dx = (w > 1) ? channels : 0;
	size_t dy = (h > 1) ? row : 0;
	size_t dz = (d > 1) ? slice : 0;
	int n = volume ? 8 : 4;
	for(int z = 0; z < dd; z++) {
		for(int y = 0; y < dh; y++) {
			const Type *s = src + slice * (volume ? 2 * z : z) + row * (2 * y);
			for(int x = 0; x < dw; x++, s += 2 * channels) {
				for(int c = 0; c < channels; c++) {
					Type v[8];
					v[0] = s[c];
					v[1] = s[c + dx];
					v[2] = s[c + dy];
					v[3] = s[c + dx + dy];
					if(volume) {
						v[4] = s[c + dz];
						v[5] = s[c + dz + dx];
						v[6] = s[c + dz + dy];
						v[7] = s[c + dz + dx + dy];
					}
					*dest++ = filter_value<Type>(v,n,filter,full);
				}
			}
		}
	}
}

}

/*
 */
int Image::createMipmaps(int filter,float gamma) {
	if(isLoaded() == 0) {
		Log::error("Image::createMipmaps(): image is not loaded\n");
		return 0;
	}
	if(isHalfFormat() || isCombinedFormat() || isCompressedFormat() || isRawFormat() == 0) {
		Log::error("Image::createMipmaps(): can't create mipmaps for %s image\n",getFormatName());
		return 0;
	}
	
	// Counts levels until every dimension is 1: 8x2x1 passes through 4x1x1 and 2x1x1 to 1x1x1, so
	// count is 4.
	int count = 1;
	for(int w = getWidth(0), h = getHeight(0), d = getDepth(0); w > 1 || h > 1 || d > 1; count++) {
		if(w > 1) w >>= 1;
		if(h > 1) h >>= 1;
		if(d > 1) d >>= 1;
	}
	
	Image image;
	if(image.create("Image::createMipmaps()",type,width,height,depth,num_layers,format,count,0) == 0) return 0;
	
	MipmapFilter f;
	f.box = (filter != IMAGE_FILTER_POINT);
	f.gamma = (gamma != 1.0f);
	f.power = gamma;
	f.inverse = 1.0f / gamma;
	
	int channels = getNumChannels();
	int volume = (type == IMAGE_3D);
	// Layer strides differ because the two blocks can hold different numbers of levels; only level
	// 0 is copied across.
	size_t old_layer = getSize() / num_layers;
	size_t new_layer = image.getSize() / num_layers;
	for(int layer = 0; layer < num_layers; layer++) {
		unsigned char *base = image.data + new_layer * layer;
		memcpy(base,data + old_layer * layer,getSize(0));
		// Levels must be built in ascending order, as each one reads the level just written.
		for(int level = 0; level + 1 < count; level++) {
			const unsigned char *s = base + image.getOffset(level);
			unsigned char *d = base + image.getOffset(level + 1);
			int w = getWidth(level);
			int h = getHeight(level);
			int z = getDepth(level);
			if(isUCharFormat()) downsample<unsigned char>(s,w,h,z,d,channels,volume,f,255.0f);
			else if(isUShortFormat()) downsample<unsigned short>((const unsigned short*)s,w,h,z,(unsigned short*)d,channels,volume,f,65535.0f);
			else downsample<float>((const float*)s,w,h,z,(float*)d,channels,volume,f,1.0f);
		}
	}
	
	// This image's texels are only read up to here, so a failed create() returns before they are
	// replaced.
	exchange(image);
	return 1;
}
