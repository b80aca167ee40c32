// A do-nothing manager for the GUI objects whose GUIs and render targets
// record the releases that a lost context asks of them.

#ifndef VELMORA_TESTS_OBJECTS_GUI_LOSS_MANAGER_H
#define VELMORA_TESTS_OBJECTS_GUI_LOSS_MANAGER_H

#include <vector>

#include "render/null/NULLGui.h"
#include "render/null/NULLTextureRender.h"
#include "ObjectMeshFixture.h"

namespace objects_test {

// the argument of every Gui::destroy and the count of target releases
struct LossCounts {
	std::vector<int> gui;
	int targets = 0;
};
inline LossCounts &lossCounts() {
	static LossCounts counts;
	return counts;
}

class LossGui : public NULLGui {
	public:
		explicit LossGui(const char *path) : NULLGui(path) { }
		void destroy(int all) override {
			lossCounts().gui.push_back(all);
			NULLGui::destroy(all);
		}
};

class LossTarget : public NULLTextureRender {
	public:
		void destroy() override {
			lossCounts().targets++;
			NULLTextureRender::destroy();
		}
};

class LossManager : public TestManager {
	protected:
		Gui *create_gui(const char *path) const override { return new LossGui(path); }
		TextureRender *create_texturerender() const override { return new LossTarget(); }
};

// puts a recording manager in the fixture's place
inline void useLossManager(TestManager *&manager) {
	delete manager;
	manager = new LossManager();
	engine.render_manager = manager;
	lossCounts() = LossCounts();
}

} // namespace objects_test

#endif /* VELMORA_TESTS_OBJECTS_GUI_LOSS_MANAGER_H */
