/* WidgetItemImage: the icon image of the item widgets (combo, menu, list
 * and tree boxes) and their common row height.
 *
 * The image is a vertical strip of square cells as wide as the texture;
 * item icon i is the cell from t = i / N to (i + 1) / N. It comes from a
 * file, an image copy or a compiled-in resource, whichever was set last,
 * and is rebuilt from that source when the GUI loses its textures.
 */

#ifndef __VELMORA_WIDGET_ITEM_IMAGE_H__
#define __VELMORA_WIDGET_ITEM_IMAGE_H__

#include "base/String.h"
#include "image/Image.h"

class Gui;
class Texture;

/*
 */
class WidgetItemImage {
	public:
		WidgetItemImage();
		~WidgetItemImage();
		
		void setTexture(Gui *gui,const char *name);
		const char *getTexture() const { return texture_name.get(); }
		void setImage(Gui *gui,const Image &image);
		const Image &getImage() const { return image; }
		void setResource(Gui *gui,const char **resource);
		const char **getResource() const { return resource; }
		// a new texture from the stored source
		void destroy(Gui *gui);
		
		Texture *get() const { return texture; }
		// the cell size, 0 without a texture
		int getWidth() const;
		// the cells of the strip, at least 1 with a texture
		int getNumCells() const;
		// the larger of the icon width and the font size, at least 1
		int getRowHeight(int font_size) const;
		
	private:
		WidgetItemImage(const WidgetItemImage&) = delete;
		WidgetItemImage &operator=(const WidgetItemImage&) = delete;
		
		String texture_name;
		Image image;
		const char **resource;
		Texture *texture;
};

#endif /* __VELMORA_WIDGET_ITEM_IMAGE_H__ */
