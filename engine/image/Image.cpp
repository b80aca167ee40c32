/* Image: description, size arithmetic, creation and copying.
 *
 * Sizes are computed in 64 bits and saturate instead of wrapping, so that a
 * description too large for memory is recognised and refused, never turned
 * into a small block that the pixel loops would overrun.
 */

#include <string.h>
#include <stdio.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "image/Image.h"

/******************************************************************************\
*
* Tables
*
\******************************************************************************/

/*
 */
static const char *const type_names[IMAGE_NUM_TYPES] = {
	"2D", "3D", "Cube", "2D_Array",
};

static const char *const format_names[IMAGE_NUM_FORMATS] = {
	"R8", "RG8", "RGB8", "RGBA8",
	"R16", "RG16", "RGB16", "RGBA16",
	"R16F", "RG16F", "RGB16F", "RGBA16F",
	"R32F", "RG32F", "RGB32F", "RGBA32F",
	"R5G6B5", "RGBA4", "RGB5A1", "RGB10A2",
	"DXT1", "DXT3", "DXT5", "ATI1", "ATI2",
};

// bytes per pixel, or per 4x4 block for the compressed formats
static const int format_sizes[IMAGE_NUM_FORMATS] = {
	1, 2, 3, 4,
	2, 4, 6, 8,
	2, 4, 6, 8,
	4, 8, 12, 16,
	2, 2, 2, 4,
	8, 16, 16, 8, 16,
};

const char *Image::getTypeName(int type) {
	if((unsigned int)type >= (unsigned int)IMAGE_NUM_TYPES) return "Unknown";
	return type_names[type];
}

const char *Image::getFormatName(int format) {
	if((unsigned int)format >= (unsigned int)IMAGE_NUM_FORMATS) return "Unknown";
	return format_names[format];
}

int Image::getPixelSize(int format) {
	if((unsigned int)format >= (unsigned int)IMAGE_NUM_FORMATS) return 0;
	return format_sizes[format];
}

int Image::getNumChannels() const {
	if(isUCharFormat() && isRawFormat()) return getPixelSize();
	if(isUShortFormat() || isHalfFormat()) return getPixelSize() / 2;
	if(isFloatFormat()) return getPixelSize() / 4;
	return 0;
}

/******************************************************************************\
*
* Size arithmetic
*
\******************************************************************************/

/*
 */
static size_t mul_sat(size_t a,size_t b) {
	size_t ret;
	if(__builtin_mul_overflow(a,b,&ret)) return (size_t)-1;
	return ret;
}

static size_t add_sat(size_t a,size_t b) {
	size_t ret;
	if(__builtin_add_overflow(a,b,&ret)) return (size_t)-1;
	return ret;
}

static size_t level_size(int format,int width,int height,int depth) {
	size_t size = (size_t)Image::getPixelSize(format);
	if(Image::isCompressedFormat(format)) {
		size_t bw = ((size_t)width + 3) / 4;
		size_t bh = ((size_t)height + 3) / 4;
		return mul_sat(mul_sat(mul_sat(size,depth),bw),bh);
	}
	return mul_sat(mul_sat(mul_sat(size,width),height),depth);
}

/* Sum of the first levels of one layer. Past the 1x1x1 level every level has
 * the same size, so huge level counts cost no more than 32 iterations.
 */
static size_t chain_size(int format,int width,int height,int depth,int levels,int padded) {
	size_t ret = 0;
	int w0 = (width > 0) ? width : 1;
	for(int l = 0; l < levels; l++) {
		int w = (l > 30) ? 1 : ((width >> l) > 0 ? (width >> l) : 1);
		int h = (l > 30) ? 1 : ((height >> l) > 0 ? (height >> l) : 1);
		int d = (l > 30) ? 1 : ((depth >> l) > 0 ? (depth >> l) : 1);
		size_t size = level_size(format,padded ? w0 : w,h,d);
		if(h == 1 && d == 1 && (padded || w == 1)) return add_sat(ret,mul_sat(size,(size_t)(levels - l)));
		ret = add_sat(ret,size);
	}
	return ret;
}

