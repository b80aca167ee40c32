// Pictures of the widget controls on the OpenGL GUI (Mesa under a private X
// server), compared with committed references: labels, buttons, check boxes,
// an icon, a spacer and a canvas; a menu window whose buttons read in every
// state; sprites tiling and turned over; sliders,
// scroll bars and a spin box at rest and highlighted; the three gizmos over
// a fixed camera and the translator mid-drag with its labels; a video frame
// converted from Y, U, V while drawn.
//
// References live in tests/render/opengl/references/widgets_*.png and are
// made again after a driver change (never to widen the tolerance) by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLWidgetScreenshotTest'
// A picture passes when no more than 0.1 % of its pixels differ from the
// reference by more than 2 in any channel.

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/LogCapture.h"
#include "engine/App.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLTestUtil.h"
#include "render/Texture.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetHSpacer.h"
#include "gui/widgets/WidgetCanvas.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/containers/WidgetWindow.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetManipulatorTranslator.h"
#include "gui/widgets/WidgetManipulatorRotator.h"
#include "gui/widgets/WidgetManipulatorScaler.h"
#include "gui/widgets/WidgetSpriteVideo.h"

using namespace gl_test;

namespace {

enum {
	GL_WIDGET_SCREENSHOT_WIDTH = 320,
	GL_WIDGET_SCREENSHOT_HEIGHT = 240,
	GL_WIDGET_SCREENSHOT_CHANNEL_TOLERANCE = 2,
};
const double GL_WIDGET_SCREENSHOT_PIXEL_TOLERANCE = 0.001;

std::string glWidgetScreenshotSourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }
std::string glWidgetScreenshotReferencePath(const std::string &name) { return glWidgetScreenshotSourcePath("tests/render/opengl/references/" + name); }

void glWidgetScreenshotReadFrame(Image &image) {
	ASSERT_TRUE(image.create2D(GL_WIDGET_SCREENSHOT_WIDTH,GL_WIDGET_SCREENSHOT_HEIGHT,IMAGE_FORMAT_RGB8,1,1));
	dlglPixelStorei(GL_PACK_ALIGNMENT,1);
	dlglReadPixels(0,0,GL_WIDGET_SCREENSHOT_WIDTH,GL_WIDGET_SCREENSHOT_HEIGHT,GL_RGB,GL_UNSIGNED_BYTE,image.getPixels());
	ASSERT_TRUE(image.flip());
}

double differing(const Image &a,const Image &b) {
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat()) return 1.0;
	const unsigned char *p = a.getPixels();
	const unsigned char *q = b.getPixels();
	int n = a.getWidth() * a.getHeight();
	int over = 0;
	for(int i = 0; i < n; i++) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)p[i * 3 + c] - (int)q[i * 3 + c]));
		if(worst > GL_WIDGET_SCREENSHOT_CHANNEL_TOLERANCE) over++;
	}
	return (double)over / n;
}

void glWidgetScreenshotExpectReference(const Image &frame,const std::string &name) {
	std::string path = glWidgetScreenshotReferencePath(name);
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update,"1") == 0) {
		ASSERT_TRUE(frame.save(path.c_str())) << path;
		return;
	}
	Image reference;
	ASSERT_TRUE(reference.load(path.c_str())) << path;
	if(reference.getFormat() != IMAGE_FORMAT_RGB8) { ASSERT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8)); }
	double share = differing(frame,reference);
	if(share > GL_WIDGET_SCREENSHOT_PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + name;
		frame.save(failed.c_str());
		ADD_FAILURE() << name << ": " << share * 100.0 << " % of the pixels differ; the frame is in " << failed;
	}
}

// a picture of four coloured quarters
Image quarters(int size) {
	Image image;
	image.create2D(size,size);
	unsigned char *p = image.getPixels();
	for(int y = 0; y < size; y++) {
		for(int x = 0; x < size; x++) {
			int q = (y < size / 2) * 2 + (x < size / 2);
			const unsigned char colors[4][3] = { { 255, 255, 255 }, { 0, 0, 255 }, { 0, 255, 0 }, { 255, 0, 0 } };
			unsigned char *t = p + (y * size + x) * 4;
			t[0] = colors[q][0];
			t[1] = colors[q][1];
			t[2] = colors[q][2];
			t[3] = 255;
		}
	}
	return image;
}

