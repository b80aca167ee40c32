// The GUI root's resources: gui.rc, colours, the font and skin caches, the
// placeholder texture, destroy and the repository's own skin.

#include <cmath>

#include "common/LogCapture.h"
#include "base/Memory.h"
#include "base/Resource.h"
#include "render/Texture.h"
#include "gui/widgets/WidgetEditLine.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// Checks where a GUI gets its settings, colors, fonts and skin textures, and how long it keeps
// them. Tests write a gui.rc into a temporary folder or use the repository's skin, then compare
// getters, the captured log and the counters of the test textures and fonts. Fonts and skins are
// cached across GUIs: the first GUI on a folder creates 22 textures, the next one shares them, and
// they go when the last one does. The texture counters are static, so the order in which GUIs are
// made and deleted matters.
class GuiResourceTest : public GuiTest { };

// a folder holding gui.rc and no skin images
std::string rcFolder(TempDir &dir, const std::string &rc) {
	dir.write("gui.rc", rc);
	// The closing slash is needed because file names are appended directly to this path.
	return dir.path + "/";
}

TEST_F(GuiResourceTest, ResourceFileCases) {
	struct Case {
		const char *name;
		const char *text;			// null: no file
		int result;
		const char *message;
		int size;					// default size afterwards (14 unchanged)
		float expose;
	};
	// Mistakes inside a valid file are reported and the rest still applies, so the size 20 after
	// "bogus" counts. A wrong root, an empty or missing version, or a missing file returns 0 and
	// changes nothing. An expose of 0 is raised to 1e-6 without a message.
	const Case cases[] = {
		{ "unknown element", "<resource version=\"1.00\"><bogus/><default size=\"20\"/></resource>", 1, "Gui::parse_resource(): unknown node \"bogus\"", 20, 6.0f },
		{ "size on focused", "<resource version=\"1.00\"><focused size=\"30\"/></resource>", 1, "unused argument \"size=30\" in \"focused\" node", 14, 6.0f },
		{ "expose 0", "<resource version=\"1.00\"><animation expose=\"0\"/></resource>", 1, "", 14, 1e-6f },
		{ "bad root", "<resources version=\"1.00\"><default size=\"20\"/></resources>", 0, "Gui::parse_resource(): bad resource file", 14, 6.0f },
		{ "empty version", "<resource version=\"\"><default size=\"20\"/></resource>", 0, "Gui::parse_resource(): bad resource file", 14, 6.0f },
		{ "no version", "<resource><default size=\"20\"/></resource>", 0, "Gui::parse_resource(): bad resource file", 14, 6.0f },
		{ "missing file", nullptr, 0, "Gui::parse_resource(): can't open", 14, 6.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		if(c.text) dir.write("gui.rc", c.text);
		TestGui gui;
		// Remembered before parsing, because the row with a stray size on "focused" must leave
		// that color as it was.
		vec4 focused = gui.getFocusedColor();
		int result = -1;
		std::string log = logOf([&] { result = gui.parse_resource(dir("gui.rc").c_str()); });
		EXPECT_EQ(result, c.result);
		if(*c.message) EXPECT_TRUE(contains(log, c.message)) << log;
		else EXPECT_EQ(log, "");
		EXPECT_EQ(gui.getDefaultSize(), c.size);
		EXPECT_FLOAT_EQ(gui.getExposeSpeed(), c.expose);
		EXPECT_TRUE(gui.getFocusedColor() == focused);
	}
}

TEST_F(GuiResourceTest, EveryAttributeApplies) {
	TempDir dir;
	// The version only has to be present, "2" is as good as "1.00", and colors may be written with
	// or without the leading #.
	dir.write("gui.rc", "<resource version=\"2\">"
		"<animation expose=\"1\" fade_in=\"2\" fade_out=\"-3\"/>"
		"<default size=\"11\" color=\"102030\" alpha=\"0.5\"/>"
		"<focused color=\"#ff0000\" alpha=\"0.25\"/>"
		"<disabled color=\"00ff00\" alpha=\"0.125\"/>"
		"<transparent color=\"0000ff\" alpha=\"-1\"/>"
		"<tooltip size=\"9\" color=\"ffffff80\" alpha=\"0.75\" time=\"2\"/>"
		"</resource>");
	TestGui gui;
	EXPECT_EQ(logOf([&] { EXPECT_EQ(gui.parse_resource(dir("gui.rc").c_str()), 1); }), "");
	EXPECT_FLOAT_EQ(gui.getExposeSpeed(), 1.0f);
	EXPECT_FLOAT_EQ(gui.getFadeInSpeed(), 2.0f);
	// The file says -3, but speeds have a lower bound of 1e-6 and so stay positive.
	EXPECT_FLOAT_EQ(gui.getFadeOutSpeed(), 1e-6f);
	EXPECT_EQ(gui.getDefaultSize(), 11);
	EXPECT_NEAR(gui.getDefaultColor().y, 0x20 / 255.0f, 1e-6f);
	EXPECT_FLOAT_EQ(gui.getDefaultAlpha(), 0.5f);
	EXPECT_FLOAT_EQ(gui.getFocusedColor().x, 1.0f);
	EXPECT_FLOAT_EQ(gui.getFocusedAlpha(), 0.25f);
	EXPECT_FLOAT_EQ(gui.getDisabledColor().y, 1.0f);
	EXPECT_FLOAT_EQ(gui.getDisabledAlpha(), 0.125f);
	EXPECT_FLOAT_EQ(gui.getTransparentColor().z, 1.0f);
	// Unlike speeds, an alpha of -1 is kept as given.
	EXPECT_FLOAT_EQ(gui.getTransparentAlpha(), -1.0f);
	EXPECT_EQ(gui.getTooltipSize(), 9);
	// The last two of eight digits are the color's own alpha, 0x80 = 128, separate from the alpha
	// attribute of 0.75.
	EXPECT_NEAR(gui.getTooltipColor().w, 128 / 255.0f, 1e-6f);
	EXPECT_FLOAT_EQ(gui.getTooltipAlpha(), 0.75f);
	EXPECT_FLOAT_EQ(gui.getTooltipTime(), 2.0f);
}

// sizes no font can draw stay sizes no font can draw, bounded so that the
// widgets' arithmetic on them does not overflow: an edit line is four
// times the default size wide, not a wrapped product
TEST_F(GuiResourceTest, SizesBeyondEveryFontAreBounded) {
	struct Case {
		const char *name;
		const char *elements;
		int size;
		int tooltip;
	};
	// Sizes are limited to 65536 in both directions, and values inside that range pass unchanged.
	// Four times 1073741824 is 2^32, which would wrap to 0 in 32 bits. That row sets no tooltip
	// size, so the tooltip keeps its default of 12.
	const Case cases[] = {
		{ "largest", "<default size=\"2147483647\"/><tooltip size=\"2147483647\"/>", 65536, 65536 },
		{ "product wraps to 0", "<default size=\"1073741824\"/>", 65536, 12 },
		{ "most negative", "<default size=\"-2147483648\"/><tooltip size=\"-2147483648\"/>", -65536, -65536 },
		{ "beyond the fonts, kept", "<default size=\"40000\"/><tooltip size=\"-3\"/>", 40000, -3 },
		{ "the bound itself", "<default size=\"65536\"/><tooltip size=\"-65536\"/>", 65536, -65536 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		dir.write("gui.rc", std::string("<resource version=\"1\">") + c.elements + "</resource>");
		TestGui gui;
		EXPECT_EQ(logOf([&] { EXPECT_EQ(gui.parse_resource(dir("gui.rc").c_str()), 1); }), "");
		EXPECT_EQ(gui.getDefaultSize(), c.size);
		EXPECT_EQ(gui.getTooltipSize(), c.tooltip);
		WidgetEditLine line(&gui, "");
		// At the bound the width is 4 * 65536 = 262144; a negative size gives a width of 0.
		EXPECT_EQ(line.getWidth(), (c.size > 0) ? 4 * c.size : 0);
	}
}

TEST_F(GuiResourceTest, ConstructorDefaultsAndClamps) {
	TestGui gui;
	EXPECT_EQ(gui.getWidth(), 1024);
	EXPECT_EQ(gui.getHeight(), 768);
	EXPECT_EQ(gui.getDefaultSize(), 14);
	EXPECT_NEAR(gui.getDefaultColor().x, 0xdd / 255.0f, 1e-6f);
	EXPECT_NEAR(gui.getDisabledColor().z, 0xaa / 255.0f, 1e-6f);
	EXPECT_FLOAT_EQ(gui.getDisabledAlpha(), 0.8f);
	EXPECT_FLOAT_EQ(gui.getTooltipTime(), 0.4f);
	EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_ARROW);
	EXPECT_EQ(gui.getRoot()->getFlags(), GUI_ALIGN_EXPAND);
	EXPECT_NE(gui.getFontWrap(), nullptr);
	EXPECT_NE(gui.getFontRich(), nullptr);
	
	// The setters apply the same lower bound to speeds as the file does, and leave a negative
	// alpha alone.
	gui.setExposeSpeed(0.0f);
	gui.setFadeInSpeed(-3.0f);
	gui.setDefaultAlpha(-1.0f);
	EXPECT_FLOAT_EQ(gui.getExposeSpeed(), 1e-6f);
	EXPECT_FLOAT_EQ(gui.getFadeInSpeed(), 1e-6f);
	EXPECT_FLOAT_EQ(gui.getDefaultAlpha(), -1.0f);
	// setSize() raises a negative width to 0, while enable() below stores it as given.
	gui.setSize(-5, 10);
	EXPECT_EQ(gui.getWidth(), 0);
	EXPECT_EQ(gui.getHeight(), 10);
	gui.enable(-5, 10);
	EXPECT_EQ(gui.getWidth(), -5);
}

TEST_F(GuiResourceTest, Colors) {
	struct Case {
		const char *text;
		vec4 color;
		bool error;
	};
	const float k = 1.0f / 255.0f;
	// Six or eight hex digits in either case are accepted, and six mean an alpha of 1. Other
	// lengths, other characters and the empty text give opaque red and an error.
	const Case cases[] = {
		{ "ff8000", vec4(1.0f, 128 * k, 0.0f, 1.0f), false },
		{ "#ff800080", vec4(1.0f, 128 * k, 0.0f, 128 * k), false },
		{ "FF800080", vec4(1.0f, 128 * k, 0.0f, 128 * k), false },
		{ "#fff", vec4(1.0f, 0.0f, 0.0f, 1.0f), true },
		{ "#gg0000", vec4(1.0f, 0.0f, 0.0f, 1.0f), true },
		{ "ff80001", vec4(1.0f, 0.0f, 0.0f, 1.0f), true },
		{ "", vec4(1.0f, 0.0f, 0.0f, 1.0f), true },
	};
	TestGui gui;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		vec4 got;
		std::string log = logOf([&] { got = gui.getColor(c.text); });
		EXPECT_NEAR(got.x, c.color.x, 1e-6f);
		EXPECT_NEAR(got.y, c.color.y, 1e-6f);
		EXPECT_NEAR(got.z, c.color.z, 1e-6f);
		EXPECT_NEAR(got.w, c.color.w, 1e-6f);
		// Comparing with the flag catches an unexpected error as well as a missing one.
		EXPECT_EQ(contains(log, std::string("Gui::getColor(): bad color format \"") + c.text + "\""), c.error) << log;
	}
}

