/* Texture: the abstract GPU texture.
 *
 * The base keeps the description the engine reads (type, format, size, mip
 * levels, layers, flag word, mip offset, estimated memory use), names types
 * and formats, classifies formats and draws the texture as a screen quad.
 * A back end derives from it and implements storage, upload, read-back and
 * sampler state; each of its create operations starts with clear().
 *
 * clear() deletes the GPU object and resets the description; destroy() only
 * forgets the GPU object after the context took it away, the description
 * stays; deleting the texture frees both.
 */

#ifndef __VELMORA_TEXTURE_H__
#define __VELMORA_TEXTURE_H__

#include "base/Base.h"

class Image;

/* Texture types, the codes of the image types.
 */
enum {
	TEXTURE_2D = 0,
	TEXTURE_3D,
	TEXTURE_CUBE,
	TEXTURE_2D_ARRAY,
	TEXTURE_NUM_TYPES,
};

/* Texture formats. 0 to 19 are the image formats of the same code; the image's
 * block formats move up by one behind RG11B10F; depth formats exist only here.
 */
enum TextureFormat {
	TEXTURE_FORMAT_R8 = 0,
	TEXTURE_FORMAT_RG8,
	TEXTURE_FORMAT_RGB8,
	TEXTURE_FORMAT_RGBA8,
	TEXTURE_FORMAT_R16,
	TEXTURE_FORMAT_RG16,
	TEXTURE_FORMAT_RGB16,
	TEXTURE_FORMAT_RGBA16,
	TEXTURE_FORMAT_R16F,
	TEXTURE_FORMAT_RG16F,
	TEXTURE_FORMAT_RGB16F,
	TEXTURE_FORMAT_RGBA16F,
	TEXTURE_FORMAT_R32F,
	TEXTURE_FORMAT_RG32F,
	TEXTURE_FORMAT_RGB32F,
	TEXTURE_FORMAT_RGBA32F,
	TEXTURE_FORMAT_R5G6B5,
	TEXTURE_FORMAT_RGBA4,
	TEXTURE_FORMAT_RGB5A1,
	TEXTURE_FORMAT_RGB10A2,
	TEXTURE_FORMAT_RG11B10F,
	TEXTURE_FORMAT_DXT1,
	TEXTURE_FORMAT_DXT3,
	TEXTURE_FORMAT_DXT5,
	TEXTURE_FORMAT_ATI1,
	TEXTURE_FORMAT_ATI2,
	TEXTURE_FORMAT_D16,
	TEXTURE_FORMAT_D24,
	TEXTURE_FORMAT_D24S8,
	TEXTURE_FORMAT_D32F,
	TEXTURE_FORMAT_D32FS8,
	TEXTURE_NUM_FORMATS,
};

/* The flag word of every create and load operation, kept by the texture.
 */
enum TextureFlags {
	TEXTURE_SRGB = 0x1,						// colour data in the sRGB space
	TEXTURE_SIGNED = 0x2,					// 8- and 16-bit data is signed (with TEXTURE_DEVICE_SNORM)
	TEXTURE_DEVICE_DXT = 0x4,				// DXT1/3/5 sampled directly, else decompressed first
	TEXTURE_CLAMP_S = 0x10,					// clamp to the edge, else repeat
	TEXTURE_CLAMP_T = 0x20,
	TEXTURE_CLAMP_R = 0x40,
	TEXTURE_CLAMP = 0x70,
	TEXTURE_BORDER_S = 0x80,				// clamp to the border when the edge bit is clear
	TEXTURE_BORDER_T = 0x100,
	TEXTURE_BORDER_R = 0x200,
	TEXTURE_BORDER = 0x380,
	TEXTURE_BORDER_ONE = 0x400,				// opaque white border, else transparent black
	TEXTURE_FILTER_POINT = 0x800,
	TEXTURE_FILTER_LINEAR = 0x1000,
	TEXTURE_FILTER_BILINEAR = 0x2000,
	TEXTURE_FILTER_TRILINEAR = 0x4000,
	TEXTURE_FILTER_MASK = 0x7800,
	TEXTURE_ANISOTROPY_1 = 0x8000,
	TEXTURE_ANISOTROPY_2 = 0x10000,
	TEXTURE_ANISOTROPY_4 = 0x20000,
	TEXTURE_ANISOTROPY_8 = 0x40000,
	TEXTURE_ANISOTROPY_16 = 0x80000,
	TEXTURE_ANISOTROPY_MASK = 0xf8000,
	TEXTURE_MULTISAMPLE_2 = 0x100000,		// multisample storage, no sampler state
	TEXTURE_MULTISAMPLE_4 = 0x200000,
	TEXTURE_MULTISAMPLE_8 = 0x400000,
	TEXTURE_MULTISAMPLE_MASK = 0x700000,
	TEXTURE_DEPTH_COMPARE = 0x800000,		// lookups compare against the stored depth
	TEXTURE_ARRAY = 0x1000000,				// 3D and Cube images become 2D arrays
	TEXTURE_DEVICE_RG = 0x2000000,			// R and RG stored as such, else luminance (alpha)
	TEXTURE_DEVICE_SNORM = 0x4000000,		// signed normalised formats available
	TEXTURE_DEVICE_ATI = 0x8000000,			// ATI1/2 sampled directly, else decompressed first
	TEXTURE_DEVICE_MASK = 0xe000004,
};

