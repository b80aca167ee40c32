/* WidgetManipulator: projection, picking, snapping and the mouse protocol.
 */

#include <math.h>

#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetManipulator.h"

/*
 */
static vec3 normalize_safe(const vec3 &v) {
	float l = dot(v,v);
	if(l < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l));
}

/*
 */
WidgetManipulator::WidgetManipulator(Gui *gui) : Widget(WIDGET_EXTEND,gui), return_focus(nullptr), size(128), step(1e-6f),
	scale(1.0f), handle(-1) {
	setSize(128);
	setStep(1e-6f);
	setBasis(mat4());
}

WidgetManipulator::~WidgetManipulator() {
	
}

/*
 */
void WidgetManipulator::setSize(int s) {
	size = (s > 0) ? s : 0;
}

void WidgetManipulator::setStep(float s) {
	step = (s < 1e-6f || !(s == s)) ? 1e-6f : s;
}

void WidgetManipulator::setBasis(const mat4 &b) {
	basis = b;
	axis_x = normalize_safe(b.getColumn3(0));
	axis_y = normalize_safe(b.getColumn3(1));
	axis_z = normalize_safe(b.getColumn3(2));
}

void WidgetManipulator::setTransform(const mat4 &t) {
	transform = t;
	runCallback(GUI_CHANGED);
}

void WidgetManipulator::setProjection(const mat4 &p) {
	projection = p;
	int w = gui ? gui->getWidth() : 1;
	int h = gui ? gui->getHeight() : 1;
	if(w > 0) projection.m00 *= (float)h / w;
	mvp = projection * modelview;
}

void WidgetManipulator::setModelview(const mat4 &m) {
	modelview = m;
	imodelview = inverse(m);
	mvp = projection * modelview;
}

/******************************************************************************\
*
* Projection and picking
*
\******************************************************************************/

/*
 */
vec2 WidgetManipulator::transform_point(const vec3 &p) const {
	vec4 c = mvp * vec4(p,1.0f);
	float w = fabsf(c.w);
	float W = gui ? (float)gui->getWidth() : 1.0f;
	float H = gui ? (float)gui->getHeight() : 1.0f;
	return vec2((c.x / w + 1.0f) * 0.5f * W,(0.5f - 0.5f * c.y / w) * H);
}

void WidgetManipulator::unproject_point(const vec2 &mouse,vec3 &p0,vec3 &p1) const {
	float W = gui ? (float)gui->getWidth() : 1.0f;
	float H = gui ? (float)gui->getHeight() : 1.0f;
	p0 = get_camera();
	vec3 v((1.0f - 2.0f * mouse.x / W) * projection.m11 / projection.m00,2.0f * mouse.y / H - 1.0f,projection.m11);
	vec4 q = imodelview * vec4(v,1.0f);
	p1 = vec3(q.x,q.y,q.z);
}

vec3 WidgetManipulator::unproject_point(const vec2 &mouse,const vec4 &plane) const {
	vec3 p0,p1;
	unproject_point(mouse,p0,p1);
	vec3 d = p1 - p0;
	vec3 n(plane.x,plane.y,plane.z);
	float nd = dot(n,d);
	float side = dot(n,p0) + plane.w;
	if(fabsf(nd) < 1e-6f) {
		// the plane seen edge-on: the camera's foot on it, never a division by 0
		float nn = dot(n,n);
		if(nn < 1e-12f) return p0;
		return p0 - n * (side / nn);
	}
	float t = -side / nd;
	return p0 + d * t;
}

vec3 WidgetManipulator::unproject_point(const vec2 &mouse,const vec3 &c,float radius) const {
	vec3 n = normalize_safe(get_camera() - c);
	vec3 q = unproject_point(mouse,vec4(n,-dot(n,c)));
	float e = length(q - c);
	if(radius > e) return q + n * sqrtf(radius * radius - e * e);
	return q;
}

float WidgetManipulator::get_distance(const vec2 &a,const vec2 &b,const vec2 &p) const {
	vec2 ab = b - a;
	float t = dot(p - a,ab) / dot(ab,ab);
	if(!(t == t)) t = 1.0f;
	if(t < 0.0f) t = 0.0f;
	if(t > 1.0f) t = 1.0f;
	return length(a + ab * t - p);
}

float WidgetManipulator::snap_value(float value) const {
	double q = (value > 0.0f) ? (double)value / step + 0.5 : (double)value / step - 0.5;
	// a quotient past the 64-bit range keeps the value
	if(!(q > -9.2e18 && q < 9.2e18)) return value;
	long long n = (long long)q;
	return (float)(step * (double)n);
}

vec3 WidgetManipulator::snap_value(const vec3 &p) const {
	vec3 x = axis_x * snap_value(dot(p,axis_x));
	vec3 y = axis_y * snap_value(dot(p,axis_y));
	vec3 z = axis_z * snap_value(dot(p,axis_z));
	return z + (y + x);
}

/******************************************************************************\
*
* Shared steps of the kinds
*
\******************************************************************************/

/*
 */
void WidgetManipulator::arrange_scale() {
	center = transform.getColumn3(3);
	screen_center = transform_point(center);
	vec3 up = modelview.getRow3(1);
	float d = length(screen_center - transform_point(center + up));
	scale = (d > 0.0f) ? size / d : 1.0f;
	if(!isfinite(scale)) scale = 1.0f;
}

