// Blended surfaces that write no depth (smoke, billboards, fog and glow
// volumes) in front of the sky, through the whole frame renderer on Mesa
// with the engine's own materials. The sky's dome is drawn after the
// scattering, with the surfaces of that kind; a surface drawn before it was
// painted over wherever only sky lay behind it (the demo's smoke plume ended
// in a flat edge along the hills' outline).

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "image/Image.h"
#include "math/Transform.h"
#include "objects/sky/ObjectSky.h"
#include "objects/volumes/ObjectBillboard.h"
#include "objects/volumes/ObjectVolumeBox.h"
#include "objects/volumes/ObjectVolumeOmni.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "terrain/ObjectParticles.h"
#include "world/spatial/WorldSpatial.h"

using namespace gl_test;

namespace {

enum {
	GL_TRANSPARENT_OVER_SKY_WIDTH = 160,
	GL_TRANSPARENT_OVER_SKY_HEIGHT = 120,
};

class GLTransparentOverSkyTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat", "core/materials/sky.mat",
				"core/materials/particles.mat", "core/materials/billboard.mat", "core/materials/volume.mat" });
			render->setBackgroundColor(vec4(0.1f,0.1f,0.1f,1.0f));
		}
		
		// the dome alone: the clouds would make the sky's own picture move
		ObjectSky *sky() {
			ObjectSky *o = new ObjectSky();
			nodes.emplace_back(o);
			o->setMaterial("sky_base",0);
			o->setMaterial("sky_base",1);
			o->setMaterial("sky_base",2);
			o->setEnabled(0,1);
			o->setEnabled(0,2);
			o->update(0.04f);
			return o;
		}
		
		// the camera at the origin looking along y, a little up: nothing but
		// sky or background behind what stands 6 units ahead
		Image frame() {
			engine.world->getSpatial()->update();
			mat4 modelview = lookAt(vec3(0.0f,0.0f,0.0f),vec3(0.0f,6.0f,1.0f),vec3(0.0f,0.0f,1.0f));
			return frameRGB(perspective(60.0f,(float)GL_TRANSPARENT_OVER_SKY_WIDTH / GL_TRANSPARENT_OVER_SKY_HEIGHT,0.1f,1000.0f),modelview,GL_TRANSPARENT_OVER_SKY_WIDTH,GL_TRANSPARENT_OVER_SKY_HEIGHT);
		}
		
		// a picture without and with the object; how many pixels it changed
		int changedBy(const std::function<Object*()> &make) {
			Image without = frame();
			Object *o = make();
			Image with = frame();
			int changed = 0;
			for(int y = 0; y < GL_TRANSPARENT_OVER_SKY_HEIGHT; y++) {
				for(int x = 0; x < GL_TRANSPARENT_OVER_SKY_WIDTH; x++) {
					for(int k = 0; k < 3; k++) {
						if(abs(pixelChannel(with,x,y,k) - pixelChannel(without,x,y,k)) > 2) {
							changed++;
							break;
						}
					}
				}
			}
			o->setEnabled(0,0);
			return changed;
		}
		
	public:
		Object *keep(Object *o,const vec3 &at) {
			nodes.emplace_back(o);
			o->setWorldTransform(translate(at));
			return o;
		}
};

struct GLTransparentOverSkyCase {
	const char *name;
	std::function<Object*(GLTransparentOverSkyTest*)> make;
};

// each 6 units ahead of the camera, where the view looks a little up
const GLTransparentOverSkyCase glTransparentOverSkyCases[] = {
	{ "smoke", [](GLTransparentOverSkyTest *t) -> Object* {
		ObjectParticles *o = new ObjectParticles();
		t->keep(o,vec3(0.0f,6.0f,0.5f));
		o->getParticles()->setSeed(146);
		o->setParticlesType(Particles::TYPE_BILLBOARD);
		o->setEmitterType(Particles::EMITTER_SPHERE);
		o->setWarming(0);
		o->setMaterial("particles_base",0);
		o->setEmitterSize(vec3(0.3f,0.0f,0.0f));
		o->setEmitterDirection(vec3(0.0f,0.0f,1.0f));
		o->setEmitterSpread(vec3(0.2f,0.2f,0.0f));
		o->setSpawnRate(30.0f);
		o->setLife(2.0f,0.3f);
		o->setVelocity(1.0f,0.2f);
		o->setRadius(0.4f,0.1f);
		o->setGrowth(0.3f,0.1f);
		o->setEmitterEnabled(1);
		for(int i = 0; i < 50; i++) o->getParticles()->update(vec3(0.0f,0.0f,0.0f),0.04f);
		return o;
	} },
	{ "billboard", [](GLTransparentOverSkyTest *t) -> Object* {
		ObjectBillboard *o = new ObjectBillboard(1.5f,1.5f);
		o->setMaterial("billboard_base",0);
		return t->keep(o,vec3(0.0f,6.0f,1.0f));
	} },
	{ "fog box", [](GLTransparentOverSkyTest *t) -> Object* {
		ObjectVolumeBox *o = new ObjectVolumeBox(vec3(2.0f,2.0f,2.0f));
		o->setMaterial("volume_box_base",0);
		return t->keep(o,vec3(0.0f,6.0f,1.0f));
	} },
	{ "glow", [](GLTransparentOverSkyTest *t) -> Object* {
		// the rectangle faces the camera
		ObjectVolumeOmni *o = new ObjectVolumeOmni(1.5f,0.5f,0.6f);
		o->setMaterial("volume_omni_base",0);
		t->keep(o,vec3(0.0f,6.0f,1.0f));
		o->setWorldTransform(translate(0.0f,6.0f,1.0f) * rotateX(90.0f));
		return o;
	} },
};

} // namespace

/* Each kind shows over the sky on as many pixels as over the plain
 * background: whole, not cut where the sky is behind it.
 */
TEST_F(GLTransparentOverSkyTest,BlendedSurfacesShowWholeOverTheSky) {
	for(const GLTransparentOverSkyCase &c : glTransparentOverSkyCases) {
		SCOPED_TRACE(c.name);
		int background = changedBy([&]() { return c.make(this); });
		EXPECT_GT(background,GL_TRANSPARENT_OVER_SKY_WIDTH * GL_TRANSPARENT_OVER_SKY_HEIGHT / 100);
		ObjectSky *o = sky();
		int over_sky = changedBy([&]() { return c.make(this); });
		EXPECT_GT(over_sky,background * 8 / 10) << "of " << background << " over the background";
		o->setEnabled(0,0);
	}
}
