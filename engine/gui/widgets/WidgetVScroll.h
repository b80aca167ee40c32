/* WidgetVScroll: the vertical scroll bar.
 */

#ifndef __VELMORA_WIDGET_VSCROLL_H__
#define __VELMORA_WIDGET_VSCROLL_H__

#include "gui/widgets/WidgetScroll.h"

/*
 */
class WidgetVScroll : public WidgetScroll {
	public:
		/* The constructor only hands these values on, in this order, to WidgetScroll with the type
		   WIDGET_VSCROLL; the behaviour is inherited. */
		WidgetVScroll(Gui *gui,int object_size = 100,int frame_size = 10,int step_size = 1,int value = 0);
		~WidgetVScroll() override;
};

#endif /* __VELMORA_WIDGET_VSCROLL_H__ */
