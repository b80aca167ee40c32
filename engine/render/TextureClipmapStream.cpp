/* TextureClipmap: window streaming, editing, compression.
 *
 * Sections:
 *   moving the windows
 *   reading and writing rectangles
 *   single texels and the fill colour
 *   compression
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "image/Image.h"
#include "render/TextureClipmap.h"

/******************************************************************************\
*
* Moving the windows
*
\******************************************************************************/

/* floor(a / b) and its non-negative remainder for b > 0.
 */
static int floor_div(int a,int b) {
	return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

static int floor_mod(int a,int b) {
	int r = a % b;
	return (r < 0) ? r + b : r;
}

/* A block index from a float; far or undefined positions are pinned so that
 * the integer arithmetic that follows stays defined.
 */
static int to_block(double value) {
	if(!(value > -(double)(1 << 28))) return -(1 << 28);
	if(value > (double)(1 << 28)) return (1 << 28);
	return (int)floor(value);
}

/*
 */
void TextureClipmap::send_block(int level,const Mipmap *mipmap,int bx,int by,int x,int y,Image &block) const {
	const Tile &tile = mipmap->tiles[mipmap->tiles_x * (by / BLOCK_SIZE) + bx / BLOCK_SIZE];
	if(tile.image == nullptr) return;
	copy_rect(block,0,0,0,*tile.image,0,(bx % BLOCK_SIZE) * BLOCK_SIZE,(by % BLOCK_SIZE) * BLOCK_SIZE,BLOCK_SIZE,BLOCK_SIZE);
	copy_texture(level,x,y,block);
}

/*
 */
int TextureClipmap::setTexCoord(const vec2 &t) {
	if(isLoaded() == 0) return 0;
	
	int B = clip / BLOCK_SIZE;
	Image block;
	if(block.create2D(BLOCK_SIZE,BLOCK_SIZE,get_image_format(),1) == 0) return 0;
	
	for(int level = 0; level < mipmaps.size() - 1; level++) {
		Mipmap *mipmap = mipmaps[level];
		
		float scale_x = (float)mipmap->width / (float)clip;
		float scale_y = (float)mipmap->height / (float)clip;
		float offset_x = ceilf((0.5f - t.x * scale_x) * (float)B) / (float)B - 0.5f;
		float offset_y = ceilf((0.5f - t.y * scale_y) * (float)B) / (float)B - 0.5f;
		mipmap->texcoord = vec4(scale_x,scale_y,offset_x,offset_y);
		
		// the window in blocks, centred on the camera
		int x0 = to_block((-0.5 - (double)offset_x) / scale_x * mipmap->tiles_x * BLOCK_SIZE);
		int y0 = to_block((-0.5 - (double)offset_y) / scale_y * mipmap->tiles_y * BLOCK_SIZE);
		int x1 = x0 + B;
		int y1 = y0 + B;
		int blocks_x = mipmap->tiles_x * BLOCK_SIZE;
		int blocks_y = mipmap->tiles_y * BLOCK_SIZE;
		
		// tiles under the window
		int tx0 = floor_div(x0,BLOCK_SIZE), tx1 = floor_div(x1 - 1,BLOCK_SIZE);
		int ty0 = floor_div(y0,BLOCK_SIZE), ty1 = floor_div(y1 - 1,BLOCK_SIZE);
		if(tx0 < 0) tx0 = 0;
		if(ty0 < 0) ty0 = 0;
		if(tx1 > mipmap->tiles_x - 1) tx1 = mipmap->tiles_x - 1;
		if(ty1 > mipmap->tiles_y - 1) ty1 = mipmap->tiles_y - 1;
		int uploaded = 1;
		for(int y = ty0; y <= ty1; y++) {
			for(int x = tx0; x <= tx1; x++) {
				Tile &tile = mipmap->tiles[mipmap->tiles_x * y + x];
				load_tile(tile);
				if(tile.uploaded == 0) uploaded = 0;
			}
		}
		
		int *w = mipmap->window;
		int *origin = mipmap->origin;
		int same = (w[0] == x0 && w[1] == y0 && w[2] == x1 && w[3] == y1);
		if(uploaded && same) continue;
		
		if(uploaded && w[2] >= x0 && w[3] >= y0 && x1 >= w[0] && y1 >= w[1]) {
			// only the blocks that entered the window, into the slots of those that left
			for(int by = (y0 > 0 ? y0 : 0); by < y1 && by < blocks_y; by++) {
				for(int bx = (x0 > 0 ? x0 : 0); bx < x1 && bx < blocks_x; bx++) {
					if(bx >= w[0] && bx < w[2] && by >= w[1] && by < w[3]) continue;
					int x = floor_mod(bx - w[0] + origin[0],B) * BLOCK_SIZE;
					int y = floor_mod(by - w[1] + origin[1],B) * BLOCK_SIZE;
					send_block(level,mipmap,bx,by,x,y,block);
				}
			}
			origin[0] = (origin[0] + x0 - w[0]) % B;
			origin[1] = (origin[1] + y0 - w[1]) % B;
		} else if(uploaded == 0 && same && origin[0] == 0 && origin[1] == 0) {
			// an edit: only the blocks of the tiles that changed
			for(int ty = ty0; ty <= ty1; ty++) {
				for(int tx = tx0; tx <= tx1; tx++) {
					Tile &tile = mipmap->tiles[mipmap->tiles_x * ty + tx];
					if(tile.uploaded) continue;
					for(int by = ty * BLOCK_SIZE; by < (ty + 1) * BLOCK_SIZE; by++) {
						if(by < y0 || by >= y1) continue;
						for(int bx = tx * BLOCK_SIZE; bx < (tx + 1) * BLOCK_SIZE; bx++) {
							if(bx < x0 || bx >= x1) continue;
							send_block(level,mipmap,bx,by,(bx - x0) * BLOCK_SIZE,(by - y0) * BLOCK_SIZE,block);
						}
					}
					tile.uploaded = 1;
				}
			}
		} else {
			// the whole window
			for(int by = (y0 > 0 ? y0 : 0); by < y1 && by < blocks_y; by++) {
				for(int bx = (x0 > 0 ? x0 : 0); bx < x1 && bx < blocks_x; bx++) {
					send_block(level,mipmap,bx,by,(bx - x0) * BLOCK_SIZE,(by - y0) * BLOCK_SIZE,block);
				}
			}
			for(int y = ty0; y <= ty1; y++) {
				for(int x = tx0; x <= tx1; x++) {
					mipmap->tiles[mipmap->tiles_x * y + x].uploaded = 1;
				}
			}
			origin[0] = 0;
			origin[1] = 0;
		}
		
		w[0] = x0;
		w[1] = y0;
		w[2] = x1;
		w[3] = y1;
		mipmap->texoffset = vec2((float)origin[0] / (float)B - 0.5f,(float)origin[1] / (float)B - 0.5f);
	}
	
	Mipmap *last = mipmaps[mipmaps.size() - 1];
	last->texcoord = vec4(1.0f,1.0f,0.0f,0.0f);
	last->texoffset = vec2(0.0f,0.0f);
	Tile &tile = last->tiles[0];
	if(tile.uploaded == 0 && tile.image) {
		copy_texture(mipmaps.size() - 1,*tile.image);
		tile.uploaded = 1;
	}
	return 1;
}

/******************************************************************************\
*
* Rectangles
*
\******************************************************************************/

/*
 */
int TextureClipmap::getImage(int x,int y,int w,int h,Image &image) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::getImage(): texture is not loaded\n");
		return 0;
	}
	if(isCompressedFormat()) {
		if((x & 3) || (y & 3)) {
			Log::error("TextureClipmap::getImage(): bad offset coordinates %dx%d\n",x,y);
			return 0;
		}
		if((w & 3) || (h & 3)) {
			Log::error("TextureClipmap::getImage(): bad size coordinates %dx%d\n",w,h);
			return 0;
		}
	}
	if(w <= 0 || h <= 0) {
		Log::error("TextureClipmap::getImage(): bad size coordinates %dx%d\n",w,h);
		return 0;
	}
	
	Image ret;
	if(ret.create2D(w,h,get_image_format(),1) == 0) return 0;
	
	if(mipmaps.size() == 1) {
		copy_rect(ret,0,0,0,*get_last_image(),0,x,y,w,h);
	} else {
		Mipmap *mipmap = mipmaps[0];
		long long ex = (long long)x + w, ey = (long long)y + h;
		int tx0 = (x < 0) ? 0 : x / TILE_SIZE;
		int ty0 = (y < 0) ? 0 : y / TILE_SIZE;
		long long tx1 = (ex - 1) / TILE_SIZE, ty1 = (ey - 1) / TILE_SIZE;
		if(tx1 > mipmap->tiles_x - 1) tx1 = mipmap->tiles_x - 1;
		if(ty1 > mipmap->tiles_y - 1) ty1 = mipmap->tiles_y - 1;
		for(int ty = ty0; ty <= ty1; ty++) {
			for(int tx = tx0; tx <= tx1; tx++) {
				Tile &tile = mipmap->tiles[mipmap->tiles_x * ty + tx];
				load_tile(tile);
				if(tile.image == nullptr) continue;
				// the rectangle relative to the tile, clipped by the copy
				long long dx = (long long)tx * TILE_SIZE - x;
				long long dy = (long long)ty * TILE_SIZE - y;
				copy_rect(ret,0,(int)dx,(int)dy,*tile.image,0,0,0,TILE_SIZE,TILE_SIZE);
			}
		}
	}
	
	image = ret;
	return 1;
}

