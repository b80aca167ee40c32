/* WidgetVSlider: the vertical slider; the minimum is at the top.
 */

#ifndef __VELMORA_WIDGET_VSLIDER_H__
#define __VELMORA_WIDGET_VSLIDER_H__

#include "gui/widgets/WidgetSlider.h"

/*
 */
class WidgetVSlider : public WidgetSlider {
	public:
		WidgetVSlider(Gui *gui,int min = 0,int max = 100,int value = 0);
		~WidgetVSlider() override;
		
		// never below a sixteenth of the skin height
		void setButtonHeight(int size) { set_button_size(size); }
		int getButtonHeight() const { return get_button_size(); }
};

#endif /* __VELMORA_WIDGET_VSLIDER_H__ */
