/* WidgetGridBox: table layout, spans, ratios and shared columns.
 */

#include "base/Log.h"
#include "gui/Gui.h"
#include "gui/containers/WidgetGridBox.h"

/*
 */
WidgetGridBox::WidgetGridBox(Gui *gui,int num,int x,int y) : WidgetVBox(WIDGET_GRIDBOX,gui,x,y) {
	setNumColumns(num);
}

WidgetGridBox::~WidgetGridBox() {
	columns.destroy();
	rows.destroy();
	cell_widths.destroy();
}

/*
 */
void WidgetGridBox::setNumColumns(int num) {
	if(num < 0) num = 0;
	if(num > 4096) num = 4096;
	// Ratios are wiped along with the widths, even when the count is unchanged, so set ratios
	// after this call.
	columns.resize(num);
	for(int i = 0; i < num; i++) {
		columns[i].ratio = 0;
		columns[i].width = 0;
		columns[i].expand = 0;
	}
}

void WidgetGridBox::setColumnRatio(int num,int ratio) {
	if(num < 0 || num >= columns.size()) return;
	columns[num].ratio = ratio;
}

int WidgetGridBox::getColumnRatio(int num) const {
	if(num < 0 || num >= columns.size()) return 0;
	return columns[num].ratio;
}

int WidgetGridBox::getColumnWidth(int num) const {
	if(num < 0 || num >= columns.size()) return 0;
	return columns[num].width;
}

/*
 */
int WidgetGridBox::get_span(int k,int c) const {
	// Hidden and overlapped children take no cell and are stepped over. The count stops at the
	// first child with a real size or at the end of the row, so c plus the result is always a
	// valid column: with 4 columns, a child at column 1 followed by two empty ones gives 2, one at
	// column 3 gives 0.
	int n = 0;
	for(int j = k + 1, col = c + 1; j < childs.size() && col < columns.size(); j++) {
		const Widget *w = childs[j];
		if(w->isHidden() || w->isOverlapped()) continue;
		if(w->getWidth() != 0 && w->getHeight() != 0) break;
		n++;
		col++;
	}
	return n;
}

void WidgetGridBox::arrange() {
	int num_columns = columns.size();
	cell_widths.resize(childs.size());
	for(int i = 0; i < childs.size(); i++) {
		cell_widths[i] = 0;
		if(childs[i]->isHidden() == 0) childs[i]->arrange();
	}
	for(int i = 0; i < num_columns; i++) {
		columns[i].width = 0;
		columns[i].expand = 0;
	}
	// There is one row from the start and another is added whenever a row fills up, so a table
	// that ends on a full row carries a last row of height 0, which takes no space later.
	rows.clear();
	Row row = { 0, 0 };
	rows.append(row);
	// without columns nothing is placed
	if(num_columns > 0) {
		int c = 0;
		int r = 0;
		for(int k = 0; k < childs.size(); k++) {
			Widget *w = childs[k];
			if(w->isHidden() || w->isOverlapped()) continue;
			int cw = w->getWidth();
			if(columns[c].width < cw) {
				if(w->isExpanded()) {
					// A wide expanded child spreads its width over its own cell and the empty ones
					// after it: 90 pixels over 3 cells asks for 30 in each, where a plain child
					// would push its single column to 90.
					int n = get_span(k,c) + 1;
					for(int i = 0; i < n; i++) {
						if(columns[c + i].width < cw / n) columns[c + i].width = cw / n;
					}
				} else {
					columns[c].width = cw;
				}
			}
			if(w->isExpanded()) {
				columns[c].expand = 1;
				rows[r].expand = 1;
			}
			if(rows[r].height < w->getHeight()) rows[r].height = w->getHeight();
			if(++c == num_columns) {
				rows.append(row);
				r++;
				c = 0;
			}
		}
	}
	// The unit is the largest width per ratio step, and columns with a ratio become multiples of
	// it. Widths 50 and 60 with ratios 1 and 2 give units 50 and 30, so the columns end at 50 and
	// 100. Ratio 0 leaves a column at its natural width.
	int unit = 0;
	for(int i = 0; i < num_columns; i++) {
		if(columns[i].ratio == 0) continue;
		int u = columns[i].width / columns[i].ratio;
		if(unit < u) unit = u;
	}
	for(int i = 0; i < num_columns; i++) {
		if(columns[i].ratio != 0) columns[i].width = unit * columns[i].ratio;
	}
	// Shared widths must be settled before arrange_grid, which turns the columns into cell widths
	// and totals.
	update_attaches();
	arrange_grid();
}

