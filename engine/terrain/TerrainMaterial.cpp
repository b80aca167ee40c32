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
	RenderState *state = (engine.render) ? engine.render->getState() : 0;
	if(state == 0) return;
	int id = state->findShaderParameter("s_terrain_surface_position",182);
	if(id != -1) state->setShaderParameterFloat4(id,position.x,position.y,position.z,position.w);
}

// the surface is drawn right after this: the states go to the device now
void TerrainMaterial::setTexCoord(const vec4 &texcoord) {
	RenderState *state = (engine.render) ? engine.render->getState() : 0;
	if(state == 0) return;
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

/* A width x height rectangle of one level into another image's level;
 * uncompressed images only (the cut works on decompressed sources).
 */
void copy_image_block(Image &dst,int dst_layer,int dx,int dy,int dst_level,const Image &src,int sx,int sy,int src_level,int width,int height) {
	int size = dst.getPixelSize();
	int dst_pitch = dst.getWidth(dst_level) * size;
	int src_pitch = src.getWidth(src_level) * size;
	unsigned char *d = level_pixels(dst,dst_layer,dst_level);
	const unsigned char *s = level_pixels(src,0,src_level);
	for(int j = 0; j < height; j++) {
		memcpy(d + (size_t)(dy + j) * dst_pitch + (size_t)dx * size,s + (size_t)(sy + j) * src_pitch + (size_t)sx * size,(size_t)width * size);
	}
}

/* Levels from `level` on rebuilt by filtering a copy of that level.
 */
int rebuild_levels(Image &image,int layer,int level) {
	Image single;
	if(single.create2D(image.getWidth(level),image.getHeight(level),image.getFormat(),1) == 0) return 0;
	copy_image_block(single,0,0,0,0,image,0,0,level,image.getWidth(level),image.getHeight(level));
	if(image.getType() == IMAGE_2D_ARRAY) {
		// the array's level rows of this layer are the source of the copy
		memcpy(single.getPixels2D(0),image.getPixels2DArray(layer,level),single.getSize(0));
	}
	if(single.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0) return 0;
	for(int l = level; l < image.getNumMipmaps(); l++) {
		int k = l - level;
		if(k >= single.getNumMipmaps()) break;
		unsigned char *d = level_pixels(image,layer,l);
		size_t bytes = (size_t)image.getWidth(l) * image.getHeight(l) * image.getPixelSize();
		memcpy(d,single.getPixels2D(k),bytes);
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
	// the cut works on texels; a compressed source is encoded again at the end
	int compressed = image.isCompressedFormat();
	if(compressed && image.decompress() == 0) {
		fallback(image,texture_array);
		return 0;
	}
	if(image.getNumMipmaps() == 1 && image.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0) {
		fallback(image,texture_array);
		return 0;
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
	if(compressed) image.compress(-1);
	return 1;
}

void terrain_texture_loader(const char *name,Image &image) {
	Render *render = engine.render;
	terrain_texture_cut(image,(render) ? render->getTextureArray() : 0);
}
