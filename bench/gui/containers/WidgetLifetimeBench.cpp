// The cost of widgets coming and going on the do-nothing GUI, at sizes ten
// times apart: each should grow linearly. Deleting free labels and the
// children of one box, unloading a user-interface file, adding children to
// one box, and one frame of a tree box whose items form a chain.

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "../BenchGui.h"
#include "gui/UserInterface.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetTreeBox.h"

namespace {

using bench_gui::FixedGui;

FixedGui *lifetimeGui() {
	FixedGui *gui = new FixedGui();
	gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
	gui->load_resources();
	gui->setSize(1280, 960);
	return gui;
}

// free labels deleted one by one
void BM_VelmoraDeleteFreeLabels(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	int n = (int)state.range(0);
	std::vector<WidgetLabel*> labels(n);
	for(auto _ : state) {
		state.PauseTiming();
		for(int i = 0; i < n; i++) labels[i] = new WidgetLabel(gui, "label");
		state.ResumeTiming();
		for(int i = 0; i < n; i++) delete labels[i];
	}
	delete gui;
}
BENCHMARK(BM_VelmoraDeleteFreeLabels)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// the children of one box deleted one by one, first to last
void BM_VelmoraDeleteBoxChildren(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	int n = (int)state.range(0);
	WidgetVBox *box = new WidgetVBox(gui);
	std::vector<WidgetLabel*> labels(n);
	for(auto _ : state) {
		state.PauseTiming();
		for(int i = 0; i < n; i++) {
			labels[i] = new WidgetLabel(gui, "label");
			box->addChild(labels[i]);
		}
		state.ResumeTiming();
		for(int i = 0; i < n; i++) delete labels[i];
	}
	delete box;
	delete gui;
}
BENCHMARK(BM_VelmoraDeleteBoxChildren)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// labels added to one box
void BM_VelmoraAddBoxChildren(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	int n = (int)state.range(0);
	std::vector<WidgetLabel*> labels(n);
	for(int i = 0; i < n; i++) labels[i] = new WidgetLabel(gui, "label");
	for(auto _ : state) {
		state.PauseTiming();
		WidgetVBox *box = new WidgetVBox(gui);
		state.ResumeTiming();
		for(int i = 0; i < n; i++) box->addChild(labels[i]);
		state.PauseTiming();
		delete box;
		state.ResumeTiming();
	}
	for(int i = 0; i < n; i++) delete labels[i];
	delete gui;
}
BENCHMARK(BM_VelmoraAddBoxChildren)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// a file of labels in one box: the load, then the unload
void lifetimeWriteUi(const std::string &name, int n) {
	std::string text = "<?xml version=\"1.0\"?>\n<ui version=\"1.00\"><vbox name=\"box\">";
	for(int i = 0; i < n; i++) text += "<label name=\"l" + std::to_string(i) + "\"><text>label</text></label>";
	text += "</vbox></ui>\n";
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
}

void BM_VelmoraUserInterfaceLoad(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	std::string name = "/tmp/velmora-bench-lifetime-" + std::to_string(state.range(0)) + ".ui";
	lifetimeWriteUi(name, (int)state.range(0));
	for(auto _ : state) {
		UserInterface *ui = new UserInterface(gui, name.c_str());
		state.PauseTiming();
		delete ui;
		state.ResumeTiming();
	}
	remove(name.c_str());
	delete gui;
}
BENCHMARK(BM_VelmoraUserInterfaceLoad)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_VelmoraUserInterfaceUnload(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	std::string name = "/tmp/velmora-bench-lifetime-" + std::to_string(state.range(0)) + ".ui";
	lifetimeWriteUi(name, (int)state.range(0));
	for(auto _ : state) {
		state.PauseTiming();
		UserInterface *ui = new UserInterface(gui, name.c_str());
		state.ResumeTiming();
		delete ui;
	}
	remove(name.c_str());
	delete gui;
}
BENCHMARK(BM_VelmoraUserInterfaceUnload)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// a tree box in a scroll box whose items form one chain: one frame after the chain changed
void BM_VelmoraTreeChainFrame(benchmark::State &state) {
	FixedGui *gui = lifetimeGui();
	int n = (int)state.range(0);
	WidgetScrollBox *scroll = new WidgetScrollBox(gui);
	scroll->setWidth(400);
	scroll->setHeight(600);
	WidgetTreeBox *tree = new WidgetTreeBox(gui);
	int previous = tree->addItem("item");
	for(int i = 1; i < n; i++) {
		int id = tree->addItem("item");
		tree->addItemChild(previous, id);
		previous = id;
	}
	scroll->addChild(tree, GUI_ALIGN_EXPAND);
	gui->addChild(scroll);
	for(auto _ : state) {
		tree->setItemText(0, "item");
		gui->update(1.0f / 60.0f);
		gui->render(100, 100, 0, 0);
	}
	gui->removeChild(scroll);
	delete tree;
	delete scroll;
	delete gui;
}
BENCHMARK(BM_VelmoraTreeChainFrame)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
