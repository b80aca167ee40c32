/* WidgetWindow: switches, layout, mouse drag and resize, fold, blend, the
 * perspective float and the frame.
 */

#include <math.h>
#include "engine/App.h"
#include "math/Transform.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/containers/WidgetWindow.h"

/*
 */
static float clamp_float(float v,float lo,float hi) {
	if(!(v > lo)) return lo;
	if(v > hi) return hi;
	return v;
}

static int min_int(int a,int b) { return (a < b) ? a : b; }
static int max_int(int a,int b) { return (a > b) ? a : b; }

static vec4 lerp_color(const vec4 &a,const vec4 &b,float k) {
	return vec4(a.x + (b.x - a.x) * k,a.y + (b.y - a.y) * k,a.z + (b.z - a.z) * k,a.w + (b.w - a.w) * k);
}

/*
 */
WidgetWindow::WidgetWindow(Gui *gui,const char *str) : Widget(WIDGET_WINDOW,gui),
	moveable(1), sizeable(0), titleable(0), blendable(0), floatable(0), snap_distance(0),
	grab_x(0), grab_y(0), moved(0), content_width(0), content_height(0), size_width(0), size_height(0),
	collapsed(0), collapse_time(-1e8f), blend(1.0f), float_amount(0.0f), text_align(GUI_ALIGN_LEFT) {
	setText(str);
	box = new WidgetVBox(gui,0,0);
	box->setFlags(GUI_ALIGN_EXPAND);
	box->parent = this;
	last_focus = this;
}

WidgetWindow::~WidgetWindow() {
	box->parent = nullptr;
	delete box;
}

/*
 */
void WidgetWindow::setTitleable(int t) {
	titleable = t;
	collapsed = 0;
	collapse_time = -1e8f;
}

void WidgetWindow::addChild(Widget *widget,int f) { box->addChild(widget,f); }
void WidgetWindow::removeChild(Widget *widget) { box->removeChild(widget); }
void WidgetWindow::replaceChild(Widget *new_widget,Widget *old_widget,int f) { box->replaceChild(new_widget,old_widget,f); }
int WidgetWindow::isChild(const Widget *widget) const { return widget == this || (widget && box->isChild(widget)); }
int WidgetWindow::getNumChilds() const { return box->getNumChilds(); }
Widget *WidgetWindow::getChild(int num) const { return box->getChild(num); }
int WidgetWindow::getKeyActivity(unsigned int key) const { return box->getKeyActivity(key); }

void WidgetWindow::setTime(double time) {
	box->setTime(time);
	Widget::setTime(time);
}

/*
 */
void WidgetWindow::update(float ifps) {
	if(gui) {
		float in = ifps * gui->getFadeInSpeed();
		float out = ifps * gui->getFadeOutSpeed();
		int inside = isChild(Gui::getFocus());
		if(blendable) blend += inside ? in : -out;
		else blend += in;
		blend = clamp_float(blend,0.0f,1.0f);
		if(floatable) float_amount += inside ? -in : out;
		else float_amount -= in;
		float_amount = clamp_float(float_amount,0.0f,0.5f);
	}
	if(isFocused() == 0 || Gui::getMouseGrab() == 0) {
		moved = 0;
		grab_x = position_x;
		grab_y = position_y;
	}
	box->update(ifps);
	Widget::update(ifps);
}

void WidgetWindow::checkCallbacks(int x,int y) {
	int mx, my;
	transform_mouse(x,y,mx,my);
	check_default_callbacks(mx,my);
}

int WidgetWindow::keyPress(unsigned int key) {
	box->keyPress(key);
	return Widget::keyPress(key);
}

/*
 */
void WidgetWindow::arrange() {
	box->arrange();
	content_width = box->getWidth();
	content_height = box->getHeight();
	arranged_width = content_width;
	arranged_height = content_height;
	Texture *texture = gui ? gui->getTexture(Gui::TEXTURE_WINDOW) : nullptr;
	int tw = texture ? texture->getWidth() : 0;
	int th = texture ? texture->getHeight() : 0;
	if(sizeable) {
		if(width != 0) {
			size_width = width - tw / 2;
			width = 0;
		}
		if(height != 0) {
			int text_h = 0;
			if(text.size()) {
				int w;
				get_text_size(text.get(),w,text_h);
			}
			size_height = height - th - text_h;
			height = 0;
		}
		arranged_width = max_int(arranged_width,size_width);
		arranged_height = max_int(arranged_height,size_height);
	}
	box->expand(arranged_width,arranged_height);
	if(titleable) arranged_height = (int)(arranged_height * get_fade(collapse_time,!collapsed));
	if(text.size()) {
		int w, h;
		get_text_size(text.get(),w,h);
		if(w > arranged_width) {
			arranged_width = w;
			box->expand(arranged_width,arranged_height);
		}
		arranged_height += h;
	}
	arranged_width += tw / 2;
	arranged_height += th;
}

