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
		virtual ~WidgetManipulatorRotator();
		
		float getOutlineRadius() const { return outline_radius; }
		
		virtual void arrange();
		virtual void render();
		
	protected:
		virtual void select_axis();
		virtual void start_drag();
		virtual void drag();
		virtual int get_cursor() const { return GUI_CURSOR_ROTATE; }
		virtual int keeps_start() const { return 0; }
		
	private:
		vec3 ring_point(int ring,float t) const;
		float get_ring_angle() const;
		
		float outline_radius;
		vec4 view_plane;
		vec3 rotation_axis;
		vec3 current_point;
};

#endif /* __VELMORA_WIDGET_MANIPULATOR_ROTATOR_H__ */
