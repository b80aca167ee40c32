// A renderer root over the do-nothing back end, with the registry slots it
// needs, the render variables put back after each test, and a state cache
// that counts the waits for the GPU.

#ifndef VELMORA_TESTS_RENDER_ROOT_UTIL_H
#define VELMORA_TESTS_RENDER_ROOT_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "render/RenderVariables.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLRenderRenderer.h"
#include "render/null/NULLRenderState.h"

namespace render_root_test {

// counts what the lifecycle asks of the device
class CountingState : public NULLRenderState {
	public:
		void flushRender() override { flushes++; }
		void destroy() override { destroys++; NULLRenderState::destroy(); }
		void clearBuffer(int mask,const float *color,float depth,int stencil) override {
			clears++;
			last_mask = mask;
			for(int i = 0; i < 4; i++) last_color[i] = (color) ? color[i] : 0.0f;
			(void)depth;
			(void)stencil;
		}
		int flushes = 0;
		int destroys = 0;
		int clears = 0;
		int last_mask = -1;
		float last_color[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
};

// the null root with its protected parts in reach; capabilities settable
class TestRender : public NULLRender {
	public:
		TestRender() {
			// the renderer keeps the state it was made with: both are replaced
			delete renderer;
			delete state;
			counting = new CountingState();
			state = counting;
			renderer = new NULLRenderRenderer(this);
		}
		
		int getGPUName() const override { return (gpu < 0) ? NULLRender::getGPUName() : gpu; }
		int getInstancing() const override { return instancing; }
		int getTextureArray() const override { return texture_array; }
		int getReplication() const override { return replication; }
		int get_texture_size(int size) const override { return (max_size > 0 && size > max_size) ? max_size : size; }
		int get_texture_width(int width) const override { return get_texture_size(width); }
		int get_texture_height(int height) const override { return get_texture_size(height); }
		
		using Render::load_settings;
		using Render::save_settings;
		
		int isColorChanged() const { return color_changed; }
		int isEnvironmentChanged() const { return environment_changed; }
		void clearChanges() { color_changed = 0; environment_changed = 0; }
		int getLuminanceSets() const { return hdr_luminance_textures.size(); }
		Vector<Texture*> &deferredPool() { return deferred_textures; }
		int isTaken(const Texture *texture) const {
			for(int i = 0; i < taken_textures.size(); i++) if(taken_textures[i] == texture) return 1;
			return 0;
		}
		
		CountingState *counting;
		int gpu = -1;
		int instancing = 1;
		int texture_array = 0;
		int replication = 0;
		int max_size = 0;
};

// the feature and debug variables a test may change, put back afterwards
struct VariableGuard {
	VariableGuard() {
		for(ConsoleVariableClamp<int> *v : variables()) values.push_back(v->get());
		defines = render_shader_defines.get();
	}
	~VariableGuard() {
		std::vector<ConsoleVariableClamp<int>*> list = variables();
		for(size_t i = 0; i < list.size(); i++) list[i]->set(values[i]);
		render_shader_defines.set(defines);
	}
	static std::vector<ConsoleVariableClamp<int>*> variables() {
		return {
			&render_shaders, &render_textures, &render_stereo, &render_srgb, &render_deferred, &render_translucent,
			&render_parallax, &render_impostor, &render_occlusion, &render_auxiliary, &render_reflection,
			&render_refraction, &render_scattering, &render_volumetric, &render_glow, &render_dof, &render_hdr,
			&render_filter, &render_anisotropy, &render_use_dual_quaternions, &render_show_splits,
			&render_show_lights, &render_show_penumbra, &render_show_size, &render_show_textures,
			&render_show_occluder, &render_skip_post_processing,
		};
	}
	std::vector<int> values;
	String defines;
};

// a root in the registry with a do-nothing manager
class RenderRootTest : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.console = nullptr;
			engine.app = nullptr;
			engine.world = nullptr;
			engine.render_manager = new NULLRenderManager();
			render = new TestRender();
			engine.render = render;
		}
		void TearDown() override {
			delete render;
			delete engine.render_manager;
			engine = saved;
		}
		
		// replaces the root, as a restart of the engine would
		void remake() {
			delete render;
			render = new TestRender();
			engine.render = render;
		}
		
		EngineRegistry saved;
		VariableGuard guard;
		TestRender *render = nullptr;
};

// what the log printed on the standard output while f ran
template <class F> std::string outputOf(F &&f) {
	fflush(stdout);
	testing::internal::CaptureStdout();
	f();
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

} // namespace render_root_test

#endif /* VELMORA_TESTS_RENDER_ROOT_UTIL_H */