/******************************************************************************\
*
* Projection
*
\******************************************************************************/

/*
 */
static void project(const mat4 &m,float x,float y,float &rx,float &ry) {
	vec4 v = m * vec4(x,y,0.0f,1.0f);
	float w = (fabsf(v.w) > 1e-12f) ? v.w : 1e-12f;
	rx = v.x / w;
	ry = v.y / w;
}

void WidgetWindow::transform_bounds(float &min_x,float &min_y,float &max_x,float &max_y) const {
	float cx[4] = { 0.0f, (float)arranged_width, 0.0f, (float)arranged_width };
	float cy[4] = { 0.0f, 0.0f, (float)arranged_height, (float)arranged_height };
	for(int i = 0; i < 4; i++) {
		float x, y;
		project(transform,cx[i],cy[i],x,y);
		if(i == 0 || x < min_x) min_x = x;
		if(i == 0 || y < min_y) min_y = y;
		if(i == 0 || x > max_x) max_x = x;
		if(i == 0 || y > max_y) max_y = y;
	}
}

static float cross2(float px,float py,float qx,float qy) { return px * qy - py * qx; }

static int to_int(float v) {
	// a degenerate projection must not turn into an undefined conversion
	if(!(v > -1e9f)) return -1000000000;
	if(v > 1e9f) return 1000000000;
	return (int)v;
}

void WidgetWindow::transform_mouse(int x,int y,int &ret_x,int &ret_y) const {
	if(float_amount < 1e-6f) {
		ret_x = x;
		ret_y = y;
		return;
	}
	float aw = (float)arranged_width;
	float ah = (float)arranged_height;
	// the window's plane maps to the screen by a homography: invert it, so
	// that a point comes back where it was even under a strong tilt
	const mat4 &m = transform;
	double h[9] = { m.m00, m.m01, m.m03, m.m10, m.m11, m.m13, m.m30, m.m31, m.m33 };
	double c0 = h[4] * h[8] - h[5] * h[7];
	double c1 = h[5] * h[6] - h[3] * h[8];
	double c2 = h[3] * h[7] - h[4] * h[6];
	double det = h[0] * c0 + h[1] * c1 + h[2] * c2;
	if(fabs(det) > 1e-12) {
		double X = x;
		double Y = y;
		double u = (c0 * X + (h[2] * h[7] - h[1] * h[8]) * Y + (h[1] * h[5] - h[2] * h[4])) / det;
		double v = (c1 * X + (h[0] * h[8] - h[2] * h[6]) * Y + (h[2] * h[3] - h[0] * h[5])) / det;
		double w = (c2 * X + (h[1] * h[6] - h[0] * h[7]) * Y + (h[0] * h[4] - h[1] * h[3])) / det;
		if(fabs(w) > 1e-12) {
			ret_x = to_int((float)(u / w));
			ret_y = to_int((float)(v / w));
			return;
		}
	}
	float ax, ay, bx, by, cx, cy, dx, dy;
	project(transform,0.0f,0.0f,ax,ay);
	project(transform,aw,0.0f,bx,by);
	project(transform,0.0f,ah,cx,cy);
	project(transform,aw,ah,dx,dy);
	float mx = (float)x;
	float my = (float)y;
	if(cross2(cx - bx,cy - by,mx - bx,my - by) > 0.0f) {
		float d = cross2(cx - ax,cy - ay,bx - ax,by - ay);
		if(fabsf(d) <= 1e-6f) {
			ret_x = arranged_width;
			ret_y = arranged_height;
			return;
		}
		float u = cross2(cx - ax,cy - ay,mx - ax,my - ay) / d;
		float v = cross2(mx - ax,my - ay,bx - ax,by - ay) / d;
		ret_x = to_int(u * aw);
		ret_y = to_int(v * ah);
	} else {
		float d = cross2(cx - dx,cy - dy,bx - dx,by - dy);
		if(fabsf(d) <= 1e-6f) {
			ret_x = 0;
			ret_y = 0;
			return;
		}
		float s = cross2(mx - dx,my - dy,bx - dx,by - dy) / d;
		float t = cross2(cx - dx,cy - dy,mx - dx,my - dy) / d;
		ret_x = to_int((1.0f - s) * aw);
		ret_y = to_int((1.0f - t) * ah);
	}
}

