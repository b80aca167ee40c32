// The tree box: hierarchy and rows, folding, re-parenting without cycles,
// removal, keys, clicks on markers and the Alt drag of an editable tree.

#include "gui/widgets/WidgetTreeBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class TreeBoxTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			tree = new WidgetTreeBox(gui);
			a = tree->addItem("A");
			b = tree->addItem("B");
			c = tree->addItem("C");
			tree->addItemChild(a, c);
			tree->addItemChild(a, b);
			gui->addChild(tree, GUI_ALIGN_EXPAND);
			settle();
			watch(tree, "tree", { GUI_CHANGED, GUI_DRAG_DROP });
		}
		void TearDown() override {
			delete tree;
			WidgetTest::TearDown();
		}
		std::string rowsText() {
			tree->arrange();
			std::string ret;
			for(int i = 0; i < tree->getNumItems(); i++) ret += std::string(tree->getItemText(tree->getItem(i))) + ";";
			return ret;
		}
		void click(int x, int y, std::initializer_list<int> held = {}) {
			for(int h : held) app->keys.insert(h);
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
			app->keys.clear();
		}
		WidgetTreeBox *tree = nullptr;
		int a = -1, b = -1, c = -1;
};

TEST_F(TreeBoxTest, RowsLinesAndFolding) {
	EXPECT_EQ(rowsText(), "A;B;C;");
	EXPECT_EQ(tree->getItemLineRows(a), 1);
	EXPECT_EQ(tree->getItemLineRows(b), -1);
	tree->setItemHidden(a, 1);
	tree->setItemHidden(a, 1);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "tree CHANGED;");
	EXPECT_EQ(rowsText(), "A;");
	EXPECT_EQ(tree->getNumItems(), 1);
	// a click on A's marker unfolds it without making it current
	click(5, 5);
	EXPECT_EQ(tree->isItemHidden(a), 0);
	EXPECT_EQ(tree->getCurrentItem(), -1);
	// the indentation left of B's marker selects nothing
	click(5, 14 + 5);
	EXPECT_EQ(tree->getCurrentItem(), -1);
	click(2 * 14 + 4, 14 + 5);
	EXPECT_EQ(tree->getCurrentItem(), b);
	// an item added now is counted before the next layout
	int d = tree->addItem("D");
	EXPECT_EQ(tree->getItem(tree->getNumItems() - 1), d);
}

TEST_F(TreeBoxTest, ParentsWithoutCycles) {
	tree->setItemParent(a, c);
	EXPECT_EQ(tree->getItemParent(a), -1);
	EXPECT_EQ(tree->isItemChild(a, c), 1);
	// addItemChild refuses a cycle too
	tree->addItemChild(c, a);
	tree->addItemChild(a, a);
	EXPECT_EQ(tree->getItemParent(a), -1);
	EXPECT_EQ(tree->isItemChild(c, a), 0);
	// removing A makes B and C top-level
	tree->removeItem(a);
	EXPECT_EQ(rowsText(), "B;C;");
	EXPECT_EQ(tree->getItemParent(b), -1);
	// removing the current item leaves none current, without a callback
	tree->setCurrentItem(c);
	frame(-1, -1);
	callsText();
	tree->removeItem(c);
	EXPECT_EQ(tree->getCurrentItem(), -1);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	// ids naming no item are refused
	tree->setItemText(77, "x");
	tree->setItemParent(77, b);
	tree->removeItem(-3);
	EXPECT_EQ(tree->getItemText(77), nullptr);
	EXPECT_EQ(tree->getItemParent(77), -1);
	EXPECT_EQ(tree->getItemChild(b, 5), -1);
	EXPECT_EQ(tree->getItem(40), -1);
	tree->clear();
	EXPECT_EQ(tree->addItem("again"), 0);
}

TEST_F(TreeBoxTest, Keys) {
	tree->setFocus();
	// no current item: Down does nothing
	gui->keyPress(APP_KEY_DOWN);
	EXPECT_EQ(tree->getCurrentItem(), -1);
	tree->setCurrentItem(a);
	gui->keyPress(APP_KEY_DOWN);
	EXPECT_EQ(tree->getCurrentItem(), b);
	gui->keyPress(APP_KEY_END);
	EXPECT_EQ(tree->getCurrentItem(), c);
	// folded away: keys do nothing
	tree->setItemHidden(a, 1);
	gui->keyPress(APP_KEY_UP);
	EXPECT_EQ(tree->getCurrentItem(), c);
}

TEST_F(TreeBoxTest, AltDragReparents) {
	int d = tree->addItem("D");
	tree->setEditable(1);
	tree->setMultiSelection(1);
	tree->setItemSelected(d, 1);
	settle();
	callsText();
	// Alt-press on D (row 3), drag onto B's text, release: D under B, one drop
	app->keys.insert(APP_KEY_ALT);
	frame(14 + 4, 3 * 14 + 5, APP_BUTTON_LEFT);
	frame(14 + 4, 3 * 14 + 5, APP_BUTTON_LEFT);
	frame(2 * 14 + 4, 1 * 14 + 5, APP_BUTTON_LEFT);
	frame(2 * 14 + 4, 1 * 14 + 5, APP_BUTTON_LEFT);
	frame(2 * 14 + 4, 1 * 14 + 5, 0);
	app->keys.clear();
	EXPECT_EQ(tree->getItemParent(d), b);
	EXPECT_EQ(callsText(), "tree DRAG_DROP;");
}

