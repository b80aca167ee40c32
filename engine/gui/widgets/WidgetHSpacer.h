/* WidgetHSpacer: a horizontal separator line between the children of a box.
 *
 * As tall as its skin texture and as wide as the box offers; it takes no
 * input.
 */

#ifndef __VELMORA_WIDGET_HSPACER_H__
#define __VELMORA_WIDGET_HSPACER_H__

#include "gui/Widget.h"

/*
 */
class WidgetHSpacer : public Widget {
	public:
		WidgetHSpacer(Gui *gui);
		~WidgetHSpacer() override;
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
};

#endif /* __VELMORA_WIDGET_HSPACER_H__ */
