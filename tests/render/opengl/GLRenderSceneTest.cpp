// A lit object through the whole frame renderer on Mesa with the engine's
// own material libraries: the picture against a committed reference, the
// fade at both ends and the material preview without a material.
//
// References live in tests/render/opengl/references/scene_*.png. After a
// change of the driver or of the shaders (never to widen the tolerance) they
// are made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLRenderSceneTest'
// A picture passes when no more than 0.5 % of its pixels differ from the
// reference by more than 3 in any channel.

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/sky/ObjectSky.h"
#include "objects/ObjectSurface.h"
#include "render/RenderScene.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLWrapper.h"
#include "render/renderer/RenderRenderer.h"
#include "world/editor/Editor.h"
#include "world/editor/EditorLightProb.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

extern ConsoleVariableClamp<int> gl_render_use_arb_blend_func_extended;
extern ConsoleVariableClamp<int> gl_render_use_arb_texture_multisample;

using namespace gl_test;

// the features copied by the renderer root when it is made
ConsoleVariableClamp<int> *const features[] = { &render_glow, &render_dof, &render_hdr, &render_occlusion, &render_volumetric, &render_scattering };

namespace {

enum {
	GL_RENDER_SCENE_WIDTH = 160,
	GL_RENDER_SCENE_HEIGHT = 120,
};

/* A unit sphere of latitude and longitude bands, its normals outward.
 */
void glRenderSceneMakeSphere(Mesh &mesh) {
	const int rings = 16, segments = 24;
	auto point = [](int ring,int segment) {
		float theta = (float)M_PI * ring / rings;
		float phi = 2.0f * (float)M_PI * segment / segments;
		return vec3(sinf(theta) * cosf(phi),sinf(theta) * sinf(phi),cosf(theta));
	};
	std::vector<Mesh::Vertex> vertex;
	auto add = [&](const vec3 &p,int ring,int segment) {
		Mesh::Vertex v;
		v.position = p;
		v.normal = p;
		v.tangent = vec4(-sinf(2.0f * (float)M_PI * segment / segments),cosf(2.0f * (float)M_PI * segment / segments),0.0f,1.0f);
		v.texcoord = vec4((float)segment / segments,(float)ring / rings,0.0f,0.0f);
		vertex.push_back(v);
	};
	for(int r = 0; r < rings; r++) {
		for(int s = 0; s < segments; s++) {
			vec3 a = point(r,s), b = point(r + 1,s), c = point(r + 1,s + 1), d = point(r,s + 1);
			add(a,r,s); add(b,r + 1,s); add(c,r + 1,s + 1);
			add(a,r,s); add(c,r + 1,s + 1); add(d,r,s + 1);
		}
	}
	mesh.addTriangleSurface("sphere",vertex.data(),(int)vertex.size(),1);
}

/* A unit cube about the origin, its normals outward.
 */
void makeBox(Mesh &mesh) {
	std::vector<Mesh::Vertex> vertex;
	for(int axis = 0; axis < 3; axis++) {
		for(int side = -1; side <= 1; side += 2) {
			vec3 n(0.0f), u(0.0f), v(0.0f);
			n[axis] = (float)side;
			u[(axis + 1) % 3] = 1.0f;
			v = cross(n,u);
			const float corners[6][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, -1 }, { 1, 1 }, { -1, 1 } };
			for(const auto &c : corners) {
				Mesh::Vertex p;
				p.position = (n + u * c[0] + v * c[1]) * 0.5f;
				p.normal = n;
				p.tangent = vec4(u,1.0f);
				p.texcoord = vec4(c[0] * 0.5f + 0.5f,c[1] * 0.5f + 0.5f,0.0f,0.0f);
				vertex.push_back(p);
			}
		}
	}
	mesh.addTriangleSurface("box",vertex.data(),(int)vertex.size(),1);
}

class GLRenderSceneTest : public GLSceneTest {
	protected:
		void SetUp() override {
			for(int i = 0; i < 6; i++) kept[i] = features[i]->get();
			dual = gl_render_use_arb_blend_func_extended.get();
			texture_multisample = gl_render_use_arb_texture_multisample.get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			Mesh sphere;
			glRenderSceneMakeSphere(sphere);
			mesh_path = saveMesh(sphere,"sphere.mesh");
		}
		void TearDown() override {
			if(active) render->setFadeColor(0.0f);
			GLSceneTest::TearDown();
			for(int i = 0; i < 6; i++) features[i]->set(kept[i]);
			gl_render_use_arb_blend_func_extended.set(dual);
			gl_render_use_arb_texture_multisample.set(texture_multisample);
		}
		
		// a sphere of the material, placed
		ObjectMesh *addSphere(const char *material,const mat4 &transform) {
			ObjectMesh *object = new ObjectMesh(mesh_path.c_str());
			nodes.emplace_back(object);
			object->setMaterial(material,0);
			object->setWorldTransform(transform);
			return object;
		}
		// a sun that casts no shadow; its z axis points toward it
		LightWorld *addSun(const vec4 &color,const mat4 &transform) {
			LightWorld *sun = new LightWorld(color);
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setWorldTransform(transform);
			return sun;
		}
		
		// the sky's dome alone, of the library's material
		ObjectSky *addDome() {
			loadLibraries({ "core/materials/sky.mat" });
			ObjectSky *sky = new ObjectSky();
			nodes.emplace_back(sky);
			for(int i = 0; i < 3; i++) sky->setMaterial("sky_base",i);
			sky->setEnabled(0,1);
			sky->setEnabled(0,2);
			return sky;
		}
		// the near and far points of a pixel's ray; `unproject` is the inverse
		// of projection x modelview
		static void pixelRay(const mat4 &unproject,int x,int y,vec3 &near,vec3 &far) {
			float nx = (x + 0.5f) / GL_RENDER_SCENE_WIDTH * 2.0f - 1.0f;
			float ny = 1.0f - (y + 0.5f) / GL_RENDER_SCENE_HEIGHT * 2.0f;
			vec4 a = unproject * vec4(nx,ny,-1.0f,1.0f);
			vec4 b = unproject * vec4(nx,ny,1.0f,1.0f);
			near = vec3(a.x,a.y,a.z) * (1.0f / a.w);
			far = vec3(b.x,b.y,b.z) * (1.0f / b.w);
		}
		
