/* NULLTextureClipmap: construction through the base.
 */

#include "render/null/NULLTextureClipmap.h"

/*
 */
NULLTextureClipmap::NULLTextureClipmap() {
	
}

NULLTextureClipmap::NULLTextureClipmap(Image &image,int clip,int flags) {
	// The call names the base's create directly, so no override is looked up during construction.
	TextureClipmap::create(image,clip,flags);
}

NULLTextureClipmap::NULLTextureClipmap(const char *name,int flags) {
	TextureClipmap::load(name,flags);
}

NULLTextureClipmap::~NULLTextureClipmap() {
	// Clears the base's data before the base destructor runs.
	TextureClipmap::clear();
}
