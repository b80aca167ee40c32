// The file dialog on the recording Gui over a tree the test makes by
// absolute paths: hidden entries, a FIFO and a symlink loop are never
// listed, the FIFO never opened and the tree never changed; paths fall back
// to what exists, prefixes select files only, Return completes and ends
// with Ok, tabs round-trip, previews give sizes, counts and thumbnails, and
// translated formats are used only when their conversions match.

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "gui/dialogs/WidgetDialogFile.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

// name, type, size and modification time of every entry below a folder
std::vector<std::string> snapshot(const std::string &dir) {
	std::vector<std::string> ret;
	DIR *d = opendir(dir.c_str());
	if(d == nullptr) return ret;
	while(struct dirent *e = readdir(d)) {
		std::string name = e->d_name;
		if(name == "." || name == "..") continue;
		std::string path = dir + "/" + name;
		struct stat st;
		// lstat() describes a link itself instead of following it, so the self-referring link
		// lands in the snapshot, where stat() would fail with ELOOP. It also means a link is never
		// taken for a folder below, and the recursion can't run in a circle.
		if(lstat(path.c_str(), &st) != 0) continue;
		ret.push_back(path + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtime));
		if(S_ISDIR(st.st_mode)) {
			std::vector<std::string> sub = snapshot(path);
			ret.insert(ret.end(), sub.begin(), sub.end());
		}
	}
	closedir(d);
	// readdir() promises no order. Each level sorts its whole list, entries of subfolders
	// included, so two snapshots can be compared with a plain ==.
	std::sort(ret.begin(), ret.end());
	return ret;
}

// Builds the same tree for each test and checks at the end that it is unchanged. Tests call
// open(), drive the widgets with key() and choose(), and read them back with items() and
// current().
class FileDialogTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			root = tree.path + "/";
			for(const char *d : { "sub", "sub/deep", "beacon", ".git", "empty" }) mkdir(tree(d).c_str(), 0755);
			tree.write("alpha.txt", std::string(300, 'a'));
			tree.write("beta.txt", "b");
			tree.write("X.PNG", "not really a picture");
			tree.write(".hidden.png", "h");
			tree.write("sub/inner.txt", "i");
			// Not a picture either, but at this size the preview is expected to show just the
			// size, not the complaint that X.PNG gets.
			tree.write("big.png", std::string(5 * 1024 * 1024, 'x'));
			picture("wide.png", 1000, 100);
			picture("line.png", 1000, 1);
			picture("small.png", 10, 10);
			ASSERT_EQ(mkfifo(tree("fifo").c_str(), 0644), 0);
			ASSERT_EQ(symlink("loop", tree("loop").c_str()), 0);
			before = snapshot(tree.path);
		}
		void TearDown() override {
			// The dialogs go before the tree is compared, so anything their destructors did to it
			// would show too, and before the base class tears down.
			for(Widget *w : owned) delete w;
			owned.clear();
			EXPECT_EQ(snapshot(tree.path), before) << "the dialog changed the tree";
			WidgetTest::TearDown();
		}
		void picture(const char *name, int w, int h) {
			Image image;
			ASSERT_TRUE(image.create2D(w, h, IMAGE_FORMAT_RGB8));
			ASSERT_TRUE(image.save(tree(name).c_str()));
		}
		WidgetDialogFile *open() {
			WidgetDialogFile *d = nullptr;
			test_common::logOf([&] { d = new WidgetDialogFile(gui, nullptr); });
			owned.push_back(d);
			d->setPosition(10, 10);
			gui->addChild(d, GUI_ALIGN_OVERLAP);
			settle();
			d->setPath(root.c_str());
			settle();
			return d;
		}
		std::vector<std::string> items(WidgetDialogFile *d) {
			std::vector<std::string> ret;
			WidgetListBox *list = d->getListBox();
			for(int i = 0; list && i < list->getNumItems(); i++) ret.push_back(list->getItemText(i));
			return ret;
		}
		std::string current(WidgetDialogFile *d) {
			const char *text = d->getListBox()->getCurrentItemText();
			return text ? text : "";
		}
		// Marks the held keys and k as down while the Gui handles the press, since a shortcut such
		// as Ctrl+W has to see both. Afterwards all keys are released, so nothing stays held for
		// the next call.
		void key(int k, std::initializer_list<int> held = {}) {
			for(int h : held) app->keys.insert(h);
			app->keys.insert(k);
			gui->keyPress(k);
			app->keys.clear();
			settle();
		}
		// Makes the entry with this exact text current, directories with their "/". An unknown
		// name changes nothing and leaves the earlier selection in place.
		void choose(WidgetDialogFile *d, const char *item) {
			WidgetListBox *list = d->getListBox();
			for(int i = 0; i < list->getNumItems(); i++) {
				if(strcmp(list->getItemText(i), item) == 0) list->setCurrentItem(i);
			}
			settle();
		}
		
		TempDir tree;
		std::string root;
		std::vector<std::string> before;
		std::vector<Widget*> owned;
};

