/* WidgetMenuBox: entries, the click states, sub-menus and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetMenuBox.h"

/*
 */
WidgetMenuBox::WidgetMenuBox(Gui *gui,int x,int y) : Widget(WIDGET_MENUBOX,gui), space_x(0), space_y(0), current(-1) {
	setSpace(x,y);
}

WidgetMenuBox::~WidgetMenuBox() {
	
}

void WidgetMenuBox::setSpace(int x,int y) {
	space_x = (x > 0) ? x : 0;
	space_y = (y > 0) ? y : 0;
}

/*
 */
void WidgetMenuBox::addItem(const char *text,int texture) {
	Item item;
	item.text = text ? text : "";
	item.enabled = 1;
	item.texture = texture;
	item.separator = 0;
	item.menu = nullptr;
	item_list.append(item);
}

void WidgetMenuBox::removeItem(int item) { if(is_valid(item)) item_list.remove(item,1); }
// The choice goes back to -1 together with the entries, so getCurrentItemText() gives null instead
// of indexing an empty list.
void WidgetMenuBox::clear() { item_list.clear(); current = -1; }
void WidgetMenuBox::setItemText(int item,const char *text) { if(is_valid(item)) item_list[item].text = text ? text : ""; }
const char *WidgetMenuBox::getItemText(int item) const { return is_valid(item) ? item_list[item].text.get() : nullptr; }
void WidgetMenuBox::setItemEnabled(int item,int e) { if(is_valid(item)) item_list[item].enabled = e; }
int WidgetMenuBox::isItemEnabled(int item) const { return is_valid(item) ? item_list[item].enabled : 0; }
void WidgetMenuBox::setItemTexture(int item,int t) { if(is_valid(item)) item_list[item].texture = t; }
int WidgetMenuBox::getItemTexture(int item) const { return is_valid(item) ? item_list[item].texture : -1; }
void WidgetMenuBox::setItemSeparator(int item,int s) { if(is_valid(item)) item_list[item].separator = s; }
int WidgetMenuBox::getItemSeparator(int item) const { return is_valid(item) ? item_list[item].separator : 0; }
// The box itself is refused as its own sub-menu, since hovering that entry would make it add and
// move itself. The pointer is only held, and null turns the entry back into a plain one.
void WidgetMenuBox::setItemMenu(int item,WidgetMenuBox *menu) { if(is_valid(item) && menu != this) item_list[item].menu = menu; }
const char *WidgetMenuBox::getCurrentItemText() const { return is_valid(current) ? item_list[current].text.get() : nullptr; }

WidgetMenuBox *WidgetMenuBox::getItemMenu(int item) const {
	return is_valid(item) ? item_list[item].menu : nullptr;
}

/*
 */
int WidgetMenuBox::get_gap(int item) const {
	// A separator replaces the normal spacing under its entry with the height of the spacer image,
	// or with 0 when that texture is absent.
	if(item_list[item].separator == 0) return space_y;
	Texture *t = gui->getTexture(Gui::TEXTURE_HSPACER);
	return t ? t->getHeight() : 0;
}

int WidgetMenuBox::get_y(int item) const {
	int rh = icons.getRowHeight(getFontSize());
	// The first row sits half a border and half a spacing down. With border height 8, spacing 4
	// and rows of 16, entry 0 is at 4 + 2 = 6 and entry 1 at 6 + 16 + 4 = 26.
	int y = gui->getBorderHeight() / 2 + space_y / 2;
	for(int i = 0; i < item; i++) y += rh + get_gap(i);
	return y;
}