/*
 */
size_t Image::getSize() const {
	if(num_mipmaps <= 0 || num_layers <= 0) return 0;
	return mul_sat(chain_size(format,width,height,depth,num_mipmaps,0),(size_t)num_layers);
}

size_t Image::getSize(int level) const {
	return level_size(format,getWidth(level),getHeight(level),getDepth(level));
}

size_t Image::getOffset(int level) const {
	return chain_size(format,width,height,depth,level,0);
}

size_t Image::getStride(int level) const {
	size_t size = (size_t)getPixelSize();
	if(isCompressedFormat()) return mul_sat(size,((size_t)getWidth(level) + 3) / 4);
	return mul_sat(size,(size_t)getWidth(level));
}

size_t Image::getPaddedSize() const {
	if(num_mipmaps <= 0 || num_layers <= 0) return 0;
	return mul_sat(chain_size(format,width,height,depth,num_mipmaps,1),(size_t)num_layers);
}

size_t Image::getPaddedSize(int level) const {
	return level_size(format,getWidth(0),getHeight(level),getDepth(level));
}

size_t Image::getPaddedOffset(int level) const {
	return chain_size(format,width,height,depth,level,1);
}

/******************************************************************************\
*
* Pixel pointers
*
\******************************************************************************/

/*
 */
int Image::checkLevel(const char *func,int level) const {
	if(level < 0 || level >= num_mipmaps) {
		Log::error("%s: bad mipmap level %d\n",func,level);
		return 0;
	}
	return 1;
}

int Image::checkLayer(const char *func,int layer) const {
	if(layer < 0 || layer >= num_layers) {
		Log::error("%s: bad layer %d\n",func,layer);
		return 0;
	}
	return 1;
}

/*
 */
unsigned char *Image::getPixels2D(int level) {
	if(data == nullptr || checkLevel("Image::getPixels2D()",level) == 0) return nullptr;
	return data + getOffset(level);
}

const unsigned char *Image::getPixels2D(int level) const {
	if(data == nullptr || checkLevel("Image::getPixels2D()",level) == 0) return nullptr;
	return data + getOffset(level);
}

unsigned char *Image::getPixels3D(int level) {
	if(data == nullptr || checkLevel("Image::getPixels3D()",level) == 0) return nullptr;
	return data + getOffset(level);
}

const unsigned char *Image::getPixels3D(int level) const {
	if(data == nullptr || checkLevel("Image::getPixels3D()",level) == 0) return nullptr;
	return data + getOffset(level);
}

unsigned char *Image::getPixelsCube(int face,int level) {
	if(data == nullptr || checkLayer("Image::getPixelsCube()",face) == 0 || checkLevel("Image::getPixelsCube()",level) == 0) return nullptr;
	return data + getSize() / num_layers * face + getOffset(level);
}

const unsigned char *Image::getPixelsCube(int face,int level) const {
	if(data == nullptr || checkLayer("Image::getPixelsCube()",face) == 0 || checkLevel("Image::getPixelsCube()",level) == 0) return nullptr;
	return data + getSize() / num_layers * face + getOffset(level);
}

unsigned char *Image::getPixels2DArray(int layer,int level) {
	if(data == nullptr || checkLayer("Image::getPixels2DArray()",layer) == 0 || checkLevel("Image::getPixels2DArray()",level) == 0) return nullptr;
	return data + getSize() / num_layers * layer + getOffset(level);
}

const unsigned char *Image::getPixels2DArray(int layer,int level) const {
	if(data == nullptr || checkLayer("Image::getPixels2DArray()",layer) == 0 || checkLevel("Image::getPixels2DArray()",level) == 0) return nullptr;
	return data + getSize() / num_layers * layer + getOffset(level);
}

/******************************************************************************\
*
* Creation and copying
*
\******************************************************************************/

/*
 */
Image::Image() : data(nullptr) {
	clear();
}

Image::Image(const Image &image) : data(nullptr) {
	clear();
	*this = image;
}

Image::~Image() {
	clear();
}

