/* WidgetManipulatorTranslator: picking, the move and the drawing.
 */

#include <math.h>
#include <stdio.h>

#include "base/NumberLocale.h"
#include "math/Transform.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetManipulatorTranslator.h"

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
WidgetManipulatorTranslator::WidgetManipulatorTranslator(Gui *gui) : WidgetManipulator(gui) {
	
}

WidgetManipulatorTranslator::~WidgetManipulatorTranslator() {
	
}

/*
 */
void WidgetManipulatorTranslator::arrange() {
	arrange_scale();
	const vec3 &X = axis_x;
	const vec3 &Y = axis_y;
	const vec3 &Z = axis_z;
	float s = scale;
	// Points 0 to 2 are the arrow tips, which render also uses as the tips of the cones.
	screen_points[0] = transform_point(center + X * s);
	screen_points[1] = transform_point(center + Y * s);
	screen_points[2] = transform_point(center + Z * s);
	// Points 3 to 5 are the square corners on the axes and 6 to 8 the outer corners, each the sum
	// of two axes. The factor 0.3 must match the limit in select_axis, or the squares drawn and
	// the squares picked would differ.
	screen_points[3] = transform_point(center + X * (0.3f * s));
	screen_points[4] = transform_point(center + Y * (0.3f * s));
	screen_points[5] = transform_point(center + Z * (0.3f * s));
	screen_points[6] = transform_point(center + (Y + Z) * (0.3f * s));
	screen_points[7] = transform_point(center + (Z + X) * (0.3f * s));
	screen_points[8] = transform_point(center + (X + Y) * (0.3f * s));
	arrange_rectangle();
}

void WidgetManipulatorTranslator::select_axis() {
	vec3 px,py,pz;
	select_axis_planes(px,py,pz);
	// An arrow found by the shared test wins over the squares.
	if(handle != -1) return;
	vec3 camera = get_camera();
	auto inside = [&](const vec3 &p,const vec3 &u,const vec3 &v) {
		float a = dot(p - center,u) / scale;
		float b = dot(p - center,v) / scale;
		// Both coordinates are limited separately, which makes a square: 0.2 and 0.3 lie inside,
		// 0.2 and 0.31 outside.
		return a >= 0.0f && a <= 0.3f && b >= 0.0f && b <= 0.3f;
	};
	if(inside(px,axis_y,axis_z)) {
		handle = 6;
		start_point = px;
	}
	// The squares can overlap on screen, so a later one replaces an earlier hit only when its
	// point is nearer to the camera. With hits at distances 12, 10 and 11, handle 6 gives way to
	// 7, and 8 doesn't replace it.
	if(inside(py,axis_x,axis_z) && (handle == -1 || (handle == 6 && length(py - camera) < length(px - camera)))) {
		handle = 7;
		start_point = py;
	}
	if(inside(pz,axis_x,axis_y) && (handle == -1 || (handle == 6 && length(pz - camera) < length(px - camera)) ||
		(handle == 7 && length(pz - camera) < length(py - camera)))) {
		handle = 8;
		start_point = pz;
	}
}

void WidgetManipulatorTranslator::drag() {
	vec3 dx,dy,dz;
	// The plane handles pass axis 0 only to keep the index valid; their cases use dx, dy or dz and
	// leave d alone.
	int axis = (handle >= 0 && handle <= 2) ? handle : 0;
	vec3 d = get_axis_offset(axis,dx,dy,dz);
	// Going back to the drag start makes the offset count from there, so the move isn't added
	// again on each frame.
	transform = start_transform;
	arrange();
	const vec3 &X = axis_x;
	const vec3 &Y = axis_y;
	const vec3 &Z = axis_z;
	vec3 t;
	switch(handle) {
		// Keeps only the part of the offset along the axis: with X = (1, 0, 0), an offset of (3,
		// 1, 0) moves by (3, 0, 0).
		case 0: t = X * dot(X,d); break;
		case 1: t = Y * dot(Y,d); break;
		case 2: t = Z * dot(Z,d); break;
		// A plane handle keeps the two parts that lie in its plane and drops the one along its
		// normal.
		case 6: t = Z * dot(Z,dx) + Y * dot(Y,dx); break;
		case 7: t = Z * dot(Z,dy) + X * dot(X,dy); break;
		case 8: t = Y * dot(Y,dz) + X * dot(X,dz); break;
	}
	// Multiplying on the left moves the transform in world space and leaves its rotation and scale
	// unchanged.
	mat4 m = translate(t) * transform;
	// The resulting position is snapped, not the distance moved. With a step of 0.5 and an
	// unturned basis, a start at 0.4 moved by 1.0 reaches 1.4 and lands on 1.5.
	m.setColumn3(3,snap_value(m.getColumn3(3)));
	set_drag_transform(m);
	// The centre has moved, so the screen points are computed again; the labels in render also
	// read the new centre.
	arrange();
}

