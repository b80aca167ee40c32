/* TextureClipmap: levels, tiles, side files, creation, loading, saving, flags.
 *
 * Sections:
 *   construction, clear, destroy, back end defaults
 *   description and level access
 *   level structure
 *   tiles in memory
 *   loading and saving
 *   creation
 *   texture flags
 */

#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "image/Image.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
TextureClipmap::TextureClipmap() : format(0), flags(0), width(0), height(0), clip(0), frame(0), color(0.0f,0.0f,0.0f,1.0f) {
	
}

TextureClipmap::~TextureClipmap() {
	TextureClipmap::clear();
}

/*
 */
void TextureClipmap::clear() {
	for(int i = 0; i < mipmaps.size(); i++) {
		Mipmap *mipmap = mipmaps[i];
		for(int j = 0; j < mipmap->num_tiles; j++) {
			delete mipmap->tiles[j].image;
		}
		delete [] mipmap->tiles;
		delete mipmap;
	}
	mipmaps.destroy();
	all_tiles.destroy();
	for(int i = 0; i < files.size(); i++) {
		files[i]->close();
		delete files[i];
	}
	files.destroy();
	files_name.destroy();
	format = 0;
	flags = 0;
	width = 0;
	height = 0;
	clip = 0;
	frame = 0;
}

/*
 */
int TextureClipmap::update() {
	if(isLoaded() == 0) return 0;
	frame++;
	for(int i = 0; i < mipmaps.size() - 1; i++) {
		Mipmap *mipmap = mipmaps[i];
		for(int j = 0; j < mipmap->num_tiles; j++) {
			Tile &tile = mipmap->tiles[j];
			if(tile.image == nullptr || tile.modified) continue;
			if(frame - tile.last_used > UNUSED_FRAMES) {
				delete tile.image;
				tile.image = nullptr;
			}
		}
	}
	return 1;
}

/*
 */
void TextureClipmap::destroy() {
	if(isLoaded() == 0) return;
	for(int i = 0; i < mipmaps.size(); i++) {
		clear_window(mipmaps[i]);
	}
	create_textures();
	setFlags(flags);
}

/* The back end's defaults: no textures.
 */
int TextureClipmap::getMemoryUsage() const {
	return 0;
}

void TextureClipmap::bind(int unit) const {
	
}

void TextureClipmap::unbind(int unit) const {
	
}

void TextureClipmap::create_textures() {
	
}

Texture *TextureClipmap::get_texture(int level) const {
	return nullptr;
}

void TextureClipmap::copy_texture(int level,Image &image) const {
	
}

void TextureClipmap::copy_texture(int level,int x,int y,Image &image) const {
	
}

void TextureClipmap::set_flags(int level_flags,int last_flags) const {
	
}

/******************************************************************************\
*
* Description
*
\******************************************************************************/

/*
 */
const char *TextureClipmap::getFormatName(int format) {
	static const char *names[] = { "R8", "RG8", "RGB8", "RGBA8", "DXT1", "DXT3", "DXT5", "ATI1", "ATI2" };
	if(format < 0 || format >= TEXTURE_CLIPMAP_NUM_FORMATS) return "Unknown";
	return names[format];
}

int TextureClipmap::get_image_format(int format) {
	if(format >= TEXTURE_CLIPMAP_FORMAT_R8 && format <= TEXTURE_CLIPMAP_FORMAT_RGBA8) return format;
	if(format >= TEXTURE_CLIPMAP_FORMAT_DXT1 && format <= TEXTURE_CLIPMAP_FORMAT_ATI2) return format - TEXTURE_CLIPMAP_FORMAT_DXT1 + IMAGE_FORMAT_DXT1;
	return -1;
}

/*
 */
Texture *TextureClipmap::getTexture(int level) const {
	return get_texture(level);
}

vec4 TextureClipmap::getTexCoord(int level) const {
	if(level < 0 || level >= mipmaps.size()) return vec4(0.0f,0.0f,0.0f,0.0f);
	return mipmaps[level]->texcoord;
}

vec2 TextureClipmap::getTexOffset(int level) const {
	if(level < 0 || level >= mipmaps.size()) return vec2(0.0f,0.0f);
	return mipmaps[level]->texoffset;
}

