/* WidgetManipulatorScaler: axes with boxes that scale a transform along
 * its own axes, and a triangle that scales it evenly. Nothing snaps and
 * the position never changes; the axes turn toward the camera.
 */

#ifndef __VELMORA_WIDGET_MANIPULATOR_SCALER_H__
#define __VELMORA_WIDGET_MANIPULATOR_SCALER_H__

#include "gui/widgets/WidgetManipulator.h"

/*
 */
class WidgetManipulatorScaler : public WidgetManipulator {
	public:
		WidgetManipulatorScaler(Gui *gui);
		~WidgetManipulatorScaler() override;
		
		void arrange() override;
		void render() override;
		
	protected:
		void select_axis() override;
		void drag() override;
		int get_cursor() const override { return GUI_CURSOR_SCALE; }
		
	private:
		// SX, SY, SZ, HX, HY, HZ
		vec2 screen_points[6];
};

#endif /* __VELMORA_WIDGET_MANIPULATOR_SCALER_H__ */
