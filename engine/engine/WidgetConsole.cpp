/* WidgetConsole: the drop-down console over the screen.
 *
 * Sections:
 *   Lifecycle       layout, colours, prompt, activity, lock, history
 *   Output          lines, wrapping, the bound on kept lines
 *   Passes          arrange with the slide, drawing, update and focus
 *   Keys            input line, history, scrolling, completion
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetVScroll.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/WidgetConsole.h"

// the slide: down in 0.1 s, up in 0.2 s; a toggle waits for its slide
static const float OPEN_TIME = 0.1f;
static const float CLOSE_TIME = 0.2f;

// the text and the input line keep this far from the screen's left edge
// and from the scroll bar
static const int TEXT_MARGIN = 8;

/******************************************************************************\
*
* Lifecycle
*
\******************************************************************************/

/*
 */
WidgetConsole::WidgetConsole(Gui *gui,const char *font,int size) : Widget(WIDGET_EXTEND,gui),
	first_line(0), num_visible(0), lock(0), activity(0), time(100.0f), history_position(0), completion_index(0) {
	
	if(font) setFont(font);
	setFontSize(size);
	
	root = new WidgetHBox(gui,0,0);
	root->setFlags(GUI_ALIGN_EXPAND);
	root->setParent(this);
	
	text_column = new WidgetVBox(gui,TEXT_MARGIN,0);
	root->addChild(text_column,GUI_ALIGN_EXPAND);
	
	input_column = new WidgetVBox(gui,0,0);
	text_column->addChild(input_column,GUI_ALIGN_BOTTOM);
	
	input_row = new WidgetHBox(gui,0,0);
	input_column->addChild(input_row,GUI_ALIGN_EXPAND);
	
	prompt = new WidgetLabel(gui);
	if(font) prompt->setFont(font);
	prompt->setFontSize(size);
	input_row->addChild(prompt,GUI_ALIGN_LEFT);
	
	input_line = new WidgetEditLine(gui);
	if(font) input_line->setFont(font);
	input_line->setFontSize(size);
	input_line->setWidth(0);
	input_line->setBackground(0);
	input_row->addChild(input_line,GUI_ALIGN_EXPAND);
	
	scroll_column = new WidgetHBox(gui,0,0);
	root->addChild(scroll_column,GUI_ALIGN_RIGHT);
	
	scroll = new WidgetVScroll(gui,100,10,1,0);
	scroll->setStepSize(1);
	scroll->setHeight(0);
	scroll_column->addChild(scroll,GUI_ALIGN_EXPAND);
	
	new_line(Console::LEVEL_TEXT);
	
	setColor(Console::LEVEL_BACKGROUND,gui->getColor("#000000aa"));
	setColor(Console::LEVEL_TEXT,gui->getColor("#baddedff"));
	setColor(Console::LEVEL_MESSAGE,gui->getColor("#baddedff"));
	setColor(Console::LEVEL_WARNING,gui->getColor("#ffa000ff"));
	setColor(Console::LEVEL_ERROR,gui->getColor("#ff0000ff"));
	
	setPrompt("Velmora~#");
	
	arrange();
}

WidgetConsole::~WidgetConsole() {
	completions.destroy();
	history.destroy();
	for(int i = 0; i < lines.size(); i++) delete lines[i];
	lines.destroy();
	
	input_line = nullptr;
	prompt = nullptr;
	input_row = nullptr;
	input_column = nullptr;
	scroll = nullptr;
	scroll_column = nullptr;
	text_column = nullptr;
	root = nullptr;
}

/*
 */
void WidgetConsole::setColor(int kind,const vec4 &color) {
	if(kind < 0 || kind > Console::LEVEL_ERROR) return;
	colors[kind] = color;
	if(kind == Console::LEVEL_TEXT) {
		setFontColor(color);
		prompt->setFontColor(color);
		input_line->setFontColor(color);
	}
}

const vec4 &WidgetConsole::getColor(int kind) const {
	if(kind < 0 || kind > Console::LEVEL_ERROR) kind = Console::LEVEL_TEXT;
	return colors[kind];
}

void WidgetConsole::setPrompt(const char *text) {
	prompt->setText(text);
}

