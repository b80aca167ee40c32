/* WidgetHBox: the horizontal box, a vertical box laid out left to right.
 */

#ifndef __VELMORA_WIDGET_HBOX_H__
#define __VELMORA_WIDGET_HBOX_H__

#include "gui/containers/WidgetVBox.h"

/*
 */
class WidgetHBox : public WidgetVBox {
	public:
		WidgetHBox(Gui *gui,int space_x = 0,int space_y = 0);
		~WidgetHBox() override;
		
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
};

#endif /* __VELMORA_WIDGET_HBOX_H__ */
