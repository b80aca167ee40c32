/* WidgetConsole: the drop-down console over the screen.
 *
 * A translucent panel that slides down from the top edge on the back-quote
 * key and back up on the next press. It shows the console's output in a
 * colour per kind, scrolls, and has an input line with a prompt, a history
 * and Tab completion. It is the console's screen: the console writes into it
 * and keeps its typed history in it; typed lines, bound keys and completion
 * requests go back to the registry's console.
 *
 * Layout (standard widgets; the text lines are drawn over the text column):
 *   root HBox
 *     text column VBox (expanded)
 *       input column VBox (bottom)
 *         input row HBox: prompt label, input line (expanded)
 *     scroll column HBox (right)
 *       scroll bar VScroll (expanded)
 *
 * The output keeps the newest MAX_LINES lines: an error logged every frame
 * would otherwise grow it without end.
 */

#ifndef __VELMORA_WIDGET_CONSOLE_H__
#define __VELMORA_WIDGET_CONSOLE_H__

#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec4.h"
#include "gui/AutoPtr.h"
#include "gui/Widget.h"
#include "engine/Console.h"

class WidgetVBox;
class WidgetHBox;
class WidgetVScroll;
class WidgetLabel;
class WidgetEditLine;

/*
 */
class WidgetConsole : public Widget, public ConsoleScreen {
	public:
		
		enum {
			// the toggle key and the lock's modifiers
			KEY_TOGGLE = 96,
			MAX_LINES = 4096,
		};
		
		struct Line {
			int kind;				// selects the colour
			Vector<wchar_t> text;	// ends with a 0 character
			int width;				// sum of the measured advances, pixels
		};
		
		WidgetConsole(Gui *gui,const char *font,int size);
		~WidgetConsole() override;
		
		// ConsoleScreen
		void puts(int kind,const String &text) override;
		void setColor(int kind,const vec4 &color) override;
		const vec4 &getColor(int kind) const;
		void setPrompt(const char *prompt) override;
		const char *getPromptText() const override;
		void setActivity(int activity) override;
		int getActivity() const override;
		void setLock(int lock) override;
		int getLock() const override;
		void addCmdHistory(const char *line) override;
		int getNumCmdHistory() const override;
		const char *getCmdHistory(int num) const override;
		
		// the output, oldest kept line first
		int getNumLines() const { return lines.size(); }
		const Line &getLine(int num) const;
		int getNumVisibleLines() const { return num_visible; }
		float getTime() const { return time; }
		
		WidgetEditLine *getInputLine() const { return input_line; }
		WidgetVScroll *getScroll() const { return scroll; }
		
		// Widget
		int isChild(const Widget *widget) const override;
		void setTime(double time) override;
		void update(float ifps) override;
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void arrange() override;
		void render() override;
		
	private:
		
		Line &get_line(int num);
		Line &new_line(int kind);
		void put_char(Line *&line,wchar_t c,int &escape);
		void wrap_line(Line *&line,int &escape);
		void measure(Line &line);
		
		void open();
		void close();
		void complete();
		void show_completion(int num);
		
		AutoPtr<WidgetHBox> root;
		AutoPtr<WidgetVBox> text_column;
		AutoPtr<WidgetHBox> scroll_column;
		AutoPtr<WidgetVScroll> scroll;
		AutoPtr<WidgetVBox> input_column;
		AutoPtr<WidgetHBox> input_row;
		AutoPtr<WidgetLabel> prompt;
		AutoPtr<WidgetEditLine> input_line;
		
		// a ring of MAX_LINES at most: first_line is the oldest
		Vector<Line*> lines;
		int first_line;
		
		int num_visible;
		
		int lock;
		int activity;
		float time;
		
		int history_position;
		Vector<String> history;
		
		int completion_index;
		Vector<String> completions;
		
		vec4 colors[5];
};

#endif /* __VELMORA_WIDGET_CONSOLE_H__ */
