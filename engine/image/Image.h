/* Image: the CPU-side pixel container.
 *
 * One object holds a type (2D, 3D, cube or 2D array), one of 25 pixel formats,
 * the size of its first mip level, the number of levels and layers and one
 * owned block of pixels. Layers follow one another, each with its whole mip
 * chain, every level tightly packed; compressed levels hold rows of 4x4 blocks.
 *
 * Every operation returns 1 on success or logs one error and returns 0;
 * a refused image is left unchanged. Operations that rebuild the pixels build
 * the new block completely before the old one is freed.
 *
 * The implementation is split by concern:
 *   Image.cpp          description, sizes, offsets, creation and copying
 *   ImagePixel.cpp     texel access and filtered lookups
 *   ImageConvert.cpp   format conversion, packed formats, signed expansion
 *   ImageCompress.cpp  block compression and decompression, block rewrites
 *   ImageMipmaps.cpp   mip chain generation
 *   ImageType.cpp      conversion between image types and cross layouts
 *   ImageResize.cpp    resizing and region copy
 *   ImageFlip.cpp      flip and rotation
 *   ImageFilter.cpp    channel operations, blur, extrude, normal maps
 *   ImageFile.cpp      image files: codec choice by name, shared size checks
 *   ImageTGA.cpp       TGA reading and writing
 *   ImageHDR.cpp       Radiance HDR reading
 *   ImageDDS.cpp       DDS reading and writing, header-only and mip-skipping reads
 *   ImagePNG.cpp       PNG reading and writing (libpng)
 *   ImageJPEG.cpp      JPEG reading and writing (libjpeg)
 *   ImagePSD.cpp       PSD reading and writing
 */

#ifndef __VELMORA_IMAGE_H__
#define __VELMORA_IMAGE_H__

#include "base/Base.h"

/* Image types.
 */
enum {
	IMAGE_2D = 0,
	IMAGE_3D,
	IMAGE_CUBE,
	IMAGE_2D_ARRAY,
	IMAGE_NUM_TYPES,
};

/* Pixel formats.
 */
enum {
	IMAGE_FORMAT_R8 = 0,
	IMAGE_FORMAT_RG8,
	IMAGE_FORMAT_RGB8,
	IMAGE_FORMAT_RGBA8,
	IMAGE_FORMAT_R16,
	IMAGE_FORMAT_RG16,
	IMAGE_FORMAT_RGB16,
	IMAGE_FORMAT_RGBA16,
	IMAGE_FORMAT_R16F,
	IMAGE_FORMAT_RG16F,
	IMAGE_FORMAT_RGB16F,
	IMAGE_FORMAT_RGBA16F,
	IMAGE_FORMAT_R32F,
	IMAGE_FORMAT_RG32F,
	IMAGE_FORMAT_RGB32F,
	IMAGE_FORMAT_RGBA32F,
	IMAGE_FORMAT_R5G6B5,
	IMAGE_FORMAT_RGBA4,
	IMAGE_FORMAT_RGB5A1,
	IMAGE_FORMAT_RGB10A2,
	IMAGE_FORMAT_DXT1,
	IMAGE_FORMAT_DXT3,
	IMAGE_FORMAT_DXT5,
	IMAGE_FORMAT_ATI1,
	IMAGE_FORMAT_ATI2,
	IMAGE_NUM_FORMATS,
};

/* Mipmap filters.
 */
enum {
	IMAGE_FILTER_POINT = 0,
	IMAGE_FILTER_BOX,
};

/*
 */
class Image {
	public:
		
		// one texel: integers for 8-bit, 16-bit and half formats (a half as its
		// raw pattern), floats for the 32-bit float formats
		struct Pixel {
			Pixel() { iv[0] = 0; iv[1] = 0; iv[2] = 0; iv[3] = 0; }
			Pixel(int r,int g,int b,int a) { iv[0] = r; iv[1] = g; iv[2] = b; iv[3] = a; }
			Pixel(float r,float g,float b,float a) { fv[0] = r; fv[1] = g; fv[2] = b; fv[3] = a; }
			union {
				struct { int r,g,b,a; } i;
				struct { float r,g,b,a; } f;
				int iv[4];
				float fv[4];
			};
		};
		
		// largest data block an image may own; larger descriptions are refused
		static const size_t MAX_SIZE = 0x7fffffff;
		
		Image();
		Image(const Image &image);
		explicit Image(const char *name);
		Image(const unsigned char *data,int size);
		virtual ~Image();
		
		Image &operator=(const Image &image);
		
