/* WidgetListBox: rows, selection, keys, mouse and windowed drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetListBox.h"

/*
 */
WidgetListBox::WidgetListBox(Gui *gui) : Widget(WIDGET_LISTBOX,gui), multi_selection(0), current(-1),
	layout_dirty(1), content_width(0), content_height(0) {
	
}

WidgetListBox::~WidgetListBox() {
	
}

/******************************************************************************\
*
* Rows
*
\******************************************************************************/

/*
 */
void WidgetListBox::addItem(const char *text,int texture) {
	Item item;
	item.text = text ? text : "";
	item.texture = texture;
	item.selected = 0;
	int h;
	get_text_size(item.text.get(),item.text_width,h);
	item_list.append(item);
	layout_dirty = 1;
}

void WidgetListBox::removeItem(int item) {
	if(is_valid(item) == 0) return;
	item_list.remove(item,1);
	if(current == item) current = item - 1;
	for(int i = selection.size() - 1; i >= 0; i--) {
		if(selection[i] == item) selection.remove(i,1);
		else if(selection[i] > item) selection[i]--;
	}
	layout_dirty = 1;
}

void WidgetListBox::clear() {
	item_list.clear();
	selection.clear();
	current = -1;
	layout_dirty = 1;
}

void WidgetListBox::setItemText(int item,const char *text) {
	if(is_valid(item) == 0) return;
	Item &i = item_list[item];
	i.text = text ? text : "";
	int h;
	get_text_size(i.text.get(),i.text_width,h);
	layout_dirty = 1;
}

const char *WidgetListBox::getItemText(int item) const {
	return is_valid(item) ? item_list[item].text.get() : nullptr;
}

void WidgetListBox::setItemTexture(int item,int texture) {
	if(is_valid(item) == 0) return;
	item_list[item].texture = texture;
	layout_dirty = 1;
}

int WidgetListBox::getItemTexture(int item) const {
	return is_valid(item) ? item_list[item].texture : -1;
}

void WidgetListBox::setCurrentItem(int item) {
	if(item == current) return;
	current = item;
	runCallback(GUI_CHANGED);
}

const char *WidgetListBox::getCurrentItemText() const {
	return is_valid(current) ? item_list[current].text.get() : nullptr;
}

/*
 */
void WidgetListBox::setItemSelected(int item,int s) {
	if(is_valid(item) == 0) return;
	s = (s != 0);
	Item &i = item_list[item];
	if(i.selected == s) return;
	i.selected = s;
	if(s) {
		// kept ascending
		int pos = selection.size();
		while(pos > 0 && selection[pos - 1] > item) pos--;
		selection.append(item);
		for(int j = selection.size() - 1; j > pos; j--) selection[j] = selection[j - 1];
		selection[pos] = item;
	} else {
		for(int j = 0; j < selection.size(); j++) {
			if(selection[j] == item) {
				selection.remove(j,1);
				break;
			}
		}
	}
	runCallback(GUI_CHANGED);
}

int WidgetListBox::isItemSelected(int item) const {
	return is_valid(item) ? item_list[item].selected : 0;
}

int WidgetListBox::getSelectedItem(int num) const {
	if(num < 0 || num >= selection.size()) return -1;
	return selection[num];
}

void WidgetListBox::clearSelection() {
	for(int i = 0; i < selection.size(); i++) {
		if(is_valid(selection[i])) item_list[selection[i]].selected = 0;
	}
	selection.clear();
}

void WidgetListBox::showItem(int item) {
	if(layout_dirty) update_layout();
	int rh = get_row_height();
	show(this,0,item * rh,0,1);
	show(this,0,(item + 1) * rh,0,1);
}

/******************************************************************************\
*
* Layout
*
\******************************************************************************/

/*
 */
void WidgetListBox::update_layout() {
	int rh = get_row_height();
	long long h = (long long)rh * item_list.size();
	content_height = (h > 0x3fffffff) ? 0x3fffffff : (int)h;
	content_width = 0;
	for(int i = 0; i < item_list.size(); i++) {
		if(content_width < item_list[i].text_width) content_width = item_list[i].text_width;
	}
	content_width += icons.getWidth();
	layout_dirty = 0;
}

void WidgetListBox::arrange() {
	if(layout_dirty) update_layout();
	arranged_width = content_width;
	arranged_height = content_height;
}

void WidgetListBox::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) arranged_width = w;
	if(arranged_height < h) arranged_height = h;
}

void WidgetListBox::destroy() {
	icons.destroy(gui);
}

/******************************************************************************\
*
* Input
*
\******************************************************************************/

/*
 */
int WidgetListBox::getKeyActivity(unsigned int key) const {
	if(isEnabled() && isFocused()) {
		switch(key) {
			case APP_KEY_HOME: case APP_KEY_END: case APP_KEY_PGUP:
			case APP_KEY_PGDOWN: case APP_KEY_UP: case APP_KEY_DOWN: return 1;
		}
	}
	return Widget::getKeyActivity(key);
}

int WidgetListBox::keyPress(unsigned int key) {
	if(isEnabled() && isFocused() && Gui::getMouseGrab() == 0) {
		int n = item_list.size();
		int step = 0;
		int known = 1;
		switch(key) {
			case APP_KEY_HOME: if(n > 0) step = -n; else known = 0; break;
			case APP_KEY_END: if(n > 0) step = n; else known = 0; break;
			case APP_KEY_PGUP: step = -4; break;
			case APP_KEY_PGDOWN: step = 4; break;
			case APP_KEY_UP: step = -1; break;
			case APP_KEY_DOWN: step = 1; break;
			default: known = 0;
		}
		if(known) {
			int target = current + step;
			if(target > n - 1) target = n - 1;
			if(target < 0) target = (n > 0) ? 0 : -1;
			if(multi_selection == 0) {
				setCurrentItem(target);
			} else {
				clearSelection();
				current = target;
				if(is_valid(target)) setItemSelected(target,1);
			}
			showItem(current);
		}
	}
	return Widget::keyPress(key);
}

