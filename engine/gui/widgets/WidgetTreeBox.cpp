/* WidgetTreeBox: the hierarchy, its layout into rows, input and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetTreeBox.h"

/*
 */
static void insert_sorted(Vector<int> &v,int value) {
	int pos = v.size();
	while(pos > 0 && v[pos - 1] > value) pos--;
	v.append(value);
	for(int i = v.size() - 1; i > pos; i--) v[i] = v[i - 1];
	v[pos] = value;
}

template <class Items> static void drop_ids(Vector<int> &v,const Items &items,long long &steps) {
	int num = 0;
	steps += v.size();
	for(int i = 0; i < v.size(); i++) {
		if(items.find(v[i]) != items.end()) v[num++] = v[i];
	}
	v.resize(num);
}

static void remove_value(Vector<int> &v,int value,long long &steps) {
	// the look and the move of the later ids
	steps += v.size();
	for(int i = 0; i < v.size(); i++) {
		if(v[i] == value) {
			v.remove(i,1);
			return;
		}
	}
}

/*
 */
long long WidgetTreeBox::num_steps = 0;

WidgetTreeBox::WidgetTreeBox(Gui *gui) : Widget(WIDGET_TREEBOX,gui), editable(0), multi_selection(0), current(-1),
	next_id(0), num_removed(0), layout_dirty(1), content_width(0), content_height(0) {
	
}

WidgetTreeBox::~WidgetTreeBox() {
	for(Map<int,Item*>::Iterator it = item_map.begin(); it != item_map.end(); ++it) delete it->data;
}

WidgetTreeBox::Item *WidgetTreeBox::get(int id) const {
	Map<int,Item*>::Iterator it = item_map.find(id);
	return (it == item_map.end()) ? nullptr : it->data;
}

void WidgetTreeBox::drop_removed() const {
	if(num_removed == 0) return;
	drop_ids(rows,item_map,num_steps);
	drop_ids(selection,item_map,num_steps);
	num_removed = 0;
}

void WidgetTreeBox::drop_removed_childs(Item *item) const {
	if(item == nullptr || item->removed_childs == 0) return;
	drop_ids(item->childs,item_map,num_steps);
	item->removed_childs = 0;
}

int WidgetTreeBox::get_row(int id) const {
	drop_removed();
	for(int i = 0; i < rows.size(); i++) {
		if(rows[i] == id) return i;
	}
	return -1;
}

/******************************************************************************\
*
* Items
*
\******************************************************************************/

/*
 */
int WidgetTreeBox::addItem(const char *text,int texture) {
	Item *item = new Item();
	item->text = text ? text : "";
	item->texture = texture;
	item->selected = 0;
	item->hidden = 0;
	item->parent = -1;
	item->offset_x = 0;
	item->line_rows = -1;
	item->removed_childs = 0;
	int h;
	get_text_size(item->text.get(),item->text_width,h);
	int id = next_id++;
	item_map.append(id,item);
	rows.append(id);
	layout_dirty = 1;
	return id;
}

void WidgetTreeBox::removeItem(int id) {
	Item *item = get(id);
	if(item == nullptr) return;
	// its id leaves the lists at their next read: a search here made
	// removing many items cost the square of their number
	Item *p = get(item->parent);
	if(p) p->removed_childs++;
	for(int i = 0; i < item->childs.size(); i++) {
		Item *c = get(item->childs[i]);
		if(c) c->parent = -1;
	}
	item_map.remove(id);
	delete item;
	num_removed++;
	// the current item goes with it: none is current
	if(current == id) current = -1;
	layout_dirty = 1;
}

void WidgetTreeBox::clear() {
	for(Map<int,Item*>::Iterator it = item_map.begin(); it != item_map.end(); ++it) delete it->data;
	item_map.clear();
	next_id = 0;
	rows.clear();
	selection.clear();
	num_removed = 0;
	current = -1;
	layout_dirty = 1;
}

int WidgetTreeBox::getItem(int row) const {
	drop_removed();
	if(row < 0 || row >= rows.size()) return -1;
	return rows[row];
}

void WidgetTreeBox::setItemText(int id,const char *text) {
	Item *item = get(id);
	if(item == nullptr) return;
	item->text = text ? text : "";
	int h;
	get_text_size(item->text.get(),item->text_width,h);
	layout_dirty = 1;
}