class GLWidgetScreenshotTest : public GLContextTest {
	protected:
		void SetUp() override {
			GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			gui.reset(new GLGui(glWidgetScreenshotSourcePath("data/core/gui/").c_str()));
			gui->setSize(GL_WIDGET_SCREENSHOT_WIDTH,GL_WIDGET_SCREENSHOT_HEIGHT);
		}
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			owned.clear();
			Gui::setFocus(nullptr);
			Gui::setMouseGrab(0);
			gui.reset();
			GLContextTest::TearDown();
		}
		template <class T> T *add(T *w,int flags = GUI_ALIGN_LEFT) {
			owned.push_back(w);
			gui->addChild(w,flags);
			return w;
		}
		// one GUI frame over a dark background
		void frame(int x,int y,int buttons,float ifps = 0.05f) {
			GLExt::setViewport(0,0,GL_WIDGET_SCREENSHOT_WIDTH,GL_WIDGET_SCREENSHOT_HEIGHT);
			dlglClearColor(0.15f,0.2f,0.25f,1.0f);
			dlglClearStencil(0);
			dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
			gui->enable(GL_WIDGET_SCREENSHOT_WIDTH,GL_WIDGET_SCREENSHOT_HEIGHT);
			gui->update(ifps);
			gui->render(x,y,buttons,0);
			gui->disable();
		}
		// frames until the fades have settled
		void settle(int x = -100,int y = -100) {
			for(int i = 0; i < 4; i++) frame(x,y,0,1.0f);
		}
		std::unique_ptr<GLGui> gui;
		std::vector<Widget*> owned;
};

