/* WidgetSprite: a textured image widget.
 *
 * The GUI root draws one as its mouse sprite, through the Widget passes only.
 * Here it draws its texture stretched over its size; layers come with the
 * widget controls.
 */

#ifndef __VELMORA_WIDGET_SPRITE_H__
#define __VELMORA_WIDGET_SPRITE_H__

#include "gui/Widget.h"

/*
 */
class WidgetSprite : public Widget {
	public:
		WidgetSprite(Gui *gui,const char *name = 0);
		virtual ~WidgetSprite();
		
		// loads the texture through the Gui; null or "" removes it
		void setTexture(const char *name);
		Texture *getTexture() const { return texture; }
		
		virtual void arrange();
		virtual void render();
		virtual void destroy();
		
	private:
		String texture_name;
		Texture *texture;
};

#endif /* __VELMORA_WIDGET_SPRITE_H__ */
