/* WidgetComboBox: items, the drop-down state machine and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetComboBox.h"

/*
 */
WidgetComboBox::WidgetComboBox(Gui *gui) : Widget(WIDGET_COMBOBOX,gui), opened(0), open_time(-100000000.0f),
	current(-1), item_width(0), line_height(0) {
	
}

WidgetComboBox::~WidgetComboBox() {
	
}

/*
 */
void WidgetComboBox::addItem(const char *text,int texture) {
	Item item;
	item.text = text ? text : "";
	item.texture = texture;
	item_list.append(item);
	// Testing the size after the append means an item added to a list that clear() or removals
	// have emptied becomes current too.
	if(item_list.size() == 1) current = 0;
}

void WidgetComboBox::removeItem(int item) {
	if(is_valid(item) == 0) return;
	item_list.remove(item,1);
	// Removing the current item moves the selection to the one before it; removing current item 0
	// gives -1, no selection.
	if(current == item) current = item - 1;
}

void WidgetComboBox::clear() {
	item_list.clear();
	current = -1;
}

void WidgetComboBox::setItemText(int item,const char *text) {
	if(is_valid(item)) item_list[item].text = text ? text : "";
}

const char *WidgetComboBox::getItemText(int item) const {
	return is_valid(item) ? item_list[item].text.get() : nullptr;
}

void WidgetComboBox::setItemTexture(int item,int texture) {
	if(is_valid(item)) item_list[item].texture = texture;
}

int WidgetComboBox::getItemTexture(int item) const {
	return is_valid(item) ? item_list[item].texture : -1;
}

// Setting the current index again runs no callback. The index is stored unchecked: -1 or one past
// the list counts as no selection, since getCurrentItemText() and render() test it with
// is_valid().
void WidgetComboBox::setCurrentItem(int item) {
	if(item == current) return;
	current = item;
	runCallback(GUI_CHANGED);
}

const char *WidgetComboBox::getCurrentItemText() const {
	return is_valid(current) ? item_list[current].text.get() : nullptr;
}

/*
 */
void WidgetComboBox::arrange() {
	int iw = icons.getWidth();
	int fs = getFontSize();
	// The taller of icon and text sets the line: font size 16 needs 16 + 2 = 18, so a 24 wide icon
	// raises it to 24.
	line_height = (iw > fs + fs / 8) ? iw : fs + fs / 8;
	item_width = 0;
	for(int i = 0; i < item_list.size(); i++) {
		int w, h;
		get_text_size(item_list[i].text.get(),w,h,0);
		if(item_width < w) item_width = w;
	}
	if(icons.get()) item_width += iw;
	arranged_height = line_height + gui->getBorderHeight();
	// The extra line_height in the width leaves room for the arrow at the right end.
	arranged_width = line_height + item_width + get_text_space_size() + gui->getBorderWidth();
}

void WidgetComboBox::expand(int w,int h) {
	(void)h;
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) arranged_width = w;
}

void WidgetComboBox::destroy() {
	icons.destroy(gui);
}

/*
 */
int WidgetComboBox::get_row(int y) const {
	int d = y - arranged_height - gui->getBorderHeight() / 2;
	// Integer division rounds toward zero, so without this test a point just above the list, such
	// as -5 / 20, would give row 0. The far end is not bounded here, so callers check the row with
	// is_valid().
	if(d < 0) return -1;
	return d / icons.getRowHeight(getFontSize());
}

void WidgetComboBox::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr) return;
	// Without focus only this box's own state is reset; the mouse grab is shared between widgets
	// and is left as it is.
	if(isEnabled() == 0 || isFocused() == 0) {
		opened = 0;
		open_time = -100000000.0f;
		return;
	}
	double now = gui->getTime();
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
		runCallback(GUI_DOUBLE_CLICKED);
		Gui::setMouseGrab(0);
		opened = 0;
		open_time = now;
	}
	// The buttons are read again because the double click branch above may have changed them.
	int left = gui->getMouseButton() & APP_BUTTON_LEFT;
	// A full pick runs 0 to 1 on press, 1 to 2 on release, 2 to 3 on the next press and 3 to 0 on
	// its release.
	switch(Gui::getMouseGrab()) {
		case 1:
			if(left == 0) Gui::setMouseGrab(2);
			break;
		case 2:
			if(left) Gui::setMouseGrab(3);
			break;
		case 3:
			if(left) break;
			// The list is closed before the callbacks run, so a handler sees isOpened() as 0 and
			// the new current item. Releasing on the current row or outside the rows just closes
			// it.
			Gui::setMouseGrab(0);
			opened = 0;
			open_time = now;
			{
				int row = get_row(mouse_y);
				if(mouse_x >= 0 && mouse_x < arranged_width && is_valid(row) && row != current) {
					current = row;
					runCallback(GUI_CLICKED);
					runCallback(GUI_CHANGED);
				}
			}
			break;
		default:
			if(left) {
				Gui::setMouseGrab(1);
				opened = 1;
				open_time = now;
			}
	}
}

