// The GUI frame: shared focus and activity, keys and the hook, the modal
// stack, deferred callbacks, the tooltip and the cursor.

#include "common/LogCapture.h"
#include "render/Texture.h"
#include "gui/widgets/WidgetSprite.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

class GuiFrameTest : public GuiTest {
	protected:
		void TearDown() override {
			Gui::setFocus(nullptr);
			Gui::setMouseGrab(0);
			GuiTest::TearDown();
		}
};

TEST_F(GuiFrameTest, FocusAndActivityAcrossTwoGuis) {
	TestGui screen, world;
	ProbeWidget *a = new ProbeWidget(&screen);
	ProbeWidget *b = new ProbeWidget(&world);
	screen.addChild(a);
	world.addChild(b);
	
	EXPECT_EQ(screen.getActivity(), 0);
	a->setFocus();
	EXPECT_EQ(Gui::getFocus(), a);
	EXPECT_EQ(screen.getActivity(), 1);
	EXPECT_EQ(world.getActivity(), 1);
	EXPECT_EQ(world.getKeyActivity('a'), 1);
	EXPECT_EQ(world.getKeyActivity('b'), 0);
	b->setFocus();
	EXPECT_EQ(Gui::getFocus(), b);
	EXPECT_EQ(screen.getActivity(), 1);
	
	// a press on empty space: the root takes focus and grab, which is no activity
	Gui::setFocus(nullptr);
	logOf([&] { screen.render(5, 5, APP_BUTTON_LEFT, 0); });
	EXPECT_EQ(Gui::getFocus(), (Widget*)screen.getRoot());
	EXPECT_EQ(Gui::getMouseGrab(), 1);
	EXPECT_EQ(screen.getActivity(), 0);
	EXPECT_EQ(world.getActivity(), 0);
	logOf([&] { screen.render(5, 5, 0, 0); });
	EXPECT_EQ(Gui::getFocus(), nullptr);
	EXPECT_EQ(Gui::getMouseGrab(), 0);
	
	// a widget that takes the press keeps it
	a->take_focus = true;
	logOf([&] { screen.render(5, 5, APP_BUTTON_LEFT, 0); });
	EXPECT_EQ(Gui::getFocus(), a);
	EXPECT_EQ(screen.getActivity(), 1);
	
	// a dying widget leaves the focus and the grab
	delete a;
	EXPECT_EQ(Gui::getFocus(), nullptr);
	EXPECT_EQ(Gui::getMouseGrab(), 0);
	EXPECT_EQ(screen.getNumChilds(), 0);
	delete b;
}

TEST_F(GuiFrameTest, MouseStateOfTheFrame) {
	TestGui gui;
	logOf([&] { gui.render(10, 20, 0, 0); });
	logOf([&] { gui.render(13, 16, 0, 0); });
	EXPECT_EQ(gui.getMouseX(), 13);
	EXPECT_EQ(gui.getMouseY(), 16);
	EXPECT_EQ(gui.getMouseDX(), 3);
	EXPECT_EQ(gui.getMouseDY(), -4);
	gui.update(0.25f);
	gui.update(0.5f);
	EXPECT_FLOAT_EQ(gui.getTime(), 0.75f);
}

static std::vector<std::string> *hook_log = nullptr;
static int hook(unsigned int key) {
	hook_log->push_back("hook:" + std::to_string(key));
	return key == 'x';
}

TEST_F(GuiFrameTest, KeysAndTheHook) {
	std::vector<std::string> log;
	hook_log = &log;
	TestGui first, second;
	first.addChild(new ProbeWidget(&first, &log, "first"));
	second.addChild(new ProbeWidget(&second, &log, "second"));
	
	// without a hook every GUI's root gets the key, the calling one first
	second.keyPress('y');
	EXPECT_EQ(log, (std::vector<std::string>{ "second:121", "first:121" }));
	log.clear();
	
	second.setKeyPressFunc(hook);
	EXPECT_EQ(second.keyPress('x'), 1);
	EXPECT_EQ(log, (std::vector<std::string>{ "hook:120" }));
	log.clear();
	second.keyPress('y');
	EXPECT_EQ(log, (std::vector<std::string>{ "hook:121", "second:121", "first:121" }));
	log.clear();
	// the hook is the second GUI's own
	first.keyPress('x');
	EXPECT_EQ(log, (std::vector<std::string>{ "first:120", "second:120" }));
	second.setKeyPressFunc(nullptr);
	
	delete first.getChild(0);
	delete second.getChild(0);
}

