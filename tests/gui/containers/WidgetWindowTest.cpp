// Windows and dialogs on the recording Gui: the frame strip kept inside, snap,
// edge resizing, fold, the perspective float, the dialog's outcome and keys.

#include <math.h>
#include <algorithm>
#include "render/Texture.h"
#include "gui/containers/WidgetWindow.h"
#include "gui/dialogs/WidgetDialogMessage.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

// Fixture for windows placed at known coordinates and driven by synthetic mouse frames. Widgets
// made through its helpers live in one list until TearDown, even after a test has taken them off
// the Gui.
class WindowTest : public WidgetTest {
	protected:
		// The widgets go before the base TearDown, and in list order, so whatever stands nearer
		// the front dies first.
		void TearDown() override {
			for(Widget *w : owned) delete w;
			owned.clear();
			WidgetTest::TearDown();
		}
		// Appends to the list, so a window is deleted after the contents that were inserted ahead
		// of it. Returning T keeps the concrete type for the caller.
		template <class T> T *place(T *w, int x = 100, int y = 100) {
			owned.push_back(w);
			w->setPosition(x, y);
			gui->addChild(w, GUI_ALIGN_OVERLAP);
			return w;
		}
		// an empty box of a fixed size as content
		WidgetVBox *content(Widget *parent, int w, int h, int flags = 0) {
			WidgetVBox *b = new WidgetVBox(gui, 0, 0);
			// Inserted at the front so that the box is deleted before the parent it is about to
			// join.
			owned.insert(owned.begin(), b);
			b->setWidth(w);
			b->setHeight(h);
			parent->addChild(b, flags);
			return b;
		}
		// A quarter of the window texture's width is one frame border; the tests derive their
		// expected positions from it instead of fixing a number for one texture.
		int border() {
			return gui->getTexture(Gui::TEXTURE_WINDOW)->getWidth() / 4;
		}
		// press at (x, y), move to (x + dx, y + dy) in steps, release
		void drag(int x, int y, int dx, int dy) {
			// The pointer arrives with no button down, so the next frame counts as a fresh press
			// at that spot. The last frame releases where the move ended.
			frame(x, y, 0);
			frame(x, y, APP_BUTTON_LEFT);
			frame(x + dx / 2, y + dy / 2, APP_BUTTON_LEFT);
			frame(x + dx, y + dy, APP_BUTTON_LEFT);
			frame(x + dx, y + dy, 0);
		}
		std::vector<Widget*> owned;
};

TEST_F(WindowTest, FrameStripStaysInsideTheArea) {
	WidgetWindow *w = place(new WidgetWindow(gui, "win"));
	content(w, 200, 100);
	settle();
	int bw = border();
	ASSERT_GT(bw, 0);
	// In the 640 by 480 area, a window pushed right or down stops with its left or top edge one
	// border short of the far side. Pushed left or up, x + width comes to bw, so one border still
	// shows. A position already inside is left alone.
	struct Case { int x, y, ex, ey; } cases[] = {
		{ 5000, 5000, 640 - bw, 480 - bw },
		{ -5000, -5000, bw - w->getWidth(), bw - w->getHeight() },
		{ 100, 100, 100, 100 },
	};
	for(const Case &c : cases) {
		w->setPosition(c.x, c.y);
		settle();
		EXPECT_EQ(w->getPositionX(), c.ex) << c.x;
		EXPECT_EQ(w->getPositionY(), c.ey) << c.y;
	}
}

/* A sizeable window pushed off the area, to either corner, keeps a strip
 * wider than its resize bands: a drag by the middle of that strip moves the
 * window back instead of resizing it. The strip used to be the frame's
 * border alone, nearly all of it in the bands.
 */
TEST_F(WindowTest, SizeableWindowOffTheAreaDragsBack) {
	struct Case { int x, y; } cases[] = { { -5000, -5000 }, { 5000, 5000 }, { -5000, 5000 } };
	for(const Case &c : cases) {
		WidgetWindow *w = place(new WidgetWindow(gui, "win"));
		content(w, 200, 100);
		w->setSizeable(1);
		settle();
		// The size is taken before the push, so a drag that resized the window by mistake shows up
		// against it.
		int width = w->getWidth(), height = w->getHeight();
		w->setPosition(c.x, c.y);
		settle();
		// the part still inside, and its middle
		int x0 = std::max(w->getPositionX(), 0), x1 = std::min(w->getPositionX() + width, 640);
		int y0 = std::max(w->getPositionY(), 0), y1 = std::min(w->getPositionY() + height, 480);
		EXPECT_GT(x1 - x0, 2 * 6) << c.x;
		EXPECT_GT(y1 - y0, 2 * 6) << c.y;
		int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
		// The drag always heads back into the area, so the clamp at the edges cannot shorten the
		// move and the full dx and dy are expected.
		int dx = (c.x < 0) ? 150 : -150, dy = (c.y < 0) ? 120 : -120;
		int px = w->getPositionX(), py = w->getPositionY();
		drag(x, y, dx, dy);
		EXPECT_EQ(w->getWidth(), width) << c.x << " " << c.y;
		EXPECT_EQ(w->getHeight(), height) << c.x << " " << c.y;
		EXPECT_EQ(w->getPositionX(), px + dx) << c.x << " " << c.y;
		EXPECT_EQ(w->getPositionY(), py + dy) << c.x << " " << c.y;
		// Off the Gui, this window cannot take the mouse from the next case's window; it stays in
		// the list and is deleted in TearDown.
		gui->removeChild(w);
	}
}

