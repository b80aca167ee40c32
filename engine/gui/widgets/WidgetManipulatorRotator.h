/* WidgetManipulatorRotator: rings that turn a transform about the basis
 * axes by a snapped angle, and a trackball inside the sphere's outline.
 * The position never changes.
 */

#ifndef __VELMORA_WIDGET_MANIPULATOR_ROTATOR_H__
#define __VELMORA_WIDGET_MANIPULATOR_ROTATOR_H__

#include "gui/widgets/WidgetManipulator.h"

/*
 */
class WidgetManipulatorRotator : public WidgetManipulator {
	public:
		WidgetManipulatorRotator(Gui *gui);
		~WidgetManipulatorRotator() override;
		
		float getOutlineRadius() const { return outline_radius; }
		
		void arrange() override;
		void render() override;
		
	protected:
		void select_axis() override;
		void start_drag() override;
		void drag() override;
		int get_cursor() const override { return GUI_CURSOR_ROTATE; }
		int keeps_start() const override { return 0; }
		
	private:
		vec3 ring_point(int ring,float t) const;
		float get_ring_angle() const;
		
		float outline_radius;
		vec4 view_plane;
		vec3 rotation_axis;
		vec3 current_point;
};

#endif /* __VELMORA_WIDGET_MANIPULATOR_ROTATOR_H__ */
