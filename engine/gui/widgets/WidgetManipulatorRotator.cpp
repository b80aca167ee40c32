/* WidgetManipulatorRotator: outline, rings, the turn and the drawing.
 */

#include <math.h>
#include <stdio.h>

#include "base/NumberLocale.h"
#include "math/Transform.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetManipulatorRotator.h"

/*
 */
static const float pi = 3.14159265f;
// Turns the radians from atan2f into the degrees that snap_value and rotate are given here; pi / 2
// becomes 90.
static const float degrees = 57.2957763671875f;
static const vec4 axis_colors[3] = { vec4(1.0f,0.0f,0.0f,1.0f), vec4(0.0f,1.0f,0.0f,1.0f), vec4(0.0f,0.0f,1.0f,1.0f) };
static const vec4 yellow(1.0f,1.0f,0.0f,1.0f);
static const vec4 grey(0.5f,0.5f,0.5f,0.25f);

// A zero vector comes back as zero instead of NaN, because very short input skips the division.
static vec3 unit(const vec3 &v) {
	float l = dot(v,v);
	if(l < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l));
}

// Casting a float outside the int range is undefined, so the value is held to a billion either way
// first. The negated test also catches NaN, which becomes 0.
static int trunc_int(float v) {
	if(!(v > -1e9f)) return (v < 0.0f) ? -1000000000 : 0;
	if(v > 1e9f) return 1000000000;
	return (int)v;
}

/*
 */
WidgetManipulatorRotator::WidgetManipulatorRotator(Gui *gui) : WidgetManipulator(gui), outline_radius(1.0f),
	view_plane(0.0f,0.0f,0.0f,1.0f) {
	
}

WidgetManipulatorRotator::~WidgetManipulatorRotator() {
	
}

/*
 */
vec3 WidgetManipulatorRotator::ring_point(int ring,float t) const {
	// The ring lies in the plane of the two axes other than its own: ring 0 runs from Z at t = 0
	// to Y at pi / 2 and so circles X.
	float c = cosf(t) * scale;
	float s = sinf(t) * scale;
	if(ring == 0) return center + axis_z * c + axis_y * s;
	if(ring == 1) return center + axis_z * c + axis_x * s;
	return center + axis_y * c + axis_x * s;
}

void WidgetManipulatorRotator::arrange() {
	arrange_scale();
	vec3 camera = get_camera();
	float d = length(camera - center);
	float r = scale;
	// From a near camera the visible edge of a sphere looks wider than its radius. This is where
	// the tangent cone cuts the plane through the centre: d = 5 and r = 3 give sqrt(225 / 16) =
	// 3.75. With the camera inside the sphere there is no such edge, and the plain radius stands
	// in.
	if(r < d) outline_radius = sqrtf(d * d * r * r / (d * d - r * r));
	else outline_radius = r;
	if(!isfinite(outline_radius)) outline_radius = r;
	vec3 n = unit(camera - center);
	// The plane passes through the centre and faces the camera, so a positive dot product marks
	// the near half. Picking and drawing both rely on that sign.
	view_plane = vec4(n,-dot(n,center));
	// Scales the pixel size by the same widening: size 100 with radii 3.75 and 3 gives 125, a
	// rectangle 250 wide. A scale of 0 would give NaN here, hence the fallback to size.
	float L = size * outline_radius / r;
	if(!isfinite(L)) L = (float)size;
	position_x = trunc_int(screen_center.x - L);
	position_y = trunc_int(screen_center.y - L);
	arranged_width = arranged_height = 2 * trunc_int(L);
}

