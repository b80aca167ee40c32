// The post-process stage on the recording back end: input binding, the
// drawing primitives, the composite and fade, and the screen effects with
// their pool traffic, parameters and fallbacks.

#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "math/Transform.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/Texture.h"
#include "render/null/NULLRenderPostProcess.h"
#include "world/lights/LightWorld.h"

using namespace recording_test;

namespace {

// a post material drawing the named procedural inputs, with extra elements
std::string postMaterial(const std::string &name, const std::vector<std::string> &inputs, const std::string &extra = "") {
	std::string s = "<material name=\"" + name + "\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>";
	for(const std::string &i : inputs) s += "<texture name=\"" + i + "\" type=\"procedural\"/>";
	return s + extra + "</material>\n";
}

std::string param(const std::string &name) { return "<parameter name=\"" + name + "\">0 0 0 0</parameter>"; }
std::string state(const std::string &name) { return "<state name=\"" + name + "\">0</state>"; }

// every internal material with the inputs the effects bind
std::string effects(const std::string &leave_out = "") {
	std::vector<std::string> list = {
		postMaterial("render_composite", { "screen", "deferred", "auxiliary", "refraction", "glow", "dof", "luminance", "bright", "color" },
			state("auxiliary") + state("refraction") + state("glow") + state("dof") + state("hdr") + param("projection") + param("focal_distance")),
		postMaterial("render_copy", { "color" }),
		postMaterial("render_fade", {}, param("color")),
		postMaterial("render_glow_sample", { "screen", "deferred" }, param("threshold") + param("multiplier")),
		postMaterial("render_glow_hblur", { "color" }),
		postMaterial("render_glow_vblur", { "color" }),
		postMaterial("render_dof_sample", { "screen", "deferred" }, param("focal_distance") + param("focal_range") + param("blur_irange")),
		postMaterial("render_dof_hblur", { "color" }, param("blur_radius")),
		postMaterial("render_dof_vblur", { "color" }, param("blur_radius")),
		postMaterial("render_hdr_sample", { "screen", "glow" }, state("glow")),
		postMaterial("render_hdr_average", { "color" }, state("quadratic")),
		postMaterial("render_hdr_scale", { "color" }),
		postMaterial("render_hdr_luminance", { "average", "luminance" }, state("quadratic") + param("exposure") + param("interpolation")),
		postMaterial("render_hdr_bright", { "sample", "luminance" }, param("threshold")),
		postMaterial("render_hdr_hblur", { "color" }),
		postMaterial("render_hdr_vblur", { "color" }),
		postMaterial("render_hdr_lens", { "color" }, param("color")),
		postMaterial("render_hdr_shaft", { "color" }, param("color") + param("texcoord")),
		postMaterial("render_hdr_cross", { "color" }, param("color") + param("direction")),
		postMaterial("render_occlusion_sample", { "deferred" }, param("projection")),
		postMaterial("render_occlusion_shadow", { "sample" }, param("radius")),
		postMaterial("render_occlusion_blur", { "shadow", "deferred" }, param("ambient")),
		postMaterial("render_volumetric_sample", { "deferred" }),
		postMaterial("render_volumetric_shadow", { "sample" }, param("exposure") + param("texcoord")),
		postMaterial("render_scattering_sample", { "deferred" },
			param("sun_color") + param("sun_angle") + param("greenstein") + param("ray_beta") + param("mie_beta") +
			param("ray_dash") + param("mie_dash") + param("height_falloff") + param("up_direction") + param("light_direction") + param("projection")),
	};
	std::string s;
	for(const std::string &m : list) {
		if(!leave_out.empty() && m.find("name=\"" + leave_out + "\"") != std::string::npos) continue;
		s += m;
	}
	return s;
}

class PostProcessTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
		// the inputs bound after the material's own textures
		static std::vector<std::string> inputs() {
			std::vector<std::string> ret;
			for(const std::string &s : trace()) {
				if(s == "bound") ret.clear();
				else if(s.compare(0, 10, "texture 4 ") == 0) ret.push_back(s);
			}
			return ret;
		}
		Texture *texture(const std::string &name, int width = 64, int height = 32) {
			Texture *t = engine.render_manager->createTexture2D(width, height, TEXTURE_FORMAT_RGBA8, 0);
			labels()[t] = name;
			textures.push_back(t);
			return t;
		}
		void TearDown() override {
			render->getState()->clearTextures();
			for(Texture *t : textures) delete t;
			textures.clear();
			RecordingFixture::TearDown();
		}
		std::vector<Texture*> textures;
};

