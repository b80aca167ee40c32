/* TerrainMaterial and the loader of tiled surface textures.
 */

#include <string.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "terrain/TerrainMaterial.h"

/******************************************************************************\
*
* TerrainMaterial
*
\******************************************************************************/

/*
 */
TerrainMaterial::TerrainMaterial() {
	
}

TerrainMaterial::~TerrainMaterial() {
	
}

void TerrainMaterial::destroy() {
	
}

void TerrainMaterial::enable() {
	
}

void TerrainMaterial::disable() {
	
}

void TerrainMaterial::bind() {
	
}

void TerrainMaterial::unbind() {
	
}

void TerrainMaterial::setPosition(const vec4 &position) {
	RenderState *state = (engine.render) ? engine.render->getState() : nullptr;
	if(state == nullptr) return;
	int id = state->findShaderParameter("s_terrain_surface_position",182);
	if(id != -1) state->setShaderParameterFloat4(id,position.x,position.y,position.z,position.w);
}

// the surface is drawn right after this: the states go to the device now
void TerrainMaterial::setTexCoord(const vec4 &texcoord) {
	RenderState *state = (engine.render) ? engine.render->getState() : nullptr;
	if(state == nullptr) return;
	int id = state->findShaderParameter("s_terrain_surface_texcoord",183);
	if(id != -1) state->setShaderParameterFloat4(id,texcoord.x,texcoord.y,texcoord.z,texcoord.w);
	state->flushStates();
}

/******************************************************************************\
*
* Surface textures
*
\******************************************************************************/

namespace {

int is_power_of_two(int v) {
	return (v > 0 && (v & (v - 1)) == 0);
}

// rows of one mip level of 2D images or of one layer of an array
unsigned char *level_pixels(Image &image,int layer,int level) {
	return (image.getType() == IMAGE_2D_ARRAY) ? image.getPixels2DArray(layer,level) : image.getPixels2D(level);
}

const unsigned char *level_pixels(const Image &image,int layer,int level) {
	return (image.getType() == IMAGE_2D_ARRAY) ? image.getPixels2DArray(layer,level) : image.getPixels2D(level);
}

/* A width x height rectangle of one level into another image's level; for
 * block formats positions and sizes are multiples of 4 and whole lines of
 * blocks are copied.
 */
void copy_image_block(Image &dst,int dst_layer,int dx,int dy,int dst_level,const Image &src,int sx,int sy,int src_level,int width,int height) {
	int size = dst.getPixelSize();
	unsigned char *d = level_pixels(dst,dst_layer,dst_level);
	const unsigned char *s = level_pixels(src,0,src_level);
	if(dst.isCompressedFormat()) {
		size_t dst_pitch = (size_t)((dst.getWidth(dst_level) + 3) / 4) * size;
		size_t src_pitch = (size_t)((src.getWidth(src_level) + 3) / 4) * size;
		for(int j = 0; j < height / 4; j++) {
			memcpy(d + (size_t)(dy / 4 + j) * dst_pitch + (size_t)(dx / 4) * size,s + (size_t)(sy / 4 + j) * src_pitch + (size_t)(sx / 4) * size,(size_t)(width / 4) * size);
		}
		return;
	}
	size_t dst_pitch = (size_t)dst.getWidth(dst_level) * size;
	size_t src_pitch = (size_t)src.getWidth(src_level) * size;
	for(int j = 0; j < height; j++) {
		memcpy(d + (size_t)(dy + j) * dst_pitch + (size_t)dx * size,s + (size_t)(sy + j) * src_pitch + (size_t)sx * size,(size_t)width * size);
	}
}

/* Encodes texels again in a block format: RGB8 is what makes DXT1, the
 * other targets come from what decompression gave.
 */
int encode_as(Image &image,int format) {
	if(image.getFormat() == format) return 1;
	if(format == IMAGE_FORMAT_DXT1 && image.getFormat() != IMAGE_FORMAT_RGB8 && image.convertToFormat(IMAGE_FORMAT_RGB8) == 0) return 0;
	if(image.compress(format) == 0) return 0;
	return (image.getFormat() == format);
}

/* Levels from `level` on rebuilt by filtering a copy of that level, in the
 * image's own format.
 */
int rebuild_levels(Image &image,int layer,int level) {
	int format = image.getFormat();
	Image single;
	if(single.create2D(image.getWidth(level),image.getHeight(level),format,1) == 0) return 0;
	memcpy(single.getPixels2D(0),level_pixels(image,layer,level),single.getSize(0));
	int compressed = single.isCompressedFormat();
	if(compressed && single.decompress() == 0) return 0;
	if(single.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0) return 0;
	if(compressed && encode_as(single,format) == 0) return 0;
	for(int l = level; l < image.getNumMipmaps(); l++) {
		int k = l - level;
		if(k >= single.getNumMipmaps()) break;
		memcpy(level_pixels(image,layer,l),single.getPixels2D(k),single.getSize(k));
	}
	return 1;
}

int log2i(int v) {
	int ret = 0;
	while(v > 1) {
		v >>= 1;
		ret++;
	}
	return ret;
}

void fallback(Image &image,int texture_array) {
	if(texture_array) image.create2DArray(2,2,16,IMAGE_FORMAT_RGBA8,1);
	else image.create2D(2,2,IMAGE_FORMAT_RGBA8,1);
	unsigned char *data = image.getPixels();
	size_t texels = (size_t)4 * ((texture_array) ? 16 : 1);
	for(size_t i = 0; i < texels; i++) data[i * 4] = 255;
}

} // namespace

