// A GUI frame of 500 labels and 500 buttons on the do-nothing GUI (layout,
// input and drawing into batches that go nowhere) beside Dear ImGui building
// the same 500 texts and 500 buttons in one frame.

#include <benchmark/benchmark.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <vector>

#include "image/Image.h"
#include "render/null/NULLTexture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "../BenchGui.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetButton.h"

#ifdef VELMORA_HAVE_IMGUI
	#include <imgui.h>
#endif

namespace {

using bench_gui::FixedGui;

// Times whole GUI frames over 500 labels and 500 buttons, once with the engine's widgets and once
// with Dear ImGui. The engine side builds its widgets once and then only updates and renders them,
// while the Dear ImGui side submits the controls anew in each frame, as that library requires.
// Both use a 1920 x 1080 area, 20 columns, a 1/60 second step and a pointer that moves one pixel
// per frame.
void BM_VelmoraLabelsButtonsFrame(benchmark::State &state) {
	FixedGui *gui = new FixedGui();
	gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
	gui->load_resources();
	gui->setSize(1920, 1080);
	std::vector<Widget*> owned;
	// With 20 columns, the 1000 controls fill 50 rows of 10 label and button pairs.
	WidgetGridBox *grid = new WidgetGridBox(gui, 20, 2, 2);
	owned.push_back(grid);
	gui->addChild(grid, GUI_ALIGN_EXPAND);
	char text[32];
	for(int i = 0; i < 500; i++) {
		snprintf(text, sizeof(text), "label %d", i);
		WidgetLabel *label = new WidgetLabel(gui, text);
		owned.push_back(label);
		grid->addChild(label, 0);
		snprintf(text, sizeof(text), "button %d", i);
		WidgetButton *button = new WidgetButton(gui, text);
		owned.push_back(button);
		grid->addChild(button, 0);
	}
	int x = 0;
	for(auto _ : state) {
		gui->update(1.0f / 60.0f);
		gui->render(x++ & 1023, 300, 0, 0);
	}
	// The grid is in owned as well, so one is taken off: 1001 - 1 = 1000.
	state.counters["widgets"] = (double)(owned.size() - 1);
	// The grid was pushed first and is therefore deleted last, after the controls it holds.
	for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
	delete gui;
}
BENCHMARK(BM_VelmoraLabelsButtonsFrame)->Unit(benchmark::kMicrosecond);

#ifdef VELMORA_HAVE_IMGUI
void BM_ImGuiLabelsButtonsFrame(benchmark::State &state) {
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.DisplaySize = ImVec2(1920.0f, 1080.0f);
	io.IniFilename = nullptr;
	unsigned char *pixels;
	int w, h;
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	static char labels[500][16];
	static char buttons[500][16];
	for(int i = 0; i < 500; i++) {
		snprintf(labels[i], sizeof(labels[i]), "label %d", i);
		// Dear ImGui derives a button's id from its text, so the number keeps the 500 buttons
		// distinct. "button 499" needs 11 of the 16 bytes.
		snprintf(buttons[i], sizeof(buttons[i]), "button %d", i);
	}
	int x = 0;
	for(auto _ : state) {
		io.DeltaTime = 1.0f / 60.0f;
		io.MousePos = ImVec2((float)(x++ & 1023), 300.0f);
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(1920.0f, 1080.0f));
		ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration);
		ImGui::Columns(20, nullptr, false);
		for(int i = 0; i < 500; i++) {
			ImGui::TextUnformatted(labels[i]);
			// Each control is followed by a step to the next column, and after the 20th the
			// position wraps to a new row.
			ImGui::NextColumn();
			ImGui::Button(buttons[i]);
			ImGui::NextColumn();
		}
		ImGui::Columns(1);
		ImGui::End();
		ImGui::Render();
	}
	ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiLabelsButtonsFrame)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
