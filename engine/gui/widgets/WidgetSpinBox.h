/* WidgetSpinBox: up and down buttons that step a value.
 *
 * Attached to an edit line it writes its value there, takes typed numbers
 * back and is stepped by the line's Up and Down keys and wheel. Holding a
 * button repeats, faster the further the mouse is dragged away.
 */

#ifndef __VELMORA_WIDGET_SPIN_BOX_H__
#define __VELMORA_WIDGET_SPIN_BOX_H__

#include "gui/Widget.h"

/*
 */
class WidgetSpinBox : public Widget {
	public:
		WidgetSpinBox(Gui *gui,int min = 0,int max = 100,int value = 0);
		~WidgetSpinBox() override;
		
		void setMinValue(int v) { min_value = v; }
		int getMinValue() const { return min_value; }
		void setMaxValue(int v) { max_value = v; }
		int getMaxValue() const { return max_value; }
		void setValue(int value);
		int getValue() const { return value; }
		// 1 the upper button held, -1 the lower one, 0 none
		int getDirection() const { return direction; }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void render() override;
		
		// value to text into the attached edit lines
		void update_attaches();
		
	private:
		int min_value;
		int max_value;
		int value;
		int direction;
		double repeat_time;
};

#endif /* __VELMORA_WIDGET_SPIN_BOX_H__ */
