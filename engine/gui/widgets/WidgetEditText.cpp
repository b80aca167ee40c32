/* WidgetEditText: lines, selection, token table, keys and mouse.
 */

#include <string.h>

#include "base/Log.h"
#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetEditText.h"

/*
 */
static int key_state(int key) {
	App *app = App::get();
	return app ? app->getKeyState(key) : 0;
}

static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

static int clamp(int v,int lo,int hi) {
	if(v < lo) return lo;
	if(v > hi) return hi;
	return v;
}

/*
 */
long long WidgetEditText::num_steps = 0;

WidgetEditText::WidgetEditText(Gui *gui,const char *str) : Widget(WIDGET_EDITTEXT,gui), text_width(0), text_width_size(0),
	text_width_font(nullptr), text_width_dirty(1), editable(1), background(1),
	show_cursor(0), cursor_position(0), cursor_line(0), selection_position(-1), selection_line(0) {
	setWidth(getFontSize() * 4);
	setHeight(getFontSize() * 4);
	setText(str);
}

WidgetEditText::~WidgetEditText() {
	for(int i = 0; i < lines.size(); i++) delete lines[i];
}

int WidgetEditText::get_font_size() const {
	// sizes divide positions: never 0
	int fs = getFontSize();
	return (fs < 1) ? 1 : fs;
}

int WidgetEditText::get_tab_size() {
	int t = get_text_size((wchar_t)9);
	return (t < 1) ? 1 : t;
}

/******************************************************************************\
*
* Text and lines
*
\******************************************************************************/

/*
 */
// a decoded zero is left out: it would end the line when written back
void WidgetEditText::set_line(Line *line,const char *str) {
	line->clear();
	while(str && *str) {
		wchar_t c;
		int len = String::utf8ToUnicode(str,c);
		if(len <= 0) break;
		str += len;
		if(c == 10 || c == 13 || c == 0) continue;
		line->append(c);
	}
	line->append(0);
}

void WidgetEditText::setText(const char *str) {
	text.clear();
	if(str) {
		for(const char *s = str; *s; s++) {
			if(*s != '\r') text.append(*s);
		}
	}
	for(int i = 0; i < lines.size(); i++) delete lines[i];
	lines.clear();
	// each line is decoded from its own bytes: a sequence cut short by a line
	// feed takes nothing from the next line
	const char *s = text.get() ? text.get() : "";
	String part;
	for(;;) {
		const char *end = strchr(s,'\n');
		part.clear();
		part.append(s,end ? (int)(end - s) : (int)strlen(s));
		Line *line = new Line();
		set_line(line,part.get());
		lines.append(line);
		if(end == nullptr) break;
		s = end + 1;
	}
	text_width_dirty = 1;
	show_cursor = 0;
	cursor_position = 0;
	cursor_line = 0;
	remove_selection();
	runCallback(GUI_CHANGED);
}

void WidgetEditText::update_text() {
	text_width_dirty = 1;
	text.clear();
	for(int i = 0; i < lines.size(); i++) {
		if(i) text.append('\n');
		text += String::unicodeToUtf8(lines[i]->get());
	}
}

int WidgetEditText::addLine(const char *str) {
	lines.append(new Line());
	lines[lines.size() - 1]->append(0);
	setLineText(lines.size() - 1,str);
	return lines.size() - 1;
}

void WidgetEditText::setLineText(int line,const char *str) {
	if(line < 0 || line >= lines.size()) return;
	set_line(lines[line],str);
	if(str) {
		if(line == cursor_line) cursor_position = clamp(cursor_position,0,get_length(line));
		if(line == selection_line && selection_position != -1) selection_position = clamp(selection_position,0,get_length(line));
	}
	update_text();
}

void WidgetEditText::removeLine(int line) {
	if(line < 0 || line >= lines.size()) return;
	if(lines.size() == 1) {
		// the editor keeps one line
		lines[0]->clear();
		lines[0]->append(0);
	} else {
		delete lines[line];
		lines.remove(line,1);
	}
	cursor_line = clamp(cursor_line,0,lines.size() - 1);
	selection_line = clamp(selection_line,0,lines.size() - 1);
	cursor_position = clamp(cursor_position,0,get_length(cursor_line));
	if(selection_position != -1) selection_position = clamp(selection_position,0,get_length(selection_line));
	update_text();
}

