// The renderer's uniforms, its shader, material and surface binders, the
// states it derives from materials and its list and query passes, on the
// recording back end with small objects of the test's own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/Texture.h"
#include "render/renderer/Visualizer.h"

using namespace recording_test;

namespace {

// surfaces with the test's materials; drawing notes the surface and returns
// how many chained surfaces it took
class RenderRendererBindingTestObject : public Object {
	public:
		RenderRendererBindingTestObject(const std::string &n, std::vector<Material*> list) : Object(Node::OBJECT_DUMMY), name(n), materials(list) {
			update_surfaces();
		}
		int getNumSurfaces() const override { return (int)materials.size(); }
		Material *getMaterial(int surface) const override { return materials[surface]; }
		int render(int pass, ObjectSurface *surface) override {
			note("draw " + name + " " + std::to_string(surface->surface) + " pass " + std::to_string(pass));
			return chain;
		}
		int hasQuery() const override { return 1; }
		int renderQuery() override { note("query volume " + name); return 1; }
		
		std::string name;
		std::vector<Material*> materials;
		int chain = 1;
};

const char *shader_attributes = "vertex=\"a.vert\" fragment=\"a.frag\"";

class BindingTest : public RecordingFixture {
	protected:
		RecordingShader *shader(const char *name, int pass) {
			return static_cast<RecordingShader*>(material(name)->getShader(pass));
		}
		// binds shader and material directly and runs one uniform group
		RecordingShader *bind(const char *name, int pass) {
			RecordingShader *s = shader(name, pass);
			render->getState()->setMaterial(material(name));
			render->getState()->setShader(s);
			s->uploads.clear();
			return s;
		}
};

/******************************************************************************\
*
* Uniforms
*
\******************************************************************************/

TEST_F(BindingTest, LightUniformsStayFinite) {
	loadMaterials(std::string("<material name=\"m\"><shader pass=\"light_spot\" ") + shader_attributes + "/></material>\n",
		{ "s_light_iradius", "s_light_iradiuses", "s_light_front", "s_light_shadow_depth_bias" });
	RecordingShader *s = bind("m", 6);
	renderer->light_attenuation[0] = 0.0f;
	renderer->light_radius[0] = 2.0f;
	renderer->shadow_bias = 3.0f;
	render->getState()->setPolygonCull(RENDER_POLYGON_CULL_BACK);
	renderer->set_shader_light_parameters(6);
	ASSERT_EQ(s->last("s_light_iradius").size(), 4u);
	EXPECT_FLOAT_EQ(s->last("s_light_iradius")[0], 0.5f);
	EXPECT_FLOAT_EQ(s->last("s_light_iradius")[3], 1e8f);
	EXPECT_FLOAT_EQ(s->last("s_light_iradiuses")[0], 1e8f / 2.0f);
	// the neutral values of unused batch slots give 1
	EXPECT_FLOAT_EQ(s->last("s_light_iradiuses")[3], 1.0f);
	EXPECT_EQ(s->last("s_light_front"), std::vector<float>({ 1.0f }));
	EXPECT_FLOAT_EQ(s->last("s_light_shadow_depth_bias")[0], 0.003f);
	render->getState()->setPolygonCull(RENDER_POLYGON_CULL_FRONT);
	renderer->set_shader_light_parameters(6);
	EXPECT_EQ(s->last("s_light_front"), std::vector<float>({ -1.0f }));
}

TEST_F(BindingTest, ViewUniformsFromTheCamera) {
	loadMaterials(std::string("<material name=\"m\"><shader pass=\"ambient\" ") + shader_attributes + "/></material>\n",
		{ "s_viewport", "s_depth_range", "s_camera_position", "s_camera_offset", "s_transform" });
	RecordingShader *s = bind("m", 4);
	renderer->setProjection(perspective(60.0f, 1.0f, 1.0f, 100.0f));
	renderer->setModelview(translate(0.0f, 0.0f, -4.0f));
	renderer->set_shader_parameters();
	EXPECT_EQ(s->last("s_viewport"), std::vector<float>({ 1280.0f, 720.0f, 1.0f / 1280.0f, 1.0f / 720.0f }));
	std::vector<float> range = s->last("s_depth_range");
	ASSERT_EQ(range.size(), 4u);
	EXPECT_NEAR(range[0], 1.0f, 1e-4f);
	EXPECT_NEAR(range[2], 100.0f, 0.1f);
	EXPECT_FLOAT_EQ(s->last("s_camera_position")[2], 4.0f);
	EXPECT_FLOAT_EQ(s->last("s_camera_offset")[2], 4.0f);
	// a null transform sends nothing, three rows otherwise
	renderer->set_shader_transform_parameter(nullptr);
	EXPECT_EQ(s->count("s_transform"), 0);
	vec4 rows[3] = { vec4(1, 0, 0, 5), vec4(0, 1, 0, 6), vec4(0, 0, 1, 7) };
	renderer->set_shader_transform_parameter(rows);
	EXPECT_EQ(s->last("s_transform").size(), 12u);
	EXPECT_FLOAT_EQ(s->last("s_transform")[11], 7.0f);
}

TEST_F(BindingTest, MaterialUniformsAndFallbacks) {
	loadMaterials(std::string(
		"<material name=\"m\"><shader pass=\"light_omni\" ") + shader_attributes + "/><shader pass=\"ambient\" " + shader_attributes + "/>"
		"<parameter name=\"phong_rim_width\">0.005 0 0 0</parameter><parameter name=\"phong_rim_scale\">7 0 0 0</parameter>"
		"<parameter name=\"anisotropy_angle\">37 0 0 0</parameter><parameter name=\"anisotropy_scale\">1 0 0 0</parameter>"
		"<parameter name=\"diffuse_scale\">0.5 0 0 0</parameter>"
		"</material>\n"
		"<material name=\"wide\" parent=\"m\"><parameter name=\"phong_rim_width\">0.01 0 0 0</parameter>"
		"<parameter name=\"anisotropy_scale\">2 0 0 0</parameter><parameter name=\"anisotropy_angle\">0 0 0 0</parameter></material>\n"
		"<material name=\"bare\"><shader pass=\"light_omni\" " + shader_attributes + "/></material>\n",
		{ "s_material_phong_rim", "s_material_anisotropy", "s_material_shading", "s_material_shadings" });
	RecordingShader *s = bind("m", 7);
	renderer->light_diffuse_scale[0] = 3.0f;
	renderer->light_specular_scale[0] = 5.0f;
	renderer->light_specular_power[0] = 0.0f;
	renderer->set_shader_material_light_parameters(7);
	EXPECT_EQ(s->last("s_material_phong_rim"), std::vector<float>({ 0.99f, 0.5f }));
	std::vector<float> a = s->last("s_material_anisotropy");
	ASSERT_EQ(a.size(), 4u);
	EXPECT_NEAR(a[0], 1.0f, 1e-5f);
	EXPECT_NEAR(a[1], 0.0f, 1e-5f);
	EXPECT_NEAR(a[3], 1.0f, 1e-5f);
	// no specular terms: only the diffuse one is scaled, the power stays positive
	EXPECT_EQ(s->last("s_material_shading"), std::vector<float>({ 1.5f, 5.0f, 1e-6f }));
	EXPECT_EQ(s->last("s_material_shadings").size(), 16u);
	
	s = bind("wide", 7);
	renderer->set_shader_material_light_parameters(7);
	EXPECT_EQ(s->last("s_material_phong_rim"), std::vector<float>({ 0.99f, 7.0f }));
	EXPECT_EQ(s->last("s_material_anisotropy"), std::vector<float>({ 2.0f, 0.0f, 0.0f, 0.5f }));
	
	// ambient shading: diffuse present, specular missing
	s = bind("m", 4);
	renderer->set_shader_material_ambient_parameters(4);
	EXPECT_EQ(s->last("s_material_shading"), std::vector<float>({ 1.0f, 2.0f, 0.0f }));
	
	// missing parameters: logged at every binding, nothing sent
	s = bind("bare", 7);
	std::string log = test_common::logOf([&]() { renderer->set_shader_material_light_parameters(7); });
	EXPECT_NE(log.find("can't find phong rim parameters in \"bare\" material"), std::string::npos) << log;
	EXPECT_NE(log.find("can't find anisotropy parameters in \"bare\" material"), std::string::npos) << log;
	EXPECT_EQ(s->count("s_material_phong_rim"), 0);
	EXPECT_EQ(s->last("s_material_shading"), std::vector<float>({ 3.0f, 5.0f, 1e-6f }));
}

TEST_F(BindingTest, TextureSizesOfTheFragmentUnits) {
	loadMaterials(std::string("<material name=\"m\"><shader pass=\"ambient\" ") + shader_attributes + "/></material>\n", { "s_material_textures" });
	RecordingShader *s = bind("m", 4);
	Texture *cube = engine.render_manager->createTextureCube(256, 256, TEXTURE_FORMAT_RGBA8, 0);
	Texture *volume = engine.render_manager->createTexture3D(8, 4, 2, TEXTURE_FORMAT_RGBA8, 0);
	render->getState()->setTexture(4, 0, cube);
	render->getState()->setTexture(4, 2, volume);
	renderer->set_shader_material_parameters(4);
	std::vector<float> v = s->last("s_material_textures");
	ASSERT_EQ(v.size(), 64u);
	EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 4), std::vector<float>({ 256.0f, 256.0f, 1.0f / 256.0f, 1.0f / 256.0f }));
	EXPECT_EQ(std::vector<float>(v.begin() + 4, v.begin() + 8), std::vector<float>({ 0.0f, 0.0f, 0.0f, 1.0f }));
	EXPECT_EQ(std::vector<float>(v.begin() + 8, v.begin() + 12), std::vector<float>({ 8.0f, 4.0f, 2.0f, 1.0f }));
	render->getState()->clearTextures();
	delete cube;
	delete volume;
}

