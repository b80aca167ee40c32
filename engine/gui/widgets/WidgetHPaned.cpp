/* WidgetHPaned: the paned box with x and y exchanged.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetHPaned.h"

/*
 */
WidgetHPaned::WidgetHPaned(Gui *gui) : WidgetVPaned(WIDGET_HPANED,gui) {
	
}

WidgetHPaned::~WidgetHPaned() {
	
}

/*
 */
void WidgetHPaned::arrange() {
	// The height is that of the taller child, the width the bar plus both children. Without
	// exactly two children only the bar's width remains.
	arranged_height = 0;
	arranged_width = get_size();
	if(childs.size() != 2) return;
	childs[0]->arrange();
	childs[1]->arrange();
	arranged_height = (childs[0]->getHeight() > childs[1]->getHeight()) ? childs[0]->getHeight() : childs[1]->getHeight();
	arranged_width += childs[0]->getWidth() + childs[1]->getWidth();
}

void WidgetHPaned::expand(int w,int h) {
	int old = arranged_width;
	if(arranged_height < h) arranged_height = h;
	if(isExpanded() && arranged_width < w) arranged_width = w;
	if(childs.size() != 2) {
		extra = 0;
		return;
	}
	// The width gained over arrange() is the travel of the bar, which checkCallbacks() uses to
	// turn mouse distance into a value.
	extra = arranged_width - old;
	int e = get_offset();
	int w0 = childs[0]->getWidth();
	int w1 = childs[1]->getWidth();
	// Each child gets half of the gain, shifted by the offset: widths 100 and 60 with extra 40 and
	// e 10 become 130 and 70.
	childs[0]->expand(w0 + extra / 2 + e,arranged_height);
	childs[0]->setPosition(0,0);
	childs[1]->expand(w1 + extra / 2 - e,arranged_height);
	childs[1]->setPosition(w0 + extra / 2 + e + get_size(),0);
}

/*
 */
void WidgetHPaned::checkCallbacks(int x,int y) {
	if(childs.size() != 2 || gui == nullptr) return;
	// Kept because the default callbacks may move the focus; it is given back when the mouse is
	// not on the bar.
	Widget *old_focus = Gui::getFocus();
	check_default_callbacks(x,y);
	int bx = childs[1]->getPositionX();
	int on_bar = (mouse_x >= bx - get_size() && mouse_x < bx);
	int buttons = gui->getMouseButton();
	if(isEnabled() && isFocused()) {
		if((buttons & APP_BUTTON_DCLICK) && on_bar) {
			gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		buttons = gui->getMouseButton();
		if(Gui::getMouseGrab()) {
			if(buttons & APP_BUTTON_LEFT) {
				gui->setMouseCursor(GUI_CURSOR_WIDTH);
				if(extra != 0) {
					// The inverse of the drag_offset formula: with extra 200, a distance of 50
					// gives 16383. The 64-bit product avoids overflow, and an extra of 0 is
					// skipped as it would divide by zero.
					long long v = (long long)(mouse_x - drag_offset) * 65535 / extra;
					setValue((v > 32767) ? 32767 : (v < -32767) ? -32767 : (int)v);
				}
			} else {
				Gui::setMouseGrab(0);
				runCallback(GUI_CLICKED);
			}
		} else if(on_bar == 0) {
			Gui::setFocus(old_focus);
		} else if(buttons & APP_BUTTON_LEFT) {
			// The present value's distance is taken off, so the bar does not jump to the mouse
			// when a drag begins.
			drag_offset = mouse_x - (int)((long long)value * extra / 65535);
			Gui::setMouseGrab(1);
		}
	} else if(isFocused()) {
		Gui::setMouseGrab(0);
		Gui::setFocus(old_focus);
	}
	Widget *focus = Gui::getFocus();
	Widget *overlapped = Gui::getOverlappedFocus();
	if(isEnabled() && Gui::getMouseGrab() == 0 && ((focus && focus->isChild(this)) || (overlapped && overlapped->isChild(this)))) {
		if(mouse_y >= 0 && mouse_y < arranged_height && on_bar) gui->setMouseCursor(GUI_CURSOR_WIDTH);
	}
}

/*
 */
void WidgetHPaned::render(int x0,int y0,int x1,int y1) {
	if(childs.size() != 2 || gui == nullptr) return;
	float e = get_expose();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	// While exposing, the box grows from half width and three quarters height at e 0 to full size
	// at e 1.
	mul_scale_matrix((e + 1.0f) * 0.5f,e * 0.25f + 0.75f);
	float alpha = gui->getDefaultAlpha();
	gui->setDefaultAlpha(alpha * e);
	// The children's input is handled here, with the mouse made relative to each child; the first
	// sits at 0,0 and needs no shift.
	childs[0]->checkCallbacks(mouse_x,mouse_y);
	childs[1]->checkCallbacks(mouse_x - childs[1]->getPositionX(),mouse_y);
	Texture *t = gui->getTexture(Gui::TEXTURE_HPANED);
	int S = get_size();
	int ht = t ? t->getHeight() : 0;
	if(ht > 0) {
		float d = 1.0f / ht;
		vec4 color = get_color(1);
		push_matrix();
		mul_translate_matrix(childs[1]->getPositionX() - S,0);
		render_quad_begin(t);
		render_quad(0,0,0.0f,0.0f,S,ht / 2,1.0f,0.5f + d,color);
		render_quad(0,arranged_height - ht / 2,0.0f,0.5f - d,S,arranged_height,1.0f,1.0f,color);
		// The two end caps keep their size; only this thin strip from the texture's middle is
		// stretched between them.
		render_quad(0,ht / 2,0.0f,0.5f - d,S,arranged_height - ht / 2,1.0f,0.5f + d,color);
		render_quad_end();
		pop_matrix();
	}
	render_childs(x0,y0,x1,y1);
	// Put back so that the expose fade does not reach widgets drawn later.
	gui->setDefaultAlpha(alpha);
	pop_matrix();
	Widget::render();
}
