/* TextureRender: the abstract render target.
 *
 * Something the renderer draws into instead of the screen: up to four colour
 * textures, one depth texture and, when the flags ask, colour, depth and
 * stencil storage and textures of its own. The base keeps the description and
 * works out formats and owned-texture flags from the flag word; the back end
 * implements the rest, and each of its create operations starts with clear().
 */

#ifndef __VELMORA_TEXTURE_RENDER_H__
#define __VELMORA_TEXTURE_RENDER_H__

#include "base/Base.h"

class Texture;

/* The flag word of a render target.
 */
enum TextureRenderFlags {
	TEXTURE_RENDER_COLOR_R5G6B5 = 0x1,		// colour format: the first one set
	TEXTURE_RENDER_COLOR_RGBA8 = 0x2,
	TEXTURE_RENDER_COLOR_RGB10A2 = 0x4,
	TEXTURE_RENDER_COLOR_RGBA16 = 0x8,
	TEXTURE_RENDER_COLOR_RGBA16F = 0x10,
	TEXTURE_RENDER_COLOR_RGBA32F = 0x20,
	TEXTURE_RENDER_COLOR_RG11B10F = 0x40,
	TEXTURE_RENDER_COLOR_MASK = 0x7f,
	TEXTURE_RENDER_DEPTH_16 = 0x80,			// depth format: the first one set
	TEXTURE_RENDER_DEPTH_24 = 0x100,
	TEXTURE_RENDER_DEPTH_32F = 0x200,
	TEXTURE_RENDER_DEPTH_MASK = 0x380,
	TEXTURE_RENDER_STENCIL = 0x400,			// D24 becomes D24S8, D32F becomes D32FS8
	TEXTURE_RENDER_MULTISAMPLE_2 = 0x800,
	TEXTURE_RENDER_MULTISAMPLE_4 = 0x1000,
	TEXTURE_RENDER_MULTISAMPLE_8 = 0x2000,
	TEXTURE_RENDER_MULTISAMPLE_MASK = 0x3800,
	TEXTURE_RENDER_COLOR = 0x4000,			// makes and owns a colour texture
	TEXTURE_RENDER_DEPTH = 0x8000,			// makes and owns a depth texture
	TEXTURE_RENDER_REPEAT = 0x10000,		// owned textures repeat, else clamp to the edge
	TEXTURE_RENDER_FILTER_LINEAR = 0x20000,	// owned textures filter linearly, else point
};

/*
 */
class TextureRender {
	public:
		TextureRender();
		virtual ~TextureRender();
		
		// back end operations; each create starts with clear() and returns 1 or 0
		virtual int create2D(int width,int height,int flags) = 0;
		virtual int create3D(int width,int height,int depth,int flags) = 0;
		virtual int createCube(int width,int height,int flags) = 0;
		virtual int create2DArray(int width,int height,int layers,int flags) = 0;
		virtual void clear() = 0;
		virtual void destroy() = 0;
		
		// "2D", "3D", "Cube", "2D_Array"; an unknown type logs and gives ""
		virtual const char *getTypeName() const;
		
		// attachments; slot 0 with no texture attaches the target's own again
		virtual void setColorTexture(int slot,Texture *texture) = 0;
		virtual Texture *getColorTexture(int slot) const = 0;
		virtual void setDepthTexture(Texture *texture) = 0;
		virtual Texture *getDepthTexture() const = 0;
		
		// slice, face or array layer drawn into
		virtual void setLayer(int layer) = 0;
		virtual int getLayer() const = 0;
		
		virtual int isEnabled() const = 0;
		virtual int isCompleted() const = 0;
		// enable remembers the previous target, viewport and multisample state; disable restores them
		virtual void enable() = 0;
		virtual void disable() = 0;
		// resolves multisample storage and builds mip levels
		virtual void flush() = 0;
		
		// bytes of the owned textures and storage
		virtual int getMemoryUsage() const;
		
		// description
		int getType() const { return type; }
		int getFlags() const { return flags; }
		int getWidth() const { return width; }
		int getHeight() const { return height; }
		int getDepth() const { return depth; }
		int getNumLayers() const { return num_layers; }
		// 2, 4 or 8 by the first multisample bit set, else 0
		int getMultisample() const { return getMultisample(flags); }
		static int getMultisample(int flags);
		
		// what a flag word asks for: TextureFormat codes or -1, and the texture
		// flags of the textures the target owns
		static int getColorFormat(int flags);
		static int getDepthFormat(int flags);
		static int getTextureFlags(int flags);
		
	protected:
		
		// the description of a new target: 2D, flags 0, 1x1x1, one layer
		void clear_description();
		
		int type;				// TEXTURE_* type
		int flags;				// TextureRenderFlags word
		int width;
		int height;
		int depth;
		int num_layers;			// 6 for Cube, the array size for 2D_Array
		
	private:
		TextureRender(const TextureRender&) = delete;
		TextureRender &operator=(const TextureRender&) = delete;
};

#endif /* __VELMORA_TEXTURE_RENDER_H__ */