const TextureClipmap::Mipmap *TextureClipmap::getMipmap(int level) const {
	if(level < 0 || level >= mipmaps.size()) return nullptr;
	return mipmaps[level];
}

Image *TextureClipmap::get_last_image() const {
	if(isLoaded() == 0) return nullptr;
	return mipmaps[mipmaps.size() - 1]->tiles[0].image;
}

/******************************************************************************\
*
* Level structure
*
\******************************************************************************/

/*
 */
static int is_power_of_two(int value) {
	return (value > 0 && (value & (value - 1)) == 0);
}

void TextureClipmap::clear_window(Mipmap *mipmap) {
	mipmap->texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
	mipmap->texoffset = vec2(0.0f,0.0f);
	mipmap->origin[0] = 0;
	mipmap->origin[1] = 0;
	mipmap->window[0] = 1000000;
	mipmap->window[1] = 1000000;
	mipmap->window[2] = -1000000;
	mipmap->window[3] = -1000000;
}

/*
 */
int TextureClipmap::create_mipmaps(int w,int h,int c) {
	if(c < MIN_SIZE) {
		Log::error("TextureClipmap::create_mipmaps(): bad clip size %d minimum size is %d\n",c,(int)MIN_SIZE);
		return 0;
	}
	if(w < MIN_SIZE || h < MIN_SIZE) {
		Log::error("TextureClipmap::create_mipmaps(): bad texture size %dx%d minimum size is %d\n",w,h,(int)MIN_SIZE);
		return 0;
	}
	if(is_power_of_two(c) == 0) {
		Log::error("TextureClipmap::create_mipmaps(): bad clip size %d is not power of two\n",c);
		return 0;
	}
	if(is_power_of_two(w) == 0 || is_power_of_two(h) == 0) {
		Log::error("TextureClipmap::create_mipmaps(): bad texture size %dx%d is not power of two\n",w,h);
		return 0;
	}
	// sizes come from files too: the bound keeps the tile records and side files finite
	if(w > MAX_SIZE || h > MAX_SIZE) {
		Log::error("TextureClipmap::create_mipmaps(): bad texture size %dx%d maximum size is %d\n",w,h,(int)MAX_SIZE);
		return 0;
	}
	if(w < c || h < c) {
		Log::error("TextureClipmap::create_mipmaps(): bad clip size %d for %dx%d texture\n",c,w,h);
		return 0;
	}
	
	int number = 0;
	for(;;) {
		int tiled = (c < w && c < h);
		Mipmap *mipmap = new Mipmap();
		mipmap->width = w;
		mipmap->height = h;
		mipmap->tiles_x = tiled ? w / TILE_SIZE : 0;
		mipmap->tiles_y = tiled ? h / TILE_SIZE : 0;
		mipmap->num_tiles = tiled ? mipmap->tiles_x * mipmap->tiles_y : 1;
		mipmap->tiles = new Tile[mipmap->num_tiles];
		for(int i = 0; i < mipmap->num_tiles; i++) {
			Tile &tile = mipmap->tiles[i];
			tile.file = tiled ? number / FILE_TILES : -1;
			tile.slot = tiled ? number % FILE_TILES : -1;
			tile.image = nullptr;
			tile.modified = 0;
			tile.uploaded = 1;
			tile.last_used = -1;
			if(tiled) {
				all_tiles.append(&tile);
				number++;
			}
		}
		clear_window(mipmap);
		mipmaps.append(mipmap);
		if(tiled == 0) break;
		w >>= 1;
		h >>= 1;
	}
	
	if(number > 0) {
		int num_files = number / FILE_TILES + 1;
		for(int i = 0; i < num_files; i++) {
			files.append(new File());
		}
	}
	return 1;
}

/******************************************************************************\
*
* Tiles in memory
*
\******************************************************************************/

/*
 */
int TextureClipmap::get_tile_size() const {
	int image_format = get_image_format();
	int size = Image::getPixelSize(image_format);
	if(Image::isCompressedFormat(image_format)) return size * (TILE_SIZE / 4) * (TILE_SIZE / 4);
	return size * TILE_SIZE * TILE_SIZE;
}

/* Colour components as bytes: scaled by 255, truncated, clamped.
 */
