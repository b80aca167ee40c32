/* WidgetManipulatorTranslator: arrows and plane squares that move a
 * transform, snapped to the step in the basis frame.
 */

#ifndef __VELMORA_WIDGET_MANIPULATOR_TRANSLATOR_H__
#define __VELMORA_WIDGET_MANIPULATOR_TRANSLATOR_H__

#include "gui/widgets/WidgetManipulator.h"

/*
 */
class WidgetManipulatorTranslator : public WidgetManipulator {
	public:
		WidgetManipulatorTranslator(Gui *gui);
		~WidgetManipulatorTranslator() override;
		
		void arrange() override;
		void render() override;
		
	protected:
		void select_axis() override;
		void drag() override;
		int get_cursor() const override { return GUI_CURSOR_MOVE; }
		
	private:
		// SX, SY, SZ, QX, QY, QZ, QYZ, QZX, QXY
		vec2 screen_points[9];
};

#endif /* __VELMORA_WIDGET_MANIPULATOR_TRANSLATOR_H__ */
