// The renderer root: settings and bounds, GPU names and shader defines,
// persistence, the reports and the frame lifecycle.

#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "RenderRootUtil.h"
#include "RenderTestUtil.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "gui/Profiler.h"
#include "image/Image.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLGui.h"
#include "render/null/NULLShader.h"
#include "render/Texture.h"

using namespace render_root_test;
using render_test::contains;

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

TEST_F(RenderRootTest, SetterBoundsClampAsTheTableSays) {
	struct Case {
		const char *name;
		std::function<void(float)> set;
		std::function<float()> get;
		float value;
		float expected;
	};
	Render *r = render;
	#define F(SET,GET,V,E) { #SET, [r](float v) { r->SET(v); }, [r]() { return r->GET(); }, V, E }
	const Case cases[] = {
		F(setStereoRadius,getStereoRadius,-1.0f,0.0f),
		F(setOcclusionNormal,getOcclusionNormal,2.0f,1.0f),
		F(setOcclusionAmbient,getOcclusionAmbient,-0.5f,0.0f),
		F(setScatteringInnerAngle,getScatteringInnerAngle,200.0f,180.0f),
		F(setScatteringTurbidity,getScatteringTurbidity,0.5f,1.0f),
		F(setScatteringAreal,getScatteringAreal,-3.0f,1.0f),
		F(setScatteringGround,getScatteringGround,-3.0f,-3.0f),
		F(setScatteringGreenstein,getScatteringGreenstein,1.5f,1.0f),
		F(setScatteringThreshold,getScatteringThreshold,0.0f,1.0f),
		F(setVolumetricLength,getVolumetricLength,-1.0f,0.0f),
		F(setDOFFocalRange,getDOFFocalRange,0.0f,1e-6f),
		F(setDOFBlurRadius,getDOFBlurRadius,3.0f,2.0f),
		F(setDOFBlurRadius,getDOFBlurRadius,0.0f,1.0f),
		F(setHDRExposure,getHDRExposure,5.0f,4.0f),
		F(setHDRAdaptation,getHDRAdaptation,-1.0f,1e-6f),
		F(setHDRShaftLength,getHDRShaftLength,2.0f,1.0f),
		F(setHDRCrossAngle,getHDRCrossAngle,-400.0f,-400.0f),
		F(setColorBrightness,getColorBrightness,-2.0f,-1.0f),
		F(setColorSaturation,getColorSaturation,3.0f,2.0f),
		F(setColorGamma,getColorGamma,3.0f,1.5f),
		F(setFadeColor,getFadeColor,-5.0f,-1.0f),
		F(setLightDistance,getLightDistance,-7.0f,-7.0f),
	};
	#undef F
	for(const Case &c : cases) {
		c.set(c.value);
		EXPECT_EQ(c.get(), c.expected) << c.name << "(" << c.value << ")";
	}
	
	render->setHDRCrossShafts(1);
	EXPECT_EQ(render->getHDRCrossShafts(), 2);
	render->setHDRCrossShafts(9);
	EXPECT_EQ(render->getHDRCrossShafts(), 8);
	render->setImpostorUpdate(0);
	EXPECT_EQ(render->getImpostorUpdate(), 1);
	render->setImpostorCount(-5);
	EXPECT_EQ(render->getImpostorCount(), 1);
	
	render->setScatteringSunColor(vec4(-1.0f, 2.0f, 0.5f, -3.0f));
	const vec4 &c = render->getScatteringSunColor();
	EXPECT_EQ(c.x, 0.0f);
	EXPECT_EQ(c.y, 2.0f);
	EXPECT_EQ(c.z, 0.5f);
	EXPECT_EQ(c.w, 0.0f);
}

