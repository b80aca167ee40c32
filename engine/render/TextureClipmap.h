/* TextureClipmap: the abstract clip-map texture.
 *
 * A virtual texture far larger than the GPU holds. Its mip pyramid lives on
 * disk as 256x256 tiles in side files ("name0000", "name0001", ... with 1024
 * tiles each); every level larger than the clip size keeps only a clip x clip
 * window around the camera on the GPU, updated toroidally in 16x16 blocks.
 * The small levels (clip size down to 1x1) form one mip-mapped image kept in
 * memory and in the main file.
 *
 * The base does all tile bookkeeping, streaming, editing and file handling; a
 * back end only makes the level textures and copies blocks into them.
 *
 * The implementation is split by concern:
 *   TextureClipmap.cpp        levels, tiles, files, creation, flags
 *   TextureClipmapStream.cpp  window streaming, editing, (de)compression
 */

#ifndef __VELMORA_TEXTURE_CLIPMAP_H__
#define __VELMORA_TEXTURE_CLIPMAP_H__

#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec2.h"
#include "math/Vec4.h"

class File;
class Image;
class Texture;

/* Clip-map formats; 0 to 3 are raw, 4 to 8 compressed.
 */
enum TextureClipmapFormat {
	TEXTURE_CLIPMAP_FORMAT_R8 = 0,
	TEXTURE_CLIPMAP_FORMAT_RG8,
	TEXTURE_CLIPMAP_FORMAT_RGB8,
	TEXTURE_CLIPMAP_FORMAT_RGBA8,
	TEXTURE_CLIPMAP_FORMAT_DXT1,
	TEXTURE_CLIPMAP_FORMAT_DXT3,
	TEXTURE_CLIPMAP_FORMAT_DXT5,
	TEXTURE_CLIPMAP_FORMAT_ATI1,
	TEXTURE_CLIPMAP_FORMAT_ATI2,
	TEXTURE_CLIPMAP_NUM_FORMATS,
};

/* The clip-map's flag word.
 */
enum TextureClipmapFlags {
	TEXTURE_CLIPMAP_SRGB = 0x1,
	TEXTURE_CLIPMAP_DXT = 0x2,					// DXT1/3/5 images stay compressed
	TEXTURE_CLIPMAP_ATI = 0x4,					// ATI1/2 images stay compressed
	TEXTURE_CLIPMAP_FILTER_POINT = 0x8,			// also: mip levels built with the point filter
	TEXTURE_CLIPMAP_FILTER_LINEAR = 0x10,
	TEXTURE_CLIPMAP_FILTER_BILINEAR = 0x20,
	TEXTURE_CLIPMAP_FILTER_TRILINEAR = 0x40,
	TEXTURE_CLIPMAP_ANISOTROPY_1 = 0x80,
	TEXTURE_CLIPMAP_ANISOTROPY_2 = 0x100,
	TEXTURE_CLIPMAP_ANISOTROPY_4 = 0x200,
	TEXTURE_CLIPMAP_ANISOTROPY_8 = 0x400,
	TEXTURE_CLIPMAP_ANISOTROPY_16 = 0x800,
	TEXTURE_CLIPMAP_DEVICE_ARRAY = 0x1000,		// level textures may be one 2D array
	TEXTURE_CLIPMAP_DEVICE_RG = 0x2000,			// one- and two-channel formats exist
	TEXTURE_CLIPMAP_DEVICE_SNORM = 0x4000,		// signed normalised formats exist
	TEXTURE_CLIPMAP_DEVICE_ATI = 0x8000,		// the device samples ATI1 and ATI2
};

/*
 */
class TextureClipmap {
	public:
		
		enum {
			TILE_SIZE = 256,				// texels per tile side
			BLOCK_SIZE = 16,				// texels per upload block side
			FILE_TILES = 1024,				// tiles per side file
			UNUSED_FRAMES = 64,				// idle frames before a clean tile leaves memory
			MIN_SIZE = 256,					// smallest clip and texture size
			MAX_SIZE = 1 << 17,				// largest texture side: bounds the tile records
		};
		
		// one 256x256 tile
		struct Tile {
			int file;						// side file index, -1 for the last level
			int slot;						// slot in the side file, -1 for the last level
			Image *image;					// owned; null while not in memory
			int modified;					// the image differs from the side file
			int uploaded;					// the tile's blocks in the level texture are current
			int last_used;					// frame of the last use, -1 never
		};
		
		// one level, finest first; the last one is untiled
		struct Mipmap {
			int width;
			int height;
			int tiles_x;					// 0 for the last level
			int tiles_y;
			int num_tiles;
			Tile *tiles;					// row by row; the last level has one
			vec4 texcoord;					// scale x, scale y, offset x, offset y
			vec2 texoffset;
			int origin[2];					// window origin in blocks
			int window[4];					// first column, first row, end column, end row (blocks)
		};
		