String WidgetEditText::getLineText(int line) const {
	if(line < 0 || line >= lines.size()) return String();
	return String(String::unicodeToUtf8(lines[line]->get()));
}

/*
 */
void WidgetEditText::setCursor(int position,int line) {
	cursor_line = clamp(line,0,lines.size() - 1);
	cursor_position = clamp(position,0,get_length(cursor_line));
	remove_selection();
}

void WidgetEditText::setSelection(int position,int line) {
	selection_line = clamp(line,0,lines.size() - 1);
	selection_position = (position < 0) ? -1 : clamp(position,0,get_length(selection_line));
}

void WidgetEditText::clamp_positions() {
	cursor_position = clamp(cursor_position,0,get_length(cursor_line));
	if(selection_position != -1) selection_position = clamp(selection_position,0,get_length(selection_line));
}

String WidgetEditText::getSelectionText() {
	String ret;
	if(selection_position == -1) return ret;
	clamp_positions();
	Line part;
	int fl = cursor_line, fp = cursor_position, ll = selection_line, lp = selection_position;
	if(ll < fl || (ll == fl && lp < fp)) {
		fl = selection_line; fp = selection_position;
		ll = cursor_line; lp = cursor_position;
	}
	if(fl == ll) {
		for(int i = fp; i < lp; i++) part.append((*lines[fl])[i]);
	} else {
		for(int i = fp; i < get_length(fl); i++) part.append((*lines[fl])[i]);
		part.append('\n');
		for(int l = fl + 1; l < ll; l++) {
			for(int i = 0; i < get_length(l); i++) part.append((*lines[l])[i]);
			part.append('\n');
		}
		for(int i = 0; i < lp; i++) part.append((*lines[ll])[i]);
	}
	part.append(0);
	ret = String::unicodeToUtf8(part.get());
	return ret;
}

void WidgetEditText::clearSelectionText() {
	if(selection_position == -1) return;
	clamp_positions();
	int fl = cursor_line, fp = cursor_position, ll = selection_line, lp = selection_position;
	if(ll < fl || (ll == fl && lp < fp)) {
		fl = selection_line; fp = selection_position;
		ll = cursor_line; lp = cursor_position;
	}
	if(fl == ll) {
		if(lp > fp) lines[fl]->remove(fp,lp - fp);
	} else {
		// the lines between go in one move of the later lines
		for(int l = fl + 1; l < ll; l++) delete lines[l];
		num_steps += lines.size() - fl;
		lines.remove(fl + 1,ll - fl - 1);
		ll = fl + 1;
		Line *first = lines[fl];
		Line *last = lines[ll];
		first->resize(fp);
		for(int i = lp; i < last->size() - 1; i++) first->append((*last)[i]);
		first->append(0);
		delete last;
		lines.remove(ll,1);
	}
	cursor_line = fl;
	cursor_position = fp;
	remove_selection();
	update_text();
}

/*
 */
void WidgetEditText::setTokenColor(const char *name,const vec4 &color) {
	if(name == nullptr) return;
	if(token_colors.find(String(name)) != token_colors.end()) {
		Log::warning("WidgetEditText::setTokenColor(): \"%s\" is already defined\n",name);
	}
	token_colors.append(String(name),color);
}

void WidgetEditText::setTokensColor(const char *names,const vec4 &color) {
	if(names == nullptr) return;
	String name;
	for(const char *s = names;; s++) {
		if(*s == ',' || *s == '\0') {
			if(name.size()) setTokenColor(name.get(),color);
			name.clear();
			if(*s == '\0') break;
		} else {
			name.append(*s);
		}
	}
}

const vec4 &WidgetEditText::getTokenColor(const char *name) const {
	if(name) {
		Map<String,vec4>::Iterator it = token_colors.find(String(name));
		if(it != token_colors.end()) return it->data;
	}
	return gui->getDefaultColor();
}

