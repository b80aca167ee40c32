// The water plane and the water mesh through the whole frame renderer on
// Mesa with the engine's own water material: every light kind lights them
// and their shadows reach them, forward and deferred, and what lies under
// them wavers with the waves through the refraction buffer.
//
// Both waters lie at z = 0 seen from above; the plane reaches the horizon,
// the mesh is a square grid 10 m wide. Without a floor the background is
// black, so the pixels not black are the water's.

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "game/Game.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/water/ObjectWater.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/RenderVariables.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

extern ConsoleVariableClamp<int> gl_render_use_arb_texture_multisample;

using namespace gl_test;

namespace {

enum {
	GL_RENDER_WATER_WIDTH = 160,
	GL_RENDER_WATER_HEIGHT = 120,
};

class GLRenderWaterTest : public GLSceneTest {
	protected:
		void SetUp() override {
			kept_refraction = render_refraction.get();
			kept_skip = render_skip_refraction.get();
			kept_multisample = gl_render_use_arb_texture_multisample.get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat", "core/materials/water.mat" });
			engine.game = &game;
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
		}
		void TearDown() override {
			GLSceneTest::TearDown();
			render_refraction.set(kept_refraction);
			render_skip_refraction.set(kept_skip);
			gl_render_use_arb_texture_multisample.set(kept_multisample);
		}
		
		// the endless water plane or a water mesh, of the water material, with
		// these four waves; updated, as the world does before a frame
		Object *water(bool mesh,const vec4 (&waves)[4]) {
			Object *object = nullptr;
			if(mesh) {
				ObjectWaterMesh *o = new ObjectWaterMesh(gridMesh().c_str());
				o->setWave0(waves[0]);
				o->setWave1(waves[1]);
				o->setWave2(waves[2]);
				o->setWave3(waves[3]);
				object = o;
			} else {
				ObjectWater *o = new ObjectWater();
				o->setWave0(waves[0]);
				o->setWave1(waves[1]);
				o->setWave2(waves[2]);
				o->setWave3(waves[3]);
				object = o;
			}
			nodes.emplace_back(object);
			object->setMaterial("water_base",0);
			object->setWorldTransform(mat4_identity);
			engine.frame++;
			object->update(0.0f);
			engine.world->getSpatial()->update();
			return object;
		}
		// a square grid of 16 x 16 cells, 10 m wide, facing up
		std::string gridMesh() {
			if(grid_path.empty()) {
				const int n = 16;
				std::vector<Mesh::Vertex> vertex;
				for(int y = 0; y < n; y++) {
					for(int x = 0; x < n; x++) {
						const int corners[6][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0 }, { 1, 1 }, { 0, 1 } };
						for(const int (&c)[2] : corners) {
							Mesh::Vertex v;
							v.position = vec3(((x + c[0]) / (float)n - 0.5f) * 10.0f,((y + c[1]) / (float)n - 0.5f) * 10.0f,0.0f);
							v.normal = vec3(0.0f,0.0f,1.0f);
							v.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
							v.texcoord = vec4((x + c[0]) / (float)n,(y + c[1]) / (float)n,0.0f,0.0f);
							vertex.push_back(v);
						}
					}
				}
				Mesh mesh;
				mesh.addTriangleSurface("water",vertex.data(),(int)vertex.size(),1);
				grid_path = saveMesh(mesh,"grid.mesh");
			}
			return grid_path;
		}
		// a new root with refraction on or off: it takes the variables when it
		// is made, and the old one writes its toggles back as it goes
		void remakeRoot(int refraction,int multisample_textures = 1) {
			delete engine.render;
			render_refraction.set(refraction);
			gl_render_use_arb_texture_multisample.set(multisample_textures);
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			test_common::logOf([&]() { engine.material_manager->reloadShaders(); });
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
		}
		// from above and in front, looking down at the middle of the water
		Image frame() {
			mat4 modelview = lookAt(vec3(0.0f,-6.0f,8.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
			return frameRGB(perspective(60.0f,(float)GL_RENDER_WATER_WIDTH / GL_RENDER_WATER_HEIGHT,0.1f,500.0f),modelview,GL_RENDER_WATER_WIDTH,GL_RENDER_WATER_HEIGHT);
		}
		
		Game game;
		int kept_refraction = 1;
		int kept_skip = 0;
		int kept_multisample = 1;
		std::string grid_path;
};

// gentle waves that leave the surface nearly flat
const vec4 calm[4] = { vec4(0.2f,0.1f,1.2f,0.05f), vec4(-0.15f,0.3f,0.9f,0.03f), vec4(0.0f), vec4(0.0f) };

} // namespace

/* Every kind of light lights the water plane and the water mesh, forward
 * and deferred: over the water that the ambient shows, a frame with the
 * light differs from one without it.
 */
TEST_F(GLRenderWaterTest,EveryLightKindLightsTheWater) {
	for(bool mesh : { false, true }) {
		water(mesh,calm);
		Image plain = frame();
		ASSERT_EQ(plain.getWidth(),GL_RENDER_WATER_WIDTH);
		for(int deferred = 0; deferred < 2; deferred++) {
			for(const char *kind : { "spot", "omni", "proj", "world" }) {
				SCOPED_TRACE(std::string(mesh ? "mesh " : "plane ") + kind + (deferred ? " deferred" : " forward"));
				addLight(kind,vec3(0.0f,-2.0f,6.0f),40.0f,0,deferred);
				int pixels = 0;
				int changed = changedPixels(frame(),plain,plain,&pixels);
				EXPECT_GT(pixels,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 4);
				EXPECT_GT(changed,pixels / 4) << "of " << pixels << " pixels of water";
				dropLast();
			}
		}
		dropLast();
	}
}

/* A plate held over the water shades it under every light that casts
 * shadows, forward and deferred, on the plane and on the mesh. Only the
 * water is counted, not the plate.
 */
TEST_F(GLRenderWaterTest,PlateShadesTheWater) {
	for(bool mesh : { false, true }) {
		SCOPED_TRACE(mesh ? "mesh" : "plane");
		water(mesh,calm);
		Image open = frame();
		ASSERT_EQ(open.getWidth(),GL_RENDER_WATER_WIDTH);
		// high enough that the camera sees the whole of the shadow under it
		addPlate("mesh_grey",vec3(0.0f,0.0f,4.0f),3.0f);
		engine.world->getSpatial()->update();
		Image plated = frame();
		// the water the plate leaves in sight
		Image mask = open;
		for(int y = 0; y < GL_RENDER_WATER_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_WATER_WIDTH; x++) {
				for(int k = 0; k < 3; k++) {
					if(abs(pixelChannel(plated,x,y,k) - pixelChannel(open,x,y,k)) > 2) mask.set2D(x,y,0,0,0,255);
				}
			}
		}
		expectPlateShades([&]() { return frame(); },vec3(0.0f,0.0f,8.0f),40.0f,50,&mask);
		dropLast();
		dropLast();
	}
}