TEST_F(GLWidgetScreenshotTest, Controls) {
	add(new WidgetLabel(gui.get(),"Caption"));
	add(new WidgetButton(gui.get(),"Push"));
	WidgetButton *toggle = add(new WidgetButton(gui.get(),"Toggle"));
	toggle->setToggleable(1);
	toggle->setToggled(1);
	WidgetCheckBox *c1 = add(new WidgetCheckBox(gui.get(),"Check"));
	c1->setChecked(1);
	WidgetCheckBox *r1 = add(new WidgetCheckBox(gui.get(),"One"));
	WidgetCheckBox *r2 = add(new WidgetCheckBox(gui.get(),"Two"));
	r2->addAttach(r1);
	r1->setChecked(1);
	WidgetIcon *icon = add(new WidgetIcon(gui.get()));
	icon->setImage(quarters(64));
	add(new WidgetHSpacer(gui.get()),GUI_ALIGN_EXPAND);
	WidgetCanvas *canvas = add(new WidgetCanvas(gui.get()));
	canvas->setWidth(200);
	canvas->setHeight(40);
	int p = canvas->addPolygon();
	canvas->setPolygonColor(p,vec4(0.2f,0.7f,0.2f,1.0f));
	for(vec3 v : { vec3(0,0,0), vec3(60,0,0), vec3(60,30,0), vec3(0,30,0) }) canvas->addPolygonPoint(p,v);
	int q = canvas->addPolygon();
	canvas->setPolygonColor(q,vec4(0.8f,0.3f,0.8f,1.0f));
	for(vec3 v : { vec3(140,0,0), vec3(140,30,0), vec3(200,30,0), vec3(200,0,0) }) canvas->addPolygonPoint(q,v);
	int l = canvas->addLine();
	canvas->setLineColor(l,vec4(1.0f,1.0f,0.0f,1.0f));
	canvas->addLinePoint(l,vec3(0,39,0));
	canvas->addLinePoint(l,vec3(199,0,0));
	int t = canvas->addText();
	canvas->setText(t,"canvas");
	canvas->setTextPosition(t,vec3(70,10,0));
	settle();
	Image image;
	glWidgetScreenshotReadFrame(image);
	glWidgetScreenshotExpectReference(image,"widgets_controls.png");
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

// the contrast ratio of two colours of the picture, 1 to 21
double contrast(const Image &image,int x0,int y0,int x1,int y1) {
	auto luminance = [&](int x,int y) {
		const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 3;
		double l[3];
		for(int c = 0; c < 3; c++) {
			double v = p[c] / 255.0;
			l[c] = (v <= 0.03928) ? v / 12.92 : pow((v + 0.055) / 1.055,2.4);
		}
		return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
	};
	double a = luminance(x0,y0);
	double b = luminance(x1,y1);
	return (std::max(a,b) + 0.05) / (std::min(a,b) + 0.05);
}

/* A menu window like the demo's: its labels keep the GUI's default text
 * colours and read on the button's fill at rest, under the mouse, pressed,
 * disabled and held down. The text's brightest pixel is set against the
 * fill beside it.
 */
TEST_F(GLWidgetScreenshotTest, MenuButtonsReadInEveryState) {
	WidgetWindow *window = new WidgetWindow(gui.get(),"Menu");
	owned.push_back(window);
	window->setSpace(16,4);
	struct Case { const char *text; WidgetButton *button; double least; };
	Case cases[] = {
		{ "At rest", nullptr, 4.5 },
		{ "Hovered", nullptr, 4.5 },
		{ "Pressed", nullptr, 4.5 },
		{ "Disabled", nullptr, 3.0 },
	};
	for(Case &c : cases) {
		c.button = new WidgetButton(gui.get(),c.text);
		owned.push_back(c.button);
		c.button->setWidth(200);
		c.button->setFontSize(20);
		window->addChild(c.button,GUI_ALIGN_EXPAND);
	}
	cases[2].button->setToggleable(1);
	cases[2].button->setToggled(1);
	cases[3].button->setEnabled(0);
	// centred as it is added, with its buttons
	gui->addChild(window,GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
	settle();
	// the mouse at (-100, -100) tells where each button lies on the screen
	struct Box { int x, y, w, h; };
	std::vector<Box> boxes;
	for(const Case &c : cases) {
		boxes.push_back(Box{ -100 - c.button->getMouseX(), -100 - c.button->getMouseY(), c.button->getWidth(), c.button->getHeight() });
		const Box &b = boxes.back();
		ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= GL_WIDGET_SCREENSHOT_WIDTH && b.y + b.h <= GL_WIDGET_SCREENSHOT_HEIGHT) << c.text << " lies off the screen";
	}
	// the text's brightest pixel against the fill left of the text
	auto expectReadable = [&](const Image &image,const Box &b,double least,const char *state) {
		int fx = b.x + 6, fy = b.y + b.h / 2;
		int tx = fx, ty = fy, best = -1;
		for(int y = b.y + 3; y < b.y + b.h - 3; y++) {
			for(int x = b.x + 3; x < b.x + b.w - 3; x++) {
				const unsigned char *p = image.getPixels() + (y * GL_WIDGET_SCREENSHOT_WIDTH + x) * 3;
				int sum = p[0] + p[1] + p[2];
				if(sum > best) { best = sum; tx = x; ty = y; }
			}
		}
		EXPECT_GE(contrast(image,tx,ty,fx,fy),least) << state;
	};
	settle(boxes[1].x + boxes[1].w / 2,boxes[1].y + boxes[1].h / 2);
	Image image;
	glWidgetScreenshotReadFrame(image);
	glWidgetScreenshotExpectReference(image,"widgets_menu.png");
	for(size_t i = 0; i < boxes.size(); i++) expectReadable(image,boxes[i],cases[i].least,cases[i].text);
	
	// held down under the mouse: the pressed look with the highlight over it
	const Box &held = boxes[0];
	for(int i = 0; i < 4; i++) frame(held.x + held.w / 2,held.y + held.h / 2,APP_BUTTON_LEFT,1.0f);
	Image pressed;
	glWidgetScreenshotReadFrame(pressed);
	EXPECT_GT(differing(image,pressed),0.0);
	expectReadable(pressed,held,4.5,"held down");
	frame(-100,-100,0,1.0f);
}

TEST_F(GLWidgetScreenshotTest, SpritesTileAndTurnOver) {
	Image picture = quarters(32);
	WidgetHBox *row = add(new WidgetHBox(gui.get(),8,8));
	WidgetSprite *plain = new WidgetSprite(gui.get());
	WidgetSprite *tiled = new WidgetSprite(gui.get());
	WidgetSprite *flipped = new WidgetSprite(gui.get());
	owned.push_back(plain);
	owned.push_back(tiled);
	owned.push_back(flipped);
	plain->setImage(picture);
	tiled->setImage(picture);
	tiled->setTexCoord(vec4(0.0f,0.0f,2.0f,2.0f));
	tiled->setWrapRepeat(1);
	flipped->setImage(picture);
	Texture *texture = gui->createTexture(picture);
	flipped->setRender(texture,1);
	for(WidgetSprite *s : { plain, tiled, flipped }) {
		s->setWidth(64);
		s->setHeight(64);
		row->addChild(s);
	}
	settle();
	Image image;
	glWidgetScreenshotReadFrame(image);
	glWidgetScreenshotExpectReference(image,"widgets_sprites.png");
	// texture coordinates 0..2 repeat the picture: both halves of a row agree
	int x0 = plain->getPositionX() + row->getPositionX();
	int y0 = plain->getPositionY() + row->getPositionY();
	Pixel a = readPixel(x0 + 8,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (y0 + 8));
	Pixel b = readPixel(tiled->getPositionX() + row->getPositionX() + 8,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (y0 + 8));
	Pixel c = readPixel(tiled->getPositionX() + row->getPositionX() + 40,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (y0 + 8));
	EXPECT_EQ(a.r,b.r);
	EXPECT_EQ(b.r,c.r);
	EXPECT_EQ(b.b,c.b);
	// turned over: the top-left corner shows the picture's bottom-left
	Pixel d = readPixel(flipped->getPositionX() + row->getPositionX() + 8,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (y0 + 8));
	Pixel e = readPixel(x0 + 8,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (y0 + 56));
	EXPECT_EQ(d.r,e.r);
	EXPECT_EQ(d.g,e.g);
	EXPECT_NE(d.b,a.b);
	row->removeChild(flipped);
	delete flipped;
	owned.pop_back();
	delete texture;
}

TEST_F(GLWidgetScreenshotTest, ValueControlsAtRestAndHighlighted) {
	WidgetHSlider *h = add(new WidgetHSlider(gui.get(),0,100,30));
	h->setWidth(200);
	WidgetVSlider *v = add(new WidgetVSlider(gui.get(),0,100,70));
	v->setHeight(60);
	WidgetHScroll *hs = add(new WidgetHScroll(gui.get(),100,20,1,40));
	hs->setWidth(200);
	WidgetVScroll *vs = add(new WidgetVScroll(gui.get(),100,50,1,10));
	vs->setHeight(80);
	WidgetSpinBox *spin = add(new WidgetSpinBox(gui.get(),0,10,5));
	settle();
	Image rest;
	glWidgetScreenshotReadFrame(rest);
	glWidgetScreenshotExpectReference(rest,"widgets_values.png");
	// the mouse over the scroll bar and the slider pressed: highlights
	spin->setFocus();
	settle(hs->getPositionX() + 100,hs->getPositionY() + 2);
	h->setFocus();
	frame(-100,-100,0,1.0f);
	Image lit;
	glWidgetScreenshotReadFrame(lit);
	glWidgetScreenshotExpectReference(lit,"widgets_values_lit.png");
	EXPECT_GT(differing(rest,lit),0.0);
}

TEST_F(GLWidgetScreenshotTest, Gizmos) {
	mat4 projection = perspective(60.0f,1.0f,0.1f,100.0f);
	mat4 modelview = lookAt(vec3(4.0f,5.0f,10.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f));
	WidgetManipulator *gizmos[3] = {
		add(new WidgetManipulatorTranslator(gui.get()),GUI_ALIGN_OVERLAP),
		add(new WidgetManipulatorRotator(gui.get()),GUI_ALIGN_OVERLAP),
		add(new WidgetManipulatorScaler(gui.get()),GUI_ALIGN_OVERLAP),
	};
	for(int i = 0; i < 3; i++) {
		gizmos[i]->setSize(40);
		gizmos[i]->setProjection(projection);
		gizmos[i]->setModelview(modelview);
		gizmos[i]->setTransform(translate(-5.0f + 5.0f * i,0.0f,0.0f));
	}
	settle();
	Image image;
	glWidgetScreenshotReadFrame(image);
	glWidgetScreenshotExpectReference(image,"widgets_gizmos.png");
	// the translator mid-drag along X with its label
	WidgetManipulatorTranslator *t = static_cast<WidgetManipulatorTranslator*>(gizmos[0]);
	vec2 c = t->transform_point(vec3(-5.0f,0.0f,0.0f));
	vec2 end = t->transform_point(vec3(-4.0f,0.0f,0.0f));
	vec2 on = c + (end - c) * 0.8f;
	vec2 to = on + (end - c) * 0.6f;
	frame((int)on.x,(int)on.y,1);
	EXPECT_EQ(t->getHandle(),0);
	frame((int)to.x,(int)to.y,1);
	frame((int)to.x,(int)to.y,1);
	Image drag;
	glWidgetScreenshotReadFrame(drag);
	glWidgetScreenshotExpectReference(drag,"widgets_gizmo_drag.png");
	EXPECT_GT(t->getTransform().getColumn3(3).x,-5.0f);
	frame((int)to.x,(int)to.y,0);
}

// the YUV frame on layer 0 reaches the screen converted to RGB, its
// limited-range values expanded
TEST_F(GLWidgetScreenshotTest, VideoFramesConvertWhileDrawn) {
	WidgetSpriteVideo *video = add(new WidgetSpriteVideo(gui.get(),glWidgetScreenshotSourcePath("tests/gui/data/halves.ogv").c_str()),GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	ASSERT_TRUE(video->hasVideo());
	video->play();
	for(int i = 0; i < 5; i++) frame(-100,-100,0,0.04f);
	const Image &yuv = video->getImage();
	ASSERT_EQ(yuv.getFormat(),IMAGE_FORMAT_RGB8);
	int w = yuv.getWidth();
	int h = yuv.getHeight();
	ASSERT_GT(w,4);
	ASSERT_GT(h,4);
	int checked = 0;
	// texels inside an even patch, so that filtering at an edge plays no part
	auto even = [&](int x,int y) {
		const unsigned char *t = yuv.getPixels() + (y * w + x) * 3;
		for(int dy = -1; dy <= 1; dy++) {
			for(int dx = -1; dx <= 1; dx++) {
				const unsigned char *n = yuv.getPixels() + ((y + dy) * w + x + dx) * 3;
				for(int c = 0; c < 3; c++) if(abs((int)n[c] - (int)t[c]) > 2) return false;
			}
		}
		return true;
	};
	for(int y = 1; y < h - 1; y++) {
		for(int x = 1; x < w - 1; x++) {
			if(even(x,y) == false) continue;
			const unsigned char *t = yuv.getPixels() + (y * w + x) * 3;
			float Y = (t[0] - 16.0f) / 219.0f, U = (t[1] - 128.0f) / 224.0f, V = (t[2] - 128.0f) / 224.0f;
			float rgb[3] = { Y + 1.402f * V, Y - 0.71414f * V - 0.34414f * U, Y + 1.772f * U };
			Pixel p = readPixel(video->getPositionX() + x,GL_WIDGET_SCREENSHOT_HEIGHT - 1 - (video->getPositionY() + y));
			int got[3] = { p.r, p.g, p.b };
			for(int c = 0; c < 3; c++) {
				int want = (int)(std::min(std::max(rgb[c],0.0f),1.0f) * 255.0f + 0.5f);
				EXPECT_NEAR(got[c],want,6) << x << "," << y << " channel " << c;
			}
			checked++;
		}
	}
	EXPECT_GT(checked,20);
}

} // namespace
