// A GUI frame of about 2000 nested boxes and grids on the do-nothing GUI
// (arrange, expand, input and drawing into batches that go nowhere) beside
// Dear ImGui laying out a like tree of groups and columns in one frame.

#include <benchmark/benchmark.h>

#include <stdarg.h>

#include <vector>

#include "image/Image.h"
#include "render/null/NULLTexture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "../BenchGui.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "gui/widgets/WidgetEditText.h"
#include "engine/App.h"
#include <string>

#ifdef VELMORA_HAVE_IMGUI
	#include <imgui.h>
#endif

namespace {

using bench_gui::FixedGui;

// 10 columns of 10 rows, each row an hbox with a 2 x 8 grid of 16 cells: 2000 boxes
void buildTree(Gui *gui, std::vector<Widget*> &owned) {
	// Parents go into owned before their children, so a caller can delete in reverse order and
	// reach the leaves first. The count is 1 top box + 10 columns + 100 rows + 100 grids + 1600
	// cells = 1811.
	WidgetHBox *top = new WidgetHBox(gui, 2, 2);
	owned.push_back(top);
	gui->addChild(top, GUI_ALIGN_EXPAND);
	for(int c = 0; c < 10; c++) {
		WidgetVBox *column = new WidgetVBox(gui, 2, 2);
		column->setBackground(1);
		owned.push_back(column);
		top->addChild(column, GUI_ALIGN_EXPAND);
		for(int r = 0; r < 10; r++) {
			WidgetHBox *row = new WidgetHBox(gui, 1, 1);
			owned.push_back(row);
			column->addChild(row, GUI_ALIGN_EXPAND);
			WidgetGridBox *grid = new WidgetGridBox(gui, 8, 1, 1);
			owned.push_back(grid);
			row->addChild(grid, GUI_ALIGN_EXPAND);
			for(int i = 0; i < 16; i++) {
				WidgetVBox *cell = new WidgetVBox(gui);
				cell->setWidth(4);
				cell->setHeight(4);
				cell->setBackground(1);
				owned.push_back(cell);
				// Odd cells expand and even cells pass no flags. With 8 cells to a grid row, i = 1
				// and i = 9 fall in the same column, so whole columns alternate between the two
				// kinds.
				grid->addChild(cell, (i & 1) ? GUI_ALIGN_EXPAND : 0);
			}
		}
	}
}

void BM_VelmoraBoxesFrame(benchmark::State &state) {
	FixedGui *gui = new FixedGui();
	gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
	gui->load_resources();
	gui->setSize(1280, 960);
	std::vector<Widget*> owned;
	buildTree(gui, owned);
	int x = 0;
	for(auto _ : state) {
		gui->update(1.0f / 60.0f);
		// The mask runs the first argument from 0 to 1023 and back to 0, so successive frames
		// differ instead of repeating one position. BM_ImGuiBoxesFrame moves its mouse along the
		// same path.
		gui->render(x++ & 1023, 300, 0, 0);
	}
	// The number of boxes really built, to set beside the counter of the same name in the Dear
	// ImGui row.
	state.counters["boxes"] = (double)owned.size();
	// Reverse order deletes cells before the grids, rows and columns that hold them. The GUI goes
	// last because the widgets were constructed with it.
	for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
	delete gui;
}
BENCHMARK(BM_VelmoraBoxesFrame)->Unit(benchmark::kMicrosecond);

// 10,000 rows in a scroll box: rows off screen must cost nothing
template <class T> void listFrame(benchmark::State &state) {
	// T needs a constructor taking the GUI and an addItem that accepts a text and an integer. The
	// setup stays outside the timed loop, so filling the 10,000 rows is not part of the result.
	FixedGui *gui = new FixedGui();
	gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
	gui->load_resources();
	gui->setSize(1280, 960);
	WidgetScrollBox *scroll = new WidgetScrollBox(gui);
	scroll->setWidth(400);
	scroll->setHeight(600);
	T *list = new T(gui);
	char text[32];
	for(int i = 0; i < 10000; i++) {
		// The longest text, "row 9999", needs 9 bytes with its terminator, well within the 32.
		snprintf(text, sizeof(text), "row %d", i);
		list->addItem(text, -1);
	}
	scroll->addChild(list, GUI_ALIGN_EXPAND);
	gui->addChild(scroll);
	for(auto _ : state) {
		// A fixed step of 1/60 second keeps frames alike however long they really take.
		gui->update(1.0f / 60.0f);
		gui->render(100, 100, 0, 0);
	}
	// The list is detached first, so the scroll box no longer holds it as a child when the two are
	// deleted.
	scroll->removeChild(list);
	delete list;
	delete scroll;
	delete gui;
}

typedef WidgetListBox ListAdapter;

// A plain function per widget type gives each instantiation its own named row in the report.
void BM_VelmoraList10kFrame(benchmark::State &state) { listFrame<ListAdapter>(state); }
BENCHMARK(BM_VelmoraList10kFrame)->Unit(benchmark::kMicrosecond);
void BM_VelmoraTree10kFrame(benchmark::State &state) { listFrame<WidgetTreeBox>(state); }
BENCHMARK(BM_VelmoraTree10kFrame)->Unit(benchmark::kMicrosecond);

// a 10,000-line editor in a scroll box: lines off screen cost nothing
void BM_VelmoraEditor10kFrame(benchmark::State &state) {
	FixedGui *gui = new FixedGui();
	gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
	gui->load_resources();
	gui->setSize(1280, 960);
	WidgetScrollBox *scroll = new WidgetScrollBox(gui);
	scroll->setWidth(400);
	scroll->setHeight(600);
	std::string text;
	// Each line has the form "int value_7 = 7;" plus a short trailing comment, and
	// BM_ImGuiEditor10kFrame builds the identical text.
	for(int i = 0; i < 10000; i++) text += "int value_" + std::to_string(i) + " = " + std::to_string(i) + "; // line\n";
	WidgetEditText *edit = new WidgetEditText(gui, text.c_str());
	// "int" opens each of the 10,000 lines, so a visible line has a token to colour, while
	// "return" does not occur in the text.
	edit->setTokensColor("int,return", vec4(1.0f, 0.0f, 0.0f, 1.0f));
	scroll->addChild(edit, GUI_ALIGN_EXPAND);
	gui->addChild(scroll);
	for(auto _ : state) {
		gui->update(1.0f / 60.0f);
		gui->render(100, 100, 0, 0);
	}
	scroll->removeChild(edit);
	delete edit;
	delete scroll;
	delete gui;
}
BENCHMARK(BM_VelmoraEditor10kFrame)->Unit(benchmark::kMicrosecond);

// 1 MB of text set into the editor, split into lines
void BM_VelmoraEditorSetText1MB(benchmark::State &state) {
	// No resources are loaded and no frame is run here, because the timed loop calls setText
	// alone.
	FixedGui *gui = new FixedGui();
	std::string text;
	while(text.size() < (1 << 20)) text += "some words of a line, and some more\n";
	// The editor starts empty, so the first setText replaces nothing and later ones replace the
	// full text.
	WidgetEditText *edit = new WidgetEditText(gui, "");
	for(auto _ : state) edit->setText(text.c_str());
	// A line is 36 bytes, so the text stops at 29,128 lines or 1,048,608 bytes, just past 1 MB.
	// Multiplying by the iterations lets the library report a throughput.
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
	delete edit;
	delete gui;
}
BENCHMARK(BM_VelmoraEditorSetText1MB)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_IMGUI
// Dear ImGui's multi-line input over the same 10,000 lines
void BM_ImGuiEditor10kFrame(benchmark::State &state) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.DisplaySize = ImVec2(1280.0f, 960.0f);
	// Without a settings file, no window state carries over from an earlier run.
	io.IniFilename = nullptr;
	unsigned char *pixels;
	int w, h;
	// There is no renderer backend to prepare the fonts, so this call builds the atlas that text
	// layout in NewFrame and after relies on. The pixels themselves are not used.
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	std::string text;
	for(int i = 0; i < 10000; i++) text += "int value_" + std::to_string(i) + " = " + std::to_string(i) + "; // line\n";
	std::vector<char> buffer(text.begin(), text.end());
	// The zero bytes end the string, which the input widget requires, and leave spare capacity for
	// editing.
	buffer.resize(text.size() + 1024, 0);
	for(auto _ : state) {
		io.DeltaTime = 1.0f / 60.0f;
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(400.0f, 600.0f));
		ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoDecoration);
		ImGui::InputTextMultiline("##text", buffer.data(), buffer.size(), ImVec2(380.0f, 580.0f));
		ImGui::End();
		// Render closes the frame and assembles the draw lists. Nothing submits them, so drawing
		// cost stops at the same point as on the do-nothing GUI.
		ImGui::Render();
	}
	ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiEditor10kFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiList10kFrame(benchmark::State &state) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.DisplaySize = ImVec2(1280.0f, 960.0f);
	io.IniFilename = nullptr;
	unsigned char *pixels;
	int w, h;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	// Static storage keeps these 160,000 bytes off the stack. "row 9999" takes 9 of the 16 bytes.
	static char texts[10000][16];
	for(int i = 0; i < 10000; i++) snprintf(texts[i], sizeof(texts[i]), "row %d", i);
	for(auto _ : state) {
		io.DeltaTime = 1.0f / 60.0f;
		// The pointer rests inside the list, at the same coordinates that listFrame passes to
		// render.
		io.MousePos = ImVec2(100.0f, 100.0f);
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(400.0f, 600.0f));
		ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration);
		ImGuiListClipper clipper;
		clipper.Begin(10000);
		// The clipper hands out ranges of rows that need submitting and reserves space for the
		// rest, so rows off screen are skipped. Row 3 is drawn as selected.
		while(clipper.Step()) {
			for(int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) ImGui::Selectable(texts[i], i == 3);
		}
		ImGui::End();
		ImGui::Render();
	}
	ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiList10kFrame)->Unit(benchmark::kMicrosecond);