/******************************************************************************\
*
* Inputs and primitives
*
\******************************************************************************/

TEST_F(PostProcessTest, InputsStopAtTheFirstNameTheMaterialLacks) {
	loadMaterials(postMaterial("m", { "a", "c" }, "<texture name=\"b\" type=\"image\"/><texture name=\"h\" type=\"procedural\" hidden=\"1\"/>"));
	Texture *a = texture("A"), *b = texture("B"), *c = texture("C"), *h = texture("H");
	RenderPostProcess::PTexture list[] = { { "a", a }, { "b", b }, { "c", c }, { nullptr, nullptr } };
	std::string log = test_common::logOf([&]() { post->renderPostMaterial2d(material("m"), list); });
	EXPECT_NE(log.find("RenderPostProcess::set_post_textures(): can't find \"b\" texture in \"m\" material"), std::string::npos) << log;
	EXPECT_EQ(inputs(), std::vector<std::string>({ "texture 4 0 A" }));
	EXPECT_EQ(count("draw screen"), 1);
	
	// a hidden input is skipped without a word, the rest still bind
	trace().clear();
	RenderPostProcess::PTexture hidden[] = { { "h", h }, { "c", c }, { nullptr, nullptr } };
	log = test_common::logOf([&]() { post->renderPostMaterial2d(material("m"), hidden); });
	EXPECT_TRUE(log.empty()) << log;
	EXPECT_EQ(inputs(), std::vector<std::string>({ "texture 4 1 C" }));
	
	log = test_common::logOf([&]() { post->renderPostMaterial2d((Material*)nullptr, list); });
	EXPECT_NE(log.find("RenderPostProcess::renderPostMaterial2d(): material is NULL"), std::string::npos);
	log = test_common::logOf([&]() { post->renderPostMaterialCube(nullptr, 0, list); });
	EXPECT_NE(log.find("RenderPostProcess::renderPostMaterialCube(): material is NULL"), std::string::npos);
}

TEST_F(PostProcessTest, ThreeInputFormFollowsTheTextureCount) {
	loadMaterials(postMaterial("one", { "color" }) + postMaterial("two", { "color", "deferred" }) + postMaterial("three", { "color", "deferred", "auxiliary" }));
	Texture *color = texture("C"), *deferred = texture("D"), *auxiliary = texture("X");
	struct Case { const char *name; std::vector<std::string> bound; };
	const Case cases[] = {
		{ "one", { "texture 4 0 C" } },
		{ "two", { "texture 4 0 C", "texture 4 1 D" } },
		{ "three", { "texture 4 0 C", "texture 4 1 D", "texture 4 2 X" } },
	};
	for(const Case &c : cases) {
		trace().clear();
		std::string log = test_common::logOf([&]() { post->renderPostMaterial2d(material(c.name), color, deferred, auxiliary); });
		EXPECT_TRUE(log.empty()) << log;
		EXPECT_EQ(only({ "texture 4 " }), c.bound) << c.name;
	}
	// by name: nothing drawn for a material no library holds
	trace().clear();
	std::string log = test_common::logOf([&]() { post->renderPostMaterial2d("nosuch", "color", color); });
	EXPECT_NE(log.find("RenderPostProcess::get_material(): can't find \"nosuch\" material"), std::string::npos);
	EXPECT_EQ(count("draw screen"), 0);
}