int WidgetEditText::get_line_size(int line,int count) {
	if(line < 0 || line >= lines.size()) return 0;
	int n = get_length(line);
	if(count > n) count = n;
	int tab = 0;
	int x = 0;
	const Line &l = *lines[line];
	for(int i = 0; i < count; i++) x = advance(x,l[i],tab);
	return x;
}

// x after one more character; tab is the tab stop, measured at the first tab
int WidgetEditText::advance(int x,wchar_t c,int &tab) {
	num_steps++;
	if(c == 9) {
		if(tab == 0) tab = get_tab_size();
		return (x / tab + 1) * tab;
	}
	return x + get_text_size(c);
}

/******************************************************************************\
*
* Layout and input
*
\******************************************************************************/

/*
 */
void WidgetEditText::arrange() {
	if(text_width_dirty || text_width_font != getFont() || text_width_size != getFontSize()) {
		int w = 0;
		for(int i = 0; i < lines.size(); i++) {
			int lw, lh;
			get_text_size(lines[i]->get(),lw,lh);
			if(w < lw) w = lw;
		}
		text_width = w;
		text_width_font = getFont();
		text_width_size = getFontSize();
		text_width_dirty = 0;
	}
	// never smaller than the size asked for: presses are tested against
	// the arranged size, so an editor shrunk to its text missed them
	arranged_width = (text_width > width) ? text_width : width;
	long long h = (long long)getFontSize() * lines.size();
	arranged_height = (h > 0x3fffffff) ? 0x3fffffff : (int)h;
	if(arranged_height < height) arranged_height = height;
}

void WidgetEditText::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) arranged_width = w;
	if(arranged_height < h) arranged_height = h;
}

void WidgetEditText::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) return;
	int W = getWidth();
	int H = getHeight();
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < W && y >= 0 && y < H) {
		gui->setMouseButton((buttons & ~33) | 1);
		runCallback(GUI_DOUBLE_CLICKED);
		Gui::setMouseGrab(0);
	}
	buttons = gui->getMouseButton();
	if(Gui::getMouseGrab() && (buttons & APP_BUTTON_LEFT)) {
		place_cursor();
	} else if(Gui::getMouseGrab()) {
		// a click whose press lasted one frame (a tap, or a press and release
		// that came together) had no frame to place the cursor in
		if(Gui::getMouseGrab() == 2) place_cursor();
		if(Gui::getMouseGrab() == 2 && mouse_x >= 0 && mouse_x < W && mouse_y >= 0 && mouse_y < H) runCallback(GUI_CLICKED);
		Gui::setMouseGrab(0);
	} else if(buttons & APP_BUTTON_LEFT) {
		remove_selection();
		Gui::setMouseGrab(2);
	}
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_UP) {
		gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_UP);
		show_cursor = 1;
		remove_selection();
		cursor_line = clamp(cursor_line - 3,0,lines.size() - 1);
	}
	if(buttons & APP_BUTTON_DOWN) {
		gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_DOWN);
		cursor_line = clamp(cursor_line + 3,0,lines.size() - 1);
		show_cursor = 1;
		remove_selection();
	}
}

/* The cursor under the mouse, on the nearest character boundary (the first
 * of two equally near), and the selection's anchor there when it has none.
 */
void WidgetEditText::place_cursor() {
	int fs = get_font_size();
	cursor_line = clamp((mouse_y >= 0) ? mouse_y / fs : 0,0,lines.size() - 1);
	int n = get_length(cursor_line);
	int best = 0;
	int distance = 1000000;
	// the boundaries in one walk: x is get_line_size(cursor_line,i)
	const Line &l = *lines[cursor_line];
	int x = 0;
	int tab = 0;
	for(int i = 0; i <= n; i++) {
		int d = mouse_x - x;
		if(d < 0) d = -d;
		if(d < distance) {
			distance = d;
			best = i;
		}
		if(i < n) x = advance(x,l[i],tab);
	}
	cursor_position = best;
	if(selection_position == -1) {
		selection_line = cursor_line;
		selection_position = cursor_position;
	}
	show_cursor = 1;
}

