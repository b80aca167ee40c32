// Pictures of the OpenGL GUI on Mesa under a private X server, compared with
// committed references: a page of text, nested stencil clips, the splash at
// three progresses and the loading screen, the profiler with fixed figures
// and charts, the cursor, and text drawn again after a lost context.
//
// References live in tests/render/opengl/references/gui_*.png. After a
// change of the driver (never to widen the tolerance) they are made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLGuiScreenshotTest'
// A picture passes when no more than 0.1 % of its pixels differ from the
// reference by more than 2 in any channel.

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>

#include "common/LogCapture.h"
#include "engine/App.h"
#include "gui/fonts/Font.h"
#include "gui/Profiler.h"
#include "gui/Splash.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetEditText.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "image/Image.h"
#include "render/Ffp.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLTestUtil.h"

using namespace gl_test;
using test_common::logOf;

namespace {

enum {
	GL_GUI_SCREENSHOT_WIDTH = 320,
	GL_GUI_SCREENSHOT_HEIGHT = 240,
	// a channel may differ this much
	GL_GUI_SCREENSHOT_CHANNEL_TOLERANCE = 2,
};
// pixels beyond the channel tolerance, per thousand
const double GL_GUI_SCREENSHOT_PIXEL_TOLERANCE = 0.001;

std::string glGuiScreenshotSourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }
std::string glGuiScreenshotGuiDir() { return glGuiScreenshotSourcePath("data/core/gui/"); }
std::string glGuiScreenshotReferencePath(const std::string &name) { return glGuiScreenshotSourcePath("tests/render/opengl/references/" + name); }

// the back buffer, top row first
void glGuiScreenshotReadFrame(Image &image) {
	ASSERT_TRUE(image.create2D(GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT,IMAGE_FORMAT_RGB8,1,1));
	dlglPixelStorei(GL_PACK_ALIGNMENT,1);
	dlglReadPixels(0,0,GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT,GL_RGB,GL_UNSIGNED_BYTE,image.getPixels());
	ASSERT_TRUE(image.flip());
}

// the share of pixels beyond the channel tolerance, and the largest difference
struct GLGuiScreenshotDifference { double share; int largest; };

GLGuiScreenshotDifference compare(const Image &a,const Image &b) {
	GLGuiScreenshotDifference d = { 1.0, 255 };
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat()) return d;
	const unsigned char *p = a.getPixels();
	const unsigned char *q = b.getPixels();
	int n = a.getWidth() * a.getHeight();
	int over = 0;
	d.largest = 0;
	for(int i = 0; i < n; i++) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)p[i * 3 + c] - (int)q[i * 3 + c]));
		if(worst > GL_GUI_SCREENSHOT_CHANNEL_TOLERANCE) over++;
		d.largest = std::max(d.largest,worst);
	}
	d.share = (double)over / n;
	return d;
}

// compares the frame with its reference, or writes the reference when asked
void glGuiScreenshotExpectReference(const Image &frame,const std::string &name) {
	std::string path = glGuiScreenshotReferencePath(name);
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update,"1") == 0) {
		ASSERT_TRUE(frame.save(path.c_str())) << path;
		return;
	}
	Image reference;
	ASSERT_TRUE(reference.load(path.c_str())) << path;
	if(reference.getFormat() != IMAGE_FORMAT_RGB8) { ASSERT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8)); }
	GLGuiScreenshotDifference d = compare(frame,reference);
	if(d.share > GL_GUI_SCREENSHOT_PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + name;
		frame.save(failed.c_str());
		ADD_FAILURE() << name << ": " << d.share * 100.0 << " % of the pixels differ by more than " << GL_GUI_SCREENSHOT_CHANNEL_TOLERANCE
			<< " (largest " << d.largest << "); the frame is in " << failed;
	}
	testing::Test::RecordProperty(name + "_largest_difference",d.largest);
}