TEST_F(GuiResourceTest, FontCache) {
	TestGui gui;
	Font *a = gui.loadFont("default");
	Font *b = gui.loadFont("default");
	// The cache compares names exactly, so the trailing blank makes this a different font.
	Font *c = gui.loadFont("default ");
	EXPECT_EQ(a, b);
	EXPECT_NE(a, c);
	ASSERT_EQ(gui.created_fonts.size(), 2u);
	// The name "default" reaches the back end as a null path, while "default " is passed on as it
	// stands.
	EXPECT_EQ(gui.created_fonts[0], "(null)");
	EXPECT_EQ(gui.created_fonts[1], "default ");
	EXPECT_EQ(gui.loadFont(nullptr), nullptr);
	
	// a font the back end cannot make is cached as null
	gui.fail_fonts = true;
	EXPECT_EQ(gui.loadFont("broken.ttf"), nullptr);
	EXPECT_EQ(gui.loadFont("broken.ttf"), nullptr);
	// The count rises from 2 to 3: the failure was tried once and then answered from the cache,
	// and the null name created nothing.
	EXPECT_EQ(gui.created_fonts.size(), 3u);
	
	// the cache is shared by every GUI
	TestGui other;
	EXPECT_EQ(other.loadFont("default"), a);
	EXPECT_TRUE(other.created_fonts.empty());
}

