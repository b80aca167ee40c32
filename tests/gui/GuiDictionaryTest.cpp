// Translation, dictionary files and the edit-line key validators.

#include "common/LogCapture.h"
#include "engine/App.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// Checks translation through recorded and loaded dictionary files, and single key presses against
// the edit-line validators. saveDictionary() starts a recording, translate() adds messages to it,
// and loading another dictionary, save_dictionary() or the destructor ends it and writes the file.
// The recording tests therefore start, translate, end and only then read the file back. The
// loading and validator tests are tables in which a row holds the input and the expected outcome.
class GuiDictionaryTest : public GuiTest { };

TEST_F(GuiDictionaryTest, RecordingWritesSortedMessages) {
	TempDir dir;
	dir.write("other.xml", "<dictionary version=\"1.00\"><msg><src>Open</src><tr>Ouvrir</tr></msg></dictionary>");
	TestGui gui;
	const char *text = "Open";
	// Both sides are char pointers, so this compares addresses: without a translation the caller
	// gets its own pointer back, not a copy.
	EXPECT_EQ(gui.translate(text), text);
	
	// Nothing is written yet; the file appears only when the recording ends.
	EXPECT_EQ(gui.saveDictionary(dir("rec.xml").c_str()), 1);
	EXPECT_STREQ(gui.translate("Open"), "Open");
	EXPECT_STREQ(gui.translate("Cancel"), "Cancel");
	EXPECT_STREQ(gui.translate("Open"), "Open");
	// Empty and null texts come back unchanged and add no message, which the count of two below
	// confirms.
	EXPECT_EQ(gui.translate(""), std::string(""));
	EXPECT_EQ(gui.translate(nullptr), nullptr);
	// Loading a dictionary ends the recording and writes rec.xml, so this has to come before the
	// file is read.
	EXPECT_EQ(gui.loadDictionary(dir("other.xml").c_str()), 1);
	
	std::string saved = dir.read("rec.xml");
	// "Open" was translated twice and "Cancel" once, and a repeated text is stored only once.
	EXPECT_EQ(count(saved, "<msg>"), 2) << saved;
	size_t cancel = saved.find("<src>Cancel</src>");
	size_t open = saved.find("<src>Open</src>");
	ASSERT_NE(cancel, std::string::npos);
	ASSERT_NE(open, std::string::npos);
	// Messages are sorted by text: "Cancel" comes first although "Open" was translated before it.
	EXPECT_LT(cancel, open);
	EXPECT_TRUE(contains(saved, "<tr>Cancel</tr>"));
	EXPECT_TRUE(contains(saved, "<tr>Open</tr>"));
	EXPECT_TRUE(contains(saved, "version=\"1.00\""));
	
	// the other file is the dictionary now
	EXPECT_STREQ(gui.translate("Open"), "Ouvrir");
	// other.xml has no "Cancel", so the text falls back to itself.
	EXPECT_STREQ(gui.translate("Cancel"), "Cancel");
}

