// The edit line: size, capacity, keys, selection, clipboard, validators,
// password mode and the mouse.

#include <climits>
#include <cstring>

#include "gui/widgets/WidgetEditLine.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class EditLineTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			line = new WidgetEditLine(gui, "abc");
			gui->addChild(line, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			settle();
			line->setFocus();
			frame(-1, -1);
			calls.clear();
		}
		void TearDown() override {
			delete line;
			WidgetTest::TearDown();
		}
		// a key with modifiers held
		void key(unsigned int k, std::initializer_list<int> held = {}) {
			for(int h : held) app->keys.insert(h);
			app->keys.insert((int)k);
			gui->keyPress(k);
			app->keys.clear();
		}
		void type(const char *s) { for(; *s; s++) key((unsigned char)*s); }
		WidgetEditLine *line = nullptr;
};

TEST_F(EditLineTest, SizeTextAndCapacity) {
	EXPECT_EQ(line->getWidth(), 56 + gui->getBorderWidth());
	EXPECT_EQ(line->getCapacity(), 1024);
	EXPECT_EQ(line->getCursor(), 3);
	watch(line, "line", { GUI_CHANGED });
	line->setText("a\r\nb");
	EXPECT_STREQ(line->getText(), "ab");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "line CHANGED;");
	
	// capacity 3 with "12345": 123 shown, the text kept until the next edit
	line->setCapacity(3);
	line->setText("12345");
	EXPECT_STREQ(line->getText(), "12345");
	EXPECT_EQ(line->getCursor(), 3);
	key('9');
	EXPECT_STREQ(line->getText(), "123");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "line CHANGED;");
	
	// huge and negative capacities neither overflow nor reserve gigabytes
	line->setCapacity(INT_MAX);
	line->setText("xy");
	EXPECT_STREQ(line->getText(), "xy");
	line->setCapacity(-5);
	EXPECT_EQ(line->getCapacity(), 0);
	key('q');
	EXPECT_STREQ(line->getText(), "");
}

/* An overlong encoding of zero decoded into the characters ended the text
 * written back at the next edit: the field showed what followed, getText
 * lost it and what was typed after it. It is dropped, as a paste drops it,
 * and takes no room of the capacity.
 */
TEST_F(EditLineTest, DecodedZeroIsDropped) {
	struct Case { const char *in; int capacity; int cursor; const char *out; } cases[] = {
		{ "ab\xC0\x80" "cd", 1024, 4, "abcdx" },
		{ "\xC0\x80", 1024, 0, "x" },
		{ "\xE0\x80\x80" "z\xC0\x80", 1024, 1, "zx" },
		{ "a\xC0\x80\xC0\x80" "bcd", 3, 3, "abc" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.in);
		line->setCapacity(c.capacity);
		line->setText(c.in);
		EXPECT_EQ(line->getCursor(), c.cursor);
		key('x');
		EXPECT_STREQ(line->getText(), c.out);
		EXPECT_EQ(line->getCursor(), (int)strlen(c.out) < c.capacity ? (int)strlen(c.out) : c.capacity);
	}
}

TEST_F(EditLineTest, KeysSelectionAndClipboard) {
	watch(line, "line", { GUI_CHANGED, GUI_KEY_PRESSED });
	// Delete at the end still fires CHANGED and KEY_PRESSED
	key(APP_KEY_DELETE);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "line CHANGED;line KEY_PRESSED;");
	key(APP_KEY_HOME);
	key(APP_KEY_RIGHT, { APP_KEY_SHIFT });
	key(APP_KEY_RIGHT, { APP_KEY_SHIFT });
	EXPECT_EQ(line->getSelection(), 0);
	EXPECT_STREQ(line->getSelectionText().get(), "ab");
	key('c', { APP_KEY_CTRL });
	EXPECT_STREQ(app->getClipboard(), "ab");
	key(APP_KEY_DELETE);
	EXPECT_STREQ(line->getText(), "c");
	key('x');
	EXPECT_STREQ(line->getText(), "xc");
	// Shift+Delete without a selection deletes the next character, no clipboard
	app->setClipboard("keep");
	key(APP_KEY_DELETE, { APP_KEY_SHIFT });
	EXPECT_STREQ(line->getText(), "x");
	EXPECT_STREQ(app->getClipboard(), "keep");
	// Ctrl+V at the end
	key(APP_KEY_END);
	key('v', { APP_KEY_CTRL });
	EXPECT_STREQ(line->getText(), "xkeep");
	// a clipboard ending in a lone lead byte pastes cleanly
	app->setClipboard("z\xe2");
	key('v', { APP_KEY_CTRL });
	EXPECT_EQ(std::string(line->getText()).substr(0, 6), "xkeepz");
	frame(-1, -1);
}