TEST_F(FileDialogTest, ListsDirectoriesFirstInByteOrderWithoutHiddenOrSpecialEntries) {
	WidgetDialogFile *d = open();
	EXPECT_STREQ(d->getPath(), root.c_str());
	// Capital X is 0x58 and small a is 0x61, so X.PNG leads the files. Absent are .git,
	// .hidden.png, fifo and loop.
	std::vector<std::string> all = { "beacon/", "empty/", "sub/", "X.PNG", "alpha.txt", "beta.txt", "big.png", "line.png", "small.png", "wide.png" };
	EXPECT_EQ(items(d), all);
	// A file's extension matches whatever its case, so ".png" finds X.PNG, but the filter is taken
	// as written: ".PNG" finds nothing, not even X.PNG. Extensions are strung together without a
	// separator, ".txt.png" being two, and an empty filter passes every listed file.
	struct Case { const char *filter; std::vector<std::string> files; size_t extensions; } cases[] = {
		{ ".png", { "X.PNG", "big.png", "line.png", "small.png", "wide.png" }, 1 },
		{ ".PNG", { }, 1 },
		{ ".txt.png", { "X.PNG", "alpha.txt", "beta.txt", "big.png", "line.png", "small.png", "wide.png" }, 2 },
		{ "", { "X.PNG", "alpha.txt", "beta.txt", "big.png", "line.png", "small.png", "wide.png" }, 0 },
	};
	for(const Case &c : cases) {
		d->setFilter(c.filter);
		std::vector<std::string> expected = { "beacon/", "empty/", "sub/" };
		expected.insert(expected.end(), c.files.begin(), c.files.end());
		EXPECT_EQ(items(d), expected) << c.filter;
		// One item precedes those for the single extensions, so ".txt.png" gives 2 + 1 = 3 items
		// and an empty filter gives 1.
		EXPECT_EQ(d->getFilterComboBox()->getNumItems(), (int)c.extensions + 1) << c.filter;
		EXPECT_STREQ(d->getFilter(), c.filter);
	}
	// one extension of the filter chosen in the drop-down
	d->setFilter(".txt.png");
	d->getFilterComboBox()->setCurrentItem(1);
	settle();
	std::vector<std::string> txt = { "beacon/", "empty/", "sub/", "alpha.txt", "beta.txt" };
	EXPECT_EQ(items(d), txt);
	EXPECT_STREQ(d->getFilterComboBox()->getItemText(1), "*.txt");
}

TEST_F(FileDialogTest, SetPathFallsBackToWhatExists) {
	WidgetDialogFile *d = open();
	// Each row starts at from and then applies path. A missing tail is cut back to the nearest
	// existing directory, and a FIFO or looping link counts as missing. Relative paths start from
	// the current directory, an empty one stays there, doubled slashes collapse, and "../" at "/"
	// goes nowhere.
	struct Case { std::string from, path, expected; } cases[] = {
		{ root, "/velmora-no-such-dir/x/", "/" },
		{ root, root + "sub/missing/", root + "sub/" },
		{ root, root + "fifo/", root },
		{ root, root + "loop/", root },
		{ root, "sub/", root + "sub/" },
		{ root + "sub/", "../", root },
		{ root + "sub/", "", root + "sub/" },
		{ root, "./sub//deep/", root + "sub/deep/" },
		{ "/", "../", "/" },
	};
	for(const Case &c : cases) {
		d->setPath(c.from.c_str());
		d->setPath(c.path.c_str());
		EXPECT_EQ(std::string(d->getPath()), c.expected) << c.from << " + " << c.path;
	}
	// the drop-down holds the directory and its ancestors, nearest first
	d->setPath((root + "sub/deep/").c_str());
	WidgetComboBox *paths = d->getPathComboBox();
	// How many ancestors lie above root depends on where the temporary folder is, so only the
	// nearest three are relied on: item 0 is sub/deep/, item 1 is sub/ and item 2 is root.
	ASSERT_GE(paths->getNumItems(), 3);
	EXPECT_EQ(paths->getCurrentItem(), 0);
	EXPECT_STREQ(d->getTabBox()->getCurrentTabText(), "deep");
	paths->setCurrentItem(2);
	settle();
	EXPECT_EQ(std::string(d->getPath()), root);
}

