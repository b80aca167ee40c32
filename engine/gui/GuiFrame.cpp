/* Gui: the widget registry, deferred callbacks, focus, keys and the frame.
 */

#include "base/Log.h"
#include "render/Ffp.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/GuiMaterialBase.h"
#include "gui/Widget.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/fonts/FontRich.h"

/******************************************************************************\
*
* Registry and root children
*
\******************************************************************************/

/*
 */
void Gui::add_child(Widget *widget) {
	widgets.append(widget);
}

void Gui::remove_child(Widget *widget) {
	widgets.remove(widget);
	// the entries of the widget's deferred callbacks go with it
	Vector<int> &queued = widget->queued_callbacks;
	while(queued.size()) drop_callback(queued[queued.size() - 1]);
	if(overlapped_focus == widget) overlapped_focus = nullptr;
	if(mouse_sprite && static_cast<Widget*>(mouse_sprite) == widget) mouse_sprite = nullptr;
}

void Gui::remove_callback(WidgetCallbackBase *callback,Widget *owner) {
	Vector<int> &queued = owner->queued_callbacks;
	for(int i = queued.size() - 1; i >= 0; i--) {
		Widget::num_visits++;
		if(callbacks[queued[i]].callback == callback) drop_callback(queued[i]);
	}
}

/* The list may be running: an entry is emptied in place, not taken out, so
 * the places of the others and the running index stay.
 */
void Gui::drop_callback(int num) {
	Callback &c = callbacks[num];
	Widget *parties[2] = { c.owner, c.listed ? c.widget : nullptr };
	for(int i = 0; i < 2; i++) {
		if(parties[i] == nullptr) continue;
		Vector<int> &queued = parties[i]->queued_callbacks;
		for(int j = queued.size() - 1; j >= 0; j--) {
			Widget::num_visits++;
			if(queued[j] != num) continue;
			queued.remove(j,1);
			break;
		}
	}
	c.callback = nullptr;
	c.widget = nullptr;
	c.owner = nullptr;
	c.listed = 0;
}

int Gui::is_child(Widget *widget) const {
	return (widgets.find(widget) != widgets.end());
}

void Gui::addChild(Widget *widget,int flags) { if(root) root->addChild(widget,flags); }
void Gui::removeChild(Widget *widget) { if(root) root->removeChild(widget); }
void Gui::replaceChild(Widget *old_widget,Widget *new_widget,int flags) { if(root) root->replaceChild(new_widget,old_widget,flags); }
int Gui::isChild(const Widget *widget) const { return root ? root->isChild(widget) : 0; }
int Gui::getNumChilds() const { return root ? root->getNumChilds() : 0; }
Widget *Gui::getChild(int num) const { return root ? root->getChild(num) : nullptr; }
WidgetVBox *Gui::getRoot() const { return root; }

/*
 */
void Gui::add_callback(WidgetCallbackBase *callback,Widget *widget,Widget *owner) {
	// each pair once: a widget of this Gui lists the entries that name it
	int listed = (widget && widget->gui == this);
	if(listed) {
		const Vector<int> &queued = widget->queued_callbacks;
		for(int i = 0; i < queued.size(); i++) {
			Widget::num_visits++;
			const Callback &c = callbacks[queued[i]];
			if(c.callback == callback && c.widget == widget) return;
		}
	} else {
		for(int i = 0; i < callbacks.size(); i++) {
			Widget::num_visits++;
			if(callbacks[i].callback == callback && callbacks[i].widget == widget) return;
		}
	}
	Callback c;
	c.callback = callback;
	c.widget = widget;
	c.owner = (owner && owner != widget && owner->gui == this) ? owner : nullptr;
	c.listed = listed;
	int num = callbacks.size();
	callbacks.append(c);
	if(c.owner) c.owner->queued_callbacks.append(num);
	if(listed) widget->queued_callbacks.append(num);
}

/******************************************************************************\
*
* Focus
*
\******************************************************************************/

/*
 */
void Gui::setFocus(Widget *widget) { focus = widget; }
Widget *Gui::getFocus() { return focus; }
void Gui::setMouseGrab(int grab) { mouse_grab = grab; }
int Gui::getMouseGrab() { return mouse_grab; }
void Gui::setOverlappedFocus(Widget *widget) { overlapped_focus = widget; }
Widget *Gui::getOverlappedFocus() { return overlapped_focus; }
Widget *Gui::getPreviousFocus() { return previous_focus; }