/*
 */
void WidgetWindow::update_transform(int W,int H) {
	// an area without width or height has no edge to hinge at: stay flat
	if(W <= 0 || H <= 0) {
		transform = mat4();
		return;
	}
	float w = (float)arranged_width;
	float h = (float)arranged_height;
	float n = 1.0f - float_amount;
	auto weight = [](float v) {
		v = clamp_float(v,0.0f,1.0f);
		v = v * v; v = v * v; v = v * v; v = v * v;
		return v;
	};
	float left = weight(2.0f * (W - position_x) / W - 1.0f);
	float right = weight(2.0f * (position_x + w) / W - 1.0f);
	float top = weight(2.0f * (H - position_y) / H - 1.0f);
	float bottom = weight(2.0f * (position_y + h) / H - 1.0f);
	float cx = w * (0.5f - left / 3.0f + right / 3.0f);
	float cy = h * (0.5f - top / 3.0f + bottom / 3.0f);
	float a = 1.0f - powf(n,0.2f);
	mat4 L = rotateY(a);
	mat4 R = translate(w,0.0f,0.0f) * rotateY(-a) * translate(-w,0.0f,0.0f);
	mat4 T = rotateX(-a);
	mat4 B = translate(0.0f,h,0.0f) * rotateX(a) * translate(0.0f,-h,0.0f);
	mat4 hinge = L * left + R * right + T * top + B * bottom;
	transform = translate(cx,cy,0.0f) * perspective(60.0f,1.0f,0.01f,100.0f) * scale(n * n,n * n,1.0f) * translate(-cx,-cy,-1.7320508f) * hinge;
	float min_x, min_y, max_x, max_y;
	transform_bounds(min_x,min_y,max_x,max_y);
	float dx = fabsf(min_x) - fabsf(w - max_x);
	float kx = clamp_float(fabsf(dx) * 0.5f,0.0f,1.0f);
	if(dx < 0.0f) transform = translate(-kx * min_x,0.0f,0.0f) * transform;
	else transform = translate(kx * (w - max_x),0.0f,0.0f) * transform;
	transform_bounds(min_x,min_y,max_x,max_y);
	float dy = fabsf(min_y) - fabsf(h - max_y);
	float ky = clamp_float(fabsf(dy) * 0.5f,0.0f,1.0f);
	if(dy < 0.0f) transform = translate(0.0f,-ky * min_y,0.0f) * transform;
	else transform = translate(0.0f,ky * (h - max_y),0.0f) * transform;
}

/******************************************************************************\
*
* Drag and resize
*
\******************************************************************************/

/* The left and top edges move the window by what the size can still give,
 * so that the opposite edge stays where it is.
 */
static int follow_edge(int delta,int slack) {
	if(delta > 0) {
		if(slack > delta) return delta;
		if(slack > 0) return slack;
		return 0;
	}
	if(slack > 0) return delta;
	if(delta < slack) return delta - slack;
	return 0;
}