TEST_F(WindowTest, DragMovesAndSnaps) {
	// From x = 100, a move of -91 ends at 9: kept without snap, pulled to 0 with distance 10. A
	// move of -90 ends at 10, which is no longer under the distance, so it stays. Vertically 100 +
	// 40 = 140 is out of reach of any snap here.
	struct Case { int snap, dx, ex; } cases[] = {
		{ 0, -91, 9 },
		{ 10, -91, 0 },
		{ 10, -90, 10 },
		{ 10, 0, 100 },
	};
	for(const Case &c : cases) {
		WidgetWindow *w = place(new WidgetWindow(gui, "win"));
		content(w, 200, 100);
		w->setSnapDistance(c.snap);
		settle();
		drag(150, 150, c.dx, 40);
		EXPECT_EQ(w->getPositionX(), c.ex) << c.snap << " " << c.dx;
		EXPECT_EQ(w->getPositionY(), 140) << c.snap << " " << c.dx;
		gui->removeChild(w);
	}
}

TEST_F(WindowTest, LeftEdgeResizeKeepsTheRightEdge) {
	WidgetWindow *w = place(new WidgetWindow(gui, "win"));
	content(w, 100, 50);
	w->setSizeable(1);
	w->setWidth(300);
	settle();
	// The right edge is the fixed point of a left edge resize: position and width must change by
	// opposite amounts.
	int right = w->getPositionX() + w->getWidth();
	ASSERT_EQ(w->getWidth(), 300);
	// far past the content minimum: only the slack is taken
	drag(102, 150, 400, 0);
	EXPECT_EQ(w->getPositionX() + w->getWidth(), right);
	EXPECT_LT(w->getWidth(), 300);
	// the right edge grows the window
	int left = w->getPositionX();
	int width = w->getWidth();
	// Grabs two pixels inside the right edge, at its place after the first resize.
	drag(left + width - 2, 150, 30, 0);
	EXPECT_EQ(w->getPositionX(), left);
	EXPECT_EQ(w->getWidth(), width + 30);
}

TEST_F(WindowTest, SizeableTakesTheRequestedWidth) {
	// Half the texture is two borders, left and right together, so the content of a 300 wide
	// window gets 300 - half.
	int half = gui->getTexture(Gui::TEXTURE_WINDOW)->getWidth() / 2;
	for(int sizeable : { 1, 0 }) {
		WidgetWindow *w = place(new WidgetWindow(gui, nullptr));
		WidgetVBox *inner = content(w, 10, 10, GUI_ALIGN_EXPAND);
		w->setSizeable(sizeable);
		w->setWidth(300);
		w->arrange();
		EXPECT_EQ(w->getWidth(), 300) << sizeable;
		// the content fills the inner width only when the window took it
		EXPECT_EQ(inner->getWidth(), sizeable ? 300 - half : 10) << sizeable;
		gui->removeChild(w);
	}
}

TEST_F(WindowTest, DoubleClickFolds) {
	WidgetWindow *w = place(new WidgetWindow(gui, "win"));
	content(w, 200, 100);
	w->setTitleable(1);
	// Reading callsText() also empties the record, which is why the second fold below expects a
	// single call again and not two.
	watch(w, "win", { GUI_DOUBLE_CLICKED });
	settle();
	int open = w->getHeight();
	frame(150, 150, APP_BUTTON_LEFT);
	frame(150, 150, 0);
	frame(150, 150, APP_BUTTON_LEFT | APP_BUTTON_DCLICK);
	frame(150, 150, 0);
	EXPECT_EQ(w->isCollapsed(), 1);
	EXPECT_EQ(callsText(), "win DOUBLE_CLICKED;");
	settle();
	int folded = w->getHeight();
	EXPECT_LT(folded, open - 90);
	// Folded, the window has lost over 90 pixels of height, so the second double click lands just
	// 5 pixels below its top at y = 100.
	frame(150, 105, APP_BUTTON_LEFT);
	frame(150, 105, 0);
	frame(150, 105, APP_BUTTON_LEFT | APP_BUTTON_DCLICK);
	frame(150, 105, 0);
	EXPECT_EQ(w->isCollapsed(), 0);
	EXPECT_EQ(callsText(), "win DOUBLE_CLICKED;");
	settle();
	EXPECT_EQ(w->getHeight(), open);
}

