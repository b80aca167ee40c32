/* Widget: fades, colours, quads, skin frames, text and the tooltip.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "gui/fonts/FontWrap.h"
#include "gui/fonts/FontRich.h"

/******************************************************************************\
*
* Fades and colours
*
\******************************************************************************/

/*
 */
static float clamp01(float v) {
	if(v < 0.0f) return 0.0f;
	if(v > 1.0f) return 1.0f;
	return v;
}

float Widget::get_fade(double time,int on) const {
	if(gui == nullptr || isEnabled() == 0) return 0.0f;
	double now = gui->getTime();
	float v = on ? gui->getFadeInSpeed() * (now - time) : 1.0f - gui->getFadeOutSpeed() * (now - time);
	return clamp01(v);
}

float Widget::get_clicked_fade() const {
	if(isFocused()) return get_fade(focus_time,1);
	return get_fade(focus_time,mouse_over);
}

float Widget::get_selection_fade() const {
	return get_fade(selection_time,selected);
}

float Widget::get_expose() const {
	if(gui == nullptr) return 1.0f;
	float e = gui->getExposeSpeed() * (gui->getTime() - expose_time);
	if(is_removed()) e = 1.0f - e;
	return clamp01(e);
}

vec4 Widget::get_color(int flag) const {
	float a = gui->getDefaultAlpha();
	if(isEnabled() == 0 || flag == 0) a *= gui->getDisabledAlpha();
	return vec4(a,a,a,a * get_expose());
}

vec4 Widget::get_selection_color(float fade,int flag) const {
	float a = gui->getDefaultAlpha() * (fade * 0.25f + 0.75f);
	if(isEnabled() == 0 || flag == 0) a *= gui->getDisabledAlpha();
	return vec4(a,a,a,a * get_expose());
}

vec4 Widget::get_focus_color(float fade,int flag) const {
	if(isEnabled() == 0 || flag == 0) return vec4(0.0f,0.0f,0.0f,0.0f);
	float f = gui->getFocusedAlpha();
	return vec4(f,f,f,f * get_expose() * fade);
}

vec4 Widget::get_text_color(float fade,int flag) const {
	const vec4 &a = getFontColor();
	const vec4 &b = gui->getFocusedColor();
	vec4 c = a + (b - a) * fade;
	Widget *permanent = Gui::getPermanentFocus();
	if(isEnabled() == 0 || flag == 0 || (permanent && permanent->isChild(this) == 0)) c = gui->getDisabledColor();
	return c * (gui->getDefaultAlpha() * get_expose());
}

/******************************************************************************\
*
* Pass-throughs
*
\******************************************************************************/

/*
 */
void Widget::push_matrix() { if(gui) gui->push_matrix(); }
void Widget::pop_matrix() { if(gui) gui->pop_matrix(); }
void Widget::mul_matrix(const mat4 &m) { if(gui) gui->mul_matrix(m); }
void Widget::mul_translate_matrix(int x,int y) { if(gui) gui->mul_translate_matrix((float)x,(float)y); }
void Widget::mul_translate_matrix(float x,float y) { if(gui) gui->mul_translate_matrix(x,y); }
void Widget::mul_scale_matrix(float x,float y) { if(gui) gui->mul_scale_matrix(x,y); }
void Widget::set_buffer_mask(int mask) { if(gui) gui->set_buffer_mask(mask); }
void Widget::set_blend_func(int src,int dest) { if(gui) gui->set_blend_func(src,dest); }
void Widget::stencil_begin() { if(gui) gui->stencil_begin(); }
void Widget::stencil_end() { if(gui) gui->stencil_end(); }
void Widget::stencil_enable() { if(gui) gui->stencil_enable(); }
void Widget::stencil_disable() { if(gui) gui->stencil_disable(); }
void Widget::stencil_ref_incr_begin() { if(gui) gui->stencil_ref_incr_begin(); }
void Widget::stencil_ref_decr_begin() { if(gui) gui->stencil_ref_decr_begin(); }
void Widget::stencil_ref_end() { if(gui) gui->stencil_ref_end(); }
void Widget::render_quad_begin(Texture *texture) { if(gui) gui->render_quad_begin(texture); }
void Widget::render_quad_end() { if(gui) gui->render_quad_end(); }
void Widget::render_line_begin() { if(gui) gui->render_line_begin(); }
void Widget::render_line_end() { if(gui) gui->render_line_end(); }
void Widget::render_line(float x0,float y0,const vec4 &c0,float x1,float y1,const vec4 &c1) { if(gui) gui->render_line(x0,y0,c0,x1,y1,c1); }
void Widget::render_line(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1) { if(gui) gui->render_line(p0,c0,p1,c1); }
void Widget::render_line(float x,float y,const vec4 &c) { if(gui) gui->render_line(x,y,c); }
void Widget::render_line(const vec2 &p,const vec4 &c) { if(gui) gui->render_line(p,c); }
void Widget::render_quad(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1,const vec2 &p2,const vec4 &c2,const vec2 &p3,const vec4 &c3) {
	if(gui) gui->render_quad(p0,c0,p1,c1,p2,c2,p3,c3);
}

