// The text editor at the sizes people paste, on the do-nothing GUI: a click
// on one long line, a paste into the middle of a long line, a paste of many
// lines into the middle of many lines, and the Delete of a selection over
// half of a 10 MB text. Each at sizes apart, to show it grows linearly.

#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "../BenchGui.h"
#include "../../../tests/common/KeyApp.h"
#include "engine/App.h"
#include "gui/widgets/WidgetEditText.h"

namespace {

using bench_gui::FixedGui;

// an application whose held keys the benchmark sets
struct EditTextKeys : test_common::KeyApp {
	EditTextKeys() : KeyApp(1280,960) { }
};

// a focused editor on a fresh GUI
struct EditTextBench {
	EditTextKeys app;
	FixedGui *gui;
	WidgetEditText *edit;
	
	EditTextBench() {
		gui = new FixedGui();
		gui->setResourceName(VELMORA_BENCH_SOURCE_DIR "/data/core/gui/");
		gui->load_resources();
		gui->setSize(1280, 960);
		edit = new WidgetEditText(gui, "");
		gui->addChild(edit, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
		frame(-100, -100, 0);
		edit->setFocus();
	}
	~EditTextBench() {
		Gui::setFocus(nullptr);
		gui->removeChild(edit);
		delete edit;
		delete gui;
	}
	void frame(int x, int y, int buttons) {
		gui->update(1.0f / 60.0f);
		gui->render(x, y, buttons, 0);
	}
	void key(unsigned int k, int held) {
		if(held) app.keys.insert(held);
		app.keys.insert((int)k);
		gui->keyPress(k);
		app.keys.clear();
	}
};

std::string editTextLines(int n) {
	std::string ret;
	ret.reserve((size_t)n * 10);
	for(int i = 0; i < n; i++) ret += (i ? "\nabcdefghi" : "abcdefghi");
	return ret;
}

// a click at (30, 5) on one line of n characters: press and release frames
void BM_VelmoraEditTextClickLongLine(benchmark::State &state) {
	EditTextBench b;
	int n = (int)state.range(0);
	b.edit->setText(std::string(n, 'a').c_str());
	b.frame(-100, -100, 0);
	for(auto _ : state) {
		b.frame(30, 5, APP_BUTTON_LEFT);
		b.frame(30, 5, 0);
	}
}
BENCHMARK(BM_VelmoraEditTextClickLongLine)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Ctrl+V of n characters into the middle of a line of n characters
void BM_VelmoraEditTextPasteIntoLine(benchmark::State &state) {
	EditTextBench b;
	int n = (int)state.range(0);
	std::string line(n, 'a');
	std::string clip(n, 'b');
	for(auto _ : state) {
		state.PauseTiming();
		b.edit->setText(line.c_str());
		b.edit->setCursor(n / 2, 0);
		b.app.setClipboard(clip.c_str());
		state.ResumeTiming();
		b.key('v', APP_KEY_CTRL);
	}
}
BENCHMARK(BM_VelmoraEditTextPasteIntoLine)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Ctrl+V of n ten-byte lines at the middle line of a text of n lines
void BM_VelmoraEditTextPasteLines(benchmark::State &state) {
	EditTextBench b;
	int n = (int)state.range(0);
	std::string text = editTextLines(n);
	std::string clip;
	for(int i = 0; i < n; i++) clip += "klmnopqrs\n";
	for(auto _ : state) {
		state.PauseTiming();
		b.edit->setText(text.c_str());
		b.edit->setCursor(3, n / 2);
		b.app.setClipboard(clip.c_str());
		state.ResumeTiming();
		b.key('v', APP_KEY_CTRL);
	}
}
BENCHMARK(BM_VelmoraEditTextPasteLines)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Delete of a selection from line n / 4 to line 3n / 4 of n ten-byte lines
void BM_VelmoraEditTextDeleteHalf(benchmark::State &state) {
	EditTextBench b;
	int n = (int)state.range(0);
	std::string text = editTextLines(n);
	for(auto _ : state) {
		state.PauseTiming();
		b.edit->setText(text.c_str());
		b.edit->setCursor(0, n / 4);
		b.edit->setSelection(0, 3 * n / 4);
		state.ResumeTiming();
		b.key(APP_KEY_DELETE, 0);
	}
}
BENCHMARK(BM_VelmoraEditTextDeleteHalf)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
