// Grass and particles through the whole frame renderer on Mesa with the
// engine's own materials and the scenes' data (fixed seeds and frame times):
// their pictures against committed references. Grass without its mask, and
// particles with their emitters off, fail the comparison.
//
// The references are made again (after a change of the driver or the
// shaders, never to widen the tolerance) by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLRenderGrassParticlesTest'
// A picture passes when no more than 0.5 % of its pixels differ from the
// reference by more than 3 in any channel.

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "terrain/Grass.h"
#include "terrain/ObjectGrass.h"
#include "terrain/ObjectParticles.h"
#include "terrain/ObjectTerrain.h"
#include "world/editor/Editor.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

extern ConsoleVariableClamp<int> gl_render_use_geometry_replication;

using namespace gl_test;

namespace {

enum {
	GL_RENDER_GRASS_PARTICLES_WIDTH = 160,
	GL_RENDER_GRASS_PARTICLES_HEIGHT = 120,
};

class GLRenderGrassParticlesTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat", "core/materials/terrain.mat", "core/materials/grass.mat", "core/materials/particles.mat" });
		}
		
		// the grass scene: a masked field on the terrain scene's hills
		ObjectGrass *grass(const char *mask) {
			ObjectTerrain *terrain = new ObjectTerrain("scenes/terrain/terrain.ter");
			nodes.emplace_back(terrain);
			terrain->setMaterial("terrain_base",0);
			terrain->setDiffuseTextureName("scenes/terrain/tiles.png");
			terrain->setWorldTransform(translate(-64.0f,-64.0f,0.0f));
			ObjectGrass *field = new ObjectGrass();
			nodes.emplace_back(field);
			field->setIntersection(1);
			field->setVisibleDistance(60.0f);
			field->setFadeDistance(20.0f);
			field->setSizeX(48.0f);
			field->setSizeY(48.0f);
			field->setStep(4.0f);
			field->setDensity(3.0f);
			field->setThreshold(0.25f);
			field->setHeight(vec4(2.0f,2.5f,1.5f,3.0f),vec4(0.5f,0.5f,0.5f,0.5f));
			field->setAspect(vec4(0.6f,0.6f,0.8f,0.5f),vec4(0.2f,0.2f,0.2f,0.2f));
			if(mask) { EXPECT_EQ(field->setMaskImageName(mask),1); }
			field->setMaterial("grass_base",0);
			terrain->addChild(field);
			field->setWorldTransform(translate(-24.0f,-24.0f,0.0f));
			sun();
			// one cell grows each update: grow them all before the picture
			Grass *g = field->getGrass();
			for(int i = 0; i < 200; i++) {
				g->update();
				g->update_cells(camera_position);
			}
			return field;
		}
		// the masked field alone: its ground hidden, its sun gone; the first
		// frame drawn
		ObjectGrass *bladesAlone() {
			ObjectGrass *field = grass("scenes/grass/mask.png");
			static_cast<Object*>(nodes[0].get())->setEnabled(0,0);
			dropLast();
			frame();
			EXPECT_GT(field->getNumTriangles(0),0);
			return field;
		}
		void sun() {
			LightWorld *sun = new LightWorld(vec4(1.0f,0.95f,0.85f,1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setWorldTransform(rotateZ(30.0f) * rotateX(50.0f));
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
			engine.world->getSpatial()->update();
		}
		// the particles scene: smoke, sparks on a reflector and a chain trail, stepped at fixed times
		std::vector<ObjectParticles*> particles(int enabled) {
			std::vector<ObjectParticles*> ret;
			auto make = [&](int type,int emitter,const vec3 &at,const char *material) {
				ObjectParticles *o = new ObjectParticles();
				nodes.emplace_back(o);
				o->getParticles()->setSeed(90 + (int)ret.size());
				o->setParticlesType(type);
				o->setEmitterType(emitter);
				o->setWarming(0);
				o->setMaterial(material,0);
				o->setWorldTransform(translate(at));
				ret.push_back(o);
				return o;
			};
			ObjectParticles *smoke = make(Particles::TYPE_BILLBOARD,Particles::EMITTER_SPHERE,vec3(-3.0f,0.0f,0.0f),"particles_base");
			smoke->setEmitterSize(vec3(0.5f,0.0f,0.0f));
			smoke->setEmitterDirection(vec3(0.0f,0.0f,1.0f));
			smoke->setEmitterSpread(vec3(0.2f,0.2f,0.0f));
			smoke->setSpawnRate(30.0f);
			smoke->setLife(3.0f,0.5f);
			smoke->setVelocity(2.0f,0.5f);
			smoke->setRadius(0.6f,0.2f);
			smoke->setGrowth(0.5f,0.1f);
			smoke->setGravity(vec3(0.3f,0.0f,0.5f));
			ObjectParticles *sparks = make(Particles::TYPE_LENGTH,Particles::EMITTER_POINT,vec3(1.0f,0.0f,0.0f),"particles_fire");
			sparks->setEmitterDirection(vec3(0.0f,0.0f,1.0f));
			sparks->setEmitterSpread(vec3(0.6f,0.6f,0.0f));
			sparks->setSpawnRate(60.0f);
			sparks->setLengthStretch(0.05f);
			sparks->setLife(1.5f,0.3f);
			sparks->setVelocity(6.0f,1.0f);
			sparks->setRadius(0.05f,0.01f);
			sparks->setRestitution(0.6f);
			sparks->setGravity(vec3(0.0f,0.0f,-9.8f));
			int d = sparks->addDeflector();
			sparks->setDeflectorTransform(d,translate(0.0f,0.0f,-0.5f));
			sparks->setDeflectorSize(d,vec3(4.0f,4.0f,0.0f));
			ObjectParticles *trail = make(Particles::TYPE_CHAIN,Particles::EMITTER_POINT,vec3(4.0f,0.0f,1.0f),"particles_base");
			trail->setEmitterDirection(vec3(1.0f,0.0f,0.0f));
			trail->setEmitterSpread(vec3(0.0f,0.0f,0.0f));
			trail->setSpawnRate(40.0f);
			trail->setLife(1.0f,0.0f);
			trail->setVelocity(0.5f,0.0f);
			trail->setRadius(0.15f,0.0f);
			for(ObjectParticles *o : ret) o->setEmitterEnabled(enabled);
			// two seconds at 25 frames a second; the trail's emitter circles
			for(int i = 0; i < 50; i++) {
				float t = i * 0.04f;
				trail->setPreserveWorldTransform(translate(4.0f + cosf(t * 3.0f),sinf(t * 3.0f),1.0f));
				for(ObjectParticles *o : ret) o->getParticles()->update(camera_position,0.04f);
			}
			sun();
			return ret;
		}
		Image frame() {
			mat4 modelview = lookAt(camera_position,camera_target,vec3(0.0f,0.0f,1.0f));
			return frameRGB(perspective(60.0f,(float)GL_RENDER_GRASS_PARTICLES_WIDTH / GL_RENDER_GRASS_PARTICLES_HEIGHT,0.1f,1000.0f),modelview,GL_RENDER_GRASS_PARTICLES_WIDTH,GL_RENDER_GRASS_PARTICLES_HEIGHT);
		}
		
		vec3 camera_position = vec3(0.0f,-40.0f,30.0f);
		vec3 camera_target = vec3(0.0f,0.0f,10.0f);
};

} // namespace

