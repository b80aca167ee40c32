/* WidgetHScroll: the horizontal axis of the scroll bar.
 */

#include "gui/widgets/WidgetHScroll.h"

/*
 */
WidgetHScroll::WidgetHScroll(Gui *gui,int o,int f,int s,int v) : WidgetScroll(WIDGET_HSCROLL,gui,o,f,s,v) {
	
}

WidgetHScroll::~WidgetHScroll() {
	
}