		// the grey sphere five units ahead, lit from the left by the sun, over a
		// dim ambient
		void scene(int deferred = 0) {
			addSphere("mesh_grey",translate(0.0f,0.0f,-5.0f));
			LightWorld *sun = new LightWorld(vec4(1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setDeferred(deferred);
			// the light's z axis points toward the light: from the left,
			// a little above and in front
			sun->setWorldTransform(rotateY(-70.0f) * rotateX(20.0f));
			render->setAmbientColor(vec4(0.1f,0.1f,0.1f,1.0f));
			engine.world->getSpatial()->update();
		}
		// a new root with these screen effects: glow, dof, hdr, occlusion,
		// volumetric, scattering; the old root writes its toggles back as it
		// goes, so they are set after it
		void effects(const int (&values)[6],int blend_func_extended = 1,int multisample_textures = 1) {
			delete engine.render;
			for(int i = 0; i < 6; i++) features[i]->set(values[i]);
			gl_render_use_arb_blend_func_extended.set(blend_func_extended);
			gl_render_use_arb_texture_multisample.set(multisample_textures);
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			// the programs take the new root's defines, as a restart gives them
			test_common::logOf([&]() { engine.material_manager->reloadShaders(); });
			render->setAmbientColor(vec4(0.1f,0.1f,0.1f,1.0f));
			render->setHDRLensEnabled(1);
			render->setHDRShaftEnabled(1);
			render->setOcclusionRadius(2.0f);
			render->setOcclusionNormal(0.0f);
			render->setOcclusionThreshold(1.0f);
			render->setOcclusionAmbient(1.0f);
			render->setOcclusionPower(1.0f);
			render->setVolumetricExposure(1.0f);
			render->setVolumetricLength(1.0f);
			// a thick, bright air, so that a scene of a few metres shows it
			render->setScatteringSunColor(vec4(1.0f));
			render->setScatteringRayColor(vec4(1.0f));
			render->setScatteringMieColor(vec4(1.0f));
			render->setScatteringInnerAngle(1.0f);
			render->setScatteringOuterAngle(5.0f);
			render->setScatteringRefractive(1.0003f);
			render->setScatteringDensity(2.545e25f);
			render->setScatteringDepolarization(0.035f);
			render->setScatteringTurbidity(2.0f);
			render->setScatteringAreal(1.0f);
			render->setScatteringRayHeight(8000.0f);
			render->setScatteringMieHeight(1200.0f);
			render->setScatteringGreenstein(0.8f);
			render->setScatteringThreshold(1.0f);
			render->setScatteringEnergy(10.0f);
			render->setScatteringPower(1.0f);
			render->setScatteringSun(1.0f);
			render->setScatteringRay(2000.0f);
			render->setScatteringMie(2000.0f);
		}
		Image frame(const char *materials = "",const mat4 &modelview = mat4_identity) {
			return GLSceneTest::frame(perspective(60.0f,1.0f,0.1f,100.0f),modelview,GL_RENDER_SCENE_WIDTH,GL_RENDER_SCENE_HEIGHT,materials);
		}
		// the scene of the screen effects; its camera. Up is z here, as the
		// sun's effects take it: the camera looks along y at the glowing
		// sphere, the sun stands ahead and high
		mat4 screenEffectsScene() {
			addSphere("mesh_emission",translate(0.0f,5.0f,0.0f));
			// the ground it rests on: occlusion darkens the crease between
			// them, and nothing of a lone convex sphere
			addPlate("mesh_grey",vec3(0.0f,5.0f,-1.0f),20.0f);
			LightWorld *sun = new LightWorld(vec4(1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setDeferred(1);
			// the sun of the air: only such a light scatters and casts
			// volumetric shadows
			sun->setScattering(1);
			vec3 toward = normalize(vec3(0.3f,0.8f,0.45f));
			sun->setWorldTransform(inverse(lookAt(vec3(0.0f),-toward,vec3(0.0f,0.0f,1.0f))));
			engine.world->getSpatial()->update();
			return lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f));
		}
		// a grey sphere filling the view in the sun, for the HDR tests; the
		// eye adapts fully in one frame
		void greySphereInTheSun() {
			addSphere("mesh_grey",translate(0.0f,0.0f,-1.3f));
			addSun(vec4(0.3f),rotateY(-40.0f) * rotateX(20.0f));
			engine.world->getSpatial()->update();
			engine.ifps = 1.0f;
		}
		// the mean of all channels of a frame
		static double mean(const Image &image) {
			double sum = 0.0;
			for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
				for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
					for(int k = 0; k < 3; k++) sum += pixelChannel(image,x,y,k);
				}
			}
			return sum / (GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT * 3);
		}
		
		std::string mesh_path;
		int kept[6];
		int dual = 1;
		int texture_multisample = 1;
};

} // namespace

/* The sphere shows lit on its left and dim on its right, over the black
 * sky.
 */
TEST_F(GLRenderSceneTest,LitSphereMatchesTheReference) {
	scene();
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
	ASSERT_EQ(image.getHeight(),GL_RENDER_SCENE_HEIGHT);
	// the sky stays black, the sphere is lit where it faces the sun
	EXPECT_LT(pixelChannel(image,2,2,0),8);
	int lit = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 - 14,GL_RENDER_SCENE_HEIGHT / 2,0);
	int dark = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 + 14,GL_RENDER_SCENE_HEIGHT / 2,0);
	EXPECT_GT(lit,dark + 40) << lit << " " << dark;
	expectReference(image,"scene_lit_sphere.png");
}

/* A library of its own in a scratch folder: "mesh_environment", whose
 * ambient pass samples the environment texture on unit 0 by the normal, and
 * "mesh_kinds" with one texture of each kind the renderer supplies itself.
 */
class ScratchLibrary {
	public:
		ScratchLibrary() {
			char name[] = "/tmp/velmora_gl_kinds_XXXXXX";
			if(mkdtemp(name) == nullptr) return;
			dir = name;
			library = dir + "/kinds.mat";
			fragment = dir + "/environment.frag";
			write(fragment,
				"##version 150 compatibility\n"
				"uniform samplerCube s_texture_0;\n"
				"varying vec3 s_texcoord_2;\n"
				"void main() {\n"
				"\tgl_FragColor = vec4(textureCube(s_texture_0,normalize(s_texcoord_2)).xyz,1.0);\n"
				"}\n");
			write(library,
				"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
				"<materials version=\"1.05\">\n"
				"\t<material name=\"mesh_environment\">\n"
				"\t\t<shader pass=\"ambient\" object=\"mesh\" defines=\"AMBIENT\" vertex=\"core/shaders/mesh/mesh.vert\" fragment=\"" + fragment + "\"/>\n"
				"\t\t<texture name=\"environment\" type=\"environment\" unit=\"0\" pass=\"ambient\"/>\n"
				"\t</material>\n"
				"\t<material name=\"mesh_kinds\">\n"
				"\t\t<shader pass=\"ambient\" object=\"mesh\" defines=\"AMBIENT\" vertex=\"core/shaders/mesh/mesh.vert\" fragment=\"" + fragment + "\"/>\n"
				"\t\t<texture name=\"environment\" type=\"environment\" unit=\"0\" pass=\"ambient\"/>\n"
				"\t\t<texture name=\"vcube\" type=\"light_vcube\" unit=\"1\" pass=\"ambient\"/>\n"
				"\t\t<texture name=\"light\" type=\"deferred_light\" unit=\"2\" pass=\"ambient\"/>\n"
				"\t\t<texture name=\"mirror\" type=\"reflection_2d\" unit=\"3\" pass=\"ambient\"/>\n"
				"\t\t<texture name=\"cube\" type=\"reflection_cube\" unit=\"4\" pass=\"ambient\"/>\n"
				"\t</material>\n"
				"</materials>\n");
		}
		~ScratchLibrary() {
			if(dir.empty()) return;
			unlink(fragment.c_str());
			unlink(library.c_str());
			rmdir(dir.c_str());
		}
		std::string dir, library, fragment;
	private:
		static void write(const std::string &path,const std::string &text) {
			FILE *file = fopen(path.c_str(),"wb");
			if(file == nullptr) {
				ADD_FAILURE() << path;
				return;
			}
			fwrite(text.data(),1,text.size(),file);
			fclose(file);
		}
};

/* A material whose ambient pass samples the environment texture by the
 * normal: the sphere shows the renderer's environment, red all round with
 * a blue that changes from top to bottom, over the black sky.
 */
TEST_F(GLRenderSceneTest,EnvironmentTextureShowsOnTheSphere) {
	ScratchLibrary scratch;
	ASSERT_FALSE(scratch.dir.empty());
	loadLibraries({ scratch.library.c_str() });
	
	// a constant red and a blue that changes along y
	vec3 coefficients[9];
	for(int i = 0; i < 9; i++) coefficients[i] = vec3(0.0f);
	coefficients[0] = vec3(3.0f,0.0f,0.0f);
	coefficients[1] = vec3(0.0f,0.0f,1.5f);
	render->setEnvironmentCoefficients(coefficients);
	render->setEnvironmentExposure(1.0f);
	render->setAmbientColor(vec4(0.0f));
	
	addSphere("mesh_environment",translate(0.0f,0.0f,-5.0f));
	engine.world->getSpatial()->update();
	Image image = frame();
	
	ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
	EXPECT_LT(pixelChannel(image,2,2,0),8);
	int centre = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2,0);
	EXPECT_GT(centre,150) << "the environment's red is missing";
	EXPECT_LT(pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2,1),8);
	// the blue follows the normal's y: the top of the sphere is blue and the
	// bottom is not, on the front (+Z) face of the cube and near the poles
	for(int offset : { 14, 19 }) {
		int top = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2 - offset,2);
		int bottom = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2 + offset,2);
		EXPECT_GT(top,bottom + 40) << offset << ": " << top << " " << bottom;
		EXPECT_LT(bottom,8) << offset;
	}
}

/* A probe baked beside a bright sphere takes the light from the sphere's
 * side: the first-band coefficient of that axis has the side's sign and the
 * other two stay near zero.
 */
