// The profiler: the interval stack, value counters, charts, the table and
// the ageing of untouched counters, on a clock the test moves.

#include "common/LogCapture.h"
#include "gui/Profiler.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

static long long fake_time = 0;
static long long fakeClock() { return fake_time; }

class ProfilerTest : public GuiTest {
	protected:
		void SetUp() override {
			GuiTest::SetUp();
			fake_time = 0;
			WidgetProfiler::setTimeFunction(fakeClock);
			gui = new TestGui();
			gui->setSize(1024, 512);
			profiler = new Profiler(gui, "profiler.ttf", 13);
			font = static_cast<FixedFont*>(gui->loadFont("profiler.ttf"));
			profiler->setEnabled(1);
		}
		void TearDown() override {
			delete profiler;
			delete gui;
			WidgetProfiler::setTimeFunction(nullptr);
			GuiTest::TearDown();
		}
		
		// one GUI frame; returns the texts drawn
		std::vector<std::wstring> frame() {
			font->draws.clear();
			logOf([&] { gui->render(0, 0, 0, 0); });
			std::vector<std::wstring> ret;
			for(auto &d : font->draws) ret.push_back(d.text);
			return ret;
		}
		
		TestGui *gui = nullptr;
		Profiler *profiler = nullptr;
		FixedFont *font = nullptr;
};

TEST_F(ProfilerTest, StackLimits) {
	profiler->begin("a");
	fake_time += 500;
	EXPECT_FLOAT_EQ(profiler->end(), 0.05f);
	float result = 1.0f;
	std::string log = logOf([&] { result = profiler->end(); });
	EXPECT_TRUE(contains(log, "WidgetProfiler::end(): stack underflow")) << log;
	EXPECT_EQ(result, 0.0f);
	
	log = logOf([&] { for(int i = 0; i < 65; i++) profiler->begin("deep"); });
	EXPECT_EQ(count(log, "WidgetProfiler::begin(): stack overflow"), 1);
	log = logOf([&] { for(int i = 0; i < 64; i++) profiler->end(); });
	EXPECT_EQ(log, "");
	EXPECT_TRUE(contains(logOf([&] { profiler->end(); }), "stack underflow"));
}

TEST_F(ProfilerTest, TenMillisecondsConverge) {
	float color[4] = { 1, 0, 0, 1 };
	float last = 0.0f;
	for(int i = 0; i < 200; i++) {
		profiler->begin("frame", color);
		fake_time += 10000;
		float value = profiler->end();
		EXPECT_LE(value, 10.0f + 1e-3f);
		EXPECT_GE(value, last);
		last = value;
		frame();
	}
	EXPECT_NEAR(last, 10.0f, 1e-3f);
	EXPECT_LT(last, 10.0f);
	const WidgetProfiler::Counter *c = profiler->getWidget()->getCounter(0);
	EXPECT_STREQ(c->text.get(), "10.000ms");
	
	// two pairs of one name in a frame add up, the decay once
	profiler->begin("frame");
	fake_time += 1000;
	profiler->end();
	profiler->begin("frame");
	fake_time += 1000;
	float value = profiler->end();
	EXPECT_NEAR(value, last * 0.9f + 0.2f, 1e-4f);
}

TEST_F(ProfilerTest, ValueCounters) {
	float color[4] = { 0, 1, 0, 1 };
	profiler->setValue("fps", "", 60.0f, 120.0f, color);
	profiler->setValue("tris", " k", 7, 10, nullptr);
	EXPECT_FLOAT_EQ(profiler->getValue("fps"), 25.0f);
	EXPECT_FLOAT_EQ(profiler->getValue("tris"), 0.0f);
	EXPECT_FLOAT_EQ(profiler->getValue("none"), 0.0f);
	auto texts = frame();
	EXPECT_EQ(texts, (std::vector<std::wstring>{ L"fps", L"60.000", L"tris", L"7 k" }));
	
	// the chart: 512 connected points, the newest at the right edge at half height
	const auto &b = ffp->batches;
	const RecordingFfp::Batch *chart = nullptr;
	for(const auto &x : b) if(x.lines) chart = &x;
	ASSERT_NE(chart, nullptr);
	ASSERT_EQ(chart->vertex.size(), 512u);
	EXPECT_EQ(chart->indices.size(), 511u * 2);
	EXPECT_FLOAT_EQ(chart->vertex[511].xyz[0], 1024.0f);
	EXPECT_FLOAT_EQ(chart->vertex[511].xyz[1], 256.0f);
	EXPECT_FLOAT_EQ(chart->vertex[0].xyz[1], 512.0f);
	EXPECT_EQ(chart->vertex[511].color[1], 255);
	// only one chart: the counter without colour has none
	int charts = 0;
	for(const auto &x : b) charts += x.lines;
	EXPECT_EQ(charts, 1);
	// charts off draws no lines
	profiler->setCharts(0);
	EXPECT_EQ(profiler->getCharts(), 0);
	ffp->batches.clear();
	profiler->setValue("fps", "", 60.0f, 120.0f, color);
	frame();
	for(const auto &x : ffp->batches) EXPECT_FALSE(x.lines);
	// the table's backdrop: an untextured quad in the corner
	EXPECT_EQ(gui->blends.front(), std::make_pair((int)GUI_BLEND_NONE, (int)GUI_BLEND_NONE));
}

TEST_F(ProfilerTest, UntouchedCounterAgesOut) {
	profiler->begin("once");
	fake_time += 5000;
	profiler->end();
	EXPECT_EQ(frame(), (std::vector<std::wstring>{ L"once", L"0.500ms" }));
	// hidden from the next drawing on
	for(int i = 2; i <= 16; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(frame().empty());
		EXPECT_EQ(profiler->getWidget()->getNumCounters(), 1);
	}
	// deleted at the 17th drawing after its last touch
	frame();
	EXPECT_EQ(profiler->getWidget()->getNumCounters(), 1);
	frame();
	EXPECT_EQ(profiler->getWidget()->getNumCounters(), 0);
	// a new one starts from 0
	profiler->begin("once");
	fake_time += 1000;
	EXPECT_FLOAT_EQ(profiler->end(), 0.1f);
}

TEST_F(ProfilerTest, DisabledDoesNothing) {
	profiler->setValue("x", "", 1, 2, nullptr);
	profiler->setEnabled(0);
	EXPECT_EQ(gui->getNumChilds(), 0);
	profiler->begin("y");
	EXPECT_EQ(profiler->end(), 0.0f);
	EXPECT_EQ(profiler->getValue("x"), 0.0f);
	EXPECT_TRUE(frame().empty());
	EXPECT_EQ(profiler->getWidget()->getNumCounters(), 1);
	profiler->setEnabled(1);
	EXPECT_EQ(gui->getNumChilds(), 1);
	EXPECT_EQ(gui->getChild(0)->getFlags(), GUI_ALIGN_OVERLAP);
	EXPECT_EQ(frame().size(), 2u);
}

} // namespace
