/* WidgetLabel: one text, plain, wrapped or rich.
 *
 * Takes clicks only when it carries a click-type callback; otherwise it only
 * tracks the mouse over it. Value widgets write into attached labels.
 */

#ifndef __VELMORA_WIDGET_LABEL_H__
#define __VELMORA_WIDGET_LABEL_H__

#include "gui/Widget.h"

/*
 */
class WidgetLabel : public Widget {
	public:
		WidgetLabel(Gui *gui,const char *text = nullptr);
		~WidgetLabel() override;
		
		// fires GUI_CHANGED on every call, also with the same text
		void setText(const char *text);
		const char *getText() const { return text.get(); }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
		
	private:
		int text_width;
		int text_height;
		String text;
};

// a widget with a click-type callback takes the focus like a pressable one
int widget_has_click_callbacks(const Widget *widget);

#endif /* __VELMORA_WIDGET_LABEL_H__ */
