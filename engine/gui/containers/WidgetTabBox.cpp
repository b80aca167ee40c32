/* WidgetTabBox: tabs, pages, the switch animation.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/containers/WidgetTabBox.h"

/*
 */
WidgetTabBox::WidgetTabBox(Gui *gui,int x,int y) : Widget(WIDGET_TABBOX,gui), space_x(0), space_y(0),
	switch_time(-1e8f), current_tab(-1), previous_tab(-1), tab_height(0) {
	// There are no pages yet, so this only stores the clamped spacing, which addTab() hands to
	// each new page.
	setSpace(x,y);
}

// The box owns the tabs and their pages, but not the widgets inside: a page's destructor only
// clears their parent links.
WidgetTabBox::~WidgetTabBox() {
	for(int i = 0; i < tabs.size(); i++) {
		tabs[i]->page->parent = nullptr;
		delete tabs[i]->page;
		delete tabs[i];
	}
	tabs.destroy();
}

/*
 */
void WidgetTabBox::addTab(const char *str) {
	Tab *t = new Tab();
	t->text = str ? str : "";
	t->width = 0;
	t->height = 0;
	t->selected = 0;
	t->selection_time = -1e8f;
	// The page is tied to the box by its parent link alone. WidgetVBox::raise() climbs that link,
	// so raising a widget in a page reaches the tab box too.
	t->page = new WidgetVBox(gui,space_x,space_y);
	t->page->setFlags(GUI_ALIGN_EXPAND);
	t->page->parent = this;
	tabs.append(t);
	// A start time far in the past makes render() treat the slide as finished, so the new tab
	// appears at once. Unlike setCurrentTab(), adding a tab runs no GUI_CHANGED.
	switch_time = -1e8f;
	previous_tab = current_tab;
	current_tab = tabs.size() - 1;
}

void WidgetTabBox::removeTab(int num) {
	if(is_valid(num) == 0) return;
	Tab *t = tabs[num];
	tabs.remove(num,1);
	// the page goes at once: nothing may reach it through the tab box
	Widget *focus = Gui::getFocus();
	// isChild() is also true for the page itself, a case that the page's own destructor leaves out
	// when it drops the focus.
	if(focus && t->page->isChild(focus)) focus->removeFocus();
	t->page->parent = nullptr;
	delete t->page;
	delete t;
	if(current_tab < num) {
		// Tabs behind the removed one move down by one. With current 1 and previous 3, removing
		// tab 2 would leave 3 naming a different tab, so it is dropped.
		if(previous_tab >= num) previous_tab = -1;
		return;
	}
	switch_time = -1e8f;
	// When the last tab goes, size() - 1 gives -1, which is_valid() refuses, so the box is simply
	// empty.
	current_tab = previous_tab = tabs.size() - 1;
	runCallback(GUI_CHANGED);
}

void WidgetTabBox::clear() {
	Widget *focus = Gui::getFocus();
	for(int i = 0; i < tabs.size(); i++) {
		if(focus && tabs[i]->page->isChild(focus)) {
			focus->removeFocus();
			focus = nullptr;
		}
		tabs[i]->page->parent = nullptr;
		delete tabs[i]->page;
		delete tabs[i];
	}
	tabs.clear();
	switch_time = -1e8f;
	current_tab = previous_tab = -1;
}

void WidgetTabBox::setCurrentTab(int num) {
	if(is_valid(num) == 0 || num == current_tab) return;
	// The slide starts now, and the old index must be saved before it is overwritten because
	// render() needs both pages. The callback comes last and sees the finished switch.
	switch_time = gui->getTime();
	previous_tab = current_tab;
	current_tab = num;
	tabs[num]->page->setTime(gui->getTime());
	runCallback(GUI_CHANGED);
}

const char *WidgetTabBox::getCurrentTabText() const {
	return is_valid(current_tab) ? tabs[current_tab]->text.get() : nullptr;
}