TEST_F(FileDialogTest, SetFileChoosesOrEnters) {
	WidgetDialogFile *d = open();
	d->setFile((root + "beta.txt").c_str());
	settle();
	EXPECT_EQ(std::string(d->getFile()), root + "beta.txt");
	EXPECT_EQ(std::string(d->getPath()), root);
	EXPECT_EQ(current(d), "beta.txt");
	EXPECT_STREQ(d->getNameEditLine()->getText(), "beta.txt");
	// a directory's name without its "/" enters it with an empty name
	d->setFile((root + "sub").c_str());
	settle();
	EXPECT_EQ(std::string(d->getPath()), root + "sub/");
	EXPECT_EQ(std::string(d->getInfoLabel()->getText()), "");
	EXPECT_STREQ(d->getNameEditLine()->getText(), "");
	EXPECT_STREQ(d->getFile(), d->getPath());
	// a relative name is taken from the current directory
	d->setFile("deep");
	settle();
	EXPECT_EQ(std::string(d->getPath()), root + "sub/deep/");
	// a name that exists nowhere is kept for a new file
	d->setFile((root + "new.txt").c_str());
	settle();
	EXPECT_EQ(std::string(d->getFile()), root + "new.txt");
	EXPECT_EQ(current(d), "");
}

TEST_F(FileDialogTest, TypedPrefixSelectsFilesOnly) {
	WidgetDialogFile *d = open();
	d->getNameEditLine()->setFocus();
	// The first file in list order wins, so "b" gives beta.txt rather than big.png, and the
	// earlier directory beacon/ is passed over. Text that goes beyond a match falls back to the
	// part that fits: "beacon" shares "be" with beta.txt. That can't be a leftover, as the row
	// before selected big.png.
	struct Case { const char *typed, *selected; } cases[] = {
		{ "be", "beta.txt" },
		{ "b", "beta.txt" },
		{ "bi", "big.png" },
		{ "beacon", "beta.txt" },
		{ "q", "" },
		{ "", "" },
	};
	for(const Case &c : cases) {
		d->getNameEditLine()->setText(c.typed);
		settle();
		EXPECT_EQ(current(d), c.selected) << c.typed;
		// The selection is only a proposal: getFile() follows the typed text, so a new file can be
		// named "be" while beta.txt is highlighted.
		EXPECT_EQ(std::string(d->getFile()), root + c.typed) << c.typed;
		// the typing stays as it was
		EXPECT_STREQ(d->getNameEditLine()->getText(), c.typed);
	}
}

TEST_F(FileDialogTest, ReturnCompletesAndEndsWithOk) {
	WidgetDialogFile *d = open();
	watch(d, "dialog", { GUI_CLICKED });
	d->getNameEditLine()->setFocus();
	// an empty line reloads and stays open
	key(APP_KEY_RETURN);
	EXPECT_EQ(d->isDone(), 0);
	d->getNameEditLine()->setText("be");
	settle();
	key(APP_KEY_RETURN);
	EXPECT_EQ(callsText(), "dialog CLICKED;");
	ASSERT_EQ(d->isDone(), 1);
	EXPECT_EQ(d->isOkClicked(), 1);
	EXPECT_STREQ(d->getNameEditLine()->getText(), "beta.txt");
	EXPECT_EQ(std::string(d->getFile()), root + "beta.txt");
	// a typed path navigates; a directory name enters and empties the line
	d->getNameEditLine()->setText("sub");
	settle();
	key(APP_KEY_RETURN);
	// The dialog was done a moment ago, so this also shows that the earlier Ok no longer stands
	// once a directory is entered.
	EXPECT_EQ(d->isDone(), 0);
	EXPECT_EQ(std::string(d->getPath()), root + "sub/");
	// Escape cancels, space does not press Ok
	key(' ');
	EXPECT_EQ(d->isDone(), 0);
	key(APP_KEY_ESC);
	ASSERT_EQ(d->isDone(), 1);
	EXPECT_EQ(d->isCancelClicked(), 1);
}