TEST_F(GLRenderSceneTest,ProbeBakedBesideABrightObjectLightsThatSide) {
	ScratchLibrary scratch;
	ASSERT_FALSE(scratch.dir.empty());
	loadLibraries({ scratch.library.c_str() });
	// a white sphere, whatever its normal
	vec3 coefficients[9];
	coefficients[0] = vec3(4.0f);
	render->setEnvironmentCoefficients(coefficients);
	render->setEnvironmentExposure(1.0f);
	render->setAmbientColor(vec4(0.0f));
	
	// the axis of each first-band coefficient
	const struct { int k; int axis; } bands[] = { { 1,1 }, { 2,2 }, { 3,0 } };
	const vec3 sides[] = { vec3(1.0f,0.0f,0.0f), vec3(-1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,-1.0f,0.0f), vec3(0.0f,0.0f,1.0f), vec3(0.0f,0.0f,-1.0f) };
	for(const vec3 &side : sides) {
		addSphere("mesh_environment",translate(side * 3.0f));
		engine.world->getSpatial()->update();
		
		LightProb probe(vec4(1.0f),vec3(10.0f));
		EditorLightProb baker;
		std::string log = test_common::logOf([&]() { EXPECT_EQ(baker.render(&probe,0.1f,50.0f,16),1); });
		EXPECT_EQ(log.find("rror"),std::string::npos) << log;
		const vec3 *c = probe.getCoefficients();
		EXPECT_GT(c[0].x,0.0f);
		for(const auto &band : bands) {
			float expected = side[band.axis];
			std::string where = std::to_string(side.x) + " " + std::to_string(side.y) + " " + std::to_string(side.z) + ": " + std::to_string(band.k);
			if(expected != 0.0f) EXPECT_GT(c[band.k].x * expected,0.5f * c[0].x) << where << " " << c[band.k].x;
			else EXPECT_LT(fabsf(c[band.k].x),0.1f * c[0].x) << where << " " << c[band.k].x;
		}
		
		nodes.pop_back();
		engine.world->getSpatial()->update();
	}
}

// the texture binds a material pass makes, as (unit, target, name)
struct BindRecord {
	static std::vector<std::string> &calls() {
		static std::vector<std::string> c;
		return c;
	}
	static GLenum &unit() {
		static GLenum u = GL_TEXTURE0;
		return u;
	}
};

/* The kinds the renderer supplies reach the driver on the material's units:
 * the environment and vcube cubes of the root, and the black 2D and cube
 * textures for a missing deferred light and missing reflections.
 */
TEST_F(GLRenderSceneTest,MaterialPassBindsTheRenderersTextures) {
	ScratchLibrary scratch;
	ASSERT_FALSE(scratch.dir.empty());
	loadLibraries({ scratch.library.c_str() });
	render->create_resources();
	Material *material = engine.material_manager->findMaterial("mesh_kinds");
	ASSERT_NE(material,nullptr);
	RenderState *state = render->getState();
	state->clearStates();
	// made before recording: making a texture binds it too
	ASSERT_NE(render->getEnvironmentTexture(),nullptr);
	ASSERT_NE(render->getLightVCubeTexture(),nullptr);
	
	auto saved_active = glActiveTexture;
	auto saved_bind = dlglBindTexture;
	BindRecord::calls().clear();
	BindRecord::unit() = GL_TEXTURE0;
	glActiveTexture = [](GLenum unit) { BindRecord::unit() = unit; };
	dlglBindTexture = [](GLenum target,GLuint name) {
		if(name == 0) return;
		BindRecord::calls().push_back(std::to_string(BindRecord::unit() - GL_TEXTURE0) + " " + std::to_string(target) + " " + std::to_string(name));
	};
	state->setMaterial(RENDER_PASS_AMBIENT,material);
	glActiveTexture = saved_active;
	dlglBindTexture = saved_bind;
	
	auto bind = [](int unit,Texture *texture) {
		GLTexture *t = static_cast<GLTexture*>(texture);
		if(t == nullptr) return std::string("missing");
		return std::to_string(unit) + " " + std::to_string(t->getTarget()) + " " + std::to_string(t->getTextureID());
	};
	std::vector<std::string> expected = {
		bind(0,render->getEnvironmentTexture()),
		bind(1,render->getLightVCubeTexture()),
		bind(2,render->getBlack2DTexture()),
		bind(3,render->getBlack2DTexture()),
		bind(4,render->getBlackCubeTexture()),
	};
	EXPECT_EQ(BindRecord::calls(),expected);
	state->clearStates();
}

/* The same light drawn by the deferred passes: the sample pass, the world
 * light's pass into the light texture and the ambient pass that reads it.
 */
TEST_F(GLRenderSceneTest,DeferredLitSphereMatchesTheReference) {
	scene(1);
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
	EXPECT_LT(pixelChannel(image,2,2,0),8);
	int lit = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 - 14,GL_RENDER_SCENE_HEIGHT / 2,0);
	int dark = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 + 14,GL_RENDER_SCENE_HEIGHT / 2,0);
	EXPECT_GT(lit,dark + 40) << lit << " " << dark;
	EXPECT_EQ(render->getNumLights(),1);
	expectReference(image,"scene_deferred_sphere.png");
}

/* Every screen effect draws with the library's materials: nothing is
 * missing, no program is refused a value, the driver reports no error, and
 * the sphere still stands out of the sky.
 */
TEST_F(GLRenderSceneTest,EveryScreenEffectDraws) {
	struct Case { const char *name; int values[6]; int dual; };
	const Case cases[] = {
		{ "glow", { 1, 0, 0, 0, 0, 0 }, 1 },
		{ "depth of field", { 0, 1, 0, 0, 0, 0 }, 1 },
		{ "lens blur", { 0, 2, 0, 0, 0, 0 }, 1 },
		{ "hdr logarithmic", { 0, 0, 1, 0, 0, 0 }, 1 },
		{ "hdr quadratic", { 0, 0, 2, 0, 0, 0 }, 1 },
		{ "occlusion", { 0, 0, 0, 1, 0, 0 }, 1 },
		{ "volumetric", { 0, 0, 0, 0, 1, 0 }, 1 },
		{ "scattering", { 0, 0, 0, 0, 0, 1 }, 1 },
		{ "scattering in two passes", { 0, 0, 0, 0, 0, 1 }, 0 },
		{ "all", { 1, 2, 2, 1, 1, 1 }, 1 },
	};
	mat4 camera = screenEffectsScene();
	effects({ 0, 0, 0, 0, 0, 0 });
	Image plain = frame("",camera);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		effects(c.values,c.dual);
		// two frames: the second reads what the first adapted
		frame("",camera);
		Image image = frame("",camera);
		ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
		int center = pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 - 14,GL_RENDER_SCENE_HEIGHT / 2,0) + pixelChannel(image,GL_RENDER_SCENE_WIDTH / 2 - 14,GL_RENDER_SCENE_HEIGHT / 2,1);
		int corner = pixelChannel(image,2,GL_RENDER_SCENE_HEIGHT - 3,0) + pixelChannel(image,2,GL_RENDER_SCENE_HEIGHT - 3,1);
		EXPECT_NE(center,corner);
		// the effect changed the picture
		int changed = 0;
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) changed += (abs(pixelChannel(image,x,y,0) - pixelChannel(plain,x,y,0)) > 2);
		}
		EXPECT_GT(changed,0);
	}
}

/* In a multisampled window the deferred buffer is multisampled too, and
 * every pass that reads it (the deferred lights' sample, glow, depth of
 * field, occlusion, volumetric light, scattering, the composite and a
 * camera's edge filter) draws the picture it draws from a plain buffer,
 * but for antialiased edges. They read the multisampled texture as a plain
 * one, which gave black: the picture came out ghosted and over-bright.
 */