		TextureClipmap();
		virtual ~TextureClipmap();
		
		virtual void clear();
		
		// advances the frame counter and drops idle tiles; 0 when not loaded
		virtual int update();
		
		// the rendering context went away: windows emptied, textures made again
		virtual void destroy();
		
		virtual int getMemoryUsage() const;
		
		virtual void bind(int unit) const;
		virtual void unbind(int unit) const;
		
		// description
		int isLoaded() const { return (mipmaps.size() != 0); }
		int getFormat() const { return format; }
		const char *getFormatName() const { return getFormatName(format); }
		static const char *getFormatName(int format);
		int isRawFormat() const { return (format >= TEXTURE_CLIPMAP_FORMAT_R8 && format <= TEXTURE_CLIPMAP_FORMAT_RGBA8); }
		int isCompressedFormat() const { return (format >= TEXTURE_CLIPMAP_FORMAT_DXT1 && format <= TEXTURE_CLIPMAP_FORMAT_ATI2); }
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		int getClip() const { return clip; }
		int getFlags() const { return flags; }
		const vec4 &getColor() const { return color; }
		
		// levels and their textures
		int getNumTextures() const { return mipmaps.size(); }
		Texture *getTexture(int level) const;
		vec4 getTexCoord(int level) const;
		vec2 getTexOffset(int level) const;
		
		// read-only views of the bookkeeping
		const Mipmap *getMipmap(int level) const;
		int getNumFiles() const { return files.size(); }
		int getFrame() const { return frame; }
		
		// creation and files; 1 on success, 0 (and empty) on failure
		int create(Image &image,int clip,int flags);
		int create(int width,int height,int clip,int format,int flags);
		int load(const char *name,int flags);
		int save(const char *name);
		
		// moves every level's window to the camera's texture coordinate
		int setTexCoord(const vec2 &texcoord);
		
		// editing of level 0 and what depends on it
		int getImage(int x,int y,int width,int height,Image &image);
		int setImage(int x,int y,Image &image);
		vec4 getColor(int x,int y);
		int setColor(int x,int y,const vec4 &color);
		int setColor(const vec4 &color);
		
		int setFlags(int flags);
		
		int compress();
		int decompress();
		
	protected:
		
		// back end operations; the base versions do nothing
		virtual void create_textures();
		virtual Texture *get_texture(int level) const;
		virtual void copy_texture(int level,Image &image) const;
		virtual void copy_texture(int level,int x,int y,Image &image) const;
		virtual void set_flags(int level_flags,int last_flags) const;
		
		// the image format of the clip-map format
		int get_image_format() const { return get_image_format(format); }
		static int get_image_format(int format);
		
		// the image kept for the last level, null when not loaded
		Image *get_last_image() const;
		
		int format;					// TextureClipmapFormat
		int flags;					// TextureClipmapFlags
		int width;					// size of level 0
		int height;
		int clip;
		int frame;
		vec4 color;					// fill colour
		
		Vector<Mipmap*> mipmaps;
		Vector<File*> files;
		
	private:
		
		TextureClipmap(const TextureClipmap&) = delete;
		TextureClipmap &operator=(const TextureClipmap&) = delete;
		
		int create_mipmaps(int width,int height,int clip);
		void clear_window(Mipmap *mipmap);
		
		int get_tile_size() const;
		int load_tile(Tile &tile);
		// into the given file, or the tile's own side file
		int save_tile(Tile &tile,File *into = nullptr);
		void fill_color(Image &image) const;
		void get_color_bytes(const vec4 &c,unsigned char *bytes) const;
		
		// side files
		StringStack get_file_name(const char *name,int index) const;
		int open_files(const char *name);
		int save_file(const char *name,int index);
		void keep_tiles(int first,int end);
		
		int convert(int to_format,int do_compress);
		int convert_twin(const char *name,int do_compress);
		
		void send_block(int level,const Mipmap *mipmap,int bx,int by,int x,int y,Image &block) const;
		
		// copies a rectangle between levels of two 2D images of one format, clipped
		// to both; compressed images are addressed by whole 4x4 blocks
		static void copy_rect(Image &dst,int dst_level,int dx,int dy,const Image &src,int src_level,int sx,int sy,int w,int h);
		
		Vector<Tile*> all_tiles;	// tile number -> tile of a tiled level
		String files_name;			// the main file name the side files were opened under
};

#endif /* __VELMORA_TEXTURE_CLIPMAP_H__ */