TEST_F(BindingTest, ShaderWithoutRendererNamesGetsNothing) {
	loadMaterials(std::string("<material name=\"m\"><shader pass=\"ambient\" ") + shader_attributes + "/>"
		"<parameter name=\"detail_diffuse\">1 0 0 0</parameter></material>\n", { "color" });
	RecordingShader *s = shader("m", 4);
	render->getState()->setMaterial(material("m"));
	std::string log = test_common::logOf([&]() { renderer->setShader(4, s); });
	EXPECT_TRUE(s->uploads.empty());
	EXPECT_TRUE(log.empty()) << log;
	// every name was looked up once: the second binding asks the cache only
	size_t lookups = s->lookups.size();
	renderer->setShader(4, s);
	EXPECT_EQ(s->lookups.size(), lookups);
}

TEST_F(BindingTest, SeventySharedParametersKeepTheirOwnSlots) {
	std::string params;
	std::vector<std::string> names = { "s_material_detail", "s_material_fresnel", "s_material_textures" };
	for(int i = 0; i < 70; i++) {
		params += "<parameter name=\"p" + std::to_string(i) + "\" shared=\"1\">" + std::to_string(i) + " 0 0 1</parameter>";
		names.push_back("p" + std::to_string(i));
	}
	params += "<parameter name=\"detail_diffuse\">0.25 0 0 0</parameter><parameter name=\"detail_normal\">0.5 0 0 0</parameter>"
		"<parameter name=\"detail_specular\">0.75 0 0 0</parameter>";
	loadMaterials(std::string("<material name=\"m\"><shader pass=\"ambient\" ") + shader_attributes + "/>" + params + "</material>\n", names);
	RecordingShader *s = bind("m", 4);
	std::string log = test_common::logOf([&]() { renderer->set_shader_material_parameters(4); });
	for(int i = 0; i < 70; i++) {
		EXPECT_EQ(s->last("p" + std::to_string(i)), std::vector<float>({ (float)i, 0.0f, 0.0f, 1.0f })) << i;
	}
	EXPECT_EQ(s->last("s_material_detail"), std::vector<float>({ 0.25f, 0.5f, 0.75f }));
	// the fresnel parameters are missing: logged, not sent
	EXPECT_NE(log.find("can't find fresnel parameters in \"m\" material"), std::string::npos) << log;
	EXPECT_EQ(s->count("s_material_fresnel"), 0);
	// a second binding sends the same without new lookups past the ranges
	size_t lookups = s->lookups.size();
	s->uploads.clear();
	test_common::logOf([&]() { renderer->set_shader_material_parameters(4); });
	EXPECT_EQ(s->last("p69"), std::vector<float>({ 69.0f, 0.0f, 0.0f, 1.0f }));
	EXPECT_EQ(s->lookups.size() - lookups, 6u) << "only p64 to p69 go by name";
}

