// libFuzzer target of the clip-map files: a main file and its first side file
// are loaded on the do-nothing back end. A loaded clip-map of a few tiles
// streams its windows, reads and edits texels and rectangles, lets tiles
// leave memory, changes its format or is refilled, outlives a lost rendering
// context, and is saved under another name and read again: every texel of
// level 0 and the whole last level must come back as they were.

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "FuzzFilePair.h"
#include "FuzzFiles.h"
#include "image/Image.h"
#include "render/null/NULLTextureClipmap.h"

namespace {

std::string main_name, copy_name;

void remove_files() {
	for(const std::string &name : { main_name, copy_name }) {
		unlink(name.c_str());
		for(int i = 0; i < 4; i++) {
			char suffix[8];
			snprintf(suffix, sizeof(suffix), "%04x", i);
			unlink((name + suffix).c_str());
		}
	}
}

int is_power_of_two(int v) {
	return v > 0 && (v & (v - 1)) == 0;
}

// level 0 as one image and the last level's bytes
void snapshot(TextureClipmap &clipmap, Image &level0, std::string &last) {
	if(clipmap.getImage(0, 0, clipmap.getWidth(), clipmap.getHeight(), level0) == 0) abort();
	const TextureClipmap::Mipmap *mipmap = clipmap.getMipmap(clipmap.getNumTextures() - 1);
	const Image *image = mipmap->tiles[0].image;
	if(image == nullptr) abort();
	last.assign((const char*)image->getPixels(), image->getSize());
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	main_name = fuzz::path("t.clip");
	copy_name = fuzz::path("copy.clip");
	atexit(remove_files);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string main, side;
	fuzz::splitPair<4>(data, size, main, side);
	remove_files();
	fuzz::write(main_name, main.data(), main.size());
	fuzz::write(main_name + "0000", side.data(), side.size());
	
	int flags = (side.size() & 1) ? (TEXTURE_CLIPMAP_FILTER_POINT | TEXTURE_CLIPMAP_ANISOTROPY_4) : TEXTURE_CLIPMAP_FILTER_TRILINEAR;
	NULLTextureClipmap clipmap;
	if(clipmap.load(main_name.c_str(), flags) == 0) {
		if(clipmap.isLoaded() || clipmap.getNumFiles() != 0) abort();
		return 0;
	}
	int width = clipmap.getWidth(), height = clipmap.getHeight(), clip = clipmap.getClip();
	if(!is_power_of_two(width) || !is_power_of_two(height) || !is_power_of_two(clip) || clip < 256 || width < clip || height < clip) abort();
	if(clipmap.getNumTextures() < 1 || clipmap.getFlags() != flags) abort();
	
	// streaming and editing where the windows hold a few tiles
	const TextureClipmap::Mipmap *level0 = clipmap.getMipmap(0);
	if(clip > 512 || level0->num_tiles > 64) return 0;
	const float points[][2] = { { 0.5f, 0.5f }, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.53f, 0.47f }, { -3.0f, 7.0f }, { NAN, 0.5f } };
	for(const auto &p : points) {
		if(clipmap.setTexCoord(vec2(p[0], p[1])) == 0) abort();
	}
	int raw = clipmap.isRawFormat();
	const int texels[][2] = { { 0, 0 }, { width - 1, height - 1 }, { 257, 3 }, { width, 0 }, { -1, 5 } };
	for(const auto &t : texels) {
		vec4 c = clipmap.getColor(t[0], t[1]);
		if(raw && t[0] >= 0 && t[0] < width && t[1] >= 0 && t[1] < height && !(c.x >= 0.0f && c.x <= 1.0f)) abort();
	}
	Image rect;
	clipmap.getImage(-8, 248, 272, 24, rect);
	for(int i = 0; i < 70; i++) clipmap.update();
	
	if(level0->num_tiles > 16) return 0;
	if(raw) {
		clipmap.setColor(width / 2 + 1, 3, vec4(0.25f, 0.5f, 0.75f, 1.0f));
		clipmap.setColor(width - 1, height - 1, vec4(1.0f, 0.0f, 1.0f, 0.5f));
	}
	// a change of format keeps the clip-map whole, as does a refill; the
	// block coders are slow, so a quarter of the inputs (by their side
	// file's length) takes them
	if(level0->num_tiles <= 4 && (side.size() & 6) == 6) {
		if(clipmap.isCompressedFormat()) clipmap.decompress();
		else if(clipmap.getFormat() == TEXTURE_CLIPMAP_FORMAT_R8) clipmap.compress();
		if(clipmap.getWidth() != width || clipmap.getNumTextures() < 1) abort();
	}
	if(clipmap.isRawFormat() && (side.size() & 2)) clipmap.setColor(vec4(0.5f, 0.25f, 1.0f, 0.0f));
	Image patch;
	if(patch.create2D(40, 24, IMAGE_FORMAT_RGBA8, 1) == 0) abort();
	memset(patch.getPixels(), 0x7f, patch.getSize());
	clipmap.setImage(248, 8, patch);
	// a lost rendering context: everything is sent again at the next move
	clipmap.destroy();
	if(clipmap.setTexCoord(vec2(0.25f, 0.75f)) == 0) abort();
	
	// a save under another name and a load give back every texel
	Image before, after;
	std::string last_before, last_after;
	snapshot(clipmap, before, last_before);
	if(clipmap.save(copy_name.c_str()) == 0) abort();
	NULLTextureClipmap copy;
	if(copy.load(copy_name.c_str(), flags) == 0) abort();
	if(copy.getWidth() != width || copy.getHeight() != height || copy.getClip() != clip || copy.getFormat() != clipmap.getFormat()) abort();
	snapshot(copy, after, last_after);
	if(before.getSize() != after.getSize() || memcmp(before.getPixels(), after.getPixels(), before.getSize()) != 0) {
		fuzz::difference("level 0", "", "");
	}
	if(last_before != last_after) fuzz::difference("last level", "", "");
	return 0;
}
