/* WidgetHPaned: the paned box with its two children side by side.
 */

#ifndef __VELMORA_WIDGET_HPANED_H__
#define __VELMORA_WIDGET_HPANED_H__

#include "gui/widgets/WidgetVPaned.h"

/*
 */
class WidgetHPaned : public WidgetVPaned {
	public:
		WidgetHPaned(Gui *gui);
		~WidgetHPaned() override;
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
};

#endif /* __VELMORA_WIDGET_HPANED_H__ */
