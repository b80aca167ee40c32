// A renderer root over the do-nothing back end, for the render fuzz targets
// and their seed writer.

#ifndef VELMORA_FUZZ_RENDER_COMMON_H
#define VELMORA_FUZZ_RENDER_COMMON_H

#include "engine/Engine.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"

// the settings-file reader without the loaded-world test
class FuzzRender : public NULLRender {
	public:
		using Render::load_settings;
		using Render::save_settings;
};

// the registry slots the root needs, made once
static inline FuzzRender *fuzz_render() {
	static FuzzRender *render = nullptr;
	if(render == nullptr) {
		engine.render_manager = new NULLRenderManager();
		render = new FuzzRender();
		engine.render = render;
	}
	return render;
}

#endif /* VELMORA_FUZZ_RENDER_COMMON_H */