TEST_F(GLRenderSceneTest,MultisampledBuffersDrawThePlainPicture) {
	struct Case { const char *name; int values[6]; const char *materials; };
	const Case cases[] = {
		{ "deferred light", { 0, 0, 0, 0, 0, 0 }, "" },
		{ "every effect", { 1, 2, 2, 1, 1, 1 }, "" },
		{ "glow, depth of field and edges", { 1, 1, 0, 0, 0, 0 }, "post_filter_edges" },
	};
	mat4 camera = screenEffectsScene();
	ASSERT_EQ(window->setVideoMode(320,240,APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_2,0),1);
	ASSERT_EQ(window->getMultisample(),2);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image pictures[2];
		for(int multisampled = 0; multisampled < 2; multisampled++) {
			effects(c.values,1,multisampled);
			String defines;
			render->getShaderDefines(defines);
			EXPECT_EQ(strstr(defines.get(),"USE_ARB_TEXTURE_MULTISAMPLE") != nullptr,multisampled != 0) << defines.get();
			// two frames: the second reads what the first adapted
			frame(c.materials,camera);
			pictures[multisampled] = frame(c.materials,camera);
			ASSERT_EQ(pictures[multisampled].getWidth(),GL_RENDER_SCENE_WIDTH);
		}
		int off = 0;
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
				int worst = 0;
				for(int k = 0; k < 3; k++) worst = std::max(worst,abs(pixelChannel(pictures[0],x,y,k) - pixelChannel(pictures[1],x,y,k)));
				off += (worst > 32);
			}
		}
		EXPECT_LT(off,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 100) << "of " << GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT << " pixels";
	}
}

/* Ambient occlusion at full strength over a box standing on a wide floor:
 * the crease along the box's base darkens, the open floor around it stays
 * as it was, and a radius of 0, which reaches nothing, changes no pixel.
 * Each floor pixel is told from the box's by a frame without the box, and
 * placed on the floor by its ray.
 */
TEST_F(GLRenderSceneTest,OcclusionDarkensTheCreaseAndLeavesOpenGround) {
	Mesh box;
	makeBox(box);
	std::string box_path = saveMesh(box,"box.mesh");
	addPlate("mesh_grey",vec3(0.0f),60.0f);
	addSun(vec4(0.6f),rotateZ(-30.0f) * rotateX(40.0f));
	engine.world->getSpatial()->update();
	const mat4 projection = perspective(60.0f,1.0f,0.1f,100.0f);
	const mat4 camera = lookAt(vec3(0.0f,-7.0f,5.0f),vec3(0.0f,0.0f,0.5f),vec3(0.0f,0.0f,1.0f));
	effects({ 0, 0, 0, 0, 0, 0 });
	Image floor = frame("",camera);
	ObjectMesh *object = new ObjectMesh(box_path.c_str());
	nodes.emplace_back(object);
	object->setMaterial("mesh_grey",0);
	object->setWorldTransform(translate(0.0f,0.0f,1.0f) * scale(2.0f,2.0f,2.0f));
	engine.world->getSpatial()->update();
	Image off = frame("",camera);
	
	// where a pixel's ray meets the floor; false where the box covers it
	const mat4 unproject = inverse(projection * camera);
	auto onFloor = [&](int x,int y,vec3 &o) {
		for(int k = 0; k < 3; k++) {
			if(abs(pixelChannel(off,x,y,k) - pixelChannel(floor,x,y,k)) > 2) return false;
		}
		vec3 p, q;
		pixelRay(unproject,x,y,p,q);
		o = p + (q - p) * (p.z / (p.z - q.z));
		return true;
	};
	// how much the floor's pixels that `inside` picks darken, in the red
	// channel: on average and at most
	struct Band { double mean; int most; int count; };
	auto band = [&](const Image &on,const std::function<bool(const vec3&)> &inside) {
		Band b = { 0.0, 0, 0 };
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
				vec3 o;
				if(!onFloor(x,y,o) || !inside(o)) continue;
				int dark = pixelChannel(off,x,y,0) - pixelChannel(on,x,y,0);
				b.mean += dark;
				b.most = std::max(b.most,abs(dark));
				b.count++;
			}
		}
		if(b.count) b.mean /= b.count;
		return b;
	};
	// the open floor, 1.5 away from the box's foot (the square of 2 x 2 about
	// the origin) and more; the strip along the foot of the face the camera sees
	auto open_floor = [](const vec3 &o) { return std::max(fabsf(o.x),fabsf(o.y)) > 2.5f; };
	auto crease_strip = [](const vec3 &o) { return fabsf(o.x) < 0.8f && o.y > -1.25f && o.y < -1.0f; };
	
	effects({ 0, 0, 0, 1, 0, 0 });
	render->setOcclusionRadius(1.0f);
	// at any share of the normal, taps in the floor's plane count nothing
	for(float normal : { 0.0f, 0.25f, 0.5f }) {
		SCOPED_TRACE(normal);
		render->setOcclusionNormal(normal);
		Image on = frame("",camera);
		Band open = band(on,open_floor);
		Band crease = band(on,crease_strip);
		ASSERT_GT(open.count,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 4);
		ASSERT_GT(crease.count,40);
		EXPECT_LE(open.most,3) << "open floor darkened by " << open.mean << " on average";
		EXPECT_GT(crease.mean,open.mean + 8.0) << "crease " << crease.mean << " open floor " << open.mean;
	}
	
	// every pixel but the black sky's, as it was
	render->setOcclusionRadius(0.0f);
	int counted = 0;
	EXPECT_EQ(changedPixels(frame("",camera),off,off,&counted),0) << "pixels changed at radius 0";
	EXPECT_GT(counted,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 2);
}

/* The sun's rays over a lit sky, an occluder just beside the sun's place
 * on the screen: the volumetric shadow darkens the sky behind the occluder
 * and leaves the sky on the sun's side as it was; the HDR shafts brighten the
 * sky around the sun, less in the occluder's shadow. Over the black sky of
 * the other tests neither shows in the sky at all.
 */
TEST_F(GLRenderSceneTest,SunRaysShowOverALitSky) {
	ObjectSky *sky = addDome();
	sky->update(0.04f);
	LightWorld *sun = new LightWorld(vec4(1.0f));
	nodes.emplace_back(sun);
	sun->setShadow(0);
	sun->setScattering(1);
	vec3 toward = normalize(vec3(0.3f,0.8f,0.45f));
	sun->setWorldTransform(inverse(lookAt(vec3(0.0f),-toward,vec3(0.0f,0.0f,1.0f))));
	engine.world->getSpatial()->update();
	// looking up at the sun, a little beside it: sky fills the view
	mat4 camera = lookAt(vec3(0.0f),vec3(0.2f,0.8f,0.55f),vec3(0.0f,0.0f,1.0f));
	// the dome lies beyond the fixture's far plane
	auto far = [&](const mat4 &modelview) {
		return GLSceneTest::frame(perspective(60.0f,1.0f,0.1f,1000.0f),modelview,GL_RENDER_SCENE_WIDTH,GL_RENDER_SCENE_HEIGHT);
	};
	auto shot = [&](const int (&values)[6]) {
		effects(values);
		render->setHDRLensEnabled(0);
		// the sky is the bright part: it alone feeds the shafts
		render->setHDRThreshold(0.2f);
		render->setHDRShaftColor(vec4(1.0f));
		render->setHDRShaftThreshold(0.0f);
		far(camera);
		render->endFrame();
		return far(camera);
	};
	// the sky's pixels: those the occluder, just beside the sun's place on
	// the screen, doesn't cover
	Image bare = shot({ 0, 0, 0, 0, 0, 0 });
	addSphere("mesh_grey",translate(normalize(toward + vec3(0.15f,0.0f,0.0f)) * 8.0f));
	engine.world->getSpatial()->update();
	Image off = shot({ 0, 0, 0, 0, 0, 0 });
	auto sum = [](const Image &image,int x,int y) {
		return pixelChannel(image,x,y,0) + pixelChannel(image,x,y,1) + pixelChannel(image,x,y,2);
	};
	int sky_pixels = 0;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) sky_pixels += (sum(off,x,y) == sum(bare,x,y));
	}
	ASSERT_GT(sky_pixels,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 2);
	// the occluder's widest row: the sun lies to its left, its shadow to the
	// right
	int row = 0, left = GL_RENDER_SCENE_WIDTH, right = -1;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		int l = GL_RENDER_SCENE_WIDTH, r = -1;
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
			if(sum(off,x,y) != sum(bare,x,y)) { l = std::min(l,x); r = std::max(r,x); }
		}
		if(r - l > right - left) { row = y; left = l; right = r; }
	}
	ASSERT_GT(left,8);
	ASSERT_LT(right,GL_RENDER_SCENE_WIDTH - 8);
	ASSERT_GT(sum(bare,GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2),150);
	struct Case { const char *name; int values[6]; int sign; int local; };
	const Case cases[] = {
		// the volumetric shadow falls only where the way to the sun crosses the
		// occluder; the shafts add the whole bright sky toward the sun
		{ "volumetric", { 0, 0, 0, 0, 1, 1 }, -1, 1 },
		{ "hdr shafts", { 0, 0, 1, 0, 0, 0 }, 1, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image plain = shot({ c.values[0], c.values[1], c.values[2], 0, 0, c.values[5] });
		Image with = shot(c.values);
		if(c.values[2]) {
			render->setHDRShaftEnabled(0);
			far(camera);
			render->endFrame();
			plain = far(camera);
		}
		int toward_rays = 0, away = 0, kept = 0;
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
				if(sum(off,x,y) != sum(bare,x,y)) continue;
				int d = (sum(with,x,y) - sum(plain,x,y)) * c.sign;
				kept += (abs(d) <= 3);
				if(d > 12) toward_rays++;
				else if(d < -12) away++;
			}
		}
		printf("%s: %d sky pixels, %d changed the right way, %d the wrong way, %d kept\n",c.name,sky_pixels,toward_rays,away,kept);
		EXPECT_GT(toward_rays,sky_pixels / 50);
		EXPECT_EQ(away,0);
		if(c.local) { EXPECT_GT(kept,sky_pixels / 4); }
		// what the effect does beside the occluder: in its shadow the way
		// to the sun is blocked, on the sun's side it is open
		int shadowed = sum(with,right + 6,row) - sum(plain,right + 6,row);
		int open = sum(with,left - 6,row) - sum(plain,left - 6,row);
		printf("%s: beside the occluder %d in its shadow, %d on the sun's side\n",c.name,shadowed,open);
		EXPECT_LT(shadowed,open - 3);
		if(c.local) { EXPECT_LE(abs(open),3); }
	}
}