int WidgetMenuBox::get_item(int x,int y) const {
	int bw = gui->getBorderWidth();
	if(x < bw / 2 || x >= arranged_width - bw / 2) return -1;
	int rh = icons.getRowHeight(getFontSize());
	for(int i = 0; i < item_list.size(); i++) {
		// Disabled entries are passed over, so they neither highlight nor become the current
		// entry.
		if(item_list[i].enabled == 0) continue;
		int iy = get_y(i);
		// Each band reaches half a spacing above and below its row, so neighbours meet: with rows
		// of 16 at 6 and 26 and spacing 4, they cover 4 to 23 and 24 to 43. Where a low separator
		// makes bands overlap, the upper entry wins.
		if(y >= iy - space_y / 2 && y < iy + rh + space_y / 2) return i;
	}
	return -1;
}

void WidgetMenuBox::arrange() {
	int w = 0;
	for(int i = 0; i < item_list.size(); i++) {
		int tw, th;
		get_text_size(item_list[i].text.get(),tw,th,0);
		if(w < tw) w = tw;
	}
	if(icons.get()) w += icons.getWidth();
	arranged_width = w + space_x * 2 + gui->getBorderWidth();
	int rh = icons.getRowHeight(getFontSize());
	arranged_height = rh * item_list.size() + gui->getBorderHeight();
	// The gap after the last row counts too and balances the inset at the top. Two rows of 16 with
	// border 8 and spacing 4 give 32 + 8 + 8 = 48, and the last row ends at 42, 6 above the
	// bottom.
	for(int i = 0; i < item_list.size(); i++) arranged_height += get_gap(i);
	// a requested size frames the box and widens the rows' hit bands
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
}

void WidgetMenuBox::destroy() {
	icons.destroy(gui);
}

/*
 */
void WidgetMenuBox::show_menu(WidgetMenuBox *menu,int x,int y) {
	// The sub-menu becomes a sibling of this box, not its child, so the position passed in is in
	// the parent's coordinates, like this box's own.
	if(parent) parent->addChild(menu,GUI_ALIGN_OVERLAP);
	else gui->addChild(menu,GUI_ALIGN_OVERLAP);
	menu->setPosition(x,y);
	menu->setFocus();
}

void WidgetMenuBox::hide_menu(WidgetMenuBox *menu) {
	// a menu a script deleted is never touched
	if(gui->is_child(menu) == 0) return;
	if(parent) parent->removeChild(menu);
	else gui->removeChild(menu);
}

void WidgetMenuBox::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr) return;
	int W = arranged_width;
	int H = arranged_height;
	if(isEnabled() && isFocused()) {
		int buttons = gui->getMouseButton();
		int left = buttons & APP_BUTTON_LEFT;
		int other = buttons & (APP_BUTTON_MIDDLE | APP_BUTTON_RIGHT);
		// The mouse grab doubles as the click state. 0 waits for the left button to be up, so the
		// press that opened the menu is not taken as a choice; 1 waits for a new press; 2 and 3
		// wait for the release of a left or another button.
		switch(Gui::getMouseGrab()) {
			case 0:
				if(left == 0) Gui::setMouseGrab(1);
				break;
			case 1:
				if(left) Gui::setMouseGrab(2);
				else if(other) Gui::setMouseGrab(3);
				break;
			case 2:
				if(left) break;
				Gui::setMouseGrab(0);
				// The entry is stored before the callback so that a handler can read it. A release
				// inside the box on no enabled entry runs nothing, and the states start over with
				// the menu still shown.
				current = get_item(x,y);
				if(current >= 0) runCallback(GUI_CLICKED);
				else if(x < 0 || x >= W || y < 0 || y >= H) runCallback(GUI_CLICKED);
				break;
			case 3:
				if(buttons & 7) break;
				Gui::setMouseGrab(0);
				current = -1;
				runCallback(GUI_CLICKED);
				break;
		}
	}
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	// From here on focus doesn't matter, because an open sub-menu has taken it. Outside the inner
	// area the sub-menus are left as they are, so the pointer can cross into an open one without
	// closing it.
	if(x < bw / 2 || x >= W - bw / 2 || y < bh / 2 || y >= H - bh / 2) return;
	int rh = icons.getRowHeight(getFontSize());
	// The parent's mouse minus the local one is this box's left edge in the parent: 150 - 30 =
	// 120. Adding a width of 100 puts the sub-menu at 220, against the right edge.
	int mx = (parent ? parent->getMouseX() : gui->getMouseX()) - x;
	int any = 0;
	int under = 0;
	for(int i = 0; i < item_list.size(); i++) {
		Item &item = item_list[i];
		if(item.enabled == 0 || item.menu == nullptr) continue;
		any = 1;
		int iy = get_y(i);
		if(y >= iy && y < iy + rh) {
			under = 1;
			show_menu(item.menu,mx + W,iy - bh / 2 + getPositionY());
		} else {
			hide_menu(item.menu);
		}
	}
	// With the pointer on no sub-menu entry, the focus comes back here so that the next click is
	// this box's again. A box without enabled sub-menu entries leaves the focus alone.
	if(any && under == 0) setFocus();
}