/******************************************************************************\
*
* Binders and derived states
*
\******************************************************************************/

class BinderTest : public BindingTest {
	protected:
		void SetUp() override {
			BindingTest::SetUp();
			loadMaterials(std::string(
				"<material name=\"a\"><shader pass=\"ambient\" ") + shader_attributes + "/><shader pass=\"light_spot\" " + shader_attributes + "/>"
				"<shader pass=\"wireframe\" " + shader_attributes + "/><parameter name=\"tint\">0 0 0 0</parameter></material>\n"
				"<material name=\"a1\" parent=\"a\"><parameter name=\"tint\">1 0 0 0</parameter></material>\n"
				"<material name=\"a2\" parent=\"a\"><parameter name=\"tint\">2 0 0 0</parameter></material>\n"
				"<material name=\"b\"><shader pass=\"ambient\" " + shader_attributes + "/></material>\n"
				"<material name=\"blend\" parent=\"a\"><blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>"
				"<options depth_mask=\"1\" parallax_mask=\"0\" glow_mask=\"0\" offset=\"2\" two_sided=\"1\"/></material>\n"
				"<material name=\"nomask\" parent=\"a\"><options depth_mask=\"0\" parallax_mask=\"0\" glow_mask=\"0\"/></material>\n"
				"<material name=\"add\" parent=\"a\"><blend src=\"one\" dest=\"one\"/></material>\n",
				{ "s_viewport", "s_transform", "s_material_shading" });
		}
};

