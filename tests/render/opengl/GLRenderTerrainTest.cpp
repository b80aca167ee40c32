// A terrain through the whole frame renderer on Mesa with the engine's own
// material libraries and the terrain scene's data: its picture against a
// committed reference; hiding the terrain or taking its surface texture away
// fails the comparison.
//
// The scene lives in data/scenes/terrain: heights.png and tiles.png, and the
// terrain made from the heights by
//   terrain_tool image data/scenes/terrain/terrain.ter data/scenes/terrain/heights.png 0.25 30 20
// The reference is made again (after a change of the driver or the shaders,
// never to widen the tolerance) by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLRenderTerrainTest'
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

#include "base/Xml.h"
#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLTextureClipmap.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "render/RenderVariables.h"
#include "render/renderer/RenderRenderer.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "world/editor/Editor.h"
#include "render/materials/Material.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace gl_test;

namespace {

enum {
	GL_RENDER_TERRAIN_WIDTH = 160,
	GL_RENDER_TERRAIN_HEIGHT = 120,
};

// the screen effects the renderer root copies when it is made
ConsoleVariableClamp<int> *const effect_variables[] = { &render_glow, &render_dof, &render_hdr, &render_occlusion, &render_volumetric, &render_scattering };

class GLRenderTerrainTest : public GLSceneTest {
	protected:
		void SetUp() override {
			for(int i = 0; i < 6; i++) kept[i] = effect_variables[i]->get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat", "core/materials/terrain.mat" });
		}
		void TearDown() override {
			GLSceneTest::TearDown();
			for(int i = 0; i < 6; i++) effect_variables[i]->set(kept[i]);
		}
		
		// a new root with these screen effects: glow, dof, hdr, occlusion,
		// volumetric, scattering
		void effects(const int (&values)[6]) {
			delete engine.render;
			for(int i = 0; i < 6; i++) effect_variables[i]->set(values[i]);
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			test_common::logOf([&]() { engine.material_manager->reloadShaders(); });
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
		}
		