/*
 */
void WidgetMenuBox::render() {
	if(gui == nullptr) return;
	int W = arranged_width;
	int H = arranged_height;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	int iw = icons.getWidth();
	int fs = getFontSize();
	int rh = icons.getRowHeight(fs);
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	vec4 c = get_color(1);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BACKGROUND));
	render_quad(0,0,W,H,c);
	render_quad_end();
	// The highlight uses the same hit test as the click, so it marks the entry a release would
	// choose.
	int hover = get_item(mouse_x,mouse_y);
	if(hover >= 0) {
		int iy = get_y(hover);
		render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
		render_quad(bw / 2,iy - space_y / 2,0.5f,0.0f,W - bw / 2,iy + rh + space_y / 2 + fs / 8,1.0f,1.0f,c);
		render_quad_end();
	}
	int tx = bw / 2 + space_x + (icons.get() ? iw : 0);
	for(int i = 0; i < item_list.size(); i++) {
		render_text(tx,get_y(i) + (rh - fs) / 2,get_text_color(0.0f,item_list[i].enabled),item_list[i].text.get());
	}
	if(icons.get()) {
		int num = icons.getNumCells();
		render_quad_begin(icons.get());
		for(int i = 0; i < item_list.size(); i++) {
			int t = item_list[i].texture;
			// Cells are stacked vertically: cell 1 of 4 spans 0.25 to 0.5. An index outside the
			// strip, such as the default -1, draws no icon, and this also keeps an empty strip
			// from dividing by 0.
			if(t < 0 || t >= num) continue;
			int x = bw / 2 + space_x / 2;
			int y = get_y(i) + (rh - iw) / 2;
			render_quad(x,y,0.0f,(float)t / num,x + iw,y + iw,1.0f,(float)(t + 1) / num,get_color(item_list[i].enabled));
		}
		render_quad_end();
	}
	Texture *spacer = gui->getTexture(Gui::TEXTURE_HSPACER);
	// A zero width would break the texel step below. The line is drawn as two unstretched halves
	// of the image at the sides, with the middle stretched from the two texels around its centre.
	if(spacer && spacer->getWidth() > 0) {
		int sw = spacer->getWidth();
		int sh = spacer->getHeight();
		float d = 1.0f / sw;
		render_quad_begin(spacer);
		for(int i = 0; i < item_list.size(); i++) {
			if(item_list[i].separator == 0) continue;
			int y = get_y(i) + rh;
			render_quad(bw / 2,y,0.0f,0.0f,bw / 2 + sw / 2,y + sh,0.5f + d,1.0f,c);
			render_quad(W - bw / 2 - sw / 2,y,0.5f - d,0.0f,W - bw / 2,y + sh,1.0f,1.0f,c);
			render_quad(bw / 2 + sw / 2,y,0.5f - d,0.0f,W - bw / 2 - sw / 2,y + sh,0.5f + d,1.0f,c);
		}
		render_quad_end();
	}
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
	render_border(bw,bh,0,0,W,H,c);
	render_quad_end();
	pop_matrix();
	Widget::render();
}
