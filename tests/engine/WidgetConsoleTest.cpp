// The drop-down console on the do-nothing GUI with the console font at 16
// and a window whose key states the tests set: output and wrapping, the
// bound on kept lines, the slide and the toggle, the focus, and the keys of
// the input line.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/WidgetConsole.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetVScroll.h"
#include "render/null/NULLFontTTF.h"
#include "render/null/NULLGui.h"
#include "EngineFakes.h"

// two names that share a prefix, for completion
static ConsoleVariable<int> con_tab_first("con_tab_first","completion probe",0);
static ConsoleVariable<int> con_tab_second("con_tab_second","completion probe",0);

namespace {

std::string sourceDir() { return VELMORA_TEST_SOURCE_DIR; }

std::string widget_console_text_of(const WidgetConsole::Line &line) {
	std::string ret;
	for(int i = 0; i < line.text.size() && line.text[i]; i++) ret += (char)line.text[i];
	return ret;
}

// where the text of the console's lines is drawn
struct Drawn { int x, y; std::string text; };

// the do-nothing GUI whose TrueType fonts note the lines they draw
class DrawingGui : public NULLGui {
	public:
		explicit DrawingGui(const char *path) : NULLGui(path) { }
		Font *create_font(const char *name) const override {
			if(name == nullptr || strstr(name, ".ttf") == nullptr) return NULLGui::create_font(name);
			return new Recording(name, drawn);
		}
		mutable std::vector<Drawn> drawn;
	private:
		class Recording : public NULLFontTTF {
			public:
				Recording(const char *name, std::vector<Drawn> &drawn) : NULLFontTTF(name), drawn(drawn) { }
				void puts(int x, int y, int size, const wchar_t *text) override {
					std::string s;
					for(; text && *text; text++) s += (char)*text;
					drawn.push_back({ x, y, s });
					NULLFontTTF::puts(x, y, size, text);
				}
			private:
				std::vector<Drawn> &drawn;
		};
};

class WidgetConsoleTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			app = new FakeApp();
			app->width = 640;
			app->height = 480;
			gui = new DrawingGui((sourceDir() + "/data/core/gui/").c_str());
			gui->setSize(640, 480);
			console->setGui(gui, (sourceDir() + "/data/core/gui/console.ttf").c_str(), 16);
			widget = dynamic_cast<WidgetConsole*>(console->getScreen());
			ASSERT_NE(widget, nullptr);
			ASSERT_GT(widget->get_text_size(L'a'), 0);
		}
		void TearDown() override {
			ConsoleFixture::TearDown();
			Gui::setFocus(nullptr);
			delete gui;
			delete app;
		}
		
		// every kept line's text, and the lines holding text
		std::vector<std::string> texts() const {
			std::vector<std::string> ret;
			for(int i = 0; i < widget->getNumLines(); i++) ret.push_back(widget_console_text_of(widget->getLine(i)));
			return ret;
		}
		int advance(const std::string &s) {
			int ret = 0;
			for(char c : s) ret += widget->get_text_size((wchar_t)c);
			return ret;
		}
		// the whole output, a line feed after each line
		std::string screen() const {
			std::string ret;
			for(int i = 0; i < widget->getNumLines(); i++) ret += widget_console_text_of(widget->getLine(i)) + "\n";
			return ret;
		}
		// the text's column: as wide as the input line's, within the margins
		int column() const { return widget->getInputLine()->getParent()->getParent()->getWidth(); }
		
		// the console's time moves by ifps; keys as the window holds them
		void frame(float ifps) { gui->update(ifps); widget->arrange(); }
		void press(int key) { app->keys[key] = 1; }
		
		void type(const char *text) { widget->getInputLine()->setText(text); }
		void key(unsigned int k) { widget->keyPress(k); }
		std::string input() const { return widget->getInputLine()->getText(); }
		
		FakeApp *app = nullptr;
		DrawingGui *gui = nullptr;
		WidgetConsole *widget = nullptr;
};

} // namespace

/******************************************************************************\
*
* Output
*
\******************************************************************************/

