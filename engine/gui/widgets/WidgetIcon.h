/* WidgetIcon: a button made of a picture alone.
 *
 * The image holds four looks: normal and pressed in its left column, their
 * highlights in the right one. An optional text is drawn over it.
 */

#ifndef __VELMORA_WIDGET_ICON_H__
#define __VELMORA_WIDGET_ICON_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetTextureSource.h"

/*
 */
class WidgetIcon : public Widget {
	public:
		WidgetIcon(Gui *gui,const char *texture = nullptr);
		~WidgetIcon() override;
		
		void setText(const char *text) { this->text = text ? text : ""; }
		const char *getText() const { return text.get(); }
		void setTextAlign(int align) { text_align = align; }
		int getTextAlign() const { return text_align; }
		
		void setToggleable(int t);
		int isToggleable() const { return toggleable; }
		void setToggled(int state);
		int isToggled() const { return toggled > 0; }
		
		void setTexture(const char *name);
		const char *getTexture() const { return source.name.get(); }
		void setImage(const Image &image);
		const Image &getImage() const { return source.image; }
		void setResource(const char **resource);
		const char **getResource() const { return source.resource; }
		Texture *get_texture() const { return source.texture; }
		
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		void arrange() override;
		void destroy() override;
		void render() override;
		
	private:
		WidgetTextureSource source;
		int text_align;
		String text;
		int toggleable;
		int toggled;
};

#endif /* __VELMORA_WIDGET_ICON_H__ */
