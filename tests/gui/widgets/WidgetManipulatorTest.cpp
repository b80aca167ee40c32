// The translate, rotate and scale gizmos on the recording Gui: projection,
// picking, snapping and drags over a fixed camera.

#include <cmath>

#include "math/Transform.h"
#include "gui/widgets/WidgetManipulatorTranslator.h"
#include "gui/widgets/WidgetManipulatorRotator.h"
#include "gui/widgets/WidgetManipulatorScaler.h"
#include "gui/WidgetHarness.h"
#include "common/CommaLocale.h"

using namespace gui_test;

namespace {

// the kinds with their drag state in view
template <class T> class Open : public T {
	public:
		explicit Open(Gui *gui) : T(gui) { }
		using T::scale;
		using T::center;
		using T::screen_center;
		using T::start_point;
};

class ManipulatorTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			owned.clear();
			WidgetTest::TearDown();
		}
		template <class T> T *place(T *w, const vec3 &eye) {
			owned.push_back(w);
			gui->addChild(w, GUI_ALIGN_OVERLAP);
			w->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
			w->setModelview(lookAt(eye, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
			return w;
		}
		// a press at a, a drag to b over some frames, and the release
		void drag(const vec2 &a, const vec2 &b, int frames = 4) {
			frame((int)a.x, (int)a.y, APP_BUTTON_LEFT);
			for(int i = 1; i <= frames; i++) {
				vec2 p = a + (b - a) * ((float)i / frames);
				frame((int)lrintf(p.x), (int)lrintf(p.y), APP_BUTTON_LEFT);
			}
			frame((int)lrintf(b.x), (int)lrintf(b.y), 0);
		}
		bool drew(const std::string &text) {
			FixedFont *font = static_cast<FixedFont*>(gui->getFont());
			for(auto &d : font->draws) {
				if(std::wstring(text.begin(), text.end()) == d.text) return true;
			}
			return false;
		}
		std::vector<Widget*> owned;
};

using manipulator = ManipulatorTest;

TEST_F(manipulator, AccessorsAndRoutines) {
	WidgetManipulatorTranslator *t = place(new WidgetManipulatorTranslator(gui), vec3(0.0f, 0.0f, 10.0f));
	t->setSize(-5);
	EXPECT_EQ(t->getSize(), 0);
	t->setStep(0.0f);
	EXPECT_FLOAT_EQ(t->getStep(), 1e-6f);
	t->setStep(1.0f);
	struct Snap { float in, out; };
	for(Snap s : { Snap{ 2.5f, 3.0f }, Snap{ -2.5f, -3.0f }, Snap{ 0.4f, 0.0f }, Snap{ 0.0f, 0.0f }, Snap{ 1e30f, 1e30f } }) {
		EXPECT_FLOAT_EQ(t->snap_value(s.in), s.out) << s.in;
	}
	struct Dist { vec2 a, b, p; float d; };
	const Dist dists[] = {
		{ vec2(0, 0), vec2(0, 0), vec2(3, 4), 5.0f },
		{ vec2(0, 0), vec2(10, 0), vec2(3, 4), 4.0f },
		{ vec2(0, 0), vec2(10, 0), vec2(13, 4), 5.0f },
	};
	for(const Dist &d : dists) EXPECT_FLOAT_EQ(t->get_distance(d.a, d.b, d.p), d.d);
	// every setTransform fires CHANGED
	watch(t, "t", { GUI_CHANGED });
	t->setTransform(t->getTransform());
	frame(-1, -1);
	EXPECT_EQ(callsText(), "t CHANGED;");
	// the Gui's aspect goes into the projection
	gui->setSize(1024, 768);
	t->setProjection(mat4());
	EXPECT_FLOAT_EQ(t->getProjection().m00, 0.75f);
	gui->setSize(640, 480);
	// a point behind the camera keeps its side
	t->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
	vec2 front = t->transform_point(vec3(1.0f, 0.0f, 0.0f));
	vec2 behind = t->transform_point(vec3(1.0f, 0.0f, 20.0f));
	EXPECT_GT(front.x, 320.0f);
	EXPECT_GT(behind.x, 320.0f);
	// a plane seen edge-on gives the camera's foot on it, finite
	vec3 p = t->unproject_point(vec2(100.0f, 240.0f), vec4(1.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
	EXPECT_FLOAT_EQ(p.x, 0.0f);
	EXPECT_FLOAT_EQ(p.z, 10.0f);
}

TEST_F(manipulator, TranslatorDragsAlongX) {
	Open<WidgetManipulatorTranslator> *t = place(new Open<WidgetManipulatorTranslator>(gui), vec3(0.0f, 0.0f, 10.0f));
	watch(t, "gizmo", { GUI_CHANGED, GUI_CLICKED });
	settle();
	EXPECT_FLOAT_EQ(t->screen_center.x, 320.0f);
	EXPECT_FLOAT_EQ(t->screen_center.y, 240.0f);
	callsText();
	frame(420, 240, APP_BUTTON_LEFT);
	EXPECT_EQ(t->getHandle(), 0);
	frame(445, 240, APP_BUTTON_LEFT);
	frame(470, 240, APP_BUTTON_LEFT);
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	EXPECT_FALSE(font->draws.empty());
	frame(470, 240, 0);
	vec3 pos = t->getTransform().getColumn3(3);
	EXPECT_GT(pos.x, 0.0f);
	EXPECT_FLOAT_EQ(pos.y, 0.0f);
	EXPECT_FLOAT_EQ(pos.z, 0.0f);
	// 50 pixels of a 128-pixel arrow
	EXPECT_NEAR(pos.x, 50.0f / 128.0f * t->scale, 0.01f);
	std::string calls = callsText();
	EXPECT_TRUE(contains(calls, "gizmo CHANGED;")) << calls;
	EXPECT_TRUE(contains(calls, "gizmo CLICKED;")) << calls;
}

TEST_F(manipulator, TranslatorSnapsAndMissesKeepTheFocus) {
	Open<WidgetManipulatorTranslator> *t = place(new Open<WidgetManipulatorTranslator>(gui), vec3(0.0f, 0.0f, 10.0f));
	WidgetVBox *other = new WidgetVBox(gui);
	owned.push_back(other);
	gui->addChild(other, GUI_ALIGN_LEFT);
	other->setFocus();
	settle();
	// a press in the rectangle that hits no handle
	frame(300, 300, APP_BUTTON_LEFT);
	frame(300, 300, 0);
	EXPECT_TRUE(other->isFocused());
	// step 0.5 from (0.3, 0, 0): the first drag frame snaps to 0.5
	t->setStep(0.5f);
	t->setTransform(translate(0.3f, 0.0f, 0.0f));
	settle();
	watch(t, "t", { GUI_CHANGED });
	callsText();
	vec2 c = t->screen_center;
	frame((int)c.x + 60, (int)c.y, APP_BUTTON_LEFT);
	frame((int)c.x + 60, (int)c.y, APP_BUTTON_LEFT);
	EXPECT_FLOAT_EQ(t->getTransform().getColumn3(3).x, 0.5f);
	frame((int)c.x + 60, (int)c.y, 0);
	EXPECT_EQ(callsText(), "t CHANGED;");
	// the release fires no CHANGED; nothing is finite-less
	EXPECT_TRUE(std::isfinite(t->getTransform().m03));
}

TEST_F(manipulator, RotatorSnapsRingAngles) {
	vec3 eye(6.0f, 2.0f, 8.0f);
	Open<WidgetManipulatorRotator> *r = place(new Open<WidgetManipulatorRotator>(gui), eye);
	r->setStep(15.0f);
	mat4 start = scale(2.0f, 2.0f, 2.0f);
	r->setTransform(start);
	settle();
	// ring X: center + radius (cos t Z + sin t Y); a point facing the camera
	float rad = r->scale;
	auto ring = [&](float deg) {
		float t = deg * 3.14159265f / 180.0f;
		return r->transform_point(vec3(0.0f, rad * sinf(t), rad * cosf(t)));
	};
	// ring X faces the camera best near 14 degrees: a drag of 20 degrees
	vec2 a = ring(5.0f);
	vec2 b = ring(25.0f);
	frame((int)lrintf(a.x), (int)lrintf(a.y), APP_BUTTON_LEFT);
	ASSERT_EQ(r->getHandle(), 1);
	frame((int)lrintf(b.x), (int)lrintf(b.y), APP_BUTTON_LEFT);
	mat4 m = r->getTransform();
	// turned by 15 degrees about X, the scale of 2 kept
	vec3 y = m.getColumn3(1);
	EXPECT_NEAR(length(y), 2.0f, 1e-3f);
	float angle = atan2f(y.z, y.y) * 180.0f / 3.14159265f;
	EXPECT_NEAR(std::fabs(angle), 15.0f, 0.05f);
	EXPECT_TRUE(drew("15.0 0.0 0.0") || drew("-15.0 0.0 0.0"));
	EXPECT_FLOAT_EQ(m.getColumn3(3).x, 0.0f);
	// back at the press point: the start orientation
	frame((int)lrintf(a.x), (int)lrintf(a.y), APP_BUTTON_LEFT);
	m = r->getTransform();
	for(int i = 0; i < 16; i++) EXPECT_NEAR(m.get()[i], start.get()[i], 1e-4f) << i;
	frame((int)lrintf(a.x), (int)lrintf(a.y), 0);
	// a press outside the outline selects nothing
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(r->getHandle(), -1);
	frame(5, 5, 0);
	EXPECT_GT(r->getOutlineRadius(), rad);
}

TEST_F(manipulator, ScalerTurnsItsAxesAndScales) {
	Open<WidgetManipulatorScaler> *s = place(new Open<WidgetManipulatorScaler>(gui), vec3(0.0f, 0.0f, -10.0f));
	watch(s, "s", { GUI_CHANGED, GUI_CLICKED });
	settle();
	EXPECT_FLOAT_EQ(s->getAxisZ().z, -1.0f);
	EXPECT_EQ(s->getBasis(), mat4());
	// +X lies to the left on the screen from this side
	float px = 128.0f / s->scale;
	vec2 c = s->screen_center;
	vec2 a(c.x - 100.0f, c.y);
	vec2 b(c.x - 100.0f - 2.0f * px, c.y);
	frame((int)a.x, (int)a.y, APP_BUTTON_LEFT);
	ASSERT_EQ(s->getHandle(), 0);
	frame((int)lrintf(b.x), (int)b.y, APP_BUTTON_LEFT);
	frame((int)lrintf(b.x), (int)b.y, APP_BUTTON_LEFT);
	mat4 m = s->getTransform();
	EXPECT_NEAR(m.m00, 1.2f, 0.01f);
	EXPECT_FLOAT_EQ(m.m11, 1.0f);
	EXPECT_FLOAT_EQ(m.m22, 1.0f);
	EXPECT_TRUE(drew("1.200") || drew("1.199") || drew("1.201"));
	EXPECT_EQ(m.getColumn3(3), vec3(0.0f, 0.0f, 0.0f));
	frame((int)lrintf(b.x), (int)b.y, 0);
	std::string calls = callsText();
	EXPECT_TRUE(contains(calls, "s CLICKED;")) << calls;
	EXPECT_EQ(s->getBasis(), mat4());
}

// a host in a comma locale: the scale and the angle the gizmos show keep the point
TEST_F(manipulator, LabelsKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	Open<WidgetManipulatorScaler> *s = place(new Open<WidgetManipulatorScaler>(gui), vec3(0.0f, 0.0f, -10.0f));
	settle();
	float px = 128.0f / s->scale;
	vec2 c = s->screen_center;
	drag(vec2(c.x - 100.0f, c.y), vec2(c.x - 100.0f - 2.0f * px, c.y), 1);
	EXPECT_NEAR(s->getTransform().m00, 1.2f, 0.01f);
	EXPECT_TRUE(drew("1.200") || drew("1.199") || drew("1.201"));
	
	Open<WidgetManipulatorRotator> *r = place(new Open<WidgetManipulatorRotator>(gui), vec3(6.0f, 2.0f, 8.0f));
	s->setHidden(1);
	r->setStep(15.0f);
	settle();
	float rad = r->scale;
	auto ring = [&](float deg) {
		float t = deg * 3.14159265f / 180.0f;
		return r->transform_point(vec3(0.0f, rad * sinf(t), rad * cosf(t)));
	};
	drag(ring(5.0f), ring(25.0f), 1);
	EXPECT_TRUE(drew("15.0 0.0 0.0") || drew("-15.0 0.0 0.0"));
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	for(auto &d : font->draws) EXPECT_EQ(d.text.find(L','), std::wstring::npos) << std::string(d.text.begin(), d.text.end());
}

TEST_F(manipulator, EdgeOnPlanesStayFinite) {
	// a camera on the X axis sees the plane of normal X edge-on
	Open<WidgetManipulatorTranslator> *t = place(new Open<WidgetManipulatorTranslator>(gui), vec3(10.0f, 0.0f, 0.0f));
	settle();
	vec2 c = t->screen_center;
	for(int i = 0; i < 8; i++) frame((int)c.x + 3 * i, (int)c.y + 2 * i, APP_BUTTON_LEFT);
	frame((int)c.x, (int)c.y, 0);
	const float *m = t->getTransform().get();
	for(int i = 0; i < 16; i++) EXPECT_TRUE(std::isfinite(m[i])) << i;
	// a centre behind the camera is neither drawn nor picked
	t->setModelview(lookAt(vec3(0.0f, 0.0f, 10.0f), vec3(0.0f, 0.0f, 20.0f), vec3(0.0f, 1.0f, 0.0f)));
	ffp->batches.clear();
	settle();
	frame(320, 240, APP_BUTTON_LEFT);
	EXPECT_EQ(t->getHandle(), -1);
	frame(320, 240, 0);
}

} // namespace