void WidgetManipulatorRotator::select_axis() {
	vec2 m = get_mouse();
	vec3 p = unproject_point(m,view_plane);
	if(outline_radius > length(p - center)) {
		start_point = unproject_point(m,center,outline_radius);
		handle = 0;
	} else if(handle != 0) {
		return;
	}
	const vec3 axes[3] = { axis_x, axis_y, axis_z };
	// Each ring is tested as 64 chords. The first chord within 5 pixels wins, so where rings cross
	// the lower segment decides, then X before Y before Z.
	for(int i = 0; i < 64; i++) {
		float a = i * pi / 32.0f;
		float b = (i + 1) * pi / 32.0f;
		for(int k = 0; k < 3; k++) {
			vec3 pa = ring_point(k,a);
			vec3 pb = ring_point(k,b);
			// A chord with both ends behind the view plane is not drawn by render, so it can't be
			// picked either.
			if(dot(view_plane,vec4(pa,1.0f)) <= 0.0f && dot(view_plane,vec4(pb,1.0f)) <= 0.0f) continue;
			if(get_distance(transform_point(pa),transform_point(pb),m) < 5.0f) {
				rotation_axis = axes[k];
				// The start point lies in the ring's own plane, where drag also puts the current
				// point, so the angle between them is a pure turn about the axis.
				start_point = unproject_point(m,vec4(axes[k],-dot(axes[k],center)));
				handle = k + 1;
				return;
			}
		}
	}
}

void WidgetManipulatorRotator::start_drag() {
	start_transform = transform;
	// With both points equal, get_ring_angle gives 0 until the first drag moves the current one.
	current_point = start_point;
}

// the ring angle from the start point to the current one, snapped
float WidgetManipulatorRotator::get_ring_angle() const {
	vec3 a = unit(start_point - center);
	vec3 b = unit(current_point - center);
	float x = dot(b,a);
	float angle;
	// The limits keep rounding from pushing x past 1 and the root below from going negative. They
	// cost under a tenth of a degree near 0 and 180.
	if(x < -0.999999f) angle = 180.0f;
	else if(x > 0.999999f) angle = 0.0f;
	else angle = atan2f(sqrtf(1.0f - x * x),x) * degrees;
	// The arc alone runs from 0 to 180; the side of the rotation axis on which the cross product
	// falls gives the sign. With a step of 15, a turn of -52 then snaps to -45.
	if(dot(rotation_axis,cross(a,b)) < 0.0f) angle = -angle;
	return snap_value(angle);
}

void WidgetManipulatorRotator::drag() {
	vec2 m = get_mouse();
	// Works on a frame without scale, so its inverse is a plain turn. The scale isn't lost: back
	// brings it in again from start_transform.
	mat4 t = orthonormalize(transform);
	set_drag_transform(t);
	arrange();
	// Cancels the current orientation and puts the starting one in its place. The result is the
	// whole turn applied to the drag start, so frames don't add up rounding errors, and the
	// position stays that of transform.
	mat4 back = mat4(mat3(inverse(mat4(mat3(transform)))) * mat3(start_transform));
	mat4 result;
	if(handle == 0) {
		current_point = unproject_point(m,center,scale);
		vec3 a = unit(start_point - center);
		vec3 b = unit(current_point - center);
		float x = dot(b,a);
		// Nearly equal or opposite directions have no usable cross product as an axis, so the
		// starting orientation is shown unturned. Unlike the rings, the trackball angle isn't
		// snapped.
		if(fabsf(x) < 0.999999f) {
			vec3 c = cross(a,b);
			float angle = atan2f(sqrtf(1.0f - x * x),x) * degrees;
			result = transform * rotate(rotation(inverse(transform)) * c,angle) * back;
		} else {
			result = transform * back;
		}
	} else {
		current_point = unproject_point(m,vec4(rotation_axis,-dot(rotation_axis,center)));
		float angle = get_ring_angle();
		// The world axis is first brought into the transform's own frame, because the turn is
		// multiplied on its right.
		result = transform * rotate(rotation(inverse(transform)) * rotation_axis,angle) * back;
	}
	set_drag_transform(result);
}

/*
 */