/* The source must be a 2D image of power-of-two sides whose tiles are large
 * enough for the first cut level and whose mip chain is either one level or
 * complete; anything else gets the fallback and an error.
 */
int terrain_texture_cut(Image &image,int texture_array) {
	if(image.isLoaded() == 0) {
		fallback(image,texture_array);
		return 1;
	}
	int minimum = (texture_array) ? 4 : 8;
	int width = image.getWidth(),height = image.getHeight();
	int full = log2i((width > height) ? width : height) + 1;
	if(image.getType() != IMAGE_2D || is_power_of_two(width) == 0 || is_power_of_two(height) == 0 || width / 4 < minimum || height / 4 < minimum ||
		(image.getNumMipmaps() != 1 && image.getNumMipmaps() != full) || image.isCombinedFormat() || (Image::isRawFormat(image.getFormat()) == 0 && image.isCompressedFormat() == 0)) {
		Log::error("terrain_texture_loader(): can't cut %dx%d %s image with %d mipmaps into 4x4 tiles\n",width,height,image.getFormatName(),image.getNumMipmaps());
		fallback(image,texture_array);
		return 0;
	}
	// a single level gets its chain; a block format is filtered as texels and
	// encoded again, which keeps ATI1 and ATI2 and makes DXT5 of the others.
	// A complete chain is cut as it is, blocks and all.
	if(image.getNumMipmaps() == 1) {
		int compressed = image.isCompressedFormat();
		if((compressed && image.decompress() == 0) || image.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0 || (compressed && image.compress(-1) == 0)) {
			fallback(image,texture_array);
			return 0;
		}
	}
	Image source(image);
	int levels = source.getNumMipmaps();
	int w = width / 4,h = height / 4;
	int format = source.getFormat();
	if(texture_array) {
		if(image.create2DArray(w,h,16,format,levels - 2) == 0) {
			fallback(image,texture_array);
			return 0;
		}
		int k = 0;
		for(; k < image.getNumMipmaps() && (w >> k) >= 4 && (h >> k) >= 4; k++) {
			int cw = w >> k,ch = h >> k;
			for(int c = 0; c < 4; c++) {
				for(int r = 0; r < 4; r++) copy_image_block(image,4 * c + r,0,0,k,source,cw * c,ch * r,k,cw,ch);
			}
		}
		if(k < image.getNumMipmaps() && k > 0) {
			for(int layer = 0; layer < 16; layer++) rebuild_levels(image,layer,k - 1);
		}
	} else {
		if(image.create2D(w * 8,h * 8,format,levels + 1) == 0) {
			fallback(image,texture_array);
			return 0;
		}
		int i = 0;
		for(; i < levels && (w >> i) >= 8 && (h >> i) >= 8; i++) {
			int cw = w >> i,ch = h >> i;
			int hw = cw / 2,hh = ch / 2;
			for(int c = 0; c < 4; c++) {
				for(int r = 0; r < 4; r++) {
					int tx = cw * c,ty = ch * r;
					int ox = 2 * cw * c,oy = 2 * ch * r;
					static const int blocks[9][6] = {
						{ 1, 1, 2, 2, 0, 0 },
						{ 0, 1, 1, 2, 1, 0 },
						{ 1, 0, 2, 1, 0, 1 },
						{ 3, 1, 1, 2, 0, 0 },
						{ 1, 3, 2, 1, 0, 0 },
						{ 0, 0, 1, 1, 1, 1 },
						{ 3, 0, 1, 1, 0, 1 },
						{ 0, 3, 1, 1, 1, 0 },
						{ 3, 3, 1, 1, 0, 0 },
					};
					for(int b = 0; b < 9; b++) {
						copy_image_block(image,0,ox + blocks[b][0] * hw,oy + blocks[b][1] * hh,i,source,tx + blocks[b][4] * hw,ty + blocks[b][5] * hh,i,blocks[b][2] * hw,blocks[b][3] * hh);
					}
				}
			}
		}
		if(i < image.getNumMipmaps() && i > 0) rebuild_levels(image,0,i - 1);
	}
	return 1;
}

void terrain_texture_loader(const char *name,Image &image) {
	Render *render = engine.render;
	terrain_texture_cut(image,(render) ? render->getTextureArray() : 0);
}
