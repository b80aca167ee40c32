// The image dialog on the recording Gui: name and size texts, image types
// and formats with their mask buttons, channel masks, the zoom box, zooming
// with the right button between its limits, fitting and a missing file.

#include "gui/dialogs/WidgetDialogImage.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

// Tests get their dialogs from open(), and TearDown() deletes them before the base class tears
// down.
class ImageDialogTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(Widget *w : owned) delete w;
			owned.clear();
			WidgetTest::TearDown();
		}
		WidgetDialogImage *open() {
			WidgetDialogImage *d = new WidgetDialogImage(gui, nullptr);
			owned.push_back(d);
			d->setPosition(10, 10);
			gui->addChild(d, GUI_ALIGN_OVERLAP);
			settle();
			return d;
		}
		// Gives one letter for each mask button on show, in channel order, so buttons 0 and 1
		// alone give "rg".
		std::string masks(WidgetDialogImage *d) {
			std::string ret;
			for(int i = 0; i < 4; i++) if(d->isMaskShown(i)) ret += "rgba"[i];
			return ret;
		}
		std::vector<Widget*> owned;
};

TEST_F(ImageDialogTest, EmptyAndMissing) {
	WidgetDialogImage *d = open();
	EXPECT_STREQ(d->getText(), "Image Dialog");
	EXPECT_STREQ(d->getZoomComboBox()->getCurrentItemText(), "0");
	d->setTexture("");
	EXPECT_STREQ(d->getZoomComboBox()->getCurrentItemText(), "100%");
	EXPECT_STREQ(d->getNameText(), "");
	// Without an image the scroll box is taken out of the dialog, which shows as a missing parent.
	EXPECT_EQ(d->getScrollBox()->getParent(), nullptr);
	std::string log = test_common::logOf([&] { d->setTexture("nope.png"); });
	EXPECT_TRUE(contains(log, "WidgetDialogImage::setTexture(): can't open \"nope.png\" image")) << log;
	EXPECT_STREQ(d->getTexture(), "");
	EXPECT_FALSE(d->getImage().isLoaded());
	EXPECT_EQ(masks(d), "");
}

TEST_F(ImageDialogTest, SizeTexts) {
	// The next unit begins above 1024, not at it: 1024 stays in bytes, 1025 gives 1.0Kb, and 1024
	// * 1024 is still 1024.0Kb.
	struct Case { size_t n; const char *text; } cases[] = {
		{ 300, "(300.0b)" }, { 1024, "(1024.0b)" }, { 1025, "(1.0Kb)" },
		{ 1024 * 1024, "(1024.0Kb)" }, { 3 * 1024 * 1024, "(3.0Mb)" },
	};
	for(const Case &c : cases) EXPECT_EQ(std::string(WidgetDialogImage::size_text(c.n).get()), c.text) << c.n;
}