TEST_F(WidgetConsoleTest, PendingOutputArrivesAsMessagesAndTheDefaultsStand) {
	// what the console printed before the widget existed is its first output
	ConsoleFixture::TearDown();
	console = new Console();
	engine.console = console;
	console->printf("before\n");
	console->setGui(gui, (sourceDir() + "/data/core/gui/console.ttf").c_str(), 16);
	widget = dynamic_cast<WidgetConsole*>(console->getScreen());
	ASSERT_NE(widget, nullptr);
	EXPECT_EQ(widget_console_text_of(widget->getLine(0)), "before");
	EXPECT_EQ(widget->getLine(0).kind, Console::LEVEL_MESSAGE);
	EXPECT_EQ(console->getNumLines(), 0);
	EXPECT_EQ(widget->getType(), WIDGET_EXTEND);
	EXPECT_TRUE(widget->isOverlapped());
	EXPECT_STREQ(widget->getPromptText(), "Velmora~#");
	EXPECT_EQ(widget->getActivity(), 0);
	EXPECT_EQ(widget->getLock(), 0);
	vec4 text = widget->getColor(Console::LEVEL_TEXT);
	EXPECT_NEAR(text.x * 255.0f, 186.0f, 0.5f);
	EXPECT_NEAR(text.y * 255.0f, 221.0f, 0.5f);
	EXPECT_NEAR(text.z * 255.0f, 237.0f, 0.5f);
	EXPECT_NEAR(widget->getColor(Console::LEVEL_BACKGROUND).w * 255.0f, 170.0f, 0.5f);
}

TEST_F(WidgetConsoleTest, LongOutputWrapsAfterItsLastBreakOrWhereItOverflows) {
	const int w = column();
	ASSERT_GT(w, 100);
	struct Case { std::string word; char separator; };
	Case cases[] = {
		{ "word", ' ' },
		{ "tabbed", '\t' },
		{ "listed", ',' },
	};
	for(const Case &c : cases) {
		std::string message;
		while(advance(message) < w * 3) message += c.word + c.separator;
		message += "end";
		widget->puts(Console::LEVEL_MESSAGE, String(("\n" + message + "\n").c_str()));
		std::vector<std::string> all = texts();
		// the message's lines: after the empty one it started on, up to the last
		std::vector<std::string> lines;
		for(int i = (int)all.size() - 2; i >= 0 && all[i].size(); i--) lines.insert(lines.begin(), all[i]);
		ASSERT_GE(lines.size(), 3u) << c.word;
		std::string joined;
		for(size_t i = 0; i < lines.size(); i++) {
			joined += lines[i];
			if(i + 1 < lines.size()) {
				// each line ends with its break, and only overflow made it end
				EXPECT_EQ(lines[i].back(), c.separator) << c.word << " line " << i;
				EXPECT_GT(advance(lines[i] + c.word + c.separator), w) << c.word << " line " << i;
			}
			EXPECT_LE(advance(lines[i]), w + advance(c.word + c.separator)) << c.word << " line " << i;
		}
		EXPECT_EQ(joined, message) << c.word;
	}
	
	// a word wider than the column breaks where it overflows
	std::string word(400, 'x');
	ASSERT_GT(advance(word), w * 2);
	widget->puts(Console::LEVEL_TEXT, String(("\n" + word + "\n").c_str()));
	std::vector<std::string> all = texts();
	std::vector<std::string> lines;
	for(int i = (int)all.size() - 2; i >= 0 && all[i].size(); i--) lines.insert(lines.begin(), all[i]);
	ASSERT_GE(lines.size(), 3u);
	std::string joined;
	for(size_t i = 0; i + 1 < lines.size(); i++) {
		EXPECT_GT(advance(lines[i]), w) << i;
		EXPECT_LE(advance(lines[i].substr(1)), w) << i;
		joined += lines[i];
	}
	EXPECT_EQ(joined + lines.back(), word);
}

/* The text and the input line keep a margin from the screen's left edge:
 * they used to touch it.
 */
TEST_F(WidgetConsoleTest, TheTextKeepsAMarginFromTheLeftEdge) {
	const int margin = 4;
	std::string word(400, 'w');
	widget->puts(Console::LEVEL_MESSAGE, String(("Demo: a line\n" + word + "\n").c_str()));
	widget->setActivity(1);
	frame(1.0f);
	gui->drawn.clear();
	widget->render();
	int lines = 0;
	for(const Drawn &d : gui->drawn) {
		if(d.text != "Demo: a line" && d.text.find("www") != 0) continue;
		lines++;
		EXPECT_GE(d.x, margin) << d.text;
	}
	EXPECT_GE(lines, 3);
	// the prompt, in the input row of the input column of the text column
	int x = 0;
	for(Widget *w = widget->getInputLine()->getParent(); w && w != widget; w = w->getParent()) x += w->getPositionX();
	EXPECT_GE(x, margin);
}