/******************************************************************************\
*
* Quads and skin frames
*
\******************************************************************************/

/*
 */
void Widget::render_quad(float x0,float y0,float s0,float t0,const vec4 &c0,const vec4 &c1,float x1,float y1,float s1,float t1,const vec4 &c2,const vec4 &c3) {
	if(gui) gui->render_quad(x0,y0,s0,t0,c0,c1,x1,y1,s1,t1,c2,c3);
}

void Widget::render_quad(int x0,int y0,float s0,float t0,const vec4 &c0,const vec4 &c1,int x1,int y1,float s1,float t1,const vec4 &c2,const vec4 &c3) {
	if(gui) gui->render_quad((float)x0,(float)y0,s0,t0,c0,c1,(float)x1,(float)y1,s1,t1,c2,c3);
}

void Widget::render_quad(int x0,int y0,float s0,float t0,int x1,int y1,float s1,float t1,const vec4 &c) {
	render_quad(x0,y0,s0,t0,c,c,x1,y1,s1,t1,c,c);
}

void Widget::render_quad(int x0,int y0,int x1,int y1,const vec4 &c) {
	render_quad(x0,y0,0.0f,0.0f,c,c,x1,y1,1.0f,1.0f,c,c);
}

void Widget::render_quad_h(int x0,int y0,float s0,float t0,const vec4 &left,int x1,int y1,float s1,float t1,const vec4 &right) {
	render_quad(x0,y0,s0,t0,left,left,x1,y1,s1,t1,right,right);
}

void Widget::render_quad_v(int x0,int y0,float s0,float t0,const vec4 &top,int x1,int y1,float s1,float t1,const vec4 &bottom) {
	render_quad(x0,y0,s0,t0,top,bottom,x1,y1,s1,t1,bottom,top);
}

void Widget::render_border(int cw,int ch,int x0,int y0,int x1,int y1,const vec4 &color) {
	if(cw < 1 || ch < 1) return;
	float ds = 0.25f / cw;
	float dt = 0.25f / ch;
	render_quad(x0,y0,0.0f,0.0f,x0 + cw,y0 + ch,0.5f,0.5f,color);
	render_quad(x1 - cw,y0,0.5f,0.0f,x1,y0 + ch,1.0f,0.5f,color);
	render_quad(x0,y1 - ch,0.0f,0.5f,x0 + cw,y1,0.5f,1.0f,color);
	render_quad(x1 - cw,y1 - ch,0.5f,0.5f,x1,y1,1.0f,1.0f,color);
	render_quad(x0 + cw,y0,0.5f - ds,0.0f,x1 - cw,y0 + ch,0.5f + ds,0.5f,color);
	render_quad(x0 + cw,y1 - ch,0.5f - ds,0.5f,x1 - cw,y1,0.5f + ds,1.0f,color);
	render_quad(x0,y0 + ch,0.0f,0.5f - dt,x0 + cw,y1 - ch,0.5f,0.5f + dt,color);
	render_quad(x1 - cw,y0 + ch,0.5f,0.5f - dt,x1,y1 - ch,1.0f,0.5f + dt,color);
}