TEST_F(WindowTest, FloatingWindowInvertsItsProjection) {
	WidgetWindow *w = place(new WidgetWindow(gui, "win"), 400, 300);
	content(w, 150, 100);
	w->setFloatable(1);
	Gui::setFocus(nullptr);
	for(int i = 0; i < 5; i++) settle();
	ASSERT_NEAR(w->getFloatAmount(), 0.5f, 1e-6f);
	const mat4 &m = w->getTransform();
	// a screen point inside the projected window maps back onto a window
	// point that projects within a pixel of it
	auto screen = [&](float x, float y, float &sx, float &sy) {
		// Window points lie in the plane z = 0; the division by w turns the projected point into
		// screen pixels.
		vec4 v = m * vec4(x, y, 0.0f, 1.0f);
		sx = v.x / v.w;
		sy = v.y / v.w;
	};
	int pts[][2] = { { 20, 20 }, { 120, 30 }, { 75, 50 }, { 30, 90 }, { 140, 95 } };
	for(auto &p : pts) {
		float sx, sy;
		screen((float)p[0], (float)p[1], sx, sy);
		int x, y;
		// transform_mouse takes and gives whole pixels, so the result is projected again and
		// compared on the screen, with one pixel of tolerance, and not with the original point.
		w->transform_mouse((int)lroundf(sx), (int)lroundf(sy), x, y);
		float bx, by;
		screen((float)x, (float)y, bx, by);
		EXPECT_NEAR(bx, sx, 1.0f) << p[0] << " " << p[1];
		EXPECT_NEAR(by, sy, 1.0f) << p[0] << " " << p[1];
	}
	// the tilted content takes no mouse
	WidgetButton *b = new WidgetButton(gui, "b");
	owned.insert(owned.begin(), b);
	w->addChild(b);
	settle();
	// This point lies inside the window's flat rectangle, yet the button must see a mouse position
	// far off, so it cannot be hovered or pressed.
	frame(w->getPositionX() + 30, w->getPositionY() + 40, 0);
	EXPECT_LT(b->getMouseX(), -100000);
}

TEST_F(WindowTest, FloatingInAnEmptyAreaStaysFlat) {
	WidgetWindow *w = new WidgetWindow(gui, "win");
	// Owned but never added to the Gui: the test calls arrange, update and render itself, to
	// control the area size passed in.
	owned.push_back(w);
	content(w, 50, 50);
	w->setFloatable(1);
	w->arrange();
	w->update(10.0f);
	ASSERT_GT(w->getFloatAmount(), 0.4f);
	for(int i = 0; i < 3; i++) {
		// With an area of zero size there is nothing to project onto; the matrix must stay finite
		// and unscaled, and the mouse must map to itself.
		w->render(0, 0, 0, 0);
		w->update(10.0f);
	}
	const float *m = w->getTransform().get();
	for(int i = 0; i < 16; i++) EXPECT_TRUE(isfinite(m[i])) << i;
	EXPECT_FLOAT_EQ(m[0], 1.0f);
	EXPECT_FLOAT_EQ(m[5], 1.0f);
	int x, y;
	w->transform_mouse(10, 20, x, y);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 20);
}

/*
 */
class DialogTest : public WindowTest {
	protected:
		WidgetDialog *open(WidgetDialog *d) {
			place(d);
			settle();
			// Permanent focus is set once the dialog has been through its first frames; a test
			// that picks its own focus has to remove it again.
			d->setPermanentFocus();
			settle();
			return d;
		}
		void key(int k) {
			// The key counts as held only during the press; the frames that follow see it released
			// and run the callbacks it queued.
			app->keys.insert(k);
			gui->keyPress(k);
			app->keys.erase(k);
			settle();
		}
};