TEST_F(GLRenderGrassParticlesTest,GrassMatchesTheReference) {
	ObjectGrass *field = grass("scenes/grass/mask.png");
	Image image = frame();
	EXPECT_GT(field->getNumTriangles(0),0);
	expectReference(image,"scene_grass.png");
}

TEST_F(GLRenderGrassParticlesTest,GrassWithoutItsMaskFails) {
	grass(nullptr);
	EXPECT_GT(against(frame(),"scene_grass.png").share,PIXEL_TOLERANCE);
}

/* The blades are in the deferred buffer: with the ground hidden, a sun disc
 * aimed at the middle of the field is painted between the blades and not
 * over them.
 */
TEST_F(GLRenderGrassParticlesTest,SunDiscIsNotPaintedOverTheBlades) {
	ObjectGrass *field = grass("scenes/grass/mask.png");
	ASSERT_NE(field,nullptr);
	static_cast<Object*>(nodes[0].get())->setEnabled(0,0);
	LightWorld *sun = static_cast<LightWorld*>(nodes[2].get());
	sunDisc(sun,camera_target - camera_position,0);
	// the first frame after the cells grew is not yet the steady one
	frame();
	Image plain = frame();
	ASSERT_GT(field->getNumTriangles(0),0);
	sunDisc(sun,camera_target - camera_position,1);
	Image disc = frame();
	int blades = 0;
	int changed = changedPixels(disc,plain,plain,&blades);
	EXPECT_GT(blades,GL_RENDER_GRASS_PARTICLES_WIDTH * GL_RENDER_GRASS_PARTICLES_HEIGHT / 20);
	EXPECT_EQ(changed,0) << "of " << blades << " pixels of blades";
	// between them the disc shows
	int open = 0, lit = 0;
	for(int y = 0; y < GL_RENDER_GRASS_PARTICLES_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_GRASS_PARTICLES_WIDTH; x++) {
			if(pixelChannel(plain,x,y,0) + pixelChannel(plain,x,y,1) + pixelChannel(plain,x,y,2) >= 12) continue;
			open++;
			lit += (pixelChannel(disc,x,y,0) > 100);
		}
	}
	EXPECT_GT(lit,200) << "of " << open;
}