// The tab keeps its old width until the next arrange(), while render() measures the new text at
// once.
void WidgetTabBox::setTabText(int num,const char *str) {
	if(is_valid(num)) tabs[num]->text = str ? str : "";
}

const char *WidgetTabBox::getTabText(int num) const {
	return is_valid(num) ? tabs[num]->text.get() : nullptr;
}

void WidgetTabBox::setSpace(int x,int y) {
	space_x = (x > 0) ? x : 0;
	space_y = (y > 0) ? y : 0;
	// The raw values are fine here, as each page clamps them in the same way.
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->setSpace(x,y);
}

/*
 */
void WidgetTabBox::addChild(Widget *widget,int f) {
	// no tabs: nothing to add to
	if(is_valid(current_tab)) tabs[current_tab]->page->addChild(widget,f);
}

// The widget may sit on a page that is not current, so every page is asked.
void WidgetTabBox::removeChild(Widget *widget) {
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->removeChild(widget);
}

void WidgetTabBox::replaceChild(Widget *new_widget,Widget *old_widget,int f) {
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->replaceChild(new_widget,old_widget,f);
}

// Searches all pages, whereas getNumChilds() and getChild() see only the current one. A widget can
// therefore be a child here without turning up in a walk by index.
int WidgetTabBox::isChild(const Widget *widget) const {
	if(widget == this) return 1;
	for(int i = 0; i < tabs.size(); i++) {
		if(tabs[i]->page->isChild(widget)) return 1;
	}
	return 0;
}

int WidgetTabBox::getNumChilds() const {
	return is_valid(current_tab) ? tabs[current_tab]->page->getNumChilds() : 0;
}

Widget *WidgetTabBox::getChild(int num) const {
	return is_valid(current_tab) ? tabs[current_tab]->page->getChild(num) : nullptr;
}

void WidgetTabBox::setTime(double time) {
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->setTime(time);
	Widget::setTime(time);
}

void WidgetTabBox::update(float ifps) {
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->update(ifps);
	Widget::update(ifps);
}

int WidgetTabBox::keyPress(unsigned int key) {
	if(is_valid(current_tab)) tabs[current_tab]->page->keyPress(key);
	return Widget::keyPress(key);
}

int WidgetTabBox::getKeyActivity(unsigned int key) const {
	if(is_valid(current_tab)) return tabs[current_tab]->page->getKeyActivity(key);
	return Widget::getKeyActivity(key);
}

/*
 */
void WidgetTabBox::arrange() {
	Texture *texture = gui->getTexture(Gui::TEXTURE_TABBOX);
	int tex_w = texture ? texture->getWidth() : 0;
	int qh = texture ? texture->getHeight() / 4 : 0;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	arranged_width = arranged_height = tab_height = 0;
	for(int i = 0; i < tabs.size(); i++) {
		Tab *t = tabs[i];
		int tw, th;
		get_text_size(t->text.get(),tw,th);
		t->width = tw + qh;
		t->height = th + qh;
		// With a 64x64 texture, a text of 10x14 gives a tab of 26x30, and the width is then raised
		// to 32.
		if(t->width < tex_w / 2) t->width = tex_w / 2;
		if(tab_height < t->height) tab_height = t->height;
	}
	for(int i = 0; i < tabs.size(); i++) {
		tabs[i]->height = tab_height;
		arranged_width += tabs[i]->width;
	}
	// From here to the expand() calls the sizes are those of the page area, without border. Tabs
	// of 40 and 50 with a border of 8 give 82; a page 100 wide raises that to 100, and the box
	// ends at 108.
	arranged_width -= bw;
	if(arranged_width < 0) arranged_width = 0;
	for(int i = 0; i < tabs.size(); i++) {
		WidgetVBox *page = tabs[i]->page;
		page->arrange();
		if(arranged_width < page->getWidth()) arranged_width = page->getWidth();
		if(arranged_height < page->getHeight()) arranged_height = page->getHeight();
	}
	// This needs its own loop, since the largest page is known only after all are arranged. Pages
	// out of sight count too, so switching tabs does not resize the box.
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->expand(arranged_width,arranged_height);
	arranged_height += tab_height;
	arranged_width += bw;
	arranged_height += bh;
}

