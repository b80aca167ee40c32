// The user-interface loader on the recording Gui: the grammar's cases, Tab
// rings, names, translation, clearing, bad files and checked queries; and
// ui_dump as a user runs it.

#include "gui/UserInterface.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetMenuBar.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/dialogs/WidgetDialog.h"
#include "WidgetHarness.h"

using namespace gui_test;

namespace {

// Writes small ui documents to a temporary directory, loads them through UserInterface on a
// recording Gui, and checks the resulting widgets, callbacks, focus links and log messages. The
// fixture's load() replaces its log each time, so messages must be checked before the next load,
// while the loaded objects stay alive until TearDown. Widgets are found by name or by index, and
// the index follows document order. The last part of the queries is run as a separate program,
// whose output and exit status are read through a pipe.
class UserInterfaceTest : public WidgetTest {
	protected:
		// loads a document; the log of the load goes to `log`
		UserInterface *load(const std::string &body) {
			// The body goes inside the ui root element, so callers pass only its children. Each
			// call overwrites the same file.
			dir.write("test.ui", "<?xml version=\"1.0\"?>\n<ui version=\"1.00\">" + body + "</ui>\n");
			UserInterface *ui = nullptr;
			log = test_common::logOf([&] { ui = new UserInterface(gui, dir("test.ui").c_str()); });
			uis.push_back(ui);
			return ui;
		}
		// Gives the first widget with that name, or null, which the tests also use to show that an
		// element was not loaded.
		Widget *named(UserInterface *ui, const char *name) {
			for(int i = 0; i < ui->getNumWidgets(); i++) {
				if(strcmp(ui->getWidgetName(i), name) == 0) return ui->getWidget(i);
			}
			return nullptr;
		}
		void TearDown() override {
			// These objects were built on the fixture's gui, so they are deleted before the base
			// class takes its part down.
			for(UserInterface *ui : uis) delete ui;
			uis.clear();
			WidgetTest::TearDown();
		}
		TempDir dir;
		std::string log;
		std::vector<UserInterface*> uis;
};

using ui = UserInterfaceTest;

TEST_F(ui, CommonAttributesAndCallbacks) {
	// The callback and the attaches refer to widgets by name, and "s" and "l" come after the
	// button that names them, so a reference must also work forwards in the document.
	UserInterface *u = load(
		"<vbox name=\"box\" align=\"left, top\" space=\"4\" space_x=\"2\" pos_x=\"7\" pos_y=\"9\" width=\"-3\" export=\"1\">"
		"<button name=\"ok\"><text align=\"right\">OK</text>"
		"<callback type=\"clicked pressed\" accel_key=\"S\" widget=\"box\" string=\"s\">on_ok</callback>"
		"<callback type=\"bogus\">f</callback><callback>g</callback>"
		"<attach>s</attach><attach multiplier=\"100\">l</attach><attach flags=\"expand\">nowhere</attach></button>"
		"<hslider name=\"s\" min=\"0\" max=\"10\" value=\"50\"/><label name=\"l\"/>"
		"<gridbox name=\"grid\" columns=\"3\" ratio=\"1 2\"/><sprite name=\"sprite\" translate=\"0.5\"/>"
		"</vbox>");
	// In document order: box 0, button 1, slider 2, label 3, grid 4, sprite 5. The callback
	// queries below use 1 for the button.
	ASSERT_EQ(u->getNumWidgets(), 6);
	Widget *box = named(u, "box");
	EXPECT_EQ(box->getFlags(), GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	// Both space="4" and space_x="2" are given, and the general one wins here.
	EXPECT_EQ(static_cast<WidgetVBox*>(box)->getSpaceX(), 4);
	EXPECT_EQ(box->getPositionX(), 7);
	EXPECT_EQ(box->getPositionY(), 9);
	EXPECT_EQ(u->getWidgetExport(0), 1);
	WidgetButton *ok = static_cast<WidgetButton*>(named(u, "ok"));
	EXPECT_EQ(ok->getTextAlign(), GUI_ALIGN_RIGHT);
	EXPECT_STREQ(ok->getText(), "OK");
	// "S" gives 115 on both events; an unknown event counts as show
	ASSERT_EQ(u->getNumCallbacks(1), 3);
	// One callback element with two event names makes two entries that share function name, widget
	// and string. The unknown type makes the third, and the element without a type makes none.
	EXPECT_EQ(u->getCallback(1, 0), GUI_CLICKED);
	EXPECT_EQ(u->getCallback(1, 1), GUI_PRESSED);
	EXPECT_EQ(u->getCallback(1, 2), GUI_SHOW);
	EXPECT_STREQ(u->getCallbackName(1, 0), "on_ok");
	EXPECT_EQ(u->getCallbackWidgetData(1, 0), box);
	EXPECT_STREQ(u->getCallbackStringData(1, 1).get(), "s");
	for(int id : { GUI_CLICKED, GUI_PRESSED }) {
		unsigned int key;
		int ctrl, alt, shift;
		ok->getCallbackAccel(id, key, ctrl, alt, shift);
		EXPECT_EQ(key, 115u);
		EXPECT_EQ(ctrl + alt + shift, 0);
	}
	EXPECT_TRUE(contains(log, "UserInterface::get_callback(): unknown callback \"bogus\""));
	EXPECT_TRUE(contains(log, "UserInterface::parse_widget(): can't find callback type"));
	// attaches: defaults, "%g" with a multiplier, a missing target
	ASSERT_EQ(ok->getNumAttaches(), 2);
	EXPECT_STREQ(ok->getAttach(0)->format.get(), "%d");
	EXPECT_EQ(ok->getAttach(1)->multiplier, 100);
	EXPECT_STREQ(ok->getAttach(1)->format.get(), "%g");
	EXPECT_TRUE(contains(log, "UserInterface::load(): can't find \"nowhere\" widget"));
	WidgetGridBox *grid = static_cast<WidgetGridBox*>(named(u, "grid"));
	EXPECT_EQ(grid->getColumnRatio(0), 1);
	EXPECT_EQ(grid->getColumnRatio(1), 2);
	// The ratio list has two numbers for three columns; the column left over reads 0.
	EXPECT_EQ(grid->getColumnRatio(2), 0);
	const mat4 &t = static_cast<WidgetSprite*>(named(u, "sprite"))->getTransform();
	// A single number in translate fills both x and y.
	EXPECT_FLOAT_EQ(t.m03, 0.5f);
	EXPECT_FLOAT_EQ(t.m13, 0.5f);
	EXPECT_FLOAT_EQ(t.m23, 1.0f);
}

TEST_F(ui, TabRings) {
	// A ring is written as "from>to" for each edit line in document order, with "-" where Tab has
	// no next widget. So "e1>e2 e2>e1" is a closed ring of two.
	struct Case { const char *body; const char *ring; };
	const Case cases[] = {
		// three edit lines in nested boxes: e1 -> e2 -> e3 -> e1
		{ "<vbox><editline name=\"e1\"/><hbox><editline name=\"e2\"/><vbox><editline name=\"e3\"/></vbox></hbox></vbox>", "e1>e2 e2>e3 e3>e1" },
		// one outside, two in a box inside a tab: the ring forms in the tab
		{ "<vbox><editline name=\"e1\"/><tabbox><tab><vbox><editline name=\"e2\"/><editline name=\"e3\"/></vbox></tab></tabbox></vbox>", "e1>- e2>e3 e3>e2" },
		// two directly in a tab: no ring
		{ "<vbox><tabbox><tab><editline name=\"e1\"/><editline name=\"e2\"/></tab></tabbox></vbox>", "e1>- e2>-" },
		// two outside, two in the tab: the outer ring only
		{ "<vbox><editline name=\"e1\"/><editline name=\"e2\"/><tabbox><tab><vbox><editline name=\"e3\"/><editline name=\"e4\"/></vbox></tab></tabbox></vbox>", "e1>e2 e2>e1 e3>- e4>-" },
	};
	for(const Case &c : cases) {
		UserInterface *u = load(c.body);
		std::string ring;
		for(int i = 0; i < u->getNumWidgets(); i++) {
			Widget *w = u->getWidget(i);
			// Boxes and tabs are in the widget list too, but only edit lines belong in the string.
			if(w->getType() != WIDGET_EDITLINE) continue;
			Widget *next = w->getNextFocus();
			const char *n = "-";
			// Turns the next widget back into its name by looking for its pointer in the list.
			// With no next widget the loop does not run and "-" stays.
			for(int j = 0; next && j < u->getNumWidgets(); j++) if(u->getWidget(j) == next) n = u->getWidgetName(j);
			ring += std::string(ring.empty() ? "" : " ") + u->getWidgetName(i) + ">" + n;
		}
		EXPECT_EQ(ring, c.ring) << c.body;
	}
}

TEST_F(ui, TabsMenusTranslationAndClear) {
	dir.write("dict.xml", "<dictionary version=\"1\"><msg><src>One</src><tr>Un</tr></msg><msg><src>Two</src><tr>Deux</tr></msg></dictionary>");
	UserInterface *u = load(
		"<vbox name=\"box\"><tabbox name=\"tabs\"><tab><text>One</text></tab><tab><text translate=\"0\">Two</text></tab><tab/>"
		"<label name=\"outside\"/></tabbox>"
		"<listbox name=\"list\"><text>One</text><text translate=\"0\">Two</text></listbox>"
		"<label name=\"caption\"><text>One</text><tooltip translate=\"0\">Two</tooltip><vbox name=\"ignored\"/></label></vbox>"
		"<menubar name=\"bar\"><menu><text>One</text><menubox name=\"drop\"><text>Two</text></menubox></menu></menubar>");
	WidgetTabBox *tabs = static_cast<WidgetTabBox*>(named(u, "tabs"));
	// The empty tab element counts as a tab, and after loading the last tab is the current one,
	// index 2 of 3.
	EXPECT_EQ(tabs->getNumTabs(), 3);
	EXPECT_EQ(tabs->getCurrentTab(), 2);
	// A label directly under the tabbox is not inside a tab, and a vbox inside a label has no
	// place to go, so neither becomes a widget.
	EXPECT_EQ(named(u, "outside"), nullptr);
	EXPECT_EQ(named(u, "ignored"), nullptr);
	// the drop-down box is a root widget and the bar's item box
	Widget *drop = named(u, "drop");
	ASSERT_NE(drop, nullptr);
	EXPECT_EQ(drop->getParent(), nullptr);
	EXPECT_EQ((Widget*)static_cast<WidgetMenuBar*>(named(u, "bar"))->getItemMenu(0), drop);
	// The dictionary arrives after the file was loaded, so the texts change only when update()
	// looks them up again. "Two" has an entry as well, which shows that translate="0" is what
	// keeps it unchanged.
	ASSERT_EQ(gui->loadDictionary(dir("dict.xml").c_str()), 1);
	u->update();
	WidgetListBox *list = static_cast<WidgetListBox*>(named(u, "list"));
	EXPECT_STREQ(list->getItemText(0), "Un");
	EXPECT_STREQ(list->getItemText(1), "Two");
	EXPECT_STREQ(tabs->getTabText(0), "Un");
	EXPECT_STREQ(tabs->getTabText(1), "Two");
	EXPECT_STREQ(static_cast<WidgetLabel*>(named(u, "caption"))->getText(), "Un");
	EXPECT_STREQ(named(u, "caption")->getTooltip(), "Two");
	// clear leaves no widget and nothing in the Gui
	Widget *box = named(u, "box");
	// The box is put into the Gui first so that clear() has something to take out; otherwise the
	// child count below would be 0 anyway.
	gui->addChild(box);
	u->clear();
	EXPECT_EQ(u->getNumWidgets(), 0);
	EXPECT_EQ(gui->getNumChilds(), 0);
}

/* Of two tooltips of one widget the later one counts, with its own
 * translation setting, when loading ends and after a later update: an
 * untranslated one after a translated one used to keep the earlier key, so
 * the update brought the earlier text back.
 */
TEST_F(ui, LaterTooltipReplacesTheEarlierOne) {
	dir.write("dict.xml", "<dictionary version=\"1\"><msg><src>First</src><tr>Premier</tr></msg><msg><src>Second</src><tr>Second tr</tr></msg></dictionary>");
	// Here the dictionary is in place before loading, so the first check sees the translation made
	// by the load and the second the one made by update(). "Second tr" differs from its source so
	// that the two can be told apart.
	ASSERT_EQ(gui->loadDictionary(dir("dict.xml").c_str()), 1);
	struct Case { const char *tooltips; const char *expected; };
	const Case cases[] = {
		{ "<tooltip>First</tooltip><tooltip translate=\"0\">Second</tooltip>", "Second" },
		{ "<tooltip translate=\"0\">First</tooltip><tooltip>Second</tooltip>", "Second tr" },
		{ "<tooltip>First</tooltip><tooltip>Second</tooltip>", "Second tr" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.tooltips);
		UserInterface *u = load(std::string("<label name=\"caption\"><text>x</text>") + c.tooltips + "</label>");
		ASSERT_NE(named(u, "caption"), nullptr);
		EXPECT_STREQ(named(u, "caption")->getTooltip(), c.expected);
		u->update();
		EXPECT_STREQ(named(u, "caption")->getTooltip(), c.expected);
	}
}

TEST_F(ui, BadFilesNamesAndQueries) {
	UserInterface *missing = nullptr;
	std::string l = test_common::logOf([&] { missing = new UserInterface(gui, dir("none.ui").c_str()); });
	uis.push_back(missing);
	EXPECT_TRUE(contains(l, "UserInterface::load(): can't open")) << l;
	EXPECT_EQ(missing->getNumWidgets(), 0);
	// An object whose file failed to load is still usable: it is empty, and update() and clear()
	// must cope with no widgets.
	missing->update();
	missing->clear();
	// This file is well-formed XML with a label inside, so only the name of its root element can
	// be the reason for refusing it.
	dir.write("root.ui", "<interface version=\"1\"><label/></interface>");
	UserInterface *root = nullptr;
	l = test_common::logOf([&] { root = new UserInterface(gui, dir("root.ui").c_str()); });
	uis.push_back(root);
	EXPECT_TRUE(contains(l, "UserInterface::load(): bad ui file")) << l;
	EXPECT_EQ(root->getNumWidgets(), 0);
	// The second "a" is still created but the name stays with the first, so next="a" on the third
	// label leads to widget 0. The unknown element adds no widget, which makes 2 the last valid
	// index.
	UserInterface *u = load("<label name=\"a\"/><label name=\"a\" next=\"b\"/><label name=\"b\" next=\"a\"/><bogus/>");
	EXPECT_EQ(count(log, "UserInterface::load(): \"a\" name is already defined"), 1) << log;
	EXPECT_TRUE(contains(log, "UserInterface::parse(): unknown node \"bogus\"")) << log;
	EXPECT_EQ(u->getWidget(2)->getNextFocus(), u->getWidget(0));
	// checked queries
	l = test_common::logOf([&] {
		// Out-of-range numbers must give null, an empty string or 0 and a log message. The last
		// query uses callback 0 of a label that has no callbacks, so even 0 is out of range there.
		EXPECT_EQ(u->getWidget(-1), nullptr);
		EXPECT_EQ(u->getWidget(3), nullptr);
		EXPECT_STREQ(u->getWidgetName(99), "");
		EXPECT_EQ(u->getNumCallbacks(99), 0);
		EXPECT_STREQ(u->getCallbackName(0, 5), "");
		EXPECT_EQ(u->getCallbackWidgetData(0, 0), nullptr);
	});
	EXPECT_TRUE(contains(l, "UserInterface::getWidget(): bad widget number -1")) << l;
	EXPECT_TRUE(contains(l, "bad callback number 5")) << l;
	// 33 nested fonts load; the deepest content reads with the 32nd
	std::string fonts;
	// Font number i + 1 has size i + 1, so the size read back tells which font is in force: 32
	// means the 33rd was refused while the label inside it still loaded.
	for(int i = 0; i < 33; i++) fonts += "<font size=\"" + std::to_string(i + 1) + "\">";
	fonts += "<label name=\"deep\"/>";
	for(int i = 0; i < 33; i++) fonts += "</font>";
	UserInterface *deep = load(fonts);
	ASSERT_EQ(deep->getNumWidgets(), 1);
	EXPECT_EQ(deep->getWidget(0)->getFontSize(), 32);
	EXPECT_TRUE(contains(log, "UserInterface::parse_font(): too many nested fonts")) << log;
}

TEST(UiDump, ListsEntries) {
	TempDir dir;
	dir.write("a.ui", "<ui version=\"1\"><vbox name=\"root\"><groupbox><label name=\"in\"/></groupbox></vbox><label/></ui>");
	std::string out;
	// The program's path is a string literal from the build, joined here to the quotes around it.
	// Standard error is dropped so that only the listing is compared.
	std::string command = "'" VELMORA_UI_DUMP "' '" + dir("a.ui") + "' 2>/dev/null";
	FILE *pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	char buf[256];
	while(fgets(buf, sizeof(buf), pipe)) out += buf;
	EXPECT_EQ(pclose(pipe), 0);
	// Each line holds the index, the type, the parent's index and the name, with -1 for a root and
	// "-" for no name: the label "in" is 2 and its parent is the groupbox, 1. A count closes the
	// list.
	EXPECT_EQ(out, "0 WidgetVBox -1 root\n1 WidgetGroupBox 0 -\n2 WidgetLabel 1 in\n3 WidgetLabel -1 -\nwidgets 4\n");
	// the load messages on the standard error, and the failing exit
	struct Case { const char *file; const char *body; const char *message; int ok; };
	std::string deep;
	for(int i = 0; i < 33; i++) deep += "<font size=\"9\">";
	deep += "<label/>";
	for(int i = 0; i < 33; i++) deep += "</font>";
	// The case below keeps only a pointer into this string, so it needs a name and must live as
	// long as the table.
	std::string deep_body = "<ui version=\"1\">" + deep + "</ui>";
	const Case cases[] = {
		{ "none.ui", nullptr, "UserInterface::load(): can't open", 0 },
		{ "root.ui", "<gui version=\"1\"><label/></gui>", "UserInterface::load(): bad ui file", 0 },
		{ "twice.ui", "<ui version=\"1\"><label name=\"a\"/><label name=\"a\"/></ui>", "UserInterface::load(): \"a\" name is already defined", 1 },
		{ "deep.ui", deep_body.c_str(), "too many nested fonts", 1 },
	};
	for(const Case &c : cases) {
		if(c.body) dir.write(c.file, c.body);
		// The order of the redirections matters: standard error is first sent to the pipe, then
		// standard output is dropped. The other way round both would be dropped and err would stay
		// empty.
		command = "'" VELMORA_UI_DUMP "' '" + dir(c.file) + "' 2>&1 >/dev/null";
		std::string err;
		pipe = popen(command.c_str(), "r");
		ASSERT_NE(pipe, nullptr);
		while(fgets(buf, sizeof(buf), pipe)) err += buf;
		int status = pclose(pipe);
		EXPECT_TRUE(contains(err, c.message)) << c.file << ": " << err;
		// A file that can't be opened or has the wrong root fails the run, while a repeated name
		// or too many nested fonts only leaves a message.
		EXPECT_EQ(status == 0, c.ok == 1) << c.file;
	}
}

} // namespace

namespace {

TEST_F(ui, WindowsAndDialogs) {
	UserInterface *u = load(
		"<window name=\"win\" space=\"3\" moveable=\"0\" sizeable=\"1\" titleable=\"1\" blendable=\"1\" floatable=\"1\" snap_distance=\"12\">"
		"<text align=\"center\" translate=\"0\">Title</text><label name=\"in\"><text>x</text></label></window>"
		"<dialog name=\"dlg\"><text>Question</text><button name=\"b\"/></dialog>");
	EXPECT_FALSE(contains(log, "can't create")) << log;
	// The window, its label, the dialog and its button: the list holds what the document declares,
	// not the dialog's own buttons.
	ASSERT_EQ(u->getNumWidgets(), 4) << log;
	WidgetWindow *win = static_cast<WidgetWindow*>(named(u, "win"));
	ASSERT_EQ(win->getType(), WIDGET_WINDOW);
	EXPECT_STREQ(win->getText(), "Title");
	EXPECT_EQ(win->getTextAlign(), GUI_ALIGN_CENTER);
	EXPECT_EQ(win->getSpaceX(), 3);
	EXPECT_EQ(win->isMoveable(), 0);
	// Each of these four flags reads 1 when set, so a sum of 4 means that all are on.
	EXPECT_EQ(win->isSizeable() + win->isTitleable() + win->isBlendable() + win->isFloatable(), 4);
	EXPECT_EQ(win->getSnapDistance(), 12);
	EXPECT_TRUE(win->isChild(named(u, "in")));
	WidgetDialog *dlg = static_cast<WidgetDialog*>(named(u, "dlg"));
	ASSERT_EQ(dlg->getType(), WIDGET_DIALOG);
	EXPECT_STREQ(dlg->getText(), "Question");
	// No moveable attribute was given, so this is the dialog's default; the window above turned
	// its own off.
	EXPECT_EQ(dlg->isMoveable(), 1);
	// nested widgets go to the content, above the buttons
	EXPECT_TRUE(dlg->isChild(named(u, "b")));
	EXPECT_EQ(dlg->getNumChilds(), 2);
}

} // namespace

namespace {

TEST_F(ui, UnloadLooksAtFewWidgetsPerWidget) {
	// labels in one box, each naming the next for Tab, then the whole file deleted
	const int count = 2000;
	std::string body = "<vbox name=\"box\">";
	for(int i = 0; i < count; i++) {
		// The remainder closes the ring: the last label, l1999, names l0.
		body += "<label name=\"l" + std::to_string(i) + "\" next=\"l" + std::to_string((i + 1) % count) + "\"><text>x</text></label>";
	}
	UserInterface *u = load(body + "</vbox>");
	ASSERT_EQ(u->getNumWidgets(), count + 1);
	// The box takes index 0, so label l0 is widget 1 and l1999 is widget 2000.
	EXPECT_EQ(u->getWidget(count)->getNextFocus(), u->getWidget(1));
	// The visit counter is shared by all widgets, so it is reset after loading to count only the
	// work of clear().
	Widget::clearNumVisits();
	u->clear();
	// a search per widget would be about count * count / 2
	EXPECT_LE(Widget::getNumVisits(), 8LL * count);
	EXPECT_EQ(u->getNumWidgets(), 0);
}

} // namespace