void WidgetGridBox::update_attaches() {
	Vector<WidgetGridBox*> list;
	for(int i = 0; i < attaches.size(); i++) {
		Widget *w = attaches[i].widget;
		if(w->getType() != WIDGET_GRIDBOX) {
			Log::error("WidgetGridBox::update_attaches(): can't handle attach to %s\n",w->getTypeName() ? w->getTypeName() : "an unknown widget");
			continue;
		}
		WidgetGridBox *grid = static_cast<WidgetGridBox*>(w);
		// Widths are merged index by index below, so both tables need the same number of columns.
		if(grid->columns.size() != columns.size()) {
			Log::error("WidgetGridBox::update_attaches(): bad columns number in the attached WidgetGridBox\n");
			continue;
		}
		// only boxes laid out before this one in the common ancestor
		Widget *ancestor = parent;
		while(ancestor && (ancestor->isChild(this) == 0 || ancestor->isChild(grid) == 0)) ancestor = ancestor->parent;
		if(ancestor == nullptr) continue;
		// Whichever box comes first among the ancestor's children decides. If it is the other
		// grid, its columns are taken into the merge; if it is this one, the grid is passed over.
		for(int j = 0; j < ancestor->getNumChilds(); j++) {
			Widget *c = ancestor->getChild(j);
			if(c == nullptr) continue;
			if(c->isChild(grid)) {
				list.append(grid);
				break;
			}
			if(c->isChild(this)) break;
		}
	}
	// First this box takes the maximum over the listed grids, then the result is written back. One
	// combined pass would leave early grids without the widths of later ones. Columns 30, 50 here
	// and 40, 20 there become 40, 50 in both.
	for(int i = 0; i < list.size(); i++) {
		for(int j = 0; j < columns.size(); j++) {
			if(columns[j].width < list[i]->columns[j].width) columns[j].width = list[i]->columns[j].width;
		}
	}
	for(int i = 0; i < list.size(); i++) {
		for(int j = 0; j < columns.size(); j++) list[i]->columns[j].width = columns[j].width;
		list[i]->arrange_grid();
	}
}

// Uses just the stored columns and rows and does not arrange the children again, so it can also be
// run on an attached grid whose widths were changed from outside.
void WidgetGridBox::arrange_grid() {
	int num_columns = columns.size();
	cell_widths.resize(childs.size());
	int c = 0;
	for(int k = 0; k < childs.size() && num_columns > 0; k++) {
		Widget *w = childs[k];
		if(w->isHidden() || w->isOverlapped()) continue;
		cell_widths[k] = columns[c].width;
		if(++c == num_columns) c = 0;
	}
	arranged_width = 0;
	for(int i = 0; i < num_columns; i++) arranged_width += columns[i].width;
	if(num_columns > 0) arranged_width += (num_columns - 1) * space_x;
	arranged_height = 0;
	for(int i = 0; i < rows.size(); i++) {
		// A row without height adds no gap either. Rows of 20 and 30 with a gap of 5 add 25 and
		// 35, and taking off the last gap leaves 55.
		if(rows[i].height > 0) arranged_height += rows[i].height + space_y;
	}
	arranged_height -= space_y;
}

/*
 */