void Widget::render_button(int cw,int ch,int w,int h,float s0,float t0,float s1,float t1,const vec4 &color) {
	if(cw < 1 || ch < 1) return;
	float sm = (s0 + s1) * 0.5f;
	float tm = (t0 + t1) * 0.5f;
	float ds = sm / (2.0f * cw);
	float dt = tm / (2.0f * ch);
	render_quad(0,0,s0,t0,cw,ch,sm - ds,tm - dt,color);
	render_quad(w - cw,0,sm + ds,t0,w,ch,s1,tm - dt,color);
	render_quad(0,h - ch,s0,tm + dt,cw,h,sm - ds,t1,color);
	render_quad(w - cw,h - ch,sm + ds,tm + dt,w,h,s1,t1,color);
	render_quad(cw,0,sm - ds,t0,w - cw,ch,sm + ds,tm - dt,color);
	render_quad(cw,h - ch,sm - ds,tm + dt,w - cw,h,sm + ds,t1,color);
	render_quad(0,ch,s0,tm - dt,cw,h - ch,sm - ds,tm + dt,color);
	render_quad(w - cw,ch,sm + ds,tm - dt,w,h - ch,s1,tm + dt,color);
	render_quad(cw,ch,sm - ds,tm - dt,w - cw,h - ch,sm + ds,tm + dt,color);
}

void Widget::render_slider_button_h(int a,int b,int x,int length,float s,float t,const vec4 &color) {
	int q = a / 4;
	float t1 = t + 0.25f;
	render_quad_h(x,0,s,t,color,x + q,b,s + 0.03125f,t1,color);
	if(length < 3 * a / 2) {
		render_quad_h(x + q,0,s + 0.03125f,t,color,x + length - q,b,s + 0.03125f,t1,color);
	} else {
		render_quad_h(x + q,0,s + 0.03125f,t,color,x + length / 2 - a / 2,b,s + 0.03125f,t1,color);
		render_quad_h(x + length / 2 + a / 2,0,s + 0.03125f,t,color,x + length - q,b,s + 0.03125f,t1,color);
		render_quad_h(x + length / 2 - a / 2,0,s + 0.25f,t,color,x + length / 2 + a / 2,b,s + 0.375f,t1,color);
	}
	render_quad_h(x + length - q,0,s + 0.03125f,t,color,x + length,b,s + 0.0625f,t1,color);
}

void Widget::render_slider_button_v(int a,int b,int y,int length,float s,float t,const vec4 &color) {
	int q = b / 4;
	float s1 = s + 0.25f;
	render_quad_h(0,y,s,t,color,a,y + q,s1,t + 0.03125f,color);
	if(length < 3 * b / 2) {
		render_quad_h(0,y + q,s,t + 0.03125f,color,a,y + length - q,s1,t + 0.03125f,color);
	} else {
		render_quad_h(0,y + q,s,t + 0.03125f,color,a,y + length / 2 - b / 2,s1,t + 0.03125f,color);
		render_quad_h(0,y + length / 2 + b / 2,s,t + 0.03125f,color,a,y + length - q,s1,t + 0.03125f,color);
		render_quad_h(0,y + length / 2 - b / 2,s,t + 0.25f,color,a,y + length / 2 + b / 2,s1,t + 0.375f,color);
	}
	render_quad_h(0,y + length - q,s,t + 0.03125f,color,a,y + length,s1,t + 0.0625f,color);
}

/******************************************************************************\
*
* Text
*
\******************************************************************************/

/*
 */