void TextureClipmap::get_color_bytes(const vec4 &c,unsigned char *bytes) const {
	for(int i = 0; i < 4; i++) {
		float v = c[i] * 255.0f;
		// written so that NaN gives 0
		if(!(v > 0.0f)) bytes[i] = 0;
		else if(v >= 255.0f) bytes[i] = 255;
		else bytes[i] = (unsigned char)(int)v;
	}
}

void TextureClipmap::fill_color(Image &image) const {
	if(image.isLoaded() == 0 || Image::isCompressedFormat(image.getFormat())) return;
	int channels = image.getPixelSize();
	unsigned char bytes[4];
	get_color_bytes(color,bytes);
	unsigned char *data = image.getPixels();
	size_t count = image.getSize() / (size_t)channels;
	for(size_t i = 0; i < count; i++) {
		for(int j = 0; j < channels; j++) {
			*data++ = bytes[j];
		}
	}
}

/*
 */
int TextureClipmap::load_tile(Tile &tile) {
	tile.last_used = frame;
	if(tile.image) return 1;
	Image *image = new Image();
	if(image->create2D(TILE_SIZE,TILE_SIZE,get_image_format(),1) == 0) {
		delete image;
		return 0;
	}
	tile.image = image;
	File *file = (tile.file >= 0 && tile.file < files.size()) ? files[tile.file] : nullptr;
	// a modified tile without an image was refilled with the fill colour
	if(tile.modified || file == nullptr || file->isOpened() == 0) {
		fill_color(*image);
		return 1;
	}
	int size = get_tile_size();
	if(tile.slot < 0 || tile.slot >= FILE_TILES || file->seekSet(tile.slot * size) == 0 || file->read(image->getPixels(),1,(unsigned int)size) != size) {
		Log::error("TextureClipmap::load_tile(): can't read tile from \"%s\" file\n",file->getName());
		return 0;
	}
	return 1;
}

int TextureClipmap::save_tile(Tile &tile,File *into) {
	File *file = (tile.file >= 0 && tile.file < files.size()) ? files[tile.file] : nullptr;
	if(file && into) file = into;
	if(file == nullptr || file->isOpened() == 0 || tile.image == nullptr) return 0;
	int size = get_tile_size();
	if(tile.slot < 0 || tile.slot >= FILE_TILES || file->seekSet(tile.slot * size) == 0 || file->write(tile.image->getPixels(),1,(unsigned int)size) != size) {
		Log::error("TextureClipmap::save_tile(): can't write tile into \"%s\" file\n",file->getName());
		return 0;
	}
	tile.modified = 0;
	return 1;
}

/******************************************************************************\
*
* Loading and saving
*
\******************************************************************************/

/*
 */
StringStack TextureClipmap::get_file_name(const char *name,int index) const {
	static const char digits[] = "0123456789abcdef";
	StringStack ret = name;
	for(int shift = 12; shift >= 0; shift -= 4) {
		ret += digits[(index >> shift) & 0xf];
	}
	return ret;
}

/* Opens every side file for reading; a missing one is logged and its tiles
 * show the fill colour.
 */
int TextureClipmap::open_files(const char *name) {
	files_name = name;
	for(int i = 0; i < files.size(); i++) {
		if(files[i]->open(get_file_name(name,i).get(),"rb") == 0) {
			Log::error("TextureClipmap::load(): can't open \"%s%04x\" file\n",name,i);
		}
	}
	return 1;
}

/*
 */