TEST_F(GuiFrameTest, ModalStack) {
	TestGui screen;
	ProbeWidget *previous = new ProbeWidget(&screen, nullptr, "previous");
	ProbeWidget *modal = new ProbeWidget(&screen, nullptr, "modal");
	ProbeWidget *loose = new ProbeWidget(&screen, nullptr, "loose");
	screen.addChild(previous);
	screen.addChild(modal);
	
	Gui::setPreviousFocus(previous);
	Gui::setPermanentFocus(modal);
	Gui::setPermanentFocus(modal);
	// while the stack is not empty the previous focus stays
	Gui::setPreviousFocus(loose);
	EXPECT_EQ(Gui::getPreviousFocus(), previous);
	EXPECT_EQ(Gui::getPermanentFocus(), modal);
	EXPECT_EQ(screen.getActivity(), 1);
	
	// with nothing focused the next frame focuses the modal widget
	logOf([&] { screen.render(0, 0, 0, 0); });
	EXPECT_EQ(Gui::getFocus(), modal);
	
	// removing the last modal widget refocuses a previous focus a GUI holds
	Gui::removePermanentFocus(modal);
	EXPECT_EQ(Gui::getPermanentFocus(), nullptr);
	EXPECT_EQ(Gui::getFocus(), previous);
	
	// one that no live GUI holds is not refocused
	Gui::setFocus(nullptr);
	Gui::setPreviousFocus(loose);
	Gui::setPermanentFocus(modal);
	Gui::removePermanentFocus(modal);
	EXPECT_EQ(Gui::getFocus(), nullptr);
	// removing a widget that is not on the stack changes nothing
	Gui::removePermanentFocus(modal);
	
	// a dying modal widget leaves the stack
	Gui::setPermanentFocus(loose);
	Gui::setPermanentFocus(modal);
	delete modal;
	EXPECT_EQ(Gui::getPermanentFocus(), loose);
	delete loose;
	EXPECT_EQ(Gui::getPermanentFocus(), nullptr);
	EXPECT_EQ(Gui::getPreviousFocus(), nullptr);
	delete previous;
}

TEST_F(GuiFrameTest, DeferredCallbacks) {
	TestGui gui;
	std::vector<std::string> ran;
	ProbeWidget *a = new ProbeWidget(&gui, nullptr, "a");
	ProbeWidget *b = new ProbeWidget(&gui, nullptr, "b");
	gui.addChild(a);
	gui.addChild(b);
	
	// twice queued runs once; the same callback for two widgets runs twice
	a->setCallback(GUI_CLICKED, makeCallback([&](Widget *w) { ran.push_back("clicked:" + static_cast<ProbeWidget*>(w)->name); }));
	a->run_callback(GUI_CLICKED, a);
	a->run_callback(GUI_CLICKED, a);
	a->run_callback(GUI_CLICKED, b);
	EXPECT_TRUE(ran.empty());
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_EQ(ran, (std::vector<std::string>{ "clicked:a", "clicked:b" }));
	ran.clear();
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_TRUE(ran.empty());
	
	// a pair queued by a running callback runs in the same frame
	b->setCallback(GUI_CHANGED, makeCallback([&](Widget *) { ran.push_back("changed:b"); }));
	a->setCallback(GUI_PRESSED, makeCallback([&](Widget *) { ran.push_back("pressed:a"); b->run_callback(GUI_CHANGED, b); }));
	a->run_callback(GUI_PRESSED, a);
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_EQ(ran, (std::vector<std::string>{ "pressed:a", "changed:b" }));
	ran.clear();
	
	// a widget deleted by a callback loses its later entries, the others run
	ProbeWidget *c = new ProbeWidget(&gui, nullptr, "c");
	c->setCallback(GUI_CLICKED, makeCallback([&](Widget *) { ran.push_back("clicked:c"); }));
	a->setCallback(GUI_ENTER, makeCallback([&](Widget *) { ran.push_back("enter:a"); delete c; c = nullptr; }));
	c->run_callback(GUI_CLICKED, c);
	a->run_callback(GUI_ENTER, a);
	c->run_callback(GUI_CLICKED, b);
	b->run_callback(GUI_CHANGED, b);
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_EQ(ran, (std::vector<std::string>{ "clicked:c", "enter:a", "changed:b" }));
	ran.clear();
	
	// a callback that deletes its own widget
	ProbeWidget *d = new ProbeWidget(&gui, nullptr, "d");
	d->setCallback(GUI_LEAVE, makeCallback([&](Widget *w) { ran.push_back("leave:d"); delete w; }));
	d->run_callback(GUI_LEAVE, d);
	b->run_callback(GUI_CHANGED, b);
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_EQ(ran, (std::vector<std::string>{ "leave:d", "changed:b" }));
	
	// a widget destroyed between frames takes its queued pairs along
	ran.clear();
	ProbeWidget *e = new ProbeWidget(&gui, nullptr, "e");
	e->setCallback(GUI_SHOW, makeCallback([&](Widget *) { ran.push_back("show:e"); }));
	e->run_callback(GUI_SHOW, e);
	a->run_callback(GUI_CLICKED, e);
	delete e;
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_TRUE(ran.empty());
	
	// and the pairs it queued for other widgets
	ProbeWidget *f = new ProbeWidget(&gui, nullptr, "f");
	f->setCallback(GUI_CLICKED, makeCallback([&](Widget *) { ran.push_back("clicked:f"); }));
	f->run_callback(GUI_CLICKED, b);
	f->run_callback(GUI_CLICKED, a);
	a->run_callback(GUI_CLICKED, a);
	delete f;
	logOf([&] { gui.render(0, 0, 0, 0); });
	EXPECT_EQ(ran, (std::vector<std::string>{ "clicked:a" }));
	delete a;
	delete b;
}