TEST_F(GuiDictionaryTest, LoadCases) {
	struct Case {
		const char *name;
		const char *text;		// null: no file
		int result;
		const char *message;
		const char *src;
		const char *tr;
	};
	// A faulty node inside a good dictionary is reported and skipped, and the load still returns
	// 1. A wrong root, a missing version or a missing file returns 0 and leaves "b" untranslated.
	const Case cases[] = {
		{ "repeated src keeps the second", "<dictionary version=\"1\"><msg><src>a</src><tr>1</tr></msg><msg><src>a</src><tr>2</tr></msg></dictionary>", 1, "", "a", "2" },
		{ "msg without tr", "<dictionary version=\"1\"><msg><src>a</src></msg><msg><src>b</src><tr>B</tr></msg></dictionary>", 1, "Gui::loadDictionary(): can't find message translation", "b", "B" },
		{ "msg without src", "<dictionary version=\"1\"><msg><tr>x</tr></msg><msg><src>b</src><tr>B</tr></msg></dictionary>", 1, "Gui::loadDictionary(): can't find message source", "b", "B" },
		{ "unknown node", "<dictionary version=\"1\"><word/><msg><src>b</src><tr>B</tr></msg></dictionary>", 1, "Gui::loadDictionary(): unknown node \"word\"", "b", "B" },
		{ "bad root", "<dict version=\"1\"><msg><src>b</src><tr>B</tr></msg></dict>", 0, "Gui::loadDictionary(): bad dictionary file", "b", "b" },
		{ "no version", "<dictionary><msg><src>b</src><tr>B</tr></msg></dictionary>", 0, "Gui::loadDictionary(): bad dictionary file", "b", "b" },
		{ "missing file", nullptr, 0, "Gui::loadDictionary(): can't open", "b", "b" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		if(c.text) dir.write("d.xml", c.text);
		TestGui gui;
		int result = -1;
		std::string log = logOf([&] { result = gui.loadDictionary(dir("d.xml").c_str()); });
		EXPECT_EQ(result, c.result);
		// An empty expected message means that the log must be empty too, not merely that no
		// particular text is looked for.
		if(*c.message) EXPECT_TRUE(contains(log, c.message)) << log;
		else EXPECT_EQ(log, "");
		// a missing src or tr has its own message, not also a missing child's
		EXPECT_FALSE(contains(log, "Xml::getChild()")) << log;
		EXPECT_STREQ(gui.translate(c.src), c.tr);
		// the missing tr is skipped
		EXPECT_STREQ(gui.translate("a"), strcmp(c.name, "repeated src keeps the second") ? "a" : "2");
	}
}

TEST_F(GuiDictionaryTest, DestructorWritesPendingRecording) {
	TempDir dir;
	{
		// The inner scope ends the GUI's life, so its destructor has written the file before the
		// check reads it.
		TestGui gui;
		gui.saveDictionary(dir("rec.xml").c_str());
		gui.translate("Quit");
	}
	EXPECT_TRUE(contains(dir.read("rec.xml"), "<src>Quit</src>"));
	// a recording that cannot be written still ends
	TestGui gui;
	gui.saveDictionary("/nonexistent/folder/rec.xml");
	gui.translate("Quit");
	logOf([&] { EXPECT_EQ(gui.save_dictionary(), 0); });
	// The failed attempt above dropped the recording, so this second call runs outside logOf and
	// still returns 0.
	EXPECT_EQ(gui.save_dictionary(), 0);
	const char *text = "Quit";
	// Getting the same pointer back shows that translation works as before once the recording is
	// gone.
	EXPECT_EQ(gui.translate(text), text);
}

TEST_F(GuiDictionaryTest, Validators) {
	// The text is the line before the key, pos the cursor position in characters, and accept the
	// expected verdict.
	struct Case {
		int validator;
		const wchar_t *text;
		int pos;
		unsigned int key;
		int accept;
	};
	const unsigned int BS = APP_KEY_BACKSPACE, DEL = APP_KEY_DELETE;
	// The rules depend on the position as well as the key. A digit before the minus of "-12" is
	// refused, and a second minus too. Unfinished floats such as "-", "1e" and "in" may be typed
	// on. Backspace at 2 in "1e-5" would leave "1-5" and is refused, while at 1 in "e-5" it leaves
	// "-5" and is accepted. The unknown validator 9 refuses even a digit.
	const Case cases[] = {
		{ GUI_VALIDATOR_ANY, L"abc", 1, 'x', 1 },
		{ GUI_VALIDATOR_INT, L"-12", 0, '5', 0 },
		{ GUI_VALIDATOR_INT, L"-12", 0, '-', 0 },
		{ GUI_VALIDATOR_INT, L"-12", 3, '5', 1 },
		{ GUI_VALIDATOR_INT, L"12", 0, '-', 1 },
		{ GUI_VALIDATOR_INT, L"12", 1, '-', 0 },
		{ GUI_VALIDATOR_INT, L"12", 1, 'a', 0 },
		{ GUI_VALIDATOR_INT, L"12", 1, BS, 1 },
		{ GUI_VALIDATOR_INT, L"12", 1, DEL, 1 },
		{ GUI_VALIDATOR_UINT, L"12", 0, '-', 0 },
		{ GUI_VALIDATOR_UINT, L"", 0, '-', 0 },
		{ GUI_VALIDATOR_UINT, L"12", 2, '7', 1 },
		{ GUI_VALIDATOR_UINT, L"12", 2, DEL, 1 },
		{ GUI_VALIDATOR_FLOAT, L"1.5", 3, '.', 0 },
		{ GUI_VALIDATOR_FLOAT, L"15", 1, '.', 1 },
		{ GUI_VALIDATOR_FLOAT, L"1e5", 3, 'e', 0 },
		{ GUI_VALIDATOR_FLOAT, L"15", 2, 'e', 1 },
		{ GUI_VALIDATOR_FLOAT, L"15", 2, 'E', 1 },
		{ GUI_VALIDATOR_FLOAT, L"1.5", 1, 'e', 0 },
		{ GUI_VALIDATOR_FLOAT, L"1e", 2, '-', 1 },
		{ GUI_VALIDATOR_FLOAT, L"1e", 2, '+', 1 },
		{ GUI_VALIDATOR_FLOAT, L"1e5", 2, '.', 0 },
		{ GUI_VALIDATOR_FLOAT, L"-", 1, '3', 1 },
		{ GUI_VALIDATOR_FLOAT, L"-", 1, 'e', 0 },
		{ GUI_VALIDATOR_FLOAT, L"5", 0, '-', 1 },
		{ GUI_VALIDATOR_FLOAT, L"-5", 0, '-', 0 },
		{ GUI_VALIDATOR_FLOAT, L"-5", 0, '4', 0 },
		{ GUI_VALIDATOR_FLOAT, L"5", 0, 'i', 1 },
		{ GUI_VALIDATOR_FLOAT, L"i", 1, 'n', 1 },
		{ GUI_VALIDATOR_FLOAT, L"in", 2, 'f', 1 },
		{ GUI_VALIDATOR_FLOAT, L"-in", 3, 'F', 1 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 3, 'f', 0 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 3, '1', 0 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 3, BS, 1 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 1, DEL, 1 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 0, '-', 1 },
		{ GUI_VALIDATOR_FLOAT, L"inf", 1, '-', 0 },
		{ GUI_VALIDATOR_FLOAT, L"1e-5", 2, BS, 0 },
		{ GUI_VALIDATOR_FLOAT, L"e-5", 1, BS, 1 },
		{ GUI_VALIDATOR_FLOAT, L"1e-5", 1, DEL, 0 },
		{ GUI_VALIDATOR_FLOAT, L"e-5", 0, DEL, 1 },
		{ GUI_VALIDATOR_FLOAT, L"1e-5", 1, 'x', 0 },
		{ 9, L"1", 0, '1', 0 },
	};
	TestGui gui;
	for(const Case &c : cases) {
		// The trace prints the length of the text, not its characters, so "1e-5" shows up as 4.
		SCOPED_TRACE(testing::Message() << c.validator << " \"" << std::wstring(c.text).size() << "\" pos " << c.pos << " key " << c.key);
		EXPECT_EQ(gui.validate(c.validator, c.text, c.pos, c.key), c.accept);
	}
}

} // namespace