void BM_ImGuiBoxesFrame(benchmark::State &state) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.DisplaySize = ImVec2(1280.0f, 960.0f);
	io.IniFilename = nullptr;
	unsigned char *pixels;
	int w, h;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	int x = 0;
	int items = 0;
	for(auto _ : state) {
		io.DeltaTime = 1.0f / 60.0f;
		io.MousePos = ImVec2((float)(x++ & 1023), 300.0f);
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(io.DisplaySize);
		ImGui::Begin("tree", nullptr, ImGuiWindowFlags_NoDecoration);
		// Restarting the count each frame leaves the total of one frame after the loop: 10 groups
		// + 100 * 2 + 1600 dummies = 1810. The window stands in for the top box and is not
		// counted.
		items = 0;
		for(int c = 0; c < 10; c++) {
			// SameLine puts a group to the right of the previous one. The first group has no
			// predecessor to follow.
			if(c) ImGui::SameLine();
			ImGui::BeginGroup();
			items++;
			for(int r = 0; r < 10; r++) {
				// The ids run from 0 to 99, for example 37 for c = 3 and r = 7. They keep the
				// unnamed column sets of the one window apart, which would otherwise share an id
				// and its stored state.
				ImGui::PushID(c * 10 + r);
				ImGui::BeginGroup();
				ImGui::Columns(8, nullptr, false);
				// The two items are the group and its column set, matching the row and the grid in
				// buildTree.
				items += 2;
				for(int i = 0; i < 16; i++) {
					ImGui::Dummy(ImVec2(4.0f, 4.0f));
					ImGui::NextColumn();
					items++;
				}
				// Going back to one column ends the set, which has to happen before the enclosing
				// group closes.
				ImGui::Columns(1);
				ImGui::EndGroup();
				ImGui::PopID();
			}
			ImGui::EndGroup();
		}
		ImGui::End();
		ImGui::Render();
	}
	state.counters["boxes"] = (double)items;
	ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiBoxesFrame)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