int TextureClipmap::load(const char *name,int f) {
	clear();
	flags = f;
	if(name == nullptr) name = "";
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("TextureClipmap::load(): can't open \"%s\" file\n",name);
		clear();
		return 0;
	}
	
	int magic = 0;
	if(file.read(&magic,sizeof(int),1) != 1 || magic != 0x30307463) {
		Log::error("TextureClipmap::load(): wrong magic 0x%04x in \"%s\" file\n",magic,name);
		file.close();
		clear();
		return 0;
	}
	
	int header[4];
	float c[4];
	if(file.read(header,sizeof(int),4) != 4 || file.read(c,sizeof(float),4) != 4) {
		Log::error("TextureClipmap::load(): can't read header from \"%s\" file\n",name);
		file.close();
		clear();
		return 0;
	}
	if(header[0] < 0 || header[0] >= TEXTURE_CLIPMAP_NUM_FORMATS) {
		Log::error("TextureClipmap::load(): unknown format %d in \"%s\" file\n",header[0],name);
		file.close();
		clear();
		return 0;
	}
	if(create_mipmaps(header[1],header[2],header[3]) == 0) {
		file.close();
		clear();
		return 0;
	}
	format = header[0];
	width = header[1];
	height = header[2];
	clip = header[3];
	color = vec4(c[0],c[1],c[2],c[3]);
	
	// the last level: its mip count and pixels, checked against what the file holds
	Mipmap *last = mipmaps[mipmaps.size() - 1];
	int max_mipmaps = 1;
	for(int w = last->width, h = last->height; w > 1 || h > 1; w >>= 1, h >>= 1) max_mipmaps++;
	int num_mipmaps = 0;
	if(file.read(&num_mipmaps,sizeof(int),1) != 1 || num_mipmaps < 1 || num_mipmaps > max_mipmaps) {
		Log::error("TextureClipmap::load(): bad mipmap count %d in \"%s\" file\n",num_mipmaps,name);
		file.close();
		clear();
		return 0;
	}
	// the pixels must be in the file before anything is allocated for them
	long long size = 0;
	int image_format = get_image_format();
	for(int i = 0, w = last->width, h = last->height; i < num_mipmaps; i++, w = (w > 1) ? w >> 1 : 1, h = (h > 1) ? h >> 1 : 1) {
		if(Image::isCompressedFormat(image_format)) size += (long long)((w + 3) / 4) * ((h + 3) / 4) * Image::getPixelSize(image_format);
		else size += (long long)w * h * Image::getPixelSize(image_format);
	}
	long long remaining = (long long)file.getSize() - file.tell();
	Image *image = nullptr;
	if(size <= remaining) {
		image = new Image();
		last->tiles[0].image = image;
		if(image->create2D(last->width,last->height,image_format,num_mipmaps,0) == 0 || (long long)image->getSize() != size) image = nullptr;
	}
	if(image == nullptr || file.read(image->getPixels(),1,(unsigned int)size) != (int)size) {
		Log::error("TextureClipmap::load(): can't read last mipmap from \"%s\" file\n",name);
		file.close();
		clear();
		return 0;
	}
	last->tiles[0].modified = 1;
	file.close();
	
	open_files(name);
	
	create_textures();
	setFlags(f);
	return 1;
}

/* Tiles whose side file is gone stay in memory as modified: they are the
 * only copy until the next save.
 */
void TextureClipmap::keep_tiles(int first,int end) {
	for(int i = first; i < end; i++) {
		if(all_tiles[i]->image) all_tiles[i]->modified = 1;
	}
}

/* Rewrites one side file under the given main file name: every tile it holds
 * is brought into memory first, so the old file may be the new one.
 */
int TextureClipmap::save_file(const char *name,int index) {
	int first = index * FILE_TILES;
	int end = first + FILE_TILES;
	if(end > all_tiles.size()) end = all_tiles.size();
	
	File *file = files[index];
	int rewrite = (file->isOpened() == 0 || strcmp(files_name.get(),name) != 0);
	for(int i = first; i < end && rewrite == 0; i++) {
		if(all_tiles[i]->modified) rewrite = 1;
	}
	if(rewrite == 0) return 1;
	
	int ret = 1;
	for(int i = first; i < end; i++) {
		if(load_tile(*all_tiles[i]) == 0 && all_tiles[i]->image == nullptr) ret = 0;
	}
	file->close();
	
	// the previous side file stays under its name until the new one is whole
	FileSave side;
	if(side.open(get_file_name(name,index).get()) == 0) {
		Log::error("TextureClipmap::save(): can't create \"%s%04x\" file\n",name,index);
		keep_tiles(first,end);
		return 0;
	}
	for(int i = first; i < end; i++) {
		if(save_tile(*all_tiles[i],&side) == 0) ret = 0;
	}
	if(side.commit() == 0) {
		Log::error("TextureClipmap::save(): can't write \"%s%04x\" file\n",name,index);
		keep_tiles(first,end);
		return 0;
	}
	
	if(file->open(get_file_name(name,index).get(),"rb") == 0) {
		Log::error("TextureClipmap::save(): can't open \"%s%04x\" file\n",name,index);
		keep_tiles(first,end);
		return 0;
	}
	
	// clean tiles of this file leave memory now, so a large save stays bounded
	for(int i = first; i < end; i++) {
		Tile &tile = *all_tiles[i];
		if(tile.modified == 0 && file->isOpened()) {
			delete tile.image;
			tile.image = nullptr;
		}
	}
	return ret;
}