void WidgetGridBox::expand(int w,int h) {
	int num_columns = columns.size();
	int ne = 0;
	int nr = 0;
	for(int i = 0; i < num_columns; i++) ne += columns[i].expand ? 1 : 0;
	for(int i = 0; i < rows.size(); i++) nr += rows[i].expand ? 1 : 0;
	// Only the growth beyond these sizes is shared out: 80 more pixels over 2 expanding columns
	// add 40 to each. Calling again with the same size finds no growth and leaves the columns
	// alone.
	int old_width = arranged_width;
	int old_height = arranged_height;
	if(isOverlapped() == 0 && isExpanded()) {
		if(ne > 0 && arranged_width < w) arranged_width = w;
		if(nr > 0 && arranged_height < h) arranged_height = h;
	}
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
	if(ne > 0) {
		int dw = arranged_width - old_width;
		int pw = dw / ne;
		int rw = dw - ne * pw;
		for(int i = 0; i < num_columns; i++) {
			if(columns[i].expand) columns[i].width += pw + ((i < rw) ? 1 : 0);
		}
	}
	if(nr > 0) {
		int dh = arranged_height - old_height;
		int ph = dh / nr;
		int rh = dh - nr * ph;
		for(int i = 0; i < rows.size(); i++) {
			if(rows[i].expand) rows[i].height += ph + ((i < rh) ? 1 : 0);
		}
	}
	if(num_columns == 0) return;
	int c = 0;
	int r = 0;
	for(int k = 0; k < childs.size() && k < cell_widths.size(); k++) {
		Widget *child = childs[k];
		if(child->isHidden() || child->isOverlapped()) continue;
		int cw = columns[c].width;
		if(child->isExpanded()) {
			// The inner gaps belong to the span: a 40 wide column followed by two empty ones of
			// 30, with space 5, gives the child 40 + 35 + 35 = 110. Storing it in cell_widths
			// makes render align the child within the same span.
			int n = get_span(k,c);
			for(int i = 1; i <= n; i++) cw += space_x + columns[c + i].width;
		}
		cell_widths[k] = cw;
		int rh = (r < rows.size()) ? rows[r].height : 0;
		if(child->getWidth() != 0 && child->getHeight() != 0) child->expand(cw,rh);
		if(++c == num_columns) {
			c = 0;
			r++;
		}
	}
}

/*
 */
void WidgetGridBox::render(int x0,int y0,int x1,int y1) {
	if(gui == nullptr) return;
	float e = get_expose();
	float alpha = 0.0f;
	render_begin(e * 0.25f + 0.75f,(e + 1.0f) * 0.5f,alpha);
	int num_columns = columns.size();
	int cx = 0;
	int cy = 0;
	int c = 0;
	int r = 0;
	for(int k = 0; k < render_list.size() && num_columns > 0; k++) {
		Widget *child = render_list[k];
		if(child->isHidden() || child->isOverlapped()) continue;
		// render_list is a copy of childs, so the indices agree
		int w = (k < cell_widths.size()) ? cell_widths[k] : 0;
		int h = (r < rows.size()) ? rows[r].height : 0;
		int f = child->getFlags();
		int x, y;
		if(f & GUI_ALIGN_LEFT) x = cx;
		else if(f & GUI_ALIGN_RIGHT) x = cx + w - child->getWidth();
		else x = cx + (w - child->getWidth()) / 2;
		if(f & GUI_ALIGN_TOP) y = cy;
		else if(f & GUI_ALIGN_BOTTOM) y = cy + h - child->getHeight();
		else y = cy + (h - child->getHeight()) / 2;
		// The position goes in before the callbacks, and the mouse is handed on relative to the
		// child's corner.
		child->setPosition(x,y);
		child->checkCallbacks(mouse_x - x,mouse_y - y);
		if(++c == num_columns) {
			if(h != 0) cy += h + space_y;
			r++;
			cx = 0;
			c = 0;
		} else {
			// Steps by the column just filled, not by the spanned width in w; the empty cells of a
			// span are walked one by one and add their own columns.
			cx += columns[c - 1].width + space_x;
		}
	}
	render_end(x0,y0,x1,y1,alpha);
}