TEST_F(BinderTest, ChainedSurfacesOfOneObjectBindOnce) {
	RenderRendererBindingTestObject object("o", { material("a"), material("a") });
	object.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
	ObjectSurface *s0 = object.getObjectSurface(0);
	ObjectSurface *s1 = object.getObjectSurface(1);
	s1->prev = s0;
	RecordingShader *shader = static_cast<RecordingShader*>(s0->getShader(4));
	ASSERT_NE(shader, nullptr);
	ASSERT_EQ(shader, s1->getShader(4));
	
	renderer->setObjectSurface(4, 0, s0, shader, material("a"));
	EXPECT_EQ(shader->count("s_viewport"), 1);
	EXPECT_EQ(shader->count("s_transform"), 1);
	EXPECT_FLOAT_EQ(shader->last("s_transform")[3], 1.0f);
	EXPECT_EQ(shader->count("s_material_shading"), 1);
	
	shader->uploads.clear();
	trace().clear();
	renderer->setObjectSurface(4, 1, s1, shader, material("a"));
	EXPECT_TRUE(shader->uploads.empty());
	EXPECT_EQ(trace(), std::vector<std::string>({ "flush states" }));
	
	// index 0 always binds again
	renderer->setObjectSurface(4, 0, s1, shader, material("a"));
	EXPECT_EQ(shader->count("s_viewport"), 1);
	EXPECT_EQ(shader->count("s_material_shading"), 1);
	
	// another object on the chain gets its transform, nothing else
	RenderRendererBindingTestObject other("p", { material("a") });
	ObjectSurface *t0 = other.getObjectSurface(0);
	t0->prev = s1;
	shader->uploads.clear();
	renderer->setObjectSurface(4, 2, t0, shader, material("a"));
	ASSERT_EQ(shader->uploads.size(), 1u);
	EXPECT_EQ(shader->uploads[0].name, "s_transform");
}

TEST_F(BinderTest, StatesDerivedFromTheMaterial) {
	struct Case { const char *material; int pass; const char *func; std::string expected; };
	const Case cases[] = {
		{ "blend", 6, "blend", "blend 5 2" },
		{ "add", 6, "blend", "blend 2 2" },
		{ "a", 6, "blend", "blend 2 2" },
		{ "blend", 4, "blend", "blend 5 6" },
		{ "a", 4, "blend", "blend 0 0" },
		{ "blend", 1, "mask", "mask 4" },
		{ "nomask", 1, "mask", "mask 0" },
		{ "a", 1, "mask", "mask 31" },
		{ "blend", 4, "mask", "mask 31" },
		{ "nomask", 4, "mask", "mask 15" },
		{ "blend", 0, "mask", "mask 0" },
		{ "blend", 4, "offset", "offset -0.200000 0.000000" },
		{ "a", 4, "offset", "offset 0.000000 0.000000" },
		{ "blend", 4, "cull", "cull 0" },
		{ "a", 4, "cull", "cull 1" },
	};
	for(const Case &c : cases) {
		trace().clear();
		Material *m = material(c.material);
		std::string func = c.func;
		if(func == "blend") renderer->setBlendFunc(c.pass, m);
		else if(func == "mask") renderer->setBufferMask(c.pass, m);
		else if(func == "offset") renderer->setPolygonOffset(c.pass, m);
		else renderer->setPolygonCull(c.pass, m);
		EXPECT_EQ(trace(), std::vector<std::string>({ c.expected })) << c.material << " " << c.pass << " " << c.func;
	}
	// blending is left alone outside the ambient and light passes
	trace().clear();
	renderer->setBlendFunc(1, material("blend"));
	renderer->setAlphaFunc(1, material("blend"));
	EXPECT_TRUE(trace().empty());
}

