// The text editor: lines, selection, keys, clipboard, mouse, tokens and
// colour codes, bad line indices and a 10,000-line text.

#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetEditText.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;
using test_common::logOf;

namespace {

class EditTextTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			edit = new WidgetEditText(gui, "abcd\nefgh");
			gui->addChild(edit, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			settle();
			edit->setFocus();
			frame(-1, -1);
			calls.clear();
		}
		void TearDown() override {
			delete edit;
			WidgetTest::TearDown();
		}
		void key(unsigned int k, std::initializer_list<int> held = {}) {
			for(int h : held) app->keys.insert(h);
			app->keys.insert((int)k);
			gui->keyPress(k);
			app->keys.clear();
		}
		FixedFont *font() { return static_cast<FixedFont*>(gui->getFont()); }
		WidgetEditText *edit = nullptr;
};

TEST_F(EditTextTest, LinesAndText) {
	// out: the lines as the editor writes them back. Each line is decoded
	// from its own bytes, so a sequence cut short by a line feed takes no bits
	// from the next line; a decoded zero would end the line when written
	// back, so it is left out
	struct Case { const char *in; int lines; const char *out; } cases[] = {
		{ "", 1, "" }, { nullptr, 1, "" }, { "a\n", 2, "a\n" }, { "a\r\nb", 2, "a\nb" }, { "x\xe2\ny", 2, "x\xe2\x80\x80\ny" },
		{ "\xc0\nz", 2, "\nz" }, { "a\xc0\x80" "b\nc", 2, "ab\nc" }, { "\xe0\x80\x80\xe0", 1, "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.in ? c.in : "null");
		edit->setText(c.in);
		EXPECT_EQ(edit->getNumLines(), c.lines);
		std::string out;
		for(int i = 0; i < edit->getNumLines(); i++) out += std::string(i ? "\n" : "") + edit->getLineText(i).get();
		EXPECT_EQ(out, c.out);
		edit->update_text();
		EXPECT_EQ(std::string(edit->getText()), c.out);
	}
	// no hidden characters for the cursor to stand behind
	edit->setText("\xe0\x80\x80\xe0");
	edit->setCursor(100, 0);
	EXPECT_EQ(edit->getCursorPosition(), 0);
	edit->setText("ab\nc");
	edit->setCursor(100, 100);
	EXPECT_EQ(edit->getCursorLine(), 1);
	EXPECT_EQ(edit->getCursorPosition(), 1);
	edit->setSelection(-1, 0);
	EXPECT_EQ(edit->getSelectionPosition(), -1);
	// the only line is emptied, never removed; bad indices are refused
	edit->setText("one");
	edit->removeLine(0);
	EXPECT_EQ(edit->getNumLines(), 1);
	EXPECT_STREQ(edit->getText(), "");
	edit->removeLine(5);
	edit->setLineText(-1, "x");
	EXPECT_STREQ(edit->getLineText(7).get(), "");
	EXPECT_EQ(edit->addLine("two"), 1);
	EXPECT_STREQ(edit->getText(), "\ntwo");
}

TEST_F(EditTextTest, SelectionAcrossLines) {
	edit->setCursor(2, 0);
	edit->setSelection(3, 1);
	EXPECT_STREQ(edit->getSelectionText().get(), "cd\nefg");
	edit->clearSelectionText();
	EXPECT_EQ(edit->getNumLines(), 1);
	EXPECT_STREQ(edit->getText(), "abh");
	EXPECT_EQ(edit->getCursorPosition(), 2);
	EXPECT_EQ(edit->getSelectionPosition(), -1);
}

TEST_F(EditTextTest, KeysAndClipboard) {
	watch(edit, "edit", { GUI_CHANGED, GUI_KEY_PRESSED });
	// Delete at the end still fires CHANGED and KEY_PRESSED
	edit->setCursor(4, 1);
	key(APP_KEY_DELETE);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "edit CHANGED;edit KEY_PRESSED;");
	// Return copies the indent
	edit->setText("    x = 1");
	edit->setCursor(4, 0);
	key(APP_KEY_RETURN);
	EXPECT_STREQ(edit->getText(), "    \n    x = 1");
	EXPECT_EQ(edit->getCursorLine(), 1);
	EXPECT_EQ(edit->getCursorPosition(), 4);
	// Backspace at the start joins to the previous line
	edit->setText("a\nb\nc\nd");
	edit->setCursor(0, 3);
	key(APP_KEY_BACKSPACE);
	EXPECT_STREQ(edit->getText(), "a\nb\ncd");
	EXPECT_EQ(edit->getCursorPosition(), 1);
	// the column is kept across short lines and clamped by typing
	edit->setText("hello\nhi");
	edit->setCursor(5, 0);
	key(APP_KEY_DOWN);
	EXPECT_EQ(edit->getCursorPosition(), 5);
	key('!');
	EXPECT_STREQ(edit->getText(), "hello\nhi!");
	// a typed character replaces the selection; Tab goes into the text
	edit->setCursor(0, 0);
	key(APP_KEY_RIGHT, { APP_KEY_SHIFT });
	key(APP_KEY_RIGHT, { APP_KEY_SHIFT });
	key('J');
	EXPECT_STREQ(edit->getText(), "Jllo\nhi!");
	key(APP_KEY_TAB);
	EXPECT_STREQ(edit->getText(), "J\tllo\nhi!");
	EXPECT_EQ(Gui::getFocus(), (Widget*)edit);
	// copy and paste through the App; Ctrl+X does nothing
	edit->setCursor(0, 1);
	key(APP_KEY_END, { APP_KEY_SHIFT });
	key('c', { APP_KEY_CTRL });
	EXPECT_STREQ(app->getClipboard(), "hi!");
	app->setClipboard("a\r\nb");
	key(APP_KEY_END);
	key('v', { APP_KEY_CTRL });
	EXPECT_STREQ(edit->getText(), "J\tllo\nhi!a\nb");
	frame(-1, -1);
	callsText();
	key('x', { APP_KEY_CTRL });
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	// read-only: navigation and copy only
	edit->setEditable(0);
	key('z');
	EXPECT_STREQ(edit->getText(), "J\tllo\nhi!a\nb");
}