TEST_F(EditLineTest, ValidatorsAndPaste) {
	line->setValidator(GUI_VALIDATOR_UINT);
	line->setText("0");
	app->setClipboard("1\n2x3");
	key('v', { APP_KEY_CTRL });
	EXPECT_STREQ(line->getText(), "0123");
	key('-');
	EXPECT_STREQ(line->getText(), "0123");
	line->setValidator(GUI_VALIDATOR_INT);
	line->setText("5");
	key(APP_KEY_HOME);
	key('-');
	EXPECT_STREQ(line->getText(), "-5");
	key(APP_KEY_HOME);
	key('7');
	EXPECT_STREQ(line->getText(), "-5");
}

TEST_F(EditLineTest, PasswordKeepsTheClipboard) {
	line->setPassword(1);
	line->setText("hidden");
	app->setClipboard("before");
	key(APP_KEY_HOME, { APP_KEY_SHIFT });
	key('c', { APP_KEY_CTRL });
	EXPECT_STREQ(app->getClipboard(), "before");
	// cut puts nothing there but still deletes
	key(APP_KEY_DELETE, { APP_KEY_SHIFT });
	EXPECT_STREQ(app->getClipboard(), "before");
	EXPECT_STREQ(line->getText(), "");
	// bullets are drawn, not the text
	line->setText("abc");
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	font->draws.clear();
	frame(-1, -1);
	bool bullets = false;
	for(auto &d : font->draws) bullets |= (d.text == std::wstring(3, (wchar_t)0x25cf));
	EXPECT_TRUE(bullets);
}

TEST_F(EditLineTest, MouseClicks) {
	watch(line, "line", { GUI_CLICKED, GUI_DOUBLE_CLICKED });
	frame(10, 5, APP_BUTTON_LEFT);
	frame(10, 5, APP_BUTTON_LEFT);
	frame(10, 5, 0);
	EXPECT_EQ(callsText(), "line CLICKED;");
	frame(10, 5, APP_BUTTON_DCLICK);
	frame(10, 5, 0);
	EXPECT_EQ(callsText(), "line DOUBLE_CLICKED;line CLICKED;");
	EXPECT_EQ(line->getKeyActivity('a'), 1);
	EXPECT_EQ(line->getKeyActivity(APP_KEY_UP), 0);
	EXPECT_EQ(line->getKeyActivity(APP_KEY_LEFT), 1);
}

/* A paste ends as if each character were typed in turn (capacity and
 * validator per character), but where the validator does not read the text
 * the rest of the line moves once for the whole paste, not once per
 * character.
 */
TEST_F(EditLineTest, PasteMovesTheRestOfTheLineOnce) {
	struct Case { const char *name; int validator, capacity; const char *text; int cursor; const char *clip, *out; int out_cursor; } cases[] = {
		{ "any text into the middle", GUI_VALIDATOR_ANY, 1024, "abcd", 2, "XY\r\nZ", "abXYZcd", 5 },
		{ "up to the capacity", GUI_VALIDATOR_ANY, 6, "abcd", 1, "XYZ", "aXYbcd", 3 },
		{ "full already", GUI_VALIDATOR_ANY, 4, "abcd", 2, "XY", "abcd", 2 },
		{ "wide characters and a decoded zero", GUI_VALIDATOR_ANY, 1024, "ab", 1, "\xc3\xa9\xc0\x80\xe2\x82\xac", "a\xc3\xa9\xe2\x82\xac" "b", 3 },
		{ "digits only", GUI_VALIDATOR_UINT, 1024, "12", 1, "3x4-5", "13452", 4 },
		{ "a minus only in front", GUI_VALIDATOR_INT, 1024, "12", 0, "-3-", "-312", 2 },
		{ "one point", GUI_VALIDATOR_FLOAT, 1024, "1", 1, ".5.", "1.5", 3 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		line->setValidator(c.validator);
		line->setCapacity(c.capacity);
		line->setText(c.text);
		line->setCursor(c.cursor);
		app->setClipboard(c.clip);
		key('v', { APP_KEY_CTRL });
		EXPECT_STREQ(line->getText(), c.out);
		EXPECT_EQ(line->getCursor(), c.out_cursor);
	}
	// a long paste into the middle of a long line
	const int n = 20000;
	line->setValidator(GUI_VALIDATOR_ANY);
	line->setCapacity(4 * n);
	line->setText(std::string(n, 'a').c_str());
	line->setCursor(n / 2);
	app->setClipboard(std::string(n, 'b').c_str());
	WidgetEditLine::clearNumSteps();
	key('v', { APP_KEY_CTRL });
	EXPECT_LE(WidgetEditLine::getNumSteps(), 4LL * n);
	EXPECT_EQ(std::string(line->getText()), std::string(n / 2, 'a') + std::string(n, 'b') + std::string(n / 2, 'a'));
	EXPECT_EQ(line->getCursor(), n / 2 + n);
}

} // namespace