const char *WidgetConsole::getPromptText() const {
	return prompt->getText();
}

/*
 */
void WidgetConsole::open() {
	activity = 1;
	time = 0.0f;
}

void WidgetConsole::close() {
	activity = 0;
	time = 0.0f;
}

void WidgetConsole::setActivity(int a) {
	if(a == 1 && activity == 0) {
		open();
		setPermanentFocus();
		input_line->setFocus();
	} else if(a == 0 && activity) {
		close();
	}
}

int WidgetConsole::getActivity() const {
	return activity;
}

void WidgetConsole::setLock(int l) {
	lock = l;
	if(lock && activity) close();
}

int WidgetConsole::getLock() const {
	return lock;
}

/*
 */
void WidgetConsole::addCmdHistory(const char *line) {
	history.append(String(line ? line : ""));
	history_position = history.size();
}

int WidgetConsole::getNumCmdHistory() const {
	return history.size();
}

const char *WidgetConsole::getCmdHistory(int num) const {
	if(num < 0 || num >= history.size()) return nullptr;
	return history[num].get();
}

/******************************************************************************\
*
* Output
*
\******************************************************************************/

/*
 */
const WidgetConsole::Line &WidgetConsole::getLine(int num) const {
	return *lines[(first_line + num) % lines.size()];
}

WidgetConsole::Line &WidgetConsole::get_line(int num) {
	return *lines[(first_line + num) % lines.size()];
}

/* A new empty current line. Past the bound the oldest line is reused, and
 * the view moves up with the text it shows.
 */
WidgetConsole::Line &WidgetConsole::new_line(int kind) {
	Line *line = nullptr;
	if(lines.size() < MAX_LINES) {
		line = new Line();
		lines.append(line);
	} else {
		line = lines[first_line];
		first_line = (first_line + 1) % lines.size();
		int value = scroll->getValue();
		if(value > 0) scroll->setValue(value - 1);
	}
	line->kind = kind;
	line->text.clear();
	line->width = 0;
	return *line;
}

// the advances of the characters outside escape sequences
void WidgetConsole::measure(Line &line) {
	line.width = 0;
	int escape = 0;
	for(int i = 0; i < line.text.size(); i++) {
		wchar_t c = line.text[i];
		if(escape) {
			if(c != 'm') continue;
			escape = 0;
		} else if(c == 27) {
			escape = 1;
			continue;
		}
		line.width += get_text_size(c);
	}
}

/* The line breaks after its last blank, tab or comma; what followed moves to
 * the next line. Without one it breaks where it is.
 */
void WidgetConsole::wrap_line(Line *&line,int &escape) {
	Vector<wchar_t> moved;
	for(int i = line->text.size() - 2; i >= 0; i--) {
		wchar_t c = line->text[i];
		if(c == ' ' || c == '\t' || c == ',') {
			for(int j = i + 1; j < line->text.size(); j++) moved.append(line->text[j]);
			line->text.resize(i + 1);
			measure(*line);
			break;
		}
	}
	line->text.append(0);
	int kind = line->kind;
	line = &new_line(kind);
	for(int i = 0; i < moved.size(); i++) put_char(line,moved[i],escape);
}

void WidgetConsole::put_char(Line *&line,wchar_t c,int &escape) {
	if(escape) {
		// the sequence up to its "m" is copied unmeasured
		if(c != 'm') {
			line->text.append(c);
			return;
		}
		escape = 0;
	}
	if(c == '\r') {
		line->text.clear();
		line->width = 0;
		return;
	}
	if(c == '\n') {
		line->text.append(0);
		int kind = line->kind;
		line = &new_line(kind);
		return;
	}
	if(line->width > text_column->getWidth() - TEXT_MARGIN * 2) {
		wrap_line(line,escape);
		put_char(line,c,escape);
		return;
	}
	if(c == 27) {
		escape = 1;
		line->text.append(c);
		return;
	}
	line->text.append(c);
	line->width += get_text_size(c);
}

/*
 */
