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
		virtual ~WidgetHPaned();
		
		virtual void checkCallbacks(int x,int y);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void render(int x0,int y0,int x1,int y1);
};

#endif /* __VELMORA_WIDGET_HPANED_H__ */