/*
 */
int TextureClipmap::save(const char *name) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::save(): texture is not loaded\n");
		return 0;
	}
	if(name == nullptr) name = "";
	
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("TextureClipmap::save(): can't create \"%s\" file\n",name);
		return 0;
	}
	const Image *image = get_last_image();
	int header[5] = { 0x30307463, format, width, height, clip };
	float c[4] = { color.x, color.y, color.z, color.w };
	int num_mipmaps = image->getNumMipmaps();
	if(file.write(header,sizeof(int),5) != 5 || file.write(c,sizeof(float),4) != 4 || file.write(&num_mipmaps,sizeof(int),1) != 1 ||
		file.write(image->getPixels(),1,(unsigned int)image->getSize()) != (int)image->getSize() || file.commit() == 0) {
		Log::error("TextureClipmap::save(): can't write last mipmap into \"%s\" file\n",name);
		return 0;
	}
	
	// side files that failed are reported, the others are still written
	int ret = 1;
	for(int i = 0; i < files.size(); i++) {
		if(save_file(name,i) == 0) ret = 0;
	}
	files_name = name;
	
	for(int i = 0; i < all_tiles.size(); i++) {
		Tile &tile = *all_tiles[i];
		if(tile.modified == 0 && tile.image) {
			File *f = files[tile.file];
			if(f->isOpened() == 0) continue;
			delete tile.image;
			tile.image = nullptr;
		}
	}
	return ret;
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/*
 */
static int image_to_clipmap_format(int image_format) {
	switch(image_format) {
		case IMAGE_FORMAT_R8: return TEXTURE_CLIPMAP_FORMAT_R8;
		case IMAGE_FORMAT_RG8: return TEXTURE_CLIPMAP_FORMAT_RG8;
		case IMAGE_FORMAT_RGB8: return TEXTURE_CLIPMAP_FORMAT_RGB8;
		case IMAGE_FORMAT_RGBA8: return TEXTURE_CLIPMAP_FORMAT_RGBA8;
		case IMAGE_FORMAT_DXT1: return TEXTURE_CLIPMAP_FORMAT_DXT1;
		case IMAGE_FORMAT_DXT3: return TEXTURE_CLIPMAP_FORMAT_DXT3;
		case IMAGE_FORMAT_DXT5: return TEXTURE_CLIPMAP_FORMAT_DXT5;
		case IMAGE_FORMAT_ATI1: return TEXTURE_CLIPMAP_FORMAT_ATI1;
		case IMAGE_FORMAT_ATI2: return TEXTURE_CLIPMAP_FORMAT_ATI2;
	}
	return -1;
}

/*
 */
void TextureClipmap::copy_rect(Image &dst,int dst_level,int dx,int dy,const Image &src,int src_level,int sx,int sy,int w,int h) {
	int compressed = dst.isCompressedFormat();
	long long dw = dst.getWidth(dst_level);
	long long dh = dst.getHeight(dst_level);
	long long sw = src.getWidth(src_level);
	long long sh = src.getHeight(src_level);
	long long x0 = dx, y0 = dy, x1 = (long long)sx, y1 = (long long)sy;
	long long cw = w, ch = h;
	// clip against the source, then the destination
	if(x1 < 0) { x0 -= x1; cw += x1; x1 = 0; }
	if(y1 < 0) { y0 -= y1; ch += y1; y1 = 0; }
	if(x0 < 0) { x1 -= x0; cw += x0; x0 = 0; }
	if(y0 < 0) { y1 -= y0; ch += y0; y0 = 0; }
	if(cw > sw - x1) cw = sw - x1;
	if(ch > sh - y1) ch = sh - y1;
	if(cw > dw - x0) cw = dw - x0;
	if(ch > dh - y0) ch = dh - y0;
	if(cw <= 0 || ch <= 0) return;
	const unsigned char *s = src.getPixels2D(src_level);
	unsigned char *d = dst.getPixels2D(dst_level);
	if(s == nullptr || d == nullptr) return;
	size_t sstride = src.getStride(src_level);
	size_t dstride = dst.getStride(dst_level);
	size_t unit = (size_t)dst.getPixelSize();
	if(compressed) {
		x0 >>= 2; y0 >>= 2; x1 >>= 2; y1 >>= 2;
		cw = (cw + 3) >> 2;
		ch = (ch + 3) >> 2;
	}
	for(long long y = 0; y < ch; y++) {
		memcpy(d + dstride * (size_t)(y0 + y) + unit * (size_t)x0,s + sstride * (size_t)(y1 + y) + unit * (size_t)x1,unit * (size_t)cw);
	}
}

