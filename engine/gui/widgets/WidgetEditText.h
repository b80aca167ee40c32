/* WidgetEditText: the multi-line text editor.
 *
 * The text is a list of lines of wide characters, each ending in a zero;
 * there is always at least one line. A cursor and a selection anchor move
 * with keys and mouse; a read-only editor still navigates and copies. It
 * has no scroll bars: a moved cursor asks the boxes around it to show it.
 * Words of the token table and ESC[n m codes colour the drawn text.
 *
 * Sources:
 *   WidgetEditText.cpp       lines, selection, keys and mouse
 *   WidgetEditTextDraw.cpp   background, selection band, tokens, cursor
 */

#ifndef __VELMORA_WIDGET_EDIT_TEXT_H__
#define __VELMORA_WIDGET_EDIT_TEXT_H__

#include "base/Map.h"
#include "gui/Widget.h"

/*
 */
class WidgetEditText : public Widget {
	public:
		WidgetEditText(Gui *gui,const char *text = nullptr);
		~WidgetEditText() override;
		
		void setEditable(int e) { editable = e; }
		int isEditable() const { return editable; }
		void setBackground(int b) { background = b; }
		int getBackground() const { return background; }
		
		void setText(const char *text);
		const char *getText() const { return text.get(); }
		// lines outside the text are refused (an empty string back)
		int addLine(const char *text);
		void setLineText(int line,const char *text);
		// the only line is emptied, never removed
		void removeLine(int line);
		String getLineText(int line) const;
		int getNumLines() const { return lines.size(); }
		
		void setCursor(int position,int line);
		int getCursorPosition() const { return cursor_position; }
		int getCursorLine() const { return cursor_line; }
		void setSelection(int position,int line);
		int getSelectionPosition() const { return selection_position; }
		int getSelectionLine() const { return selection_line; }
		String getSelectionText();
		void clearSelectionText();
		
		void setTokenColor(const char *name,const vec4 &color);
		void setTokensColor(const char *names,const vec4 &color);
		const vec4 &getTokenColor(const char *name) const;
		
		// x of the boundary after the first count characters of a line
		int get_line_size(int line,int count);
		void update_text();
		
		// characters measured and characters or lines moved by the editing: it
		// must grow with the text an operation touches, not with its square
		static long long getNumSteps() { return num_steps; }
		static void clearNumSteps() { num_steps = 0; }
		
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
	private:
		
		typedef Vector<wchar_t> Line;
		
		int get_length(int line) const { return lines[line]->size() - 1; }
		int get_font_size() const;
		int get_tab_size();
		void set_line(Line *line,const char *text);
		void clamp_positions();
		void insert_char(wchar_t c);
		void split_line(int keep_indent);
		void paste(const char *clip);
		int advance(int x,wchar_t c,int &tab);
		void remove_selection() { selection_position = -1; selection_line = 0; }
		void place_cursor();
		
		// the widest line, measured again only after a change
		int text_width;
		int text_width_size;
		Font *text_width_font;
		int text_width_dirty;
		
		String text;
		int editable;
		int background;
		Map<String,vec4> token_colors;
		Vector<Line*> lines;
		int show_cursor;
		int cursor_position;
		int cursor_line;
		int selection_position;
		int selection_line;
		
		static long long num_steps;
};

#endif /* __VELMORA_WIDGET_EDIT_TEXT_H__ */
