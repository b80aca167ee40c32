/* WidgetCanvas: item lists and their drawing.
 */

#include "gui/Gui.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetCanvas.h"

/*
 */
WidgetCanvas::Line::Line() : color(1.0f,1.0f,1.0f,1.0f) {
	
}

WidgetCanvas::Polygon::Polygon() : color(1.0f,1.0f,1.0f,1.0f), src_func(GUI_BLEND_SRC_ALPHA), dest_func(GUI_BLEND_ONE_MINUS_SRC_ALPHA) {
	
}

WidgetCanvas::Text::Text() : size(0), color(1.0f,1.0f,1.0f,1.0f) {
	
}

// what a refused index reads: the values of a new item
static const WidgetCanvas::Line new_line;
static const WidgetCanvas::Polygon new_polygon;
static const WidgetCanvas::Text new_text;
static const vec3 new_point;

template <class T> static int valid(const Vector<T> &v,int i) {
	return i >= 0 && i < v.size();
}

/*
 */
WidgetCanvas::WidgetCanvas(Gui *gui) : Widget(WIDGET_CANVAS,gui) {
	
}

WidgetCanvas::~WidgetCanvas() {
	
}

/******************************************************************************\
*
* Lines
*
\******************************************************************************/

/*
 */
int WidgetCanvas::addLine() {
	lines.append(Line());
	return lines.size() - 1;
}

void WidgetCanvas::removeLine(int line) {
	if(valid(lines,line)) lines.remove(line,1);
}

void WidgetCanvas::setLineColor(int line,const vec4 &color) {
	if(valid(lines,line)) lines[line].color = color;
}

const vec4 &WidgetCanvas::getLineColor(int line) const {
	return valid(lines,line) ? lines[line].color : new_line.color;
}

void WidgetCanvas::setLineTransform(int line,const mat4 &transform) {
	if(valid(lines,line)) lines[line].transform = transform;
}

const mat4 &WidgetCanvas::getLineTransform(int line) const {
	return valid(lines,line) ? lines[line].transform : new_line.transform;
}

int WidgetCanvas::addLinePoint(int line,const vec3 &point) {
	if(valid(lines,line) == 0) return -1;
	lines[line].points.append(point);
	return lines[line].points.size() - 1;
}

void WidgetCanvas::removeLinePoint(int line,int point) {
	if(valid(lines,line) && valid(lines[line].points,point)) lines[line].points.remove(point,1);
}

int WidgetCanvas::getNumLinePoints(int line) const {
	return valid(lines,line) ? lines[line].points.size() : 0;
}

const vec3 &WidgetCanvas::getLinePoint(int line,int point) const {
	if(valid(lines,line) && valid(lines[line].points,point)) return lines[line].points[point];
	return new_point;
}

/******************************************************************************\
*
* Polygons
*
\******************************************************************************/

/*
 */
int WidgetCanvas::addPolygon() {
	polygons.append(Polygon());
	return polygons.size() - 1;
}

void WidgetCanvas::removePolygon(int polygon) {
	if(valid(polygons,polygon)) polygons.remove(polygon,1);
}

void WidgetCanvas::setPolygonColor(int polygon,const vec4 &color) {
	if(valid(polygons,polygon)) polygons[polygon].color = color;
}

const vec4 &WidgetCanvas::getPolygonColor(int polygon) const {
	return valid(polygons,polygon) ? polygons[polygon].color : new_polygon.color;
}

void WidgetCanvas::setPolygonBlendFunc(int polygon,int src,int dest) {
	if(valid(polygons,polygon) == 0) return;
	polygons[polygon].src_func = src;
	polygons[polygon].dest_func = dest;
}

int WidgetCanvas::getPolygonBlendSrcFunc(int polygon) const {
	return valid(polygons,polygon) ? polygons[polygon].src_func : new_polygon.src_func;
}

int WidgetCanvas::getPolygonBlendDestFunc(int polygon) const {
	return valid(polygons,polygon) ? polygons[polygon].dest_func : new_polygon.dest_func;
}

void WidgetCanvas::setPolygonTransform(int polygon,const mat4 &transform) {
	if(valid(polygons,polygon)) polygons[polygon].transform = transform;
}

const mat4 &WidgetCanvas::getPolygonTransform(int polygon) const {
	return valid(polygons,polygon) ? polygons[polygon].transform : new_polygon.transform;
}

int WidgetCanvas::addPolygonPoint(int polygon,const vec3 &point) {
	if(valid(polygons,polygon) == 0) return -1;
	polygons[polygon].points.append(point);
	return polygons[polygon].points.size() - 1;
}

void WidgetCanvas::removePolygonPoint(int polygon,int point) {
	if(valid(polygons,polygon) && valid(polygons[polygon].points,point)) polygons[polygon].points.remove(point,1);
}

int WidgetCanvas::getNumPolygonPoints(int polygon) const {
	return valid(polygons,polygon) ? polygons[polygon].points.size() : 0;
}

