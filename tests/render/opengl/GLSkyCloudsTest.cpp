// The sky's cloud slices through the whole frame renderer on Mesa, drawn as
// in the main view and as in a reflection. A reflection draws half the
// slices; the clouds must not come out thinner for it.

#include <math.h>
#include <stdlib.h>

#include "common/PassFlags.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/sky/Clouds.h"
#include "objects/sky/ObjectSky.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "world/spatial/WorldSpatial.h"

using namespace gl_test;

namespace {

enum {
	GL_SKY_CLOUDS_WIDTH = 160,
	GL_SKY_CLOUDS_HEIGHT = 120,
};

// a sky whose surfaces are drawn, when asked, as a reflection pass draws
// them: the frame resets the flag, so it is set around the sky's own draw
class ReflectedSky : public ObjectSky {
	public:
		int render(int pass,ObjectSurface *surface) override {
			RenderRenderer *renderer = engine.render->getRenderer();
			if(reflected) test_common::PassFlags::set(renderer,1,0);
			int ret = ObjectSky::render(pass,surface);
			test_common::PassFlags::set(renderer,0,0);
			return ret;
		}
		int reflected = 0;
};

class GLSkyCloudsTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat", "core/materials/sky.mat" });
			render->setBackgroundColor(vec4(0.1f,0.1f,0.1f,1.0f));
		}
		
		// the cloud slices alone over the background, grown from the sky
		// scene's density for three steps
		ReflectedSky *sky() {
			ReflectedSky *o = new ReflectedSky();
			nodes.emplace_back(o);
			for(int i = 0; i < 3; i++) o->setMaterial("sky_base",i);
			o->setEnabled(0,0);
			o->setEnabled(0,2);
			o->setWorldTransform(translate(0.0f,0.0f,1000.0f));
			o->setSize(vec3(8000.0f,8000.0f,1000.0f));
			o->setHumidity(1.0f);
			o->setTransition(1.0f);
			o->setExtinction(0.1f);
			o->setDensityVelocity(vec3(0.0f));
			// the shared simulation, made here, draws its tables from the seed
			ObjectSky::getClouds()->setSeed(1234);
			EXPECT_EQ(o->setDensityImageName("scenes/sky/density.png"),1);
			ObjectSky::getClouds()->setSeed(1234);
			for(int i = 0; i < 3 * 7; i++) {
				engine.frame++;
				o->update(0.04f);
			}
			EXPECT_GE(ObjectSky::getClouds()->getStep(),3);
			return o;
		}
		
		// the camera at the origin looking up into the layer, slanted
		Image frame() {
			engine.world->getSpatial()->update();
			mat4 modelview = lookAt(vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,1.0f),vec3(0.0f,0.0f,1.0f));
			return frameRGB(perspective(60.0f,(float)GL_SKY_CLOUDS_WIDTH / GL_SKY_CLOUDS_HEIGHT,1.0f,20000.0f),modelview,GL_SKY_CLOUDS_WIDTH,GL_SKY_CLOUDS_HEIGHT);
		}
		
		// how far the picture is from the background, summed over its pixels
		// and channels, and how many pixels the clouds cover
		static double lift(const Image &image,const Image &background,int *covered) {
			double sum = 0.0;
			*covered = 0;
			for(int y = 0; y < GL_SKY_CLOUDS_HEIGHT; y++) {
				for(int x = 0; x < GL_SKY_CLOUDS_WIDTH; x++) {
					int d = 0;
					for(int k = 0; k < 3; k++) d += pixelChannel(image,x,y,k) - pixelChannel(background,x,y,k);
					sum += d;
					if(d > 3 * 16) (*covered)++;
				}
			}
			return sum / (GL_SKY_CLOUDS_WIDTH * GL_SKY_CLOUDS_HEIGHT * 3);
		}
};

} // namespace

/* The clouds drawn with half the slices in a reflection stand over the
 * background as much as in the main view: each slice stands for two.
 */
TEST_F(GLSkyCloudsTest,ReflectedCloudsAreAsThickAsSeenDirectly) {
	Image background = frame();
	ReflectedSky *o = sky();
	Image direct = frame();
	o->reflected = 1;
	Image reflected = frame();
	o->reflected = 0;
	int direct_covered = 0, reflected_covered = 0;
	double direct_lift = lift(direct,background,&direct_covered);
	double reflected_lift = lift(reflected,background,&reflected_covered);
	// the clouds show: a good part of the picture, well over the background
	ASSERT_GT(direct_covered,GL_SKY_CLOUDS_WIDTH * GL_SKY_CLOUDS_HEIGHT / 10);
	ASSERT_GT(direct_lift,10.0);
	EXPECT_NEAR(reflected_lift,direct_lift,direct_lift * 0.1) << "reflected " << reflected_lift << " direct " << direct_lift;
	EXPECT_NEAR(reflected_covered,direct_covered,direct_covered / 10) << "reflected " << reflected_covered << " direct " << direct_covered;
	// the main view after the reflection is drawn as before
	Image again = frame();
	int again_covered = 0;
	EXPECT_NEAR(lift(again,background,&again_covered),direct_lift,1e-9);
}