/* A striped floor 0.3 under the water seen at two moments of steep waves:
 * the water itself is made black, so that all that changes is where the
 * floor is seen. It moves with refraction on, and stays still with the
 * root's refraction off or its pass skipped.
 */
TEST_F(GLRenderWaterTest,FloorUnderTheWaterWavers) {
	// stripes 1 m wide across the view
	for(int i = 0; i < 10; i++) {
		ObjectMesh *stripe = addPlate(i % 2 ? "mesh_red" : "mesh_green",vec3(0.0f),1.0f);
		stripe->setWorldTransform(translate(-4.5f + i,0.0f,-0.3f) * scale(1.0f,10.0f,1.0f));
	}
	const vec4 steep[4] = { vec4(1.0f,0.0f,4.0f,0.1f), vec4(0.0f,1.0f,3.0f,0.08f), vec4(0.0f), vec4(0.0f) };
	// how many pixels of floor change from one moment to the other
	auto moved = [&](int *floor) {
		game.setTime(0.0f);
		Image first = frame();
		game.setTime(0.4f);
		Image second = frame();
		return changedPixels(second,first,first,floor);
	};
	for(bool mesh : { false, true }) {
		SCOPED_TRACE(mesh ? "mesh" : "plane");
		Object *object = water(mesh,steep);
		Material *material = object->getMaterialInherit(0);
		ASSERT_NE(material,nullptr);
		material->setParameter(material->findParameter("water_color"),vec4(0.0f,0.0f,0.0f,1.0f));
		material->setParameter(material->findParameter("sky_color"),vec4(0.0f,0.0f,0.0f,1.0f));
		
		int floor = 0;
		int changed = moved(&floor);
		EXPECT_GT(floor,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 4);
		EXPECT_GT(changed,floor / 10) << "of " << floor << " pixels of floor";
		
		render_skip_refraction.set(1);
		changed = moved(&floor);
		EXPECT_EQ(changed,0) << "skipped: of " << floor << " pixels of floor";
		render_skip_refraction.set(0);
		
		remakeRoot(0);
		changed = moved(&floor);
		EXPECT_EQ(changed,0) << "off: of " << floor << " pixels of floor";
		remakeRoot(1);
		dropLast();
	}
}