const vec3 &WidgetCanvas::getPolygonPoint(int polygon,int point) const {
	if(valid(polygons,polygon) && valid(polygons[polygon].points,point)) return polygons[polygon].points[point];
	return new_point;
}

/******************************************************************************\
*
* Texts
*
\******************************************************************************/

/*
 */
int WidgetCanvas::addText() {
	Text t;
	t.size = gui ? gui->getDefaultSize() : 0;
	texts.append(t);
	return texts.size() - 1;
}

void WidgetCanvas::removeText(int text) {
	if(valid(texts,text)) texts.remove(text,1);
}

void WidgetCanvas::setTextSize(int text,int size) {
	if(valid(texts,text)) texts[text].size = size;
}

int WidgetCanvas::getTextSize(int text) const {
	if(valid(texts,text)) return texts[text].size;
	return gui ? gui->getDefaultSize() : 0;
}

void WidgetCanvas::setTextColor(int text,const vec4 &color) {
	if(valid(texts,text)) texts[text].color = color;
}

const vec4 &WidgetCanvas::getTextColor(int text) const {
	return valid(texts,text) ? texts[text].color : new_text.color;
}

void WidgetCanvas::setTextPosition(int text,const vec3 &position) {
	if(valid(texts,text)) texts[text].position = position;
}

const vec3 &WidgetCanvas::getTextPosition(int text) const {
	return valid(texts,text) ? texts[text].position : new_text.position;
}

void WidgetCanvas::setTextTransform(int text,const mat4 &transform) {
	if(valid(texts,text)) texts[text].transform = transform;
}

const mat4 &WidgetCanvas::getTextTransform(int text) const {
	return valid(texts,text) ? texts[text].transform : new_text.transform;
}

void WidgetCanvas::setText(int text,const char *str) {
	if(valid(texts,text)) texts[text].text = str ? str : "";
}

const char *WidgetCanvas::getText(int text) const {
	return valid(texts,text) ? texts[text].text.get() : "";
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void WidgetCanvas::checkCallbacks(int x,int y) {
	if(widget_has_click_callbacks(this)) {
		check_default_callbacks(x,y);
		check_pressed_callbacks(x,y);
	} else {
		check_clicked_callbacks(x,y);
	}
}

void WidgetCanvas::arrange() {
	arranged_width = 0;
	arranged_height = 0;
}

// a pen position far outside the int range is no undefined conversion
static int pixel(float v) {
	if(!(v > -1e9f)) return (v < 0.0f) ? -1000000000 : 0;
	if(v > 1e9f) return 1000000000;
	return (int)v;
}

static vec4 mul_color(const vec4 &a,const vec4 &b) {
	return vec4(a.x * b.x,a.y * b.y,a.z * b.z,a.w * b.w);
}

void WidgetCanvas::render() {
	if(gui == nullptr) return;
	vec4 w = get_color(1);
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	for(int i = 0; i < polygons.size(); i++) {
		const Polygon &p = polygons[i];
		int n = p.points.size();
		if(n == 0) continue;
		vec4 c = mul_color(p.color,w);
		push_matrix();
		mul_matrix(p.transform);
		set_blend_func(p.src_func,p.dest_func);
		render_quad_begin(nullptr);
		// a fan from the first point, one triangle a quad; each triangle is
		// turned to the winding of the Gui's own quads, so that a device
		// that culls faces still fills an outline given either way round
		float det = p.transform.m00 * p.transform.m11 - p.transform.m01 * p.transform.m10;
		vec2 p0(p.points[0].x,p.points[0].y);
		for(int j = 1; j + 1 < n; j++) {
			vec2 a(p.points[j].x,p.points[j].y);
			vec2 b(p.points[j + 1].x,p.points[j + 1].y);
			float area = (a.x - p0.x) * (b.y - p0.y) - (a.y - p0.y) * (b.x - p0.x);
			if(area * det > 0.0f) render_quad(p0,c,b,c,a,c,a,c);
			else render_quad(p0,c,a,c,b,c,b,c);
		}
		render_quad_end();
		pop_matrix();
	}
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	for(int i = 0; i < texts.size(); i++) {
		const Text &t = texts[i];
		if(t.text.size() == 0) continue;
		push_matrix();
		mul_matrix(t.transform);
		render_text(pixel(t.position.x),pixel(t.position.y),mul_color(t.color,w),t.text.get());
		pop_matrix();
	}
	for(int i = 0; i < lines.size(); i++) {
		const Line &l = lines[i];
		if(l.points.size() == 0) continue;
		vec4 c = mul_color(l.color,w);
		push_matrix();
		mul_matrix(l.transform);
		render_line_begin();
		for(int j = 0; j < l.points.size(); j++) render_line(l.points[j].x,l.points[j].y,c);
		render_line_end();
		pop_matrix();
	}
	pop_matrix();
	Widget::render();
}