/* Looking a little down from where nothing lies under the horizon, with the
 * sky's gradient and with the air's scattering of the sun: the sky fills
 * the view below the horizon with the horizon's colour, never the darker
 * background. Each pixel under the horizon is as bright as the sky just
 * above the horizon in the same direction.
 */
TEST_F(GLRenderSceneTest,SkyFillsTheViewUnderTheHorizon) {
	ObjectSky *sky = addDome();
	LightWorld *sun = new LightWorld(vec4(1.0f));
	nodes.emplace_back(sun);
	sun->setShadow(0);
	sun->setScattering(1);
	// overhead: the scattered light is the same all round the horizon
	sun->setWorldTransform(mat4_identity);
	engine.world->getSpatial()->update();
	const mat4 projection = perspective(60.0f,1.0f,0.1f,1000.0f);
	const mat4 camera = lookAt(vec3(0.0f),vec3(0.0f,1.0f,-0.25f),vec3(0.0f,0.0f,1.0f));
	// each pixel's view direction
	const mat4 unproject = inverse(projection * camera);
	std::vector<vec3> direction;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
			vec3 p, q;
			pixelRay(unproject,x,y,p,q);
			direction.push_back(normalize(q - p));
		}
	}
	auto sum = [](const Image &image,int i) {
		return pixelChannel(image,i % GL_RENDER_SCENE_WIDTH,i / GL_RENDER_SCENE_WIDTH,0) + pixelChannel(image,i % GL_RENDER_SCENE_WIDTH,i / GL_RENDER_SCENE_WIDTH,1) + pixelChannel(image,i % GL_RENDER_SCENE_WIDTH,i / GL_RENDER_SCENE_WIDTH,2);
	};
	for(int scattering = 0; scattering < 2; scattering++) {
		SCOPED_TRACE(scattering);
		effects({ 0, 0, 0, 0, 0, scattering });
		// the air of the earth: the sky's colours, not a haze of a few metres
		render->setScatteringRay(1.0f);
		render->setScatteringMie(1.0f);
		render->setScatteringEnergy(1.0f);
		render->setBackgroundColor(vec4(0.1f,0.1f,0.1f,1.0f));
		engine.frame++;
		sky->update(0.04f);
		ASSERT_EQ(sky->getScattering(),scattering);
		Image image = GLSceneTest::frame(projection,camera,GL_RENDER_SCENE_WIDTH,GL_RENDER_SCENE_HEIGHT);
		// the sky just above the horizon, by the direction's azimuth
		std::vector<std::pair<float,int>> horizon;
		for(int i = 0; i < GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT; i++) {
			if(direction[i].z > 0.0f && direction[i].z < 0.01f) horizon.emplace_back(atan2f(direction[i].y,direction[i].x),sum(image,i));
		}
		ASSERT_GE(horizon.size(),(size_t)GL_RENDER_SCENE_WIDTH);
		// well clear of the background
		for(const auto &h : horizon) ASSERT_GT(h.second,3 * 26 + 60);
		int under = 0, background = 0, darker = 0;
		for(int i = 0; i < GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT; i++) {
			if(direction[i].z > -0.01f) continue;
			under++;
			background += (abs(sum(image,i) - 3 * 26) <= 9);
			float azimuth = atan2f(direction[i].y,direction[i].x);
			auto nearest = std::min_element(horizon.begin(),horizon.end(),[&](const std::pair<float,int> &a,const std::pair<float,int> &b) {
				return fabsf(a.first - azimuth) < fabsf(b.first - azimuth);
			});
			darker += (sum(image,i) < nearest->second - 6);
		}
		ASSERT_GT(under,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 2);
		EXPECT_EQ(background,0) << "of " << under << " pixels under the horizon";
		EXPECT_EQ(darker,0) << "of " << under << " pixels under the horizon";
	}
}

/* The glow is a halo of the glowing surfaces only: with a glowing sphere on
 * the left and a plain lit one on the right, turning the glow on brightens
 * the pixels beside the glowing sphere and leaves every pixel well away from
 * it, the plain sphere included, as it was.
 */
TEST_F(GLRenderSceneTest,GlowHaloesOnlyTheGlowingSurface) {
	addSphere("mesh_emission",translate(-2.4f,0.0f,-6.0f));
	addSphere("mesh_grey",translate(2.4f,0.0f,-6.0f));
	addSun(vec4(1.5f),rotateY(-30.0f) * rotateX(20.0f));
	engine.world->getSpatial()->update();
	
	effects({ 0, 0, 0, 0, 0, 0 });
	Image off = frame();
	effects({ 1, 0, 0, 0, 0, 0 });
	Image on = frame();
	ASSERT_EQ(on.getWidth(),GL_RENDER_SCENE_WIDTH);
	
	// the glowing sphere's centre and radius on screen, from the frame
	// without glow: the columns and rows where its red stands out
	int left = GL_RENDER_SCENE_WIDTH, right = -1, top = GL_RENDER_SCENE_HEIGHT, bottom = -1;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH / 2; x++) {
			if(pixelChannel(off,x,y,0) < 40) continue;
			left = std::min(left,x); right = std::max(right,x);
			top = std::min(top,y); bottom = std::max(bottom,y);
		}
	}
	ASSERT_LT(left,right);
	float cx = 0.5f * (left + right), cy = 0.5f * (top + bottom);
	float radius = 0.5f * (right - left + 1);
	ASSERT_GT(radius,8.0f);
	// the plain sphere is lit well above the glow threshold
	ASSERT_GT(pixelChannel(off,GL_RENDER_SCENE_WIDTH - 40,GL_RENDER_SCENE_HEIGHT / 2,0),60);
	
	int far_changed = 0, far = 0;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
			float d = sqrtf((x - cx) * (x - cx) + (y - cy) * (y - cy));
			if(d < radius + 20.0f) continue;
			far++;
			for(int k = 0; k < 3; k++) {
				if(abs(pixelChannel(on,x,y,k) - pixelChannel(off,x,y,k)) > 1) {
					far_changed++;
					break;
				}
			}
		}
	}
	EXPECT_GT(far,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 2);
	EXPECT_EQ(far_changed,0) << "pixels away from the glowing sphere changed";
	
	// just outside its edge, left, right, above and below, the halo
	const int sides[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
	for(const auto &side : sides) {
		int x = (int)(cx + side[0] * (radius + 3.0f));
		int y = (int)(cy + side[1] * (radius + 3.0f));
		SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
		EXPECT_GT(pixelChannel(on,x,y,0),pixelChannel(off,x,y,0) + 10);
	}
	
	// the material's glow scale is how much of it glows: a third of it
	// gives a fainter halo
	Material *material = engine.material_manager->findMaterial("mesh_emission");
	ASSERT_NE(material,nullptr);
	int id = material->findParameter("glow_scale");
	ASSERT_NE(id,-1);
	material->setParameterSlider(id,1.0f / 3.0f);
	Image faint = frame();
	material->setParameterSlider(id,1.0f);
	int x = (int)(cx - radius - 3.0f), y = (int)cy;
	EXPECT_LT(pixelChannel(faint,x,y,0),pixelChannel(on,x,y,0) - 5);
	EXPECT_GT(pixelChannel(faint,x,y,0),pixelChannel(off,x,y,0));
	
	// a material that keeps its glow out of the deferred buffer has none
	material->setGlowMask(0);
	Image masked = frame();
	material->setGlowMask(1);
	EXPECT_NEAR(pixelChannel(masked,x,y,0),pixelChannel(off,x,y,0),1);
}

