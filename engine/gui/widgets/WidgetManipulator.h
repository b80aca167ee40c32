/* WidgetManipulator: the common part of the translate, rotate and scale
 * gizmos.
 *
 * Its owner hands it the view's projection and modelview, the basis whose
 * axes it shows and the transform it edits; it projects its handles, picks
 * the one under the mouse and drags the transform, firing GUI_CHANGED on
 * every change and GUI_CLICKED at the end of a drag. It draws at screen
 * positions in the Gui's root, where it lies with GUI_ALIGN_OVERLAP, and
 * keeps the focus only while it drags.
 */

#ifndef __VELMORA_WIDGET_MANIPULATOR_H__
#define __VELMORA_WIDGET_MANIPULATOR_H__

#include "math/Vec3.h"
#include "gui/Widget.h"

/*
 */
class WidgetManipulator : public Widget {
	public:
		~WidgetManipulator() override;
		
		// never negative
		void setSize(int size);
		int getSize() const { return size; }
		// never below 1e-6
		void setStep(float step);
		float getStep() const { return step; }
		void setBasis(const mat4 &basis);
		const mat4 &getBasis() const { return basis; }
		// fires GUI_CHANGED on every call
		void setTransform(const mat4 &transform);
		const mat4 &getTransform() const { return transform; }
		// given for an aspect of 1; the Gui's aspect is applied here
		void setProjection(const mat4 &projection);
		const mat4 &getProjection() const { return projection; }
		void setModelview(const mat4 &modelview);
		const mat4 &getModelview() const { return modelview; }
		
		const vec3 &getAxisX() const { return axis_x; }
		const vec3 &getAxisY() const { return axis_y; }
		const vec3 &getAxisZ() const { return axis_z; }
		int getHandle() const { return handle; }
		
		// world to screen, dividing by |w| so points behind keep their side
		vec2 transform_point(const vec3 &p) const;
		// two points on the line under a screen point
		void unproject_point(const vec2 &mouse,vec3 &camera,vec3 &point) const;
		// where that line meets a plane; a plane seen edge-on gives the
		// camera's foot on it
		vec3 unproject_point(const vec2 &mouse,const vec4 &plane) const;
		// the point under the mouse on the near half of a sphere
		vec3 unproject_point(const vec2 &mouse,const vec3 &center,float radius) const;
		// screen distance from p to the segment a-b
		float get_distance(const vec2 &a,const vec2 &b,const vec2 &p) const;
		// to the step, half away from zero, in 64 bits
		float snap_value(float value) const;
		vec3 snap_value(const vec3 &point) const;
		
		void checkCallbacks(int x,int y) override;
		
	protected:
		WidgetManipulator(Gui *gui);
		
		// the kinds' parts of the mouse protocol
		virtual void select_axis() = 0;
		virtual void start_drag() { }
		virtual void drag() = 0;
		virtual int get_cursor() const = 0;
		// the translator and the scaler record the drag start every idle frame
		virtual int keeps_start() const { return 1; }
		
		// the constant on-screen size: center, screen_center and scale
		void arrange_scale();
		// the square rectangle of the translator and the scaler
		void arrange_rectangle();
		vec2 get_mouse() const;
		vec3 get_camera() const { return imodelview.getColumn3(3); }
		// the axis test of the translator and the scaler
		void select_axis_planes(vec3 &px,vec3 &py,vec3 &pz);
		// the axis offsets of a drag frame and the offset of the axis's plane
		vec3 get_axis_offset(int axis,vec3 &dx,vec3 &dy,vec3 &dz) const;
		void render_label(const vec2 &end,const char *text);
		int is_visible() const;
		// a transform that is not finite never replaces the edited one
		void set_drag_transform(const mat4 &m);
		void give_focus_back();
		
		Widget *return_focus;
		int size;
		float step;
		mat4 basis;
		vec3 axis_x;
		vec3 axis_y;
		vec3 axis_z;
		mat4 transform;
		mat4 projection;
		mat4 modelview;
		mat4 imodelview;
		mat4 mvp;
		
		vec3 center;
		vec2 screen_center;
		float scale;
		int handle;
		mat4 start_transform;
		vec3 start_point;
};

#endif /* __VELMORA_WIDGET_MANIPULATOR_H__ */