void WidgetListBox::checkCallbacks(int x,int y) {
	if(layout_dirty) update_layout();
	check_default_callbacks(x,y);
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) return;
	App *app = App::get();
	int shift = app ? app->getKeyState(APP_KEY_SHIFT) : 0;
	int ctrl = app ? app->getKeyState(APP_KEY_CTRL) : 0;
	int n = item_list.size();
	int rh = get_row_height();
	// above the first row is no row, as below the last one is
	int r = (mouse_y >= 0) ? mouse_y / rh : -1 - (-mouse_y - 1) / rh;
	int rc = (r > n - 1) ? n - 1 : r;
	if(rc < 0) rc = 0;
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && r >= 0 && r < n) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
		Gui::setMouseGrab(0);
		runCallback(GUI_DOUBLE_CLICKED);
	}
	int left = gui->getMouseButton() & APP_BUTTON_LEFT;
	switch(Gui::getMouseGrab()) {
		case 1:
			if(left == 0) {
				Gui::setMouseGrab(0);
			} else if(n > 0) {
				if(multi_selection == 0) {
					setCurrentItem(rc);
				} else if(item_list[rc].selected == 0) {
					clearSelection();
					current = rc;
					setItemSelected(rc,1);
				}
				showItem(rc);
			}
			break;
		case 2:
			if(left == 0) Gui::setMouseGrab(0);
			else if(n > 0) showItem(rc);
			break;
		case 3:
			if(left == 0) {
				Gui::setMouseGrab(0);
			} else if(n > 0) {
				int a = (current < rc) ? current : rc;
				int b = (current < rc) ? rc : current;
				if(a < 0) a = 0;
				if(b > n - 1) b = n - 1;
				for(int i = 0; i < selection.size(); i++) {
					if(selection[i] < a || selection[i] > b) {
						clearSelection();
						break;
					}
				}
				for(int i = a; i <= b; i++) setItemSelected(i,1);
				showItem(rc);
			}
			break;
		case 4:
			if(left == 0) Gui::setMouseGrab(0);
			break;
		default:
			if(left == 0) break;
			if(r < 0 || r >= n) {
				Gui::setMouseGrab(4);
			} else if(multi_selection == 0) {
				setCurrentItem(r);
				showItem(r);
				Gui::setMouseGrab(1);
			} else if(shift && is_valid(current)) {
				showItem(r);
				Gui::setMouseGrab(3);
			} else if(ctrl) {
				current = r;
				setItemSelected(r,!isItemSelected(r));
				showItem(r);
				Gui::setMouseGrab(2);
			} else {
				if(r != current || selection.size() > 1) {
					clearSelection();
					current = r;
					setItemSelected(r,1);
					showItem(r);
				}
				Gui::setMouseGrab(1);
			}
	}
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void WidgetListBox::render_icon(int item,int x,int y,int size,const vec4 &color) {
	int cell = item_list[item].texture;
	int num = icons.getNumCells();
	if(cell < 0 || cell >= num) return;
	float t0 = (float)cell / num;
	float t1 = (float)(cell + 1) / num;
	render_quad(x,y,0.0f,t0,x + size,y + size,1.0f,t1,color);
}

void WidgetListBox::render(int x0,int y0,int x1,int y1) {
	(void)x0;
	(void)x1;
	if(gui == nullptr) return;
	int n = item_list.size();
	int rh = get_row_height();
	int iw = icons.getWidth();
	int first = y0 / rh;
	if(first < 0) first = 0;
	long long l = ((long long)y1 + rh) / rh;
	int last = (l < n) ? (int)l : n;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
	vec4 sc = get_selection_color(get_clicked_fade(),1);
	if(multi_selection) {
		for(int i = first; i < last; i++) {
			if(item_list[i].selected) render_quad(0,i * rh,0.5f,0.0f,arranged_width,(i + 1) * rh,1.0f,1.0f,sc);
		}
	} else if(is_valid(current)) {
		int y = current * rh;
		// while dragging, the bar stays in the window
		if(isFocused() && Gui::getMouseGrab()) {
			if(y < y0) y += ((y0 - y) / rh) * rh;
			if(y > y1 - rh) y += ((y1 - y - rh) / rh) * rh;
		}
		render_quad(0,y,0.5f,0.0f,arranged_width,y + rh,1.0f,1.0f,sc);
	}
	render_quad_end();
	
	for(int i = first; i < last; i++) {
		int on = multi_selection ? item_list[i].selected : (i == current);
		render_text(iw,i * rh,get_text_color(on ? 1.0f : 0.0f,1),item_list[i].text.get());
	}
	
	if(icons.get()) {
		vec4 color = get_color(1);
		render_quad_begin(icons.get());
		for(int i = first; i < last; i++) render_icon(i,(rh - iw) / 2,i * rh + (rh - iw) / 2,iw,color);
		render_quad_end();
	}
	pop_matrix();
	Widget::render();
}

void WidgetListBox::render() {
	render(-1000000,-1000000,1000000,1000000);
}