/*
 */
int TextureClipmap::setImage(int x,int y,Image &source) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::setImage(): texture is not loaded\n");
		return 0;
	}
	if(source.isLoaded() == 0) {
		Log::error("TextureClipmap::setImage(): image is not loaded\n");
		return 0;
	}
	if(isCompressedFormat() && ((x & 3) || (y & 3))) {
		Log::error("TextureClipmap::setImage(): bad offset coordinates %dx%d\n",x,y);
		return 0;
	}
	if(source.getType() != IMAGE_2D) {
		Log::error("TextureClipmap::setImage(): bad image format\n");
		return 0;
	}
	
	// the mip chain is made before a conversion into a block format, which has no mipmap filter
	Image image(source);
	if(image.getNumMipmaps() == 1) {
		if(image.isCompressedFormat() && image.decompress() == 0) {
			Log::error("TextureClipmap::setImage(): bad image format\n");
			return 0;
		}
		if(image.createMipmaps((flags & TEXTURE_CLIPMAP_FILTER_POINT) ? IMAGE_FILTER_POINT : IMAGE_FILTER_BOX,1.0f) == 0) {
			Log::error("TextureClipmap::setImage(): can't create image mipmaps\n");
			return 0;
		}
	}
	if(image.getFormat() != get_image_format()) {
		int ok;
		if(Image::isCompressedFormat(get_image_format())) {
			if(image.isCompressedFormat()) ok = image.decompress();
			else ok = 1;
			if(ok && image.getFormat() != IMAGE_FORMAT_RGBA8 && (get_image_format() == IMAGE_FORMAT_DXT3 || get_image_format() == IMAGE_FORMAT_DXT5)) ok = image.convertToFormat(IMAGE_FORMAT_RGBA8);
			if(ok && get_image_format() == IMAGE_FORMAT_DXT1 && image.getFormat() != IMAGE_FORMAT_RGB8) ok = image.convertToFormat(IMAGE_FORMAT_RGB8);
			if(ok && get_image_format() == IMAGE_FORMAT_ATI1 && image.getFormat() != IMAGE_FORMAT_R8) ok = image.convertToFormat(IMAGE_FORMAT_R8);
			if(ok && get_image_format() == IMAGE_FORMAT_ATI2 && image.getFormat() != IMAGE_FORMAT_RG8) ok = image.convertToFormat(IMAGE_FORMAT_RG8);
			if(ok) ok = image.compress(get_image_format());
		} else {
			ok = image.convertToFormat(get_image_format());
		}
		if(ok == 0 || image.getFormat() != get_image_format()) {
			Log::error("TextureClipmap::setImage(): bad image format\n");
			return 0;
		}
	}
	
	int compressed = isCompressedFormat();
	int num_levels = mipmaps.size();
	int level = 0;
	for(; level < num_levels - 1 && level < image.getNumMipmaps(); level++) {
		Mipmap *mipmap = mipmaps[level];
		int lx = x >> level;
		int ly = y >> level;
		// block formats are written only where the level stays on the block grid
		if(compressed && ((lx & 3) || (ly & 3))) return 1;
		long long ex = (long long)lx + image.getWidth(level);
		long long ey = (long long)ly + image.getHeight(level);
		if(ex <= 0 || ey <= 0 || lx >= mipmap->width || ly >= mipmap->height) continue;
		int tx0 = (lx < 0) ? 0 : lx / TILE_SIZE;
		int ty0 = (ly < 0) ? 0 : ly / TILE_SIZE;
		long long tx1 = (ex - 1) / TILE_SIZE, ty1 = (ey - 1) / TILE_SIZE;
		if(tx1 > mipmap->tiles_x - 1) tx1 = mipmap->tiles_x - 1;
		if(ty1 > mipmap->tiles_y - 1) ty1 = mipmap->tiles_y - 1;
		for(int ty = ty0; ty <= ty1; ty++) {
			for(int tx = tx0; tx <= tx1; tx++) {
				Tile &tile = mipmap->tiles[mipmap->tiles_x * ty + tx];
				load_tile(tile);
				if(tile.image == nullptr) continue;
				copy_rect(*tile.image,0,lx - tx * TILE_SIZE,ly - ty * TILE_SIZE,image,level,0,0,image.getWidth(level),image.getHeight(level));
				tile.modified = 1;
				tile.uploaded = 0;
			}
		}
	}
	
	// the further levels go into the last level's chain
	Mipmap *last = mipmaps[num_levels - 1];
	Image *last_image = last->tiles[0].image;
	if(level != num_levels - 1 || last_image == nullptr) return 1;
	for(int i = 0; i < last_image->getNumMipmaps() && level + i < image.getNumMipmaps(); i++) {
		int lx = x >> (level + i);
		int ly = y >> (level + i);
		if(compressed && ((lx & 3) || (ly & 3))) break;
		copy_rect(*last_image,i,lx,ly,image,level + i,0,0,image.getWidth(level + i),image.getHeight(level + i));
	}
	last->tiles[0].modified = 1;
	last->tiles[0].uploaded = 0;
	return 1;
}

