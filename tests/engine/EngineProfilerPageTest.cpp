// The profiler's pages as the engine fills them at the swap: the physics page
// adds the island statistics and the step timings, the other pages do not.

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "gui/Profiler.h"
#include "physics/Physics.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLGui.h"

namespace {

// Gives the position of the first counter with this name, or -1 when the widget has none, so two
// positions can be compared to check row order.
int index_of(Profiler *profiler,const char *name) {
	WidgetProfiler *widget = profiler->getWidget();
	for(int i = 0; i < widget->getNumCounters(); i++) {
		if(widget->getCounter(i)->name == name) return i;
	}
	return -1;
}

// A missing counter reads as "none", which lets the case table below expect absence the same way
// it expects a text.
std::string engine_profiler_page_text_of(Profiler *profiler,const char *name) {
	WidgetProfiler *widget = profiler->getWidget();
	for(int i = 0; i < widget->getNumCounters(); i++) {
		if(widget->getCounter(i)->name == name) return widget->getCounter(i)->text.get();
	}
	return "none";
}

TEST(EngineProfilerPageTest, PhysicsPageShowsIslandsAndTimes) {
	NULLAppWindow *app = new NULLAppWindow();
	Engine *e = new Engine();
	engine.engine = e;
	engine.app = app;
	// the repository's skin and font
	std::string dir = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	engine.gui = new NULLGui(dir.c_str());
	engine.profiler = new Profiler(engine.gui,(dir + "font.ttf").c_str(),13);
	engine.physics = new Physics();
	// The setting is global, so its value is kept here and put back at the end.
	int saved = show_profiler.get();
	
	// Page 3 reads zeros rather than "none" because the new Physics has nothing to simulate, yet
	// its rows are still present.
	struct { int page; const char *islands; const char *simulation; } cases[] = {
		{ 1, "none", "none" },
		{ 2, "none", "none" },
		{ 3, "0", "0.000ms" },
	};
	for(const auto &c : cases) {
		show_profiler.set(c.page);
		e->do_update();
		e->do_render();
		e->do_swap();
		EXPECT_EQ(engine_profiler_page_text_of(engine.profiler,"PIslands: "),c.islands) << c.page;
		EXPECT_EQ(engine_profiler_page_text_of(engine.profiler,"PSimulation: "),c.simulation) << c.page;
	}
	// every page leads with the physics step's time, charted in cyan
	int physics_row = index_of(engine.profiler,"Physics: ");
	// Must stop on -1, because the row is used as a counter index below.
	ASSERT_GE(physics_row,0);
	// Also fails if "Present: " is missing: its -1 can't be greater than a row of at least 0.
	EXPECT_LT(physics_row,index_of(engine.profiler,"Present: "));
	const WidgetProfiler::Counter *counter = engine.profiler->getWidget()->getCounter(physics_row);
	EXPECT_FLOAT_EQ(counter->value,engine.physics->getPhysicsTime() * 1000.0f);
	EXPECT_EQ(engine_profiler_page_text_of(engine.profiler,"Physics: ").substr(engine_profiler_page_text_of(engine.profiler,"Physics: ").size() - 2),"ms");
	EXPECT_EQ(counter->color.x,0.0f);
	EXPECT_EQ(counter->color.y,1.0f);
	EXPECT_EQ(counter->color.z,1.0f);
	// The loop ended on page 3, so these rows come from the last physics page filled.
	for(const char *name : { "PBodies: ", "PJoints: ", "PContacts: ", "PBroad: ", "PNarrow: ", "PUpdate: ", "PResponse: ", "PIntegrate: " }) {
		EXPECT_NE(engine_profiler_page_text_of(engine.profiler,name),"none") << name;
	}
	
	show_profiler.set(saved);
	delete engine.physics;
	engine.physics = nullptr;
	// The profiler was built on engine.gui, so it goes before the GUI.
	delete engine.profiler;
	engine.profiler = nullptr;
	delete engine.gui;
	engine.gui = nullptr;
	engine.app = nullptr;
	engine.engine = nullptr;
	delete e;
	delete app;
}

}