void Gui::setPreviousFocus(Widget *widget) {
	if(permanent_focus.size() == 0) previous_focus = widget;
}

void Gui::setPermanentFocus(Widget *widget) {
	for(int i = 0; i < permanent_focus.size(); i++) {
		if(permanent_focus[i] == widget) return;
	}
	permanent_focus.append(widget);
}

void Gui::removePermanentFocus(Widget *widget) {
	int index = -1;
	for(int i = 0; i < permanent_focus.size(); i++) {
		if(permanent_focus[i] == widget) {
			index = i;
			break;
		}
	}
	if(index < 0) return;
	permanent_focus.remove(index,1);
	if(permanent_focus.size() || previous_focus == nullptr) return;
	for(Set<Gui*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
		Gui *gui = it->key;
		if(gui->root && gui->root->isChild(previous_focus)) {
			previous_focus->setFocus();
			return;
		}
	}
}

void Gui::setKeyMovedFocus(Widget *widget) { key_moved_focus = widget; }

int Gui::isKeyMovedFocus(const Widget *widget) {
	return (widget != nullptr && widget == key_moved_focus);
}

Widget *Gui::getPermanentFocus() {
	int num = permanent_focus.size();
	return num ? permanent_focus[num - 1] : nullptr;
}

/******************************************************************************\
*
* Mouse, cursor, tooltip
*
\******************************************************************************/

/*
 */
int Gui::getMouseX() const { return mouse_x; }
int Gui::getMouseY() const { return mouse_y; }
int Gui::getMouseDX() const { return mouse_dx; }
int Gui::getMouseDY() const { return mouse_dy; }
void Gui::setMouseButton(int button) { mouse_button = button; }
int Gui::getMouseButton() const { return mouse_button; }

void Gui::setMouseCursor(int cursor) {
	mouse_cursor = cursor;
	mouse_cursor_age = 0;
}

int Gui::getMouseCursor() const { return mouse_cursor; }
int Gui::getMouseCursorAge() const { return mouse_cursor_age; }
void Gui::setMouseSprite(WidgetSprite *sprite) { mouse_sprite = sprite; }
WidgetSprite *Gui::getMouseSprite() const { return mouse_sprite; }

void Gui::set_tooltip(int x,int y,const char *text) {
	tooltip_x = x;
	tooltip_y = y;
	tooltip_text = text ? text : "";
}

/******************************************************************************\
*
* Keys and activity
*
\******************************************************************************/

/*
 */
int Gui::keyPress(unsigned int key) const {
	if(key_press_func && key_press_func(key)) return 1;
	key_moved_focus = nullptr;
	if(root) root->keyPress(key);
	for(Set<Gui*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
		const Gui *gui = it->key;
		if(gui != this && gui->root) gui->root->keyPress(key);
	}
	key_moved_focus = nullptr;
	return 0;
}

void Gui::setKeyPressFunc(int (*func)(unsigned int)) {
	key_press_func = func;
}

int Gui::getKeyActivity(unsigned int key) const {
	return focus ? focus->getKeyActivity(key) : 0;
}