TEST_F(DialogTest, DoneOnceAndOutcomes) {
	WidgetDialog *d = open(new WidgetDialog(gui, "question"));
	watch(d, "dialog", { GUI_CLICKED });
	EXPECT_EQ(d->isDone(), 0);
	EXPECT_EQ(d->isOkClicked() + d->isCancelClicked(), 0);
	d->getOkButton()->runCallback(GUI_CLICKED);
	settle();
	EXPECT_EQ(callsText(), "dialog CLICKED;");
	// isDone() reports an outcome once and resets, while isOkClicked() and isCancelClicked() keep
	// the last outcome until another button is clicked.
	EXPECT_EQ(d->isDone(), 1);
	EXPECT_EQ(d->isDone(), 0);
	EXPECT_EQ(d->isOkClicked(), 1);
	// Ok then Cancel before the poll keeps the last
	d->getOkButton()->runCallback(GUI_CLICKED);
	settle();
	d->getCancelButton()->runCallback(GUI_CLICKED);
	settle();
	EXPECT_EQ(d->isDone(), 1);
	EXPECT_EQ(d->isCancelClicked(), 1);
	EXPECT_EQ(d->isOkClicked(), 0);
	EXPECT_EQ(d->isDone(), 0);
	EXPECT_EQ(d->isCancelClicked(), 1);
	// children go above the buttons, the window keeps its two
	WidgetLabel *l = new WidgetLabel(gui, "x");
	owned.insert(owned.begin(), l);
	d->addChild(l);
	// The label goes into a box inside the dialog, so the direct child count stays at 2 while
	// isChild() finds it deeper down.
	EXPECT_EQ(d->getNumChilds(), 2);
	EXPECT_TRUE(d->isChild(l));
}

TEST_F(DialogTest, Keys) {
	// The result is 1 for Ok, -1 for Cancel and 0 for a dialog still open. Return means Ok even
	// with Cancel focused, whereas space presses the focused button. Inside the edit line Return
	// does not close the dialog but Escape still cancels; with the focus outside, neither key
	// reaches it.
	struct Case { const char *name; int key; int focus; int claim; int outside; int result; } cases[] = {
		// focus: 0 the dialog's Ok, 1 Cancel, 2 an edit line inside
		{ "return on cancel", APP_KEY_RETURN, 1, 0, 0, 1 },
		{ "space on cancel", ' ', 1, 0, 0, -1 },
		{ "space on ok", ' ', 0, 0, 0, 1 },
		{ "escape", APP_KEY_ESC, 0, 0, 0, -1 },
		{ "return claimed", APP_KEY_RETURN, 2, 1, 0, 0 },
		{ "escape claimed", APP_KEY_ESC, 2, 1, 0, -1 },
		{ "return outside", APP_KEY_RETURN, 0, 0, 1, 0 },
		{ "escape outside", APP_KEY_ESC, 0, 0, 1, 0 },
	};
	for(const Case &c : cases) {
		WidgetDialog *d = open(new WidgetDialog(gui, "keys"));
		WidgetEditLine *edit = new WidgetEditLine(gui, "text");
		owned.insert(owned.begin(), edit);
		d->addChild(edit);
		WidgetButton *other = place(new WidgetButton(gui, "other"), 0, 0);
		settle();
		// open() pinned the focus to the dialog; it is released so that each case can put it where
		// it needs.
		Gui::removePermanentFocus(d);
		if(c.outside) other->setFocus();
		else if(c.focus == 0) d->getOkButton()->setFocus();
		else if(c.focus == 1) d->getCancelButton()->setFocus();
		else edit->setFocus();
		key(c.key);
		// Read once into a variable, because a second call would return 0.
		int done = d->isDone();
		EXPECT_EQ(done ? (d->isOkClicked() ? 1 : -1) : 0, c.result) << c.name;
		gui->removeChild(d);
		gui->removeChild(other);
		Gui::setFocus(nullptr);
	}
}

TEST_F(DialogTest, MessageDialog) {
	// Without a title the caption falls back to a default and the message stays empty; a given
	// title serves as both. A null message text reads back as an empty string, not as null.
	WidgetDialogMessage *untitled = new WidgetDialogMessage(gui, nullptr);
	owned.push_back(untitled);
	EXPECT_STREQ(untitled->getText(), "Message Dialog");
	EXPECT_STREQ(untitled->getMessageText(), "");
	WidgetDialogMessage *m = new WidgetDialogMessage(gui, "Notice");
	owned.push_back(m);
	EXPECT_STREQ(m->getText(), "Notice");
	EXPECT_STREQ(m->getMessageText(), "Notice");
	m->setMessageText(nullptr);
	EXPECT_STREQ(m->getMessageText(), "");
	EXPECT_STREQ(m->getOkText(), "Ok");
	EXPECT_STREQ(m->getCancelText(), "Cancel");
	EXPECT_EQ(m->getType(), WIDGET_DIALOG);
	EXPECT_STREQ(m->getOkButton()->getTexture(), (std::string(gui->getResourceName()) + "dialog_ok.png").c_str());
}

} // namespace
