/* WidgetButton: state, pressing, accelerators, layout and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetButton.h"

/*
 */
static int key_state(int key) {
	App *app = App::get();
	return app ? app->getKeyState(key) : 0;
}

static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

/******************************************************************************\
*
* Shared press rules
*
\******************************************************************************/

/*
 */
void widget_button_toggle(Widget *widget,int state,int &toggled) {
	if(state) {
		if(toggled == 0) {
			widget->runCallback(GUI_CLICKED);
			widget->runCallback(GUI_CHANGED);
		}
		toggled = 1;
	} else {
		if(toggled == 1) {
			widget->runCallback(GUI_CLICKED);
			widget->runCallback(GUI_CHANGED);
		}
		toggled = 0;
	}
	widget->runCallback(GUI_CLICKED);
}

void widget_button_check(Widget *widget,int x,int y,int toggleable,int &toggled,int w,int h) {
	widget->check_default_callbacks(x,y);
	Gui *gui = widget->getGui();
	if(gui == nullptr || widget->isEnabled() == 0 || widget->isFocused() == 0) return;
	int mx = widget->getMouseX();
	int my = widget->getMouseY();
	int inside = (mx >= 0 && mx < w && my >= 0 && my < h);
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < w && y >= 0 && y < h) {
		buttons = (buttons & ~(APP_BUTTON_DCLICK | APP_BUTTON_LEFT)) | APP_BUTTON_LEFT;
		gui->setMouseButton(buttons);
		widget->runCallback(GUI_DOUBLE_CLICKED);
	}
	int left = buttons & APP_BUTTON_LEFT;
	if(Gui::getMouseGrab() && left == 0) {
		if(toggleable) {
			if(inside) {
				if(toggled == 2 || toggled == -1) {
					toggled = (toggled == 2) ? 1 : 0;
					widget->runCallback(GUI_CLICKED);
					widget->runCallback(GUI_CHANGED);
				}
			} else {
				// released outside: the old state comes back silently
				if(toggled == 2) toggled = 0;
				else if(toggled == -1) toggled = 1;
			}
		} else if(toggled != 0) {
			toggled = 0;
			if(inside) widget->runCallback(GUI_CLICKED);
		}
		Gui::setMouseGrab(0);
	} else if(Gui::getMouseGrab() == 0 && left) {
		if(toggleable) {
			if(toggled == 0) toggled = 2;
			else if(toggled == 1) toggled = -1;
		} else {
			toggled = 1;
		}
		Gui::setMouseGrab(1);
	}
	if(left) widget->runCallback(GUI_PRESSED);
}

int widget_button_key(Widget *widget,unsigned int key,const Vector<int> &accels,int toggleable,int &toggled) {
	(void)key;
	Widget *focus = Gui::getFocus();
	if(focus && focus->getKeyActivity(key)) return 0;
	Widget *permanent = Gui::getPermanentFocus();
	if(permanent && permanent->isChild(widget) == 0) return 0;
	int ctrl = key_state(APP_KEY_CTRL) ? 1 : 0;
	int alt = key_state(APP_KEY_ALT) ? 1 : 0;
	int shift = key_state(APP_KEY_SHIFT) ? 1 : 0;
	int ret = 0;
	for(int i = 0; i < accels.size(); i++) {
		int id = accels[i];
		unsigned int k;
		int c,a,s;
		widget->getCallbackAccel(id,k,c,a,s);
		if(c != ctrl || a != alt || s != shift) continue;
		// the key is taken before the enabled test: a disabled button swallows it
		if(clear_key_state((int)k) == 0) continue;
		ret = 1;
		if(widget->isEnabled() == 0) continue;
		if(toggleable) {
			if(toggled == 0 || toggled == 1) widget_button_toggle(widget,toggled == 0,toggled);
		} else {
			widget->runCallback(GUI_CLICKED);
		}
		widget->runCallback(id);
	}
	return ret;
}

/******************************************************************************\
*
* WidgetButton
*
\******************************************************************************/

/*
 */
WidgetButton::WidgetButton(Gui *gui,const char *str) : Widget(WIDGET_BUTTON,gui), background(1), text_width(0),
	text_height(0), extra_width(0), text_align(GUI_ALIGN_CENTER), toggleable(0), toggled(0) {
	setText(str);
}

