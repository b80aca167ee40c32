/* WidgetMenuBar: titles, tracking the mouse along the bar, drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetMenuBar.h"

/*
 */
WidgetMenuBar::WidgetMenuBar(Gui *gui,int x,int y) : Widget(WIDGET_MENUBAR,gui) {
	(void)x;
	(void)y;
}

WidgetMenuBar::~WidgetMenuBar() {
	
}

/*
 */
void WidgetMenuBar::addItem(const char *text,WidgetMenuBox *menu) {
	Item item;
	// A null text is stored as an empty string. The title sizes stay 0 until arrange measures
	// them.
	item.text = text ? text : "";
	item.title_width = 0;
	item.title_height = 0;
	item.opened = 0;
	item.menu = menu;
	item_list.append(item);
}

void WidgetMenuBar::removeItem(int item) {
	if(is_valid(item)) item_list.remove(item,1);
}

void WidgetMenuBar::clear() {
	for(int i = 0; i < item_list.size(); i++) {
		WidgetMenuBox *menu = get_menu(item_list[i]);
		if(menu == nullptr) continue;
		// Open menus are children of the bar's parent, or of the Gui when it has none, so dropping
		// the list alone would leave them there. The menus themselves aren't deleted.
		if(parent) parent->removeChild(menu);
		else gui->removeChild(menu);
	}
	item_list.clear();
}

// An index out of range is ignored. The new text gets its width at the next arrange.
void WidgetMenuBar::setItemText(int item,const char *text) { if(is_valid(item)) item_list[item].text = text ? text : ""; }
const char *WidgetMenuBar::getItemText(int item) const { return is_valid(item) ? item_list[item].text.get() : nullptr; }
void WidgetMenuBar::setItemMenu(int item,WidgetMenuBox *menu) { if(is_valid(item)) item_list[item].menu = menu; }
WidgetMenuBox *WidgetMenuBar::getItemMenu(int item) const { return is_valid(item) ? get_menu(item_list[item]) : nullptr; }
int WidgetMenuBar::isItemOpened(int item) const { return is_valid(item) ? item_list[item].opened : 0; }

WidgetMenuBox *WidgetMenuBar::get_menu(const Item &item) const {
	// The stored pointer is used only after the Gui confirms it as a child; otherwise the item
	// counts as having no menu. The other methods fetch menus through here for that reason.
	if(item.menu == nullptr || gui == nullptr || gui->is_child((Widget*)item.menu) == 0) return nullptr;
	return item.menu;
}

/*
 */
void WidgetMenuBar::arrange() {
	arranged_width = 0;
	arranged_height = 0;
	int fs = getFontSize();
	for(int i = 0; i < item_list.size(); i++) {
		Item &item = item_list[i];
		get_text_size(item.text.get(),item.title_width,item.title_height,0);
		if(arranged_height < item.title_height) arranged_height = item.title_height;
		// Leaves a quarter of the font size on each side of the text: at font size 16 a text of 40
		// becomes a title of 48, drawn 4 in.
		item.title_width += fs / 2;
		arranged_width += item.title_width;
	}
	if(item_list.size()) arranged_width += fs * (item_list.size() - 1);
}

void WidgetMenuBar::show_menu(int num,int left) {
	Item &item = item_list[num];
	WidgetMenuBox *menu = get_menu(item);
	if(menu == nullptr) return;
	item.opened = 1;
	int bx, by;
	if(parent) {
		parent->addChild(menu,GUI_ALIGN_OVERLAP);
		// The difference between the two mouse positions is the bar's origin in the parent's
		// coordinates: 130 in the parent and 30 in the bar give 100. The menu is then placed under
		// its title from there.
		bx = parent->getMouseX() - mouse_x;
		by = parent->getMouseY() - mouse_y;
	} else {
		gui->addChild(menu,GUI_ALIGN_OVERLAP);
		bx = gui->getMouseX() - mouse_x;
		by = gui->getMouseY() - mouse_y;
	}
	menu->setPosition(bx + left,by + arranged_height);
}