TEST_F(PostProcessTest, FlippedInputsReverseTheWindingForTheDrawOnly) {
	loadMaterials(postMaterial("m", { "color" }));
	renderer->setModelview(translate(0.0f, 0.0f, -5.0f));
	for(int flipped = 0; flipped < 2; flipped++) {
		settings().flipped = flipped;
		Texture *t = texture("T");
		trace().clear();
		post->renderPostMaterial2d(material("m"), "color", t);
		EXPECT_FLOAT_EQ(renderer->getProjection().m11, flipped ? -1.0f : 1.0f);
		EXPECT_TRUE(renderer->getModelview() == mat4_identity);
		EXPECT_FLOAT_EQ(renderer->getCameraPosition().z, 5.0f) << "the viewer stays";
		std::vector<std::string> seen = only({ "front", "draw" });
		if(flipped) EXPECT_EQ(seen, std::vector<std::string>({ "front 2", "draw screen", "front 2" }));
		else EXPECT_EQ(seen, std::vector<std::string>({ "draw screen" }));
		EXPECT_EQ(only({ "mask", "depth" }), std::vector<std::string>({ "mask 15", "depth 0" }));
	}
}

TEST_F(PostProcessTest, CameraParametersFollowTheTarget) {
	loadMaterials(postMaterial("m", {}, param("projection") + param("modelview_x") + param("modelview_z")));
	renderer->setProjection(perspective(90.0f, 1.0f, 1.0f, 100.0f));
	renderer->setModelview(translate(1.0f, 2.0f, 3.0f));
	Material *m = material("m");
	post->setCameraParameters(m, texture("T"));
	vec4 p = m->getParameter(m->findParameter("projection"));
	EXPECT_NEAR(p.x, 1.0f, 1e-5f);
	EXPECT_NEAR(p.y, 1.0f, 1e-5f);
	EXPECT_NEAR(p.z, 1.0f, 1e-3f);
	EXPECT_NEAR(p.w, 100.0f, 0.1f);
	vec4 x = m->getParameter(m->findParameter("modelview_x"));
	EXPECT_TRUE(x == vec4(1.0f, 0.0f, 0.0f, -1.0f));
	settings().flipped = 1;
	post->setCameraParameters(m, texture("F"));
	EXPECT_NEAR(m->getParameter(m->findParameter("projection")).y, -1.0f, 1e-5f);
}

/******************************************************************************\
*
* Composite and fade
*
\******************************************************************************/

