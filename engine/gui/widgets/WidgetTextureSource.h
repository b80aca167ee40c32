/* WidgetTextureSource: a picture given as a file name, an image copy or an
 * image compiled into the engine, and the texture made from it.
 *
 * Buttons, icons and sprite layers keep one; only one of the three sources
 * is set at a time, and destroy() makes the texture again from it after the
 * renderer dropped its resources.
 */

#ifndef __VELMORA_WIDGET_TEXTURE_SOURCE_H__
#define __VELMORA_WIDGET_TEXTURE_SOURCE_H__

#include "base/String.h"
#include "image/Image.h"

class Gui;
class Texture;

/*
 */
struct WidgetTextureSource {
	WidgetTextureSource();
	~WidgetTextureSource();
	WidgetTextureSource(const WidgetTextureSource &s);
	WidgetTextureSource &operator=(const WidgetTextureSource &s);
	
	// deletes the texture when it is the source's own
	void release();
	// each clears the other sources; a null name gives no texture, a file
	// that does not load (the empty name too) the Gui's placeholder
	void setTexture(Gui *gui,const char *name);
	void setImage(Gui *gui,const Image &image,int refill);
	void setResource(Gui *gui,const char **resource);
	// a texture owned elsewhere; it is never deleted here
	void setRender(Texture *texture);
	// frees the GPU side, then makes the texture again from the source
	void destroy(Gui *gui);
	
	String name;
	Image image;
	const char **resource;
	Texture *texture;
	int owned;
};

#endif /* __VELMORA_WIDGET_TEXTURE_SOURCE_H__ */