void clearFrame(float r,float g,float b) {
	GLExt::setViewport(0,0,GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT);
	dlglClearColor(r,g,b,1.0f);
	dlglClearStencil(0);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// a 16 x 16 cell bitmap font made here: every printable cell a little
// pattern of its code, 8 pixels per cell
std::string makeCellFont(const std::string &path) {
	Image image;
	EXPECT_TRUE(image.create2D(128,128,IMAGE_FORMAT_R8));
	unsigned char *p = image.getPixels();
	memset(p,0,128 * 128);
	for(int code = 33; code < 128; code++) {
		int cx = (code % 16) * 8;
		int cy = (code / 16) * 8;
		int w = 3 + code % 3;
		for(int y = 1; y < 7; y++) {
			for(int x = 0; x < w; x++) {
				bool ink = (y == 1 || y == 6 || x == 0 || ((code >> (y % 5)) & 1 && x == w - 1));
				if(ink) p[(cy + y) * 128 + cx + x] = 255;
			}
		}
	}
	EXPECT_TRUE(image.save(path.c_str()));
	return path;
}

class GLGuiScreenshotTest : public GLContextTest {
	protected:
		void SetUp() override {
			GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			gui.reset(new GLGui(glGuiScreenshotGuiDir().c_str()));
		}
		void TearDown() override {
			gui.reset();
			GLContextTest::TearDown();
		}
		
		// one frame of GUI drawing between the font's bracket
		void frame(const std::function<void()> &draw,float r = 0.15f,float g = 0.2f,float b = 0.25f) {
			clearFrame(r,g,b);
			gui->enable(GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT);
			draw();
			gui->disable();
		}
		
		std::unique_ptr<GLGui> gui;
};

void drawTextPage(Gui *gui,Font *cells,int outline = 1) {
	Font *font = gui->getFont();
	font->setOutline(0);
	font->setColor(1.0f,1.0f,1.0f,1.0f);
	font->puts(4,4,13,"Plain text at 13 px: The quick brown fox");
	font->setOutline(outline);
	font->setColor(1.0f,0.8f,0.2f,1.0f);
	font->puts(4,22,16,"Outlined at 16 px: jumps over");
	font->setOutline(0);
	font->setColor(0.8f,0.8f,0.8f,1.0f);
	font->puts(4,44,13,"codes: \x1b[31mred \x1b[32mgreen \x1b[34mblue \x1b[33myellow\x1b[0m plain");
	font->puts(4,62,13,"tab\tstops\tline up\n1\t22\t333\nrow three");
	font->printf(4,112,16,"%s %d","printf",2026);
	font->setColor(0.5f,1.0f,1.0f,1.0f);
	font->puts(4,136,24,L"Wide \x00e9t\x00e9 24 px");
	cells->setOutline(0);
	cells->setColor(1.0f,0.6f,1.0f,1.0f);
	cells->puts(4,170,8,"Texture font 8 px: ABC xyz 0123");
	cells->setOutline(1);
	cells->puts(4,186,16,"at 16: HELLO 42");
}

TEST_F(GLGuiScreenshotTest, TextPage) {
	std::string cell_path = makeCellFont(std::string(VELMORA_TEST_BINARY_DIR) + "/gui_cell_font.png");
	std::unique_ptr<Font> cells(gui->create_font(cell_path.c_str()));
	Image image;
	frame([&]() { drawTextPage(gui.get(),cells.get()); });
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_text.png");
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	
	// after a lost context the same page is drawn again from the kept glyphs
	gui->destroy(1);
	cells->destroy();
	frame([&]() { drawTextPage(gui.get(),cells.get()); });
	Image again;
	glGuiScreenshotReadFrame(again);
	glGuiScreenshotExpectReference(again,"gui_text.png");
	
	// the tolerance is tight: one line without its shadow fails it
	frame([&]() { drawTextPage(gui.get(),cells.get(),0); });
	Image plain;
	glGuiScreenshotReadFrame(plain);
	Image reference;
	ASSERT_TRUE(reference.load(glGuiScreenshotReferencePath("gui_text.png").c_str()));
	ASSERT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8));
	EXPECT_GT(compare(plain,reference).share,GL_GUI_SCREENSHOT_PIXEL_TOLERANCE);
	remove(cell_path.c_str());
}