/* Every kind of light lights the blades, forward and deferred. The ground
 * is hidden and the sun gone: the blades are what the ambient shows.
 */
TEST_F(GLRenderGrassParticlesTest,EveryLightKindLightsTheBlades) {
	bladesAlone();
	Image plain = frame();
	for(int deferred = 0; deferred < 2; deferred++) {
		for(const char *kind : { "spot", "omni", "proj", "world" }) {
			SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
			addLight(kind,vec3(0.0f,-10.0f,30.0f),100.0f,0,deferred);
			int blades = 0;
			int changed = changedPixels(frame(),plain,plain,&blades);
			EXPECT_GT(blades,GL_RENDER_GRASS_PARTICLES_WIDTH * GL_RENDER_GRASS_PARTICLES_HEIGHT / 20);
			EXPECT_GT(changed,blades / 2) << "of " << blades << " pixels of blades";
			dropLast();
		}
	}
}

/* A light probe around the field lights the blades, as it lights meshes:
 * with the ground hidden and the sun gone, a probe of even light brightens
 * them; one of red light alone adds red and nothing else.
 */
TEST_F(GLRenderGrassParticlesTest,LightProbeLightsTheBlades) {
	bladesAlone();
	Image plain = frame();
	for(int red = 0; red < 2; red++) {
		SCOPED_TRACE(red ? "red" : "white");
		vec3 coefficients[9];
		for(vec3 &c : coefficients) c = vec3(0.0f);
		coefficients[0] = red ? vec3(2.0f,0.0f,0.0f) : vec3(2.0f);
		LightProb *probe = new LightProb(vec4(1.0f),vec3(200.0f));
		nodes.emplace_back(probe);
		probe->setCoefficients(coefficients);
		probe->setWorldTransform(translate(0.0f,0.0f,5.0f));
		engine.world->getSpatial()->update();
		Image lit = frame();
		int blades = 0, other = 0;
		int changed = changedPixels(lit,plain,plain,&blades);
		for(int y = 0; y < GL_RENDER_GRASS_PARTICLES_HEIGHT && red; y++) {
			for(int x = 0; x < GL_RENDER_GRASS_PARTICLES_WIDTH; x++) {
				if(pixelChannel(plain,x,y,0) + pixelChannel(plain,x,y,1) + pixelChannel(plain,x,y,2) < 12) continue;
				other += (abs(pixelChannel(lit,x,y,1) - pixelChannel(plain,x,y,1)) > 2 || abs(pixelChannel(lit,x,y,2) - pixelChannel(plain,x,y,2)) > 2);
			}
		}
		EXPECT_GT(blades,GL_RENDER_GRASS_PARTICLES_WIDTH * GL_RENDER_GRASS_PARTICLES_HEIGHT / 20);
		EXPECT_GT(changed,blades / 2) << "of " << blades << " pixels of blades";
		EXPECT_EQ(other,0) << "of " << blades << " pixels of blades";
		dropLast();
	}
}