const char *WidgetTreeBox::getItemText(int id) const {
	Item *item = get(id);
	return item ? item->text.get() : nullptr;
}

void WidgetTreeBox::setItemTexture(int id,int texture) {
	Item *item = get(id);
	if(item == nullptr) return;
	item->texture = texture;
	layout_dirty = 1;
}

int WidgetTreeBox::getItemTexture(int id) const {
	Item *item = get(id);
	return item ? item->texture : -1;
}

void WidgetTreeBox::setItemHidden(int id,int hidden) {
	Item *item = get(id);
	if(item == nullptr || item->hidden == hidden) return;
	item->hidden = hidden;
	layout_dirty = 1;
	runCallback(GUI_CHANGED);
}

int WidgetTreeBox::isItemHidden(int id) const {
	Item *item = get(id);
	return item ? item->hidden : 0;
}

void WidgetTreeBox::setItemParent(int id,int parent) {
	Item *item = get(id);
	if(item == nullptr || parent == id || item->parent == parent) return;
	if(parent != -1 && (get(parent) == nullptr || (item->childs.size() && isItemChild(id,parent)))) return;
	if(parent == -1) removeItemChild(item->parent,id);
	else addItemChild(parent,id);
	layout_dirty = 1;
}

int WidgetTreeBox::getItemParent(int id) const {
	Item *item = get(id);
	return item ? item->parent : -1;
}

int WidgetTreeBox::getNumItemChilds(int id) const {
	Item *item = get(id);
	drop_removed_childs(item);
	return item ? item->childs.size() : 0;
}

int WidgetTreeBox::getItemChild(int id,int num) const {
	Item *item = get(id);
	drop_removed_childs(item);
	if(item == nullptr || num < 0 || num >= item->childs.size()) return -1;
	return item->childs[num];
}

int WidgetTreeBox::isItemChild(int id,int other) const {
	// walks up from the other item: bounded by the item count, so a cycle cannot hang it
	Item *o = get(other);
	int steps = item_map.size();
	while(o && o->parent != -1 && steps-- > 0) {
		if(o->parent == id) return 1;
		o = get(o->parent);
	}
	return 0;
}

void WidgetTreeBox::addItemChild(int parent,int child) {
	Item *p = get(parent);
	Item *c = get(child);
	if(p == nullptr || c == nullptr || c->parent == parent) return;
	drop_removed_childs(p);
	// a cycle would hang every walk up the tree; an item without children
	// has no descendant, so a new item joins a long chain without a walk
	if(parent == child || (c->childs.size() && isItemChild(child,parent))) return;
	if(c->parent != -1) removeItemChild(c->parent,child);
	c->parent = parent;
	insert_sorted(p->childs,child);
	layout_dirty = 1;
}

void WidgetTreeBox::removeItemChild(int parent,int child) {
	Item *p = get(parent);
	Item *c = get(child);
	if(p == nullptr || c == nullptr) return;
	drop_removed_childs(p);
	num_steps += p->childs.size();
	for(int i = 0; i < p->childs.size(); i++) {
		if(p->childs[i] != child) continue;
		p->childs.remove(i,1);
		c->parent = -1;
		layout_dirty = 1;
		return;
	}
}

/*
 */
void WidgetTreeBox::setCurrentItem(int id) {
	if(id == current) return;
	current = id;
	runCallback(GUI_CHANGED);
}

const char *WidgetTreeBox::getCurrentItemText() const {
	Item *item = get(current);
	return item ? item->text.get() : nullptr;
}

void WidgetTreeBox::setItemSelected(int id,int s) {
	Item *item = get(id);
	if(item == nullptr) return;
	s = (s != 0);
	drop_removed();
	if(s && selection.size() == 0) current = id;
	if(item->selected == s) return;
	item->selected = s;
	if(s) insert_sorted(selection,id);
	else remove_value(selection,id,num_steps);
	runCallback(GUI_CHANGED);
}

int WidgetTreeBox::isItemSelected(int id) const {
	Item *item = get(id);
	return item ? item->selected : 0;
}

int WidgetTreeBox::getSelectedItem(int num) const {
	drop_removed();
	if(num < 0 || num >= selection.size()) return -1;
	return selection[num];
}

