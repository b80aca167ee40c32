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
		~WidgetVSpacer() override;
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
};

#endif /* __VELMORA_WIDGET_VSPACER_H__ */
