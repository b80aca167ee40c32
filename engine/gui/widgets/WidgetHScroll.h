/* WidgetHScroll: the horizontal scroll bar.
 */

#ifndef __VELMORA_WIDGET_HSCROLL_H__
#define __VELMORA_WIDGET_HSCROLL_H__

#include "gui/widgets/WidgetScroll.h"

/*
 */
class WidgetHScroll : public WidgetScroll {
	public:
		/* The four numbers go on to WidgetScroll unchanged; by default the object is ten times the
		   frame, 100 to 10. */
		WidgetHScroll(Gui *gui,int object_size = 100,int frame_size = 10,int step_size = 1,int value = 0);
		~WidgetHScroll() override;
};

#endif /* __VELMORA_WIDGET_HSCROLL_H__ */
