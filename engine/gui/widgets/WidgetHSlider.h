/* WidgetHSlider: the horizontal slider; the minimum is at the left.
 */

#ifndef __VELMORA_WIDGET_HSLIDER_H__
#define __VELMORA_WIDGET_HSLIDER_H__

#include "gui/widgets/WidgetSlider.h"

/*
 */
class WidgetHSlider : public WidgetSlider {
	public:
		WidgetHSlider(Gui *gui,int min = 0,int max = 100,int value = 0);
		~WidgetHSlider() override;
		
		// never below a sixteenth of the skin width
		void setButtonWidth(int size) { set_button_size(size); }
		int getButtonWidth() const { return get_button_size(); }
};

#endif /* __VELMORA_WIDGET_HSLIDER_H__ */
