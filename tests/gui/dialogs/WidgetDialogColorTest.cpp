// The colour dialog on the recording Gui: the two colour models and their
// edges, the rows and the hex entry, picking on the field, the palette text
// and its drag and drop, and gamma that changes only what is shown.

#include <math.h>

#include "gui/dialogs/WidgetDialogColor.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class ColorDialogTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(Widget *w : owned) delete w;
			owned.clear();
			WidgetTest::TearDown();
		}
		WidgetDialogColor *open() {
			WidgetDialogColor *d = new WidgetDialogColor(gui, nullptr);
			owned.push_back(d);
			d->setPosition(10, 10);
			gui->addChild(d, GUI_ALIGN_OVERLAP);
			settle();
			return d;
		}
		// a row's component as its edit line shows it
		std::string row(WidgetDialogColor *d, int r) { return d->getRowEditLine(r)->getText(); }
		std::string rows(WidgetDialogColor *d) {
			std::string ret;
			for(int r = 0; r < WidgetDialogColor::NUM_ROWS; r++) ret += (r ? " " : "") + row(d, r);
			return ret;
		}
		// a number typed into a row's edit line, then Return
		void type(WidgetDialogColor *d, int r, const char *text) {
			WidgetEditLine *line = d->getRowEditLine(r);
			line->setFocus();
			line->setText(text);
			app->keys.insert(APP_KEY_RETURN);
			gui->keyPress(APP_KEY_RETURN);
			app->keys.clear();
			settle();
		}
		// where a widget lies on the screen, from the mouse it sees
		void screen(Widget *w, int &x, int &y) {
			frame(300, 200, 0);
			x = 300 - w->getMouseX();
			y = 200 - w->getMouseY();
		}
		std::vector<Widget*> owned;
};

TEST_F(ColorDialogTest, StartsOpaqueBlackInModeH) {
	WidgetDialogColor *d = nullptr;
	d = open();
	EXPECT_STREQ(d->getText(), "Color Dialog");
	EXPECT_EQ(rows(d), "0 0 0 0 0 0 255");
	EXPECT_STREQ(d->getWebColor(), "000000");
	EXPECT_EQ(d->getRowCheckBox(WidgetDialogColor::ROW_H)->isChecked(), 1);
	EXPECT_EQ(d->getFieldSprite()->getWidth(), 205);
	EXPECT_EQ(d->getFieldSprite()->getHeight(), 205);
	EXPECT_EQ(d->getStripSprite()->getWidth(), 16);
	EXPECT_EQ(d->getPreviewSprite()->getHeight(), 16);
	// the swatches are squares
	EXPECT_EQ(d->getSwatchSprite(3)->getWidth(), d->getSwatchSprite(3)->getHeight());
}

TEST_F(ColorDialogTest, IntegerAndFloatModels) {
	struct Case { int h, s, v, r, g, b; } cases[] = {
		{ 0, 100, 100, 255, 0, 0 },
		{ 360, 100, 100, 255, 0, 0 },
		{ 120, 100, 100, 0, 255, 0 },
		{ 240, 100, 50, 0, 0, 127 },
		{ 77, 0, 40, 102, 102, 102 },
	};
	for(const Case &c : cases) {
		int r, g, b;
		WidgetDialogColor::hsv_to_rgb(c.h, c.s, c.v, r, g, b);
		EXPECT_EQ(r, c.r) << c.h;
		EXPECT_EQ(g, c.g) << c.h;
		EXPECT_EQ(b, c.b) << c.h;
		float fr, fg, fb;
		WidgetDialogColor::hsv_to_rgb((float)c.h, (float)c.s, (float)c.v, fr, fg, fb);
		EXPECT_NEAR(fr, c.r, 1.0f) << c.h;
		EXPECT_NEAR(fg, c.g, 1.0f) << c.h;
		EXPECT_NEAR(fb, c.b, 1.0f) << c.h;
	}
	// a grey leaves the hue and saturation the caller passed in
	int h = 33, s = 44, v = 0;
	WidgetDialogColor::rgb_to_hsv(90, 90, 90, h, s, v);
	EXPECT_EQ(h, 33);
	EXPECT_EQ(s, 44);
	EXPECT_EQ(v, 35);
	float fh = 33.0f, fs = 44.0f, fv = 0.0f;
	WidgetDialogColor::rgb_to_hsv(0.0f, 255.0f, 0.0f, fh, fs, fv);
	EXPECT_NEAR(fh, 120.0f, 0.01f);
	EXPECT_NEAR(fs, 100.0f, 0.01f);
	EXPECT_NEAR(fv, 100.0f, 0.01f);
}

