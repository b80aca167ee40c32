/* WidgetManipulatorScaler: turned axes, picking, the scale and the drawing.
 */

#include <math.h>
#include <stdio.h>

#include "base/NumberLocale.h"
#include "math/Mat3.h"
#include "math/Transform.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetManipulatorScaler.h"

/*
 */
static const vec4 red(1.0f,0.0f,0.0f,1.0f);
static const vec4 green(0.0f,1.0f,0.0f,1.0f);
static const vec4 blue(0.0f,0.0f,1.0f,1.0f);
static const vec4 yellow(1.0f,1.0f,0.0f,1.0f);
static const vec4 fill(0.5f,0.5f,0.5f,0.25f);
static const vec4 fill_selected(1.0f,1.0f,0.0f,0.25f);

/*
 */
WidgetManipulatorScaler::WidgetManipulatorScaler(Gui *gui) : WidgetManipulator(gui) {
	
}

WidgetManipulatorScaler::~WidgetManipulatorScaler() {
	
}

/*
 */
void WidgetManipulatorScaler::arrange() {
	// The centre is set ahead of arrange_scale because the side tests below need the current
	// position.
	center = transform.getColumn3(3);
	vec3 dir = get_camera() - center;
	// every axis points to the camera's side of the centre
	if(dot(axis_x,dir) < 0.0f) axis_x = -axis_x;
	// The drag measures along the turned axis, so pulling a box away from the centre enlarges
	// whichever way the axis points.
	if(dot(axis_y,dir) < 0.0f) axis_y = -axis_y;
	if(dot(axis_z,dir) < 0.0f) axis_z = -axis_z;
	arrange_scale();
	screen_points[0] = transform_point(center + axis_x * scale);
	screen_points[1] = transform_point(center + axis_y * scale);
	screen_points[2] = transform_point(center + axis_z * scale);
	// Points 3 to 5 sit halfway along the axes and are the corners of the even-scale triangle.
	// They need the scale that arrange_scale has just set.
	screen_points[3] = transform_point(center + axis_x * (0.5f * scale));
	screen_points[4] = transform_point(center + axis_y * (0.5f * scale));
	screen_points[5] = transform_point(center + axis_z * (0.5f * scale));
	arrange_rectangle();
}

void WidgetManipulatorScaler::select_axis() {
	vec3 px,py,pz;
	select_axis_planes(px,py,pz);
	// An axis found by the shared test wins over the triangle.
	if(handle != -1) return;
	auto inside = [&](const vec3 &p,const vec3 &u,const vec3 &v) {
		float a = dot(p - center,u) / scale;
		float b = dot(p - center,v) / scale;
		// The sum bounds a triangle, not a square: 0.2 and 0.2 lie inside, while 0.3 and 0.3 add
		// up to 0.6 and lie outside.
		return a >= 0.0f && b >= 0.0f && a + b <= 0.5f;
	};
	if(inside(px,axis_y,axis_z) || inside(py,axis_x,axis_z) || inside(pz,axis_x,axis_y)) {
		vec2 m = get_mouse();
		handle = 6;
		// For handle 6 the start point holds screen pixels, not a world position; drag reads only
		// its y.
		start_point = vec3(m.x,m.y,0.0f);
	}
}

void WidgetManipulatorScaler::drag() {
	vec3 dx,dy,dz;
	// Handle 6 has no axis of its own. It passes 0 just to keep the index valid, and its case
	// below doesn't use d.
	int axis = (handle >= 0 && handle <= 2) ? handle : 0;
	vec3 d = get_axis_offset(axis,dx,dy,dz);
	vec2 m = get_mouse();
	// Each frame starts again from the drag start, so the factors apply to the original transform
	// and don't multiply up from frame to frame.
	transform = start_transform;
	arrange();
	vec3 f(1.0f,1.0f,1.0f);
	switch(handle) {
		// An offset of 3 along the axis gives a factor of 1.3, and one of -5 gives 0.5.
		case 0: f.x = 1.0f + 0.1f * dot(axis_x,d); break;
		case 1: f.y = 1.0f + 0.1f * dot(axis_y,d); break;
		case 2: f.z = 1.0f + 0.1f * dot(axis_z,d); break;
		case 6: {
			// Screen y grows downwards, so moving up enlarges: 50 pixels up at size 100 gives
			// 1.05. A size of 0 is replaced by 1 to avoid the division by zero.
			float s = 1.0f + 0.1f * (start_point.y - m.y) / ((size > 0) ? size : 1);
			f = vec3(s,s,s);
			break;
		}
	}
	// Multiplying on the right scales along the transform's own axes and leaves its position
	// column alone. The leading :: is needed because the member scale hides the function.
	set_drag_transform(transform * ::scale(f));
	// Brings the screen points back in line with the transform that was just set.
	arrange();
}