TEST_F(WidgetConsoleTest, OutputContinuesTheOpenLineAndControlCharactersAct) {
	struct Step { int kind; const char *text; };
	struct Case { std::vector<Step> steps; std::vector<std::string> lines; int kind; int width_of_line; std::string measured; };
	Case cases[] = {
		// no line feed: the next output continues the line and colours it
		{ { { Console::LEVEL_MESSAGE, "abc" }, { Console::LEVEL_ERROR, "def\n" } }, { "abcdef", "" }, Console::LEVEL_ERROR, 0, "abcdef" },
		{ { { Console::LEVEL_WARNING, "one" } }, { "one" }, Console::LEVEL_WARNING, 0, "one" },
		// a carriage return restarts the line
		{ { { Console::LEVEL_TEXT, "abc\rxy\n" } }, { "xy", "" }, Console::LEVEL_TEXT, 0, "xy" },
		// an escape sequence is copied unmeasured up to its "m"
		{ { { Console::LEVEL_TEXT, "\x1b[31mred\n" } }, { "\x1b[31mred", "" }, Console::LEVEL_TEXT, 0, "mred" },
	};
	for(const Case &c : cases) {
		// a fresh last line for each case
		widget->puts(Console::LEVEL_TEXT, String("\n"));
		int first = widget->getNumLines() - 1;
		for(const Step &s : c.steps) widget->puts(s.kind, String(s.text));
		std::vector<std::string> lines;
		for(int i = first; i < widget->getNumLines(); i++) lines.push_back(widget_console_text_of(widget->getLine(i)));
		EXPECT_EQ(lines, c.lines) << c.lines[0];
		EXPECT_EQ(widget->getLine(first).kind, c.kind) << c.lines[0];
		EXPECT_EQ(widget->getLine(first).width, advance(c.measured)) << c.lines[0];
		// the last line stays open and keeps its terminating 0
		const WidgetConsole::Line &last = widget->getLine(widget->getNumLines() - 1);
		ASSERT_GT(last.text.size(), 0);
		EXPECT_EQ(last.text[last.text.size() - 1], 0);
	}
	// a UTF-8 message arrives as its characters
	widget->puts(Console::LEVEL_TEXT, String("\n\xc3\xa9t\xc3\xa9\n"));
	const WidgetConsole::Line &line = widget->getLine(widget->getNumLines() - 2);
	ASSERT_EQ(line.text.size(), 4);
	EXPECT_EQ(line.text[0], (wchar_t)0xe9);
	EXPECT_EQ(line.text[1], L't');
	// an overlong zero is dropped: it ended the line's text, and what followed never showed
	widget->puts(Console::LEVEL_TEXT, String("\na\xc0\x80" "b\xe0\x80\x80" "c\n"));
	EXPECT_EQ(widget_console_text_of(widget->getLine(widget->getNumLines() - 2)), "abc");
}

TEST_F(WidgetConsoleTest, OutputOfOtherThreadsWaitsForTheNextUpdate) {
	// the widget is laid out and drawn by the main thread only
	std::thread job([this]() {
		console->warning("from a job\n");
		console->error("and its error\n");
	});
	job.join();
	EXPECT_EQ(screen().find("from a job"), std::string::npos);
	console->update();
	std::vector<std::string> lines = texts();
	ASSERT_GE(lines.size(), 3u);
	EXPECT_EQ(lines[lines.size() - 3], "from a job");
	EXPECT_EQ(widget->getLine(widget->getNumLines() - 3).kind, Console::LEVEL_WARNING);
	EXPECT_EQ(lines[lines.size() - 2], "and its error");
	EXPECT_EQ(widget->getLine(widget->getNumLines() - 2).kind, Console::LEVEL_ERROR);
	EXPECT_EQ(console->getNumLines(), 0);
}

