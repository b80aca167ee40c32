/* WidgetVScroll: the vertical axis of the scroll bar.
 */

#include "gui/widgets/WidgetVScroll.h"

/*
 */
WidgetVScroll::WidgetVScroll(Gui *gui,int o,int f,int s,int v) : WidgetScroll(WIDGET_VSCROLL,gui,o,f,s,v) {
	
}

WidgetVScroll::~WidgetVScroll() {
	
}
