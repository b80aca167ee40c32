// The do-nothing GUI: made by the factory's slot, with do-nothing fonts and
// textures, laying out and measuring headless as on OpenGL.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/LogCapture.h"
#include "gui/GuiMaterialBase.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/containers/WidgetVBox.h"
#include "render/Ffp.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLFontTexture.h"
#include "render/null/NULLFontTTF.h"
#include "render/null/NULLGui.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTexture.h"

namespace {

// Builds a NULLGui through the factory and directly, then checks its resources, its material calls
// and one laid-out frame. The window comes first in both tests, because it brings up the device
// record that owns the drawer returned by Ffp::get(). The gui has to end before that window is
// deleted.
std::string nullGuiGuiDir() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/"; }

// Keeps mask and blend calls as text, so one vector comparison checks values, order and count.
class RecordingMaterial : public GuiMaterialBase {
	public:
		void setBufferMask(int mask) override { calls.push_back("mask " + std::to_string(mask)); }
		void setBlendFunc(int s,int d) override { calls.push_back("blend " + std::to_string(s) + " " + std::to_string(d)); }
		std::vector<std::string> calls;
};

TEST(NULLGuiTest, MadeByTheFactoryWithDoNothingResources) {
	RenderManager *manager = new NULLRenderManager();
	App *app = manager->createApp();
	std::unique_ptr<Gui> gui(manager->createGui(nullGuiGuiDir().c_str()));
	ASSERT_NE(dynamic_cast<NULLGui*>(gui.get()),nullptr);
	EXPECT_STREQ(gui->getResourceName(),nullGuiGuiDir().c_str());
	EXPECT_NE(dynamic_cast<NULLFontTTF*>(gui->getFont()),nullptr);
	NULLTexture *white = dynamic_cast<NULLTexture*>(gui->getTexture(Gui::TEXTURE_WHITE));
	ASSERT_NE(white,nullptr);
	EXPECT_EQ(white->getFlags(),0x81070);
	// The extension picks the class by exact spelling: ".ttf" and ".TTF" give the TTF font, while
	// ".Ttf" falls to the texture font. A null name gives the TTF font.
	struct Case { const char *name; bool ttf; } cases[] = {
		{ "core/gui/font.ttf", true }, { nullptr, true }, { "a.TTF", true }, { "a.png", false }, { "a.Ttf", false },
	};
	for(const Case &c : cases) {
		// names with no file behind them: the stand-in fonts report it
		std::unique_ptr<Font> font;
		test_common::logOf([&]() { font.reset(gui->create_font(c.name)); });
		EXPECT_EQ(dynamic_cast<NULLFontTTF*>(font.get()) != nullptr,c.ttf);
		EXPECT_EQ(dynamic_cast<NULLFontTexture*>(font.get()) != nullptr,!c.ttf);
	}
	// mask and blend reach a material only
	RecordingMaterial material;
	gui->setMaterial(&material);
	gui->set_buffer_mask(5);
	gui->set_blend_func(0,6);
	gui->setMaterial(nullptr);
	gui->set_buffer_mask(3);
	EXPECT_EQ(material.calls,(std::vector<std::string>{ "mask 5", "blend 0 6" }));
	// Reset by hand, since the unique_ptr would otherwise end the gui after the app and manager
	// are gone.
	gui.reset();
	delete app;
	delete manager;
}

TEST(NULLGuiTest, LaysOutAndMeasuresHeadless) {
	NULLAppWindow *app = new NULLAppWindow();
	{
		NULLGui gui(nullGuiGuiDir().c_str());
		Font *font = gui.getFont();
		ASSERT_NE(font,nullptr);
		int w = 0, h = 0;
		font->getSize(16,"Hello, world",w,h);
		// The width depends on the font file, so it gets a loose bound; the height must equal the
		// requested size.
		EXPECT_GT(w,60);
		EXPECT_EQ(h,16);
		EXPECT_GT(font->getSize(16,L'W'),font->getSize(16,L'i'));
		
		WidgetVBox *box = new WidgetVBox(&gui,4,4);
		WidgetEditLine *line = new WidgetEditLine(&gui,"Hello, world");
		WidgetHBox *row = new WidgetHBox(&gui);
		row->setWidth(100);
		row->setHeight(20);
		box->addChild(line,GUI_ALIGN_LEFT);
		box->addChild(row,GUI_ALIGN_LEFT);
		gui.addChild(box,GUI_ALIGN_LEFT);
		gui.enable(640,480);
		gui.update(0.1f);
		gui.render(0,0,0,0);
		gui.disable();
		EXPECT_EQ(box->getPositionX(),0);
		EXPECT_EQ(line->getPositionX(),4);
		EXPECT_EQ(line->getPositionY(),4);
		EXPECT_EQ(row->getPositionY(),4 + line->getHeight() + 4);
		EXPECT_EQ(row->getWidth(),100);
		EXPECT_EQ(Ffp::get()->isEnabled(),0);
		// The gui doesn't take the widgets over: the box is detached first, then children are
		// deleted before their parent, while the gui still exists.
		gui.removeChild(box);
		delete row;
		delete line;
		delete box;
	}
	delete app;
}

} // namespace