TEST_F(BinderTest, SortedSceneCountsItsChanges) {
	RenderRendererBindingTestObject object("o", { material("a1"), material("a1"), material("a2"), material("b") });
	Vector<ObjectSurface*> list;
	for(int i = 0; i < 4; i++) list.append(object.getObjectSurface(i));
	ASSERT_EQ(list[0]->getShader(4), list[2]->getShader(4)) << "children share their parent's program";
	render->clearCounters();
	renderer->render_ambient(list);
	EXPECT_EQ(render->getNumShaders(), 2);
	EXPECT_EQ(render->getNumMaterials(), 3);
	std::vector<std::string> draws = only({ "draw" });
	EXPECT_EQ(draws, std::vector<std::string>({ "draw o 0 pass 4", "draw o 1 pass 4", "draw o 2 pass 4", "draw o 3 pass 4" }));
}

TEST_F(BinderTest, ChainHeadsDrawForTheirFollowers) {
	RenderRendererBindingTestObject object("o", { material("a"), material("a"), material("a"), material("a") });
	object.chain = 2;
	RenderRendererBindingTestObject other("p", { material("b") });
	Vector<ObjectSurface*> list;
	for(int i = 0; i < 4; i++) list.append(object.getObjectSurface(i));
	list.append(other.getObjectSurface(0));
	renderer->render_ambient(list);
	EXPECT_EQ(only({ "draw" }), std::vector<std::string>({ "draw o 0 pass 4", "draw o 2 pass 4", "draw p 0 pass 4" }));
	// afterwards the ambient states are back to plain
	std::vector<std::string> tail(trace().end() - 4, trace().end());
	EXPECT_EQ(tail, std::vector<std::string>({ "blend 0 0", "alpha 0", "cull 1", "offset 0.000000 0.000000" }));
}

/******************************************************************************\
*
* List and query passes
*
\******************************************************************************/

TEST_F(BinderTest, WireframeModes) {
	RenderRendererBindingTestObject object("o", { material("a") });
	Vector<ObjectSurface*> list;
	list.append(object.getObjectSurface(0));
	struct Case { int mode; std::vector<std::string> states; };
	const Case cases[] = {
		{ 1, { "mask 15", "fill 1", "depth 4", "cull 1", "offset -1.000000 -0.200000", "flush states" } },
		{ 2, { "mask 15", "fill 1", "depth 8", "cull 1", "flush states" } },
		{ 3, { "mask 15", "fill 1", "depth 8", "cull 0", "flush states" } },
	};
	for(const Case &c : cases) {
		render_show_triangles.set(c.mode);
		render->getState()->clearStates();
		trace().clear();
		renderer->render_wireframe(list);
		std::vector<std::string> head(trace().begin(), trace().begin() + c.states.size());
		EXPECT_EQ(head, c.states) << c.mode;
		EXPECT_EQ(count("draw o 0 pass 0"), 1);
		EXPECT_EQ(trace().back(), "offset 0.000000 0.000000");
		EXPECT_TRUE(renderer->getSolidColor() == vec4(1.0f, 1.0f, 1.0f, 1.0f));
	}
}

