// The engine's own material libraries on the real driver: they load, every
// material the renderer names is there, and every shader entry of every
// material builds with the renderer's defines, under each set of toggles
// that changes those defines.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "MaterialTestUtil.h"
#include "render/RenderVariables.h"
#include "render/renderer/RenderRenderer.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLTestUtil.h"

// The tests drive these through get() and set() only, and the fixture puts back the values it
// found, so a changed toggle does not leak into later tests.
extern ConsoleVariableClamp<int> gl_render_use_geometry_replication;
extern ConsoleVariableClamp<int> gl_render_use_arb_texture_array;
extern ConsoleVariableClamp<int> gl_render_use_arb_blend_func_extended;
extern ConsoleVariableClamp<int> gl_render_use_arb_geometry_shader4;

namespace {

// Relative names, valid only after SetUp() has changed into the data directory. The same strings
// later go to findLibrary(), so loading and lookup agree.
const char *const libraries[] = { "core/materials/render.mat", "core/materials/default.mat", "core/materials/sky.mat" };

// every program made, so that each entry's program can be looked at
class GLRenderLibraryGLManager : public NULLRenderManager {
	public:
		// Mutable because create_shader() is const and still has to record. The list holds plain
		// pointers and deletes nothing; the test empties it before each entry and reads it right
		// after, so it never looks at a shader from an earlier entry.
		mutable std::vector<GLShader*> made;
	protected:
		Shader *create_shader() const override {
			GLShader *shader = new GLShader();
			made.push_back(shader);
			return shader;
		}
};

// the toggles that change the shader defines
struct Toggles {
	// Goes into SCOPED_TRACE, so a failure names its toggle set. The rows are filled by position,
	// so a field added or moved here shifts the values in every initializer.
	const char *name;
	int replication;
	int texture_array;
	int blend_func_extended;
	int geometry_shader;
	int hdr;
	int dof;
	// the window's samples: the screen buffers are multisampled with it
	int samples;
};

// Fixture that puts its own managers into the global engine registry. A test calls start() first,
// which creates the renderer for one toggle set, and then load(), which fills the material
// manager.
class GLRenderLibraryTest : public gl_test::GLContextTest {
	protected:
		void SetUp() override {
			gl_test::GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			// The copy is taken before any pointer is replaced, because TearDown() assigns the
			// whole registry back from it.
			saved = engine;
			engine.console = nullptr;
			engine.render = nullptr;
			manager = new GLRenderLibraryGLManager();
			engine.render_manager = manager;
			engine.material_manager = new MaterialManager();
			toggles[0] = gl_render_use_geometry_replication.get();
			toggles[1] = gl_render_use_arb_texture_array.get();
			toggles[2] = gl_render_use_arb_blend_func_extended.get();
			toggles[3] = gl_render_use_arb_geometry_shader4.get();
			toggles[4] = render_hdr.get();
			toggles[5] = render_dof.get();
			// stage files are named from the data root
			ASSERT_EQ(getcwd(cwd,sizeof(cwd)) != nullptr,true);
			ASSERT_EQ(chdir((std::string(VELMORA_TEST_SOURCE_DIR) + "/data").c_str()),0);
			// Set last, so TearDown() undoes the setup only when all of it ran. After a skipped
			// base SetUp() the saved toggles and directory were never filled in and must not be
			// written back.
			active = true;
		}
		void TearDown() override {
			if(active) {
				// Materials go first, then the renderer, then the render manager, all while the
				// registry still holds this test's objects. Restoring the registry earlier would
				// lose the pointers to delete.
				delete engine.material_manager;
				engine.material_manager = nullptr;
				delete engine.render;
				engine.render = nullptr;
				delete manager;
				gl_render_use_geometry_replication.set(toggles[0]);
				gl_render_use_arb_texture_array.set(toggles[1]);
				gl_render_use_arb_blend_func_extended.set(toggles[2]);
				gl_render_use_arb_geometry_shader4.set(toggles[3]);
				render_hdr.set(toggles[4]);
				render_dof.set(toggles[5]);
				engine = saved;
				if(chdir(cwd) != 0) ADD_FAILURE() << cwd;
			}
			// The base class is torn down last, so the deletions above still run with its GL setup
			// in place.
			gl_test::GLContextTest::TearDown();
		}
		// a renderer root on the driver with these toggles
		void start(const Toggles &t) {
			// The previous renderer goes before the toggles change, and the new one is built only
			// after the toggles and the video mode are set, so it starts with the new values. On
			// the first call the pointer is null and the delete does nothing.
			delete engine.render;
			engine.render = nullptr;
			gl_render_use_geometry_replication.set(t.replication);
			gl_render_use_arb_texture_array.set(t.texture_array);
			gl_render_use_arb_blend_func_extended.set(t.blend_func_extended);
			gl_render_use_arb_geometry_shader4.set(t.geometry_shader);
			render_hdr.set(t.hdr);
			render_dof.set(t.dof);
			// Only a samples value of 2 asks for multisampling; any other value gives flags 0.
			int flags = (t.samples == 2) ? (APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_2) : 0;
			ASSERT_EQ(window->setVideoMode(320,240,flags,0),1);
			material_test::logOf([&]() { engine.render = new GLRender(); });
		}
		void load() {
			for(const char *name : libraries) {
				// The ASSERT sits in a lambda, so a failure leaves just the lambda: the log check
				// below still runs and the loop goes on to the next library.
				std::string log = material_test::logOf([&]() { ASSERT_EQ(engine.material_manager->load(name),1); });
				// Without its first letter the word matches both "Error" and "error".
				EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			}
		}
		