TEST_F(GLGuiScreenshotTest, NestedStencilClips) {
	Image image;
	vec4 white(1.0f,1.0f,1.0f,1.0f);
	vec4 red(0.9f,0.2f,0.2f,1.0f);
	vec4 green(0.2f,0.9f,0.3f,1.0f);
	vec4 blue(0.2f,0.4f,1.0f,0.8f);
	auto quad = [&](float x0,float y0,float x1,float y1,const vec4 &c) {
		gui->render_quad_begin(nullptr);
		gui->render_quad(x0,y0,0.0f,0.0f,c,c,x1,y1,1.0f,1.0f,c,c);
		gui->render_quad_end();
	};
	frame([&]() {
		gui->render(0,0,0,0);
		// outer region: a wide band
		gui->stencil_begin();
		gui->stencil_ref_incr_begin();
		quad(20,40,300,200,white);
		gui->stencil_ref_end();
		quad(0,0,GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT,red);
		// inner region: a square across the band's edge, clipped by it
		gui->stencil_begin();
		gui->stencil_ref_incr_begin();
		quad(200,10,310,120,white);
		gui->stencil_ref_end();
		quad(0,0,GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT,green);
		// a stripe taken back out of the inner region
		gui->stencil_ref_decr_begin();
		quad(240,0,260,GL_GUI_SCREENSHOT_HEIGHT,white);
		gui->stencil_ref_end();
		quad(0,0,GL_GUI_SCREENSHOT_WIDTH,GL_GUI_SCREENSHOT_HEIGHT,blue);
		gui->stencil_end();
		// back in the outer region only
		quad(0,150,GL_GUI_SCREENSHOT_WIDTH,170,white);
		gui->stencil_end();
		// no region: everywhere
		quad(0,220,GL_GUI_SCREENSHOT_WIDTH,230,green);
	});
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_stencil.png");
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* The splash draws its own frames; each is read back before the swap.
 */
static Image *splash_frame = nullptr;
static void read_splash_frame() { if(splash_frame) glGuiScreenshotReadFrame(*splash_frame); }

TEST_F(GLGuiScreenshotTest, SplashAndLoadingScreens) {
	Splash::setFrameFunctions([]() { clearFrame(0.0f,0.0f,0.0f); },read_splash_frame);
	{
		Splash splash(gui.get());
		splash.setSplash(glGuiScreenshotReferencePath("splash_test.png").c_str(),32);
		splash.setEnabled(1);
		for(int progress : { 0, 50, 100 }) {
			Image image;
			splash_frame = &image;
			splash.renderSplash(progress);
			splash_frame = nullptr;
			glGuiScreenshotExpectReference(image,"gui_splash_" + std::to_string(progress) + ".png");
		}
		splash.setEnabled(0);
		// without an image: the loading screen
		splash.setEnabled(1);
		Image image;
		splash_frame = &image;
		splash.renderWorld(50);
		splash_frame = nullptr;
		glGuiScreenshotExpectReference(image,"gui_loading_50.png");
		splash.setEnabled(0);
	}
	Splash::setFrameFunctions(nullptr,nullptr);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

static long long profiler_time = 0;
static long long profiler_clock() { return profiler_time; }

TEST_F(GLGuiScreenshotTest, ProfilerWithFixedFigures) {
	WidgetProfiler::setTimeFunction(profiler_clock);
	const float yellow[4] = { 1.0f, 1.0f, 0.0f, 1.0f };
	const float green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
	const float red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
	const float blue[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
	Image image;
	{
		Profiler profiler(gui.get(),(glGuiScreenshotGuiDir() + "font.ttf").c_str(),13);
		profiler.setEnabled(1);
		profiler.setCharts(1);
		// 40 frames of figures that follow a pattern
		for(int f = 0; f < 40; f++) {
			profiler_time = 0;
			profiler.begin("Total: ",yellow);
			profiler.begin("Update: ",green);
			profiler_time += 20000 + (f % 8) * 5000;
			profiler.end();
			profiler.begin("Render: ",red);
			profiler_time += 60000 + (f % 5) * 20000;
			profiler.end();
			profiler_time += 10000;
			profiler.end();
			profiler.setValue("Present: ","ms",10.0f + (f % 10),50.0f,blue);
			profiler.setValue("Allocations: ",nullptr,100 + f,0);
			profiler.setValue("System: ","Mb",12.5f,0.0f);
			frame([&]() { gui->render(0,0,0,0); },0.0f,0.0f,0.0f);
		}
		glGuiScreenshotReadFrame(image);
		profiler.setEnabled(0);
	}
	WidgetProfiler::setTimeFunction(nullptr);
	glGuiScreenshotExpectReference(image,"gui_profiler.png");
}

TEST_F(GLGuiScreenshotTest, CursorAtTheMouse) {
	Image image;
	// the GUI draws its cursor when the window's own is hidden
	frame([&]() { gui->render(100,80,0,1); });
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_cursor.png");
	// another cell of the atlas at another place
	frame([&]() {
		gui->setMouseCursor(GUI_CURSOR_MOVE);
		gui->render(250,180,0,1);
	});
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_cursor_move.png");
}

/* Widgets on the OpenGL GUI, driven by scripted mouse frames: an open
 * combo, a list, a tree; a menu with its sub-menu open, an editor with
 * coloured tokens, an edit line clipped to its field.
 */
class GLWidgetPictureTest : public GLGuiScreenshotTest {
	protected:
		void step(int x,int y,int buttons = 0,float ifps = 0.05f) {
			frame([&]() {
				gui->update(ifps);
				gui->render(x,y,buttons,0);
			});
		}
		void click(int x,int y) {
			step(x,y,APP_BUTTON_LEFT);
			step(x,y,APP_BUTTON_LEFT);
			step(x,y,0);
		}
		void settle(int x,int y) {
			for(int i = 0; i < 40; i++) step(x,y);
		}
};

TEST_F(GLWidgetPictureTest, ComboListAndTree) {
	WidgetListBox *list = new WidgetListBox(gui.get());
	for(const char *item : { "first row", "second row", "third row", "fourth row", "fifth row" }) list->addItem(item);
	list->setCurrentItem(2);
	gui->addChild(list,GUI_ALIGN_OVERLAP);
	list->setPosition(10,120);
	WidgetTreeBox *tree = new WidgetTreeBox(gui.get());
	int root = tree->addItem("root");
	int child = tree->addItem("child");
	int leaf = tree->addItem("leaf");
	int other = tree->addItem("other");
	tree->addItemChild(root,child);
	tree->addItemChild(child,leaf);
	tree->addItemChild(root,other);
	tree->setCurrentItem(leaf);
	gui->addChild(tree,GUI_ALIGN_OVERLAP);
	tree->setPosition(170,120);
	WidgetComboBox *combo = new WidgetComboBox(gui.get());
	for(const char *item : { "alpha", "beta", "gamma" }) combo->addItem(item);
	combo->setCurrentItem(1);
	gui->addChild(combo,GUI_ALIGN_OVERLAP);
	combo->setPosition(10,10);
	settle(-1,-1);
	click(15,15);
	settle(300,230);
	EXPECT_TRUE(combo->isOpened());
	Image image;
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_widgets_lists.png");
	for(Widget *w : std::vector<Widget*>{ combo, tree, list }) {
		gui->removeChild(w);
		delete w;
	}
}

TEST_F(GLWidgetPictureTest, MenuEditorAndClippedLine) {
	WidgetEditText *text = new WidgetEditText(gui.get(),"if(x) return 1;\nifx = 2; // while\nelse { y = 3; }");
	text->setTokensColor("if else return",vec4(1.0f,0.3f,0.3f,1.0f));
	text->setTokenColor("while",vec4(0.3f,1.0f,0.3f,1.0f));
	text->setCursor(0,0);
	gui->addChild(text,GUI_ALIGN_OVERLAP);
	text->setPosition(10,150);
	WidgetEditLine *line = new WidgetEditLine(gui.get(),"a line much longer than its field");
	line->setWidth(90);
	gui->addChild(line,GUI_ALIGN_OVERLAP);
	line->setPosition(220,150);
	WidgetMenuBox *sub = new WidgetMenuBox(gui.get());
	sub->addItem("sub one");
	sub->addItem("sub two");
	WidgetMenuBox *menu = new WidgetMenuBox(gui.get());
	menu->addItem("open");
	menu->addItem("more");
	menu->addItem("close");
	menu->setItemSeparator(1,1);
	menu->setItemMenu(1,sub);
	gui->addChild(menu,GUI_ALIGN_OVERLAP);
	menu->setPosition(10,10);
	menu->setFocus();
	settle(-1,-1);
	// resting on the entry with the sub-menu opens it
	settle(30,10 + 14 + 8);
	Image image;
	glGuiScreenshotReadFrame(image);
	glGuiScreenshotExpectReference(image,"gui_widgets_text.png");
	gui->removeChild(menu);
	if(gui->isChild(sub)) gui->removeChild(sub);
	delete menu;
	delete sub;
	gui->removeChild(line);
	gui->removeChild(text);
	delete line;
	delete text;
}

} // namespace