/* The bent picture stays on the water: beside a water mesh on steep waves,
 * the ground looks the same with refraction on as with its pass skipped.
 * Drawn as a still surface, the pass reached past the waved edge and pulled
 * slivers of water out onto the ground there.
 */
TEST_F(GLRenderWaterTest,RefractionStaysOnTheWater) {
	ObjectMesh *ground = addPlate("mesh_grey",vec3(0.0f),1.0f);
	ground->setWorldTransform(translate(0.0f,0.0f,-0.3f) * scale(40.0f,40.0f,1.0f));
	const vec4 steep[4] = { vec4(1.0f,0.0f,4.0f,0.1f), vec4(0.0f,1.0f,3.0f,0.08f), vec4(0.0f), vec4(0.0f) };
	game.setTime(0.4f);
	engine.world->getSpatial()->update();
	// low over the ground, where the waves move the water's edge most
	auto low = [&]() {
		mat4 modelview = lookAt(vec3(0.0f,-9.0f,2.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
		return frameRGB(perspective(60.0f,(float)GL_RENDER_WATER_WIDTH / GL_RENDER_WATER_HEIGHT,0.1f,500.0f),modelview,GL_RENDER_WATER_WIDTH,GL_RENDER_WATER_HEIGHT);
	};
	Image bare = low();
	water(true,steep);
	render_skip_refraction.set(1);
	Image still = low();
	render_skip_refraction.set(0);
	Image bent = low();
	auto differ = [](const Image &a,const Image &b,int x,int y) {
		for(int k = 0; k < 3; k++) {
			if(abs(pixelChannel(a,x,y,k) - pixelChannel(b,x,y,k)) > 2) return true;
		}
		return false;
	};
	int beside = 0, changed = 0, water_pixels = 0, bent_water = 0;
	for(int y = 0; y < GL_RENDER_WATER_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_WATER_WIDTH; x++) {
			if(differ(bare,still,x,y)) {
				water_pixels++;
				if(differ(still,bent,x,y)) bent_water++;
				continue;
			}
			beside++;
			if(differ(still,bent,x,y)) changed++;
		}
	}
	EXPECT_GT(water_pixels,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 8);
	EXPECT_GT(beside,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 10);
	// the water itself still bends what it shows
	EXPECT_GT(bent_water,0);
	EXPECT_EQ(changed,0) << "of " << beside << " pixels of ground beside the water";
}

/* In a multisampled window the refraction buffer is multisampled too: the
 * floor under steep waves is bent as with a plain buffer, but for the
 * antialiased edges. Read as a plain texture it gave no offset at all.
 */
TEST_F(GLRenderWaterTest,MultisampledRefractionBendsAsThePlainOne) {
	for(int i = 0; i < 10; i++) {
		ObjectMesh *stripe = addPlate(i % 2 ? "mesh_red" : "mesh_green",vec3(0.0f),1.0f);
		stripe->setWorldTransform(translate(-4.5f + i,0.0f,-0.3f) * scale(1.0f,10.0f,1.0f));
	}
	const vec4 steep[4] = { vec4(1.0f,0.0f,4.0f,0.1f), vec4(0.0f,1.0f,3.0f,0.08f), vec4(0.0f), vec4(0.0f) };
	water(true,steep);
	game.setTime(0.4f);
	engine.world->getSpatial()->update();
	ASSERT_EQ(window->setVideoMode(320,240,APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_2,0),1);
	Image pictures[2];
	for(int multisampled = 0; multisampled < 2; multisampled++) {
		remakeRoot(1,multisampled);
		pictures[multisampled] = frame();
		ASSERT_EQ(pictures[multisampled].getWidth(),GL_RENDER_WATER_WIDTH);
	}
	render_skip_refraction.set(1);
	Image still = frame();
	render_skip_refraction.set(0);
	int off = 0, bent = 0;
	for(int y = 0; y < GL_RENDER_WATER_HEIGHT; y++) {
		for(int x = 0; x < GL_RENDER_WATER_WIDTH; x++) {
			int worst = 0, moved = 0;
			for(int k = 0; k < 3; k++) {
				worst = std::max(worst,abs(pixelChannel(pictures[0],x,y,k) - pixelChannel(pictures[1],x,y,k)));
				moved = std::max(moved,abs(pixelChannel(pictures[0],x,y,k) - pixelChannel(still,x,y,k)));
			}
			off += (worst > 32);
			bent += (moved > 32);
		}
	}
	// the plain buffer bends the floor, and the multisampled one alike
	EXPECT_GT(bent,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 50);
	EXPECT_LT(off,GL_RENDER_WATER_WIDTH * GL_RENDER_WATER_HEIGHT / 100) << "of " << bent << " bent pixels";
}