void WidgetTreeBox::clearSelection() {
	for(int i = 0; i < selection.size(); i++) {
		Item *item = get(selection[i]);
		if(item) item->selected = 0;
	}
	selection.clear();
}

void WidgetTreeBox::showItem(int id) {
	if(layout_dirty) update_layout();
	int r = get_row(id);
	if(r < 0) return;
	int rh = get_row_height();
	show(this,0,r * rh,0,1);
	show(this,0,(r + 1) * rh,0,1);
}

int WidgetTreeBox::getItemLineRows(int id) {
	if(layout_dirty) update_layout();
	Item *item = get(id);
	return item ? item->line_rows : -1;
}

/******************************************************************************\
*
* Layout
*
\******************************************************************************/

/*
 */
void WidgetTreeBox::layout_childs(int parent,int depth) {
	// an explicit stack: a chain of items can be deeper than the call stack
	struct Level {
		Item *item;		// whose children are being laid out
		int next;		// the next child to lay out
		int row;		// the item's own row
		int before;		// the rows before its first child
	};
	int fs = getFontSize();
	Vector<Level> stack;
	Level top = { get(parent), 0, -1, 0 };
	stack.append(top);
	while(stack.size()) {
		Level &level = stack[stack.size() - 1];
		Item *p = level.item;
		if(level.next == p->childs.size()) {
			// the line reaches the last shown child
			if(stack.size() > 1) p->line_rows = (rows.size() > level.before) ? p->line_rows - level.row - 1 : -1;
			stack.remove(stack.size() - 1,1);
			continue;
		}
		int id = p->childs[level.next++];
		Item *item = get(id);
		if(item == nullptr) continue;
		item->offset_x = (depth + stack.size() - 1) * fs;
		int row = rows.size();
		p->line_rows = row;
		rows.append(id);
		item->line_rows = -1;
		if(content_width < item->text_width + item->offset_x) content_width = item->text_width + item->offset_x;
		if(item->childs.size() && item->hidden == 0) {
			Level child = { item, 0, row, rows.size() };
			stack.append(child);
		}
	}
}

void WidgetTreeBox::update_layout() {
	drop_removed();
	rows.clear();
	content_width = 0;
	int fs = getFontSize();
	Vector<int> ids;
	for(Map<int,Item*>::Iterator it = item_map.begin(); it != item_map.end(); ++it) {
		drop_removed_childs(it->data);
		ids.append(it->key);
	}
	for(int i = 0; i < ids.size(); i++) {
		Item *item = get(ids[i]);
		if(item->parent != -1) continue;
		item->offset_x = fs;
		int row = rows.size();
		rows.append(ids[i]);
		item->line_rows = -1;
		if(item->childs.size() && item->hidden == 0) {
			int before = rows.size();
			layout_childs(ids[i],2);
			item->line_rows = (rows.size() > before) ? item->line_rows - row - 1 : -1;
		}
		if(content_width < item->text_width + item->offset_x) content_width = item->text_width + item->offset_x;
	}
	content_width += icons.getWidth();
	row_items.resize(rows.size());
	for(int i = 0; i < rows.size(); i++) row_items[i] = get(rows[i]);
	long long h = (long long)get_row_height() * rows.size();
	content_height = (h > 0x3fffffff) ? 0x3fffffff : (int)h;
	layout_dirty = 0;
}

void WidgetTreeBox::arrange() {
	if(layout_dirty) update_layout();
	arranged_width = content_width;
	arranged_height = content_height;
}

void WidgetTreeBox::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) arranged_width = w;
	if(arranged_height < h) arranged_height = h;
}

void WidgetTreeBox::destroy() {
	icons.destroy(gui);
}

/******************************************************************************\
*
* Input
*
\******************************************************************************/

/*
 */
int WidgetTreeBox::getKeyActivity(unsigned int key) const {
	if(isEnabled() && isFocused()) {
		switch(key) {
			case APP_KEY_HOME: case APP_KEY_END: case APP_KEY_PGUP:
			case APP_KEY_PGDOWN: case APP_KEY_UP: case APP_KEY_DOWN: return 1;
		}
	}
	return Widget::getKeyActivity(key);
}