/******************************************************************************\
*
* Texels and the fill colour
*
\******************************************************************************/

/*
 */
vec4 TextureClipmap::getColor(int x,int y) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::getColor(): texture is not loaded\n");
		return vec4(0.0f,0.0f,0.0f,0.0f);
	}
	if(isRawFormat() == 0) {
		Log::error("TextureClipmap::getColor(): can't get color from %s texture\n",getFormatName());
		return vec4(0.0f,0.0f,0.0f,0.0f);
	}
	if(x < 0 || y < 0 || x >= width || y >= height) {
		Log::error("TextureClipmap::getColor(): bad coordinates %dx%d\n",x,y);
		return vec4(0.0f,0.0f,0.0f,0.0f);
	}
	
	const unsigned char *texel = nullptr;
	int channels = Image::getPixelSize(get_image_format());
	if(mipmaps.size() == 1) {
		const Image *image = get_last_image();
		texel = image->getPixels() + ((size_t)image->getWidth() * y + x) * channels;
	} else {
		Mipmap *mipmap = mipmaps[0];
		Tile &tile = mipmap->tiles[mipmap->tiles_x * (y / TILE_SIZE) + x / TILE_SIZE];
		load_tile(tile);
		if(tile.image == nullptr) return vec4(0.0f,0.0f,0.0f,0.0f);
		texel = tile.image->getPixels() + ((size_t)TILE_SIZE * (y % TILE_SIZE) + x % TILE_SIZE) * channels;
	}
	vec4 ret(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < channels; i++) {
		ret[i] = texel[i] / 255.0f;
	}
	return ret;
}