/*
 */
void WidgetManipulatorScaler::render() {
	if(gui == nullptr || is_visible() == 0) return;
	// The handle is picked again on each frame without a mouse grab and stays fixed during a drag.
	if(isEnabled() && Gui::getMouseGrab() == 0) select_axis();
	vec4 colors[3];
	colors[0] = (handle == 0 || handle == 6) ? yellow : red;
	colors[1] = (handle == 1 || handle == 6) ? yellow : green;
	colors[2] = (handle == 2 || handle == 6) ? yellow : blue;
	vec4 tri = (handle == 6) ? fill_selected : fill;
	const vec2 *p = screen_points;
	const vec2 &c = screen_center;
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(nullptr);
	// The last corner is repeated to draw a triangle as a quad.
	render_quad(p[3],tri,p[4],tri,p[5],tri,p[5],tri);
	render_quad_end();
	set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
	render_line_begin();
	render_line(p[3],tri,p[4],tri);
	render_line(p[4],tri,p[5],tri);
	render_line(p[5],tri,p[3],tri);
	for(int k = 0; k < 3; k++) render_line(c,colors[k],p[k],colors[k]);
	render_line_end();
	// the boxes, face by face: -Z, +Z, -Y, +X, +Y, -X
	static const signed char faces[6][4][3] = {
		{ { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 } },
		{ { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } },
		{ { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 }, { -1, -1, 1 } },
		{ { 1, -1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { 1, -1, 1 } },
		{ { 1, 1, -1 }, { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 } },
		{ { -1, 1, -1 }, { -1, -1, -1 }, { -1, -1, 1 }, { -1, 1, 1 } },
	};
	const vec3 axes[3] = { axis_x, axis_y, axis_z };
	float e = 0.05f * scale;
	render_quad_begin(nullptr);
	for(int f = 0; f < 6; f++) {
		for(int k = 0; k < 3; k++) {
			// With its middle at 0.95 and a half edge of 0.05, the box ends exactly at the tip of
			// the axis line.
			vec3 b = center + axes[k] * (0.95f * scale);
			vec2 q[4];
			for(int i = 0; i < 4; i++) {
				const signed char *s = faces[f][i];
				// The signs from the table choose a corner; all three boxes share the same
				// directions and differ only in their middle.
				q[i] = transform_point(b + (axis_x * s[0] + axis_y * s[1] + axis_z * s[2]) * e);
			}
			render_quad(q[0],colors[k],q[1],colors[k],q[2],colors[k],q[3],colors[k]);
		}
	}
	render_quad_end();
	if(isEnabled() && isFocused() && Gui::getMouseGrab()) {
		mat3 r = mat3(transform);
		// Taking the rotation out leaves the scale factors on the diagonal. The labels therefore
		// show the total scale, not the change in this drag: a transform already scaled by 2 and
		// dragged by 1.5 reads 3.000.
		mat3 m = inverse(orthonormalize(r)) * r;
		char text[64];
		if(handle == 0 || handle == 6) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",m.m00);
			render_label(p[0],text);
		}
		if(handle == 1 || handle == 6) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",m.m11);
			render_label(p[1],text);
		}
		if(handle == 2 || handle == 6) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",m.m22);
			render_label(p[2],text);
		}
	}
}
