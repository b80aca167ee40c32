/* NULLTextureClipmap: the clip-map of the do-nothing back end.
 *
 * Everything the base computes on the CPU still happens (files, tiles,
 * windows, editing); the back end slots keep the base's empty behaviour, so
 * no level textures exist and nothing is uploaded.
 */

#ifndef __VELMORA_NULL_TEXTURE_CLIPMAP_H__
#define __VELMORA_NULL_TEXTURE_CLIPMAP_H__

#include "render/TextureClipmap.h"

/*
 */
class NULLTextureClipmap : public TextureClipmap {
	public:
		NULLTextureClipmap();
		NULLTextureClipmap(Image &image,int clip,int flags);
		NULLTextureClipmap(const char *name,int flags);
		~NULLTextureClipmap() override;
};

#endif /* __VELMORA_NULL_TEXTURE_CLIPMAP_H__ */