/* A decal that does not glow, over a glowing sphere: where it is opaque
 * the sphere's glow goes under it; where it is clear the sphere keeps its
 * glow, so a wholly clear decal leaves the halo as it was.
 */
TEST_F(GLRenderSceneTest,ClearDecalKeepsTheGlowUnderIt) {
	addSphere("mesh_emission",translate(0.0f,0.0f,-6.0f));
	engine.world->getSpatial()->update();
	effects({ 1, 0, 0, 0, 0, 0 });
	Image bare = frame();
	ASSERT_EQ(bare.getWidth(),GL_RENDER_SCENE_WIDTH);
	// just beside the sphere's left edge, in its halo
	int x = 0, y = GL_RENDER_SCENE_HEIGHT / 2;
	for(int i = 0; i < GL_RENDER_SCENE_WIDTH / 2; i++) {
		if(pixelChannel(bare,i,y,0) > 200) {
			x = i - 3;
			break;
		}
	}
	ASSERT_GT(x,0);
	ASSERT_GT(pixelChannel(bare,x,y,0),10);
	
	Material *material = engine.material_manager->findMaterial("decal_base");
	ASSERT_NE(material,nullptr);
	int id = material->findParameter("diffuse_color");
	ASSERT_NE(id,-1);
	DecalOrtho *decal = new DecalOrtho(5.0f,3.0f,3.0f,"decal_base");
	nodes.emplace_back(decal);
	decal->setWorldTransform(translate(0.0f,0.0f,-3.0f));
	engine.world->getSpatial()->update();
	decal->create();
	ASSERT_GT(decal->getNumObjectDecals(),0);
	engine.world->getSpatial()->update();
	
	// opaque: the halo goes
	material->setParameter(id,vec4(0.2f,0.2f,0.2f,1.0f));
	Image opaque = frame();
	EXPECT_LT(pixelChannel(opaque,x,y,0),pixelChannel(bare,x,y,0) - 5);
	// clear: the frame is the bare one
	material->setParameter(id,vec4(1.0f,1.0f,1.0f,0.0f));
	Image clear = frame();
	material->setParameter(id,vec4(1.0f));
	EXPECT_EQ(changedPixels(bare,clear,bare),0);
	EXPECT_NEAR(pixelChannel(clear,x,y,0),pixelChannel(bare,x,y,0),1);
}

/* Under HDR the glow is part of the frame the exposure scales: an exposure
 * that doubles the scale (the exposure is in linear light, the frame in
 * display values) gives the halo twice the brightness it adds, as it gives
 * the glowing sphere. The bloom is kept out by its threshold.
 */
TEST_F(GLRenderSceneTest,HDRExposesTheGlowWithTheFrame) {
	addSphere("mesh_emission",translate(0.0f,0.0f,-6.0f));
	engine.world->getSpatial()->update();
	auto shot = [&](int glow,float exposure) {
		effects({ glow, 0, 1, 0, 0, 0 });
		render->setHDRLensEnabled(0);
		render->setHDRShaftEnabled(0);
		render->setHDRThreshold(100.0f);
		render->setHDRExposure(exposure);
		// the frame's end moves the adapted luminance on to the next frame
		frame();
		render->endFrame();
		return frame();
	};
	// just beside the sphere's left edge, and its centre
	int x = 0, y = GL_RENDER_SCENE_HEIGHT / 2;
	const float exposures[2] = { 0.025f, 0.025f * powf(2.0f,2.2f) };
	Image probe = shot(0,exposures[1]);
	for(int i = 0; i < GL_RENDER_SCENE_WIDTH / 2; i++) {
		if(pixelChannel(probe,i,y,0) > 4) {
			x = i - 3;
			break;
		}
	}
	ASSERT_GT(x,0);
	int added[2], centre[2];
	for(int i = 0; i < 2; i++) {
		Image off = shot(0,exposures[i]);
		Image on = shot(1,exposures[i]);
		added[i] = pixelChannel(on,x,y,0) - pixelChannel(off,x,y,0);
		centre[i] = pixelChannel(off,GL_RENDER_SCENE_WIDTH / 2,y,2);
	}
	// the frame itself follows the exposure (blue, the channel that stays
	// below white)
	ASSERT_GT(centre[0],10);
	EXPECT_NEAR(centre[1],2 * centre[0],3);
	ASSERT_GT(added[0],3);
	EXPECT_NEAR(added[1],2 * added[0],3) << added[0] << " " << added[1];
}

/* HDR at its default exposure keeps a well-lit picture about as bright as
 * it is without HDR: a grey sphere filling the view, lit by a bright
 * ambient and the sun, once the eye has adapted to it, in both luminance
 * modes. The bloom is kept out by its threshold.
 */
TEST_F(GLRenderSceneTest,HDRAtItsDefaultExposureKeepsTheBrightness) {
	greySphereInTheSun();
	
	effects({ 0, 0, 0, 0, 0, 0 });
	render->setAmbientColor(vec4(0.7f,0.7f,0.7f,1.0f));
	Image plain = frame();
	ASSERT_EQ(plain.getWidth(),GL_RENDER_SCENE_WIDTH);
	// the sphere fills the view
	ASSERT_GT(pixelChannel(plain,0,0,0),60);
	double expected = mean(plain);
	ASSERT_GT(expected,80.0);
	ASSERT_LT(expected,160.0);
	for(int mode : { 1, 2 }) {
		SCOPED_TRACE(mode);
		effects({ 0, 0, mode, 0, 0, 0 });
		render->setAmbientColor(vec4(0.7f,0.7f,0.7f,1.0f));
		render->setHDRLensEnabled(0);
		render->setHDRShaftEnabled(0);
		render->setHDRAdaptation(0.1f);
		ASSERT_FLOAT_EQ(render->getHDRExposure(),0.15f);
		frame();
		render->endFrame();
		Image image = frame();
		double value = mean(image);
		EXPECT_GT(value,expected * 0.8) << expected;
		EXPECT_LT(value,expected * 1.25) << expected;
	}
}

/* The exposure scales the picture all the way down: a grey wall filling
 * the view darkens as the exposure goes to 0, where it is black (a scale
 * of 0 is a real scale, not an adapted luminance that was never written).
 */
TEST_F(GLRenderSceneTest,HDRDarkensTowardExposureZero) {
	greySphereInTheSun();
	for(int mode : { 1, 2 }) {
		SCOPED_TRACE(mode);
		double means[3];
		const float exposures[3] = { 0.0f, 0.001f, 0.15f };
		for(int i = 0; i < 3; i++) {
			effects({ 0, 0, mode, 0, 0, 0 });
			render->setAmbientColor(vec4(0.7f,0.7f,0.7f,1.0f));
			render->setHDRLensEnabled(0);
			render->setHDRShaftEnabled(0);
			render->setHDRThreshold(100.0f);
			render->setHDRExposure(exposures[i]);
			ASSERT_FLOAT_EQ(render->getHDRExposure(),exposures[i]);
			frame();
			render->endFrame();
			means[i] = mean(frame());
		}
		EXPECT_LT(means[0],1.0) << means[1] << " " << means[2];
		EXPECT_LT(means[0],means[1]);
		EXPECT_LT(means[1],means[2]);
		EXPECT_GT(means[2],60.0);
	}
}