/* Tab goes into the text and keeps the focus by taking the Tab key's state;
 * the key itself still reaches the widget's own key handling, so an
 * accelerator whose key is held fires as it does for any key the editor
 * does not claim. The key used to be dropped there.
 */
TEST_F(EditTextTest, TabStillReachesTheAccelerators) {
	watch(edit, "edit", { GUI_CLICKED });
	edit->setCallbackAccel(GUI_CLICKED, APP_KEY_F5, 0, 0, 0);
	edit->setCursor(0, 0);
	key(APP_KEY_TAB, { APP_KEY_F5 });
	frame(-1, -1);
	EXPECT_STREQ(edit->getText(), "\tabcd\nefgh");
	EXPECT_EQ(Gui::getFocus(), (Widget*)edit);
	EXPECT_EQ(callsText(), "edit CLICKED;");
}

/* One Tab press acts on one widget: it moves the focus from an edit line to
 * the next one or to the editor, and the newly focused widget, reached later
 * in the same walk over the children, neither types the Tab nor reports a
 * key. The editor used to gain a tab character with a change and a key
 * callback, the next edit line a key callback.
 */
TEST_F(EditTextTest, TabFromAnEditLineOnlyMovesTheFocus) {
	gui->removeChild(edit);
	WidgetEditLine *first = new WidgetEditLine(gui, "one");
	WidgetEditLine *second = new WidgetEditLine(gui, "two");
	gui->addChild(first, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	gui->addChild(second, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	gui->addChild(edit, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	watch(second, "second", { GUI_CHANGED, GUI_KEY_PRESSED });
	watch(edit, "edit", { GUI_CHANGED, GUI_KEY_PRESSED });
	first->setNextFocus(second);
	second->setNextFocus(edit);
	// the line the Tab was pressed in reports it, as it reports any key
	struct Case { WidgetEditLine *from; Widget *to; const char *calls; } cases[] = {
		{ first, second, "" }, { second, edit, "second KEY_PRESSED;" },
	};
	for(const Case &c : cases) {
		c.from->setFocus();
		frame(-1, -1);
		calls.clear();
		key(APP_KEY_TAB);
		frame(-1, -1);
		EXPECT_EQ(Gui::getFocus(), c.to);
		EXPECT_EQ(callsText(), c.calls);
	}
	EXPECT_STREQ(second->getText(), "two");
	EXPECT_STREQ(edit->getText(), "abcd\nefgh");
	// the next Tab, pressed in the editor, goes into its text
	key(APP_KEY_TAB);
	EXPECT_STREQ(edit->getText(), "\tabcd\nefgh");
	EXPECT_EQ(Gui::getFocus(), (Widget*)edit);
	delete second;
	delete first;
}

TEST_F(EditTextTest, MouseAndWheel) {
	edit->setText("abcd\nefgh\nijkl\nmnop\nqrst");
	watch(edit, "edit", { GUI_CLICKED });
	// a click halfway between two boundaries takes the left one
	frame(12, 14 + 3, APP_BUTTON_LEFT);
	frame(12, 14 + 3, APP_BUTTON_LEFT);
	frame(12, 14 + 3, 0);
	EXPECT_EQ(edit->getCursorLine(), 1);
	EXPECT_EQ(edit->getCursorPosition(), 1);
	EXPECT_EQ(callsText(), "edit CLICKED;");
	frame(5, 5, APP_BUTTON_DOWN);
	EXPECT_EQ(edit->getCursorLine(), 4);
	frame(5, 5, APP_BUTTON_UP);
	EXPECT_EQ(edit->getCursorLine(), 1);
}

/* The editor is never smaller than its requested size nor than its text. A
 * press in the empty right part of an editor of 200x56 holding "one\ntwo"
 * focuses it and puts the cursor at the end of the first line, so typing
 * goes there; the editor used to shrink to its text and miss the press. A
 * press seen for one frame only (a tap) places the cursor too: it used to
 * leave it where it was.
 */
TEST_F(EditTextTest, PressNearTheRightEdgeFocusesAndTypes) {
	edit->setWidth(200);
	edit->setHeight(56);
	for(int press_frames : { 2, 1 }) {
		SCOPED_TRACE(press_frames);
		Gui::setFocus(nullptr);
		edit->setText("one\ntwo");
		edit->setCursor(0, 0);
		settle();
		EXPECT_EQ(edit->getWidth(), 200);
		EXPECT_EQ(edit->getHeight(), 56);
		ASSERT_FALSE(edit->isFocused());
		watch(edit, "edit", { GUI_FOCUS_IN, GUI_CLICKED });
		for(int i = 0; i < press_frames; i++) frame(200 - 2, 2, APP_BUTTON_LEFT);
		frame(200 - 2, 2, 0);
		EXPECT_TRUE(edit->isFocused());
		EXPECT_EQ(callsText(), "edit FOCUS_IN;edit CLICKED;");
		EXPECT_EQ(edit->getCursorLine(), 0);
		EXPECT_EQ(edit->getCursorPosition(), 3);
		key('!');
		EXPECT_EQ(std::string(edit->getText()), "one!\ntwo");
	}
	
	// a line wider than the requested width, and more lines than its
	// height, make the editor larger
	std::string wide(300 / font()->advance + 1, 'w');
	edit->setText((wide + "\n2\n3\n4\n5").c_str());
	settle();
	EXPECT_GT(edit->getWidth(), 300);
	EXPECT_EQ(edit->getHeight(), 5 * edit->getFontSize());
}

TEST_F(EditTextTest, TokensAndColourCodes) {
	std::string log = logOf([&] {
		edit->setTokenColor("if", vec4(1, 0, 0, 1));
		edit->setTokenColor("if", vec4(1, 0, 0, 1));
	});
	EXPECT_TRUE(contains(log, "WidgetEditText::setTokenColor(): \"if\" is already defined"));
	edit->setTokensColor("else,,while", vec4(0, 0, 1, 1));
	EXPECT_EQ(edit->getTokenColor("while").z, 1.0f);
	EXPECT_EQ(edit->getTokenColor("none").w, gui->getDefaultColor().w);
	
	auto draws = [&](const char *text) {
		edit->setText(text);
		font()->draws.clear();
		edit->render();
		std::vector<std::pair<std::string, vec4>> ret;
		for(auto &d : font()->draws) {
			if(d.text == L"|") continue;
			ret.push_back({ std::string(d.text.begin(), d.text.end()), d.color });
		}
		return ret;
	};
	auto r = draws("if(x) ifx");
	ASSERT_GE(r.size(), 5u);
	EXPECT_EQ(r[0].first, "if");
	EXPECT_EQ(r[0].second.x, 1.0f);
	EXPECT_EQ(r[0].second.y, 0.0f);
	for(auto &p : r) {
		if(p.first == "ifx") { EXPECT_NE(p.second.x * 10 + p.second.y, 10.0f); }
	}
	// codes colour, take no room and saturate
	r = draws("\x1b[31mabc\x1b[0mdef");
	ASSERT_EQ(r.size(), 2u);
	EXPECT_EQ(r[0].second.x, 1.0f);
	EXPECT_EQ(r[0].second.y, 0.0f);
	log = logOf([&] { r = draws("\x1b[1;31mx\x1b[99999999999mz"); });
	EXPECT_EQ(count(log, "unknown color code"), 2);
	EXPECT_TRUE(contains(log, "unknown color code 1\n"));
}

/* A colour set by a code lasts into the following lines until a code 0 or
 * an empty code; every pass starts with the text colour at its first drawn
 * line, so a code on a line above the pass colours nothing. Token entries
 * keep their own colour in a disabled editor while the rest takes the
 * disabled colour, and only an enabled, focused, editable editor draws its
 * cursor bar.
 */
TEST_F(EditTextTest, ColoursAcrossLinesPassesAndStates) {
	struct Draw { std::string text; vec4 color; };
	auto pass = [&](int y0, int y1) {
		font()->draws.clear();
		edit->render(0, y0, 0, y1);
		std::vector<Draw> ret;
		for(auto &d : font()->draws) ret.push_back({ std::string(d.text.begin(), d.text.end()), d.color });
		return ret;
	};
	auto find = [](const std::vector<Draw> &draws, const char *text) {
		for(auto &d : draws) if(d.text == text) return d.color;
		return vec4(-1.0f);
	};
	auto red = [](const vec4 &c) { return c.x == 1.0f && c.y == 0.0f && c.z == 0.0f; };
	edit->setText("\x1b[31mab\ncd\ne\x1b[0mf\n\x1b[32mg\x1b[mh");
	std::vector<Draw> all = pass(-1000000, 1000000);
	vec4 plain = find(all, "f");
	EXPECT_TRUE(red(find(all, "ab")));
	EXPECT_TRUE(red(find(all, "cd")));
	EXPECT_TRUE(red(find(all, "e")));
	EXPECT_FALSE(red(plain));
	EXPECT_EQ(find(all, "g").y, 1.0f);
	EXPECT_EQ(find(all, "g").x, 0.0f);
	EXPECT_EQ(find(all, "h").x, plain.x);
	// a pass from line 2: the code on line 0 is not seen
	int fs = edit->getFontSize();
	std::vector<Draw> lower = pass(3 * fs, 1000000);
	EXPECT_EQ(find(lower, "ab").x, -1.0f);
	EXPECT_EQ(find(lower, "e").x, plain.x);
	EXPECT_EQ(find(lower, "e").y, plain.y);
	
	// cursor bar: focused and editable only
	auto bar = [&](const std::vector<Draw> &draws) { return find(draws, "|").x != -1.0f; };
	EXPECT_TRUE(bar(all));
	edit->setEditable(0);
	EXPECT_FALSE(bar(pass(-1000000, 1000000)));
	edit->setEditable(1);
	
	// disabled: token colours at full strength, other text dimmed
	edit->setTokenColor("if", vec4(1.0f, 0.0f, 0.0f, 1.0f));
	edit->setText("if x");
	edit->setEnabled(0);
	settle();
	std::vector<Draw> disabled = pass(-1000000, 1000000);
	EXPECT_TRUE(red(find(disabled, "if")));
	EXPECT_EQ(find(disabled, "if").w, 1.0f);
	EXPECT_FLOAT_EQ(find(disabled, "x").x, gui->getDisabledColor().x * gui->getDefaultAlpha());
	EXPECT_FALSE(bar(disabled));
	edit->setEnabled(1);
}

/* The selection band over two lines: from the end of a non-empty line it
 * shows nothing on that line; from position 0 of an empty line it spans the
 * whole width; on the last line it runs from the left edge to the cursor.
 */
TEST_F(EditTextTest, SelectionBandAcrossLines) {
	// the band's quads as "x0 y0 x1 y1 s1" (the batch after the background)
	auto band = [&]() {
		ffp->batches.clear();
		edit->render();
		std::vector<std::string> quads;
		int n = 0;
		for(auto &b : ffp->batches) {
			if(b.lines || n++ != 1) continue;
			for(size_t i = 0; i + 3 < b.vertex.size(); i += 4) {
				const auto &q = b.vertex;
				char buf[128];
				snprintf(buf, sizeof(buf), "%g %g %g %g %g", q[i].xyz[0], q[i].xyz[1], q[i + 2].xyz[0], q[i + 2].xyz[1], q[i + 2].texcoord[0]);
				quads.push_back(buf);
			}
		}
		return quads;
	};
	settle();
	int W = edit->getWidth();
	ASSERT_EQ(W, 56);
	struct Case { const char *text; int cursor, anchor_line, anchor; std::vector<std::string> quads; } cases[] = {
		{ "ab\ncdef", 2, 1, 2, { "56 0 56 14 0.5", "0 14 16 28 0.142857" } },
		{ "\nab", 0, 1, 1, { "0 0 56 14 0.5", "0 14 8 28 0.0714286" } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		edit->setText(c.text);
		settle();
		edit->setCursor(c.cursor, 0);
		edit->setSelection(c.anchor, c.anchor_line);
		EXPECT_EQ(band(), c.quads);
	}
}

TEST_F(EditTextTest, TenThousandLinesInAScrollBox) {
	std::string text;
	for(int i = 0; i < 10000; i++) text += "line " + std::to_string(i) + "\n";
	gui->removeChild(edit);
	WidgetScrollBox *scroll = new WidgetScrollBox(gui);
	scroll->setWidth(200);
	scroll->setHeight(100);
	scroll->addChild(edit, GUI_ALIGN_EXPAND);
	gui->addChild(scroll, GUI_ALIGN_LEFT);
	edit->setText(text.c_str());
	EXPECT_EQ(edit->getNumLines(), 10001);
	settle();
	font()->draws.clear();
	frame(-1, -1);
	EXPECT_LT(font()->draws.size(), 200u);
	edit->setFocus();
	key(APP_KEY_PGDOWN);
	frame(-1, -1);
	frame(-1, -1);
	EXPECT_GT(scroll->getVScrollValue(), 0);
	// setDefaultSize(0) divides nothing by zero
	gui->setDefaultSize(0);
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 5, 0);
	gui->setDefaultSize(14);
	scroll->removeChild(edit);
	delete scroll;
}

/* A click puts the cursor on the boundary i whose get_line_size(line, i)
 * lies nearest to the mouse, the first of two equally near. Advances of
 * different widths, tabs to their stops and the characters of colour codes
 * all count; the click is compared with that definition at every x.
 */
TEST_F(EditTextTest, ClickTakesTheNearestBoundary) {
	font()->advances = { { L'i', 3 }, { L'W', 13 }, { L'm', 11 }, { 9, 20 } };
	const char *texts[] = { "", "a", "iWm", "\tab\tc", "ii\tWW\tm", "a\t\t", "\x1b[31mred\x1b[0m", "WiWiWiWiWiWiWi" };
	for(const char *text : texts) {
		SCOPED_TRACE(text);
		edit->setText((std::string("first\n") + text).c_str());
		frame(-1, -1);
		int n = (int)edit->getLineText(1).size();
		for(int x = 0; x < edit->getWidth(); x++) {
			int expected = 0;
			int distance = 1000000;
			for(int i = 0; i <= n; i++) {
				int d = std::abs(x - edit->get_line_size(1, i));
				if(d < distance) {
					distance = d;
					expected = i;
				}
			}
			edit->setCursor(0, 0);
			frame(x, 14 + 5, APP_BUTTON_LEFT);
			frame(x, 14 + 5, 0);
			ASSERT_EQ(edit->getCursorLine(), 1) << x;
			ASSERT_EQ(edit->getCursorPosition(), expected) << x;
		}
	}
}

// The lines as wide strings, pasted into one character at a time: the way
// a paste has always ended, whatever it costs.
struct EditTextModel {
	std::vector<std::wstring> lines;
	int line = 0;
	int pos = 0;
	
	EditTextModel(const char *ascii, int l, int p) {
		lines.push_back(L"");
		for(const char *s = ascii; *s; s++) {
			if(*s == '\n') lines.push_back(L"");
			else lines.back() += (wchar_t)*s;
		}
		line = l;
		pos = std::min(p, (int)lines[line].size());
	}
	void paste(const char *clip) {
		while(*clip) {
			wchar_t c;
			int len = String::utf8ToUnicode(clip, c);
			if(len <= 0) break;
			clip += len;
			if(c == 10) {
				lines.insert(lines.begin() + line + 1, lines[line].substr(pos));
				lines[line].resize(pos);
				line++;
				pos = 0;
			} else if(c != 13 && c != 0) {
				lines[line].insert(lines[line].begin() + pos, c);
				pos++;
			}
		}
	}
	std::string text() const {
		std::string ret;
		for(size_t i = 0; i < lines.size(); i++) ret += (i ? "\n" : "") + std::string(String::unicodeToUtf8(lines[i].c_str()).get());
		return ret;
	}
};

TEST_F(EditTextTest, PasteEndsAsCharacterByCharacter) {
	struct Case { const char *name; const char *text; int line, pos; const char *clip; } cases[] = {
		{ "into a line", "abcdef", 0, 3, "XY" },
		{ "lines into the middle", "one\ntwo\nthree", 1, 1, "a\nbb\n\nccc" },
		{ "ending in a line feed", "one\ntwo", 0, 3, "x\n" },
		{ "only line feeds", "ab", 0, 1, "\n\n\n" },
		{ "CR, LF and a decoded zero dropped", "ab\ncd", 1, 2, "1\r\n2\xc0\x80" "3\r" },
		{ "wide characters and a cut sequence", "ab", 0, 0, "\xc3\xa9\n\xe2\x82\xac\xe2\x82" },
		{ "at the start of the text", "x\ny", 0, 0, "p\nq" },
		{ "at the end of the text", "x\ny", 1, 1, "p\nq" },
		{ "an empty clipboard", "x", 0, 1, "" },
		{ "a column past the end of the line", "long line\nab", 1, 9, "Z\nW" },
	};
	watch(edit, "edit", { GUI_CHANGED });
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		edit->setText(c.text);
		// Down keeps the column, so the cursor may stand past the line's end
		edit->setCursor(c.pos, c.line - 1 < 0 ? 0 : c.line - 1);
		if(c.line > 0) key(APP_KEY_DOWN);
		frame(-1, -1);
		callsText();
		EditTextModel model(c.text, c.line, c.pos);
		model.paste(c.clip);
		app->setClipboard(c.clip);
		key('v', { APP_KEY_CTRL });
		frame(-1, -1);
		EXPECT_EQ(std::string(edit->getText()), model.text());
		ASSERT_EQ(edit->getNumLines(), (int)model.lines.size());
		EXPECT_EQ(edit->getCursorLine(), model.line);
		EXPECT_EQ(edit->getCursorPosition(), model.pos);
		EXPECT_EQ(edit->getSelectionPosition(), -1);
		EXPECT_EQ(callsText(), "edit CHANGED;");
	}
}

TEST_F(EditTextTest, DeleteOfASelectionAcrossLines) {
	struct Case { const char *name; const char *text; int cl, cp, sl, sp; const char *out; int ol, op; } cases[] = {
		{ "forward over middle lines", "aa\nbb\ncc\ndd\nee", 1, 1, 3, 1, "aa\nbd\nee", 1, 1 },
		{ "backward over middle lines", "aa\nbb\ncc\ndd\nee", 3, 1, 1, 1, "aa\nbd\nee", 1, 1 },
		{ "two neighbouring lines", "abc\ndef", 0, 1, 1, 2, "af", 0, 1 },
		{ "the whole text", "ab\ncd\nef", 0, 0, 2, 2, "", 0, 0 },
		{ "to the end of the last line", "ab\ncd\nef", 0, 2, 2, 2, "ab", 0, 2 },
		{ "from the start of the first line", "ab\ncd\nef", 0, 0, 1, 0, "cd\nef", 0, 0 },
	};
	watch(edit, "edit", { GUI_CHANGED });
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		edit->setText(c.text);
		edit->setCursor(c.cp, c.cl);
		edit->setSelection(c.sp, c.sl);
		frame(-1, -1);
		callsText();
		key(APP_KEY_DELETE);
		frame(-1, -1);
		EXPECT_STREQ(edit->getText(), c.out);
		EXPECT_EQ(edit->getCursorLine(), c.ol);
		EXPECT_EQ(edit->getCursorPosition(), c.op);
		EXPECT_EQ(edit->getSelectionPosition(), -1);
		EXPECT_EQ(callsText(), "edit CHANGED;");
	}
}

/* Work at the sizes people paste: a click on one long line, a paste into
 * the middle of a long line, a paste of many lines into the middle of many
 * lines, and the Delete of a selection over half the lines. Each is run at
 * a size and at ten times it: the work (characters measured, characters
 * and lines moved) must grow ten times, not a hundred.
 */
const int editTextSize = 2000;

class EditTextWorkTest : public EditTextTest {
	protected:
		long long work(int kind, int n);
};

long long EditTextWorkTest::work(int kind, int n) {
	std::string line(n, 'a');
	std::string lines;
	for(int i = 0; i < n; i++) lines += (i ? "\n" : "") + std::string("abcdefghi");
	std::string clip;
	if(kind == 1) clip = std::string(n, 'b');
	for(int i = 0; kind == 2 && i < n; i++) clip += "klmnopqrs\n";
	edit->setText(kind <= 1 ? line.c_str() : lines.c_str());
	frame(-1, -1);
	app->setClipboard(clip.c_str());
	WidgetEditText::clearNumSteps();
	if(kind == 0) {
		// boundaries at 24 and 32: the nearer one, 4 characters in
		frame(30, 5, APP_BUTTON_LEFT);
		frame(30, 5, 0);
		EXPECT_EQ(edit->getCursorPosition(), 4);
	} else if(kind == 1) {
		edit->setCursor(n / 2, 0);
		key('v', { APP_KEY_CTRL });
		EXPECT_EQ(std::string(edit->getText()), line.substr(0, n / 2) + clip + line.substr(n / 2));
		EXPECT_EQ(edit->getCursorPosition(), n / 2 + n);
	} else if(kind == 2) {
		edit->setCursor(3, n / 2);
		key('v', { APP_KEY_CTRL });
		size_t at = (size_t)(n / 2) * 10 + 3;
		EXPECT_EQ(std::string(edit->getText()), lines.substr(0, at) + clip + lines.substr(at));
		EXPECT_EQ(edit->getNumLines(), 2 * n);
		EXPECT_EQ(edit->getCursorLine(), n / 2 + n);
		EXPECT_EQ(edit->getCursorPosition(), 0);
	} else {
		edit->setCursor(1, n / 4);
		edit->setSelection(2, 3 * n / 4);
		key(APP_KEY_DELETE);
		size_t from = (size_t)(n / 4) * 10 + 1, to = (size_t)(3 * n / 4) * 10 + 2;
		EXPECT_EQ(std::string(edit->getText()), lines.substr(0, from) + lines.substr(to));
		EXPECT_EQ(edit->getNumLines(), n - (3 * n / 4 - n / 4));
	}
	return WidgetEditText::getNumSteps();
}

TEST_F(EditTextWorkTest, GrowsWithTheText) {
	const char *names[] = { "click on a long line", "paste into a long line", "paste of many lines", "delete of half the lines" };
	for(int kind = 0; kind < 4; kind++) {
		SCOPED_TRACE(names[kind]);
		long long small = work(kind, editTextSize);
		long long large = work(kind, editTextSize * 10);
		EXPECT_GT(small, 0);
		EXPECT_LE(large, 15 * small) << small;
	}
}

} // namespace