TEST_F(GuiResourceTest, SkinSharedAndOutlivesFirstGui) {
	TempDir dir;
	std::string path = rcFolder(dir, "<resource version=\"1.00\"/>");
	TestGui *a = nullptr;
	// The folder has no images and the first GUI reports each missing one, so its construction is
	// captured.
	logOf([&] { a = new TestGui(path); });
	TestGui *b = new TestGui(path);
	EXPECT_EQ(a->created_textures, 22);
	EXPECT_EQ(b->created_textures, 0);
	for(int i = 0; i < 22; i++) {
		EXPECT_EQ(a->getTexture(i), b->getTexture(i));
		EXPECT_TRUE(static_cast<TestTexture*>(a->getTexture(i))->placeholder);
	}
	// Valid numbers run from 0 to 21; anything outside gives null.
	EXPECT_EQ(a->getTexture(22), nullptr);
	EXPECT_EQ(a->getTexture(-1), nullptr);
	// Kept across the deletion of the first GUI to show that the texture is neither freed nor made
	// again.
	Texture *t = b->getTexture(3);
	delete a;
	EXPECT_EQ(TestTexture::live, 22);
	EXPECT_EQ(b->getTexture(3), t);
	EXPECT_EQ(t->getWidth(), 2);
	// no gui_border.png: the placeholder gives a 1 x 1 border
	EXPECT_EQ(b->getBorderWidth(), 1);
	EXPECT_EQ(b->getBorderHeight(), 1);
	delete b;
	EXPECT_EQ(TestTexture::live, 0);
}