void Widget::render_text(int x,int y,const vec4 &color,const char *text,int w,int h) {
	Font *f = getFont();
	if(f == nullptr || text == nullptr || gui == nullptr) return;
	int size = getFontSize();
	f->setOutline(font_outline);
	gui->set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	if(font_rich) {
		FontRich *r = gui->getFontRich();
		r->parse(gui,f,size,font_wrapped,color,text,w,h);
		if(isEnabled() == 0) r->setColor(color);
		r->render(x,y);
	} else if(font_wrapped) {
		FontWrap *fw = gui->getFontWrap();
		fw->parse(f,size,color,text,w,h);
		if(isEnabled() == 0) fw->setColor(color);
		fw->render(f,x,y);
	} else {
		f->setColor(color.x,color.y,color.z,color.w);
		f->puts(x,y - size / 4 + 1,size,text);
	}
}

void Widget::render_text(int x,int y,const vec4 &color,const wchar_t *text,int w,int h) {
	(void)w;
	(void)h;
	Font *f = getFont();
	if(f == nullptr || text == nullptr || gui == nullptr) return;
	int size = getFontSize();
	f->setColor(color.x,color.y,color.z,color.w);
	f->setOutline(font_outline);
	gui->set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	f->puts(x,y - size / 4 + 1,size,text);
}

void Widget::get_text_size(const char *text,int &w,int &h,int keep_width) {
	h = 0;
	if(keep_width == 0) w = 0;
	Font *f = getFont();
	if(f == nullptr || text == nullptr || gui == nullptr) return;
	int size = getFontSize();
	if(font_rich) gui->getFontRich()->parse(gui,f,size,font_wrapped,getFontColor(),text,w,h);
	else if(font_wrapped) gui->getFontWrap()->parse(f,size,getFontColor(),text,w,h);
	else f->getSize(size,text,w,h);
}

void Widget::get_text_size(const wchar_t *text,int &w,int &h) {
	w = h = 0;
	Font *f = getFont();
	if(f == nullptr || text == nullptr) return;
	f->getSize(getFontSize(),text,w,h);
}

int Widget::get_text_size(wchar_t c) {
	Font *f = getFont();
	return f ? f->getSize(getFontSize(),c) : 0;
}

int Widget::get_text_space_size() const {
	return getFontSize() / 4;
}

/******************************************************************************\
*
* Tooltip
*
\******************************************************************************/

/*
 */
void Widget::render() {
	if(gui == nullptr || tooltip.size() == 0) return;
	if(gui->getMouseButton() != 0) tooltip_armed = 0;
	else if(Gui::getMouseGrab() == 0 && mouse_over == 0) tooltip_armed = 1;
	int follow = isExpanded() && (type == WIDGET_LISTBOX || type == WIDGET_TREEBOX || type == WIDGET_EDITTEXT);
	double now = gui->getTime();
	if(tooltip_armed && mouse_over && now - focus_time > gui->getTooltipTime()) {
		if(follow || tooltip_y == -1000000) {
			int w = 0;
			int h = 0;
			int size = gui->getTooltipSize();
			Font *f = gui->getFont();
			if(f) gui->getFontRich()->parse(gui,f,size,0,vec4(0.0f,0.0f,0.0f,0.0f),tooltip.get(),w,h);
			int mx = gui->getMouseX();
			int my = gui->getMouseY();
			int top = my - mouse_y;
			tooltip_x = mx - w / 2;
			tooltip_y = follow ? my + size / 2 + 16 : top + arranged_height + size / 2;
			Texture *t = gui->getTexture(Gui::TEXTURE_TOOLTIP);
			int m = t ? t->getWidth() / 2 : 0;
			int n = t ? t->getHeight() : 0;
			if(tooltip_x < m) tooltip_x = m;
			if(m + w + tooltip_x > gui->getWidth()) tooltip_x = gui->getWidth() - m - w;
			if(h + tooltip_y + n / 2 > gui->getHeight()) tooltip_y = top - size / 2 - h;
			if(follow && (gui->getMouseDX() || gui->getMouseDY())) tooltip_armed = 0;
		}
		if(tooltip_armed) gui->set_tooltip(tooltip_x,tooltip_y,tooltip.get());
	} else {
		tooltip_x = tooltip_y = -1000000;
	}
}

void Widget::render(int x0,int y0,int x1,int y1) {
	(void)x0;
	(void)y0;
	(void)x1;
	(void)y1;
	render();
}