/*
 */
int TextureClipmap::create(Image &source,int c,int f) {
	clear();
	flags = f;
	if(source.isLoaded() == 0) {
		Log::error("TextureClipmap::create(): image is not loaded\n");
		clear();
		return 0;
	}
	if(source.getType() != IMAGE_2D) {
		Log::error("TextureClipmap::create(): bad image type %s\n",source.getTypeName());
		clear();
		return 0;
	}
	
	// the caller's image stays as it was
	Image image(source);
	int image_format = image.getFormat();
	int decompress = 0;
	if(image_format == IMAGE_FORMAT_DXT1 || image_format == IMAGE_FORMAT_DXT3 || image_format == IMAGE_FORMAT_DXT5) decompress = ((f & TEXTURE_CLIPMAP_DXT) == 0);
	if(image_format == IMAGE_FORMAT_ATI1 || image_format == IMAGE_FORMAT_ATI2) decompress = ((f & TEXTURE_CLIPMAP_ATI) == 0);
	if(decompress && image.decompress() == 0) {
		clear();
		return 0;
	}
	int clipmap_format = image_to_clipmap_format(image.getFormat());
	if(clipmap_format < 0) {
		Log::error("TextureClipmap::create(): unknown image format %s\n",image.getFormatName());
		clear();
		return 0;
	}
	if(create_mipmaps(image.getWidth(),image.getHeight(),c) == 0) {
		clear();
		return 0;
	}
	format = clipmap_format;
	width = image.getWidth();
	height = image.getHeight();
	clip = c;
	
	// every level needs its source: a chain too short to reach the last level is made again
	int num_levels = mipmaps.size();
	if(image.getNumMipmaps() < num_levels || image.getNumMipmaps() == 1) {
		int filter = (f & TEXTURE_CLIPMAP_FILTER_POINT) ? IMAGE_FILTER_POINT : IMAGE_FILTER_BOX;
		int compressed = image.isCompressedFormat();
		int ok = 1;
		if(image.getNumMipmaps() > 1) {
			Image top;
			ok = (top.create2D(image.getWidth(),image.getHeight(),image.getFormat(),1,0) && top.copy(image,0,0,0,0,image.getWidth(),image.getHeight()));
			if(ok) image = top;
		}
		if(ok && compressed) ok = image.decompress();
		if(ok) ok = image.createMipmaps(filter,1.0f);
		if(ok && compressed) ok = image.compress();
		if(ok == 0 || image_to_clipmap_format(image.getFormat()) < 0) {
			Log::error("TextureClipmap::create(): can't create image mipmaps\n");
			clear();
			return 0;
		}
		// the compressor picks its own format: DXT3, and DXT1 with cut-outs,
		// come back as RGBA8 and are compressed again as DXT5
		format = image_to_clipmap_format(image.getFormat());
	}
	
	for(int i = 0; i < num_levels - 1; i++) {
		Mipmap *mipmap = mipmaps[i];
		for(int y = 0; y < mipmap->tiles_y; y++) {
			for(int x = 0; x < mipmap->tiles_x; x++) {
				Tile &tile = mipmap->tiles[mipmap->tiles_x * y + x];
				tile.image = new Image();
				if(tile.image->create2D(TILE_SIZE,TILE_SIZE,get_image_format(),1) == 0) {
					clear();
					return 0;
				}
				copy_rect(*tile.image,0,0,0,image,i,x * TILE_SIZE,y * TILE_SIZE,TILE_SIZE,TILE_SIZE);
				tile.modified = 1;
				tile.last_used = frame;
			}
		}
	}
	
	Mipmap *last = mipmaps[num_levels - 1];
	int first = num_levels - 1;
	int count = image.getNumMipmaps() - first;
	Image *last_image = new Image();
	last->tiles[0].image = last_image;
	if(last_image->create2D(last->width,last->height,get_image_format(),count,0) == 0) {
		clear();
		return 0;
	}
	for(int i = 0; i < count; i++) {
		memcpy(last_image->getPixels2D(i),image.getPixels2D(first + i),last_image->getSize(i));
	}
	last->tiles[0].modified = 1;
	
	create_textures();
	setFlags(f);
	return 1;
}

