/* WidgetButton: the push and toggle button.
 *
 * A framed box from the button skin with a caption, an image before it, or
 * both. A plain button clicks on a left release over it; a toggle button
 * shows its new state on the press and changes it on a release over it.
 */

#ifndef __VELMORA_WIDGET_BUTTON_H__
#define __VELMORA_WIDGET_BUTTON_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetTextureSource.h"

/*
 */
class WidgetButton : public Widget {
	public:
		WidgetButton(Gui *gui,const char *text = nullptr);
		~WidgetButton() override;
		
		void setText(const char *text) { this->text = text ? text : ""; }
		const char *getText() const { return text.get(); }
		void setBackground(int b) { background = b; }
		int getBackground() const { return background; }
		void setTextAlign(int align) { text_align = align; }
		int getTextAlign() const { return text_align; }
		
		// resets the state without callbacks
		void setToggleable(int t);
		int isToggleable() const { return toggleable; }
		// a change fires CLICKED and CHANGED, then CLICKED in every case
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
		void expand(int width,int height) override;
		void destroy() override;
		void render() override;
		
	private:
		int background;
		WidgetTextureSource source;
		int text_width;
		int text_height;
		int extra_width;
		int text_align;
		String text;
		int toggleable;
		// 0 up, 1 down, 2 up pressed (shown down), -1 down pressed (shown up)
		int toggled;
};

// the press, release and accelerator rules buttons and icons share
void widget_button_check(Widget *widget,int x,int y,int toggleable,int &toggled,int w,int h);
int widget_button_key(Widget *widget,unsigned int key,const Vector<int> &accels,int toggleable,int &toggled);
void widget_button_toggle(Widget *widget,int state,int &toggled);

#endif /* __VELMORA_WIDGET_BUTTON_H__ */