/*
 */
void WidgetComboBox::render_icon(int item,int x,int y,int size,const vec4 &color) {
	int cell = item_list[item].texture;
	int num = icons.getNumCells();
	// Also covers an image without cells, so the division by num below is never by zero.
	if(cell < 0 || cell >= num) return;
	// Cells are stacked vertically: cell 1 of 4 spans 0.25 to 0.5. The caller must already have
	// begun quads with the icon texture.
	render_quad(x,y,0.0f,(float)cell / num,x + size,y + size,1.0f,(float)(cell + 1) / num,color);
}

void WidgetComboBox::render() {
	if(gui == nullptr) return;
	int W = arranged_width;
	int H = arranged_height;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	int iw = icons.getWidth();
	int fs = getFontSize();
	int rh = icons.getRowHeight(fs);
	int n = item_list.size();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	vec4 c = get_color(1);
	float f = get_fade(open_time,opened);
	
	// the arrow, its open look fading in
	Texture *arrow = gui->getTexture(Gui::TEXTURE_COMBOBOX);
	if(arrow) {
		int aw = arrow->getWidth();
		int ah = arrow->getHeight() / 2;
		// Centres the arrow on the H by H square at the right end: W 100, H 20 and aw 32 give 74
		// to 106, around 90.
		int x0 = W - H - (aw - H) / 2;
		int y0 = -((ah - H) / 2);
		vec4 cf = c;
		cf.w *= f;
		render_quad_begin(arrow);
		render_quad(x0,y0,0.0f,0.0f,x0 + aw,y0 + ah,1.0f,0.5f,c);
		render_quad(x0,y0,0.0f,0.5f,x0 + aw,y0 + ah,1.0f,1.0f,cf);
		render_quad_end();
	}
	
	int tx = get_text_space_size() + bw / 2 + (icons.get() ? iw : 0);
	if(is_valid(current)) {
		float v = get_selection_fade() + f;
		if(v > 1.0f) v = 1.0f;
		if(v < 0.0f) v = 0.0f;
		render_text(tx,(H - fs) / 2,get_text_color(v,1),item_list[current].text.get());
		if(icons.get()) {
			render_quad_begin(icons.get());
			render_icon(current,bw / 2,(H - iw) / 2,iw,c);
			render_quad_end();
		}
	}
	
	// The fade decides, not opened, so a closed list is still drawn while f stays above the
	// threshold.
	if(isEnabled() && f > 0.000001f) {
		// the list shows outside the clipping of the boxes around it
		stencil_disable();
		// The product is taken in 64 bits and capped, so a very long list cannot overflow L or H +
		// L.
		long long ll = (long long)rh * n + bh;
		int L = (ll > 0x3fffffff) ? 0x3fffffff : (int)ll;
		vec4 b = c;
		b.w *= gui->getTransparentAlpha() * f;
		render_quad_begin(gui->getTexture(Gui::TEXTURE_BACKGROUND));
		render_quad(0,H,W,H + L,b);
		render_quad_end();
		int row = get_row(mouse_y);
		// With the mouse off the rows, the highlight falls back to the current item.
		if((mouse_x >= 0 && mouse_x < W && is_valid(row)) == 0) row = is_valid(current) ? current : -1;
		if(row >= 0) {
			vec4 sc = get_selection_color(f,1);
			sc.w *= f;
			int y = H + bh / 2 + row * rh;
			render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
			render_quad(bw / 2,y,0.5f,0.0f,W - bw / 2,y + rh + fs / 8,1.0f,1.0f,sc);
			render_quad_end();
		}
		for(int i = 0; i < n; i++) {
			vec4 tc = get_text_color(i == current ? 1.0f : 0.0f,1) * f;
			render_text(tx,H + bh / 2 + (rh - fs) / 2 + i * rh,tc,item_list[i].text.get());
		}
		if(icons.get()) {
			vec4 ic = c;
			ic.w *= f;
			render_quad_begin(icons.get());
			for(int i = 0; i < n; i++) render_icon(i,bw / 2,H + bh / 2 + (rh - iw) / 2 + i * rh,iw,ic);
			render_quad_end();
		}
		render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
		render_border(bw,bh,0,H,W,H + L,b);
		render_quad_end();
		stencil_enable();
	}
	
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
	render_border(bw,bh,0,0,W,H,c);
	render_quad_end();
	pop_matrix();
	Widget::render();
}