TEST_F(WidgetConsoleTest, ManyLinesStayAtTheBoundWithTheViewAtTheEnd) {
	for(int i = 0; i < 100000; i++) widget->puts(Console::LEVEL_MESSAGE, String::format("line %d\n", i));
	ASSERT_EQ(widget->getNumLines(), (int)WidgetConsole::MAX_LINES);
	EXPECT_EQ(widget_console_text_of(widget->getLine(widget->getNumLines() - 2)), "line 99999");
	EXPECT_EQ(widget_console_text_of(widget->getLine(0)), "line " + std::to_string(100000 - WidgetConsole::MAX_LINES + 1));
	EXPECT_EQ(widget->getScroll()->getValue(), widget->getNumLines() - widget->getNumVisibleLines());
	EXPECT_EQ(widget->getScroll()->getObjectSize(), (int)WidgetConsole::MAX_LINES);

}

/******************************************************************************\
*
* Slide and toggle
*
\******************************************************************************/

TEST_F(WidgetConsoleTest, TheConsoleSlidesDownAndUp) {
	frame(0.0f);
	const int h = widget->getHeight();
	ASSERT_GT(h, 0);
	EXPECT_EQ(widget->getPositionY(), -h);
	EXPECT_EQ(widget->getWidth(), 640);
	// three quarters of the screen above the input line, in whole lines
	int input = h - 16 * widget->getNumVisibleLines();
	EXPECT_EQ(widget->getNumVisibleLines(), (480 - input) * 3 / 4 / 16 + 1);
	
	// the first press opens at once
	press(96);
	frame(0.0f);
	EXPECT_EQ(widget->getActivity(), 1);
	EXPECT_EQ(app->keys[96], 0);
	struct { float step; int y; } opening[] = {
		{ 0.025f, (int)(0.5f * h) - h },
		{ 0.05f, (int)(sqrtf(0.75f) * h) - h },
		{ 0.025f, 0 },
		{ 0.5f, 0 },
	};
	for(const auto &o : opening) {
		frame(o.step);
		EXPECT_EQ(widget->getPositionY(), o.y) << widget->getTime();
	}
	
	press(96);
	frame(0.0f);
	EXPECT_EQ(widget->getActivity(), 0);
	struct { float step; int y; } closing[] = {
		{ 0.1f, -(int)((1.0f - sqrtf(0.5f)) * h) },
		{ 0.1f, -h },
		{ 1.0f, -h },
	};
	for(const auto &c : closing) {
		frame(c.step);
		EXPECT_EQ(widget->getPositionY(), c.y) << widget->getTime();
	}
}

TEST_F(WidgetConsoleTest, PressesWithinASlideOnlyClearTheKey) {
	struct Case { int lock; int ctrl_alt; int pressed_at_open; float wait; int activity; int key_left; };
	Case cases[] = {
		// open: a press within 0.2 s does nothing but clear the key; later it closes
		{ 0, 0, 1, 0.15f, 1, 0 },
		{ 0, 0, 1, 0.25f, 0, 0 },
		// closed: within 0.1 s it does not reopen
		{ 0, 0, 0, 0.05f, 0, 0 },
		{ 0, 0, 0, 0.15f, 1, 0 },
		// locked and closed: only with CTRL and ALT held, which are cleared too
		{ 1, 0, 0, 1.0f, 0, 1 },
		{ 1, 1, 0, 1.0f, 1, 0 },
		// locked and open: the key alone closes it
		{ 1, 0, 1, 1.0f, 0, 0 },
	};
	for(const Case &c : cases) {
		// from closed at rest: open (the lock is set afterwards, then reopened)
		widget->setLock(0);
		widget->setActivity(0);
		frame(1.0f);
		if(c.pressed_at_open) {
			widget->setActivity(1);
		} else {
			widget->setActivity(1);
			frame(0.3f);
			widget->setActivity(0);
		}
		// the lock closes an open console, so it reaches the open case by hand
		if(c.lock) {
			widget->setLock(1);
			if(c.pressed_at_open) widget->setActivity(1);
		}
		ASSERT_EQ(widget->getActivity(), c.pressed_at_open);
		app->cleared.clear();
		press(96);
		if(c.ctrl_alt) { press(APP_KEY_CTRL); press(APP_KEY_ALT); }
		frame(c.wait);
		EXPECT_EQ(widget->getActivity(), c.activity) << c.lock << c.ctrl_alt << c.pressed_at_open << " " << c.wait;
		EXPECT_EQ(app->keys[96], c.key_left) << c.lock << c.ctrl_alt << c.pressed_at_open << " " << c.wait;
		if(c.ctrl_alt) {
			EXPECT_EQ(app->keys[APP_KEY_CTRL], 0);
			EXPECT_EQ(app->keys[APP_KEY_ALT], 0);
		}
		app->keys[96] = app->keys[APP_KEY_CTRL] = app->keys[APP_KEY_ALT] = 0;
	}
}