/* New shaders or textures leave the eye's adaptation where it was: the
 * frame right after a reload, or a restart with a changed shader feature,
 * is exposed as the frame before it, not with a fresh, unadapted scale.
 */
TEST_F(GLRenderSceneTest,HDRFrameAfterNewShadersKeepsItsExposure) {
	greySphereInTheSun();
	const char *const ways[] = { "reload", "restart" };
	for(const char *way : ways) {
		SCOPED_TRACE(way);
		effects({ 0, 0, 1, 0, 0, 0 });
		render->setAmbientColor(vec4(0.7f,0.7f,0.7f,1.0f));
		render->setHDRLensEnabled(0);
		render->setHDRShaftEnabled(0);
		render->setHDRThreshold(100.0f);
		render->setHDRExposure(0.05f);
		frame();
		render->endFrame();
		double before = mean(frame());
		render->endFrame();
		test_common::logOf([&]() {
			if(strcmp(way,"reload") == 0) render->render_reload();
			else {
				render_parallax.set(render_parallax.get() ? 0 : 1);
				render->render_restart();
				render_parallax.set(render_parallax.get() ? 0 : 1);
			}
		});
		double after = mean(frame());
		render->endFrame();
		EXPECT_GT(before,5.0);
		EXPECT_NEAR(after,before,2.0);
	}
}

/* The air's extinction of a grey ground (a sphere flattened into a wide
 * disc, its top at height 0) seen straight down from 9 units above, with
 * no light scattered in: each colour channel keeps exp(-beta x length) of
 * the ground's colour, beta the Rayleigh coefficient of that channel's
 * wavelength (blue dimmed most, by the fourth power of the wavelength) and
 * length the air's optical depth along the ray: at the centre 9 in air of
 * even density, 9 (1 - 1/e) when the air thins with height over 9 units and
 * the camera stands one such height above the ground; toward a corner the
 * ray to the ground is longer than the depth, by the same factor in both.
 * Both shader paths.
 */
TEST_F(GLRenderSceneTest,ScatteringDimsEachChannelByItsOwnExtinction) {
	addSphere("mesh_grey",translate(0.0f,0.0f,-1.0f) * scale(40.0f,40.0f,1.0f));
	// a sun for the air only: it lights nothing
	LightWorld *sun = new LightWorld(vec4(0.0f,0.0f,0.0f,1.0f));
	nodes.emplace_back(sun);
	sun->setShadow(0);
	sun->setScattering(1);
	sun->setWorldTransform(rotateX(40.0f));
	engine.world->getSpatial()->update();
	mat4 camera = lookAt(vec3(0.0f,0.0f,9.0f),vec3(0.0f),vec3(0.0f,1.0f,0.0f));
	
	const float n = 1.0003f, density = 2.545e25f, p = 0.035f, ray = 5000.0f;
	const double lambda[3] = { 6.5e-7, 5.7e-7, 4.75e-7 };
	struct Case { const char *name; float height; double length; int dual; };
	const Case cases[] = {
		{ "even air", 1e8f, 9.0, 1 },
		{ "even air, two passes", 1e8f, 9.0, 0 },
		{ "thinning air", 9.0f, 9.0 * (1.0 - exp(-1.0)), 1 },
		{ "thinning air, two passes", 9.0f, 9.0 * (1.0 - exp(-1.0)), 0 },
	};
	auto air = [&](float height) {
		render->setAmbientColor(vec4(1.0f));
		render->setScatteringSunColor(vec4(0.0f));
		render->setScatteringEnergy(0.0f);
		render->setScatteringRefractive(n);
		render->setScatteringDensity(density);
		render->setScatteringDepolarization(p);
		render->setScatteringRay(ray);
		render->setScatteringMie(0.0f);
		render->setScatteringRayHeight(height);
		render->setScatteringMieHeight(height);
		render->setScatteringGround(0.0f);
		render->setScatteringPower(1.0f);
	};
	// the centre, and a pixel near a corner: the ray's length over the depth
	// from the 60 degree view, widened to the frame's aspect
	struct Pixel { int x, y; double stretch; };
	auto at = [](int x,int y) {
		double t = tan(30.0 * M_PI / 180.0);
		double u = ((x + 0.5) / GL_RENDER_SCENE_WIDTH * 2.0 - 1.0) * t * GL_RENDER_SCENE_WIDTH / GL_RENDER_SCENE_HEIGHT;
		double v = ((y + 0.5) / GL_RENDER_SCENE_HEIGHT * 2.0 - 1.0) * t;
		return Pixel{ x, y, sqrt(1.0 + u * u + v * v) };
	};
	const Pixel pixels[2] = { at(GL_RENDER_SCENE_WIDTH / 2,GL_RENDER_SCENE_HEIGHT / 2), at(8,6) };
	ASSERT_GT(pixels[1].stretch,1.2);
	effects({ 0, 0, 0, 0, 0, 0 });
	render->setAmbientColor(vec4(1.0f));
	Image clear = frame("",camera);
	int base[2][3];
	for(int i = 0; i < 2; i++) {
		for(int k = 0; k < 3; k++) base[i][k] = pixelChannel(clear,pixels[i].x,pixels[i].y,k);
		ASSERT_GT(base[i][2],100);
	}
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		effects({ 0, 0, 0, 0, 0, 1 },c.dual);
		air(c.height);
		Image image = frame("",camera);
		for(int i = 0; i < 2; i++) {
			for(int k = 0; k < 3; k++) {
				double n2 = (double)n * n - 1.0;
				double l2 = lambda[k] * lambda[k];
				double beta = 248.05023415027725 * n2 * n2 * (6.0 + 3.0 * p) / (3.0 * density * (6.0 - 7.0 * p)) * ray / (l2 * l2);
				double expected = base[i][k] * exp(-beta * c.length * pixels[i].stretch);
				EXPECT_NEAR(pixelChannel(image,pixels[i].x,pixels[i].y,k),expected,3.0) << "pixel " << pixels[i].x << "," << pixels[i].y << " channel " << k;
			}
		}
	}
}

/* Each kind of light, with shadows, in the forward and the deferred passes:
 * an omni light, a projector and a spot over a sphere on a flattened one.
 */
TEST_F(GLRenderSceneTest,EveryLightKindDraws) {
	addSphere("mesh_grey",translate(0.0f,0.0f,-5.0f));
	addSphere("mesh_grey",translate(0.0f,-3.0f,-6.0f) * scale(4.0f,1.0f,4.0f));
	render->setAmbientColor(vec4(0.1f,0.1f,0.1f,1.0f));
	struct Case { const char *name; int deferred; };
	for(const Case &c : { Case{ "forward", 0 }, Case{ "deferred", 1 } }) {
		SCOPED_TRACE(c.name);
		std::vector<Light*> lights;
		// their image names name no files: the white stand-in lights them
		LightOmni *omni = nullptr;
		LightProj *proj = nullptr;
		std::string log = test_common::logOf([&] {
			omni = new LightOmni(vec4(1.0f,0.8f,0.6f,1.0f),vec3(10.0f),"omni");
			proj = new LightProj(vec4(0.6f,0.8f,1.0f,1.0f),12.0f,60.0f,"proj");
		});
		EXPECT_EQ(log.find("\"omni\" file") != std::string::npos,c.deferred == 0) << log;
		omni->setWorldTransform(translate(-2.0f,2.0f,-3.0f));
		lights.push_back(omni);
		proj->setWorldTransform(translate(2.0f,2.0f,-2.0f) * rotateX(30.0f));
		lights.push_back(proj);
		LightSpot *spot = new LightSpot(vec4(0.5f,1.0f,0.5f,1.0f),4.0f);
		spot->setWorldTransform(translate(0.0f,1.0f,-3.5f));
		lights.push_back(spot);
		for(Light *light : lights) {
			light->setShadow(1);
			light->setDeferred(c.deferred);
			nodes.emplace_back(light);
		}
		engine.world->getSpatial()->update();
		Image image = frame();
		ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
		EXPECT_GE(render->getNumLights(),3);
		EXPECT_GE(render->getNumShadows(),1);
		int lit = 0;
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x += 4) lit += pixelChannel(image,x,GL_RENDER_SCENE_HEIGHT / 2,0) + pixelChannel(image,x,GL_RENDER_SCENE_HEIGHT / 2,1) + pixelChannel(image,x,GL_RENDER_SCENE_HEIGHT / 2,2);
		EXPECT_GT(lit,0);
		// the sphere's shadow falls on the ground
		expectReference(image,std::string("scene_lights_") + c.name + ".png");
		// the lights go before the next case
		for(size_t i = 0; i < lights.size(); i++) nodes.pop_back();
		engine.world->getSpatial()->update();
	}
}