TEST_F(BinderTest, QueuedVisualizerSurfacesDrawAloneWithTheirWireframeShader) {
	Visualizer visualizer;
	visualizer.setEnabled(1);
	engine.visualizer = &visualizer;
	// surface 1 has no wireframe shader; surface 0 is chained to surface 2
	RenderRendererBindingTestObject object("o", { material("a"), material("b"), material("a1") });
	object.chain = 3;
	ObjectSurface *first = object.getObjectSurface(0);
	first->next = object.getObjectSurface(2);
	object.getObjectSurface(2)->prev = first;
	visualizer.renderObjectSurface(&object, 0, vec4(1.0f, 0.0f, 0.0f, 1.0f));
	visualizer.renderObjectSurface(&object, 1, vec4(1.0f, 1.0f, 1.0f, 1.0f));
	trace().clear();
	renderer->render_visualizer(nullptr);
	EXPECT_EQ(count("draw o 0 pass 0"), 1);
	EXPECT_EQ(count("draw o 1 pass 0"), 0) << "no wireframe shader, nothing drawn";
	EXPECT_EQ(count("draw o 2 pass 0"), 0);
	EXPECT_EQ(first->next, nullptr) << "drawn alone";
	EXPECT_EQ(visualizer.getNumObjectSurfaces(), 0);
	engine.visualizer = nullptr;
}

TEST_F(BinderTest, ReflectionsOffDrawBlackAndKeepTheMaterials) {
	loadMaterials(std::string("<material name=\"mirror\"><shader pass=\"ambient\" ") + shader_attributes + "/>"
		"<texture name=\"r2\" type=\"reflection_2d\" pass=\"ambient\"/><texture name=\"rc\" type=\"reflection_cube\" pass=\"ambient\"/></material>\n");
	Material *mirror = material("mirror");
	Texture *own_2d = engine.render_manager->createTexture2D(4, 4, TEXTURE_FORMAT_RGBA8, 0);
	Texture *own_cube = engine.render_manager->createTextureCube(4, 4, TEXTURE_FORMAT_RGBA8, 0);
	labels()[own_2d] = "own 2d";
	labels()[own_cube] = "own cube";
	labels()[render->getBlack2DTexture()] = "black 2d";
	labels()[render->getBlackCubeTexture()] = "black cube";
	mirror->setReflection2DTexture(own_2d);
	mirror->setReflectionCubeTexture(own_cube);
	RenderRendererBindingTestObject object("o", { mirror });
	Vector<ObjectSurface*> list;
	list.append(object.getObjectSurface(0));
	
	struct Case { int feature, skip; std::vector<std::string> textures; };
	const Case cases[] = {
		{ 0, 0, { "texture 4 0 black 2d", "texture 4 1 black cube" } },
		{ 1, 1, { "texture 4 0 black 2d", "texture 4 1 black cube" } },	// the cube is not live
		{ 1, 0, { "texture 4 0 own 2d", "texture 4 1 own cube" } },
	};
	for(const Case &c : cases) {
		render->reflection_feature = c.feature;
		render_skip_reflection.set(c.skip);
		render->getState()->clearTextures();
		trace().clear();
		renderer->render_ambient(list);
		EXPECT_EQ(only({ "texture 4 0", "texture 4 1 " }), c.textures) << c.feature << c.skip;
		EXPECT_EQ(mirror->getReflection2DTexture(), own_2d);
		EXPECT_EQ(mirror->getReflectionCubeTexture(), own_cube);
	}
	// a cube rendered this frame is used even while reflections are skipped
	render->setReflectionFace(own_cube, 0);
	render_skip_reflection.set(1);
	render->getState()->clearTextures();
	trace().clear();
	renderer->render_ambient(list);
	EXPECT_EQ(only({ "texture 4 0", "texture 4 1 " }), std::vector<std::string>({ "texture 4 0 black 2d", "texture 4 1 own cube" }));
	render->getState()->clearTextures();
	mirror->setReflection2DTexture(nullptr);
	mirror->setReflectionCubeTexture(nullptr);
	delete own_2d;
	delete own_cube;
}