TEST_F(GuiResourceTest, DestroyRemakesSkinAndRereadsResources) {
	TempDir dir;
	std::string path = rcFolder(dir, "<resource version=\"1.00\"><tooltip size=\"20\"/></resource>");
	// the folder holds no skin images: every reading of it reports them,
	// the first and the one after destroy(1) alike
	std::string log = logOf([&] {
		TestGui gui(path);
		TestGui other(path);
		// Declared after the GUI and therefore destroyed before it, so the GUI does not outlive a
		// widget's registration.
		ProbeWidget probe(&gui);
		Font *font = gui.getFont();
		ASSERT_NE(font, nullptr);
		// gui.rc sets only the tooltip size. After destroy(1) the tooltip goes from 5 back to 20,
		// while the default size keeps the 30 set here.
		gui.setDefaultSize(30);
		gui.setTooltipSize(5);
		Texture *old = gui.getTexture(0);
		
		// destroy(0) keeps the cached skin and fonts
		gui.destroy(0);
		EXPECT_EQ(gui.created_textures, 22);
		EXPECT_EQ(gui.getTexture(0), old);
		EXPECT_EQ(probe.destroys, 1);
		
		// The counter is static and may already hold textures from earlier tests, so only the
		// difference is checked.
		int destroyed = TestTexture::destroyed;
		gui.destroy(1);
		EXPECT_EQ(gui.created_textures, 44);
		EXPECT_EQ(TestTexture::destroyed - destroyed, 22);
		// 44 textures were created and the first 22 freed, so one full set is left.
		EXPECT_EQ(TestTexture::live, 22);
		EXPECT_EQ(static_cast<FixedFont*>(font)->destroyed, 1);
		// The font object survives with the same address, so pointers to it stay valid even though
		// its destroy was called.
		EXPECT_EQ(gui.getFont(), font);
		EXPECT_EQ(gui.getTooltipSize(), 20);
		EXPECT_EQ(gui.getDefaultSize(), 30);
		// Widgets are told on both calls, whatever the argument.
		EXPECT_EQ(probe.destroys, 2);
		// the other GUI dropped the freed skin and takes the new one at its next frame
		EXPECT_EQ(other.getTexture(0), nullptr);
		other.render(0, 0, 0, 0);
		EXPECT_EQ(other.getTexture(0), gui.getTexture(0));
	});
	// The two readings are the first construction and destroy(1). The second GUI and destroy(0)
	// use the cache and report nothing.
	EXPECT_EQ(count(log, "gui_mouse.png\" file"), 2) << log;
}

TEST_F(GuiResourceTest, MaterialDestroyedWithGui) {
	TestGui gui;
	RecordingMaterial material;
	gui.setMaterial(&material);
	EXPECT_EQ(gui.getMaterial(), &material);
	// The argument 0 spares the cached skin and fonts but not the material.
	logOf([&] { gui.destroy(0); });
	ASSERT_FALSE(material.calls.empty());
	EXPECT_EQ(material.calls[0], "destroy");
}

TEST_F(GuiResourceTest, CreateTexturePlaceholderAndCopies) {
	TestGui gui;
	Texture *t = nullptr;
	std::string log = logOf([&] { t = gui.createTexture("/nonexistent/file.png"); });
	EXPECT_NE(log.find("can't open \"/nonexistent/file.png\" file"), std::string::npos) << log;
	ASSERT_NE(t, nullptr);
	EXPECT_TRUE(static_cast<TestTexture*>(t)->placeholder);
	// The caller owns a texture made by createTexture() and has to delete it.
	delete t;
	// The casts choose between the file and the resource overload. A null argument gives null and
	// not the placeholder.
	EXPECT_EQ(gui.createTexture((const char*)nullptr), nullptr);
	EXPECT_EQ(gui.createTexture((const char**)nullptr), nullptr);
	
	Image image;
	image.create2D(4, 2, IMAGE_FORMAT_RGBA8);
	t = gui.createTexture(image);
	EXPECT_EQ(t->getWidth(), 4);
	// The image still has its size, so making a texture from it does not use it up.
	EXPECT_EQ(image.getWidth(), 4);
	delete t;
}