int Gui::getActivity() const {
	if(permanent_focus.size()) return 1;
	for(Set<Gui*>::Iterator it = instances.begin(); it != instances.end(); ++it) {
		if(focus != nullptr && focus == (Widget*)it->key->root) return 0;
	}
	return (focus != nullptr || mouse_grab != 0);
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/*
 */
void Gui::update(float ifps) {
	time += ifps;
	if(root) root->update(ifps);
}

/*
 */
void Gui::render(int x,int y,int buttons,int show) {
	
	// a key walk that did not pass through keyPress() ends with the frame
	key_moved_focus = nullptr;
	
	// mouse
	mouse_x = x;
	mouse_y = y;
	mouse_button = buttons;
	mouse_show = show;
	mouse_dx = x - old_mouse_x;
	mouse_dy = y - old_mouse_y;
	old_mouse_x = x;
	old_mouse_y = y;
	
	overlapped_focus = nullptr;
	
	if(skin == nullptr) load_resources();
	
	if(material) material->enable();
	
	// transformation base
	num_matrices = 1;
	if(material) {
		matrices[0].setIdentity();
		material->setTransform(matrices[0]);
	} else {
		Ffp *ffp = Ffp::get();
		if(ffp) ffp->getTransform(matrices[0].get());
		else matrices[0].setIdentity();
	}
	
	// root passes
	root->arrange();
	root->expand(width,height);
	root->checkCallbacks(mouse_x,mouse_y);
	root->render(0,0,width,height);
	
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	
	// deferred callbacks; the length is read anew so that pairs queued by a
	// callback run in this pass, and a widget that dies takes its entries along
	for(callbacks_index = 0; callbacks_index < callbacks.size(); callbacks_index++) {
		Callback c = callbacks[callbacks_index];
		if(c.callback) c.callback->operator()(c.widget);
	}
	for(int i = 0; i < callbacks.size(); i++) {
		const Callback &c = callbacks[i];
		if(c.owner) c.owner->queued_callbacks.clear();
		if(c.listed) c.widget->queued_callbacks.clear();
	}
	callbacks.clear();
	callbacks_index = -1;
	
	// focus fix-up
	if(focus == nullptr && mouse_button != 0 && mouse_grab == 0) {
		mouse_grab = 1;
		focus = root;
	} else if(focus == root && mouse_button == 0) {
		focus = nullptr;
		mouse_grab = 0;
	}
	if(focus == nullptr && permanent_focus.size()) {
		getPermanentFocus()->setFocus();
	}
	
	if(tooltip_text.size()) render_tooltip();
	
	if(mouse_show) render_cursor();
	
	if(material) material->disable();
}

/*
 */
void Gui::render_tooltip() {
	Texture *texture = getTexture(TEXTURE_TOOLTIP);
	if(font) font->setOutline(0);
	int w = 0;
	int h = 0;
	font_rich->parse(this,font,tooltip_size,0,tooltip_color,tooltip_text.get(),w,h);
	int bw = texture ? texture->getWidth() / 2 : 0;
	int bh = texture ? texture->getHeight() / 2 : 0;
	push_matrix();
	mul_translate_matrix((float)(tooltip_x - bw),(float)(tooltip_y - bh));
	render_quad_begin(texture);
	root->render_button(bw,bh,w + bw * 2,h + bh * 2,0.0f,0.0f,1.0f,1.0f,vec4(1.0f,1.0f,1.0f,tooltip_alpha));
	render_quad_end();
	font_rich->render(bw,bh);
	pop_matrix();
	tooltip_text.clear();
}

/*
 */
void Gui::render_cursor() {
	if(mouse_sprite) {
		mouse_sprite->arrange();
		mouse_sprite->setPosition(mouse_x - mouse_sprite->getWidth() / 2,mouse_y - mouse_sprite->getHeight() / 2);
		mouse_sprite->render();
		mouse_cursor_age++;
		return;
	}
	if(mouse_cursor == GUI_CURSOR_NONE) {
		mouse_cursor = GUI_CURSOR_ARROW;
		mouse_cursor_age++;
		return;
	}
	static const int cells[11][2] = {
		{ 0, 0 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 },
		{ 2, 1 }, { 3, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 },
	};
	int column = 0;
	int row = 0;
	if(mouse_cursor > 0 && mouse_cursor <= GUI_CURSOR_SCALE) {
		column = cells[mouse_cursor][0];
		row = cells[mouse_cursor][1];
	}
	if(mouse_cursor_age != 0) mouse_cursor = GUI_CURSOR_ARROW;
	Texture *texture = getTexture(TEXTURE_MOUSE);
	int w = texture ? texture->getWidth() : 0;
	int h = texture ? texture->getHeight() : 0;
	float s0 = column / 4.0f;
	float t0 = row / 4.0f;
	float s1 = (column + 1) / 4.0f;
	float t1 = (row + 1) / 4.0f;
	vec4 white(1.0f,1.0f,1.0f,1.0f);
	render_quad_begin(texture);
	render_quad((float)(mouse_x - w / 8),(float)(mouse_y - h / 8),s0,t0,white,white,(float)(mouse_x + w / 8),(float)(mouse_y + h / 8),s1,t1,white,white);
	render_quad_end();
	mouse_cursor_age++;
}