Image &Image::operator=(const Image &image) {
	if(this == &image) return *this;
	clear();
	type = image.type;
	format = image.format;
	width = image.width;
	height = image.height;
	depth = image.depth;
	num_mipmaps = image.num_mipmaps;
	num_layers = image.num_layers;
	if(image.data) {
		// the source's block was allocated for this description, so it fits
		size_t size = getSize();
		data = (unsigned char*)Memory::allocate((unsigned int)size);
		memcpy(data,image.data,size);
	}
	return *this;
}

/*
 */
void Image::clear() {
	Memory::deallocate(data);
	data = nullptr;
	type = IMAGE_2D;
	format = IMAGE_FORMAT_RGBA8;
	width = 1;
	height = 1;
	depth = 1;
	num_mipmaps = 1;
	num_layers = 1;
}

void Image::exchange(Image &image) {
	Image *a = this;
	Image *b = &image;
	int i;
	i = a->type; a->type = b->type; b->type = i;
	i = a->format; a->format = b->format; b->format = i;
	i = a->width; a->width = b->width; b->width = i;
	i = a->height; a->height = b->height; b->height = i;
	i = a->depth; a->depth = b->depth; b->depth = i;
	i = a->num_mipmaps; a->num_mipmaps = b->num_mipmaps; b->num_mipmaps = i;
	i = a->num_layers; a->num_layers = b->num_layers; b->num_layers = i;
	unsigned char *d = a->data; a->data = b->data; b->data = d;
}

/* Allocates a block of the description's size in place of the current one
 * (which the caller owns elsewhere or has already released).
 */
int Image::allocate_data(const char *func) {
	data = nullptr;
	size_t size = getSize();
	if(size > MAX_SIZE) {
		char buffer[32];
		snprintf(buffer,sizeof(buffer),"%llu",(unsigned long long)size);
		Log::error("%s: can't allocate %s bytes for %dx%dx%d %s image\n",func,buffer,width,height,depth,getFormatName());
		return 0;
	}
	data = (unsigned char*)Memory::allocate((unsigned int)size);
	return 1;
}

int Image::create(const char *func,int type,int width,int height,int depth,int layers,int format,int mipmaps,int clear) {
	Image::clear();
	if((unsigned int)format >= (unsigned int)IMAGE_NUM_FORMATS) {
		Log::error("%s: unknown format %d\n",func,format);
		return 0;
	}
	if(width < 1 || height < 1 || depth < 1 || layers < 1) {
		Log::error("%s: bad size %dx%dx%d with %d layers\n",func,width,height,depth,layers);
		return 0;
	}
	this->type = type;
	this->format = format;
	this->width = width;
	this->height = height;
	this->depth = depth;
	this->num_mipmaps = mipmaps;
	this->num_layers = layers;
	if(allocate_data(func) == 0) {
		Image::clear();
		return 0;
	}
	if(clear && data) memset(data,0,getSize());
	return 1;
}

int Image::create2D(int width,int height,int format,int mipmaps,int clear) {
	return create("Image::create2D()",IMAGE_2D,width,height,1,1,format,mipmaps,clear);
}

int Image::create3D(int width,int height,int depth,int format,int mipmaps,int clear) {
	return create("Image::create3D()",IMAGE_3D,width,height,depth,1,format,mipmaps,clear);
}

int Image::createCube(int width,int height,int format,int mipmaps,int clear) {
	return create("Image::createCube()",IMAGE_CUBE,width,height,1,6,format,mipmaps,clear);
}

int Image::create2DArray(int width,int height,int layers,int format,int mipmaps,int clear) {
	return create("Image::create2DArray()",IMAGE_2D_ARRAY,width,height,1,layers,format,mipmaps,clear);
}

/******************************************************************************\
*
* DDS channel masks
*
\******************************************************************************/

/*
 */
int dds_get_offset(int mask) {
	switch((unsigned int)mask) {
		case 0u: return -1;
		case 0xffu: return 0;
		case 0xff00u: return 1;
		case 0xff0000u: return 2;
		case 0xff000000u: return 3;
	}
	Log::error("dds_get_offset(): unknown mask 0x%08x\n",mask);
	return 0;
}