void WidgetWindow::drag(int W,int H,int x0,int y0,int keep) {
	int buttons = gui->getMouseButton() & (APP_BUTTON_LEFT | APP_BUTTON_MIDDLE | APP_BUTTON_RIGHT);
	if(buttons == 0) Gui::setMouseGrab(0);
	int grab = Gui::getMouseGrab();
	int dx = gui->getMouseDX();
	int dy = gui->getMouseDY();
	if(grab == 2) {
		grab_x += dx;
		grab_y += dy;
		if(dx != 0 || dy != 0) moved = 1;
		if(moved) gui->setMouseCursor(GUI_CURSOR_MOVE);
	}
	if(grab != 2 && (grab & (EDGE_LEFT | EDGE_RIGHT))) {
		if(grab & EDGE_RIGHT) size_width += dx;
		else {
			grab_x += follow_edge(dx,size_width - content_width);
			size_width -= dx;
		}
		arrange();
		gui->setMouseCursor(GUI_CURSOR_WIDTH);
	}
	if(grab != 2 && (grab & (EDGE_TOP | EDGE_BOTTOM))) {
		if(grab & EDGE_BOTTOM) size_height += dy;
		else {
			grab_y += follow_edge(dy,size_height - content_height);
			size_height -= dy;
		}
		arrange();
		int edges = grab & 0xf0;
		if(edges == (EDGE_TOP | EDGE_RIGHT) || edges == (EDGE_BOTTOM | EDGE_LEFT)) gui->setMouseCursor(GUI_CURSOR_NESW);
		else if(edges == (EDGE_TOP | EDGE_LEFT) || edges == (EDGE_BOTTOM | EDGE_RIGHT)) gui->setMouseCursor(GUI_CURSOR_NWSE);
		else gui->setMouseCursor(GUI_CURSOR_HEIGHT);
	}
	int aw = arranged_width;
	int ah = arranged_height;
	position_x = min_int(W - keep,max_int(grab_x,x0 + keep - aw));
	position_y = min_int(H - keep,max_int(grab_y,y0 + keep - ah));
	grab = Gui::getMouseGrab();
	if(grab == 0 || grab == 2) {
		if(abs(position_x) < snap_distance) position_x = 0;
		if(abs(position_y) < snap_distance) position_y = 0;
		if(abs(W - aw - position_x) < snap_distance) position_x = W - aw;
		if(abs(H - ah - position_y) < snap_distance) position_y = H - ah;
	}
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void WidgetWindow::render_window(int tw,int th,float s,float t) {
	Texture *texture = gui->getTexture(Gui::TEXTURE_WINDOW);
	int TW = texture ? texture->getWidth() : 0;
	int TH = texture ? texture->getHeight() : 0;
	int bw = TW / 4;
	int hh = TH / 2;
	int q = hh / 2;
	int aw = arranged_width;
	int ah = arranged_height;
	int y0 = q + th;
	int y1 = hh + th;
	vec4 color = get_color(1);
	if(texture && TW > 0 && TH > 0) {
		float du = 0.5f / TW;
		float dv = 0.5f / TH;
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(texture);
		render_quad(0,0,s,t,bw,q,s + 0.25f - du,t + 0.25f - dv,color);
		render_quad(aw - bw,0,s + 0.25f + du,t,aw,q,s + 0.5f,t + 0.25f - dv,color);
		render_quad(0,y0,s,t + 0.25f + dv,bw,y1,s + 0.25f - du,t + 0.5f,color);
		render_quad(aw - bw,y0,s + 0.25f + du,t + 0.25f + dv,aw,y1,s + 0.5f,t + 0.5f,color);
		render_quad(0,ah - hh,s,t + 0.5f,bw,ah,s + 0.25f,t + 1.0f,color);
		render_quad(aw - bw,ah - hh,s + 0.25f,t + 0.5f,aw,ah,s + 0.5f,t + 1.0f,color);
		render_quad(bw,0,s + 0.25f - du,t,aw - bw,q,s + 0.25f + du,t + 0.25f - dv,color);
		render_quad(bw,y0,s + 0.25f - du,t + 0.25f + dv,aw - bw,y1,s + 0.25f + du,t + 0.5f,color);
		render_quad(0,q,s,t + 0.25f - dv,bw,y0,s + 0.25f - du,t + 0.25f + dv,color);
		render_quad(aw - bw,q,s + 0.25f + du,t + 0.25f - dv,aw,y0,s + 0.5f,t + 0.25f + dv,color);
		render_quad(bw,q,s + 0.25f - du,t + 0.25f - dv,aw - bw,y0,s + 0.25f + du,t + 0.25f + dv,color);
		render_quad(bw,ah - hh,s + 0.25f - du,t + 0.5f,aw - bw,ah,s + 0.25f + du,t + 1.0f,color);
		render_quad(0,y1,s,t + 0.5f - dv,bw,ah - hh,s + 0.25f,t + 0.5f + dv,color);
		render_quad(aw - bw,y1,s + 0.25f,t + 0.5f - dv,aw,ah - hh,s + 0.5f,t + 0.5f + dv,color);
		render_quad_end();
	}
	Texture *background = gui->getTexture(Gui::TEXTURE_BACKGROUND);
	if(background) {
		render_quad_begin(background);
		render_quad(bw,y1,0.0f,0.0f,aw - TW / 2 + bw,ah - TH + hh,1.0f,1.0f,color);
		render_quad_end();
	}
	if(text.size()) {
		vec4 tc = get_text_color(get_clicked_fade(),1);
		Widget *focus = Gui::getFocus();
		if(focus && focus != this && isChild(focus)) tc = lerp_color(tc,gui->getFocusedColor(),get_expose());
		int x = 0;
		if(text_align == GUI_ALIGN_CENTER) x = (aw - tw) / 2;
		else if(text_align == GUI_ALIGN_LEFT) x = bw;
		else if(text_align == GUI_ALIGN_RIGHT) x = aw - tw - bw;
		int bwidth = box->getWidth();
		int bheight = box->getHeight();
		push_matrix();
		float sx = (bwidth > 0) ? (float)(aw - TW / 2) / bwidth : 1.0f;
		float sy = (bheight > 0) ? (float)(ah - TH - th) / bheight : 1.0f;
		mul_scale_matrix(sx,sy);
		render_text(x,q,tc,text.get());
		pop_matrix();
	}
	mul_translate_matrix(bw,y1);
}

/*
 */
void WidgetWindow::render(int x0,int y0,int x1,int y1) {
	if(gui == nullptr) return;
	Texture *texture = gui->getTexture(Gui::TEXTURE_WINDOW);
	int TW = texture ? texture->getWidth() : 0;
	int TH = texture ? texture->getHeight() : 0;
	int bw = TW / 4;
	int W = x1 - x0;
	int H = y1 - y0;
	int aw = arranged_width;
	int ah = arranged_height;
	
	// keep a strip of the frame inside the area; a sizeable window's is
	// wider than its resize bands, so that it can still be dragged back
	int keep = bw + (sizeable ? RESIZE_BAND : 0);
	position_x = min_int(W - keep,max_int(position_x,x0 + keep - aw));
	position_y = min_int(H - keep,max_int(position_y,y0 + keep - ah));
	if(float_amount > 1e-6f) {
		float min_x, min_y, max_x, max_y;
		transform_bounds(min_x,min_y,max_x,max_y);
		int target = min_int(W - to_int(max_x),max_int(position_x,x0 - to_int(min_x)));
		position_x += to_int((target - position_x) * float_amount);
		target = min_int(H - to_int(max_y),max_int(position_y,y0 - to_int(min_y)));
		position_y += to_int((target - position_y) * float_amount);
	}
	if(isFocused() && Gui::getMouseGrab()) drag(W,H,x0,y0,keep);
	aw = arranged_width;
	ah = arranged_height;
	
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	if(float_amount > 1e-6f) {
		update_transform(W,H);
		mul_matrix(transform);
	} else {
		transform = mat4();
	}
	
	vec4 default_color = gui->getDefaultColor();
	float default_alpha = gui->getDefaultAlpha();
	vec4 focused_color = gui->getFocusedColor();
	vec4 disabled_color = gui->getDisabledColor();
	const vec4 &tcolor = gui->getTransparentColor();
	float talpha = gui->getTransparentAlpha();
	gui->setDefaultColor(lerp_color(tcolor,default_color,blend));
	gui->setDefaultAlpha(talpha + (default_alpha - talpha) * blend);
	gui->setFocusedColor(lerp_color(tcolor,focused_color,blend));
	gui->setDisabledColor(lerp_color(tcolor,disabled_color,blend));
	
	// grow out of the centre while exposing
	float e = powf(get_expose(),0.25f);
	if(e < 0.999999f) {
		arranged_width = (int)(aw * e);
		arranged_height = (int)(ah * e);
		mul_translate_matrix((aw - arranged_width) / 2,(ah - arranged_height) / 2);
	}
	
	int tw = 0;
	int th = 0;
	if(text.size()) {
		get_text_size(text.get(),tw,th);
		render_window(tw,th,0.0f,0.0f);
	} else {
		render_window(0,0,0.5f,0.0f);
	}
	
	int cleared = 0;
	if(Gui::getFocus() == this && Gui::getMouseGrab() == 0) {
		Gui::setFocus(nullptr);
		cleared = 1;
	}
	
	float f = 1.0f;
	int content = 1;
	if(titleable) {
		f = get_fade(collapse_time,!collapsed);
		if(f <= 1e-6f) content = 0;
	}
	if(content) {
		if(e < 0.999999f) {
			mul_scale_matrix(e,e);
			float x = box->get_expose();
			mul_scale_matrix(2.0f / (x + 1.0f),1.0f / (0.25f * x + 0.75f));
		}
		if(f < 0.999999f) mul_scale_matrix(1.0f,f);
		if(float_amount <= 1e-6f) {
			int mx, my;
			transform_mouse(mouse_x,mouse_y,mx,my);
			box->checkCallbacks(mx - bw,my - th - TH / 2);
		} else {
			// the tilted content takes no mouse
			box->checkCallbacks(-1000000,-1000000);
		}
		if(e > 0.999999f && f > 0.999999f && float_amount < 1e-6f) box->render(0,0,getWidth(),getHeight());
		else box->render();
	}
	arranged_width = aw;
	arranged_height = ah;
	
	Widget *focus = Gui::getFocus();
	if(focus && focus != this && isChild(focus)) last_focus = focus;
	if(cleared && Gui::getFocus() == nullptr) Gui::setFocus(this);
	
	// edges of a sizeable window
	int mode = 0;
	Widget *over = Gui::getOverlappedFocus();
	focus = Gui::getFocus();
	int reach = (focus && focus->isChild(this)) || (over && over->isChild(this));
	if(sizeable && isEnabled() && Gui::getMouseGrab() == 0 && reach && mouse_x >= 0 && mouse_x < aw && mouse_y >= 0 && mouse_y < ah) {
		if(mouse_x < RESIZE_BAND) mode |= EDGE_LEFT;
		else if(mouse_x >= aw - RESIZE_BAND) mode |= EDGE_RIGHT;
		if(collapsed == 0) {
			if(mouse_y < RESIZE_BAND) mode |= EDGE_TOP;
			else if(mouse_y >= ah - RESIZE_BAND) mode |= EDGE_BOTTOM;
		}
		if(mode == EDGE_TOP || mode == EDGE_BOTTOM) gui->setMouseCursor(GUI_CURSOR_HEIGHT);
		else if(mode == EDGE_LEFT || mode == EDGE_RIGHT) gui->setMouseCursor(GUI_CURSOR_WIDTH);
		else if(mode == (EDGE_TOP | EDGE_RIGHT) || mode == (EDGE_BOTTOM | EDGE_LEFT)) gui->setMouseCursor(GUI_CURSOR_NESW);
		else if(mode == (EDGE_TOP | EDGE_LEFT) || mode == (EDGE_BOTTOM | EDGE_RIGHT)) gui->setMouseCursor(GUI_CURSOR_NWSE);
	}
	
	// double click folds a titleable window
	focus = Gui::getFocus();
	if((gui->getMouseButton() & APP_BUTTON_DCLICK) && focus && isChild(focus) && mouse_x >= 0 && mouse_x < aw && mouse_y >= 0 && mouse_y < ah) {
		gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_DCLICK);
		runCallback(GUI_DOUBLE_CLICKED);
		Gui::setMouseGrab(0);
		if(titleable) {
			collapsed = !collapsed;
			collapse_time = gui->getTime();
		}
	}
	
	// grab start
	int buttons = gui->getMouseButton();
	if(isFocused() == 0) {
		grab_x = position_x;
		grab_y = position_y;
		size_width = box->getWidth();
		if(collapsed == 0) size_height = box->getHeight();
	} else if(mouse_over && Gui::getMouseGrab() == 0 && (buttons & (APP_BUTTON_LEFT | APP_BUTTON_MIDDLE | APP_BUTTON_RIGHT))) {
		if(buttons & APP_BUTTON_LEFT) {
			grab_x = position_x;
			grab_y = position_y;
			size_width = box->getWidth();
			if(collapsed == 0) size_height = box->getHeight();
			if(mode != 0) Gui::setMouseGrab(mode);
			else Gui::setMouseGrab(moveable ? 2 : 1);
			raise(this);
		} else {
			Gui::setMouseGrab(1);
		}
	}
	
	if(Gui::getFocus() == this && Gui::getMouseGrab() == 0 && last_focus != this && box->isChild(last_focus)) Gui::setFocus(last_focus);
	if(collapsed && Gui::getFocus() != this && isChild(Gui::getFocus())) Gui::setFocus(this);
	
	gui->setDefaultColor(default_color);
	gui->setDefaultAlpha(default_alpha);
	gui->setFocusedColor(focused_color);
	gui->setDisabledColor(disabled_color);
	pop_matrix();
	Widget::render();
}

void WidgetWindow::render() {
	render(-1000000,-1000000,1000000,1000000);
}