// the texture coordinates of the cursor quad of the last frame, -1 when none
static vec2 cursorCell(RecordingFfp *ffp, size_t before) {
	for(size_t i = ffp->batches.size(); i > before; i--) {
		const auto &b = ffp->batches[i - 1];
		if(!b.lines && b.vertex.size() == 4) return vec2(b.vertex[0].texcoord[0] * 4.0f, b.vertex[0].texcoord[1] * 4.0f);
	}
	return vec2(-1.0f, -1.0f);
}

TEST_F(GuiFrameTest, CursorShapesAndAge) {
	TestGui gui(sourceDir() + "/data/core/gui/");
	struct Frame {
		int set;			// shape set before the frame, -1 none
		int show;
		float column, row;	// drawn cell, -1 none
	};
	const Frame frames[] = {
		{ GUI_CURSOR_DND, 1, 2, 0 },
		{ -1, 1, 2, 0 },
		{ -1, 1, 0, 0 },
		{ GUI_CURSOR_NONE, 1, -1, -1 },
		{ -1, 1, 0, 0 },
		{ GUI_CURSOR_NWSE, 1, 3, 1 },
		{ GUI_CURSOR_SCALE, 1, 2, 2 },
		{ 77, 1, 0, 0 },
	};
	for(size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); i++) {
		SCOPED_TRACE(i);
		const Frame &f = frames[i];
		if(f.set >= 0) gui.setMouseCursor(f.set);
		size_t before = ffp->batches.size();
		gui.render(100, 100, 0, f.show);
		vec2 cell = cursorCell(ffp, before);
		EXPECT_FLOAT_EQ(cell.x, f.column);
		EXPECT_FLOAT_EQ(cell.y, f.row);
	}
	
	// the quad is one cell centred on the mouse
	const auto &b = ffp->batches.back();
	int w = gui.getTexture(0)->getWidth();
	EXPECT_FLOAT_EQ(b.vertex[0].xyz[0], 100.0f - w / 8);
	EXPECT_FLOAT_EQ(b.vertex[2].xyz[0], 100.0f + w / 8);
	
	// without show nothing is drawn and the age stays
	gui.setMouseCursor(GUI_CURSOR_MOVE);
	gui.render(0, 0, 0, 1);
	int age = gui.getMouseCursorAge();
	size_t before = ffp->batches.size();
	gui.render(0, 0, 0, 0);
	gui.render(0, 0, 0, 0);
	EXPECT_EQ(cursorCell(ffp, before).x, -1.0f);
	EXPECT_EQ(gui.getMouseCursorAge(), age);
	EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_MOVE);
}