TEST_F(ImageDialogTest, TypesFormatsAndMasks) {
	WidgetDialogImage *d = open();
	// The texts name the source format, shown_format the one the dialog keeps: RGB16 and R5G6B5
	// become RGB8, DXT5 becomes RGBA8. RGBA32F stays and gets no mask buttons. Cube and 3D images
	// end as 2D, while a 2D array stays as it is and has empty texts.
	struct Case { int type, format; const char *type_text, *size_text, *masks; int shown_format; } cases[] = {
		{ IMAGE_2D, IMAGE_FORMAT_RGB8, "2D RGB8", "8x4 1", "rgb", IMAGE_FORMAT_RGB8 },
		{ IMAGE_CUBE, IMAGE_FORMAT_RGBA8, "Cube RGBA8", "8x8 1", "rgba", IMAGE_FORMAT_RGBA8 },
		{ IMAGE_3D, IMAGE_FORMAT_R8, "3D R8", "8x8x4 1", "r", IMAGE_FORMAT_R8 },
		{ IMAGE_2D_ARRAY, IMAGE_FORMAT_RG8, "", "", "rg", IMAGE_FORMAT_RG8 },
		{ IMAGE_2D, IMAGE_FORMAT_RGB16, "2D RGB16", "8x4 1", "rgb", IMAGE_FORMAT_RGB8 },
		{ IMAGE_2D, IMAGE_FORMAT_RGBA32F, "2D RGBA32F", "8x4 1", "", IMAGE_FORMAT_RGBA32F },
		{ IMAGE_2D, IMAGE_FORMAT_R5G6B5, "2D R5G6B5", "8x4 1", "rgb", IMAGE_FORMAT_RGB8 },
		{ IMAGE_2D, IMAGE_FORMAT_DXT5, "2D DXT5", "8x4 1", "rgba", IMAGE_FORMAT_RGBA8 },
	};
	for(const Case &c : cases) {
		Image image;
		if(c.type == IMAGE_2D) { ASSERT_TRUE(image.create2D(8, 4, c.format)); }
		if(c.type == IMAGE_CUBE) { ASSERT_TRUE(image.createCube(8, 8, c.format)); }
		if(c.type == IMAGE_3D) { ASSERT_TRUE(image.create3D(8, 8, 4, c.format)); }
		if(c.type == IMAGE_2D_ARRAY) { ASSERT_TRUE(image.create2DArray(8, 8, 3, c.format)); }
		// One dialog takes all rows in turn, so the empty texts of the array also show that those
		// of the 3D image before it are cleared.
		d->setImage(image);
		EXPECT_STREQ(d->getTypeText(), c.type_text) << c.type_text;
		EXPECT_STREQ(d->getSizeText(), c.size_text) << c.type_text;
		EXPECT_EQ(masks(d), c.masks) << c.type_text;
		EXPECT_EQ(d->getImage().getFormat(), c.shown_format) << c.type_text;
		EXPECT_EQ(d->getImage().getType(), c.type == IMAGE_2D_ARRAY ? IMAGE_2D_ARRAY : IMAGE_2D) << c.type_text;
		EXPECT_EQ(d->getScrollBox()->getParent() != nullptr, true) << c.type_text;
		EXPECT_STREQ(d->getTexture(), "");
	}
}

TEST_F(ImageDialogTest, ChannelMasks) {
	WidgetDialogImage *d = open();
	Image image;
	ASSERT_TRUE(image.create2D(4, 4, IMAGE_FORMAT_RGBA8));
	for(int i = 0; i < 16; i++) {
		unsigned char *p = image.getPixels() + i * 4;
		p[0] = 10; p[1] = 20; p[2] = 30; p[3] = 40;
	}
	d->setImage(image);
	// r, g, b, a toggles and the first pixel shown
	struct Case { int on[4]; int pixel[4]; } cases[] = {
		{ { 1, 1, 1, 1 }, { 10, 20, 30, 40 } },
		{ { 0, 0, 0, 1 }, { 40, 40, 40, 255 } },
		{ { 0, 0, 0, 0 }, { 0, 0, 0, 255 } },
		{ { 1, 0, 1, 1 }, { 10, 0, 30, 40 } },
		{ { 1, 1, 1, 0 }, { 10, 20, 30, 255 } },
	};
	for(const Case &c : cases) {
		for(int i = 0; i < 4; i++) {
			if(d->getMaskIcon(i)->isToggled() != c.on[i]) {
				d->getMaskIcon(i)->setToggled(c.on[i]);
			}
		}
		// Called by hand once all four buttons are set, so the sprite is checked against the final
		// combination.
		d->mask_clicked();
		const Image &shown = d->getSprite()->getImage();
		ASSERT_TRUE(shown.isLoaded());
		const unsigned char *p = shown.getPixels();
		for(int i = 0; i < 4; i++) EXPECT_EQ(p[i], c.pixel[i]) << c.on[0] << c.on[1] << c.on[2] << c.on[3] << " channel " << i;
	}
	// the dialog's own copy is never masked
	EXPECT_EQ(d->getImage().getPixels()[0], 10);
}