TEST_F(BinderTest, HiddenObjectsLeaveTheFrameAndAreQueriedAgain) {
	loadMaterials(std::string("<material name=\"render_query\"><shader pass=\"deferred\" ") + shader_attributes + "/></material>\n");
	RenderRendererBindingTestObject hidden("h", { material("a"), material("b") });
	RenderRendererBindingTestObject seen("s", { material("a") });
	hidden.setQuery(1);
	seen.setQuery(1);
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	scene.getObjects().append(&hidden);
	scene.getObjects().append(&seen);
	scene.getOpacitySurfaces().append(hidden.getObjectSurface(0));
	scene.getOpacitySurfaces().append(seen.getObjectSurface(0));
	scene.getTransparentSurfaces().append(hidden.getObjectSurface(1));
	
	// no completed query yet: everything stays
	settings().completed = 0;
	renderer->render_query_deferred(&scene);
	EXPECT_EQ(scene.getNumOpacitySurfaces(), 2);
	EXPECT_EQ(count("query volume h"), 1);
	
	// the hidden one's query saw nothing
	settings().completed = 1;
	settings().samples = 0;
	trace().clear();
	renderer->render_query_deferred(&scene);
	EXPECT_EQ(scene.getNumOpacitySurfaces(), 0) << "both answered 0 samples";
	
	scene.getOpacitySurfaces().append(hidden.getObjectSurface(0));
	scene.getOpacitySurfaces().append(seen.getObjectSurface(0));
	scene.getTransparentSurfaces().append(hidden.getObjectSurface(1));
	struct SelectiveQuery { };
	settings().samples = 1;
	trace().clear();
	renderer->render_query_deferred(&scene);
	EXPECT_EQ(scene.getNumOpacitySurfaces(), 2);
	EXPECT_EQ(scene.getNumTransparentSurfaces(), 1);
	// the query pass writes nothing and draws both sides
	std::vector<std::string> states = only({ "mask", "depth", "cull" });
	EXPECT_EQ(states, std::vector<std::string>({ "mask 0", "depth 4", "cull 0", "cull 1" }));
	EXPECT_EQ(only({ "query" }), std::vector<std::string>({ "query begin", "query volume h", "query end", "query begin", "query volume s", "query end" }));
	render->releaseQuery(&hidden);
	render->releaseQuery(&seen);
	scene.clear();
}

TEST_F(BinderTest, MissingQueryMaterialSkipsThePass) {
	RenderScene &scene = *renderer->getScene();
	std::string log = test_common::logOf([&]() { renderer->render_query_deferred(&scene); });
	EXPECT_NE(log.find("RenderRenderer::get_material(): can't find \"render_query\" material"), std::string::npos) << log;
	EXPECT_NE(log.find("RenderRenderer::render_query_deferred(): material is NULL"), std::string::npos) << log;
	log = test_common::logOf([&]() { renderer->render_query_ambient(&scene); });
	EXPECT_NE(log.find("RenderRenderer::render_query_ambient(): material is NULL"), std::string::npos) << log;
	// and a whole frame still completes
	renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
	renderer->setModelview(mat4_identity);
	log = test_common::logOf([&]() {
		renderer->beginFrame();
		EXPECT_EQ(renderer->renderWorld("", 1), 1);
		renderer->endFrame();
	});
	EXPECT_NE(log.find("RenderRenderer::render_query_deferred(): material is NULL"), std::string::npos) << log;
	EXPECT_EQ(render->getNumTaken(), 0);
}

TEST_F(BinderTest, PredicatesLookForShadersAndOptions) {
	loadMaterials(std::string(
		"<material name=\"aux\"><shader pass=\"auxiliary\" ") + shader_attributes + "/></material>\n"
		"<material name=\"glass\"><blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/><options up_sample=\"1\"/>"
		"<shader pass=\"refraction\" " + shader_attributes + "/></material>\n");
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	RenderRendererBindingTestObject plain("o", { material("a") });
	scene.getOpacitySurfaces().append(plain.getObjectSurface(0));
	EXPECT_EQ(renderer->get_auxiliary_surfaces(&scene), 0);
	EXPECT_EQ(renderer->get_refraction_surfaces(&scene), 0);
	EXPECT_EQ(renderer->get_up_sample_surfaces(&scene), 0);
	EXPECT_EQ(renderer->get_emission_glow_surfaces(&scene), 0);
	RenderRendererBindingTestObject special("s", { material("aux"), material("glass") });
	scene.getTransparentSurfaces().append(special.getObjectSurface(0));
	EXPECT_EQ(renderer->get_auxiliary_surfaces(&scene), 1);
	EXPECT_EQ(renderer->get_refraction_surfaces(&scene), 0) << "only the transparent list counts";
	scene.getTransparentSurfaces().append(special.getObjectSurface(1));
	EXPECT_EQ(renderer->get_refraction_surfaces(&scene), 1);
	EXPECT_EQ(renderer->get_up_sample_surfaces(&scene), 1);
	scene.clear();
}

} // namespace