/* Writes one texel and carries it down every level; each next value is the
 * average of the 2x2 texels around it (or the same value with point filtering).
 */
int TextureClipmap::setColor(int x,int y,const vec4 &c) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::setColor(): texture is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0) {
		Log::error("TextureClipmap::setColor(): can't set color into %s texture\n",getFormatName());
		return 0;
	}
	if(x < 0 || y < 0 || x >= width || y >= height) {
		Log::error("TextureClipmap::setColor(): bad coordinates %dx%d\n",x,y);
		return 0;
	}
	
	int channels = Image::getPixelSize(get_image_format());
	int point = (flags & TEXTURE_CLIPMAP_FILTER_POINT);
	unsigned char value[4];
	get_color_bytes(c,value);
	
	for(int level = 0; level < mipmaps.size() - 1; level++) {
		Mipmap *mipmap = mipmaps[level];
		Tile &tile = mipmap->tiles[mipmap->tiles_x * (y / TILE_SIZE) + x / TILE_SIZE];
		load_tile(tile);
		if(tile.image) {
			unsigned char *data = tile.image->getPixels();
			int tx = x % TILE_SIZE, ty = y % TILE_SIZE;
			memcpy(data + ((size_t)TILE_SIZE * ty + tx) * channels,value,channels);
			tile.modified = 1;
			tile.uploaded = 0;
			if(point == 0) {
				const unsigned char *t00 = data + ((size_t)TILE_SIZE * (ty & ~1) + (tx & ~1)) * channels;
				const unsigned char *t10 = t00 + channels;
				const unsigned char *t01 = t00 + TILE_SIZE * channels;
				const unsigned char *t11 = t01 + channels;
				for(int i = 0; i < channels; i++) {
					value[i] = (unsigned char)((t00[i] + t10[i] + t01[i] + t11[i]) / 4);
				}
			}
		}
		x >>= 1;
		y >>= 1;
	}
	
	Tile &tile = mipmaps[mipmaps.size() - 1]->tiles[0];
	Image *image = tile.image;
	if(image == nullptr) return 1;
	for(int level = 0; level < image->getNumMipmaps(); level++) {
		int w = image->getWidth(level), h = image->getHeight(level);
		if(x >= w) x = w - 1;
		if(y >= h) y = h - 1;
		unsigned char *data = image->getPixels2D(level);
		memcpy(data + ((size_t)w * y + x) * channels,value,channels);
		if(point == 0) {
			// a level one texel thin averages the texels it has
			int x0 = x & ~1, y0 = y & ~1;
			int x1 = (x0 + 1 < w) ? x0 + 1 : x0;
			int y1 = (y0 + 1 < h) ? y0 + 1 : y0;
			const unsigned char *t00 = data + ((size_t)w * y0 + x0) * channels;
			const unsigned char *t10 = data + ((size_t)w * y0 + x1) * channels;
			const unsigned char *t01 = data + ((size_t)w * y1 + x0) * channels;
			const unsigned char *t11 = data + ((size_t)w * y1 + x1) * channels;
			for(int i = 0; i < channels; i++) {
				value[i] = (unsigned char)((t00[i] + t10[i] + t01[i] + t11[i]) / 4);
			}
		}
		x >>= 1;
		y >>= 1;
	}
	tile.modified = 1;
	tile.uploaded = 0;
	return 1;
}