		GLRenderLibraryGLManager *manager = nullptr;
		EngineRegistry saved;
		// SetUp() and TearDown() share the index order: replication, texture arrays, dual-source
		// blending, geometry shaders, hdr, dof.
		int toggles[6];
		char cwd[4096];
		bool active = false;
};

} // namespace

/* Every entry, not only the ones the current states pick: a variant that
 * no frame has asked for yet must build as well.
 */
TEST_F(GLRenderLibraryTest,EveryShaderEntryBuildsUnderEachToggleSet) {
	// Values follow the field order of Toggles. "no geometry shaders" reads as replication 0,
	// texture arrays 1, blending 1, geometry shaders 0, then hdr, dof and samples 0.
	const Toggles cases[] = {
		{ "defaults", 0, 1, 1, 1, 0, 0, 0 },
		{ "hdr 2, dof 2", 0, 1, 1, 1, 2, 2, 0 },
		{ "replication", 1, 1, 1, 1, 0, 0, 0 },
		{ "no texture arrays", 0, 0, 1, 1, 0, 0, 0 },
		{ "no dual-source blending", 0, 1, 0, 1, 0, 0, 0 },
		{ "no geometry shaders", 0, 1, 1, 0, 0, 0, 0 },
		{ "multisampled buffers", 0, 1, 1, 1, 2, 2, 2 },
	};
	for(const Toggles &t : cases) {
		SCOPED_TRACE(t.name);
		start(t);
		String defines;
		engine.render->getShaderDefines(defines);
		// Checked before any shader is built: if a toggle did not reach the defines, the walk
		// below would only build the same variants again and pass. Each line compares presence
		// with the toggle, so a define left on by mistake fails too.
		EXPECT_EQ(strstr(defines.get(),"USE_REPLICATION") != nullptr,t.replication != 0) << defines.get();
		EXPECT_EQ(strstr(defines.get(),"USE_TEXTURE_ARRAY") != nullptr,t.texture_array != 0) << defines.get();
		EXPECT_EQ(strstr(defines.get(),"USE_ARB_BLEND_FUNC_EXTENDED") != nullptr,t.blend_func_extended != 0) << defines.get();
		EXPECT_EQ(strstr(defines.get(),"MULTISAMPLE_2") != nullptr,t.samples == 2) << defines.get();
		load();
		MaterialManager *materials = engine.material_manager;
		int entries = 0;
		for(const char *name : libraries) {
			int library = materials->findLibrary(name);
			ASSERT_GE(library,0) << name;
			for(int i = 0; i < materials->getNumMaterials(library); i++) {
				Material *material = materials->getMaterial(library,i);
				for(int num = 0; num < material->getNumShaders(); num++) {
					manager->made.clear();
					// createShader() takes the entry's index, while getShader() takes a pass and
					// follows the current states. Its result is not used; the log and the recorded
					// programs tell whether the build worked.
					std::string log = material_test::logOf([&]() { material->createShader(num); });
					EXPECT_EQ(log.find("rror"),std::string::npos) << material->getName() << " entry " << num << "\n" << log;
					// Searched separately, since the compile message need not contain the word
					// matched above.
					EXPECT_EQ(log.find("can't compile"),std::string::npos) << material->getName() << " entry " << num;
					// an entry of its own has no program of its parent's
					if(manager->made.size() == 1) {
						EXPECT_NE(manager->made[0]->getProgramID(),0u) << material->getName() << " entry " << num;
					}
					entries++;
				}
			}
		}
		// Empty libraries would skip every check above and still pass.
		EXPECT_GT(entries,0);
		// the next set loads the libraries anew
		delete engine.material_manager;
		// A library that is already loaded is not read a second time, so keeping the old manager
		// would carry its materials into the next toggle set.
		engine.material_manager = new MaterialManager();
	}
}

/* Every internal material any pass looks up is in the library and has the
 * shader of the pass it is drawn with.
 */