void WidgetManipulatorRotator::render() {
	if(gui == nullptr || is_visible() == 0) return;
	// Picking stops while the mouse is grabbed, so the handle can't change in the middle of a
	// drag.
	if(isEnabled() && Gui::getMouseGrab() == 0) select_axis();
	vec4 colors[3] = { axis_colors[0], axis_colors[1], axis_colors[2] };
	if(handle >= 1 && handle <= 3) colors[handle - 1] = yellow;
	vec3 camera = get_camera();
	vec3 to_camera = camera - center;
	// u and v span the plane across the view direction, so the circle drawn from them faces the
	// camera.
	vec3 u = unit(cross(to_camera,modelview.getRow3(0)));
	vec3 v = unit(cross(to_camera,u));
	const vec2 &c = screen_center;
	vec2 outline[65];
	for(int i = 0; i <= 64; i++) {
		float t = i * pi / 32.0f;
		outline[i] = transform_point(center + (u * sinf(t) + v * cosf(t)) * outline_radius);
	}
	if(handle != -1) {
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(nullptr);
		// The centre is given twice, which makes each quad a triangle of the filled disc.
		for(int i = 0; i < 64; i++) render_quad(c,grey,outline[i],grey,outline[i + 1],grey,c,grey);
		render_quad_end();
	}
	set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
	render_line_begin();
	for(int i = 0; i < 64; i++) render_line(outline[i],grey,outline[i + 1],grey);
	render_line_end();
	int dragging = isFocused() && isEnabled() && Gui::getMouseGrab();
	if(dragging && handle >= 1 && handle <= 3) {
		vec4 sector = axis_colors[handle - 1];
		sector.w = 0.25f;
		vec3 a = unit(start_point - center);
		vec3 b = unit(current_point - center);
		vec3 k = unit(cross(a,b));
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(nullptr);
		for(int j = 0; j < 32; j++) {
			vec3 p0 = rotate(k,11.25f * j) * a;
			vec3 p1 = rotate(k,11.25f * (j + 1)) * a;
			// Steps of 11.25 degrees run from a towards b, and the step that would pass b ends on
			// it. A turn of 30 degrees takes 11.25, 22.5 and then b itself, where the loop breaks.
			if(dot(a,b) > dot(a,p1)) p1 = b;
			render_quad(c,sector,transform_point(center + p0 * scale),sector,transform_point(center + p1 * scale),sector,c,sector);
			if(fabsf(p1.x - b.x) <= 1e-6f && fabsf(p1.y - b.y) <= 1e-6f && fabsf(p1.z - b.z) <= 1e-6f) break;
		}
		render_quad_end();
		set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
		render_line_begin();
		render_line(c,sector,transform_point(center + a * scale),sector);
		render_line(c,sector,transform_point(center + b * scale),sector);
		render_line_end();
	}
	const vec3 axes[3] = { axis_x, axis_y, axis_z };
	render_line_begin();
	for(int k = 0; k < 3; k++) render_line(c,colors[k],transform_point(center + axes[k] * scale),colors[k]);
	for(int i = 0; i < 64; i++) {
		float ta = i * pi / 32.0f;
		float tb = (i + 1) * pi / 32.0f;
		for(int k = 0; k < 3; k++) {
			vec3 pa = ring_point(k,ta);
			vec3 pb = ring_point(k,tb);
			float da = dot(view_plane,vec4(pa,1.0f));
			float db = dot(view_plane,vec4(pb,1.0f));
			if(da <= 0.0f && db <= 0.0f) continue;
			vec3 qa = pa;
			vec3 qb = pb;
			// Cuts a chord that crosses the view plane where its distance is zero. With da = -1
			// and db = 3 the new end lies 3 / 4 of the way from pb to pa. The skip above leaves
			// the other end in front, so the divisor is positive.
			if(da < 0.0f) qa = pb + (pa - pb) * (db / (db - da));
			if(db < 0.0f) qb = pa + (pb - pa) * (da / (da - db));
			render_line(transform_point(qa),colors[k],transform_point(qb),colors[k]);
		}
	}
	render_line_end();
	if(dragging && handle != -1) {
		char text[96] = "";
		if(handle >= 1) {
			// The label shows the snapped angle that drag applies, while the sector above follows
			// the unsnapped mouse. The trackball, handle 0, leaves the text empty.
			float angle = get_ring_angle();
			if(handle == 1) NumberLocale::snprintf(text,sizeof(text),"%.1f 0.0 0.0",angle);
			else if(handle == 2) NumberLocale::snprintf(text,sizeof(text),"0.0 %.1f 0.0",angle);
			else NumberLocale::snprintf(text,sizeof(text),"0.0 0.0 %.1f",angle);
		}
		int w = 0;
		int h = 0;
		get_text_size(text,w,h,0);
		render_text(trunc_int(c.x) - w / 2,trunc_int(c.y) - size - 3 * h / 2,get_text_color(1.0f,1),text,0,0);
	}
}