int WidgetEditText::getKeyActivity(unsigned int key) const {
	if(isEnabled() == 0 || isFocused() == 0) return Widget::getKeyActivity(key);
	if(key == APP_KEY_BACKSPACE || key == APP_KEY_RETURN || key == APP_KEY_DELETE || (key >= APP_KEY_HOME && key <= APP_KEY_DOWN)) return 1;
	if(key >= 256 && key <= 287) return Widget::getKeyActivity(key);
	int ctrl = key_state(APP_KEY_CTRL);
	int alt = key_state(APP_KEY_ALT);
	if(ctrl == 0 && alt == 0) return 1;
	if(ctrl && (key_state('c') || key_state('v') || key_state(APP_KEY_INSERT))) return 1;
	return Widget::getKeyActivity(key);
}

/*
 */
void WidgetEditText::insert_char(wchar_t c) {
	Line &l = *lines[cursor_line];
	l.append(0);
	for(int i = l.size() - 1; i > cursor_position; i--) l[i] = l[i - 1];
	l[cursor_position++] = c;
}

void WidgetEditText::split_line(int keep_indent) {
	Line *cur = lines[cursor_line];
	Line *next = new Line();
	int indent = 0;
	if(keep_indent) {
		int n = get_length(cursor_line);
		while(indent < n && ((*cur)[indent] == ' ' || (*cur)[indent] == 9)) indent++;
		// the indent is copied from the line as it was
		for(int i = 0; i < indent; i++) next->append((*cur)[i]);
	}
	for(int i = cursor_position; i < cur->size() - 1; i++) next->append((*cur)[i]);
	next->append(0);
	cur->resize(cursor_position);
	cur->append(0);
	lines.append(nullptr);
	for(int i = lines.size() - 1; i > cursor_line + 1; i--) lines[i] = lines[i - 1];
	lines[cursor_line + 1] = next;
	cursor_line++;
	cursor_position = indent;
}

/* The clipboard at the cursor, ending as if typed one character at a time
 * (a line feed splits the line, CR and a decoded zero are dropped), but the
 * rest of the line moves once and the later lines move once.
 */
void WidgetEditText::paste(const char *clip) {
	Line chars;
	while(clip && *clip) {
		wchar_t c;
		int len = String::utf8ToUnicode(clip,c);
		if(len <= 0) break;
		clip += len;
		if(c != 13 && c != 0) chars.append(c);
	}
	if(chars.size() == 0) return;
	Line *line = lines[cursor_line];
	Line tail;
	for(int i = cursor_position; i < line->size() - 1; i++) tail.append((*line)[i]);
	line->resize(cursor_position);
	Vector<Line*> added;
	for(int i = 0; i < chars.size(); i++) {
		num_steps++;
		if(chars[i] == 10) {
			line->append(0);
			line = new Line();
			added.append(line);
		} else {
			line->append(chars[i]);
		}
	}
	cursor_position = line->size();
	for(int i = 0; i < tail.size(); i++) line->append(tail[i]);
	line->append(0);
	num_steps += tail.size();
	int num = added.size();
	if(num) {
		int old = lines.size();
		lines.resize(old + num);
		for(int i = old - 1; i > cursor_line; i--) lines[i + num] = lines[i];
		for(int i = 0; i < num; i++) lines[cursor_line + 1 + i] = added[i];
		num_steps += old - cursor_line;
		cursor_line += num;
	}
}