WidgetButton::~WidgetButton() {
	
}

/*
 */
void WidgetButton::setToggleable(int t) {
	toggleable = t;
	toggled = 0;
}

void WidgetButton::setToggled(int state) {
	widget_button_toggle(this,state,toggled);
}

void WidgetButton::setTexture(const char *name) {
	source.setTexture(gui,name);
}

void WidgetButton::setImage(const Image &image) {
	source.setImage(gui,image,0);
}

void WidgetButton::setResource(const char **resource) {
	source.setResource(gui,resource);
}

void WidgetButton::destroy() {
	source.destroy(gui);
}

/*
 */
void WidgetButton::checkCallbacks(int x,int y) {
	widget_button_check(this,x,y,toggleable,toggled,arranged_width,arranged_height);
}

int WidgetButton::keyPress(unsigned int key) {
	return widget_button_key(this,key,accel_callbacks,toggleable,toggled);
}

/*
 */
void WidgetButton::arrange() {
	if(text_width > 0) text_width -= 4;
	get_text_size(text.get(),text_width,text_height,1);
	extra_width = 0;
	arranged_width = text_width;
	arranged_height = text_height;
	Texture *t = source.texture;
	if(t) {
		arranged_width = t->getWidth() + get_text_space_size() + text_width;
		if(arranged_height < t->getHeight()) arranged_height = t->getHeight();
	}
	Texture *skin = gui ? gui->getTexture(Gui::TEXTURE_BUTTON) : nullptr;
	if(background && skin) {
		arranged_width += getFontSize() + skin->getHeight() / 4;
		arranged_height += skin->getHeight() / 4;
		if(arranged_width < skin->getWidth() / 2) arranged_width = skin->getWidth() / 2;
	}
	if(arranged_width < width) {
		text_width += width - arranged_width;
		extra_width += width - arranged_width;
		arranged_width = width;
	}
}

void WidgetButton::expand(int w,int h) {
	(void)h;
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) {
		text_width += w - arranged_width;
		extra_width += w - arranged_width;
		arranged_width = w;
	}
}

void WidgetButton::render() {
	if(gui == nullptr) return;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	Texture *skin = gui->getTexture(Gui::TEXTURE_BUTTON);
	int sw = skin ? skin->getWidth() : 0;
	int sh = skin ? skin->getHeight() : 0;
	int cw = sw / 4;
	int ch = sh / 4;
	int pad = ch / 2;
	vec4 color = get_color(1);
	vec4 text_color = get_text_color(get_selection_fade(),1);
	if(background && skin) {
		float t0 = (toggled > 0) ? 0.5f : 0.0f;
		render_quad_begin(skin);
		render_button(cw,ch,arranged_width,arranged_height,0.0f,t0,0.5f,t0 + 0.5f,color);
		float fade = get_clicked_fade();
		if(fade > 1e-6f) render_button(cw,ch,arranged_width,arranged_height,0.5f,t0,1.0f,t0 + 0.5f,get_focus_color(fade,1));
		render_quad_end();
	}
	if(toggled > 0) mul_translate_matrix(1.0f,1.0f);
	int x = 0;
	Texture *t = source.texture;
	if(t) {
		int sp = get_text_space_size();
		int tw = t->getWidth();
		int th = t->getHeight();
		if(text_align == GUI_ALIGN_CENTER) x = (extra_width + arranged_width - text_width - sp - tw) / 2;
		else if(text_align == GUI_ALIGN_LEFT) x = pad;
		else if(text_align == GUI_ALIGN_RIGHT) x = extra_width + arranged_width - text_width - pad - sp - tw;
		int y = (arranged_height - th) / 2;
		render_quad_begin(t);
		render_quad(x,y,0.0f,0.0f,x + tw,y + th,1.0f,1.0f,color);
		render_quad_end();
		x += tw + sp;
	} else {
		if(text_align == GUI_ALIGN_CENTER) x = (extra_width + arranged_width - text_width) / 2;
		else if(text_align == GUI_ALIGN_LEFT) x = pad;
		else if(text_align == GUI_ALIGN_RIGHT) x = extra_width + arranged_width - text_width - pad;
	}
	render_text(x,(arranged_height - text_height) / 2,text_color,text.get(),text_width - 4,text_height);
	pop_matrix();
	Widget::render();
}