/*
 */
int TextureClipmap::create(int w,int h,int c,int fmt,int f) {
	clear();
	if(fmt < 0 || fmt >= TEXTURE_CLIPMAP_NUM_FORMATS) {
		Log::error("TextureClipmap::create(): unknown format %d\n",fmt);
		return 0;
	}
	if(create_mipmaps(w,h,c) == 0) {
		clear();
		return 0;
	}
	format = fmt;
	flags = f;
	width = w;
	height = h;
	clip = c;
	
	// a uniform colour is its own mip chain: every level is filled alike
	Mipmap *last = mipmaps[mipmaps.size() - 1];
	int count = 1;
	for(int i = last->width, j = last->height; i > 1 || j > 1; i >>= 1, j >>= 1) count++;
	Image *image = new Image();
	last->tiles[0].image = image;
	if(image->create2D(last->width,last->height,get_image_format(),count) == 0) {
		clear();
		return 0;
	}
	fill_color(*image);
	last->tiles[0].modified = 1;
	
	create_textures();
	setFlags(f);
	return 1;
}

/******************************************************************************\
*
* Texture flags
*
\******************************************************************************/

/*
 */
int TextureClipmap::setFlags(int f) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::setFlags(): texture is not loaded\n");
		return 0;
	}
	flags = f;
	
	// the level textures wrap toroidally, only the last one clamps
	int a = 0;
	int b = TEXTURE_CLAMP;
	if(f & TEXTURE_CLIPMAP_SRGB) { a |= TEXTURE_SRGB; b |= TEXTURE_SRGB; }
	if(f & TEXTURE_CLIPMAP_DXT) { a |= TEXTURE_DEVICE_DXT; b |= TEXTURE_DEVICE_DXT; }
	
	if(f & TEXTURE_CLIPMAP_FILTER_POINT) { a |= TEXTURE_FILTER_POINT; b |= TEXTURE_FILTER_POINT; }
	else if(f & TEXTURE_CLIPMAP_FILTER_LINEAR) { a |= TEXTURE_FILTER_LINEAR; b |= TEXTURE_FILTER_LINEAR; }
	else if(f & TEXTURE_CLIPMAP_FILTER_BILINEAR) { a |= TEXTURE_FILTER_LINEAR; b |= TEXTURE_FILTER_BILINEAR; }
	else if(f & TEXTURE_CLIPMAP_FILTER_TRILINEAR) { a |= TEXTURE_FILTER_LINEAR; b |= TEXTURE_FILTER_TRILINEAR; }
	
	static const int anisotropy[5][2] = {
		{ TEXTURE_CLIPMAP_ANISOTROPY_1, TEXTURE_ANISOTROPY_1 },
		{ TEXTURE_CLIPMAP_ANISOTROPY_2, TEXTURE_ANISOTROPY_2 },
		{ TEXTURE_CLIPMAP_ANISOTROPY_4, TEXTURE_ANISOTROPY_4 },
		{ TEXTURE_CLIPMAP_ANISOTROPY_8, TEXTURE_ANISOTROPY_8 },
		{ TEXTURE_CLIPMAP_ANISOTROPY_16, TEXTURE_ANISOTROPY_16 },
	};
	for(int i = 0; i < 5; i++) {
		if(f & anisotropy[i][0]) {
			a |= anisotropy[i][1];
			b |= anisotropy[i][1];
			break;
		}
	}
	
	set_flags(a,b);
	return 1;
}