/* Every light's attenuation falls off over the blades as over a mesh.
 */
TEST_F(GLRenderGrassParticlesTest,AttenuationFallsOffAsOnMeshes) {
	bladesAlone();
	expectAttenuationAsOnMeshes([&]() { return frame(); },vec3(0.0f,-10.0f,30.0f),45.0f);
}

/* A plate held over the field shades the blades under every light that
 * casts shadows, forward and deferred.
 */
TEST_F(GLRenderGrassParticlesTest,PlateShadesTheBlades) {
	bladesAlone();
	Image plain = frame();
	addPlate("mesh_grey",vec3(0.0f,0.0f,40.0f),16.0f);
	// of the blades' pixels
	expectPlateShades([&]() { return frame(); },vec3(0.0f,0.0f,90.0f),200.0f,50,&plain);
}

/* The blades cast shadows on the ground, cut like the blades: letting the
 * field cast changes the lit ground between them. Thin blades leave few
 * pixels of shadow in the coarse maps of this small frame (world light:
 * 4), so any change counts; without shadow shaders there is none.
 */
TEST_F(GLRenderGrassParticlesTest,BladesCastShadows) {
	ObjectGrass *field = grass("scenes/grass/mask.png");
	dropLast();
	frame();
	ASSERT_GT(field->getNumTriangles(0),0);
	for(int deferred = 0; deferred < 2; deferred++) {
		for(const char *kind : { "omni", "proj", "world" }) {
			SCOPED_TRACE(std::string(kind) + (deferred ? " deferred" : " forward"));
			Light *light = addLight(kind,vec3(0.0f,20.0f,40.0f),200.0f,1,deferred);
			light->setWorldTransform(translate(0.0f,20.0f,40.0f) * rotateX(30.0f));
			engine.world->getSpatial()->update();
			int world = (std::string(kind) == "world");
			if(world) field->setCastWorldShadow(0,0);
			else field->setCastShadow(0,0);
			Image bare = frame();
			if(world) field->setCastWorldShadow(1,0);
			else field->setCastShadow(1,0);
			int lit = 0;
			int changed = changedPixels(frame(),bare,bare,&lit);
			EXPECT_GT(changed,2) << "of " << lit << " pixels";
			dropLast();
		}
	}
}

/* The sun's four shadow splits give the same picture drawn into a 2 x 2
 * atlas as drawn into layers with geometry replication: the blades cast
 * shadows cut like the blades in both (the replicated pass once lost the
 * blades' texture coordinates and cast much more) on the hills, which cast
 * theirs too.
 */