/* A coloured light's highlight keeps the light's colour when the light is
 * deferred, as it has it forward: a red sun on the grey sphere leaves green
 * and blue black, and the two paths draw the same sphere.
 */
TEST_F(GLRenderSceneTest,DeferredHighlightTakesTheLightsColour) {
	addSphere("mesh_grey",translate(0.0f,0.0f,-3.0f));
	render->setAmbientColor(vec4(0.0f));
	Image images[2];
	for(int deferred = 0; deferred < 2; deferred++) {
		SCOPED_TRACE(deferred ? "deferred" : "forward");
		// from a little left of the eye, so that the highlight faces it
		LightWorld *sun = addSun(vec4(1.0f,0.0f,0.0f,1.0f),rotateY(-20.0f) * rotateX(10.0f));
		sun->setDeferred(deferred);
		engine.world->getSpatial()->update();
		images[deferred] = frame();
		ASSERT_EQ(images[deferred].getWidth(),GL_RENDER_SCENE_WIDTH);
		int highlight = 0, tinted = 0;
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
				highlight += (pixelChannel(images[deferred],x,y,0) > 200);
				tinted += (pixelChannel(images[deferred],x,y,1) > 2 || pixelChannel(images[deferred],x,y,2) > 2);
			}
		}
		EXPECT_GT(highlight,20);
		EXPECT_EQ(tinted,0);
		nodes.pop_back();
	}
	int apart = 0;
	for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) apart += (abs(pixelChannel(images[0],x,y,0) - pixelChannel(images[1],x,y,0)) > 4);
	}
	EXPECT_LT(apart,GL_RENDER_SCENE_WIDTH * GL_RENDER_SCENE_HEIGHT / 200);
}

/* Objects tested with occlusion queries: one in plain view stays in the
 * picture; one behind a wall leaves the frame's lists once its query has
 * answered. The answers lag a frame or two behind.
 */
TEST_F(GLRenderSceneTest,QueriedObjectsStayInViewAndLeaveBehindAWall) {
	int saved_queries = render_use_queries.get();
	render_use_queries.set(1);
	scene();
	ObjectMesh *sphere = static_cast<ObjectMesh*>(nodes[0].get());
	Image plain = frame();
	int x = GL_RENDER_SCENE_WIDTH / 2 - 14, y = GL_RENDER_SCENE_HEIGHT / 2;
	ASSERT_GT(pixelChannel(plain,x,y,0),40);
	sphere->setQuery(1);
	// whether the frame renderer kept an object's surfaces in its last frame
	auto listed = [&](Object *object) {
		RenderScene *scene = render->getRenderer()->getScene();
		int n = 0;
		for(int i = 0; i < scene->getNumOpacitySurfaces(); i++) n += (scene->getOpacitySurfaces()[i]->object == object);
		return n;
	};
	for(int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		Image image = frame();
		EXPECT_NEAR(pixelChannel(image,x,y,0),pixelChannel(plain,x,y,0),2);
		EXPECT_EQ(listed(sphere),1);
	}
	ASSERT_NE(render->getQueryMesh(),nullptr);
	
	// a thin wall that fills the view hides the sphere behind it
	ObjectMesh *wall = addSphere("mesh_grey",translate(0.0f,0.0f,-2.0f) * scale(4.0f,4.0f,0.1f));
	engine.world->getSpatial()->update();
	for(int i = 0; i < 4; i++) frame();
	EXPECT_EQ(listed(wall),1);
	EXPECT_EQ(listed(sphere),0);
	
	// the wall gone, the sphere comes back once a query has seen it
	wall->setEnabled(0);
	engine.world->getSpatial()->update();
	for(int i = 0; i < 4; i++) frame();
	EXPECT_EQ(listed(sphere),1);
	Image again = frame();
	EXPECT_NEAR(pixelChannel(again,x,y,0),pixelChannel(plain,x,y,0),2);
	render_use_queries.set(saved_queries);
}

/* The fade blends the whole frame toward black at -1 and white at 1.
 */
TEST_F(GLRenderSceneTest,FadeEndsAreBlackAndWhite) {
	scene();
	struct Case { float fade; int value; };
	for(const Case &c : { Case{ -1.0f, 0 }, Case{ 1.0f, 255 } }) {
		SCOPED_TRACE(c.fade);
		render->setFadeColor(c.fade);
		Image image = frame();
		ASSERT_EQ(image.getWidth(),GL_RENDER_SCENE_WIDTH);
		int wrong = 0;
		for(int y = 0; y < GL_RENDER_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_SCENE_WIDTH; x++) {
				for(int k = 0; k < 3; k++) wrong += (abs(pixelChannel(image,x,y,k) - c.value) > 1);
			}
		}
		EXPECT_EQ(wrong,0);
	}
}

/* A camera filter from the default library turns the frame grey.
 */
TEST_F(GLRenderSceneTest,CameraFilterTurnsTheFrameGrey) {
	scene();
	Material *red = engine.material_manager->findMaterial("mesh_red");
	ASSERT_NE(red,nullptr);
	static_cast<ObjectMesh*>(nodes[0].get())->setMaterial("mesh_red",0);
	Image coloured = frame();
	Image grey = frame("post_filter_grey");
	int x = GL_RENDER_SCENE_WIDTH / 2 - 14, y = GL_RENDER_SCENE_HEIGHT / 2;
	EXPECT_GT(pixelChannel(coloured,x,y,0),pixelChannel(coloured,x,y,1) + 30);
	EXPECT_NEAR(pixelChannel(grey,x,y,0),pixelChannel(grey,x,y,1),2);
	EXPECT_NEAR(pixelChannel(grey,x,y,1),pixelChannel(grey,x,y,2),2);
}

/* The final picture passes through the root's colour lookup: saturation 0
 * turns the red sphere grey, brightness -1 leaves 0.15 of it, and the
 * defaults change nothing.
 */
TEST_F(GLRenderSceneTest,ColourCorrectionShapesTheFinalPicture) {
	scene();
	static_cast<ObjectMesh*>(nodes[0].get())->setMaterial("mesh_red",0);
	int x = GL_RENDER_SCENE_WIDTH / 2 - 14, y = GL_RENDER_SCENE_HEIGHT / 2;
	Image plain = frame();
	int red = pixelChannel(plain,x,y,0);
	ASSERT_GT(red,pixelChannel(plain,x,y,1) + 60);
	
	render->setColorSaturation(0.0f);
	Image grey = frame();
	EXPECT_NEAR(pixelChannel(grey,x,y,0),pixelChannel(grey,x,y,1),2);
	EXPECT_NEAR(pixelChannel(grey,x,y,1),pixelChannel(grey,x,y,2),2);
	render->setColorSaturation(1.0f);
	
	render->setColorBrightness(-1.0f);
	Image dark = frame();
	EXPECT_NEAR(pixelChannel(dark,x,y,0),red * 0.15f,3.0f);
	render->setColorBrightness(0.0f);
	
	Image again = frame();
	for(int k = 0; k < 3; k++) EXPECT_NEAR(pixelChannel(again,x,y,k),pixelChannel(plain,x,y,k),1);
}

/* The preview of no material leaves the mid-grey background.
 */
TEST_F(GLRenderSceneTest,MaterialPreviewWithoutMaterialIsMidGrey) {
	Mesh sphere;
	glRenderSceneMakeSphere(sphere);
	GLExt::setViewport(0,0,320,240);
	std::string log = test_common::logOf([&]() {
		render->renderMaterial(perspective(60.0f,1.0f,0.1f,100.0f),translate(0.0f,0.0f,-3.0f),nullptr,&sphere);
	});
	for(const Pixel &p : { readPixel(10,10), readPixel(160,120), readPixel(300,200) }) {
		EXPECT_NEAR(p.r,128,1);
		EXPECT_NEAR(p.g,128,1);
		EXPECT_NEAR(p.b,128,1);
	}
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}