/* Removing many items looks at each id a few times: a search of the rows,
 * the selection and the parent's children per removal made it cost the
 * square of the items. The survivors keep their order and the counts and
 * rows read after the removals are those of the items left.
 */
class TreeBoxRemovalTest : public WidgetTest { };

const int treeBoxRemovalCount = 2000;

TEST_F(TreeBoxRemovalTest, LooksAtFewIdsPerItem) {
	struct Case { const char *name; bool under_root; int order; };
	// order 0 first to last, 1 last to first, 2 odd ids, then the rest
	const Case cases[] = {
		{ "top-level items first to last", false, 0 },
		{ "top-level items last to first", false, 1 },
		{ "selected children of one root, first to last", true, 0 },
		{ "selected children of one root, every other", true, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		WidgetTreeBox *tree = new WidgetTreeBox(gui);
		tree->setMultiSelection(1);
		int root = c.under_root ? tree->addItem("root") : -1;
		std::vector<int> ids;
		for(int i = 0; i < treeBoxRemovalCount; i++) {
			ids.push_back(tree->addItem("item"));
			if(c.under_root) {
				tree->addItemChild(root, ids.back());
				tree->setItemSelected(ids.back(), 1);
			}
		}
		tree->arrange();
		WidgetTreeBox::clearNumSteps();
		if(c.order == 0) for(int id : ids) tree->removeItem(id);
		if(c.order == 1) for(int i = treeBoxRemovalCount - 1; i >= 0; i--) tree->removeItem(ids[i]);
		if(c.order == 2) {
			for(int i = 1; i < treeBoxRemovalCount; i += 2) tree->removeItem(ids[i]);
			int half = treeBoxRemovalCount / 2;
			ASSERT_EQ(tree->getNumItemChilds(root), c.under_root ? half : 0);
			ASSERT_EQ(tree->getNumSelectedItems(), half);
			ASSERT_EQ(tree->getNumItems(), half + 1);
			for(int i = 0; i < half; i++) {
				ASSERT_EQ(tree->getItemChild(root, i), ids[2 * i]);
				ASSERT_EQ(tree->getSelectedItem(i), ids[2 * i]);
				ASSERT_EQ(tree->getItem(i + 1), ids[2 * i]);
			}
			for(int i = 0; i < treeBoxRemovalCount; i += 2) tree->removeItem(ids[i]);
		}
		EXPECT_EQ(tree->getNumItems(), c.under_root ? 1 : 0);
		EXPECT_EQ(tree->getNumSelectedItems(), 0);
		EXPECT_EQ(tree->getNumItemChilds(root), 0);
		EXPECT_LE(WidgetTreeBox::getNumSteps(), 8LL * treeBoxRemovalCount);
		// the root's fold marker and line went with its children
		tree->arrange();
		EXPECT_EQ(tree->getItemLineRows(root), -1);
		EXPECT_EQ(tree->getItem(0), root);
		delete tree;
	}
}

class TreeBoxChainTest : public WidgetTest { };

// a chain of items far deeper than the call stack could follow, built from
// the top (each new item under the one before, as scripts do) or from the bottom
TEST_F(TreeBoxChainTest, ChainDeeperThanTheStackLaysOut) {
	const int count = 100000;
	for(bool from_top : { true, false }) {
		SCOPED_TRACE(from_top ? "from the top" : "from the bottom");
		WidgetScrollBox *scroll = new WidgetScrollBox(gui);
		scroll->setWidth(200);
		scroll->setHeight(100);
		WidgetTreeBox *tree = new WidgetTreeBox(gui);
		for(int i = 0; i < count; i++) {
			int id = tree->addItem("item");
			if(from_top && i > 0) tree->addItemChild(id - 1, id);
		}
		if(from_top == false) {
			for(int i = count - 1; i > 0; i--) tree->addItemChild(i - 1, i);
		}
		scroll->addChild(tree, GUI_ALIGN_EXPAND);
		gui->addChild(scroll);
		frame(10, 10);
		ASSERT_EQ(tree->getNumItems(), count);
		EXPECT_EQ(tree->getItem(count - 1), count - 1);
		EXPECT_EQ(tree->getItemLineRows(0), 0);
		EXPECT_EQ(tree->getItemLineRows(count - 2), 0);
		EXPECT_EQ(tree->getItemLineRows(count - 1), -1);
		EXPECT_TRUE(tree->isItemChild(0, count - 1));
		// folded halfway down: the rows end there
		tree->setItemHidden(count / 2, 1);
		frame(10, 10);
		EXPECT_EQ(tree->getNumItems(), count / 2 + 1);
		EXPECT_EQ(tree->getItemLineRows(count / 2), -1);
		gui->removeChild(scroll);
		delete tree;
		delete scroll;
	}
}

} // namespace
