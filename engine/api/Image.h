/* Velmora::Image: the engine's image as a host program sees it.
 *
 * Every operation forwards to the engine image's operation of the same name
 * and returns its result: 1 on success, 0 on a failure that the engine logs.
 * A wrapper from Image::create_image owns its engine image and deletes it
 * with itself; one from MakeImageInterface only borrows it, and the engine
 * image must outlive it. Wrappers are ended with Image::release.
 *
 * Formats and types are the engine's numbers (RGBA8 is 3, the 2D type 0).
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_IMAGE_H__
#define __VELMORA_API_IMAGE_H__

#include "base/Base.h"
#include "api/Ptr.h"

// the engine's own image, behind the public one
class Image;

namespace Velmora {

/*
 */
class VELMORA_API Image {
		
	public:
		
		// one texel: integers for 8-bit, 16-bit and half formats (a half as its
		// raw pattern), floats for the 32-bit float formats; 16 bytes like the
		// engine's own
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
		
		virtual ~Image();
		
		// a new empty engine image, or one loaded from a file at once, in an
		// owning wrapper
		static Image *create_image();
		static Image *create_image(const char *name);
		// deletes the wrapper (and the engine image when it owns it); null is ignored
		static void release(Image *image);
		
		// the engine's create operations; the new pixels are all zero
		virtual int create2D(int width,int height,int format,int mipmaps) = 0;
		virtual int create3D(int width,int height,int depth,int format,int mipmaps) = 0;
		virtual int createCube(int width,int height,int format,int mipmaps) = 0;
		virtual int create2DArray(int width,int height,int layers,int format,int mipmaps) = 0;
		
		// image files
		virtual int info(const char *name) = 0;
		virtual int load(const char *name) = 0;
		virtual int load(const char *name,int offset) = 0;
		virtual int save(const char *name) const = 0;
		virtual void clear() = 0;
		virtual int isLoaded() const = 0;
		
		// description
		virtual int getType() const = 0;
		virtual const char *getTypeName() const = 0;
		virtual int getFormat() const = 0;
		virtual const char *getFormatName() const = 0;
		virtual int isRawFormat() const = 0;
		virtual int isUCharFormat() const = 0;
		virtual int isUShortFormat() const = 0;
		virtual int isHalfFormat() const = 0;
		virtual int isFloatFormat() const = 0;
		virtual int isCombinedFormat() const = 0;
		virtual int isCompressedFormat() const = 0;
		
		// sizes in pixels and bytes
		virtual int getWidth(int level = 0) const = 0;
		virtual int getHeight(int level = 0) const = 0;
		virtual int getDepth(int level = 0) const = 0;
		virtual int getNumMipmaps() const = 0;
		virtual int getNumLayers() const = 0;
		virtual size_t getSize() const = 0;
		virtual size_t getSize(int level) const = 0;
		virtual size_t getOffset(int level) const = 0;
		virtual int getPixelSize() const = 0;
		virtual int getBlockSize() const = 0;
		
		// channels, regions, sizes, types and formats
		virtual int set(int channel,int value) = 0;
		virtual int swap(int a,int b) = 0;
		virtual int copy(int dest,int src) = 0;
		virtual int copy(Ptr<Image> src,int x,int y,int src_x,int src_y,int width,int height) = 0;
		virtual int resize(int width,int height) = 0;
		virtual int rotate(int turns) = 0;
		virtual int blur(int radius) = 0;
		virtual int flip() = 0;
		virtual int expand() = 0;
		virtual int normalize() = 0;
		virtual int extrude(int passes) = 0;
		virtual int createMipmaps(int filter,float gamma) = 0;
		virtual int convertToType(int type) = 0;
		virtual int convertToFormat(int format) = 0;
		virtual int decombine() = 0;
		virtual int combine(int format) = 0;
		virtual int decompress() = 0;
		virtual int compress(int format) = 0;
		
		// texels of level 0; float coordinates are filtered lookups
		virtual int set2D(int x,int y,const Pixel &pixel) = 0;
		virtual int set2D(int x,int y,int r,int g,int b,int a) = 0;
		virtual Pixel get2D(int x,int y) const = 0;
		virtual Pixel get2D(float u,float v) const = 0;
		virtual int set3D(int x,int y,int z,const Pixel &pixel) = 0;
		virtual int set3D(int x,int y,int z,int r,int g,int b,int a) = 0;
		virtual Pixel get3D(int x,int y,int z) const = 0;
		virtual Pixel get3D(float u,float v,float w) const = 0;
		virtual int setCube(int x,int y,int face,const Pixel &pixel) = 0;
		virtual int setCube(int x,int y,int face,int r,int g,int b,int a) = 0;
		virtual Pixel getCube(int x,int y,int face) const = 0;
		virtual Pixel getCube(float u,float v,int face) const = 0;
		virtual Pixel getCube(const float *direction) const = 0;
		virtual int set2DArray(int x,int y,int layer,const Pixel &pixel) = 0;
		virtual int set2DArray(int x,int y,int layer,int r,int g,int b,int a) = 0;
		virtual Pixel get2DArray(int x,int y,int layer) const = 0;
		virtual Pixel get2DArray(float u,float v,int layer) const = 0;
		
		// pointers into the engine image's pixels; null for a level or layer
		// outside the image
		virtual unsigned char *getPixels2D(int level) = 0;
		virtual unsigned char *getPixels3D(int level) = 0;
		virtual unsigned char *getPixelsCube(int face,int level) = 0;
		virtual unsigned char *getPixels2DArray(int layer,int level) = 0;
};

static_assert(sizeof(Image::Pixel) == 16,"a pixel is four 32-bit channels");

// a borrowing wrapper of an engine image, null for null
VELMORA_API Image *MakeImageInterface(::Image *image);
// the engine image behind a wrapper, null for null
VELMORA_API ::Image *GetImageInterface(const Image *image);

// the same engine image behind both wrappers
VELMORA_API int operator==(const Image &a,const Image &b);
VELMORA_API int operator!=(const Image &a,const Image &b);

} /* namespace Velmora */

#endif /* __VELMORA_API_IMAGE_H__ */
