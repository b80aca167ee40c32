/* WidgetHBox: children side by side from the left.
 */

#include "gui/Gui.h"
#include "gui/containers/WidgetHBox.h"

/*
 */
WidgetHBox::WidgetHBox(Gui *gui,int x,int y) : WidgetVBox(WIDGET_HBOX,gui,x,y) {
	
}

WidgetHBox::~WidgetHBox() {
	
}

/*
 */
void WidgetHBox::arrange() {
	arranged_width = 0;
	arranged_height = 0;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		c->arrange();
		// An overlapped child is arranged for its own sake but takes no room in the row.
		if(c->isOverlapped()) continue;
		arranged_width += c->getWidth() + space_x;
		if(arranged_height < c->getHeight()) arranged_height = c->getHeight();
	}
	// A child brings its width plus one gap, and the leading gap comes last: widths 30 and 50 with
	// space 5 give 35 + 55 + 5 = 95. A box with nothing to place still gets both outer gaps.
	if(arranged_width == 0) arranged_width = space_x;
	arranged_width += space_x;
	arranged_height += space_y * 2;
}

void WidgetHBox::expand(int w,int h) {
	int old_width = arranged_width;
	if(isOverlapped() == 0) {
		// Height follows the parent even without the expand flag; width needs the flag.
		if(arranged_height < h) arranged_height = h;
		if(isExpanded() && arranged_width < w) arranged_width = w;
	}
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
	int num = 0;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden() == 0 && c->isOverlapped() == 0 && c->isExpanded()) num++;
	}
	int extra = arranged_width - old_width;
	// Growth is split evenly in whole pixels, so 20 more over two expanded children is 10 each.
	// Without such a child the value goes unused.
	if(num > 0) extra /= num;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		if(c->isOverlapped()) c->expand(c->getWidth(),c->getHeight());
		else if(c->isExpanded()) c->expand(c->getWidth() + extra,arranged_height - space_y * 2);
		else c->expand(c->getWidth(),arranged_height - space_y * 2);
	}
}

/*
 */
void WidgetHBox::render(int x0,int y0,int x1,int y1) {
	if(childs.size() == 0 || gui == nullptr) return;
	float e = get_expose();
	float alpha = 0.0f;
	render_begin((e + 1.0f) * 0.5f,e * 0.25f + 0.75f,alpha);
	int x = space_x;
	for(int i = 0; i < render_list.size(); i++) {
		Widget *c = render_list[i];
		if(c->isHidden() || c->isOverlapped()) continue;
		int f = c->getFlags();
		int y;
		if(f & GUI_ALIGN_TOP) y = space_y;
		else if(f & GUI_ALIGN_BOTTOM) y = arranged_height - c->getHeight() - space_y;
		else y = (arranged_height - c->getHeight()) / 2;
		int cx = x;
		if(f & GUI_ALIGN_CENTER) cx = (arranged_width - c->getWidth()) / 2;
		// Room is measured from this child to the end of the list, so a run of right-aligned
		// children keeps its order. In a box 200 wide with space 5, widths 30 and 40 land at 200 -
		// 35 - 45 = 120 and 200 - 45 = 155.
		if(f & GUI_ALIGN_RIGHT) {
			cx = arranged_width;
			for(int j = i; j < render_list.size(); j++) {
				if(render_list[j]->isOverlapped()) continue;
				cx -= render_list[j]->getWidth() + space_x;
			}
		}
		c->setPosition(cx,y);
		c->checkCallbacks(mouse_x - cx,mouse_y - y);
		// The next child starts from where this one really went, centred or right-aligned
		// included; a zero width child does not move the start.
		if(c->getWidth() > 0) x = cx + space_x + c->getWidth();
	}
	render_end(x0,y0,x1,y1,alpha);
}
