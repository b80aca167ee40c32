// Stand-ins for the window and the on-screen console, and a fixture that
// catches the log through a console, shared by the engine-core tests.

#ifndef VELMORA_TESTS_ENGINE_FAKES_H
#define VELMORA_TESTS_ENGINE_FAKES_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Config.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "math/Vec4.h"

// a window whose state the tests set directly
struct FakeApp : public App {
	int width = 0;
	int height = 0;
	int flags = 0;
	int keys[APP_NUM_KEYS] = {};
	std::vector<int> cleared;
	
	const char *getName() override { return "fake"; }
	int setVideoMode(int w, int h, int f, int) override { width = w; height = h; flags = f; return 1; }
	int restoreVideoMode() override { return 1; }
	int setUpdate(int) override { return 1; }
	int setGamma(float) override { return 1; }
	int setTitle(const char*) override { return 1; }
	int setIcon(const unsigned char*, int) override { return 1; }
	int getWidth() override { return width; }
	int getHeight() override { return height; }
	int getFlags() override { return flags; }
	int getUpdate() override { return 0; }
	void setMouse(int, int) override { }
	void setMouseGrab(int) override { }
	void setMouseShow(int) override { }
	int getMouseX() override { return 0; }
	int getMouseY() override { return 0; }
	int getMouseGrab() override { return 0; }
	int getMouseShow() override { return 1; }
	int getMouseButton() override { return 0; }
	int getMouseButtonState(int) override { return 0; }
	int clearMouseButtonState(int) override { return 0; }
	int getKeyState(int key) override { return (key >= 0 && key < APP_NUM_KEYS) ? keys[key] : 0; }
	int clearKeyState(int key) override {
		cleared.push_back(key);
		int ret = getKeyState(key);
		if(key >= 0 && key < APP_NUM_KEYS) keys[key] = 0;
		return ret;
	}
	int isDone() override { return 1; }
	int needDestroy() override { return 0; }
	void doUpdate() override { }
	void doRender() override { }
	void doSwap() override { }
	void main() override { }
	void exit() override { }
};

// the drop-down console as the console sees it
struct FakeScreen : public ConsoleScreen {
	std::vector<std::pair<int, std::string>> output;
	std::vector<std::string> history;
	std::string prompt = "Velmora~#";
	int activity = 0;
	int lock = 0;
	vec4 colors[5];
	int *destroyed = nullptr;
	
	~FakeScreen() override { if(destroyed) (*destroyed)++; }
	void puts(int kind, const String &text) override { output.emplace_back(kind, text.get()); }
	void setColor(int kind, const vec4 &color) override { colors[kind] = color; }
	void setPrompt(const char *p) override { prompt = p; }
	const char *getPromptText() const override { return prompt.c_str(); }
	void setActivity(int a) override { activity = a; }
	int getActivity() const override { return activity; }
	void setLock(int l) override { lock = l; }
	int getLock() const override { return lock; }
	void addCmdHistory(const char *line) override { history.push_back(line); }
	int getNumCmdHistory() const override { return (int)history.size(); }
	const char *getCmdHistory(int num) const override { return history[num].c_str(); }
};

// a temporary directory, removed with its files
struct TempDir {
	TempDir() {
		char pattern[] = "/tmp/velmora-engine-XXXXXX";
		const char *dir = mkdtemp(pattern);
		EXPECT_NE(dir, nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~TempDir() {
		std::string cmd = "rm -rf '" + path + "'";
		if(path.compare(0, 20, "/tmp/velmora-engine-") == 0 && system(cmd.c_str()) != 0) { }
	}
	std::string file(const char *name) const { return path + name; }
	std::string path;
};

// a console that is the registry's console: every log line lands in its
// pending output
class ConsoleFixture : public testing::Test {
	protected:
		void SetUp() override {
			console = new Console();
			engine.console = console;
		}
		void TearDown() override {
			engine.console = nullptr;
			delete console;
			console = nullptr;
			engine.config = nullptr;
		}
		
		// the console's output since the last clear, joined
		std::string output() const {
			std::string ret;
			for(int i = 0; i < console->getNumLines(); i++) ret += console->getLine(i);
			return ret;
		}
		int count(int level) const {
			int ret = 0;
			for(int i = 0; i < console->getNumLines(); i++) {
				if(console->getLineLevel(i) == level) ret++;
			}
			return ret;
		}
		void clear() { console->clearLines(); }
		
		// runs one line at the next update and gives what it printed
		std::string execute(const char *line) {
			console->run(line);
			clear();
			console->update();
			return output();
		}
		
		// destroys the console (which saves into engine.config) and makes a new one
		void recreate() {
			engine.console = nullptr;
			delete console;
			console = new Console();
			engine.console = console;
		}
		
		Console *console = nullptr;
};

#endif