TEST_F(ColorDialogTest, RowsKeepTheModelsInStep) {
	WidgetDialogColor *d = open();
	// hue 360 gives what hue 0 gives, in the rows and the pictures
	type(d, WidgetDialogColor::ROW_S, "100");
	type(d, WidgetDialogColor::ROW_V, "100");
	EXPECT_EQ(rows(d), "0 100 100 255 0 0 255");
	Image at0 = d->getFieldImage();
	type(d, WidgetDialogColor::ROW_H, "360");
	EXPECT_EQ(rows(d), "360 100 100 255 0 0 255");
	Image at360 = d->getFieldImage();
	EXPECT_EQ(memcmp(at0.getPixels(), at360.getPixels(), at0.getSize()), 0);
	// beyond the range the slider holds its maximum and the line shows it
	type(d, WidgetDialogColor::ROW_H, "400");
	EXPECT_EQ(row(d, WidgetDialogColor::ROW_H), "360");
	EXPECT_EQ(d->getRowSlider(WidgetDialogColor::ROW_H)->getValue(), 360000);
	// a grey typed into the RGB rows keeps H and S
	d->setWebColor("336633");
	EXPECT_EQ(rows(d), "120 50 40 51 102 51 255");
	type(d, WidgetDialogColor::ROW_G, "51");
	EXPECT_EQ(rows(d), "120 50 20 51 51 51 255");
	// setColor with a grey sets H and S to 0
	d->setColor(vec4(0.6f, 0.6f, 0.6f, 1.0f));
	EXPECT_EQ(rows(d), "0 0 60 153 153 153 255");
	// the alpha row alone
	type(d, WidgetDialogColor::ROW_A, "128");
	EXPECT_STREQ(d->getWebColor(), "99999980");
}

TEST_F(ColorDialogTest, WebColors) {
	WidgetDialogColor *d = open();
	watch(d, "dialog", { GUI_CHANGED });
	struct Case { const char *text; const char *web; float r, g, b, a; bool error; } cases[] = {
		{ "#00ff0080", "00ff0080", 0.0f, 1.0f, 0.0f, 128.0f / 255.0f, false },
		{ "00ff00", "00ff00", 0.0f, 1.0f, 0.0f, 1.0f, false },
		{ "#123456", "123456", 0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1.0f, false },
		{ "#12", "ff0000", 1.0f, 0.0f, 0.0f, 1.0f, true },
	};
	for(const Case &c : cases) {
		std::string log = test_common::logOf([&] { d->setWebColor(c.text); });
		settle();
		EXPECT_EQ(callsText(), "dialog CHANGED;") << c.text;
		EXPECT_EQ(contains(log, "bad color format"), c.error) << c.text;
		EXPECT_STREQ(d->getWebColor(), c.web) << c.text;
		EXPECT_STREQ(d->getHexEditLine()->getText(), c.web) << c.text;
		const vec4 &color = d->getColor();
		EXPECT_NEAR(color.x, c.r, 0.002f) << c.text;
		EXPECT_NEAR(color.y, c.g, 0.002f) << c.text;
		EXPECT_NEAR(color.z, c.b, 0.002f) << c.text;
		EXPECT_NEAR(color.w, c.a, 0.002f) << c.text;
	}
}

TEST_F(ColorDialogTest, PaletteText) {
	WidgetDialogColor *d = open();
	std::string palette = d->getPaletteColors();
	EXPECT_EQ(palette.size(), 128u);
	EXPECT_EQ(palette.substr(0, 8), "#000000;");
	EXPECT_EQ(palette.substr(120), "#ffffff;");
	d->setPaletteColors(palette.c_str());
	EXPECT_EQ(std::string(d->getPaletteColors()), palette);
	struct Case { const char *text; const char *expected; bool error; } cases[] = {
		// a final ";" ends the text: the swatches after it stay
		{ "#ff0000;#00ff0080;", "#ff0000;#00ff0080;#008000;#008080;#800000;#800080;#808000;#c0c0c0;"
			"#808080;#0000ff;#00ff00;#00ffff;#ff0000;#ff00ff;#ffff00;#ffffff;", false },
		{ "#ff0000", "#ff0000;#000080;", false },
		// an empty entry between two is a bad colour
		{ "#ff0000;;#0000ff", "#ff0000;#ff0000;#0000ff;", true },
	};
	for(const Case &c : cases) {
		WidgetDialogColor *e = open();
		watch(e, "dialog", { GUI_CHANGED });
		std::string log = test_common::logOf([&] { e->setPaletteColors(c.text); });
		EXPECT_EQ(contains(log, "bad color format"), c.error) << c.text;
		std::string got = e->getPaletteColors();
		EXPECT_EQ(got.substr(0, strlen(c.expected)), c.expected) << c.text;
		settle();
		EXPECT_EQ(callsText(), "") << c.text;
	}
}