		// the 128 x 128 terrain centred under the camera, under the ambient
		ObjectTerrain *ground() {
			ObjectTerrain *object = new ObjectTerrain("scenes/terrain/terrain.ter");
			nodes.emplace_back(object);
			EXPECT_EQ(object->getNumSurfaces(),1);
			object->setMaterial("terrain_base",0);
			object->setDiffuseTextureName("scenes/terrain/tiles.png");
			object->setWorldTransform(translate(-64.0f,-64.0f,0.0f));
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
			engine.world->getSpatial()->update();
			return object;
		}
		// the same lit by a low sun
		ObjectTerrain *scene() {
			ObjectTerrain *object = ground();
			LightWorld *sun = new LightWorld(vec4(1.0f,0.95f,0.85f,1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setWorldTransform(rotateZ(30.0f) * rotateX(50.0f));
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
			engine.world->getSpatial()->update();
			return object;
		}
		Image frame() {
			mat4 modelview = lookAt(vec3(0.0f,-95.0f,60.0f),vec3(0.0f,0.0f,8.0f),vec3(0.0f,0.0f,1.0f));
			return frameRGB(perspective(60.0f,(float)GL_RENDER_TERRAIN_WIDTH / GL_RENDER_TERRAIN_HEIGHT,0.5f,1000.0f),modelview,GL_RENDER_TERRAIN_WIDTH,GL_RENDER_TERRAIN_HEIGHT);
		}
		Difference against(const Image &image) { return GLSceneTest::against(image,"scene_terrain.png"); }
		
		int kept[6];
};

} // namespace

/* Background in the top corners, lit ground in the middle, drawn as the
 * reference shows it.
 */
TEST_F(GLRenderTerrainTest,TerrainMatchesTheReference) {
	ObjectTerrain *object = scene();
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_TERRAIN_WIDTH);
	EXPECT_LT(pixelChannel(image,2,2,1),8);
	EXPECT_LT(pixelChannel(image,GL_RENDER_TERRAIN_WIDTH - 3,2,1),8);
	EXPECT_GT(pixelChannel(image,GL_RENDER_TERRAIN_WIDTH / 2,GL_RENDER_TERRAIN_HEIGHT / 2,1),30);
	EXPECT_GT(object->getNumTriangles(0),0);
	expectReference(image,"scene_terrain.png");
}

/* The comparison sees the terrain and its surface texture.
 */
TEST_F(GLRenderTerrainTest,HiddenTerrainOrTextureFails) {
	ObjectTerrain *object = scene();
	object->setDiffuseTextureName("");
	EXPECT_GT(against(frame()).share,PIXEL_TOLERANCE);
	object->setDiffuseTextureName("scenes/terrain/tiles.png");
	object->setEnabled(0);
	engine.world->getSpatial()->update();
	EXPECT_GT(against(frame()).share,PIXEL_TOLERANCE);
}

/* The screen effects that read the deferred depth see the ground, not open
 * sky: a sun disc aimed at the middle of the hills is not painted over them,
 * and depth of field focused on them keeps them sharp. Each picture is
 * compared with one without the effect over the ground.
 */
TEST_F(GLRenderTerrainTest,DepthReadingEffectsSeeTheGround) {
	ObjectTerrain *object = scene();
	ASSERT_NE(object,nullptr);
	auto setup = [&](int scattering) {
		// the sun stands where the camera looks: below the horizon, behind the
		// hills
		sunDisc(static_cast<LightWorld*>(nodes[1].get()),vec3(0.0f,0.0f,8.0f) - vec3(0.0f,-95.0f,60.0f),scattering);
		// in focus from the camera to well past the hills, the sky far out
		render->setDOFFocalDistance(100.0f);
		render->setDOFFocalRange(200.0f);
		render->setDOFBlurRange(1.0f);
	};
	effects({ 0, 0, 0, 0, 0, 0 });
	setup(0);
	Image plain = frame();
	ASSERT_EQ(plain.getWidth(),GL_RENDER_TERRAIN_WIDTH);
	ASSERT_GT(pixelChannel(plain,GL_RENDER_TERRAIN_WIDTH / 2,GL_RENDER_TERRAIN_HEIGHT / 2,1),30);
	
	struct Case { const char *name; int values[6]; };
	const Case cases[] = {
		{ "scattering sun disc", { 0, 0, 0, 0, 0, 1 } },
		{ "depth of field", { 0, 1, 0, 0, 0, 0 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		effects(c.values);
		setup(c.values[5]);
		Image image = frame();
		int ground = 0;
		int changed = changedPixels(image,plain,plain,&ground);
		EXPECT_EQ(changed,0) << "of " << ground << " pixels of ground";
	}
}

/* Every kind of light lights the ground, forward and deferred: over the
 * ground that the ambient shows, a frame with the light differs from one
 * without it.
 */
TEST_F(GLRenderTerrainTest,EveryLightKindLightsTheGround) {
	ground();
	Image plain = frame();
	ASSERT_EQ(plain.getWidth(),GL_RENDER_TERRAIN_WIDTH);
	for(int deferred = 0; deferred < 2; deferred++) {
		for(const char *kind : { "spot", "omni", "proj", "world" }) {
			SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
			addLight(kind,vec3(0.0f,-30.0f,40.0f),120.0f,0,deferred);
			int ground = 0;
			int changed = changedPixels(frame(),plain,plain,&ground);
			EXPECT_GT(changed,ground / 4) << "of " << ground << " pixels of ground";
			dropLast();
		}
	}
}

/* A plate held over the ground shades it under every light that casts
 * shadows, forward and deferred: the frame with the light's shadow on
 * differs from the one with it off under the plate.
 */
TEST_F(GLRenderTerrainTest,PlateShadesTheGround) {
	ground();
	addPlate("mesh_grey",vec3(0.0f,0.0f,45.0f),20.0f);
	// of the pixels of ground and plate
	expectPlateShades([&]() { return frame(); },vec3(0.0f,0.0f,80.0f),200.0f,100);
}

/* The hills cast shadows themselves: under a low sun, turning its shadow on
 * darkens the ground behind them, whichever pass lights it.
 */
TEST_F(GLRenderTerrainTest,HillsCastShadows) {
	ground();
	for(int deferred = 0; deferred < 2; deferred++) {
		SCOPED_TRACE(deferred ? "deferred" : "forward");
		Light *light = addLight("world",vec3(0.0f),0.0f,0,deferred);
		// low over the far edge, looking back along the hills
		light->setWorldTransform(rotateX(75.0f));
		engine.world->getSpatial()->update();
		int ground = 0;
		int changed = shadowChanges([&]() { return frame(); },light,nullptr,&ground);
		EXPECT_GT(changed,ground / 100) << "of " << ground << " lit pixels of ground";
		dropLast();
	}
}

/* The material's tiling repeats the surface texture's tiles across the
 * ground: 2 and 32 repetitions give different pictures.
 */
TEST_F(GLRenderTerrainTest,TilingRepeatsTheTiles) {
	ObjectTerrain *object = scene();
	Material *material = object->getMaterialInherit(0);
	ASSERT_NE(material,nullptr);
	int tiling = material->findParameter("tiling");
	ASSERT_NE(tiling,-1);
	material->setParameterSlider(tiling,2.0f);
	Image coarse = frame();
	material->setParameterSlider(tiling,32.0f);
	int ground = 0;
	int changed = changedPixels(frame(),coarse,coarse,&ground);
	EXPECT_GT(changed,ground / 4) << "of " << ground << " pixels of ground";
}

/* The normal texture bends the lit ground and the specular texture masks
 * its highlights: each changes the sunlit picture. The textures are 4 x 4
 * tiles like the diffuse one: ripples for the normal, black for the
 * specular.
 */
TEST_F(GLRenderTerrainTest,NormalAndSpecularTexturesShow) {
	ObjectTerrain *object = scene();
	Material *material = object->getMaterialInherit(0);
	ASSERT_NE(material,nullptr);
	// a bright, broad highlight, so that its mask shows
	material->setParameter(material->findParameter("specular_color"),vec4(1.0f));
	material->setParameterSlider(material->findParameter("specular_power"),2.0f);
	Image normal, specular;
	ASSERT_TRUE(normal.create2D(256,256,IMAGE_FORMAT_RGB8));
	ASSERT_TRUE(specular.create2D(256,256,IMAGE_FORMAT_RGB8));
	for(int y = 0; y < 256; y++) {
		for(int x = 0; x < 256; x++) {
			float s = sinf(x * 0.4f);
			vec3 n = normalize(vec3(s,0.0f,0.6f));
			normal.set2D(x,y,(int)(n.x * 127.0f + 128.0f),(int)(n.y * 127.0f + 128.0f),(int)(n.z * 127.0f + 128.0f),255);
			specular.set2D(x,y,0,0,0,255);
		}
	}
	std::string normal_name = scratchPath("normal.png");
	std::string specular_name = scratchPath("specular.png");
	ASSERT_TRUE(normal.save(normal_name.c_str()));
	ASSERT_TRUE(specular.save(specular_name.c_str()));
	
	Image plain = frame();
	ASSERT_EQ(plain.getWidth(),GL_RENDER_TERRAIN_WIDTH);
	struct Case { const char *name; int (ObjectTerrain::*set)(const char*); const std::string *file; };
	const Case cases[] = {
		{ "normal", &ObjectTerrain::setNormalTextureName, &normal_name },
		{ "specular", &ObjectTerrain::setSpecularTextureName, &specular_name },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ((object->*c.set)(c.file->c_str()),1);
		int ground = 0;
		int changed = changedPixels(frame(),plain,plain,&ground);
		EXPECT_GT(changed,ground / 200) << "of " << ground << " pixels of ground";
		(object->*c.set)("");
	}
}

/* Without a specular or a normal texture the ground shines with the
 * material's specular colour, forward and deferred: what earlier draws left
 * on those units (a shadow map, another terrain's tiles) does not show.
 */
TEST_F(GLRenderTerrainTest,SpecularColourShinesWithoutTextures) {
	ObjectTerrain *object = ground();
	Material *material = object->getMaterialInherit(0);
	ASSERT_NE(material,nullptr);
	int color = material->findParameter("specular_color");
	ASSERT_NE(color,-1);
	material->setParameterSlider(material->findParameter("specular_power"),2.0f);
	for(int deferred = 0; deferred < 2; deferred++) {
		SCOPED_TRACE(deferred ? "deferred" : "forward");
		Light *light = addLight("world",vec3(0.0f),0.0f,0,deferred);
		light->setWorldTransform(rotateZ(30.0f) * rotateX(50.0f));
		engine.world->getSpatial()->update();
		material->setParameter(color,vec4(0.0f,0.0f,0.0f,1.0f));
		frame();
		Image dull = frame();
		material->setParameter(color,vec4(1.0f));
		int ground = 0;
		int changed = changedPixels(frame(),dull,dull,&ground);
		EXPECT_GT(changed,ground / 4) << "of " << ground << " pixels of ground";
		material->setParameter(color,vec4(0.1f,0.1f,0.1f,1.0f));
		dropLast();
	}
}

/* A surface texture the object lacks costs nothing to draw: once the
 * object's update has told its material which textures it has, the programs
 * of the ambient and every light pass declare no sampler for a missing one
 * (so nothing left on its unit can show either), and each texture set alone
 * brings its own sampler back. The ground looks as it did with the white
 * and flat stand-ins.
 */
TEST_F(GLRenderTerrainTest,MissingSurfaceTexturesAreNotRead) {
	ObjectTerrain *object = scene();
	Material *material = object->getMaterialInherit(0);
	ASSERT_NE(material,nullptr);
	object->setDiffuseTextureName("");
	Image stand_ins = frame();
	auto update = [&]() {
		engine.frame++;
		object->update(0.0f);
	};
	// the samplers of units 0 to 2 that the pass's program reads
	auto samplers = [&](int pass) {
		Shader *shader = material->getShader(pass,object->getType());
		EXPECT_NE(shader,nullptr) << pass;
		GLuint program = (shader) ? static_cast<GLShader*>(shader)->getProgramID() : 0;
		std::string read;
		for(const char *name : { "s_texture_0", "s_texture_1", "s_texture_2" }) {
			if(program && glGetUniformLocation(program,name) != -1) read += name[10];
		}
		return read;
	};
	const int passes[] = { RENDER_PASS_AMBIENT, RENDER_PASS_LIGHT_SPOT, RENDER_PASS_LIGHT_OMNI, RENDER_PASS_LIGHT_PROJ, RENDER_PASS_LIGHT_WORLD };
	update();
	for(int pass : passes) EXPECT_EQ(samplers(pass),"") << "pass " << pass;
	int ground = 0;
	int changed = changedPixels(frame(),stand_ins,stand_ins,&ground);
	EXPECT_LE(changed,ground / 200) << "of " << ground << " pixels of ground";
	
	struct Case { const char *name; int (ObjectTerrain::*set)(const char*); const char *read; };
	const Case cases[] = {
		{ "diffuse", &ObjectTerrain::setDiffuseTextureName, "0" },
		{ "normal", &ObjectTerrain::setNormalTextureName, "1" },
		{ "specular", &ObjectTerrain::setSpecularTextureName, "2" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		(object->*c.set)("scenes/terrain/tiles.png");
		update();
		for(int pass : passes) EXPECT_EQ(samplers(pass),c.read) << "pass " << pass;
		(object->*c.set)("");
	}
}

/* Every light's attenuation falls off over the ground as over a mesh.
 */
TEST_F(GLRenderTerrainTest,AttenuationFallsOffAsOnMeshes) {
	ground();
	expectAttenuationAsOnMeshes([&]() { return frame(); },vec3(0.0f,-30.0f,40.0f),80.0f);
}

/* The material's diffuse and specular scales weigh a deferred light on the
 * ground as they weigh a forward one, for a world and an omni light: scale 0
 * leaves the ground black (no ambient), a half scale halves each pixel's
 * light, and the two paths agree at every scale.
 */
TEST_F(GLRenderTerrainTest,MaterialScalesWeighDeferredLightsAsForwardOnes) {
	ObjectTerrain *object = ground();
	object->setMaterial("terrain_grey",0);
	render->setAmbientColor(vec4(0.0f));
	Material *grey = engine.material_manager->findMaterial("terrain_grey");
	ASSERT_NE(grey,nullptr);
	int diffuse = grey->findParameter("diffuse_scale"), specular = grey->findParameter("specular_scale");
	ASSERT_NE(diffuse,-1);
	ASSERT_NE(specular,-1);
	const float scales[3] = { 1.0f, 0.5f, 0.0f };
	for(const char *kind : { "world", "omni" }) {
		Image images[2][3];
		for(int deferred = 0; deferred < 2; deferred++) {
			SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
			Light *light = addLight(kind,vec3(0.0f,-30.0f,40.0f),150.0f,0,deferred);
			if(std::string(kind) == "world") light->setWorldTransform(rotateZ(30.0f) * rotateX(40.0f));
			engine.world->getSpatial()->update();
			for(int i = 0; i < 3; i++) {
				grey->setParameterSlider(diffuse,scales[i]);
				grey->setParameterSlider(specular,scales[i]);
				images[deferred][i] = frame();
			}
			grey->setParameterSlider(diffuse,1.0f);
			grey->setParameterSlider(specular,1.0f);
			dropLast();
			const Image &full = images[deferred][0];
			int lit = 0, off = 0, left = 0;
			for(int y = 0; y < full.getHeight(); y++) {
				for(int x = 0; x < full.getWidth(); x++) {
					int worst = 0, rest = 0;
					for(int k = 0; k < 3; k++) {
						worst = std::max(worst,abs(2 * pixelChannel(images[deferred][1],x,y,k) - pixelChannel(full,x,y,k)));
						rest = std::max(rest,pixelChannel(images[deferred][2],x,y,k));
					}
					left += (rest > 2);
					if(pixelChannel(full,x,y,0) + pixelChannel(full,x,y,1) + pixelChannel(full,x,y,2) < 12) continue;
					lit++;
					off += (worst > 4);
				}
			}
			EXPECT_GT(lit,GL_RENDER_TERRAIN_WIDTH * GL_RENDER_TERRAIN_HEIGHT / 4);
			EXPECT_LT(off,lit / 100) << "of " << lit << " lit pixels off half their light at scale 0.5";
			EXPECT_EQ(left,0) << "pixels lit at scale 0";
		}
		for(int i = 0; i < 3; i++) {
			int counted = 0;
			EXPECT_LT(changedPixels(images[1][i],images[0][i],images[0][0],&counted),GL_RENDER_TERRAIN_WIDTH * GL_RENDER_TERRAIN_HEIGHT / 100) << kind << " scale " << scales[i] << ", of " << counted;
		}
	}
}

/* An omni light's cube image colours the ground, forward and deferred.
 */
TEST_F(GLRenderTerrainTest,OmniImageColoursTheGround) {
	ground();
	expectOmniImageColours([&]() { return frame(); },vec3(0.0f,-30.0f,40.0f),120.0f);
}

/* The environment's light reaches the ground's ambient pass: with no other
 * light, the environment's constant red shows on all of it, and nothing of
 * green or blue.
 */
TEST_F(GLRenderTerrainTest,EnvironmentLightsTheGround) {
	ObjectTerrain *object = ground();
	ASSERT_NE(object,nullptr);
	render->setAmbientColor(vec4(0.0f));
	Image dark = frame();
	vec3 coefficients[9];
	for(vec3 &c : coefficients) c = vec3(0.0f);
	coefficients[0] = vec3(2.0f,0.0f,0.0f);
	render->setEnvironmentCoefficients(coefficients);
	render->setEnvironmentExposure(1.0f);
	Image lit = frame();
	int ground = 0, red = 0, other = 0;
	for(int y = 0; y < GL_RENDER_TERRAIN_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_TERRAIN_WIDTH; x++) {
			if(pixelChannel(lit,x,y,0) < 12) continue;
			ground++;
			red += (pixelChannel(lit,x,y,0) > pixelChannel(dark,x,y,0) + 10);
			other += (pixelChannel(lit,x,y,1) > 2 || pixelChannel(lit,x,y,2) > 2);
		}
	}
	EXPECT_GT(ground,GL_RENDER_TERRAIN_WIDTH * GL_RENDER_TERRAIN_HEIGHT / 2);
	EXPECT_GT(red,ground - ground / 100) << "of " << ground;
	EXPECT_EQ(other,0) << "of " << ground;
}

/* Under a sun straight overhead nothing of a height field shades the
 * ground: the world light's shadow on or off gives the same picture,
 * whichever split holds each point. Each split has its own part of the
 * depth maps, so a point read through a split that does not hold it would
 * take another split's depths and fall dark; ground past the last split
 * is in the open. Forward and deferred.
 */
TEST_F(GLRenderTerrainTest,OverheadSunShadesNothingInAnySplit) {
	ground();
	for(int deferred = 0; deferred < 2; deferred++) {
		for(float distance : { 60.0f, 150.0f }) {
			render->setShadowDistance(distance);
			SCOPED_TRACE(std::to_string(distance) + (deferred ? " deferred" : " forward"));
			Light *light = addLight("world",vec3(0.0f),0.0f,0,deferred);
			Image open = frame();
			light->setShadow(1);
			int ground = 0;
			int changed = changedPixels(frame(),open,open,&ground);
			EXPECT_GT(ground,GL_RENDER_TERRAIN_WIDTH * GL_RENDER_TERRAIN_HEIGHT / 2);
			EXPECT_LT(changed,ground / 100) << "of " << ground << " lit pixels of ground";
			dropLast();
		}
	}
}

/* The demo's hills, as its world places them, shade smoothly: under a low
 * sun, seen from above without their tiles, a row of pixels brightens and
 * darkens gradually across the triangles instead of stepping at every edge
 * (the shade of flat triangles, a checker). Steps are neighbouring pixels
 * 4 levels or more apart. Over blocks of a few triangles the smooth ground
 * is about as bright as the flat triangles' slopes make it (mirrored normals
 * are 77 levels apart on average, these 12), so its normals lean the way
 * the hills do.
 */
TEST_F(GLRenderTerrainTest,DemoHillsShadeSmoothly) {
	loadLibraries({ "core/materials/terrain.mat", "core/materials/sky.mat", "core/materials/particles.mat", "demo/demo.mat" });
	Xml world;
	ASSERT_EQ(world.load("demo/demo.world"),1);
	const Xml *editor = world.getChild("editor");
	ASSERT_NE(editor,nullptr);
	const Xml *hills = nullptr;
	for(int i = 0; i < editor->getNumChilds(); i++) {
		const Xml *child = editor->getChild(i);
		if(child->isArg("name") && child->getArg("name") == "hills") hills = child;
	}
	ASSERT_NE(hills,nullptr);
	ObjectTerrain *object = new ObjectTerrain();
	nodes.emplace_back(object);
	test_common::logOf([&]() { object->loadWorld(hills); });
	ASSERT_EQ(object->getNumSurfaces(),1);
	// the shading alone: no tiles, no highlight, no ambient
	object->setDiffuseTextureName("");
	object->setMaterial("terrain_base",0);
	Material *material = object->getMaterialInherit(0);
	material->setParameter(material->findParameter("specular_color"),vec4(0.0f,0.0f,0.0f,1.0f));
	render->setAmbientColor(vec4(0.0f));
	LightWorld *sun = new LightWorld(vec4(1.0f));
	nodes.emplace_back(sun);
	sun->setShadow(0);
	sun->setWorldTransform(rotateZ(30.0f) * rotateX(60.0f));
	engine.world->getSpatial()->update();
	// the hills north-east of the floor, 8 m across the picture
	vec3 eye = object->getWorldTransform() * vec3(100.0f,100.0f,0.0f);
	mat4 modelview = lookAt(eye + vec3(0.0f,0.0f,30.0f),eye,vec3(0.0f,1.0f,0.0f));
	auto picture = [&]() {
		engine.frame++;
		object->update(0.0f);
		return frameRGB(perspective(15.0f,(float)GL_RENDER_TERRAIN_WIDTH / GL_RENDER_TERRAIN_HEIGHT,1.0f,1000.0f),modelview,GL_RENDER_TERRAIN_WIDTH,GL_RENDER_TERRAIN_HEIGHT);
	};
	Image image = picture();
	int lit = 0, steps = 0;
	for(int y = 0; y < GL_RENDER_TERRAIN_HEIGHT; y++) {
		for(int x = 0; x + 1 < GL_RENDER_TERRAIN_WIDTH; x++) {
			int a = pixelChannel(image,x,y,1), b = pixelChannel(image,x + 1,y,1);
			lit += (a > 8);
			steps += (abs(a - b) >= 4);
		}
	}
	EXPECT_GT(lit,GL_RENDER_TERRAIN_WIDTH * GL_RENDER_TERRAIN_HEIGHT / 2);
	EXPECT_LT(steps,lit / 100) << "of " << lit << " lit pixels";
	
	// the flat triangles, block by block of 8 x 8 pixels
	std::string normals = object->getNormalTextureClipmapName();
	ASSERT_EQ(object->setNormalTextureClipmapName(""),1);
	Image flat = picture();
	ASSERT_EQ(object->setNormalTextureClipmapName(normals.c_str()),1);
	int apart = 0, blocks = 0;
	for(int by = 0; by + 8 <= GL_RENDER_TERRAIN_HEIGHT; by += 8) {
		for(int bx = 0; bx + 8 <= GL_RENDER_TERRAIN_WIDTH; bx += 8) {
			int sum = 0;
			for(int y = by; y < by + 8; y++) {
				for(int x = bx; x < bx + 8; x++) sum += pixelChannel(image,x,y,1) - pixelChannel(flat,x,y,1);
			}
			apart += abs(sum) / 64;
			blocks++;
		}
	}
	EXPECT_LT(apart,blocks * 25) << "levels apart over " << blocks << " blocks";
}

/******************************************************************************\
*
* Clip-maps
*
\******************************************************************************/

extern ConsoleVariableClamp<int> gl_render_use_arb_texture_array;

namespace {

/* The ground seen straight down from over its middle, where the clip-maps'
 * windows centre: the camera's nadir is the terrain's u = 0.5, so the left
 * half of the picture is the terrain's left half whatever the heights. The
 * surface texture's tiles are plain: low red, high green, steep blue (or
 * all white). Each case runs with the clip-map levels in one texture array
 * and, without texture arrays, on a unit each.
 */
class GLRenderTerrainClipmapTest : public GLRenderTerrainTest {
	protected:
		void SetUp() override {
			texture_array = gl_render_use_arb_texture_array.get();
			GLRenderTerrainTest::SetUp();
		}
		void TearDown() override {
			GLRenderTerrainTest::TearDown();
			gl_render_use_arb_texture_array.set(texture_array);
		}
		
		// a new root with or without texture arrays, all shaders made again
		void layout(int array) {
			gl_render_use_arb_texture_array.set(array);
			effects({ 0, 0, 0, 0, 0, 0 });
		}
		
		// the terrain with 4 x 4 plain tiles: red, green and blue for low, high
		// and steep ground, or all white
		ObjectTerrain *plainGround(int white) {
			Image tiles;
			EXPECT_TRUE(tiles.create2D(256,256,IMAGE_FORMAT_RGB8));
			for(int y = 0; y < 256; y++) {
				for(int x = 0; x < 256; x++) {
					int c = x / 64, r = y / 64;
					int on = (c == r && c < 3) ? 255 : 0;
					if(white) tiles.set2D(x,y,255,255,255,255);
					else tiles.set2D(x,y,(c == 0) ? on : 0,(c == 1) ? on : 0,(c == 2) ? on : 0,255);
				}
			}
			std::string name = scratchPath((std::string("plain") + std::to_string(gl_render_use_arb_texture_array.get()) + ".png").c_str());
			EXPECT_TRUE(tiles.save(name.c_str()));
			ObjectTerrain *object = ground();
			object->setDiffuseTextureName(name.c_str());
			Material *material = object->getMaterialInherit(0);
			material->setParameter(material->findParameter("specular_color"),vec4(0.0f,0.0f,0.0f,1.0f));
			return object;
		}
		
		// a 1024 x 1024 clip-map with a clip of 256 (windows of a quarter and a
		// half of the terrain, then the whole of it), of one colour left of
		// u = 0.5 and another right of it; its path
		std::string saveClipmap(const char *name,const int (&left)[3],const int (&right)[3]) {
			Image image;
			EXPECT_TRUE(image.create2D(1024,1024,IMAGE_FORMAT_RGB8));
			for(int y = 0; y < 1024; y++) {
				for(int x = 0; x < 1024; x++) {
					const int (&c)[3] = (x < 512) ? left : right;
					image.set2D(x,y,c[0],c[1],c[2],255);
				}
			}
			NULLTextureClipmap clipmap;
			EXPECT_EQ(clipmap.create(image,256,0),1);
			EXPECT_EQ(clipmap.getNumTextures(),3);
			// named by the layout: the render manager keeps what it loaded
			std::string file = std::string(name) + std::to_string(gl_render_use_arb_texture_array.get()) + ".clip";
			std::string path = scratchPath(file.c_str());
			scratchPath((file + "0000").c_str());
			EXPECT_EQ(clipmap.save(path.c_str()),1);
			return path;
		}
		
		// a frame of the engine: the terrain writes its clip-maps' level counts
		// into its material's states
		Image frameDown() {
			engine.frame++;
			for(const auto &node : nodes) node->update(0.0f);
			mat4 modelview = lookAt(vec3(0.0f,0.0f,200.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f));
			// the picture's aspect is the renderer's to apply
			return frameRGB(perspective(40.0f,1.0f,1.0f,1000.0f),modelview,GL_RENDER_TERRAIN_WIDTH,GL_RENDER_TERRAIN_HEIGHT);
		}
		
		// the screen column of a point of the flat ground at world x
		static int column(float x) { return GL_RENDER_TERRAIN_WIDTH / 2 + (int)floorf(x / (200.0f * tanf(20.0f * (float)M_PI / 180.0f) * GL_RENDER_TERRAIN_WIDTH / GL_RENDER_TERRAIN_HEIGHT) * GL_RENDER_TERRAIN_WIDTH / 2); }
		
		// pixels of a band, `rows` above and below the middle, whose channel
		// `k` leads the others by 20
		static int leading(const Image &image,int x0,int x1,int rows,int k,int *counted) {
			int ret = 0;
			*counted = 0;
			for(int y = GL_RENDER_TERRAIN_HEIGHT / 2 - rows; y < GL_RENDER_TERRAIN_HEIGHT / 2 + rows; y++) {
				for(int x = x0; x < x1; x++) {
					(*counted)++;
					int c = pixelChannel(image,x,y,k);
					int rest = std::max(pixelChannel(image,x,y,(k + 1) % 3),pixelChannel(image,x,y,(k + 2) % 3));
					ret += (c > rest + 20);
				}
			}
			return ret;
		}
		
		// the bands from x0 to x1 each side of the middle: all but 5 % of the
		// left one led by channel `k_left`, of the right one by `k_right`
		void expectHalves(const Image &image,float x0,float x1,int rows,int k_left,int k_right) {
			int left = 0, right = 0;
			int l = leading(image,column(-x1),column(-x0),rows,k_left,&left);
			int r = leading(image,column(x0),column(x1),rows,k_right,&right);
			EXPECT_GT(l,left * 95 / 100) << "of " << left << " pixels on the left";
			EXPECT_GT(r,right * 95 / 100) << "of " << right << " pixels on the right";
		}
		
		int texture_array;
};

} // namespace

/* The mask clip-map weighs the tiles instead of height and slope: steep on
 * the left half of the terrain and low on the right, every hill and valley
 * shows blue on the left and red on the right.
 */
TEST_F(GLRenderTerrainClipmapTest,MaskClipmapChoosesTheTiles) {
	for(int array = 1; array >= 0; array--) {
		SCOPED_TRACE(array ? "texture array" : "a unit a level");
		layout(array);
		ObjectTerrain *object = plainGround(0);
		std::string mask = saveClipmap("mask",{ 0, 0, 255 },{ 255, 0, 0 });
		ASSERT_EQ(object->setMaskTextureClipmapName(mask.c_str()),1);
		// blue on the left, red on the right
		expectHalves(frameDown(),4.0f,60.0f,GL_RENDER_TERRAIN_HEIGHT / 4,2,0);
		nodes.clear();
	}
}

/* The diffuse clip-map colours the white tiles: red left of the middle,
 * green right of it, read near the middle from the finest level's window,
 * farther out from the next level's and at the edges from the last level,
 * which hold the same colours. Under the ambient alone and with a sun.
 */
TEST_F(GLRenderTerrainClipmapTest,DiffuseClipmapColoursTheGroundFromEveryLevel) {
	for(int array = 1; array >= 0; array--) {
		layout(array);
		ObjectTerrain *object = plainGround(1);
		std::string diffuse = saveClipmap("diffuse",{ 255, 0, 0 },{ 0, 255, 0 });
		ASSERT_EQ(object->setDiffuseTextureClipmapName(diffuse.c_str()),1);
		for(int sun = 0; sun < 2; sun++) {
			if(sun) {
				Light *light = addLight("world",vec3(0.0f),0.0f,0,0);
				light->setWorldTransform(rotateY(30.0f));
				engine.world->getSpatial()->update();
			}
			Image image = frameDown();
			// the level 0 window spans 16 units each side of the middle, level 1's
			// 32; hills stand nearer the camera and show farther out
			struct Band { const char *name; float x0, x1; int rows; };
			const Band bands[] = { { "finest level", 3.0f, 12.0f, 9 }, { "second level", 20.0f, 28.0f, 20 }, { "last level", 40.0f, 60.0f, 30 } };
			for(const Band &b : bands) {
				SCOPED_TRACE(std::string(b.name) + (array ? ", texture array" : ", a unit a level") + (sun ? ", sun" : ""));
				expectHalves(image,b.x0,b.x1,b.rows,0,1);
			}
		}
		nodes.clear();
	}
}

/* The normal clip-map gives the ground its normal: the left half tilted
 * toward +x, the right half flat. Every forward light then shades the left
 * half otherwise than the hills' own slopes do; under a sun each half is
 * one even shade (the hills no longer show), the two halves apart.
 */
TEST_F(GLRenderTerrainClipmapTest,NormalClipmapShadesTheGround) {
	for(int array = 1; array >= 0; array--) {
		layout(array);
		ObjectTerrain *object = plainGround(1);
		render->setAmbientColor(vec4(0.0f));
		// x and y unsigned: (0.6, 0, 0.8) and (0, 0, 1)
		std::string normal = saveClipmap("normal",{ 204, 128, 230 },{ 128, 128, 255 });
		for(const char *kind : { "spot", "omni", "proj", "world" }) {
			SCOPED_TRACE(std::string(kind) + (array ? ", texture array" : ", a unit a level"));
			Light *light = addLight(kind,vec3(-20.0f,0.0f,60.0f),300.0f,0,0);
			if(std::string(kind) == "world") light->setWorldTransform(rotateY(-45.0f));
			engine.world->getSpatial()->update();
			ASSERT_EQ(object->setNormalTextureClipmapName(""),1);
			Image slopes = frameDown();
			ASSERT_EQ(object->setNormalTextureClipmapName(normal.c_str()),1);
			Image image = frameDown();
			Image left = image;
			for(int y = 0; y < GL_RENDER_TERRAIN_HEIGHT; y++) {
				for(int x = column(-4.0f); x < GL_RENDER_TERRAIN_WIDTH; x++) left.set2D(x,y,0,0,0,255);
			}
			int ground = 0;
			int changed = changedPixels(image,slopes,left,&ground);
			EXPECT_GT(changed,ground / 2) << "of " << ground << " lit pixels on the left";
			if(std::string(kind) == "world") {
				// each half within a few levels of its median
				std::vector<int> halves[2];
				for(int y = GL_RENDER_TERRAIN_HEIGHT / 4; y < GL_RENDER_TERRAIN_HEIGHT * 3 / 4; y++) {
					for(int x = column(-60.0f); x < column(60.0f); x++) {
						if(x >= column(-4.0f) && x < column(4.0f)) continue;
						halves[x >= GL_RENDER_TERRAIN_WIDTH / 2].push_back(pixelChannel(image,x,y,1));
					}
				}
				int shades[2], off = 0, counted = 0;
				for(int i = 0; i < 2; i++) {
					std::vector<int> sorted = halves[i];
					std::nth_element(sorted.begin(),sorted.begin() + sorted.size() / 2,sorted.end());
					shades[i] = sorted[sorted.size() / 2];
					for(int v : halves[i]) off += (abs(v - shades[i]) > 4);
					counted += (int)halves[i].size();
				}
				EXPECT_GT(abs(shades[0] - shades[1]),20);
				EXPECT_LT(off,counted / 20) << "of " << counted << " pixels off their half's shade";
			}
			dropLast();
		}
		nodes.clear();
	}
}
