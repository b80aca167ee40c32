/* WidgetVSpacer: a vertical separator line between the children of a box.
 *
 * As wide as its skin texture and as tall as the box offers; it takes no
 * input.
 */

#ifndef __VELMORA_WIDGET_VSPACER_H__
#define __VELMORA_WIDGET_VSPACER_H__

#include "gui/Widget.h"

/*
 */
class WidgetVSpacer : public Widget {
	public:
		WidgetVSpacer(Gui *gui);
		virtual ~WidgetVSpacer();
		
		virtual void checkCallbacks(int x,int y);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void render();
};

#endif /* __VELMORA_WIDGET_VSPACER_H__ */