TEST_F(GLRenderGrassParticlesTest,SunShadowSplitsAreAlikeInTheAtlasAndTheLayers) {
	int kept = gl_render_use_geometry_replication.get();
	ObjectGrass *field = grass("scenes/grass/mask.png");
	Object *terrain = static_cast<Object*>(nodes[0].get());
	LightWorld *sun = static_cast<LightWorld*>(nodes[2].get());
	sun->setShadow(1);
	sun->setShadowNumSplits(4);
	sun->setShadowSoftness(1.0f);
	terrain->setCastWorldShadow(1,0);
	field->setCastWorldShadow(1,0);
	engine.world->getSpatial()->update();
	Image images[2];
	for(int replication = 0; replication < 2; replication++) {
		delete engine.render;
		gl_render_use_geometry_replication.set(replication);
		test_common::logOf([&]() { engine.render = new GLRender(); });
		render = static_cast<GLRender*>(engine.render);
		test_common::logOf([&]() { engine.material_manager->reloadShaders(); });
		render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
		if(replication && render->getReplication() == 0) break;
		// the first frame after the cells grew is not yet the steady one
		frame();
		images[replication] = frame();
		EXPECT_GT(field->getNumTriangles(0),0);
	}
	gl_render_use_geometry_replication.set(kept);
	if(images[1].isLoaded() == 0) GTEST_SKIP() << "no geometry replication";
	Difference d = compare(images[0],images[1]);
	EXPECT_LE(d.share,PIXEL_TOLERANCE) << d.share * 100.0 << " % of the pixels, by up to " << d.largest;
}

/* An omni light's cube image colours the blades, forward and deferred.
 */
TEST_F(GLRenderGrassParticlesTest,OmniImageColoursTheBlades) {
	bladesAlone();
	expectOmniImageColours([&]() { return frame(); },vec3(0.0f,-10.0f,30.0f),100.0f);
}

/* The environment's light reaches the blades' ambient pass: with no other
 * light, its constant red shows on them, and nothing of green or blue.
 */
TEST_F(GLRenderGrassParticlesTest,EnvironmentLightsTheBlades) {
	ObjectGrass *field = grass("scenes/grass/mask.png");
	static_cast<Object*>(nodes[0].get())->setEnabled(0,0);
	dropLast();
	render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
	frame();
	Image blades = frame();
	ASSERT_GT(field->getNumTriangles(0),0);
	render->setAmbientColor(vec4(0.0f));
	vec3 coefficients[9];
	for(vec3 &c : coefficients) c = vec3(0.0f);
	coefficients[0] = vec3(2.0f,0.0f,0.0f);
	render->setEnvironmentCoefficients(coefficients);
	render->setEnvironmentExposure(1.0f);
	Image lit = frame();
	int count = 0, red = 0, other = 0;
	for(int y = 0; y < GL_RENDER_GRASS_PARTICLES_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_GRASS_PARTICLES_WIDTH; x++) {
			if(pixelChannel(blades,x,y,1) < 12) continue;
			count++;
			red += (pixelChannel(lit,x,y,0) > 10);
			other += (pixelChannel(lit,x,y,1) > 2 || pixelChannel(lit,x,y,2) > 2);
		}
	}
	EXPECT_GT(count,GL_RENDER_GRASS_PARTICLES_WIDTH * GL_RENDER_GRASS_PARTICLES_HEIGHT / 20);
	EXPECT_GT(red,count - count / 50) << "of " << count;
	EXPECT_EQ(other,0) << "of " << count;
}

TEST_F(GLRenderGrassParticlesTest,ParticlesMatchTheReference) {
	camera_position = vec3(0.0f,-9.0f,3.0f);
	camera_target = vec3(0.5f,0.0f,1.5f);
	std::vector<ObjectParticles*> objects = particles(1);
	for(ObjectParticles *o : objects) EXPECT_GT(o->getNumParticles(),0);
	Image image = frame();
	EXPECT_GT(objects[0]->getNumTriangles(0),0);
	expectReference(image,"scene_particles.png");
}

TEST_F(GLRenderGrassParticlesTest,ParticlesWithoutEmittersFail) {
	camera_position = vec3(0.0f,-9.0f,3.0f);
	camera_target = vec3(0.5f,0.0f,1.5f);
	particles(0);
	EXPECT_GT(against(frame(),"scene_particles.png").share,PIXEL_TOLERANCE);
}