/*
 */
void WidgetManipulatorTranslator::render() {
	if(gui == nullptr || is_visible() == 0) return;
	// Picking runs only without a mouse grab, so a drag keeps the handle it began with.
	if(isEnabled() && Gui::getMouseGrab() == 0) select_axis();
	// A plane handle lights both axes it moves along, so X is yellow for 0, 7 and 8.
	vec4 cx = (handle == 0 || handle == 7 || handle == 8) ? yellow : red;
	vec4 cy = (handle == 1 || handle == 6 || handle == 8) ? yellow : green;
	vec4 cz = (handle == 2 || handle == 6 || handle == 7) ? yellow : blue;
	vec4 fyz = (handle == 6) ? fill_selected : fill;
	vec4 fxz = (handle == 7) ? fill_selected : fill;
	vec4 fxy = (handle == 8) ? fill_selected : fill;
	const vec2 *p = screen_points;
	const vec2 &c = screen_center;
	render_line_begin();
	// The trail from where the drag began to the centre. The start is recorded on every idle
	// frame, so outside a drag the line has no length.
	render_line(transform_point(start_transform.getColumn3(3)),yellow,c,yellow);
	render_line_end();
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(nullptr);
	// Each square goes round from the centre through one axis corner and the outer corner to the
	// other axis corner.
	render_quad(c,fxy,p[3],fxy,p[8],fxy,p[4],fxy);
	render_quad(c,fyz,p[4],fyz,p[6],fyz,p[5],fyz);
	render_quad(c,fxz,p[5],fxz,p[7],fxz,p[3],fxz);
	render_quad_end();
	set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
	render_line_begin();
	// Only the two outer edges of each square are drawn here; the inner two lie on the axis lines.
	render_line(p[3],fxy,p[8],fxy);
	render_line(p[3],fxz,p[7],fxz);
	render_line(p[4],fyz,p[6],fyz);
	render_line(p[4],fxy,p[8],fxy);
	render_line(p[5],fxz,p[7],fxz);
	render_line(p[5],fyz,p[6],fyz);
	render_line(c,cx,p[0],cx);
	render_line(c,cy,p[1],cy);
	render_line(c,cz,p[2],cz);
	render_line_end();
	// the arrow heads: cones of 16 segments
	const vec3 axes[3] = { axis_x, axis_y, axis_z };
	const vec4 colors[3] = { cx, cy, cz };
	render_quad_begin(nullptr);
	for(int i = 0; i < 16; i++) {
		float a = i * 3.14159265f / 8.0f;
		float b = (i + 1) * 3.14159265f / 8.0f;
		for(int k = 0; k < 3; k++) {
			const vec3 &A = axes[k];
			// B and D are the two axes other than A: Y and Z for X, X and Z for Y, X and Y for Z.
			const vec3 &B = axes[(k == 0) ? 1 : 0];
			const vec3 &D = axes[(k == 2) ? 1 : 2];
			// The rim of the cone sits at 0.75 of the axis with a radius of 0.05 of the scale. The
			// tip is given twice below, so each quad is a triangle.
			vec3 ra = center + (A * 0.75f + B * (0.05f * sinf(a)) + D * (0.05f * cosf(a))) * scale;
			vec3 rb = center + (A * 0.75f + B * (0.05f * sinf(b)) + D * (0.05f * cosf(b))) * scale;
			render_quad(transform_point(ra),colors[k],p[k],colors[k],transform_point(rb),colors[k],p[k],colors[k]);
		}
	}
	render_quad_end();
	if(isEnabled() && isFocused() && Gui::getMouseGrab()) {
		// The labels give the distance from the drag start after snapping: a start x of 1 and a
		// centre x of 2.5 read 1.500.
		vec3 start = start_transform.getColumn3(3);
		char text[64];
		if(handle == 0 || handle == 8 || handle == 7) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",center.x - start.x);
			render_label(p[0],text);
		}
		if(handle == 1 || handle == 6 || handle == 8) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",center.y - start.y);
			render_label(p[1],text);
		}
		if(handle == 2 || handle == 7 || handle == 6) {
			NumberLocale::snprintf(text,sizeof(text),"%.3f",center.z - start.z);
			render_label(p[2],text);
		}
	}
}