/*
 */
int TextureClipmap::setColor(const vec4 &c) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::setColor(): texture is not loaded\n");
		return 0;
	}
	if(isRawFormat() == 0) {
		Log::error("TextureClipmap::setColor(): can't set color into %s texture\n",getFormatName());
		return 0;
	}
	color = c;
	// tiles leave memory marked modified: loading them again gives the new colour
	for(int i = 0; i < all_tiles.size(); i++) {
		Tile &tile = *all_tiles[i];
		delete tile.image;
		tile.image = nullptr;
		tile.modified = 1;
		tile.uploaded = 0;
	}
	Tile &tile = mipmaps[mipmaps.size() - 1]->tiles[0];
	fill_color(*tile.image);
	tile.modified = 1;
	tile.uploaded = 0;
	return 1;
}

/******************************************************************************\
*
* Compression
*
\******************************************************************************/

/* Converts one image to the clip-map format to_format; 0 on failure.
 */
static int convert_image(Image &image,int to_image_format,int do_compress) {
	if(do_compress) return image.compress(to_image_format) && image.getFormat() == to_image_format;
	if(image.decompress() == 0) return 0;
	if(image.getFormat() != to_image_format && image.convertToFormat(to_image_format) == 0) return 0;
	return 1;
}

/* Every image is converted into a new one first, so a failure changes nothing.
 */
