// Check boxes and radio cliques, spacers, layered sprites and the canvas on
// the recording Gui.

#include <algorithm>
#include <array>

#include "common/LogCapture.h"
#include "math/Transform.h"
#include "render/Texture.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetVSpacer.h"
#include "gui/widgets/WidgetHSpacer.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetCanvas.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class LeafTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			owned.clear();
			WidgetTest::TearDown();
		}
		template <class T> T *make(T *w) {
			owned.push_back(w);
			return w;
		}
		template <class T> T *place(T *w, int flags = GUI_ALIGN_LEFT | GUI_ALIGN_TOP) {
			make(w);
			gui->addChild(w, flags);
			return w;
		}
		void click(int x, int y) {
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
		}
		std::vector<Widget*> owned;
};

using checkbox = LeafTest;
using spacer = LeafTest;
using sprite = LeafTest;
using canvas = LeafTest;

// the members of a box's group by their data strings, in order
std::string groupOf(const WidgetCheckBox *box) {
	std::string ret;
	for(int i = 0; i < box->getNumGroupBoxes(); i++) ret += box->getGroupBox(i)->getData();
	return ret;
}

TEST_F(checkbox, PlainBoxTogglesOnThePress) {
	WidgetCheckBox *c = place(new WidgetCheckBox(gui, "check"));
	watch(c, "c", { GUI_CLICKED, GUI_CHANGED, GUI_DOUBLE_CLICKED });
	settle();
	// the text, 2 pixels and half the skin
	EXPECT_EQ(c->getWidth(), 40 + 2 + 16);
	EXPECT_EQ(c->getHeight(), 16);
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(c->isChecked(), 1);
	EXPECT_EQ(callsText(), "c CLICKED;c CHANGED;");
	frame(5, 5, 0);
	click(5, 5);
	EXPECT_EQ(c->isChecked(), 0);
	EXPECT_EQ(callsText(), "c CLICKED;c CHANGED;");
	// any non-zero state is stored as given
	c->setChecked(7);
	EXPECT_EQ(c->isChecked(), 7);
	c->setChecked(7);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "c CLICKED;c CHANGED;");
}

TEST_F(checkbox, RadioCliques) {
	WidgetCheckBox *a = make(new WidgetCheckBox(gui, "a"));
	WidgetCheckBox *b = make(new WidgetCheckBox(gui, "b"));
	WidgetCheckBox *c = make(new WidgetCheckBox(gui, "c"));
	a->setData("A");
	b->setData("B");
	c->setData("C");
	// A to B, then C to B: the clique C to A gives too
	a->addAttach(b);
	c->addAttach(b);
	EXPECT_EQ(groupOf(a), "BC");
	EXPECT_EQ(groupOf(b), "AC");
	EXPECT_EQ(groupOf(c), "AB");
	c->removeAttach(a);
	EXPECT_EQ(c->getNumGroupBoxes(), 0);
	EXPECT_EQ(groupOf(a), "B");
	EXPECT_EQ(groupOf(b), "A");
	c->addAttach(a);
	EXPECT_EQ(groupOf(a), "BC");
	EXPECT_EQ(groupOf(b), "AC");
	EXPECT_EQ(groupOf(c), "BA");
	// attaching again or another kind changes nothing
	c->addAttach(a);
	c->addAttach(gui->getRoot());
	EXPECT_EQ(groupOf(c), "BA");
	EXPECT_EQ(c->getNumAttaches(), 0);
	// a grouped box unchecks only from 1
	a->setChecked(1);
	EXPECT_EQ(a->isChecked(), 1);
	b->setChecked(1);
	EXPECT_EQ(a->isChecked(), 0);
	b->setChecked(0);
	EXPECT_EQ(b->isChecked(), 0);
	// a dying member leaves the others grouped
	owned.erase(std::find(owned.begin(), owned.end(), c));
	delete c;
	EXPECT_EQ(groupOf(a), "B");
	EXPECT_EQ(groupOf(b), "A");
}