TEST_F(GuiResourceTest, CreateTextureFromResource) {
	FILE *f = fopen((sourceDir() + "/data/core/gui/gui_white.png").c_str(), "rb");
	ASSERT_NE(f, nullptr);
	char buf[4096];
	size_t n = fread(buf, 1, sizeof(buf), f);
	fclose(f);
	// Turns a real image into resource source text, which is then read back into the array form
	// that createTexture() takes.
	char *source = Resource::save("white.png", (const unsigned char*)buf, (int)n);
	ASSERT_NE(source, nullptr);
	// the quoted lines of the generated array
	std::vector<std::string> lines;
	// Each round takes the text between two quotes and moves past the closing one, so the next
	// search finds an opening quote. This needs lines without escaped quotes.
	for(const char *p = strchr(source, '"'); p; p = strchr(p, '"')) {
		const char *e = strchr(p + 1, '"');
		if(e == nullptr) break;
		lines.push_back(std::string(p + 1, e));
		p = e + 1;
	}
	// The text came from the Memory allocator and goes back there; the lines are already copied.
	Memory::deallocate(source);
	std::vector<const char*> array;
	// The array points into the strings of lines, so that vector must not change while the array
	// is in use.
	for(const std::string &l : lines) array.push_back(l.c_str());
	// The null entry marks the end of the array.
	array.push_back(nullptr);
	TestGui gui;
	Texture *t = gui.createTexture(array.data());
	ASSERT_NE(t, nullptr);
	EXPECT_FALSE(static_cast<TestTexture*>(t)->placeholder);
	EXPECT_EQ(t->getWidth(), 4);
	delete t;
	// a damaged resource gives the placeholder
	const char *bad[] = { "4 100", "!!!!", nullptr };
	logOf([&] { t = gui.createTexture(bad); });
	EXPECT_TRUE(static_cast<TestTexture*>(t)->placeholder);
	delete t;
}

TEST_F(GuiResourceTest, RepositorySkinLoadsCleanly) {
	TestGui *gui = nullptr;
	// The GUI is made on the heap so that only its construction is logged and it lives on for the
	// checks below.
	std::string log = logOf([&] { gui = new TestGui(sourceDir() + "/data/core/gui/"); });
	EXPECT_EQ(log, "");
	EXPECT_EQ(gui->created_textures, 22);
	for(int i = 0; i < 22; i++) {
		SCOPED_TRACE(i);
		ASSERT_NE(gui->getTexture(i), nullptr);
		EXPECT_FALSE(static_cast<TestTexture*>(gui->getTexture(i))->placeholder);
	}
	// the cursor atlas is 4 x 4 cells
	EXPECT_EQ(gui->getTexture(0)->getWidth() % 4, 0);
	EXPECT_EQ(gui->getTexture(0)->getHeight() % 4, 0);
	EXPECT_EQ(gui->created_fonts.size(), 1u);
	EXPECT_TRUE(contains(gui->created_fonts[0], "data/core/gui/font.ttf"));
	// the dialog icons exist
	const char *icons[] = { "dialog_ok.png", "dialog_cancel.png", "dialog_file_path.png", "dialog_file_add.png",
		"dialog_file_remove.png", "dialog_file_list.png", "dialog_image_r.png", "dialog_image_g.png",
		"dialog_image_b.png", "dialog_image_a.png", "console.ttf" };
	// EXPECT does not stop the loop, so all missing icons are named in one run, and only files
	// that did open are closed.
	for(const char *name : icons) {
		std::string file = std::string(gui->getResourceName()) + name;
		FILE *f = fopen(file.c_str(), "rb");
		EXPECT_NE(f, nullptr) << name;
		if(f) fclose(f);
	}
	delete gui;
}

TEST_F(GuiResourceTest, WidgetsOutlivingTheirGuiAreDetached) {
	TestGui *gui = new TestGui();
	ProbeWidget *probe = new ProbeWidget(gui);
	// The GUI is deleted first on purpose: its destructor counts the widgets left and detaches
	// them.
	std::string log = logOf([&] { delete gui; });
	EXPECT_TRUE(contains(log, "Gui::~Gui(): 1 widgets is not removed from GUI")) << log;
	// With the pointer cleared, the widget can be deleted afterwards without reaching for a GUI
	// that is gone.
	EXPECT_EQ(probe->getGui(), nullptr);
	delete probe;
}

} // namespace