int TextureClipmap::convert(int to_format,int do_compress) {
	const char *func = do_compress ? "compress" : "decompress";
	int to_image_format = get_image_format(to_format);
	
	Image last(*get_last_image());
	if(convert_image(last,to_image_format,do_compress) == 0) {
		Log::error("TextureClipmap::%s(): can't %s last mipmap\n",func,func);
		return 0;
	}
	
	int num = all_tiles.size();
	Image **images = new Image*[num > 0 ? num : 1];
	for(int i = 0; i < num; i++) images[i] = nullptr;
	int ok = 1;
	for(int i = 0; i < num && ok; i++) {
		Tile &tile = *all_tiles[i];
		load_tile(tile);
		if(tile.image == nullptr) {
			ok = 0;
			break;
		}
		images[i] = new Image(*tile.image);
		if(convert_image(*images[i],to_image_format,do_compress) == 0) ok = 0;
	}
	if(ok == 0) {
		Log::error("TextureClipmap::%s(): can't %s tile\n",func,func);
		for(int i = 0; i < num; i++) delete images[i];
		delete [] images;
		return 0;
	}
	
	for(int i = 0; i < num; i++) {
		Tile &tile = *all_tiles[i];
		delete tile.image;
		tile.image = images[i];
		tile.modified = 1;
	}
	delete [] images;
	Tile &tile = mipmaps[mipmaps.size() - 1]->tiles[0];
	*tile.image = last;
	tile.modified = 1;
	format = to_format;
	return 1;
}

/* Each uncompressed format and its block-compressed twin.
 */
static const int clipmap_compressed_formats[][2] = {
	{ TEXTURE_CLIPMAP_FORMAT_R8, TEXTURE_CLIPMAP_FORMAT_ATI1 },
	{ TEXTURE_CLIPMAP_FORMAT_RG8, TEXTURE_CLIPMAP_FORMAT_ATI2 },
	{ TEXTURE_CLIPMAP_FORMAT_RGB8, TEXTURE_CLIPMAP_FORMAT_DXT1 },
	{ TEXTURE_CLIPMAP_FORMAT_RGBA8, TEXTURE_CLIPMAP_FORMAT_DXT5 },
};

int TextureClipmap::compress() {
	return convert_twin("compress",1);
}

int TextureClipmap::decompress() {
	return convert_twin("decompress",0);
}

int TextureClipmap::convert_twin(const char *name,int do_compress) {
	if(isLoaded() == 0) {
		Log::error("TextureClipmap::%s(): texture is not loaded\n",name);
		return 0;
	}
	int from = (do_compress) ? 0 : 1;
	for(int i = 0; i < (int)(sizeof(clipmap_compressed_formats) / sizeof(clipmap_compressed_formats[0])); i++) {
		if(clipmap_compressed_formats[i][from] == format) return convert(clipmap_compressed_formats[i][1 - from],do_compress);
	}
	Log::error("TextureClipmap::%s(): can't %s \"%s\" texture\n",name,name,getFormatName());
	return 0;
}