		void clear();
		int isLoaded() const { return (data != nullptr); }
		
		// a description that cannot be allocated is refused (0, image empty)
		int create2D(int width,int height,int format = IMAGE_FORMAT_RGBA8,int mipmaps = 1,int clear = 1);
		int create3D(int width,int height,int depth,int format = IMAGE_FORMAT_RGBA8,int mipmaps = 1,int clear = 1);
		int createCube(int width,int height,int format = IMAGE_FORMAT_RGBA8,int mipmaps = 1,int clear = 1);
		int create2DArray(int width,int height,int layers,int format = IMAGE_FORMAT_RGBA8,int mipmaps = 1,int clear = 1);
		
		// image files
		int info(const char *name);
		int load(const char *name);
		int load(const char *name,int offset);
		int load(const unsigned char *data,int size);
		int save(const char *name) const;
		
		// the codecs behind load, save and info; each logs "Image::<codec>(): ..."
		// and returns 0 on a failure, leaving the image empty
		int load_tga(const char *name);
		int save_tga(const char *name) const;
		int load_hdr(const char *name);
		int load_dds(const char *name);
		int load_dds(const char *name,int offset);
		int info_dds(const char *name);
		int save_dds(const char *name) const;
		int load_png(const char *name);
		int load_png(const unsigned char *data,int size);
		int save_png(const char *name) const;
		int load_jpeg(const char *name);
		int save_jpeg(const char *name,int quality) const;
		int load_psd(const char *name);
		int save_psd(const char *name) const;
		
		// description
		int getType() const { return type; }
		const char *getTypeName() const { return getTypeName(type); }
		static const char *getTypeName(int type);
		
		int getFormat() const { return format; }
		const char *getFormatName() const { return getFormatName(format); }
		static const char *getFormatName(int format);
		
		int isRawFormat() const { return isRawFormat(format); }
		int isUCharFormat() const { return isUCharFormat(format); }
		int isUShortFormat() const { return isUShortFormat(format); }
		int isHalfFormat() const { return isHalfFormat(format); }
		int isFloatFormat() const { return isFloatFormat(format); }
		int isCombinedFormat() const { return isCombinedFormat(format); }
		int isCompressedFormat() const { return isCompressedFormat(format); }
		
		static int isRawFormat(int format) { return ((unsigned int)format <= (unsigned int)IMAGE_FORMAT_RGB10A2); }
		static int isUCharFormat(int format) { return ((unsigned int)format <= (unsigned int)IMAGE_FORMAT_RGBA8 || (unsigned int)format - IMAGE_FORMAT_DXT1 <= 4u); }
		static int isUShortFormat(int format) { return ((unsigned int)format - IMAGE_FORMAT_R16 <= 3u); }
		static int isHalfFormat(int format) { return ((unsigned int)format - IMAGE_FORMAT_R16F <= 3u); }
		static int isFloatFormat(int format) { return ((unsigned int)format - IMAGE_FORMAT_R32F <= 3u); }
		static int isCombinedFormat(int format) { return ((unsigned int)format - IMAGE_FORMAT_R5G6B5 <= 3u); }
		static int isCompressedFormat(int format) { return ((unsigned int)format - IMAGE_FORMAT_DXT1 <= 4u); }
		
		int getWidth(int level = 0) const { return level_dimension(width,level); }
		int getHeight(int level = 0) const { return level_dimension(height,level); }
		int getDepth(int level = 0) const { return level_dimension(depth,level); }
		int getNumMipmaps() const { return num_mipmaps; }
		int getNumLayers() const { return num_layers; }
		
		// bytes per pixel (raw formats) or per 4x4 block (compressed formats)
		int getPixelSize() const { return getPixelSize(format); }
		int getBlockSize() const { return getPixelSize(format); }
		static int getPixelSize(int format);
		
		// channels of a raw, non-combined format (0 for the others)
		int getNumChannels() const;
		
		// sizes and offsets in bytes, computed in 64 bits
		size_t getSize() const;
		size_t getSize(int level) const;
		size_t getOffset(int level) const;
		size_t getStride(int level) const;
		size_t getPaddedSize() const;
		size_t getPaddedSize(int level) const;
		size_t getPaddedOffset(int level) const;
		
		// pixel pointers; a level or layer outside the image logs and gives null
		unsigned char *getPixels() { return data; }
		const unsigned char *getPixels() const { return data; }
		unsigned char *getPixels2D(int level = 0);
		const unsigned char *getPixels2D(int level = 0) const;
		unsigned char *getPixels3D(int level = 0);
		const unsigned char *getPixels3D(int level = 0) const;
		unsigned char *getPixelsCube(int face,int level = 0);
		const unsigned char *getPixelsCube(int face,int level = 0) const;
		unsigned char *getPixels2DArray(int layer,int level = 0);
		const unsigned char *getPixels2DArray(int layer,int level = 0) const;
		