/*
 */
class Texture {
	public:
		Texture();
		virtual ~Texture();
		
		// back end operations; each create starts with clear() and returns 1 or 0
		virtual int create(Image &image,int flags) = 0;
		virtual int create2D(int width,int height,int format,int flags) = 0;
		virtual int create3D(int width,int height,int depth,int format,int flags) = 0;
		virtual int createCube(int width,int height,int format,int flags) = 0;
		virtual int create2DArray(int width,int height,int layers,int format,int flags) = 0;
		// a file that cannot be loaded gives a 2x2 transparent black texture
		virtual int load(const char *name,int flags) = 0;
		virtual int setImage(Image &image) = 0;
		virtual int getImage(Image &image) = 0;
		virtual void clear() = 0;
		virtual void destroy() = 0;
		
		// names; an unknown code is named "Unknown"
		virtual const char *getTypeName() const;
		virtual const char *getFormatName() const;
		static const char *getTypeName(int type);
		static const char *getFormatName(int format);
		
		// format classes of the current format
		virtual int isRawFormat() const;
		virtual int isUCharFormat() const;
		virtual int isUShortFormat() const;
		virtual int isHalfFormat() const;
		virtual int isFloatFormat() const;
		virtual int isCombinedFormat() const;
		virtual int isCompressedFormat() const;
		virtual int isColorFormat() const;
		virtual int isDepthFormat() const;
		
		// sampler state
		virtual void setFlags(int flags) = 0;
		virtual void setMipOffset(int offset) = 0;
		
		// copies from the current frame buffer; a width or height below 0 means the texture's
		virtual int copy2D(int x_offset,int y_offset,int x,int y,int width,int height) = 0;
		virtual int copyCube(int face,int x_offset,int y_offset,int x,int y,int width,int height) = 0;
		
		// draws through Ffp; the caller has bound the texture and set the transform
		virtual void render2D(float x0,float y0,float x1,float y1);
		virtual void render2DScreen(float x0,float y0,float x1,float y1);
		virtual void renderCube(int face,float x0,float y0,float x1,float y1);
		virtual void render2DArray(float layer,float x0,float y0,float x1,float y1);
		
		virtual int isRenderFlipped() const = 0;
		
		// description
		int getType() const { return type; }
		int getFormat() const { return format; }
		int getFlags() const { return flags; }
		int getMipOffset() const { return mip_offset; }
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		int getDepth() const { return depth; }
		int getNumMipmaps() const { return num_mipmaps; }
		int getNumLayers() const { return num_layers; }
		int getMemoryUsage() const { return memory_usage; }
		// 2, 4 or 8 by the first multisample bit set, else 0
		int getMultisample() const { return getMultisample(flags); }
		static int getMultisample(int flags);
		
		// texture codes of image types and formats; -1 for codes outside the tables
		static int getImageType(int image_type);
		static int getImageFormat(int image_format);
		
		// estimated bytes of a description; saturates at the largest int
		static int getMemoryUsage(int type,int format,int flags,int width,int height,int depth,int mipmaps,int layers);
		
	protected:
		
		// computes, stores and returns the estimate of the current description
		virtual int get_memory_usage();
		
		// the description of a new texture: 2D RGBA8 1x1x1, one level and layer
		void clear_description();
		
		int type;				// TEXTURE_* type
		int format;				// TextureFormat code
		int flags;				// TextureFlags word
		int mip_offset;			// first sampled level
		int width;				// size of level 0
		int height;
		int depth;
		int num_mipmaps;
		int num_layers;			// 6 for Cube, slices for 2D_Array
		int memory_usage;		// bytes, as last computed
		
	private:
		Texture(const Texture&) = delete;
		Texture &operator=(const Texture&) = delete;
};

#endif /* __VELMORA_TEXTURE_H__ */