int WidgetEditText::keyPress(unsigned int key) {
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0 || Gui::isKeyMovedFocus(this)) return Widget::keyPress(key);
	int shift = key_state(APP_KEY_SHIFT);
	int ctrl = key_state(APP_KEY_CTRL);
	int alt = key_state(APP_KEY_ALT);
	if((ctrl && key_state('c') == 0 && key_state('v') == 0 && key_state(APP_KEY_INSERT) == 0) || alt) return Widget::keyPress(key);
	App *app = App::get();
	int n_lines = lines.size();
	if(key >= APP_KEY_HOME && key <= APP_KEY_DOWN) {
		if(shift && selection_position == -1) {
			selection_line = cursor_line;
			selection_position = cursor_position;
		}
		int length = get_length(cursor_line);
		switch(key) {
			case APP_KEY_HOME: cursor_position = 0; break;
			case APP_KEY_END: cursor_position = length; break;
			case APP_KEY_PGUP: cursor_line = clamp(cursor_line - 8,0,n_lines - 1); break;
			case APP_KEY_PGDOWN: cursor_line = clamp(cursor_line + 8,0,n_lines - 1); break;
			case APP_KEY_LEFT:
				if(cursor_position > length) cursor_position = length;
				if(cursor_position > 0) cursor_position--;
				else if(cursor_line > 0) cursor_position = get_length(--cursor_line);
				break;
			case APP_KEY_RIGHT:
				if(cursor_position < length) cursor_position++;
				else if(cursor_line < n_lines - 1) {
					cursor_line++;
					cursor_position = 0;
				}
				break;
			case APP_KEY_UP: cursor_line = clamp(cursor_line - 1,0,n_lines - 1); break;
			case APP_KEY_DOWN: cursor_line = clamp(cursor_line + 1,0,n_lines - 1); break;
		}
		show_cursor = 1;
	} else if(ctrl && (clear_key_state(APP_KEY_INSERT) || clear_key_state('c'))) {
		String s = getSelectionText();
		if(s.size() && app) app->setClipboard(s.get());
		runCallback(GUI_KEY_PRESSED);
		return Widget::keyPress(key);
	} else if(editable) {
		int typed = (key >= 32 && (key < 256 || key > 287));
		// a Tab already taken (it moved the focus) is no edit
		int tab = (key == APP_KEY_TAB && key_state(APP_KEY_TAB));
		int gate = (key == APP_KEY_BACKSPACE || key == APP_KEY_DELETE || key == APP_KEY_RETURN || tab || typed);
		if(gate == 0) gate = (shift && key_state(APP_KEY_INSERT)) || (ctrl && key_state('v'));
		if(gate) {
			int edit = 1;
			if(selection_position != -1 && (selection_line != cursor_line || selection_position != cursor_position)) {
				if(key == APP_KEY_DELETE && shift && app) {
					String s = getSelectionText();
					app->setClipboard(s.get());
				}
				clearSelectionText();
				show_cursor = 1;
				if(key == APP_KEY_DELETE || key == APP_KEY_BACKSPACE) edit = 0;
			}
			cursor_position = clamp(cursor_position,0,get_length(cursor_line));
			if(edit) {
				Line &l = *lines[cursor_line];
				if(key == APP_KEY_DELETE) {
					if(cursor_position < get_length(cursor_line)) {
						l.remove(cursor_position,1);
					} else if(cursor_line < lines.size() - 1) {
						Line *next = lines[cursor_line + 1];
						l.resize(l.size() - 1);
						for(int i = 0; i < next->size(); i++) l.append((*next)[i]);
						delete next;
						lines.remove(cursor_line + 1,1);
					}
				} else if(key == APP_KEY_BACKSPACE) {
					if(cursor_position > 0) {
						l.remove(--cursor_position,1);
					} else if(cursor_line > 0) {
						Line *prev = lines[cursor_line - 1];
						int pos = prev->size() - 1;
						prev->resize(pos);
						for(int i = 0; i < l.size(); i++) prev->append(l[i]);
						delete lines[cursor_line];
						lines.remove(cursor_line,1);
						cursor_line--;
						cursor_position = pos;
					}
				} else if((shift && clear_key_state(APP_KEY_INSERT)) || (ctrl && clear_key_state('v'))) {
					paste(app ? app->getClipboard() : nullptr);
				} else if(key == APP_KEY_RETURN) {
					split_line(1);
				} else if(key == APP_KEY_TAB) {
					// taken, so the base below does not move the focus
					clear_key_state(APP_KEY_TAB);
					insert_char(9);
				} else if(typed) {
					insert_char((wchar_t)key);
				}
				show_cursor = 1;
			}
			remove_selection();
			update_text();
			runCallback(GUI_CHANGED);
		}
	}
	if(key != APP_KEY_SHIFT && ctrl == 0 && shift == 0) remove_selection();
	runCallback(GUI_KEY_PRESSED);
	return Widget::keyPress(key);
}