TEST_F(ColorDialogTest, DragAndDropAndClicks) {
	WidgetDialogColor *d = open();
	settle();
	watch(d, "dialog", { GUI_CHANGED });
	d->setWebColor("336699");
	settle();
	callsText();
	// the preview onto a swatch copies the colour, quietly
	d->drag_drop(d->getPreviewSprite(), d->getSwatchSprite(2));
	settle();
	EXPECT_EQ(callsText(), "");
	EXPECT_EQ(std::string(d->getPaletteColors()).substr(16, 8), "#336699;");
	// a swatch onto another copies it
	d->drag_drop(d->getSwatchSprite(2), d->getSwatchSprite(5));
	EXPECT_EQ(std::string(d->getPaletteColors()).substr(40, 8), "#336699;");
	// a swatch onto the preview makes it current
	d->drag_drop(d->getSwatchSprite(12), d->getPreviewSprite());
	settle();
	EXPECT_EQ(callsText(), "dialog CHANGED;");
	EXPECT_STREQ(d->getWebColor(), "ff0000");
	// a click on a swatch selects its colour
	d->palette_clicked(d->getSwatchSprite(11));
	EXPECT_STREQ(d->getWebColor(), "00ffff");
	d->palette_clicked(d->getPreviewSprite());
	EXPECT_STREQ(d->getWebColor(), "00ffff");
	// through the mouse: the preview dragged onto swatch 0
	int px, py, sx, sy;
	screen(d->getPreviewSprite(), px, py);
	screen(d->getSwatchSprite(0), sx, sy);
	frame(px + 20, py + 8, 0);
	frame(px + 20, py + 8, APP_BUTTON_LEFT);
	frame((px + sx) / 2, (py + sy) / 2, APP_BUTTON_LEFT);
	frame(sx + 4, sy + 4, APP_BUTTON_LEFT);
	frame(sx + 4, sy + 4, 0);
	frame(sx + 4, sy + 4, 0);
	settle();
	EXPECT_EQ(std::string(d->getPaletteColors()).substr(0, 8), "#00ffff;");
}

TEST_F(ColorDialogTest, PickingOnTheField) {
	WidgetDialogColor *d = open();
	int fx, fy;
	screen(d->getFieldSprite(), fx, fy);
	int size = d->getFieldSprite()->getWidth();
	struct Case { int mode; int x, y; const char *rows; } cases[] = {
		// the top-right corner: both components at their maximum
		{ WidgetDialogColor::ROW_H, size - 1, 0, "0 100 100 255 0 0 255" },
		// a grey picked in an RGB mode keeps H and S
		{ WidgetDialogColor::ROW_R, size - 1, 0, "0 100 100 255 255 255 255" },
		// the bottom-left corner in mode A: alpha 0
		{ WidgetDialogColor::ROW_A, 0, size - 1, "0 100 100 255 255 255 0" },
	};
	for(const Case &c : cases) {
		d->getRowCheckBox(c.mode)->setChecked(1);
		settle();
		frame(fx + c.x, fy + c.y, 0);
		frame(fx + c.x, fy + c.y, APP_BUTTON_LEFT);
		frame(fx + c.x, fy + c.y, APP_BUTTON_LEFT);
		frame(fx + c.x, fy + c.y, 0);
		settle();
		EXPECT_EQ(rows(d), c.rows) << c.mode;
	}
}

TEST_F(ColorDialogTest, GammaChangesPicturesOnly) {
	WidgetDialogColor *d = open();
	d->setWebColor("4080c0");
	Image field = d->getFieldImage();
	Image preview = d->getPreviewImage();
	vec4 swatch = d->getSwatchSprite(8)->getLayerColor(1);
	vec4 color = d->getColor();
	d->setGamma(2.2f);
	EXPECT_FLOAT_EQ(d->getGamma(), 2.2f);
	EXPECT_STREQ(d->getWebColor(), "4080c0");
	EXPECT_EQ(d->getColor().x, color.x);
	EXPECT_NE(memcmp(field.getPixels(), d->getFieldImage().getPixels(), field.getSize()), 0);
	EXPECT_NE(memcmp(preview.getPixels(), d->getPreviewImage().getPixels(), preview.getSize()), 0);
	EXPECT_NE(d->getSwatchSprite(8)->getLayerColor(1).x, swatch.x);
	// exponents that give infinities or NaN still give levels in range
	struct Case { float gamma; int level0, level128, level255; } cases[] = {
		{ -1.0f, 255, 255, 255 },
		{ 0.0f, 255, 255, 255 },
		{ NAN, 0, 0, 255 },
		{ INFINITY, 0, 0, 255 },
		{ -INFINITY, 255, 255, 255 },
	};
	for(const Case &c : cases) {
		d->setGamma(c.gamma);
		EXPECT_EQ(d->getGammaLevel(0), c.level0) << c.gamma;
		EXPECT_EQ(d->getGammaLevel(128), c.level128) << c.gamma;
		EXPECT_EQ(d->getGammaLevel(255), c.level255) << c.gamma;
		EXPECT_STREQ(d->getWebColor(), "4080c0") << c.gamma;
	}
}

} // namespace
