/* WidgetIcon: pressing as a button does, a quarter of the image as its look.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetIcon.h"

/*
 */
WidgetIcon::WidgetIcon(Gui *gui,const char *name) : Widget(WIDGET_ICON,gui), text_align(GUI_ALIGN_CENTER),
	toggleable(0), toggled(0) {
	setTexture(name);
}

WidgetIcon::~WidgetIcon() {
	
}

/*
 */
void WidgetIcon::setToggleable(int t) {
	toggleable = t;
	// The state is reset directly, not through setToggled(), so a change of mode starts released,
	// also when the same mode is set again.
	toggled = 0;
}

void WidgetIcon::setToggled(int state) {
	widget_button_toggle(this,state,toggled);
}

void WidgetIcon::setTexture(const char *name) {
	source.setTexture(gui,name);
}

void WidgetIcon::setImage(const Image &image) {
	source.setImage(gui,image,0);
}

void WidgetIcon::setResource(const char **resource) {
	source.setResource(gui,resource);
}

void WidgetIcon::destroy() {
	source.destroy(gui);
}

/*
 */
void WidgetIcon::checkCallbacks(int x,int y) {
	// The size handed over is the one arrange() left, so a layout has to come before the mouse
	// check.
	widget_button_check(this,x,y,toggleable,toggled,arranged_width,arranged_height);
}

int WidgetIcon::keyPress(unsigned int key) {
	return widget_button_key(this,key,accel_callbacks,toggleable,toggled);
}

/*
 */
void WidgetIcon::arrange() {
	arranged_width = 0;
	arranged_height = 0;
	Texture *t = source.texture;
	if(t) {
		// Half of each side, as the image is two looks wide and two high: 64 x 64 gives 32 x 32.
		arranged_width = t->getWidth() / 2;
		arranged_height = t->getHeight() / 2;
	}
	// a requested size replaces the quarter, also when smaller
	if(width) arranged_width = width;
	// Zero means no request, and each axis is decided alone: 32 x 32 with width 50 and height 0
	// becomes 50 x 32.
	if(height) arranged_height = height;
}

void WidgetIcon::render() {
	if(gui == nullptr) return;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	Texture *t = source.texture;
	if(t) {
		int w = t->getWidth() / 2;
		int h = t->getHeight() / 2;
		// The pressed look is the lower half, so t runs from 0.5 to 1 instead of from 0 to 0.5.
		float t0 = (toggled > 0) ? 0.5f : 0.0f;
		render_quad_begin(t);
		render_quad(0,0,0.0f,t0,w,h,0.5f,t0 + 0.5f,get_color(1));
		float fade = get_selection_fade();
		// The highlight has the same t range as the look below it and blends over it, so it must
		// come second; a fade near zero skips the quad.
		if(fade > 1e-6f) render_quad(0,0,0.5f,t0,w,h,1.0f,t0 + 0.5f,get_focus_color(fade,1));
		render_quad_end();
	}
	if(text.size()) {
		int tw = 0;
		int th = 0;
		get_text_size(text.get(),tw,th,0);
		int x = 0;
		// Left alignment keeps x at 0; a text 20 wide in 32 starts at 6 when centered and at 12 at
		// the right.
		if(text_align == GUI_ALIGN_CENTER) x = (arranged_width - tw) / 2;
		else if(text_align == GUI_ALIGN_RIGHT) x = arranged_width - tw;
		// Moves only the text, one unit right and down while pressed, since the picture is already
		// drawn; pop_matrix() undoes it.
		if(toggled > 0) mul_translate_matrix(1.0f,1.0f);
		render_text(x,(arranged_height - th) / 2,get_text_color(get_selection_fade(),1),text.get(),tw,th);
	}
	pop_matrix();
	Widget::render();
}
