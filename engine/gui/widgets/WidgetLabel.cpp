/* WidgetLabel: measuring, drawing and the hover or click handling.
 */

#include "gui/Gui.h"
#include "gui/widgets/WidgetLabel.h"

/*
 */
int widget_has_click_callbacks(const Widget *widget) {
	static const int ids[] = { GUI_CLICKED, GUI_DOUBLE_CLICKED, GUI_PRESSED, GUI_DRAG_DROP };
	// One callback of these is enough; a label with only other kinds, such as GUI_CHANGED, does
	// not count.
	for(int id : ids) {
		if(widget->getCallback(id)) return 1;
	}
	return 0;
}

/*
 */
WidgetLabel::WidgetLabel(Gui *gui,const char *str) : Widget(WIDGET_LABEL,gui), text_width(0), text_height(0) {
	setText(str);
}

WidgetLabel::~WidgetLabel() {
	
}

/*
 */
void WidgetLabel::setText(const char *str) {
	text = str ? str : "";
	runCallback(GUI_CHANGED);
}

/*
 */
void WidgetLabel::checkCallbacks(int x,int y) {
	// Asked anew on each call, so setting or removing a callback changes the handling from the
	// next check on.
	if(widget_has_click_callbacks(this)) {
		check_default_callbacks(x,y);
		check_pressed_callbacks(x,y);
	} else {
		check_clicked_callbacks(x,y);
	}
}

void WidgetLabel::arrange() {
	// the previous width less the margin is the wrap width of this layout
	if(text_width > 0) text_width -= 4;
	get_text_size(text.get(),text_width,text_height,1);
	arranged_width = text_width;
	arranged_height = text_height;
	// A requested width is a minimum: 60 measured with 100 asked makes both widths 100, and
	// text_width carries it on to render() and the next layout.
	if(arranged_width < width) text_width = arranged_width = width;
	if(arranged_height < height) text_height = arranged_height = height;
}

void WidgetLabel::expand(int w,int h) {
	(void)h;
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) {
		// Both widths grow by the same amount: from 60 with 100 offered, each gains 40.
		text_width += w - arranged_width;
		arranged_width = w;
	}
}

void WidgetLabel::render() {
	if(gui == nullptr) return;
	// The same 4 that arrange() takes off: a text_width of 100 is drawn at 96, and the next layout
	// measures with 96 too.
	render_text(position_x,position_y,get_text_color(0.0f,1),text.get(),text_width - 4,text_height);
	Widget::render();
}