TEST_F(FileDialogTest, ListKeysEnterDirectoriesAndChooseFiles) {
	WidgetDialogFile *d = open();
	d->getNameEditLine()->setFocus();
	// Tab moves between the name line and the list
	key(APP_KEY_TAB);
	EXPECT_TRUE(d->getListBox()->isFocused());
	choose(d, "sub/");
	EXPECT_EQ(d->getInfoLabel()->getText(), std::string("<center>Dirs: 1</center><center>Files: 1</center>"));
	key(APP_KEY_RETURN);
	EXPECT_EQ(std::string(d->getPath()), root + "sub/");
	d->getListBox()->setFocus();
	key(APP_KEY_BACKSPACE);
	EXPECT_EQ(std::string(d->getPath()), root);
	d->getListBox()->setFocus();
	choose(d, "alpha.txt");
	EXPECT_STREQ(d->getNameEditLine()->getText(), "alpha.txt");
	key(APP_KEY_RETURN);
	ASSERT_EQ(d->isDone(), 1);
	EXPECT_EQ(d->isOkClicked(), 1);
	EXPECT_EQ(std::string(d->getFile()), root + "alpha.txt");
	// typing lands in the name line
	d->getListBox()->setFocus();
	key('z');
	EXPECT_TRUE(d->getNameEditLine()->isFocused());
}

TEST_F(FileDialogTest, TabsAddRemoveAndRoundTrip) {
	WidgetDialogFile *d = open();
	d->getNameEditLine()->setFocus();
	// one tab: Ctrl+W does nothing, the remove icon is off
	EXPECT_EQ(d->getRemoveIcon()->isEnabled(), 0);
	key('w', { APP_KEY_CTRL });
	EXPECT_EQ(d->getTabBox()->getNumTabs(), 1);
	d->setFile((root + "beta.txt").c_str());
	settle();
	d->getNameEditLine()->setFocus();
	key('t', { APP_KEY_CTRL });
	ASSERT_EQ(d->getTabBox()->getNumTabs(), 2);
	EXPECT_EQ(d->getTabBox()->getCurrentTab(), 1);
	EXPECT_EQ(std::string(d->getFile()), root + "beta.txt");
	EXPECT_EQ(d->getRemoveIcon()->isEnabled(), 1);
	d->setFile((root + "sub/inner.txt").c_str());
	settle();
	std::string tabs = d->getTabs();
	// The text lists the file of each tab and then, as an extra last entry, the file of the
	// current one. Two tabs therefore give three entries, and the repeated sub/inner.txt marks tab
	// 1 as current.
	EXPECT_EQ(tabs, root + "beta.txt;" + root + "sub/inner.txt;" + root + "sub/inner.txt");
	
	WidgetDialogFile *e = open();
	e->setTabs(tabs.c_str());
	settle();
	ASSERT_EQ(e->getTabBox()->getNumTabs(), 2);
	EXPECT_EQ(e->getTabBox()->getCurrentTab(), 1);
	EXPECT_EQ(std::string(e->getTabs()), tabs);
	// The argument comes straight from the dialog's own getTabs(), so setTabs() has to cope with
	// text that may belong to the tabs it replaces.
	e->setTabs(e->getTabs());
	settle();
	EXPECT_EQ(std::string(e->getTabs()), tabs);
	// an owner's file in an open place switches to that place
	e->setFile((root + "alpha.txt").c_str());
	settle();
	// Tab 0 already shows root, where alpha.txt lies, so the dialog switches to it instead of
	// moving tab 1 there.
	EXPECT_EQ(e->getTabBox()->getCurrentTab(), 0);
	// removing the current tab leaves the other, reloaded
	e->getNameEditLine()->setFocus();
	key('w', { APP_KEY_CTRL });
	EXPECT_EQ(e->getTabBox()->getNumTabs(), 1);
	EXPECT_EQ(std::string(e->getFile()), root + "sub/inner.txt");
	EXPECT_EQ(e->getRemoveIcon()->isEnabled(), 0);
}

