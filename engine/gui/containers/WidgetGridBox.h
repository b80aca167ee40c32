/* WidgetGridBox: children in a table of fixed column count, row by row.
 *
 * Columns follow their widest child or keep ratios; an expanded child spans
 * the empty cells after it; attached grid boxes share their column widths.
 */

#ifndef __VELMORA_WIDGET_GRID_BOX_H__
#define __VELMORA_WIDGET_GRID_BOX_H__

#include "gui/containers/WidgetVBox.h"

/*
 */
class WidgetGridBox : public WidgetVBox {
	public:
		WidgetGridBox(Gui *gui,int num = 1,int space_x = 0,int space_y = 0);
		~WidgetGridBox() override;
		
		// resets every column; below 1 places no child
		void setNumColumns(int num);
		int getNumColumns() const { return columns.size(); }
		// columns outside the table are ignored (getters give 0)
		void setColumnRatio(int num,int ratio);
		int getColumnRatio(int num) const;
		int getColumnWidth(int num) const;
		
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
		
	private:
		
		struct Column {
			int ratio;
			int width;
			int expand;
		};
		struct Row {
			int height;
			int expand;
		};
		
		// the empty cells after child k placed at column c
		int get_span(int k,int c) const;
		void update_attaches();
		void arrange_grid();
		
		Vector<Column> columns;
		Vector<Row> rows;
		Vector<int> cell_widths;
};

#endif /* __VELMORA_WIDGET_GRID_BOX_H__ */