TEST_F(GLRenderLibraryTest,HoldsEveryMaterialTheRendererLooksUp) {
	start({ "defaults", 0, 1, 1, 1, 0, 0, 0 });
	load();
	MaterialManager *materials = engine.material_manager;
	struct Case { const char *name; int pass; };
	const Case cases[] = {
		{ "render_composite", RENDER_PASS_POST }, { "render_copy", RENDER_PASS_POST }, { "render_fade", RENDER_PASS_POST },
		{ "render_glow_sample", RENDER_PASS_POST }, { "render_glow_hblur", RENDER_PASS_POST }, { "render_glow_vblur", RENDER_PASS_POST },
		{ "render_dof_sample", RENDER_PASS_POST }, { "render_dof_hblur", RENDER_PASS_POST }, { "render_dof_vblur", RENDER_PASS_POST },
		{ "render_dof_lens", RENDER_PASS_POST }, { "render_dof_average", RENDER_PASS_POST },
		{ "render_hdr_sample", RENDER_PASS_POST }, { "render_hdr_average", RENDER_PASS_POST }, { "render_hdr_scale", RENDER_PASS_POST },
		{ "render_hdr_luminance", RENDER_PASS_POST }, { "render_hdr_bright", RENDER_PASS_POST }, { "render_hdr_hblur", RENDER_PASS_POST },
		{ "render_hdr_vblur", RENDER_PASS_POST }, { "render_hdr_lens", RENDER_PASS_POST }, { "render_hdr_shaft", RENDER_PASS_POST },
		{ "render_hdr_cross", RENDER_PASS_POST },
		{ "render_occlusion_sample", RENDER_PASS_POST }, { "render_occlusion_shadow", RENDER_PASS_POST }, { "render_occlusion_blur", RENDER_PASS_POST },
		{ "render_volumetric_sample", RENDER_PASS_POST }, { "render_volumetric_shadow", RENDER_PASS_POST },
		{ "render_scattering_sample", RENDER_PASS_POST },
		{ "render_light_sample", RENDER_PASS_POST }, { "render_light_spot", RENDER_PASS_POST }, { "render_light_omni", RENDER_PASS_POST },
		{ "render_light_proj", RENDER_PASS_POST }, { "render_light_world", RENDER_PASS_POST },
		{ "render_query", RENDER_PASS_DEFERRED }, { "render_query", RENDER_PASS_AMBIENT },
		{ "render_impostor", RENDER_PASS_WIREFRAME }, { "render_impostor", RENDER_PASS_DEFERRED }, { "render_impostor", RENDER_PASS_AMBIENT },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Material *material = materials->findMaterial(c.name);
		// ASSERT rather than EXPECT, because the next line dereferences the pointer.
		ASSERT_NE(material,nullptr);
		EXPECT_NE(material->getShader(c.pass),nullptr) << c.pass;
	}
	EXPECT_GE(materials->findMaterial("render_impostor")->findTexture("impostor"),0);
	
	// the effect states pick their own programs
	Material *composite = materials->findMaterial("render_composite");
	// The baseline for the loop below. Each state must give another program when set to 1, and
	// this same pointer again at 0, which also shows that switching back reuses the program.
	Shader *plain = composite->getShader(RENDER_PASS_POST);
	for(const char *state : { "glow", "dof", "hdr", "refraction" }) {
		SCOPED_TRACE(state);
		int index = composite->findState(state);
		ASSERT_GE(index,0);
		composite->setState(index,1);
		Shader *changed = composite->getShader(RENDER_PASS_POST);
		EXPECT_NE(changed,nullptr);
		EXPECT_NE(changed,plain);
		composite->setState(index,0);
		EXPECT_EQ(composite->getShader(RENDER_PASS_POST),plain);
	}
	// the light passes follow the renderer's receive-shadow override
	struct Light { const char *name; int pass; };
	for(const Light &l : { Light{ "render_light_omni", RENDER_PASS_LIGHT_OMNI }, Light{ "render_light_proj", RENDER_PASS_LIGHT_PROJ }, Light{ "render_light_world", RENDER_PASS_LIGHT_WORLD } }) {
		SCOPED_TRACE(l.name);
		Material *material = materials->findMaterial(l.name);
		// The override is set on the light pass, but the shader is fetched for the post pass, the
		// one these materials are drawn with. Different pointers for 1 and 0 prove that the light
		// pass setting reaches the post shader.
		material->setRenderReceiveShadow(l.pass,1);
		Shader *shadowed = material->getShader(RENDER_PASS_POST);
		material->setRenderReceiveShadow(l.pass,0);
		Shader *unshadowed = material->getShader(RENDER_PASS_POST);
		EXPECT_NE(shadowed,nullptr);
		EXPECT_NE(unshadowed,nullptr);
		EXPECT_NE(shadowed,unshadowed);
		material->setRenderReceiveShadow(l.pass,1);
	}
	// inputs are procedural and sit on the unit of their index
	for(int m = 0; m < materials->getNumMaterials(materials->findLibrary("core/materials/render.mat")); m++) {
		Material *material = materials->getMaterial(materials->findLibrary("core/materials/render.mat"),m);
		for(int i = 0; i < material->getNumTextures(); i++) {
			// Skipped textures still count towards the index: a type 12 texture at index 2 must
			// report unit 2 whatever stands before it.
			if(material->getTextureType(i) != 12) continue;
			EXPECT_EQ(material->getTextureUnit(i),i) << material->getName() << " " << material->getTextureName(i);
		}
	}
}