TEST_F(GuiFrameTest, MouseSpriteReplacesTheAtlas) {
	TestGui gui(sourceDir() + "/data/core/gui/");
	WidgetSprite *sprite = new WidgetSprite(&gui, (sourceDir() + "/data/core/gui/dialog_file_list.png").c_str());
	gui.setMouseSprite(sprite);
	int age = gui.getMouseCursorAge();
	size_t before = ffp->batches.size();
	gui.render(100, 100, 0, 1);
	ASSERT_EQ(ffp->batches.size(), before + 1);
	const auto &q = ffp->batches.back().vertex;
	ASSERT_EQ(q.size(), 4u);
	// centred on the mouse, 16 x 32; the sprite draws in its own frame
	const mat4 &m = ffp->batches.back().transform;
	vec3 a = m * vec3(q[0].xyz[0], q[0].xyz[1], 0.0f);
	vec3 b = m * vec3(q[2].xyz[0], q[2].xyz[1], 0.0f);
	EXPECT_FLOAT_EQ(a.x, 92.0f);
	EXPECT_FLOAT_EQ(a.y, 84.0f);
	EXPECT_FLOAT_EQ(b.x, 108.0f);
	EXPECT_FLOAT_EQ(b.y, 116.0f);
	EXPECT_EQ(gui.getMouseCursorAge(), age + 1);
	// a dying sprite is no longer drawn
	delete sprite;
	EXPECT_EQ(gui.getMouseSprite(), nullptr);
	gui.render(100, 100, 0, 1);
	EXPECT_FLOAT_EQ(ffp->batches.back().vertex[0].texcoord[0], 0.0f);
}

TEST_F(GuiFrameTest, TooltipDrawnOnceAroundItsText) {
	TestGui gui(sourceDir() + "/data/core/gui/");
	FixedFont *font = static_cast<FixedFont*>(gui.getFont());
	ASSERT_NE(font, nullptr);
	gui.set_tooltip(50, 60, "tip");
	font->setOutline(1);
	gui.render(0, 0, 0, 0);
	EXPECT_EQ(font->outline, 0);
	ASSERT_EQ(font->draws.size(), 1u);
	EXPECT_EQ(font->draws[0].text, L"tip");
	int bw = gui.getTexture(3)->getWidth() / 2;
	EXPECT_EQ(font->draws[0].x, bw);
	// the box is nine quads of the tooltip size around the text
	const auto &box = ffp->batches.back();
	EXPECT_EQ(box.vertex.size(), 36u);
	// the text's top-left corner lands on the tooltip position
	ASSERT_GE(ffp->transforms.size(), 2u);
	vec4 origin = ffp->transforms[ffp->transforms.size() - 2] * vec4((float)bw, (float)bw, 0.0f, 1.0f);
	EXPECT_FLOAT_EQ(origin.x, 50.0f);
	font->draws.clear();
	gui.render(0, 0, 0, 0);
	EXPECT_TRUE(font->draws.empty());
}

TEST_F(GuiFrameTest, RootChildrenForwarded) {
	TestGui gui;
	ProbeWidget *a = new ProbeWidget(&gui);
	ProbeWidget *b = new ProbeWidget(&gui);
	ProbeWidget *c = new ProbeWidget(&gui);
	gui.addChild(a, GUI_ALIGN_LEFT);
	gui.addChild(b);
	EXPECT_EQ(gui.getNumChilds(), 2);
	EXPECT_EQ(gui.getChild(0), a);
	EXPECT_EQ(a->getFlags(), GUI_ALIGN_LEFT);
	EXPECT_EQ(a->getParent(), (Widget*)gui.getRoot());
	gui.replaceChild(b, c, GUI_ALIGN_OVERLAP);
	EXPECT_EQ(gui.getChild(1), c);
	EXPECT_EQ(b->getParent(), nullptr);
	EXPECT_TRUE(gui.isChild(c));
	EXPECT_FALSE(gui.isChild(b));
	EXPECT_TRUE(gui.is_child(b));
	gui.removeChild(a);
	EXPECT_EQ(gui.getNumChilds(), 1);
	EXPECT_EQ(gui.getChild(5), nullptr);
	delete a;
	delete b;
	delete c;
	EXPECT_EQ(gui.getNumChilds(), 0);
}

} // namespace