TEST_F(PostProcessTest, CompositeStatesInputsAndReturns) {
	loadMaterials(effects());
	settings().watched = { "auxiliary", "glow", "hdr" };
	Texture *screen = texture("S"), *deferred = texture("D");
	for(int hdr = 0; hdr < 3; hdr++) {
		render->hdr = hdr;
		trace().clear();
		post->renderComposite(screen, deferred, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(only({ "state" }), std::vector<std::string>({ "state auxiliary 0", "state glow 0", std::string("state hdr ") + (hdr ? "1" : "0") }));
		EXPECT_EQ(count("draw screen"), 1);
	}
	// the effect results go back to the pools; screen and deferred stay
	render->getAuxiliaryTexture(64, 32);
	Texture *glow = render->getGlowTexture(16, 8);
	Texture *auxiliary = render->getAuxiliaryTexture(64, 32);
	Texture *held = render->getScreenLDRTexture(64, 32);
	int taken = render->getNumTaken();
	trace().clear();
	post->renderComposite(held, deferred, auxiliary, nullptr, glow, nullptr, nullptr, nullptr);
	EXPECT_EQ(render->getNumTaken(), taken - 2);
	EXPECT_EQ(only({ "state" }), std::vector<std::string>({ "state auxiliary 1", "state glow 1", "state hdr 1" }));
	
	// a named composite that no library holds: logged, nothing drawn
	render->setComposite("nosuch");
	trace().clear();
	std::string log = test_common::logOf([&]() { post->renderComposite(screen, deferred, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); });
	EXPECT_NE(log.find("can't find \"nosuch\" material"), std::string::npos) << log;
	EXPECT_EQ(count("draw screen"), 0);
	render->setComposite("");
}

TEST_F(PostProcessTest, FadeDarkensOrBrightens) {
	loadMaterials(effects() + postMaterial("fade_without_color", {}));
	settings().watched = { "color" };
	Texture *screen = texture("S");
	struct Case { float fade; std::vector<std::string> seen; };
	const Case cases[] = {
		{ 0.0000005f, {} },
		{ -1.0f, { "blend 1 3", "param color 0 0 0 0", "screen2d S", "blend 0 0" } },
		{ -0.25f, { "blend 1 3", "param color 0.75 0.75 0.75 0.75", "screen2d S", "blend 0 0" } },
		{ 1.0f, { "blend 2 2", "param color 1 1 1 1", "screen2d S", "blend 0 0" } },
	};
	for(const Case &c : cases) {
		render->setFadeColor(c.fade);
		trace().clear();
		post->renderFade(screen);
		EXPECT_EQ(only({ "blend", "param", "screen2d" }), c.seen) << c.fade;
		EXPECT_EQ(renderer->getNumSavedStates(), 0);
	}
	render->setFadeColor(0.0f);
}

TEST_F(PostProcessTest, FadeWithoutColorIsReported) {
	loadMaterials(effects("render_fade") + postMaterial("render_fade", {}));
	Texture *screen = texture("S");
	render->setFadeColor(0.5f);
	std::string log = test_common::logOf([&]() { post->renderFade(screen); });
	EXPECT_NE(log.find("RenderPostProcess::render_fade(): can't find \"color\" parameter in post shader of \"render_fade\" material"), std::string::npos) << log;
	EXPECT_EQ(count("screen2d S"), 0);
	render->setFadeColor(0.0f);
}

/******************************************************************************\
*
* Glow and depth of field
*
\******************************************************************************/

TEST_F(PostProcessTest, GlowAndDepthOfFieldSizesOn1280x720) {
	loadMaterials(effects());
	settings().watched = { "blur_radius" };
	render->setDOFBlurRadius(1.5f);
	Texture *screen = texture("S"), *deferred = texture("D");
	for(int dof = 0; dof < 2; dof++) {
		trace().clear();
		Texture *result = nullptr;
		if(dof) post->renderDOF(screen, deferred, result);
		else post->renderGlow(screen, deferred, result);
		std::string kind = dof ? "dof" : "glow";
		std::vector<std::string> expected = {
			"take " + kind + " 640x360", "take " + kind + " 320x360", "release " + kind + " 640x360",
			"take " + kind + " 320x180", "release " + kind + " 320x360",
		};
		EXPECT_EQ(only({ "take " + kind, "release " + kind }), expected);
		ASSERT_NE(result, nullptr);
		EXPECT_EQ(label(result), kind + " 320x180");
		EXPECT_EQ(renderer->getNumSavedStates(), 0);
		if(dof) {
			char h[64], v[64];
			snprintf(h, sizeof(h), "param blur_radius %.4g %.4g %.4g %.4g", 3.0f / 1280.0f, 3.0f / 1280.0f, 3.0f / 1280.0f, 3.0f / 1280.0f);
			snprintf(v, sizeof(v), "param blur_radius %.4g %.4g %.4g %.4g", 3.0f / 720.0f, 3.0f / 720.0f, 3.0f / 720.0f, 3.0f / 720.0f);
			EXPECT_EQ(only({ "param blur_radius" }), std::vector<std::string>({ h, v }));
		}
		render->releaseTexture(result);
	}
}

TEST_F(PostProcessTest, MissingEffectMaterialSwitchesTheEffectOff) {
	loadMaterials(effects("render_glow_vblur"));
	Console *console = nullptr;
	test_common::logOf([&]() { console = new Console(); });
	engine.console = console;
	console->addCommand("render_restart", "restart render", new ConsoleCommand_<Render>(render, &Render::render_restart));
	render_glow.set(1);
	render->glow = -1;
	test_common::logOf([&]() { render->render_restart(); });
	EXPECT_EQ(render->Render::getGlow(), 1);
	
	Texture *screen = texture("S"), *deferred = texture("D");
	Texture *glow = nullptr;
	std::string log = test_common::logOf([&]() { post->renderGlow(screen, deferred, glow); });
	EXPECT_NE(log.find("can't find \"render_glow_vblur\" material"), std::string::npos) << log;
	EXPECT_EQ(glow, nullptr);
	EXPECT_EQ(count("draw screen"), 0);
	EXPECT_EQ(render->getNumTaken(), 0);
	
	// the queued command runs at the next update and the restart keeps it off
	test_common::logOf([&]() { console->update(); });
	EXPECT_EQ(render_glow.get(), 0);
	EXPECT_EQ(render->Render::getGlow(), 0);
	engine.console = nullptr;
	test_common::logOf([&]() { delete console; });
	render_glow.set(0);
}

/******************************************************************************\
*
* HDR
*
\******************************************************************************/

class HDRTest : public PostProcessTest {
	protected:
		void SetUp() override {
			PostProcessTest::SetUp();
			loadMaterials(effects());
			screen = texture("S");
			render->hdr = 1;
			render->setHDRLensEnabled(0);
			render->setHDRShaftEnabled(0);
			render->setHDRCrossEnabled(0);
		}
		void hdr(Light *light = nullptr) {
			luminance = nullptr;
			bright = nullptr;
			trace().clear();
			post->renderHDR(light, screen, nullptr, nullptr, luminance, bright);
		}
		Texture *screen = nullptr;
		Texture *luminance = nullptr;
		Texture *bright = nullptr;
};

TEST_F(HDRTest, BloomWithoutFlaresTakesNoFlareTarget) {
	hdr();
	ASSERT_NE(bright, nullptr);
	// the bloom pair is taken as X, then B; B is the result
	EXPECT_EQ(label(bright), "hdr effect 320x180 #2");
	EXPECT_EQ(only({ "take hdr effect 320x180" }).size(), 2u);
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
	// the reduction: 256, then 64, 16, 4 and 1, each previous given back
	EXPECT_EQ(count("take post target 320x180"), 1) << "no flare target";
	EXPECT_EQ(only({ "take hdr effect 256x", "take hdr effect 64x", "take hdr effect 16x", "take hdr effect 4x" }),
		std::vector<std::string>({ "take hdr effect 256x256", "take hdr effect 64x64", "take hdr effect 16x16", "take hdr effect 4x4" }));
	// left taken: the luminance pair and B
	render->releaseTexture(bright);
	render->releaseTexture(luminance);
	EXPECT_EQ(render->getNumTaken(), 1) << render->takenLabels();
}

TEST_F(HDRTest, FirstFramesReadTheNeutralLuminance) {
	settings().watched = { "quadratic" };
	for(int mode = 1; mode <= 2; mode++) {
		TearDown();
		SetUp();
		settings().watched = { "quadratic" };
		render->hdr = mode;
		hdr();
		ASSERT_NE(luminance, nullptr);
		// a new first texture starts cleared to 0 in mode 1 and 1 otherwise
		std::string clear = (mode == 1) ? "clear buffer 15 0.000000,0.000000,0.000000,0.000000" : "clear buffer 15 1.000000,1.000000,1.000000,1.000000";
		bool cleared = false;
		for(const std::string &s : trace()) if(s.compare(0, clear.size(), clear) == 0) cleared = true;
		EXPECT_TRUE(cleared) << mode;
		EXPECT_EQ(count(std::string("state quadratic ") + (mode == 2 ? "1" : "0")), 2) << mode;
		// the texture written this frame is read in the next
		std::string written;
		for(const std::string &s : trace()) if(s.compare(0, 18, "bind post target 1") == 0) written = s.substr(s.rfind(" 0 ") + 3);
		Texture *first = luminance;
		render->endFrame();
		render->beginFrame();
		hdr();
		EXPECT_EQ(label(luminance), written) << mode;
		EXPECT_NE(luminance, first);
	}
}

TEST_F(HDRTest, CrossDirectionsAndShaftVisibility) {
	settings().watched = { "direction", "color" };
	render->setHDRCrossEnabled(1);
	render->setHDRCrossShafts(3);
	render->setHDRCrossAngle(0.0f);
	render->setHDRCrossLength(0.5f);
	render->setHDRCrossColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
	hdr();
	float a = 0.866f * 720.0f / 1280.0f;
	std::vector<std::string> directions = only({ "param direction" });
	ASSERT_EQ(directions.size(), 3u);
	EXPECT_EQ(directions[0], "param direction 0 1 0 0");
	float x = 0.0f, y = 0.0f;
	ASSERT_EQ(sscanf(directions[1].c_str(), "param direction %f %f", &x, &y), 2);
	EXPECT_NEAR(x, a, 1e-3f);
	EXPECT_NEAR(y, -0.5f, 1e-5f);
	ASSERT_EQ(sscanf(directions[2].c_str(), "param direction %f %f", &x, &y), 2);
	EXPECT_NEAR(x, -a, 1e-3f);
	// the flare image replaces the bloom, which goes back
	EXPECT_EQ(count("take post target 320x180"), 2);
	std::vector<std::string> released = only({ "release hdr effect 320x180" });
	ASSERT_FALSE(released.empty());
	EXPECT_NE("release " + label(bright), released.back());
	EXPECT_EQ(count("material 16 render_copy"), 1);
	EXPECT_EQ(count("blend 2 2"), 1);
	
	// a length of 0 leaves the cross dark: no flare target at all
	render->setHDRCrossLength(0.0f);
	hdr();
	EXPECT_EQ(only({ "param direction" }).size(), 0u);
	EXPECT_EQ(count("take post target 320x180"), 1);
	
	// a sun below the horizon gives no shaft
	render->setHDRShaftEnabled(1);
	render->setHDRShaftColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
	LightWorld sun;
	renderer->setModelview(rotateX(-90.0f));
	sun.setWorldTransform(rotateX(-30.0f));
	float visibility = -1.0f;
	post->get_light_texcoord(&sun, visibility);
	EXPECT_GT(visibility, 0.0f);
	hdr(&sun);
	EXPECT_EQ(count("material 16 render_hdr_shaft"), 1);
	sun.setWorldTransform(rotateX(-110.0f));
	hdr(&sun);
	post->get_light_texcoord(&sun, visibility);
	EXPECT_EQ(visibility, 0.0f);
	EXPECT_EQ(count("material 16 render_hdr_shaft"), 0);
	hdr(nullptr);
	EXPECT_EQ(count("material 16 render_hdr_shaft"), 0);
}

/******************************************************************************\
*
* Occlusion, volumetric light and scattering
*
\******************************************************************************/

TEST_F(PostProcessTest, ScatteringParameters) {
	loadMaterials(effects());
	Material *m = material("render_scattering_sample");
	LightWorld sun;
	render->setScatteringInnerAngle(10.0f);
	render->setScatteringOuterAngle(20.0f);
	render->setScatteringGreenstein(0.5f);
	render->setScatteringThreshold(1.0f);
	post->set_scattering_parameters(m, &sun, nullptr);
	vec4 angle = m->getParameter(m->findParameter("sun_angle"));
	EXPECT_NEAR(angle.x, 16.58f, 0.01f);
	EXPECT_NEAR(angle.y, 2.0f, 1e-5f);
	EXPECT_TRUE(m->getParameter(m->findParameter("greenstein")) == vec4(0.75f, 1.5f, 1.0f, 1.0f));
	EXPECT_NE(m->getParameter(m->findParameter("sun_color")).w, 0.0f);
	
	// settings that divide by zero stay finite
	render->setScatteringDensity(0.0f);
	render->setScatteringDepolarization(6.0f / 7.0f);
	render->setScatteringRayHeight(0.0f);
	render->setScatteringMieHeight(0.0f);
	render->setScatteringOuterAngle(0.0f);
	render->setScatteringInnerAngle(0.0f);
	post->set_scattering_parameters(m, &sun, nullptr);
	for(const char *name : { "sun_angle", "height_falloff", "ray_beta", "mie_beta", "ray_dash", "mie_dash" }) {
		vec4 v = m->getParameter(m->findParameter(name));
		for(int i = 0; i < 4; i++) EXPECT_TRUE(std::isfinite(v.v[i])) << name << " " << i;
	}
	
	// a reflection sees no sun disc
	struct ReflectionRenderer : public NULLRenderRenderer {
		explicit ReflectionRenderer(Render *r) : NULLRenderRenderer(r) { reflection = 1; }
	};
	ReflectionRenderer reflecting(render);
	reflecting.getPostProcess()->set_scattering_parameters(m, &sun, nullptr);
	EXPECT_TRUE(m->getParameter(m->findParameter("sun_color")) == vec4_zero);
}

TEST_F(PostProcessTest, ScatteringMultipliesThenAdds) {
	loadMaterials(effects());
	LightWorld sun;
	Texture *deferred = texture("D");
	trace().clear();
	post->renderScattering(&sun, deferred, nullptr);
	EXPECT_EQ(only({ "blend", "draw" }), std::vector<std::string>({ "blend 1 3", "draw screen", "blend 2 2", "draw screen", "blend 0 0" }));
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
}

TEST_F(PostProcessTest, VolumetricExposureFollowsVisibility) {
	loadMaterials(effects());
	settings().watched = { "exposure" };
	render->setVolumetricExposure(1.0f);
	LightWorld sun;
	// the camera looks along +y; the sun 78.25 degrees up gives about 0.5
	renderer->setModelview(rotateX(-90.0f));
	sun.setWorldTransform(rotateX(-90.0f + 78.25f));
	float visibility = 0.0f;
	post->get_light_texcoord(&sun, visibility);
	EXPECT_NEAR(visibility, 0.5f, 0.01f);
	Texture *deferred = texture("D");
	trace().clear();
	post->renderVolumetric(&sun, deferred, nullptr);
	std::vector<std::string> exposure = only({ "param exposure" });
	ASSERT_EQ(exposure.size(), 1u);
	float e = 0.0f;
	ASSERT_EQ(sscanf(exposure[0].c_str(), "param exposure %f", &e), 1);
	EXPECT_NEAR(e, visibility, 1e-3f);
	EXPECT_EQ(only({ "blend" }), std::vector<std::string>({ "blend 1 3", "blend 0 0" }));
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	
	// the sun behind the camera draws nothing
	sun.setWorldTransform(rotateX(90.0f + 30.0f));
	trace().clear();
	post->renderVolumetric(&sun, deferred, nullptr);
	EXPECT_EQ(count("draw screen"), 0);
}

TEST_F(PostProcessTest, OcclusionBlendsUnlessShown) {
	loadMaterials(effects());
	Texture *deferred = texture("D");
	for(int show = 0; show < 2; show++) {
		render_show_occlusion.set(show);
		trace().clear();
		post->renderOcclusion(deferred, nullptr);
		std::vector<std::string> blends = only({ "blend" });
		if(show) EXPECT_TRUE(blends.empty());
		else EXPECT_EQ(blends, std::vector<std::string>({ "blend 1 3", "blend 0 0" }));
		EXPECT_EQ(count("draw screen"), 3);
		EXPECT_EQ(only({ "take occlusion" }), std::vector<std::string>({ "take occlusion 640x360", "take occlusion 640x360 #2" }));
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	}
}

/******************************************************************************\
*
* Small targets
*
\******************************************************************************/

TEST_F(PostProcessTest, TinyTargetsNeverAskForEmptyTextures) {
	loadMaterials(effects());
	render->glow = render->dof = render->hdr = render->occlusion_feature = render->volumetric = render->scattering = 1;
	for(int size : { 2, 3, 1 }) {
		render->recording->width = size;
		render->recording->height = size;
		trace().clear();
		std::string log = test_common::logOf([&]() {
			renderer->beginFrame();
			EXPECT_EQ(renderer->renderWorld("", 1), 1);
			renderer->endFrame();
			Texture *result = nullptr;
			Texture *screen = texture("S", size, size);
			post->renderGlow(screen, screen, result);
			post->renderDOF(screen, screen, result);
			Texture *luminance = nullptr, *bright = nullptr;
			post->renderHDR(nullptr, screen, screen, nullptr, luminance, bright);
			post->renderOcclusion(screen, nullptr);
		});
		for(const std::string &s : trace()) {
			if(s.compare(0, 5, "take ") != 0) continue;
			EXPECT_EQ(s.find(" 0x"), std::string::npos) << s;
			EXPECT_EQ(s.find("x0"), std::string::npos) << s;
		}
		EXPECT_EQ(render->getNumTaken(), 0) << size << ": " << render->takenLabels();
	}
}

} // namespace
