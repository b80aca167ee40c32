/* WidgetEditLine: the one-line text editor.
 *
 * The text lives as wide characters with a caret and a selection anchor and
 * is mirrored as UTF-8 for getText. Keys edit it while it has the focus,
 * the caret scrolls it sideways, the clipboard goes through the App, a
 * number validator can refuse keys, and a capacity bounds the characters.
 * Password mode shows bullets and never puts the text on the clipboard.
 */

#ifndef __VELMORA_WIDGET_EDIT_LINE_H__
#define __VELMORA_WIDGET_EDIT_LINE_H__

#include "gui/Widget.h"

/*
 */
class WidgetEditLine : public Widget {
	public:
		WidgetEditLine(Gui *gui,const char *text = nullptr);
		~WidgetEditLine() override;
		
		void setEditable(int e) { editable = e; }
		int isEditable() const { return editable; }
		void setPassword(int p) { password = p; }
		int isPassword() const { return password; }
		void setValidator(int v) { validator = v; }
		int getValidator() const { return validator; }
		void setBackground(int b) { background = b; }
		int getBackground() const { return background; }
		
		// empties the characters; the UTF-8 text stays until the next edit
		void setCapacity(int capacity);
		int getCapacity() const { return capacity; }
		// line breaks dropped, at most the capacity shown; runs GUI_CHANGED
		void setText(const char *text);
		const char *getText() const { return text.get(); }
		
		void setCursor(int index);
		int getCursor() const { return cursor; }
		void setSelection(int index);
		int getSelection() const { return selection; }
		String getSelectionText() const;
		void clearSelectionText();
		
		// characters moved by the editing: a paste must move the rest of
		// the line once, not once per character
		static long long getNumSteps() { return num_steps; }
		static void clearNumSteps() { num_steps = 0; }
		
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
		void run_callback(int id,Widget *widget) override;
		
	protected:
		
		// the shown character: a bullet in password mode
		wchar_t get_text(int index) const;
		int get_width(int from,int to);
		int get_mouse_index();
		int get_num_chars() const { return chars.size() - 1; }
		void insert_char(wchar_t c);
		void paste(const char *clip);
		void remove_char(int index);
		void commit();
		
		// the links to the value widgets
		Widget *get_spinbox() const;
		void arrange_attaches();
		void update_attaches();
		
		String text;
		int editable;
		int password;
		int validator;
		int background;
		int text_offset;
		int capacity;
		Vector<wchar_t> chars;
		int cursor;
		int cursor_x;
		int selection;
		
		static long long num_steps;
};

#endif /* __VELMORA_WIDGET_EDIT_LINE_H__ */