void WidgetConsole::puts(int kind,const String &text) {
	
	// the text as 32-bit characters
	Vector<wchar_t> chars;
	const char *s = text.get();
	while(s && *s) {
		wchar_t code = 0;
		int n = String::utf8ToUnicode(s,code);
		if(n < 1) n = 1;
		// a decoded zero would end the line's text: the rest never showed
		if(code != 0) chars.append(code);
		s += n;
	}
	
	// the last line is reopened and takes the new kind
	Line *line = &get_line(lines.size() - 1);
	if(line->text.size() && line->text[line->text.size() - 1] == 0) line->text.resize(line->text.size() - 1);
	line->kind = kind;
	
	int escape = 0;
	for(int i = 0; i < chars.size(); i++) put_char(line,chars[i],escape);
	line->text.append(0);
	
	arrange();
	scroll->setValue(lines.size() - num_visible);
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/*
 */
int WidgetConsole::isChild(const Widget *widget) const {
	if(widget == nullptr) return 0;
	if(widget == this) return 1;
	return root->isChild(widget);
}

void WidgetConsole::setTime(double t) {
	root->setTime(t);
}

/*
 */
void WidgetConsole::arrange() {
	root->arrange();
	
	int size = getFontSize();
	if(size < 1) size = 1;
	int height = gui->getHeight() - input_column->getHeight();
	num_visible = height * 3 / 4 / size + 1;
	if(num_visible < 1) num_visible = 1;
	
	arranged_width = gui->getWidth();
	arranged_height = size * num_visible + input_column->getHeight();
	
	scroll->setObjectSize(lines.size());
	scroll->setFrameSize(num_visible);
	root->expand(arranged_width,arranged_height);
	
	int h = getHeight();
	int y = 0;
	if(activity) {
		if(time < OPEN_TIME) y = (int)(sqrtf(time * 10.0f) * h) - h;
	} else {
		if(time < CLOSE_TIME) y = -(int)((1.0f - sqrtf(1.0f - 5.0f * time)) * h);
		else y = -h;
	}
	setPosition(0,y);
}

/*
 */
void WidgetConsole::render() {
	int h = getHeight();
	if(position_y <= -h) return;
	
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(nullptr);
	render_quad(0,0,getWidth(),h,colors[Console::LEVEL_BACKGROUND]);
	render_quad_end();
	
	int size = getFontSize();
	int first = scroll->getValue();
	for(int i = 0; i < num_visible; i++) {
		int num = first + i;
		if(num < 0 || num >= lines.size()) continue;
		const Line &line = getLine(num);
		render_text(TEXT_MARGIN,i * size,getColor(line.kind),line.text.get());
	}
	
	root->render(0,0,root->getWidth(),root->getHeight());
	pop_matrix();
}

/*
 */
void WidgetConsole::update(float ifps) {
	time += ifps;
	root->update(ifps);
	
	// the toggle reads the window's key state
	App *app = App::get();
	if(app && gui->getMouseButton() == 0 && Gui::getMouseGrab() == 0 && app->getKeyState(KEY_TOGGLE)) {
		int held = (app->getKeyState(APP_KEY_CTRL) && app->getKeyState(APP_KEY_ALT));
		if(lock == 0 || activity || held) {
			app->clearKeyState(KEY_TOGGLE);
			if(lock && activity == 0) {
				app->clearKeyState(APP_KEY_CTRL);
				app->clearKeyState(APP_KEY_ALT);
			}
			if(activity) {
				if(time > CLOSE_TIME) close();
			} else {
				if(time > OPEN_TIME) open();
			}
		}
	}
	
	if(activity) raise(this);
	
	// the focus follows: back to the first window or dialog once hidden
	Widget *focus = Gui::getFocus();
	if(Gui::getPermanentFocus() == this && activity == 0 && time > CLOSE_TIME) {
		if(focus && isChild(focus)) focus->removeFocus();
		Gui::removePermanentFocus(this);
		for(int i = 0; i < gui->getNumChilds(); i++) {
			Widget *w = gui->getChild(i);
			if(w->getType() == WIDGET_WINDOW || w->getType() == WIDGET_DIALOG) {
				w->setFocus();
				break;
			}
		}
	} else if(activity && Gui::getPermanentFocus() != this) {
		if(focus == nullptr || isChild(focus) == 0) {
			if(focus) focus->removeFocus();
			setPermanentFocus();
			input_line->setFocus();
		}
	}
}

/*
 */
void WidgetConsole::checkCallbacks(int x,int y) {
	mouse_x = x;
	mouse_y = y;
	// the wheel scrolls the text
	if(activity && (gui->getMouseButton() & (APP_BUTTON_UP | APP_BUTTON_DOWN))) scroll->setFocus();
	root->checkCallbacks(x,y);
}

int WidgetConsole::getKeyActivity(unsigned int key) const {
	(void)key;
	return activity;
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

/*
 */
int WidgetConsole::keyPress(unsigned int key) {
	
	// closed: the key's binding, unless a focused widget takes the key
	if(activity == 0 || Gui::getPermanentFocus() != this) {
		if(gui->getKeyActivity(key)) return 0;
		if(engine.console) engine.console->key_press(key);
		return 0;
	}
	
	input_line->setFocus();
	
	switch(key) {
		case APP_KEY_RETURN: {
			String text = input_line->getText();
			if(text.size() == 0) break;
			if(history.size() == 0 || history[history.size() - 1] != text) history.append(text);
			history_position = history.size();
			if(engine.console) engine.console->run(text.get());
			input_line->setText("");
			completions.clear();
			break;
		}
		case APP_KEY_PGUP: {
			int value = scroll->getValue() - num_visible;
			scroll->setValue((value > 0) ? value : 0);
			break;
		}
		case APP_KEY_PGDOWN: {
			int value = scroll->getValue() + num_visible;
			int last = lines.size() - num_visible;
			scroll->setValue((value < last) ? value : last);
			break;
		}
		case APP_KEY_UP:
			if(history_position > 0) {
				history_position--;
				input_line->setText(history[history_position].get());
			}
			completions.clear();
			break;
		case APP_KEY_DOWN:
			if(history_position < history.size() - 1) {
				history_position++;
				input_line->setText(history[history_position].get());
			} else {
				history_position = history.size();
				input_line->setText("");
			}
			completions.clear();
			break;
		case APP_KEY_TAB:
			complete();
			break;
		default:
			root->keyPress(key);
			completions.clear();
			break;
	}
	return 1;
}

/*
 */
static int num_chars(const char *s) {
	int ret = 0;
	while(s && *s) {
		wchar_t code = 0;
		int n = String::utf8ToUnicode(s,code);
		s += (n < 1) ? 1 : n;
		ret++;
	}
	return ret;
}

// entry num with the completed part selected
void WidgetConsole::show_completion(int num) {
	input_line->setText(completions[num].get());
	input_line->setCursor(num_chars(completions[0].get()));
	input_line->setSelection(num_chars(completions[num].get()));
}

void WidgetConsole::complete() {
	const char *text = input_line->getText();
	
	// cycle while the input still shows a completion
	if(completions.size() > 1 && completions[completion_index] == text) {
		completion_index++;
		if(completion_index >= completions.size()) completion_index = 1;
		show_completion(completion_index);
		return;
	}
	
	// the word after the last blank or tab
	const char *word = text;
	for(const char *s = text; *s; s++) {
		if(*s == ' ' || *s == '\t') word = s + 1;
	}
	int length = (int)strlen(word);
	if(length == 0) return;
	
	completions.clear();
	completions.append(String(text));
	if(engine.console == nullptr) return;
	engine.console->message("%s %s\n",getPromptText(),text);
	String typed = completions[0];
	engine.console->get_completion(String(word).get(),length,completions);
	if(completions.size() < 2) {
		completions.clear();
		return;
	}
	for(int i = 1; i < completions.size(); i++) {
		const char *candidate = completions[i].get();
		int n = (int)strlen(candidate);
		completions[i] = typed + String(candidate + ((length < n) ? length : n));
	}
	
	if(completions.size() == 2) {
		String one = completions[1];
		input_line->setText(one.get());
		input_line->setCursor(num_chars(one.get()));
		input_line->setSelection(-1);
		completions.clear();
		return;
	}
	completion_index = 1;
	show_completion(1);
}