TEST_F(ImageDialogTest, ZoomBoxAndRightButtonZoom) {
	WidgetDialogImage *d = open();
	Image image;
	ASSERT_TRUE(image.create2D(64, 32, IMAGE_FORMAT_RGB8));
	d->setImage(image);
	settle();
	EXPECT_FLOAT_EQ(d->getZoom(), 1.0f);
	EXPECT_STREQ(d->getZoomComboBox()->getCurrentItemText(), "100%");
	WidgetComboBox *box = d->getZoomComboBox();
	box->setCurrentItem(5);
	box->runCallback(GUI_CLICKED);
	settle();
	EXPECT_FLOAT_EQ(d->getZoom(), 2.0f);
	// Item 0 displays the current zoom, and the box returns to it after a choice; its text is
	// rewritten to 200%.
	EXPECT_EQ(box->getCurrentItem(), 0);
	EXPECT_STREQ(box->getItemText(0), "200%");
	// 64 pixels at 200% take 128, and the box has to be wider than that.
	EXPECT_EQ(d->getScrollBox()->getWidth() >= 129, true);
	// item 0 shows the zoom and does nothing
	box->runCallback(GUI_CLICKED);
	settle();
	EXPECT_FLOAT_EQ(d->getZoom(), 2.0f);
	// a right-button drag downward enlarges up to 16, upward down to 1/16
	struct Case { int dy; float limit; } cases[] = { { 40, 16.0f }, { -40, 0.0625f } };
	// 60 drags are enough to overshoot either limit, so the result shows the clamp. The second row
	// starts from the 16 left by the first and has to cross the whole range.
	for(const Case &c : cases) {
		for(int i = 0; i < 60; i++) {
			// the motion and buttons of one frame, away from every widget
			frame(-100, -400, 0);
			// The frame before set the starting point with no button; this one moves by dy with
			// the right button held, and image_pressed() is then called directly.
			frame(-100, -400 + c.dy, APP_BUTTON_RIGHT);
			d->image_pressed();
		}
		settle();
		EXPECT_FLOAT_EQ(d->getZoom(), c.limit) << c.dy;
	}
	// 0.0625 is 6.25%, shown without its fraction.
	EXPECT_STREQ(box->getItemText(0), "6%");
}

TEST_F(ImageDialogTest, LargeImagesOpenFitted) {
	WidgetDialogImage *d = open();
	Image small, large;
	ASSERT_TRUE(small.create2D(32, 32, IMAGE_FORMAT_RGB8));
	ASSERT_TRUE(large.create2D(4000, 100, IMAGE_FORMAT_RGB8));
	d->setImage(small);
	settle();
	EXPECT_FLOAT_EQ(d->getZoom(), 1.0f);
	d->setImage(large);
	settle();
	// 4000 pixels at 0.16 would fill the GUI's 640 exactly, so a fitted image must stay below
	// that. Being above 0.0625 shows that the fit, not the lower zoom limit, set the value.
	EXPECT_LT(d->getZoom(), 0.16f);
	EXPECT_GT(d->getZoom(), 0.0625f);
	// the dialog fits the GUI with its margin
	EXPECT_LE(d->getWidth(), 640);
}

TEST_F(ImageDialogTest, FromAFile) {
	TempDir dir;
	Image image;
	ASSERT_TRUE(image.create2D(10, 10, IMAGE_FORMAT_RGB8));
	ASSERT_TRUE(image.save(dir("x.png").c_str()));
	WidgetDialogImage *d = open();
	d->setTexture(dir("x.png").c_str());
	// The size is that of the pixels, 10 * 10 * 3 bytes, not of the compressed file.
	EXPECT_STREQ(d->getNameText(), "x.png (300.0b)");
	EXPECT_STREQ(d->getTypeText(), "2D RGB8");
	EXPECT_STREQ(d->getSizeText(), "10x10 1");
	EXPECT_EQ(std::string(d->getTexture()), dir("x.png"));
}

} // namespace

namespace {

// the dialogs' icon widgets cut their pictures in four looks of 16 pixels;
// the file list cuts its strip in a directory and a file cell
TEST(DialogIcons, SheetsFitTheirCells) {
	// A 32x32 sheet holds four cells of 16x16, the 16x32 strip two. A picture of another size
	// would be cut in the wrong places.
	struct Case { const char *name; int w, h; } cases[] = {
		{ "dialog_file_path.png", 32, 32 }, { "dialog_file_add.png", 32, 32 }, { "dialog_file_remove.png", 32, 32 },
		{ "dialog_image_r.png", 32, 32 }, { "dialog_image_g.png", 32, 32 }, { "dialog_image_b.png", 32, 32 },
		{ "dialog_image_a.png", 32, 32 }, { "dialog_file_list.png", 16, 32 },
	};
	for(const Case &c : cases) {
		Image image;
		ASSERT_TRUE(image.load((sourceDir() + "/data/core/gui/" + c.name).c_str())) << c.name;
		EXPECT_EQ(image.getWidth(), c.w) << c.name;
		EXPECT_EQ(image.getHeight(), c.h) << c.name;
	}
}

} // namespace