TEST_F(checkbox, ClickInAGroupOfThree) {
	WidgetCheckBox *r[3];
	const char *names[] = { "r1", "r2", "r3" };
	for(int i = 0; i < 3; i++) {
		r[i] = place(new WidgetCheckBox(gui, names[i]));
		watch(r[i], names[i], { GUI_CLICKED, GUI_CHANGED });
	}
	r[1]->addAttach(r[0]);
	r[2]->addAttach(r[0]);
	r[0]->setChecked(1);
	settle();
	callsText();
	int y3 = r[2]->getPositionY() + 5;
	click(5, y3);
	EXPECT_EQ(callsText(), "r1 CLICKED;r1 CHANGED;r3 CLICKED;r3 CHANGED;");
	EXPECT_EQ(r[0]->isChecked(), 0);
	EXPECT_EQ(r[2]->isChecked(), 1);
	// a checked grouped box stays checked and fires nothing
	click(5, y3);
	EXPECT_EQ(r[2]->isChecked(), 1);
	EXPECT_EQ(callsText(), "");
}

TEST_F(spacer, FillTheBoxAndTakeNoInput) {
	WidgetHBox *row = place(new WidgetHBox(gui), GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	WidgetVBox *tall = make(new WidgetVBox(gui));
	tall->setHeight(50);
	row->addChild(tall);
	WidgetVSpacer *v = make(new WidgetVSpacer(gui));
	row->addChild(v);
	WidgetHSpacer *h = place(new WidgetHSpacer(gui), GUI_ALIGN_EXPAND);
	WidgetHSpacer *kept = place(new WidgetHSpacer(gui), GUI_ALIGN_OVERLAP);
	watch(h, "h", { GUI_FOCUS_IN, GUI_ENTER, GUI_CLICKED });
	settle();
	EXPECT_EQ(v->getWidth(), 8);
	EXPECT_EQ(v->getHeight(), 50);
	EXPECT_EQ(h->getWidth(), 640);
	EXPECT_EQ(h->getHeight(), 8);
	EXPECT_EQ(kept->getWidth(), 16);
	click(h->getPositionX() + 5, h->getPositionY() + 2);
	EXPECT_FALSE(h->isFocused());
	EXPECT_EQ(callsText(), "");
}

// the quad of the last textured batch as "x0 y0 x1 y1 s0 t0 s1 t1" in its frame
std::string lastQuad(RecordingFfp *ffp) {
	for(auto it = ffp->batches.rbegin(); it != ffp->batches.rend(); ++it) {
		if(it->lines || it->vertex.size() != 4) continue;
		const auto &q = it->vertex;
		char buf[128];
		snprintf(buf, sizeof(buf), "%g %g %g %g %g %g %g %g", q[0].xyz[0], q[0].xyz[1], q[2].xyz[0], q[2].xyz[1],
			q[0].texcoord[0], q[0].texcoord[1], q[2].texcoord[0], q[2].texcoord[1]);
		return buf;
	}
	return "";
}

TEST_F(sprite, LayersSizeAndDrawing) {
	Image image;
	ASSERT_TRUE(image.create2D(40, 20));
	WidgetSprite *s = place(new WidgetSprite(gui));
	EXPECT_EQ(s->getNumLayers(), 1);
	EXPECT_EQ(s->getRender(), nullptr);
	settle();
	EXPECT_EQ(s->getWidth(), 1);
	s->setImage(image);
	EXPECT_EQ(s->getBlendSrcFunc(), GUI_BLEND_SRC_ALPHA);
	EXPECT_EQ(s->getBlendDestFunc(), GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	EXPECT_EQ(s->getBufferMask(), GUI_BUFFER_ALL);
	settle();
	EXPECT_EQ(s->getWidth(), 40);
	EXPECT_EQ(s->getHeight(), 20);
	EXPECT_EQ(lastQuad(ffp), "0 0 40 20 0 0 1 1");
	// texcoords and flipping reach the quad; repeat clears the clamp bits
	s->setTexCoord(vec4(0.0f, 0.0f, 2.0f, 2.0f));
	s->setWrapRepeat(1);
	frame(-1, -1);
	EXPECT_EQ(lastQuad(ffp), "0 0 40 20 0 0 2 2");
	EXPECT_EQ(s->getRender()->getFlags() & TEXTURE_CLAMP, 0);
	s->setWrapRepeat(0);
	frame(-1, -1);
	EXPECT_EQ(s->getRender()->getFlags() & TEXTURE_CLAMP, TEXTURE_CLAMP);
	// a layer-0 translation of (10, 0) widens the sprite by 10
	s->setTransform(translate(10.0f, 0.0f, 0.0f));
	settle();
	EXPECT_EQ(s->getWidth(), 50);
	EXPECT_EQ(s->getHeight(), 20);
	s->setTransform(mat4());
	// a requested width scales every layer
	s->setWidth(20);
	settle();
	EXPECT_EQ(s->getWidth(), 20);
	EXPECT_FLOAT_EQ(s->getScaleX(), 0.5f);
	EXPECT_FLOAT_EQ(s->getScaleY(), 1.0f);
}

TEST_F(sprite, TextureSourcesAndOwnership) {
	Image image;
	ASSERT_TRUE(image.create2D(8, 8));
	WidgetSprite *s = place(new WidgetSprite(gui));
	int made = gui->created_textures;
	s->setImage(image);
	Texture *first = s->getRender();
	s->setImage(image);
	EXPECT_EQ(s->getRender(), first);
	EXPECT_EQ(gui->created_textures, made + 1);
	// an external texture lives on; the next image makes a new texture
	Texture *t = gui->createTexture(image);
	s->setRender(t, 1);
	EXPECT_EQ(s->getRender(), t);
	settle();
	EXPECT_EQ(lastQuad(ffp), "0 0 8 8 0 1 1 0");
	s->setImage(image);
	EXPECT_NE(s->getRender(), t);
	EXPECT_EQ(t->getWidth(), 8);
	// destroy: owned textures come back, external ones are forgotten
	int layer = s->addLayer();
	EXPECT_EQ(layer, 1);
	s->setLayerRender(1, t, 0);
	s->destroy();
	EXPECT_NE(s->getRender(), nullptr);
	EXPECT_EQ(s->getLayerRender(1), nullptr);
	// removing layer 0: the former layer 1 takes its place and its fields
	s->setLayerColor(1, vec4(1.0f, 0.0f, 0.0f, 1.0f));
	s->setLayerRender(1, t, 0);
	s->removeLayer(0);
	EXPECT_EQ(s->getNumLayers(), 1);
	EXPECT_EQ(s->getRender(), t);
	EXPECT_FLOAT_EQ(s->getColor().y, 0.0f);
	// a new layer after removals starts from the defaults
	EXPECT_EQ(s->addLayer(), 1);
	EXPECT_FLOAT_EQ(s->getLayerColor(1).y, 1.0f);
	EXPECT_STREQ(s->getLayerTexture(1), "");
	delete s;
	owned.clear();
	EXPECT_EQ(t->getWidth(), 8);
	delete t;
}

// Any file name that does not load, the empty one included, shows the
// placeholder on its layer; a null name shows nothing. The empty name used
// to show nothing.
TEST_F(sprite, UnloadableNamesShowThePlaceholder) {
	WidgetSprite *s = place(new WidgetSprite(gui));
	ASSERT_EQ(s->addLayer(), 1);
	struct Case { const char *name; bool placeholder; const char *stored; } cases[] = {
		{ "", true, "" }, { "no/such/file.png", true, "no/such/file.png" }, { nullptr, false, "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name ? c.name : "null");
		Texture *t = nullptr;
		std::string log = test_common::logOf([&] {
			s->setLayerTexture(1, c.name);
			t = s->getLayerRender(1);
		});
		// what names no image is reported, no name at all is not
		EXPECT_EQ(log.empty(), c.name == nullptr) << log;
		EXPECT_STREQ(s->getLayerTexture(1), c.stored);
		EXPECT_EQ(t != nullptr, c.placeholder);
		if(t) {
			EXPECT_TRUE(static_cast<TestTexture*>(t)->placeholder);
		}
	}
}

TEST_F(sprite, IndicesOutsideTheLayersAreRefused) {
	WidgetSprite *s = place(new WidgetSprite(gui));
	for(int bad : { -1, 99 }) {
		s->setLayerColor(bad, vec4(0.0f));
		s->setLayerTexture(bad, "x.png");
		s->setLayerBlendFunc(bad, 0, 0);
		s->setLayerTransform(bad, translate(1.0f, 2.0f, 3.0f));
		s->removeLayer(bad);
		EXPECT_FLOAT_EQ(s->getLayerColor(bad).x, 1.0f);
		EXPECT_EQ(s->getLayerBlendSrcFunc(bad), GUI_BLEND_SRC_ALPHA);
		EXPECT_EQ(s->getLayerRender(bad), nullptr);
		EXPECT_STREQ(s->getLayerTexture(bad), "");
		EXPECT_FLOAT_EQ(s->getLayerTransform(bad).m03, 0.0f);
		EXPECT_FLOAT_EQ(s->getLayerTexCoord(bad).z, 1.0f);
	}
	EXPECT_EQ(s->getNumLayers(), 1);
	// no layers: 1 x 1, nothing drawn
	s->removeLayer(0);
	ffp->batches.clear();
	settle();
	EXPECT_EQ(s->getWidth(), 1);
	EXPECT_EQ(lastQuad(ffp), "");
}

TEST_F(sprite, ClicksOnlyWithAClickCallback) {
	Image image;
	ASSERT_TRUE(image.create2D(40, 20));
	WidgetSprite *s = place(new WidgetSprite(gui));
	s->setImage(image);
	settle();
	click(5, 5);
	EXPECT_FALSE(s->isFocused());
	watch(s, "s", { GUI_CLICKED });
	click(5, 5);
	EXPECT_TRUE(s->isFocused());
	EXPECT_EQ(callsText(), "s CLICKED;");
}

// the triangles of the polygon batches as point lists "x,y x,y x,y|..."
std::vector<std::string> triangles(RecordingFfp *ffp) {
	std::vector<std::string> ret;
	for(auto &b : ffp->batches) {
		if(b.lines) continue;
		for(size_t i = 0; i + 2 < b.indices.size(); i += 3) {
			std::string t;
			for(int k = 0; k < 3; k++) {
				const auto &v = b.vertex[b.indices[i + k]];
				t += std::to_string((int)v.xyz[0]) + "," + std::to_string((int)v.xyz[1]) + " ";
			}
			ret.push_back(t);
		}
	}
	return ret;
}

// the area in pixels that the non-degenerate triangles cover
int coveredArea(const std::vector<std::string> &tris, int size) {
	struct P { float x, y; };
	std::vector<std::array<P, 3>> list;
	for(auto &t : tris) {
		std::array<P, 3> p;
		sscanf(t.c_str(), "%f,%f %f,%f %f,%f", &p[0].x, &p[0].y, &p[1].x, &p[1].y, &p[2].x, &p[2].y);
		list.push_back(p);
	}
	auto side = [](P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
	// 8 x 8 samples a pixel, off the edges of these shapes
	int n = 0;
	for(int y = 0; y < size * 8; y++) {
		for(int x = 0; x < size * 8; x++) {
			P c = { (x + 0.31f) / 8.0f, (y + 0.57f) / 8.0f };
			bool in = false;
			for(auto &p : list) {
				if(side(p[0], p[1], p[2]) == 0.0f) continue;
				float d0 = side(p[0], p[1], c), d1 = side(p[1], p[2], c), d2 = side(p[2], p[0], c);
				if((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0)) in = true;
			}
			n += in;
		}
	}
	return (n + 32) / 64;
}

TEST_F(canvas, PolygonsFillAsFans) {
	WidgetCanvas *c = place(new WidgetCanvas(gui));
	c->setWidth(200);
	c->setHeight(100);
	settle();
	EXPECT_EQ(c->getWidth(), 200);
	EXPECT_EQ(c->getHeight(), 100);
	struct Case { std::vector<vec3> points; int area; };
	const Case cases[] = {
		{ { vec3(0, 0, 0), vec3(10, 0, 0), vec3(10, 10, 0), vec3(0, 10, 0) }, 100 },	// clockwise on screen
		{ { vec3(0, 0, 0), vec3(0, 10, 0), vec3(10, 10, 0), vec3(10, 0, 0) }, 100 },	// the other winding
		// the L as a fan from (20,10): it covers part of the cut-out square
		{ { vec3(20, 10, 0), vec3(10, 10, 0), vec3(10, 20, 0), vec3(0, 20, 0), vec3(0, 0, 0), vec3(20, 0, 0) }, 350 },
		{ { vec3(0, 0, 0), vec3(10, 0, 0) }, 0 },
		{ {}, 0 },
	};
	for(const Case &k : cases) {
		while(c->getNumPolygons()) c->removePolygon(0);
		int p = c->addPolygon();
		for(const vec3 &v : k.points) c->addPolygonPoint(p, v);
		ffp->batches.clear();
		frame(-1, -1);
		EXPECT_NEAR(coveredArea(triangles(ffp), 30), k.area, 2) << k.points.size();
	}
}

TEST_F(canvas, ItemsOrderAndIndices) {
	WidgetCanvas *c = place(new WidgetCanvas(gui));
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	EXPECT_EQ(c->addLine(), 0);
	EXPECT_EQ(c->addLine(), 1);
	EXPECT_EQ(c->addLine(), 2);
	c->setLineColor(1, vec4(0.5f, 0.5f, 0.5f, 1.0f));
	c->removeLine(0);
	EXPECT_EQ(c->getNumLines(), 2);
	EXPECT_FLOAT_EQ(c->getLineColor(0).x, 0.5f);
	c->removeLine(1);
	c->addLinePoint(0, vec3(0, 0, 0));
	c->addLinePoint(0, vec3(10, 0, 0));
	c->addLinePoint(0, vec3(10, 10, 0));
	int t = c->addText();
	EXPECT_EQ(c->getTextSize(t), 14);
	c->setTextSize(t, 40);
	c->setTextPosition(t, vec3(3.7f, 4.2f, 0.0f));
	int p = c->addPolygon();
	for(vec3 v : { vec3(0, 0, 0), vec3(5, 0, 0), vec3(5, 5, 0) }) c->addPolygonPoint(p, v);
	settle();
	// a text without a string draws nothing
	EXPECT_TRUE(font->draws.empty());
	c->setText(t, "hi");
	ffp->batches.clear();
	frame(-1, -1);
	ASSERT_EQ(font->draws.size(), 1u);
	EXPECT_EQ(font->draws[0].x, 3);
	EXPECT_EQ(font->draws[0].size, 14);
	// polygons first, lines last; the polyline is open
	ASSERT_GE(ffp->batches.size(), 2u);
	EXPECT_FALSE(ffp->batches.front().lines);
	EXPECT_TRUE(ffp->batches.back().lines);
	EXPECT_EQ(ffp->batches.back().indices.size(), 4u);
	// indices outside the lists are refused; getters give a new item's values
	for(int bad : { -1, 99 }) {
		c->setLineColor(bad, vec4(0.0f));
		c->setPolygonBlendFunc(bad, 0, 0);
		c->setText(bad, "x");
		c->removeText(bad);
		c->removeLinePoint(0, bad);
		EXPECT_EQ(c->addLinePoint(bad, vec3(1, 1, 1)), -1);
		EXPECT_EQ(c->addPolygonPoint(bad, vec3(1, 1, 1)), -1);
		EXPECT_FLOAT_EQ(c->getLineColor(bad).x, 1.0f);
		EXPECT_EQ(c->getPolygonBlendSrcFunc(bad), GUI_BLEND_SRC_ALPHA);
		EXPECT_STREQ(c->getText(bad), "");
		EXPECT_FLOAT_EQ(c->getLinePoint(0, bad).x, 0.0f);
		EXPECT_EQ(c->getNumPolygonPoints(bad), 0);
	}
	EXPECT_EQ(c->getNumLinePoints(0), 3);
	EXPECT_EQ(c->getNumTexts(), 1);
	// a new text after a removal starts from the defaults
	c->removeText(0);
	EXPECT_EQ(c->addText(), 0);
	EXPECT_STREQ(c->getText(0), "");
	EXPECT_FLOAT_EQ(c->getTextPosition(0).x, 0.0f);
	// a pen far outside the int range is cut, not undefined
	c->setText(0, "far");
	c->setTextPosition(0, vec3(1e30f, -1e30f, 0.0f));
	frame(-1, -1);
}

} // namespace
