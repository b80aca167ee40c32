/* TextureRender: type names and what the flag word asks for.
 */

#include "base/Log.h"
#include "render/Texture.h"
#include "render/TextureRender.h"

/*
 */
TextureRender::TextureRender() {
	// Not virtual, so it is fine to call before a derived part exists; without it the getters
	// would read indeterminate values.
	clear_description();
}

TextureRender::~TextureRender() {
	
}

void TextureRender::clear_description() {
	type = TEXTURE_2D;
	flags = 0;
	width = 1;
	height = 1;
	depth = 1;
	num_layers = 1;
}

/*
 */
const char *TextureRender::getTypeName() const {
	switch(type) {
		case TEXTURE_2D: return "2D";
		case TEXTURE_3D: return "3D";
		case TEXTURE_CUBE: return "Cube";
		case TEXTURE_2D_ARRAY: return "2D_Array";
	}
	// Reached when type matches no case above; the empty string, unlike null, can still be printed
	// or compared.
	Log::error("TextureRender::getTypeName(): unknown texture render type %d\n",type);
	return "";
}

// The base holds only the description and no storage, so a back end that owns textures has to
// override this.
int TextureRender::getMemoryUsage() const {
	return 0;
}

/*
 */
int TextureRender::getMultisample(int flags) {
	// The lowest count wins when several bits are set: 0x1800 gives 2, not 4.
	if(flags & TEXTURE_RENDER_MULTISAMPLE_2) return 2;
	if(flags & TEXTURE_RENDER_MULTISAMPLE_4) return 4;
	if(flags & TEXTURE_RENDER_MULTISAMPLE_8) return 8;
	return 0;
}

/*
 */
int TextureRender::getColorFormat(int flags) {
	// Tests run from the lowest bit up, so 0x12 gives RGBA8 even though RGBA16F is also set.
	if(flags & TEXTURE_RENDER_COLOR_R5G6B5) return TEXTURE_FORMAT_R5G6B5;
	if(flags & TEXTURE_RENDER_COLOR_RGBA8) return TEXTURE_FORMAT_RGBA8;
	if(flags & TEXTURE_RENDER_COLOR_RGB10A2) return TEXTURE_FORMAT_RGB10A2;
	if(flags & TEXTURE_RENDER_COLOR_RGBA16) return TEXTURE_FORMAT_RGBA16;
	if(flags & TEXTURE_RENDER_COLOR_RGBA16F) return TEXTURE_FORMAT_RGBA16F;
	if(flags & TEXTURE_RENDER_COLOR_RGBA32F) return TEXTURE_FORMAT_RGBA32F;
	if(flags & TEXTURE_RENDER_COLOR_RG11B10F) return TEXTURE_FORMAT_RG11B10F;
	return -1;
}

int TextureRender::getDepthFormat(int flags) {
	// Stencil only widens the 24 and 32F formats: 0x480 still gives D16, and 0x400 alone gives -1.
	int stencil = (flags & TEXTURE_RENDER_STENCIL);
	if(flags & TEXTURE_RENDER_DEPTH_16) return TEXTURE_FORMAT_D16;
	if(flags & TEXTURE_RENDER_DEPTH_24) return stencil ? TEXTURE_FORMAT_D24S8 : TEXTURE_FORMAT_D24;
	if(flags & TEXTURE_RENDER_DEPTH_32F) return stencil ? TEXTURE_FORMAT_D32FS8 : TEXTURE_FORMAT_D32F;
	return -1;
}

int TextureRender::getTextureFlags(int flags) {
	int ret = 0;
	if((flags & TEXTURE_RENDER_REPEAT) == 0) ret |= TEXTURE_CLAMP;
	if(flags & TEXTURE_RENDER_FILTER_LINEAR) ret |= TEXTURE_FILTER_LINEAR;
	else ret |= TEXTURE_FILTER_POINT;
	// Going through getMultisample() adds at most one sample flag; 0 matches no case and adds
	// none.
	switch(getMultisample(flags)) {
		case 2: ret |= TEXTURE_MULTISAMPLE_2; break;
		case 4: ret |= TEXTURE_MULTISAMPLE_4; break;
		case 8: ret |= TEXTURE_MULTISAMPLE_8; break;
	}
	return ret;
}