TEST_F(RenderRootTest, NaNTakesTheLowerBound) {
	const float nan = nanf("");
	render->setColorSaturation(nan);
	EXPECT_EQ(render->getColorSaturation(), 0.0f);
	render->setHDRMaxLuminance(nan);
	EXPECT_EQ(render->getHDRMaxLuminance(), -10.0f);
	EXPECT_EQ(render->getHDRMinLuminance(), -10.0f);
	render->setStereoRadius(nan);
	EXPECT_EQ(render->getStereoRadius(), 0.0f);
	render->setScatteringSunColor(vec4(nan, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(render->getScatteringSunColor().x, 0.0f);
}

TEST_F(RenderRootTest, HDRLuminanceBoundsNeverCross) {
	render->setHDRMaxLuminance(3.0f);
	render->setHDRMinLuminance(5.0f);
	EXPECT_EQ(render->getHDRMinLuminance(), 5.0f);
	EXPECT_EQ(render->getHDRMaxLuminance(), 5.0f);
	render->setHDRMaxLuminance(-12.0f);
	EXPECT_EQ(render->getHDRMaxLuminance(), -10.0f);
	EXPECT_EQ(render->getHDRMinLuminance(), -10.0f);
}

TEST_F(RenderRootTest, ColourSettersMarkTheLookupEvenWithoutChange) {
	render->clearChanges();
	render->setColorBrightness(0.0f);
	EXPECT_EQ(render->isColorChanged(), 1);
	render->clearChanges();
	render->setColorGamma(3.0f);
	EXPECT_EQ(render->getColorGamma(), 1.5f);
	EXPECT_EQ(render->isColorChanged(), 1);
	// the exposure marks the environment only when it changes
	render->clearChanges();
	render->setEnvironmentExposure(1.0f);
	EXPECT_EQ(render->isEnvironmentChanged(), 0);
	render->setEnvironmentExposure(-2.0f);
	EXPECT_EQ(render->getEnvironmentExposure(), 0.0f);
	EXPECT_EQ(render->isEnvironmentChanged(), 1);
}

TEST_F(RenderRootTest, ClearRestoresDefaultsAndZeroesTheCounters) {
	render->setEnabled(0);
	render->setHDRExposure(2.0f);
	render->setMaterials("post_a,post_b");
	render->addDips(5);
	render->addLights(2);
	render->clear();
	EXPECT_EQ(render->isEnabled(), 1);
	EXPECT_FLOAT_EQ(render->getHDRExposure(), 0.15f);
	EXPECT_STREQ(render->getMaterials(), "");
	EXPECT_EQ(render->getNumDips(), 0);
	EXPECT_EQ(render->getNumLights(), 0);
	EXPECT_EQ(render->getLightDistance(), 1e8f);
	EXPECT_EQ(render->getReflectionColor().x, 1.0f);
	EXPECT_EQ(render->getAmbientColor().w, 1.0f);
	EXPECT_EQ(render->getHDRCrossShafts(), 4);
}

TEST_F(RenderRootTest, TextureFlagsFollowTheVariables) {
	render_anisotropy.set(0);
	EXPECT_EQ(render->getTextureAnisotropyFlags(), 0x8000);
	render_anisotropy.set(9);
	EXPECT_EQ(render_anisotropy.get(), 4);
	EXPECT_EQ(render->getTextureAnisotropyFlags(), 0x80000);
	render_filter.set(0);
	EXPECT_EQ(render->getTextureFilterFlags(), 0x2000);
	render_filter.set(1);
	EXPECT_EQ(render->getTextureFilterFlags(), 0x4000);
	render_show_size.set(0);
	EXPECT_EQ(render_show_size.get(), 1);
	render_show_textures.set(20);
	EXPECT_EQ(render_show_textures.get(), 16);
}

TEST_F(RenderRootTest, FeatureCopyLagsUntilRestartAndIsWrittenBack) {
	render_hdr.set(1);
	EXPECT_EQ(render->getHDR(), 0);
	render->render_restart();
	EXPECT_EQ(render->getHDR(), 1);
	// a change without a restart is undone by the write-back
	render_deferred.set(0);
	delete render;
	render = nullptr;
	EXPECT_EQ(render_deferred.get(), 1);
	EXPECT_EQ(render_hdr.get(), 1);
	// the next root starts from the values written back
	render = new TestRender();
	engine.render = render;
	EXPECT_EQ(render->getHDR(), 1);
	EXPECT_EQ(render->getDeferred(), 1);
}

TEST_F(RenderRootTest, ScreenshotAndHDRInterpolation) {
	Image image;
	EXPECT_EQ(render->getScreenshot(image), 1);
	EXPECT_EQ(image.getWidth(), 4);
	EXPECT_EQ(image.getHeight(), 4);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGB8);
	for(size_t i = 0; i < image.getSize(); i++) ASSERT_EQ(image.getPixels()[i], 0);
	
	engine.ifps = 0.03f;
	render->setHDRAdaptation(1.5f);
	EXPECT_FLOAT_EQ(render->getHDRInterpolation(), 0.08f);
	engine.ifps = 10.0f;
	EXPECT_EQ(render->getHDRInterpolation(), 1.0f);
	EXPECT_EQ(render->getAPI(), API_NULL);
	EXPECT_EQ(render->getNumInstances(), 32);
	EXPECT_EQ(render->getNumBones(), 96);
	EXPECT_EQ(render->getBoneTransforms()[191].w, 1.0f);
}

/******************************************************************************\
*
* GPU names and shader defines
*
\******************************************************************************/

TEST_F(RenderRootTest, GPUDescriptionsClassify) {
	const struct { const char *description; int id; } cases[] = {
		{ "ATI Radeon HD 4870", ATI_R700 }, { "RADEON 9800 PRO", ATI_R300 }, { "Radeon X1950", ATI_R500 },
		{ "Radeon X800", ATI_R400 }, { "Radeon Xpress 200", ATI_UNKNOWN }, { "Radeon 7500", ATI_R100 },
		{ "Radeon HD 5870", ATI_R800 }, { "Radeon HD 3850", ATI_R600 },
		{ "GeForce 8800 GTX", NVIDIA_NV50 }, { "GeForce GTX 280", NVIDIA_NV50 }, { "GeForce GTX 480", NVIDIA_NV60 },
		{ "GeForce GT 120", NVIDIA_NV50 }, { "GeForce 6800 GT", NVIDIA_NV40 }, { "GeForce FX 5200", NVIDIA_NV30 },
		{ "GeForce FX Go5200", NVIDIA_NV30 }, { "GeForce Go 7900", NVIDIA_NV40 }, { "GeForce4 MX 440", NVIDIA_NV10 },
		{ "GeForce2 MX", NVIDIA_NV10 }, { "GeForce4 Ti 4200", NVIDIA_NV20 }, { "GeForce 9600 GT", NVIDIA_NV50 },
		{ "GeForce3", NVIDIA_NV20 }, { "GeForce4 Go", NVIDIA_UNKNOWN }, { "GeForce", NVIDIA_UNKNOWN },
		{ "Quadro FX 3500", NVIDIA_NV40 }, { "Quadro FX 1700", NVIDIA_UNKNOWN }, { "Quadro NVS 290", NVIDIA_UNKNOWN },
		{ "Quadro FX 4600", NVIDIA_NV50 }, { "Quadro FX 500", NVIDIA_NV30 },
		{ "Mesa llvmpipe (LLVM 15.0.6, 256 bits)", GPU_UNKNOWN }, { "", GPU_UNKNOWN },
	};
	for(const auto &c : cases) {
		EXPECT_EQ(render->get_gpu_name(c.description), c.id) << c.description;
	}
	EXPECT_EQ(render->get_gpu_name((const char*)nullptr), GPU_UNKNOWN);
	EXPECT_STREQ(render->get_gpu_name(GPU_UNKNOWN), "Unknown");
	EXPECT_STREQ(render->get_gpu_name(ATI_R700), "ATI R700");
	EXPECT_STREQ(render->get_gpu_name(NVIDIA_NV60), "NVIDIA NV60");
	EXPECT_EQ(render->is_gpu_name_unknown(NVIDIA_UNKNOWN), 1);
	EXPECT_EQ(render->is_gpu_name_unknown(NVIDIA_NV10), 0);
	render->gpu = ATI_R100;
	EXPECT_EQ(render->isATI(), 1);
	EXPECT_EQ(render->isNVIDIA(), 0);
}

TEST_F(RenderRootTest, ShaderDefinesOfAnNV40Machine) {
	render_shaders.set(2);
	render_deferred.set(1);
	render_parallax.set(1);
	render_occlusion.set(1);
	render_reflection.set(1);
	render_stereo.set(0);
	render_srgb.set(0);
	render_translucent.set(0);
	render_use_dual_quaternions.set(0);
	render_show_splits.set(0);
	render_show_lights.set(0);
	render_show_penumbra.set(0);
	render->render_restart();
	render->gpu = NVIDIA_NV40;
	render->instancing = 0;
	String defines;
	render->getShaderDefines(defines);
	EXPECT_STREQ(defines.get(), "NVIDIA,NVIDIA_NV40,QUALITY_LOW,QUALITY_MEDIUM,QUALITY_HIGH,MULTISAMPLE_0,USE_DEFERRED,USE_PARALLAX,USE_OCCLUSION,USE_REFLECTION");
	
	// the debug switches count at once, the features after a restart
	render_show_penumbra.set(1);
	render_shaders.set(0);
	defines.clear();
	render->getShaderDefines(defines);
	EXPECT_TRUE(contains(defines.get(), ",QUALITY_HIGH,")) << defines.get();
	EXPECT_TRUE(contains(defines.get(), "USE_REFLECTION,SHOW_PENUMBRA")) << defines.get();
	
	// the frame start shows the list, whatever the variable held before
	render_shader_defines.set(String("anything"));
	render->beginFrame();
	String expected;
	render->getShaderDefines(expected);
	EXPECT_STREQ(render_shader_defines.get().get(), expected.get());
}

/******************************************************************************\
*
* World block and settings files
*
\******************************************************************************/

TEST_F(RenderRootTest, WorldBlockKeepsOnlyWhatDiffers) {
	Xml empty("render");
	render->clear();
	EXPECT_EQ(render->saveWorld(&empty), 1);
	EXPECT_EQ(empty.getNumChilds(), 0);
	
	struct Case {
		std::function<void()> set;
		const char *key;		// the one key written, or null for none
	};
	Render *r = render;
	const Case cases[] = {
		{ [r]() { r->setLightDistance(1e8f); }, nullptr },
		// 99999999 rounds to 1e8 as a float; the next float below is written
		{ [r]() { r->setLightDistance(99999992.0f); }, "light_distance" },
		{ [r]() { r->setHDRExposure(0.1500005f); }, nullptr },
		{ [r]() { r->setHDRExposure(0.16f); }, "hdr_exposure" },
		{ [r]() { r->setEnabled(0); }, "enabled" },
		{ [r]() { r->setAmbientColor(vec4(0.0f, 0.0f, 0.0f, 0.5f)); }, "ambient_color" },
		{ [r]() { r->setReflectionColor(vec4(1.0f, 1.0f, 1.0000001f, 1.0f)); }, nullptr },
		{ [r]() { r->setHDRCrossShafts(6); }, "hdr_cross_shafts" },
		{ [r]() { r->setComposite("my_composite"); }, "composite" },
		{ [r]() { r->setHDRShaftEnabled(1); }, "hdr_shaft_enabled" },
		// a NaN is never written, in a float, a near float or a colour
		{ [r]() { r->setLightDistance(NAN); }, nullptr },
		{ [r]() { r->setHDRCrossAngle(NAN); }, nullptr },
		{ [r]() { r->setAmbientColor(vec4(NAN, 0.0f, 0.0f, 1.0f)); }, nullptr },
		{ [r]() { r->setReflectionColor(vec4(0.5f, NAN, 1.0f, 1.0f)); }, nullptr },
	};
	for(const Case &c : cases) {
		render->clear();
		c.set();
		Xml xml("render");
		render->saveWorld(&xml);
		if(c.key == nullptr) {
			EXPECT_EQ(xml.getNumChilds(), 0) << xml.getSubTree().get();
		} else {
			ASSERT_EQ(xml.getNumChilds(), 1) << c.key;
			EXPECT_STREQ(xml.getChild(0)->getName().get(), c.key);
		}
	}
	render->clear();
	render->setEnabled(0);
	Xml xml("render");
	render->saveWorld(&xml);
	EXPECT_EQ(xml.getChild("enabled")->getBoolData(), 0);
}

TEST_F(RenderRootTest, WorldBlockLoadsThroughSettersButColoursDirectly) {
	Xml xml("render");
	xml.addChild("scattering_sun_color")->setData("-1 -1 -1 1");
	xml.addChild("hdr_min_luminance")->setFloatData(12.0f);
	xml.addChild("impostor_count")->setIntData(-3);
	xml.addChild("materials")->setData("a,b");
	xml.addChild("unknown_key")->setData("1");
	EXPECT_EQ(render->loadWorld(&xml), 1);
	EXPECT_EQ(render->getScatteringSunColor().x, -1.0f);
	EXPECT_EQ(render->getScatteringSunColor().w, 1.0f);
	EXPECT_EQ(render->getHDRMinLuminance(), 10.0f);
	EXPECT_EQ(render->getHDRMaxLuminance(), 10.0f);
	EXPECT_EQ(render->getImpostorCount(), 1);
	EXPECT_STREQ(render->getMaterials(), "a,b");
	// absent keys are left alone
	EXPECT_EQ(render->getLightDistance(), 1e8f);
	
	// what is saved loads back to the same block
	Xml saved("render");
	render->saveWorld(&saved);
	remake();
	render->loadWorld(&saved);
	Xml again("render");
	render->saveWorld(&again);
	EXPECT_STREQ(saved.getSubTree().get(), again.getSubTree().get());
}

TEST_F(RenderRootTest, SettingsFilesReportTheirErrors) {
	render_test::TempDir dir;
	auto write = [&](const char *name, const char *text) {
		FILE *file = fopen(dir(name).c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fputs(text, file);
		fclose(file);
	};
	write("config.xml", "<config version=\"1.00\"><render><hdr_exposure>1</hdr_exposure></render></config>\n");
	write("noversion.xml", "<settings><render><hdr_exposure>1</hdr_exposure></render></settings>\n");
	write("norender.xml", "<settings version=\"1.00\"><other/></settings>\n");
	write("good.xml", "<settings version=\"2\"><render><hdr_exposure>1</hdr_exposure></render></settings>\n");
	
	const struct { std::string name; const char *message; } cases[] = {
		{ dir("missing.xml"), "Render::loadSettings(): can't open \"" },
		{ dir("config.xml"), "Render::loadSettings(): bad settings file \"" },
		{ dir("noversion.xml"), "Render::loadSettings(): bad settings file \"" },
		{ dir("norender.xml"), "Render::loadSettings(): can't load render settings from \"" },
	};
	for(const auto &c : cases) {
		int ret = 1;
		std::string log = test_common::logOf([&]() { ret = render->load_settings(c.name.c_str()); });
		EXPECT_EQ(ret, 0) << c.name;
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_FLOAT_EQ(render->getHDRExposure(), 0.15f);
	}
	
	render->setDOFBlurRadius(1.5f);
	EXPECT_EQ(render->load_settings(dir("good.xml").c_str()), 1);
	EXPECT_EQ(render->getHDRExposure(), 1.0f);
	// nothing is reset first
	EXPECT_EQ(render->getDOFBlurRadius(), 1.5f);
	
	// saved and loaded again
	render->setFadeColor(0.25f);
	EXPECT_EQ(render->save_settings(dir("saved.xml").c_str()), 1);
	remake();
	EXPECT_EQ(render->load_settings(dir("saved.xml").c_str()), 1);
	EXPECT_EQ(render->getFadeColor(), 0.25f);
	EXPECT_EQ(render->getDOFBlurRadius(), 1.5f);
	std::string log = test_common::logOf([&]() { EXPECT_EQ(render->save_settings(dir("none/saved.xml").c_str()), 0); });
	EXPECT_TRUE(contains(log, "Render::saveSettings(): can't save \"")) << log;
	
	// without a world neither runs
	log = test_common::logOf([&]() { EXPECT_EQ(render->loadSettings(dir("good.xml").c_str()), 0); });
	EXPECT_TRUE(contains(log, "Render::loadSettings(): world is not loaded")) << log;
	log = test_common::logOf([&]() { EXPECT_EQ(render->saveSettings(dir("x.xml").c_str()), 0); });
	EXPECT_TRUE(contains(log, "Render::saveSettings(): world is not loaded")) << log;
}

/******************************************************************************\
*
* Saved-state block
*
\******************************************************************************/

// every setting away from its default
static void set_all(Render *r) {
	r->setEnabled(0);
	r->setLightDistance(1.0f); r->setDecalDistance(2.0f); r->setObjectDistance(3.0f); r->setClutterDistance(4.0f);
	r->setShadowDistance(5.0f); r->setReflectionDistance(6.0f); r->setImpostorDistance(7.0f);
	r->setImpostorUpdate(3); r->setImpostorCount(9);
	r->setStereoDistance(11.0f); r->setStereoRadius(0.2f); r->setStereoOffset(2.0f);
	r->setTessellationScale(2.0f); r->setTessellationFactor(3.0f); r->setTessellationDistance(4.0f);
	r->setAmbientColor(vec4(0.1f, 0.2f, 0.3f, 0.4f)); r->setReflectionColor(vec4(0.5f, 0.6f, 0.7f, 0.8f));
	r->setBackgroundColor(vec4(0.9f, 0.8f, 0.7f, 0.6f));
	vec3 coefficients[9];
	for(int i = 0; i < 9; i++) coefficients[i] = vec3(i * 0.1f, i * 0.2f, i * -0.3f);
	r->setEnvironmentCoefficients(coefficients);
	r->setEnvironmentExposure(2.0f);
	r->setOcclusionRadius(2.0f); r->setOcclusionNormal(0.5f); r->setOcclusionThreshold(2.0f);
	r->setOcclusionAmbient(0.5f); r->setOcclusionPower(2.0f);
	r->setScatteringSunColor(vec4(2.0f, 3.0f, 4.0f, 5.0f)); r->setScatteringRayColor(vec4(0.5f, 0.5f, 0.5f, 0.5f));
	r->setScatteringMieColor(vec4(0.25f, 0.25f, 0.25f, 0.25f));
	r->setScatteringInnerAngle(10.0f); r->setScatteringOuterAngle(20.0f); r->setScatteringRefractive(2.0f);
	r->setScatteringDensity(2.0f); r->setScatteringDepolarization(2.0f); r->setScatteringTurbidity(2.0f);
	r->setScatteringGround(-1.0f); r->setScatteringAreal(2.0f); r->setScatteringRayHeight(1000.0f);
	r->setScatteringMieHeight(2000.0f); r->setScatteringGreenstein(0.75f); r->setScatteringThreshold(2.0f);
	r->setScatteringEnergy(2.0f); r->setScatteringPower(2.0f); r->setScatteringSun(2.0f);
	r->setScatteringRay(2.0f); r->setScatteringMie(2.0f);
	r->setVolumetricExposure(0.25f); r->setVolumetricLength(0.75f);
	r->setGlowThreshold(0.5f); r->setGlowMultiplier(2.0f);
	r->setDOFFocalDistance(10.0f); r->setDOFFocalRange(5.0f); r->setDOFBlurRange(6.0f); r->setDOFBlurRadius(1.5f);
	r->setHDRExposure(1.0f); r->setHDRAdaptation(2.0f); r->setHDRMinLuminance(-2.0f); r->setHDRMaxLuminance(2.0f);
	r->setHDRThreshold(2.0f);
	r->setHDRLensEnabled(1); r->setHDRLensColor(vec4(-0.1f, 0.2f, 0.3f, 1.0f)); r->setHDRLensThreshold(0.5f);
	r->setHDRShaftEnabled(1); r->setHDRShaftColor(vec4(0.4f, 0.5f, 0.6f, 1.0f)); r->setHDRShaftLength(0.25f);
	r->setHDRShaftThreshold(0.5f);
	r->setHDRCrossEnabled(1); r->setHDRCrossColor(vec4(0.7f, 0.8f, 0.9f, 1.0f)); r->setHDRCrossShafts(6);
	r->setHDRCrossLength(0.5f); r->setHDRCrossAngle(30.0f); r->setHDRCrossThreshold(0.5f);
	r->setColorBrightness(0.1f); r->setColorContrast(0.2f); r->setColorSaturation(1.5f); r->setColorGamma(1.2f);
	r->setComposite("composite_material"); r->setMaterials("post_a,post_b");
	r->setFadeColor(0.5f);
}

static std::string state_of(const Render *r) {
	Buffer buffer;
	r->saveState(buffer);
	return std::string((const char*)buffer.getData(), buffer.getSize());
}

TEST_F(RenderRootTest, StateRoundTripIsExact) {
	std::string defaults = state_of(render);
	set_all(render);
	std::string changed = state_of(render);
	EXPECT_NE(changed, defaults);
	
	Buffer buffer;
	render->saveState(buffer);
	remake();
	buffer.seekSet(0);
	EXPECT_EQ(render->restoreState(buffer), 1);
	EXPECT_EQ(state_of(render), changed);
	// the coefficients a script set come back, the colour without bounds
	EXPECT_FLOAT_EQ(render->getEnvironmentCoefficients()[8].z, 8 * -0.3f);
	EXPECT_EQ(render->getHDRLensColor().x, -0.1f);
	EXPECT_EQ(render->getHDRCrossShafts(), 6);
}

TEST_F(RenderRootTest, TruncatedStateStopsAtTheBrokenString) {
	set_all(render);
	std::string state = state_of(render);
	Buffer buffer;
	// cut inside the colour texture name's record
	buffer.write(state.data(), 1, (unsigned int)(state.size() - 40));
	buffer.seekSet(0);
	remake();
	int ret = 1;
	std::string log = test_common::logOf([&]() { ret = render->restoreState(buffer); });
	EXPECT_EQ(ret, 0);
	EXPECT_TRUE(contains(log, "Render::restoreState(): ")) << log;
	// the fields before the cut were applied
	EXPECT_EQ(render->getColorGamma(), 1.2f);
}

/******************************************************************************\
*
* Reports
*
\******************************************************************************/

TEST_F(RenderRootTest, InfoPrintsEveryPoolAndTheTotal) {
	std::string out = outputOf([&]() { render->render_info(); });
	EXPECT_TRUE(contains(out, "Renderer: ")) << out;
	EXPECT_TRUE(contains(out, "\nDeferred textures:                  0 0Kb\n")) << out;
	EXPECT_TRUE(contains(out, "\nShadow depth world texturerenders:  0 0Kb\n")) << out;
	EXPECT_TRUE(contains(out, "\nTotal:                                0Kb\n")) << out;
	int lines = 0;
	for(char c : out) lines += (c == '\n');
	EXPECT_EQ(lines, 37);
	EXPECT_EQ(outputOf([&]() { render->render_list(); }), "");
	
	// one 64x64 RGBA16F texture: 32Kb
	render->deferredPool().append(render->create_deferred_texture(64, 64));
	out = outputOf([&]() { render->render_info(); });
	EXPECT_TRUE(contains(out, "\nDeferred textures:                  1 32Kb\n")) << out;
	EXPECT_TRUE(contains(out, "\nTotal:                                32Kb\n")) << out;
	EXPECT_EQ(outputOf([&]() { render->render_list(); }), "Deferred textures:\n\t64x64 2D RGBA16F 32Kb\n");
	EXPECT_EQ(render->getPoolSize(0), 1);
	EXPECT_EQ(render->getPoolMemory(0), 32768);
	EXPECT_STREQ(Render::getPoolName(34), "Reflection cube texturerenders:");
	EXPECT_EQ(Render::getPoolName(35), nullptr);
}

/******************************************************************************\
*
* Lifecycle
*
\******************************************************************************/

TEST_F(RenderRootTest, RestartWithoutChangeDoesNothing) {
	render->beginFrame();
	render->deferredPool().append(render->create_deferred_texture(8, 8));
	Texture *white = render->getWhite2DTexture();
	ASSERT_NE(white, nullptr);
	render->render_restart();
	EXPECT_EQ(render->counting->flushes, 0);
	EXPECT_EQ(render->deferredPool().size(), 1);
	EXPECT_EQ(render->getWhite2DTexture(), white);
	
	// a variable read every frame is taken without deleting anything
	render_glow.set(1 - render_glow.get());
	render->render_restart();
	EXPECT_EQ(render->getGlow(), render_glow.get());
	EXPECT_EQ(render->counting->flushes, 0);
	EXPECT_EQ(render->deferredPool().size(), 1);
	EXPECT_EQ(render->getWhite2DTexture(), white);
}

TEST_F(RenderRootTest, SRGBRestartEmptiesThePoolsTwice) {
	render->beginFrame();
	render->deferredPool().append(render->create_deferred_texture(8, 8));
	render_srgb.set(1 - render_srgb.get());
	render->render_restart();
	EXPECT_EQ(render->getSRGB(), render_srgb.get());
	EXPECT_EQ(render->counting->flushes, 2);
	EXPECT_EQ(render->deferredPool().size(), 0);
	EXPECT_EQ(render->getWhite2DTexture(), nullptr);
	
	// textures alone: once, the shared resources stay
	render->beginFrame();
	render->counting->flushes = 0;
	render_textures.set(render_textures.get() == 2 ? 1 : 2);
	render->render_restart();
	EXPECT_EQ(render->counting->flushes, 1);
	EXPECT_NE(render->getWhite2DTexture(), nullptr);
}

TEST_F(RenderRootTest, HDRRestartMakesTheLuminanceRingNextFrame) {
	render_hdr.set(0);
	render->render_restart();
	render->beginFrame();
	EXPECT_EQ(render->getLuminanceSets(), 0);
	render_hdr.set(1);
	render->render_restart();
	EXPECT_EQ(render->counting->flushes, 1);
	render->beginFrame();
	EXPECT_EQ(render->getLuminanceSets(), 4);
	render->endFrame();
	EXPECT_EQ(render->getLuminanceSets(), 4);
}

TEST_F(RenderRootTest, DestroyDropsAndTheNextFrameRebuilds) {
	render->beginFrame();
	render->deferredPool().append(render->create_deferred_texture(8, 8));
	EXPECT_NE(render->getBlackCubeTexture(), nullptr);
	render->destroy();
	EXPECT_EQ(render->counting->destroys, 1);
	EXPECT_EQ(render->getBlackCubeTexture(), nullptr);
	EXPECT_EQ(render->deferredPool().size(), 0);
	render->beginFrame();
	Texture *black = render->getBlackCubeTexture();
	ASSERT_NE(black, nullptr);
	EXPECT_EQ(black->getType(), TEXTURE_CUBE);
	EXPECT_EQ(black->getFlags() & 0xfff, 0x870);
	EXPECT_EQ(render->getGray2DTexture()->getWidth(), 4);
	
	render->render_reload();
	EXPECT_EQ(render->getBlack2DTexture(), nullptr);
}

TEST_F(RenderRootTest, FrameStartClearsAndRenderWorldUsesTheBackground) {
	render->addTriangles(10);
	render->beginFrame();
	EXPECT_EQ(render->getNumTriangles(), 0);
	EXPECT_EQ(render->counting->clears, 1);
	EXPECT_EQ(render->counting->last_mask, 63);
	EXPECT_EQ(render->counting->last_color[3], 0.0f);
	
	render->setBackgroundColor(vec4(0.25f, 0.5f, 0.75f, 1.0f));
	render->renderWorld();
	EXPECT_EQ(render->counting->clears, 2);
	EXPECT_EQ(render->counting->last_color[1], 0.5f);
	// a disabled root draws and clears nothing
	render->setEnabled(0);
	render->renderWorld();
	EXPECT_EQ(render->counting->clears, 2);
}

TEST_F(RenderRootTest, RenderImageRefusesSizesTheDeviceCannotMake) {
	render->max_size = 256;
	const int sizes[][2] = { { 0, 16 }, { 16, -1 }, { 257, 16 }, { 16, 100000 } };
	for(const auto &s : sizes) {
		Image image;
		image.create2D(2, 2);
		std::string log = test_common::logOf([&]() { render->renderImage(mat4(), mat4(), image, s[0], s[1], "", 0); });
		char expected[128];
		snprintf(expected, sizeof(expected), "Render::renderImage(): bad image size %dx%d\n", s[0], s[1]);
		EXPECT_TRUE(contains(log, expected)) << log;
		EXPECT_EQ(image.isLoaded(), 0);
	}
	// a floating capture puts the post-processing switch back
	render_skip_post_processing.set(0);
	Image image;
	// the frame's passes report the materials this fixture does not load
	std::string log = test_common::logOf([&]() { render->renderImage(mat4(), mat4(), image, 64, 32, "", 1); });
	EXPECT_FALSE(contains(log, "bad image size")) << log;
	EXPECT_EQ(render_skip_post_processing.get(), 0);
}

/******************************************************************************\
*
* Profiler sections
*
\******************************************************************************/

namespace {

const WidgetProfiler::Counter *counterOf(Profiler &profiler, const char *name) {
	WidgetProfiler *widget = profiler.getWidget();
	for(int i = 0; i < widget->getNumCounters(); i++) {
		if(widget->getCounter(i)->name == name) return widget->getCounter(i);
	}
	return nullptr;
}

}

TEST_F(RenderRootTest, ProfilerSectionsFlushAndOpenWhenBothSwitchesAreOn) {
	// the repository's skin
	NULLGui gui((std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/").c_str());
	Profiler profiler(&gui, nullptr, 13);
	engine.profiler = &profiler;
	int saved_profiler = render_profiler.get();
	struct Case { int enabled, variable; int shown; };
	const Case cases[] = { { 0, 1, 0 }, { 1, 0, 0 }, { 1, 1, 1 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "profiler " << c.enabled << ", render_profiler " << c.variable);
		profiler.setEnabled(c.enabled);
		render_profiler.set(c.variable);
		int flushes = render->counting->flushes;
		std::string log = test_common::logOf([&]() {
			render->beginProfiler("Glow", nullptr);
			render->endProfiler();
		});
		EXPECT_EQ(log, "");
		// one flush as the section opens, one as it closes
		EXPECT_EQ(render->counting->flushes - flushes, 2 * c.shown);
		const WidgetProfiler::Counter *counter = counterOf(profiler, "Glow");
		EXPECT_EQ(counter != nullptr, c.shown != 0);
		if(counter) {
			EXPECT_STRNE(counter->text.get(), "");
		}
	}
	// the frame renderer's passes show on it
	Image image;
	std::string log = test_common::logOf([&]() { render->renderImage(mat4(), mat4(), image, 16, 16, "", 0); });
	EXPECT_NE(counterOf(profiler, "Composite"), nullptr) << log;
	// closed as often as opened: nothing is left on the stack
	log = test_common::logOf([&]() { profiler.end(); });
	EXPECT_NE(log.find("WidgetProfiler::end(): stack underflow"), std::string::npos) << log;
	profiler.setEnabled(0);
	render_profiler.set(saved_profiler);
	engine.profiler = nullptr;
}

/******************************************************************************\
*
* Shader reloads on restart
*
\******************************************************************************/

namespace {

int &shaderClears() {
	static int n = 0;
	return n;
}

// a reloaded program is cleared and loaded again
class ClearCountingShader : public NULLShader {
	public:
		void clear() override { shaderClears()++; NULLShader::clear(); }
};

class ShaderCountingManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override { return new ClearCountingShader(); }
};

}

TEST_F(RenderRootTest, RestartReloadsShadersOnlyForTheVariablesTheyDependOn) {
	delete engine.render_manager;
	engine.render_manager = new ShaderCountingManager();
	engine.material_manager = new MaterialManager();
	std::string path = "/tmp/velmora_restart_" + std::to_string(getpid()) + ".mat";
	FILE *file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fputs("<materials version=\"1.05\">\n<material name=\"m\"><shader pass=\"ambient\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n</materials>\n", file);
	fclose(file);
	int loaded = 0;
	test_common::logOf([&]() { loaded = engine.material_manager->load(path.c_str()); });
	unlink(path.c_str());
	ASSERT_EQ(loaded, 1);
	Material *material = engine.material_manager->findMaterial("m");
	ASSERT_NE(material, nullptr);
	test_common::logOf([&]() { material->getShader(RENDER_PASS_AMBIENT); });
	ASSERT_EQ(material->getNumLoadedShaders(), 1);
	
	struct Case { const char *name; ConsoleVariableClamp<int> *variable; int reloads; };
	const Case cases[] = {
		{ "nothing", nullptr, 0 },
		{ "render_glow", &render_glow, 0 },
		{ "render_textures", &render_textures, 0 },
		{ "render_hdr", &render_hdr, 0 },
		{ "render_impostor", &render_impostor, 0 },
		{ "render_shaders", &render_shaders, 1 },
		{ "render_srgb", &render_srgb, 1 },
		{ "render_deferred", &render_deferred, 1 },
		{ "render_stereo", &render_stereo, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if(c.variable) c.variable->set(c.variable->get() == 0 ? 1 : 0);
		shaderClears() = 0;
		test_common::logOf([&]() { render->render_restart(); });
		EXPECT_EQ(shaderClears() > 0, c.reloads != 0) << shaderClears();
	}
	// the reload command reloads them always
	shaderClears() = 0;
	test_common::logOf([&]() { render->render_reload(); });
	EXPECT_GT(shaderClears(), 0);
	delete engine.material_manager;
	engine.material_manager = nullptr;
}