void WidgetMenuBar::hide_menu(int num) {
	Item &item = item_list[num];
	// Cleared before the menu is looked up, so the item doesn't stay marked as open when its menu
	// is gone.
	item.opened = 0;
	WidgetMenuBox *menu = get_menu(item);
	if(menu == nullptr) return;
	if(parent) parent->removeChild(menu);
	else gui->removeChild(menu);
}

void WidgetMenuBar::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr) return;
	int any_open = 0;
	int menu_focused = 0;
	for(int i = 0; i < item_list.size(); i++) {
		if(item_list[i].opened == 0) continue;
		any_open = 1;
		WidgetMenuBox *menu = get_menu(item_list[i]);
		if(menu && menu->isFocused()) menu_focused = 1;
	}
	int buttons = gui->getMouseButton();
	int left_down = buttons & APP_BUTTON_LEFT;
	int active = isEnabled() && isFocused();
	// A press on the focused bar opens the first menu. Once one is open, moving along the bar is
	// enough to switch, with or without the button.
	if((active || any_open) && ((Gui::getMouseGrab() == 0 && left_down) || any_open) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
		int left = 0;
		int n = item_list.size();
		for(int i = 0; i < n; i++) {
			Item &item = item_list[i];
			// The first title has no left limit and the last no right limit, so a position on the
			// bar always falls to some title. With widths 50, 60 and 40, x = 70 is after the
			// first, before the third and so opens the second.
			int before = (i > 0 && x < left);
			int after = (i < n - 1 && x >= left + item.title_width);
			if(before || after) {
				if(item.opened) hide_menu(i);
			} else if(item.opened == 0 && get_menu(item)) {
				show_menu(i,left);
				// If the bar no longer has the focus, the newly opened menu must take it, or the
				// check at the end would close it on a later call.
				if(isFocused() == 0) get_menu(item)->setFocus();
				Gui::setMouseGrab(1);
			}
			left += item.title_width;
		}
	}
	if(isEnabled() && isFocused() && Gui::getMouseGrab() == 1) {
		// Releasing the button hands the focus from the bar to the open menu.
		if(left_down == 0) {
			for(int i = 0; i < item_list.size(); i++) {
				WidgetMenuBox *menu = get_menu(item_list[i]);
				if(item_list[i].opened && menu) {
					menu->setFocus();
					menu_focused = 1;
				}
			}
		} else {
			// While the button is held the bar itself has the focus, so this stands in for a
			// focused menu and keeps the check below from closing it.
			menu_focused = 1;
		}
	}
	int opened = 0;
	// Counted afresh, because the loop above may have opened or hidden menus since any_open was
	// set.
	for(int i = 0; i < item_list.size(); i++) opened |= item_list[i].opened;
	// An open menu stays only while the bar is enabled, the menu or the held bar has the focus and
	// the mouse is still grabbed. Losing any one of these closes all of them.
	if(isEnabled() && (menu_focused || opened == 0) && (Gui::getMouseGrab() != 0 || opened == 0)) return;
	for(int i = 0; i < item_list.size(); i++) {
		if(item_list[i].opened) hide_menu(i);
	}
	// The bar takes the focus back only if a menu had it, as when the grab ended. If the focus
	// went to another widget, it is left there.
	if(isEnabled() && menu_focused) setFocus();
}

/*
 */
void WidgetMenuBar::render() {
	if(gui == nullptr) return;
	int fs = getFontSize();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	int left = 0;
	for(int i = 0; i < item_list.size(); i++) {
		const Item &item = item_list[i];
		if(item.opened) {
			render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
			// Starts a quarter of the font size above the title and is drawn before the text, so
			// the text lies over it.
			render_quad(left,-(fs / 4),0.0f,0.0f,left + item.title_width,arranged_height,0.5f,1.0f,get_color(1));
			render_quad_end();
		}
		// The offset is half of the padding that arrange adds, which centres the text in its
		// title.
		render_text(left + fs / 4,0,get_text_color(0.0f,1),item.text.get());
		left += item.title_width;
	}
	pop_matrix();
	// Runs after the matrix is restored, so the bar's offset doesn't apply to the base drawing.
	Widget::render();
}
