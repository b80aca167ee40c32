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

#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "render/RenderVariables.h"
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
	WIDTH = 160,
	HEIGHT = 120,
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
			return frameRGB(perspective(60.0f,(float)WIDTH / HEIGHT,0.5f,1000.0f),modelview,WIDTH,HEIGHT);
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
	ASSERT_EQ(image.getWidth(),WIDTH);
	EXPECT_LT(pixelChannel(image,2,2,1),8);
	EXPECT_LT(pixelChannel(image,WIDTH - 3,2,1),8);
	EXPECT_GT(pixelChannel(image,WIDTH / 2,HEIGHT / 2,1),30);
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
	ASSERT_EQ(plain.getWidth(),WIDTH);
	ASSERT_GT(pixelChannel(plain,WIDTH / 2,HEIGHT / 2,1),30);
	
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
	ASSERT_EQ(plain.getWidth(),WIDTH);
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
	for(int deferred = 0; deferred < 2; deferred++) {
		for(const char *kind : { "omni", "proj", "world" }) {
			SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
			Light *light = addLight(kind,vec3(0.0f,0.0f,80.0f),200.0f,0,deferred);
			Image open = frame();
			light->setShadow(1);
			int ground = 0;
			int changed = changedPixels(frame(),open,open,&ground);
			EXPECT_GT(changed,ground / 100) << "of " << ground << " pixels of ground and plate";
			dropLast();
		}
	}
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
		Image open = frame();
		light->setShadow(1);
		int ground = 0;
		int changed = changedPixels(frame(),open,open,&ground);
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
	ASSERT_EQ(plain.getWidth(),WIDTH);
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
			EXPECT_GT(lit,WIDTH * HEIGHT / 4);
			EXPECT_LT(off,lit / 100) << "of " << lit << " lit pixels off half their light at scale 0.5";
			EXPECT_EQ(left,0) << "pixels lit at scale 0";
		}
		for(int i = 0; i < 3; i++) {
			int counted = 0;
			EXPECT_LT(changedPixels(images[1][i],images[0][i],images[0][0],&counted),WIDTH * HEIGHT / 100) << kind << " scale " << scales[i] << ", of " << counted;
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
	for(int y = 0; y < HEIGHT; y++) {
		for(int x = 0; x < WIDTH; x++) {
			if(pixelChannel(lit,x,y,0) < 12) continue;
			ground++;
			red += (pixelChannel(lit,x,y,0) > pixelChannel(dark,x,y,0) + 10);
			other += (pixelChannel(lit,x,y,1) > 2 || pixelChannel(lit,x,y,2) > 2);
		}
	}
	EXPECT_GT(ground,WIDTH * HEIGHT / 2);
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
			EXPECT_GT(ground,WIDTH * HEIGHT / 2);
			EXPECT_LT(changed,ground / 100) << "of " << ground << " lit pixels of ground";
			dropLast();
		}
	}
}