TEST_F(WidgetConsoleTest, TheLockClosesAndAMouseButtonHoldsTheToggle) {
	widget->setActivity(1);
	EXPECT_EQ(widget->getActivity(), 1);
	widget->setLock(1);
	EXPECT_EQ(widget->getActivity(), 0);
	EXPECT_EQ(widget->getLock(), 1);
	EXPECT_EQ(console->getLock(), 1);
	
	// while a mouse button is down the key waits
	widget->setLock(0);
	frame(1.0f);
	gui->setMouseButton(APP_BUTTON_LEFT);
	press(96);
	frame(0.0f);
	EXPECT_EQ(widget->getActivity(), 0);
	EXPECT_EQ(app->keys[96], 1);
	gui->setMouseButton(0);
	frame(0.0f);
	EXPECT_EQ(widget->getActivity(), 1);
}

TEST_F(WidgetConsoleTest, OpeningTakesTheFocusAndClosingGivesItToTheFirstWindow) {
	Widget label(WIDGET_LABEL, gui);
	Widget window(WIDGET_WINDOW, gui);
	Widget dialog(WIDGET_DIALOG, gui);
	gui->addChild(&label, GUI_ALIGN_OVERLAP);
	gui->addChild(&window, GUI_ALIGN_OVERLAP);
	gui->addChild(&dialog, GUI_ALIGN_OVERLAP);
	
	press(96);
	frame(0.0f);
	frame(0.0f);
	EXPECT_EQ(Gui::getPermanentFocus(), widget);
	EXPECT_EQ(Gui::getFocus(), widget->getInputLine());
	// open, it is raised to the front
	EXPECT_EQ(gui->getChild(gui->getNumChilds() - 1), widget);
	
	frame(0.3f);
	press(96);
	frame(0.0f);
	EXPECT_EQ(widget->getActivity(), 0);
	frame(0.1f);
	EXPECT_EQ(Gui::getFocus(), widget->getInputLine());
	EXPECT_EQ(Gui::getPermanentFocus(), widget);
	frame(0.15f);
	EXPECT_NE(Gui::getPermanentFocus(), widget);
	EXPECT_EQ(Gui::getFocus(), &window);
	
	gui->removeChild(&label);
	gui->removeChild(&window);
	gui->removeChild(&dialog);
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

TEST_F(WidgetConsoleTest, ReturnStoresTheHistoryWhichUpAndDownWalk) {
	widget->setActivity(1);
	for(const char *line : { "first", "second", "second", "", "third" }) {
		type(line);
		key(APP_KEY_RETURN);
		EXPECT_EQ(input(), "");
	}
	ASSERT_EQ(widget->getNumCmdHistory(), 3);
	EXPECT_STREQ(widget->getCmdHistory(1), "second");
	// the lines were echoed and queued
	EXPECT_NE(screen().find("Velmora~# second\n"), std::string::npos);
	
	struct { unsigned int key; const char *shown; } walk[] = {
		{ APP_KEY_UP, "third" }, { APP_KEY_UP, "second" }, { APP_KEY_UP, "first" }, { APP_KEY_UP, "first" },
		{ APP_KEY_DOWN, "second" }, { APP_KEY_DOWN, "third" }, { APP_KEY_DOWN, "" }, { APP_KEY_DOWN, "" },
		{ APP_KEY_UP, "third" },
	};
	for(const auto &w : walk) {
		key(w.key);
		EXPECT_EQ(input(), w.shown);
	}
}

TEST_F(WidgetConsoleTest, TabCompletesOneNameAndCyclesThroughSeveral) {
	widget->setActivity(1);
	struct Step { unsigned int key; const char *shown; int cursor; int selection; };
	struct Case { const char *typed; std::vector<Step> steps; };
	Case cases[] = {
		// two names: the first in name order with the completed part selected,
		// then the second, then the first again
		{ "con_tab_", {
			{ APP_KEY_TAB, "con_tab_first", 8, 13 },
			{ APP_KEY_TAB, "con_tab_second", 8, 14 },
			{ APP_KEY_TAB, "con_tab_first", 8, 13 },
		} },
		// after a command word, only the last word is completed
		{ "toggle con_tab_", {
			{ APP_KEY_TAB, "toggle con_tab_first", 15, 20 },
			{ APP_KEY_TAB, "toggle con_tab_second", 15, 21 },
		} },
		// one name: completed, cursor at the end, nothing selected
		{ "con_tab_s", { { APP_KEY_TAB, "con_tab_second", 14, -1 } } },
		// no name, and nothing to complete
		{ "zzz_none", { { APP_KEY_TAB, "zzz_none", -2, -2 } } },
		{ "con_tab_first ", { { APP_KEY_TAB, "con_tab_first ", -2, -2 } } },
	};
	for(const Case &c : cases) {
		type(c.typed);
		for(const Step &s : c.steps) {
			key(s.key);
			EXPECT_EQ(input(), s.shown) << c.typed;
			if(s.cursor != -2) { EXPECT_EQ(widget->getInputLine()->getCursor(), s.cursor) << c.typed; }
			if(s.selection != -2) { EXPECT_EQ(widget->getInputLine()->getSelection(), s.selection) << c.typed; }
		}
	}
	// the candidates were printed under the echoed input
	EXPECT_NE(screen().find("Velmora~# con_tab_\n"), std::string::npos);
	EXPECT_NE(screen().find("\tcon_tab_second = 0\n"), std::string::npos);
}

TEST_F(WidgetConsoleTest, PagesScrollWithinTheText) {
	for(int i = 0; i < 100; i++) widget->puts(Console::LEVEL_TEXT, String::format("%d\n", i));
	widget->setActivity(1);
	const int n = widget->getNumLines();
	const int v = widget->getNumVisibleLines();
	ASSERT_GT(n, 3 * v);
	struct { unsigned int key; int value; } steps[] = {
		{ APP_KEY_PGDOWN, n - v },
		{ APP_KEY_PGUP, n - 2 * v },
		{ APP_KEY_PGUP, n - 3 * v },
		{ APP_KEY_PGDOWN, n - 2 * v },
		{ APP_KEY_PGUP, n - 3 * v },
		{ APP_KEY_PGUP, (n - 4 * v > 0) ? n - 4 * v : 0 },
	};
	for(const auto &s : steps) {
		key(s.key);
		EXPECT_EQ(widget->getScroll()->getValue(), s.value);
	}
	for(int i = 0; i < 20; i++) key(APP_KEY_PGUP);
	EXPECT_EQ(widget->getScroll()->getValue(), 0);
	for(int i = 0; i < 20; i++) key(APP_KEY_PGDOWN);
	EXPECT_EQ(widget->getScroll()->getValue(), n - v);
}

TEST_F(WidgetConsoleTest, AClosedConsoleRunsTheKeysBinding) {
	execute("bind k con_tab_first 7");
	ASSERT_NE(console->getBinding('k'), nullptr);
	
	// open, the key is the input's
	widget->setActivity(1);
	key('k');
	console->update();
	EXPECT_EQ(con_tab_first.get(), 0);
	EXPECT_EQ(input(), "k");
	
	widget->setActivity(0);
	frame(1.0f);
	key('k');
	console->update();
	EXPECT_EQ(con_tab_first.get(), 7);
	con_tab_first.set(0);
	
	// a focused widget that takes the key keeps it from the binding
	WidgetEditLine edit(gui);
	gui->addChild(&edit);
	edit.setFocus();
	key('k');
	console->update();
	EXPECT_EQ(con_tab_first.get(), 0);
	gui->removeChild(&edit);
}

TEST_F(WidgetConsoleTest, TheWheelFocusesTheScrollBar) {
	widget->setActivity(1);
	for(int buttons : { APP_BUTTON_UP, APP_BUTTON_DOWN }) {
		widget->getInputLine()->setFocus();
		gui->setMouseButton(buttons);
		widget->checkCallbacks(10, 10);
		EXPECT_EQ(Gui::getFocus(), widget->getScroll()) << buttons;
	}
	// not while closed, nor for other buttons
	widget->getInputLine()->setFocus();
	gui->setMouseButton(APP_BUTTON_LEFT);
	widget->checkCallbacks(10, 10);
	EXPECT_EQ(Gui::getFocus(), widget->getInputLine());
	gui->setMouseButton(0);
}