void WidgetTabBox::expand(int w,int h) {
	if(isOverlapped()) return;
	if(arranged_width < w) arranged_width = w;
	if(isExpanded() && arranged_height < h) arranged_height = h;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	// A box of 200x150 with borders of 8 and a tab row of 20 leaves 192x122 for each page.
	for(int i = 0; i < tabs.size(); i++) tabs[i]->page->expand(arranged_width - bw,arranged_height - bh - tab_height);
}

/*
 */
void WidgetTabBox::checkCallbacks(int x,int y) {
	// Read before the default handling, which may move the focus to this box; the last line needs
	// the earlier holder to give it back.
	Widget *old_focus = Gui::getFocus();
	check_default_callbacks(x,y);
	double now = gui->getTime();
	Widget *permanent = Gui::getPermanentFocus();
	int under = -1;
	if(isEnabled() == 0 || (isFocused() == 0 && Gui::getMouseGrab()) || (permanent && permanent->isChild(this) == 0)) {
		for(int i = 0; i < tabs.size(); i++) {
			Tab *t = tabs[i];
			// Only a tab still lit is changed, so its fade starts once and not again on each pass.
			if(t->selected == 0) continue;
			t->selected = 0;
			t->selection_time = fade_off(t->selection_time);
		}
	} else {
		int tx = 0;
		for(int i = 0; i < tabs.size(); i++) {
			Tab *t = tabs[i];
			// The right edge is excluded: with widths 40 and 50, x = 40 belongs to the second tab
			// alone.
			int over = (tx <= mouse_x && mouse_x < tx + t->width && mouse_y >= 0 && mouse_y < t->height);
			if(over) under = i;
			if(over && t->selected == 0) {
				t->selected = 1;
				t->selection_time = fade_on(t->selection_time);
			} else if(over == 0 && t->selected) {
				t->selected = 0;
				t->selection_time = fade_off(t->selection_time);
			}
			tx += t->width;
		}
	}
	(void)now;
	if(isEnabled() && isFocused()) {
		int buttons = gui->getMouseButton();
		if((buttons & APP_BUTTON_DCLICK) && under >= 0) {
			// The bit is cleared before the callback, and the buttons are read again afterwards
			// because the callback may have changed them.
			gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		buttons = gui->getMouseButton();
		// While the press is held nothing is switched, so dragging along the row does not flip
		// through the tabs.
		if(Gui::getMouseGrab()) {
			if((buttons & APP_BUTTON_LEFT) == 0) Gui::setMouseGrab(0);
			return;
		}
		if(under >= 0 && (buttons & APP_BUTTON_LEFT)) {
			Gui::setMouseGrab(1);
			setCurrentTab(under);
		}
		if(under >= 0) return;
	} else if(isFocused()) {
		// A box disabled in mid-press must let go of the mouse, as the release branch above is no
		// longer reached.
		Gui::setMouseGrab(0);
		return;
	}
	// a click on the page area leaves the focus where it was
	if(isFocused() && old_focus != this) Gui::setFocus(old_focus);
}

/*
 */
void WidgetTabBox::render_page(WidgetVBox *page,float alpha,float tx,float sx) {
	push_matrix();
	mul_translate_matrix(tx,0.0f);
	mul_scale_matrix(sx,1.0f);
	gui->setDefaultAlpha(alpha);
	// The page hands its stored mouse position to its children while rendering, so a point far
	// outside keeps them from reacting during the slide.
	page->checkCallbacks(-1000000,-1000000);
	page->render();
	pop_matrix();
}

void WidgetTabBox::render(int x0,int y0,int x1,int y1) {
	if(gui == nullptr) return;
	Texture *texture = gui->getTexture(Gui::TEXTURE_TABBOX);
	int qw = texture ? texture->getWidth() / 4 : 0;
	int qh = texture ? texture->getHeight() / 4 : 0;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	vec4 color = get_color(1);
	
	// tab row
	push_matrix();
	for(int i = 0; i < tabs.size(); i++) {
		Tab *t = tabs[i];
		float f = get_fade(t->selection_time,t->selected);
		int current = (i == current_tab);
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(texture);
		// The texture is used in quarters: the second half in v is for the current tab, and the
		// second half in u is the highlight laid over either kind.
		if(current) render_button(qw,qh,t->width,t->height,0.0f,0.5f,0.5f,1.0f,color);
		else render_button(qw,qh,t->width,t->height,0.0f,0.0f,0.5f,0.5f,color);
		if(f > 1e-6f) {
			vec4 fc = get_focus_color(f,1);
			if(current) render_button(qw,qh,t->width,t->height,0.5f,0.5f,1.0f,1.0f,fc);
			else render_button(qw,qh,t->width,t->height,0.5f,0.0f,1.0f,0.5f,fc);
		}
		render_quad_end();
		int tw, th;
		get_text_size(t->text.get(),tw,th);
		vec4 tc = current ? get_text_color(f,1) : gui->getDisabledColor() * gui->getDefaultAlpha();
		render_text((t->width - tw) / 2,t->height - th - bh / 2,tc,t->text.get());
		// The same step as in checkCallbacks(), which keeps the drawn tabs and their hit areas
		// together.
		mul_translate_matrix(t->width,0);
	}
	pop_matrix();
	
	// border
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
	render_border(bw,bh,0,tab_height,arranged_width,arranged_height,color);
	render_quad_end();
	
	int cleared = 0;
	// The page's input pass runs inside this render. The focus is released so that a widget there
	// can take it, and returns to the box below if none did.
	if(Gui::getFocus() == this && Gui::getMouseGrab() == 0) {
		Gui::setFocus(nullptr);
		cleared = 1;
	}
	mul_translate_matrix(bw * 0.5f,bh * 0.5f + tab_height);
	int ox = bw / 2;
	int oy = bh / 2 + tab_height;
	if(is_valid(current_tab)) {
		double now = gui->getTime();
		float k = gui->getExposeSpeed() * (now - switch_time);
		// Squaring makes the slide start slowly: at a speed of 2, a quarter of a second gives 0.5,
		// then 0.25.
		k *= k;
		WidgetVBox *page = tabs[current_tab]->page;
		if(is_valid(previous_tab) == 0 || k > 1.0f) {
			int W = getWidth();
			int H = getHeight();
			// Must come before the page's render(), which passes this position on to the children.
			page->checkCallbacks(mouse_x - ox,mouse_y - oy);
			page->render((x0 - ox > 0) ? x0 - ox : 0,(y0 - oy > 0) ? y0 - oy : 0,(W < x1 - ox) ? W : x1 - ox,(H < y1 - oy) ? H : y1 - oy);
		} else {
			// sliding: neither page takes the mouse
			WidgetVBox *old = tabs[previous_tab]->page;
			float a = gui->getDefaultAlpha();
			float span = (float)(arranged_width - bw);
			if(current_tab > previous_tab) {
				render_page(old,a * (1.0f - k),0.0f,1.0f - k);
				// The two pages share the width without a gap: with a span of 200 and k = 0.25,
				// the old one covers 0 to 150 and the new one 150 to 200.
				render_page(page,a * k,span * (1.0f - k),k);
			} else {
				render_page(page,a * k,0.0f,k);
				render_page(old,a * (1.0f - k),span * k,1.0f - k);
			}
			// render_page() leaves its own alpha set, so it is restored here for whatever is drawn
			// next.
			gui->setDefaultAlpha(a);
		}
	}
	if(cleared && Gui::getFocus() == nullptr) Gui::setFocus(this);
	pop_matrix();
	Widget::render();
}

void WidgetTabBox::render() {
	render(0,0,arranged_width,arranged_height);
}