int WidgetTreeBox::keyPress(unsigned int key) {
	if(isEnabled() && isFocused() && Gui::getMouseGrab() == 0) {
		if(layout_dirty) update_layout();
		int n = rows.size();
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
		int a = get(current) ? get_row(current) : -1;
		if(known && a >= 0) {
			int target = a + step;
			if(target > n - 1) target = n - 1;
			if(target < 0) target = 0;
			if(multi_selection == 0) {
				setCurrentItem(rows[target]);
			} else {
				clearSelection();
				current = rows[target];
				setItemSelected(current,1);
			}
			showItem(current);
		}
	}
	return Widget::keyPress(key);
}

void WidgetTreeBox::checkCallbacks(int x,int y) {
	if(layout_dirty) update_layout();
	check_default_callbacks(x,y);
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) return;
	App *app = App::get();
	int shift = app ? app->getKeyState(APP_KEY_SHIFT) : 0;
	int ctrl = app ? app->getKeyState(APP_KEY_CTRL) : 0;
	int alt = app ? app->getKeyState(APP_KEY_ALT) : 0;
	int n = rows.size();
	int fs = getFontSize();
	int rh = get_row_height();
	// above the first row is no row, as below the last one is
	int r = (mouse_y >= 0) ? mouse_y / rh : -1;
	int rc = (r > n - 1) ? n - 1 : r;
	if(rc < 0) rc = 0;
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && r >= 0 && r < n && mouse_x >= get(rows[r])->offset_x) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
		Gui::setMouseGrab(0);
		runCallback(GUI_DOUBLE_CLICKED);
	}
	int left = gui->getMouseButton() & APP_BUTTON_LEFT;
	switch(Gui::getMouseGrab()) {
		case 1:
			if(left == 0) {
				Gui::setMouseGrab(0);
				break;
			}
			if(n == 0) break;
			if(editable && alt) {
				if(rows[rc] != current || mouse_x < 0 || mouse_x >= arranged_width) Gui::setMouseGrab(2);
			} else if(multi_selection == 0) {
				setCurrentItem(rows[rc]);
			} else if(isItemSelected(rows[rc]) == 0) {
				clearSelection();
				current = rows[rc];
				setItemSelected(rows[rc],1);
			}
			gui->setMouseCursor(GUI_CURSOR_ARROW);
			showItem(rows[rc]);
			break;
		case 2:
			if(left == 0) {
				Gui::setMouseGrab(0);
				run_callback(GUI_DRAG_DROP,this);
				break;
			}
			if(n == 0) break;
			{
				int t = rc;
				auto parent_of = [&](int row) {
					if(mouse_x < 0) return -1;
					if(mouse_x < arranged_width) return rows[row];
					return get(rows[row])->parent;
				};
				if(multi_selection) {
					for(int i = 0; i < selection.size(); i++) {
						if(t < n && rows[t] == selection[i]) t++;
					}
					if(t < n) {
						int P = parent_of(t);
						Vector<int> list = selection;
						for(int i = 0; i < list.size(); i++) setItemParent(list[i],P);
					} else {
						t = n - 1;
					}
				} else {
					setItemParent(current,parent_of(t));
				}
				gui->setMouseCursor(GUI_CURSOR_DND);
				showItem(rows[t]);
			}
			break;
		case 3:
			if(left == 0) Gui::setMouseGrab(0);
			else if(n > 0) showItem(rows[rc]);
			break;
		case 4:
			if(left == 0) {
				Gui::setMouseGrab(0);
			} else if(n > 0) {
				int a = get(current) ? get_row(current) : -1;
				if(a < 0) a = n;
				int lo = (a < rc) ? a : rc;
				int hi = (a < rc) ? rc : a;
				if(hi > n - 1) hi = n - 1;
				for(int i = 0; i < selection.size(); i++) {
					int row = get_row(selection[i]);
					if(row < lo || row > hi) {
						clearSelection();
						break;
					}
				}
				for(int i = lo; i <= hi; i++) setItemSelected(rows[i],1);
				showItem(rows[rc]);
			}
			break;
		case 5:
			if(left == 0) Gui::setMouseGrab(0);
			break;
		default: {
			if(left == 0) break;
			if(r < 0 || r >= n) {
				Gui::setMouseGrab(5);
				break;
			}
			int id = rows[r];
			Item *p = get(id);
			if(mouse_x < p->offset_x - fs) {
				Gui::setMouseGrab(5);
			} else if(mouse_x < p->offset_x) {
				if(p->childs.size()) setItemHidden(id,!p->hidden);
				Gui::setMouseGrab(5);
			} else if(multi_selection == 0) {
				setCurrentItem(id);
				showItem(id);
				Gui::setMouseGrab(1);
			} else if(shift && get(current) && get_row(current) >= 0) {
				showItem(id);
				Gui::setMouseGrab(4);
			} else if(ctrl) {
				current = id;
				setItemSelected(id,!isItemSelected(id));
				showItem(id);
				Gui::setMouseGrab(3);
			} else {
				if(alt == 0 && (id != current || selection.size() > 1)) {
					clearSelection();
					setItemSelected(id,1);
				}
				current = id;
				showItem(id);
				Gui::setMouseGrab(1);
			}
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
void WidgetTreeBox::render(int x0,int y0,int x1,int y1) {
	(void)x0;
	(void)x1;
	if(gui == nullptr) return;
	if(layout_dirty) update_layout();
	int n = rows.size();
	int fs = getFontSize();
	int rh = get_row_height();
	int iw = icons.getWidth();
	int first = y0 / rh;
	if(first < 0) first = 0;
	long long l = ((long long)y1 + rh) / rh;
	int last = (l < n) ? (int)l : n;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	vec4 c = get_color(1);
	
	render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
	vec4 sc = get_selection_color(get_clicked_fade(),1);
	for(int i = first; i < last; i++) {
		Item *p = get(rows[i]);
		int on = multi_selection ? p->selected : (rows[i] == current);
		if(on) render_quad(0,i * rh,0.5f,0.0f,arranged_width,(i + 1) * rh,1.0f,1.0f,sc);
	}
	render_quad_end();
	
	Texture *tree = gui->getTexture(Gui::TEXTURE_TREEBOX);
	if(tree) {
		int hw = tree->getWidth() / 2;
		int hh = tree->getHeight() / 2;
		int dx = (hw - rh) / 2;
		int dy = (hh - rh) / 2;
		render_quad_begin(tree);
		// lines of every row: a parent above the window still reaches into it,
		// lines that end above it or start below it cost no drawing
		for(int i = 0; i < n; i++) {
			Item *p = row_items[i];
			if(p->line_rows == -1 && (i < first || i >= last)) continue;
			if(i >= last) break;
			int cx = p->offset_x - fs - dx;
			int cy = i * rh - dy;
			if(p->line_rows != -1 && i + p->line_rows + 1 >= first) {
				int ly = i * rh + rh - dy;
				render_quad(cx + fs,ly,0.5f,0.0f,cx + fs + hw,ly + p->line_rows * rh + rh / 2,1.0f,0.5f,c);
			}
			if(i < first || i >= last) continue;
			if(p->parent != -1) render_quad(cx,cy,0.5f,0.5f,cx + hw,cy + hh,1.0f,1.0f,c);
			if(p->childs.size()) {
				float t0 = p->hidden ? 0.5f : 0.0f;
				render_quad(cx,cy,0.0f,t0,cx + hw,cy + hh,0.5f,t0 + 0.5f,c);
			}
		}
		render_quad_end();
	}
	
	for(int i = first; i < last; i++) {
		Item *p = get(rows[i]);
		int on = multi_selection ? p->selected : (rows[i] == current);
		render_text(p->offset_x + iw,i * rh,get_text_color(on ? 1.0f : 0.0f,1),p->text.get());
	}
	if(icons.get()) {
		int num = icons.getNumCells();
		render_quad_begin(icons.get());
		for(int i = first; i < last; i++) {
			Item *p = get(rows[i]);
			if(p->texture < 0 || p->texture >= num) continue;
			int x = p->offset_x + (rh - iw) / 2;
			int y = i * rh + (rh - iw) / 2;
			render_quad(x,y,0.0f,(float)p->texture / num,x + iw,y + iw,1.0f,(float)(p->texture + 1) / num,c);
		}
		render_quad_end();
	}
	pop_matrix();
	Widget::render();
}

void WidgetTreeBox::render() {
	render(-1000000,-1000000,1000000,1000000);
}