static int trunc_int(float v) {
	if(!(v > -1e9f)) return (v < 0.0f) ? -1000000000 : 0;
	if(v > 1e9f) return 1000000000;
	return (int)v;
}

void WidgetManipulator::arrange_rectangle() {
	position_x = trunc_int(screen_center.x) - size;
	position_y = trunc_int(screen_center.y) - size;
	arranged_width = arranged_height = 2 * size;
}

vec2 WidgetManipulator::get_mouse() const {
	return vec2((float)(position_x + mouse_x),(float)(position_y + mouse_y));
}

int WidgetManipulator::is_visible() const {
	vec4 c = mvp * vec4(center,1.0f);
	return c.w >= 1e-6f;
}

void WidgetManipulator::select_axis_planes(vec3 &px,vec3 &py,vec3 &pz) {
	vec2 m = get_mouse();
	vec3 camera = get_camera();
	px = unproject_point(m,vec4(axis_x,-dot(axis_x,center)));
	py = unproject_point(m,vec4(axis_y,-dot(axis_y,center)));
	pz = unproject_point(m,vec4(axis_z,-dot(axis_z,center)));
	vec3 dir = camera - center;
	int near_x = get_distance(screen_center,transform_point(center + axis_x * scale),m) < 5.0f;
	int near_y = get_distance(screen_center,transform_point(center + axis_y * scale),m) < 5.0f;
	int near_z = get_distance(screen_center,transform_point(center + axis_z * scale),m) < 5.0f;
	float cx = length(px - camera);
	float cy = length(py - camera);
	float cz = length(pz - camera);
	if(near_x && handle == -1) {
		handle = 0;
		start_point = (fabsf(dir.z) >= fabsf(dir.y)) ? pz : py;
	}
	if(near_y && (handle == -1 || (handle == 0 && cy > cz))) {
		handle = 1;
		start_point = (fabsf(dir.x) >= fabsf(dir.z)) ? px : pz;
	}
	if(near_z && (handle == -1 || (handle == 0 && cy > cx) || (handle == 1 && cz > cx))) {
		handle = 2;
		start_point = (fabsf(dir.y) >= fabsf(dir.x)) ? py : px;
	}
}

vec3 WidgetManipulator::get_axis_offset(int axis,vec3 &dx,vec3 &dy,vec3 &dz) const {
	vec2 m = get_mouse();
	vec3 dir = get_camera() - center;
	dx = unproject_point(m,vec4(axis_x,-dot(axis_x,center))) - start_point;
	dy = unproject_point(m,vec4(axis_y,-dot(axis_y,center))) - start_point;
	dz = unproject_point(m,vec4(axis_z,-dot(axis_z,center))) - start_point;
	if(axis == 0) return (fabsf(dir.z) >= fabsf(dir.y)) ? dz : dy;
	if(axis == 1) return (fabsf(dir.x) >= fabsf(dir.z)) ? dx : dz;
	return (fabsf(dir.y) >= fabsf(dir.x)) ? dy : dx;
}

void WidgetManipulator::render_label(const vec2 &end,const char *text) {
	vec2 n = normalize(end - screen_center);
	int w = 0;
	int h = 0;
	get_text_size(text,w,h,0);
	int x = trunc_int(end.x + 0.5f * (w * n.x - w));
	int y = trunc_int(end.y + 0.5f * (w * n.y - h));
	render_text(x,y,get_text_color(1.0f,1),text,0,0);
}

void WidgetManipulator::set_drag_transform(const mat4 &m) {
	if(isFinite(m)) transform = m;
}

void WidgetManipulator::give_focus_back() {
	if(gui && return_focus && gui->isChild(return_focus)) {
		Gui::setFocus(return_focus);
		return_focus->raise(return_focus);
	} else {
		Gui::setFocus(nullptr);
	}
}

/******************************************************************************\
*
* Mouse protocol
*
\******************************************************************************/

/*
 */
void WidgetManipulator::checkCallbacks(int x,int y) {
	if(gui == nullptr) return;
	if(isFocused() == 0) return_focus = Gui::getFocus();
	check_default_callbacks(x,y);
	if(isEnabled() && isFocused()) {
		if(Gui::getMouseGrab()) {
			mat4 old = transform;
			if(gui->getMouseButton() & APP_BUTTON_LEFT) {
				gui->setMouseCursor(get_cursor());
				drag();
			} else {
				handle = -1;
				Gui::setMouseGrab(0);
				runCallback(GUI_CLICKED);
			}
			if(transform != old) runCallback(GUI_CHANGED);
			return;
		}
		int buttons = gui->getMouseButton();
		if(buttons & APP_BUTTON_DCLICK) {
			gui->setMouseButton((buttons & ~(APP_BUTTON_DCLICK | APP_BUTTON_LEFT)) | APP_BUTTON_LEFT);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		if(keeps_start()) start_transform = transform;
		handle = -1;
		if((gui->getMouseButton() & APP_BUTTON_LEFT) && is_visible()) {
			select_axis();
			if(handle != -1) {
				start_drag();
				Gui::setMouseGrab(1);
				return;
			}
		}
		give_focus_back();
		return;
	}
	if(keeps_start()) start_transform = transform;
	handle = -1;
	if(isFocused() == 0) return;
	give_focus_back();
}