TEST_F(FileDialogTest, StartingPlaceIsTheWorkingDirectory) {
	const char *pwd = getenv("PWD");
	// Copied at once, because setenv() and unsetenv() may invalidate the pointer that getenv()
	// returned.
	std::string saved = pwd ? pwd : "";
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	std::string sub = root + "sub/";
	// PWD is used when set and gets a closing slash only if it lacks one; when unset, getcwd()
	// takes its place. The inner test for "/" avoids expecting "//".
	struct Case { const char *pwd; std::string expected; } cases[] = {
		{ tree.path.c_str(), root },
		{ sub.c_str(), sub },
		{ nullptr, std::string(cwd) + (std::string(cwd) == "/" ? "" : "/") },
	};
	for(const Case &c : cases) {
		if(c.pwd) setenv("PWD", c.pwd, 1);
		else unsetenv("PWD");
		WidgetDialogFile *d = open();
		// Both texts are too short to describe a tab, since the last entry only names the current
		// one. setTabs() then starts over with a single tab at the working directory, though
		// open() had moved the dialog to root.
		for(const char *tabs : { "", "only-one-entry" }) {
			d->setTabs(tabs);
			EXPECT_EQ(d->getTabBox()->getNumTabs(), 1);
			EXPECT_EQ(std::string(d->getPath()), c.expected) << (c.pwd ? c.pwd : "unset") << " " << tabs;
		}
	}
	// The environment belongs to the whole process, so it is put back for later tests. The loop
	// has only EXPECT checks, which don't return early, so this point is reached.
	if(pwd) setenv("PWD", saved.c_str(), 1);
	else unsetenv("PWD");
}

TEST_F(FileDialogTest, PreviewsSizesCountsAndThumbnails) {
	WidgetDialogFile *d = open();
	// Thumbnails are scaled so the longer side is at most 128: 1000x100 gives 100 * 128 / 1000 =
	// 12.8, cut to 12, and 1000x1 would give 0 but is held at 1. The 10x10 picture isn't enlarged.
	// Zeros mean that no thumbnail may be there.
	struct Case { const char *item; const char *info; int w, h; } cases[] = {
		{ "big.png", "Size: 5.0MB", 0, 0 },
		{ "alpha.txt", "Size: 300.0B", 0, 0 },
		{ "X.PNG", "Wrong image", 0, 0 },
		{ "wide.png", "<center>2D RGB8</center><center>1000x100 1</center>", 128, 12 },
		{ "line.png", "<center>2D RGB8</center><center>1000x1 1</center>", 128, 1 },
		{ "small.png", "<center>2D RGB8</center><center>10x10 1</center>", 10, 10 },
		{ "sub/", "<center>Dirs: 1</center><center>Files: 1</center>", 0, 0 },
		{ "empty/", "Empty dir", 0, 0 },
	};
	for(const Case &c : cases) {
		test_common::logOf([&] { choose(d, c.item); });
		EXPECT_EQ(std::string(d->getInfoLabel()->getText()), c.info) << c.item;
		const Image &thumbnail = d->getPreviewSprite()->getImage();
		// The rows share one dialog, so the zeros for sub/ after small.png also show that an old
		// thumbnail is removed.
		EXPECT_EQ(thumbnail.isLoaded() ? thumbnail.getWidth() : 0, c.w) << c.item;
		EXPECT_EQ(thumbnail.isLoaded() ? thumbnail.getHeight() : 0, c.h) << c.item;
	}
	struct Size { int w, h, ew, eh; } sizes[] = {
		{ 1000, 100, 128, 12 }, { 1000, 1, 128, 1 }, { 1, 100000, 1, 128 }, { 128, 128, 128, 128 }, { 129, 64, 128, 63 },
	};
	for(const Size &s : sizes) {
		int w = 0, h = 0;
		WidgetDialogFile::thumbnail_size(s.w, s.h, w, h);
		EXPECT_EQ(w, s.ew) << s.w << "x" << s.h;
		EXPECT_EQ(h, s.eh) << s.w << "x" << s.h;
	}
}