		// range checks for indices that come from scripts and hosts:
		// log "<func>: bad ..." and give 0 when the index is outside the image
		int checkLevel(const char *func,int level) const;
		int checkLayer(const char *func,int layer) const;
		
		// texel access on level 0 (raw, non-combined formats); coordinates wrap
		int get(unsigned int x,unsigned int y,unsigned int base,Pixel &pixel) const;
		int set(unsigned int x,unsigned int y,unsigned int base,const Pixel &pixel);
		int get(unsigned int x,unsigned int y,unsigned int z,unsigned int base,Pixel &pixel) const;
		int set(unsigned int x,unsigned int y,unsigned int z,unsigned int base,const Pixel &pixel);
		
		Pixel get2D(int x,int y) const;
		int set2D(int x,int y,const Pixel &pixel);
		int set2D(int x,int y,int r,int g,int b,int a);
		Pixel get3D(int x,int y,int z) const;
		int set3D(int x,int y,int z,const Pixel &pixel);
		int set3D(int x,int y,int z,int r,int g,int b,int a);
		Pixel getCube(int x,int y,int face) const;
		int setCube(int x,int y,int face,const Pixel &pixel);
		int setCube(int x,int y,int face,int r,int g,int b,int a);
		Pixel get2DArray(int x,int y,int layer) const;
		int set2DArray(int x,int y,int layer,const Pixel &pixel);
		int set2DArray(int x,int y,int layer,int r,int g,int b,int a);
		
		// filtered lookups, coordinates 0..1 across the texel centres of level 0
		Pixel get2D(float u,float v) const;
		Pixel get3D(float u,float v,float w) const;
		Pixel getCube(float u,float v,int face) const;
		Pixel getCube(const float *direction) const;
		Pixel get2DArray(float u,float v,int layer) const;
		
		// format conversion
		int convertToFormat(int format);
		int combine(int format = IMAGE_FORMAT_RGB5A1);
		int decombine();
		int expand();
		
		// block compression
		int compress(int format = IMAGE_FORMAT_DXT5);
		int decompress();
		
		// mipmaps, types, sizes
		int createMipmaps(int filter = IMAGE_FILTER_BOX,float gamma = 1.0f);
		int convertToType(int type);
		int resize(int width,int height);
		int copy(const Image &src,int x,int y,int src_x,int src_y,int width,int height);
		int flip();
		int rotate(int turns);
		
		// channels and filters
		int copy(int dst,int src);
		int swap(int a,int b);
		int set(int channel,int value);
		int blur(int radius);
		int extrude(int passes);
		int normalize();
		
	private:
		
		static int level_dimension(int size,int level) {
			if(level <= 0) return (size > 0) ? size : 1;
			if(level > 30) return 1;
			int ret = size >> level;
			return (ret > 0) ? ret : 1;
		}
		
		// takes the description of the image and an undefined block of the
		// new size; 0 with a message naming func when it cannot be allocated
		int create(const char *func,int type,int width,int height,int depth,int layers,int format,int mipmaps,int clear);
		int allocate_data(const char *func);
		void exchange(Image &image);
		
		// texel index of level 0 with the layer base of a face or array layer
		unsigned int get_layer_base(int layer) const;
		
		// conversions that leave this image unchanged and build dst
		int convert_to(Image &dst,int format) const;
		int convert_raw_to(Image &dst,int format) const;
		int combine_to(Image &dst,int format) const;
		int decombine_to(Image &dst) const;
		int transcode_to(Image &dst,int format) const;
		int compress_to(Image &dst,int format) const;
		int decompress_to(Image &dst) const;
		
		int resample(unsigned char *dest,const unsigned char *src,int src_width,int src_height,int dest_width,int dest_height) const;
		
		int type;				// image type
		int format;				// pixel format
		int width;				// size of level 0
		int height;
		int depth;
		int num_mipmaps;		// levels per layer
		int num_layers;			// layers
		unsigned char *data;	// owned pixel block
};

/* Byte offset of a channel inside a 32-bit pixel from its DDS bit mask:
 * -1 for an absent channel, 0 to 3 for a byte mask.
 */
int dds_get_offset(int mask);

#endif /* __VELMORA_IMAGE_H__ */