TEST_F(FileDialogTest, TheFifoIsNeverOpened) {
	// Non-blocking, because no event is expected: a blocking read() at the end would wait forever.
	int watch_fd = inotify_init1(IN_NONBLOCK);
	ASSERT_GE(watch_fd, 0);
	// Watched before the dialog exists, so an open during its construction or first listing would
	// be recorded too.
	ASSERT_GE(inotify_add_watch(watch_fd, tree("fifo").c_str(), IN_OPEN), 0);
	WidgetDialogFile *d = open();
	d->setFile((root + "fifo").c_str());
	settle();
	d->getNameEditLine()->setFocus();
	d->getNameEditLine()->setText("fifo");
	settle();
	key(APP_KEY_RETURN);
	EXPECT_EQ(std::string(d->getFile()), root + "fifo");
	d->setFile((root + "loop").c_str());
	settle();
	char events[4096];
	EXPECT_LE(read(watch_fd, events, sizeof(events)), 0) << "the FIFO was opened";
	close(watch_fd);
}

TEST_F(FileDialogTest, TranslatedFormatsNeedTheSameConversions) {
	// A translation is used only if it takes the same arguments in the same order. Width and
	// precision may differ, so %.2f stands for %.1f and %5d for %d, and %% takes no argument.
	// Swapped, extra or differently typed conversions, a lone % and %n are refused, since
	// formatting would read the arguments wrongly.
	struct Case { const char *source, *translation; bool used; } cases[] = {
		{ "Size: %.1f%s", "%s%s%s", false },
		{ "Size: %.1f%s", "Taille : %.2f %s", true },
		{ "Size: %.1f%s", "%s %.1f", false },
		{ "Size: %.1f%s", "Size: %.1f%s%%", true },
		{ "Dirs: %d", "%s", false },
		{ "Dirs: %d", "Ordner: %d", true },
		{ "Files: %d", "Dateien: %5d", true },
		{ "Files: %d", "Dateien: %d %d", false },
		{ "Files: %d", "Dateien: %", false },
		{ "<center>Dirs: %d</center><center>Files: %d</center>", "<center>%d dossiers, %d fichiers</center>", true },
		{ "<center>Dirs: %d</center><center>Files: %d</center>", "%d %n", false },
	};
	std::string xml = "<?xml version=\"1.0\"?>\n<dictionary version=\"1.00\">\n";
	for(const Case &c : cases) {
		EXPECT_EQ(Gui::isSameFormat(c.source, c.translation) != 0, c.used) << c.source << " -> " << c.translation;
	}
	// through a dictionary file and the dialog's texts
	xml += "<msg><src>Size: %.1f%s</src><tr>%s%s%s</tr></msg>\n";
	xml += "<msg><src>Dirs: %d</src><tr>Ordner: %d</tr></msg>\n";
	xml += "<msg><src>Files: %d</src><tr>%s</tr></msg>\n";
	xml += "</dictionary>\n";
	TempDir dir;
	dir.write("fr.xml", xml);
	int loaded = 0;
	test_common::logOf([&] { loaded = gui->loadDictionary(dir("fr.xml").c_str()); });
	ASSERT_EQ(loaded, 1);
	// The loaded %s%s%s doesn't match, so the source text is used. The same holds for "Files: %d"
	// below, while "Ordner: %d" fits.
	EXPECT_EQ(std::string(WidgetDialogFile::size_text(gui, 5.0 * 1024 * 1024).get()), "Size: 5.0MB");
	EXPECT_EQ(std::string(WidgetDialogFile::dir_text(gui, 3, 0).get()), "Ordner: 3");
	EXPECT_EQ(std::string(WidgetDialogFile::dir_text(gui, 0, 2).get()), "Files: 2");
	// A unit is left only above 1024: 1024.0 stays in bytes, and 1025 / 1024 prints as 1.0KB.
	EXPECT_EQ(std::string(WidgetDialogFile::size_text(gui, 1024.0).get()), "Size: 1024.0B");
	EXPECT_EQ(std::string(WidgetDialogFile::size_text(gui, 1025.0).get()), "Size: 1.0KB");
}

} // namespace
