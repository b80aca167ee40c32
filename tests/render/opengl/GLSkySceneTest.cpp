// The sky scene drawn: the demo's system script with DEMO_SCENE_SKY loads
// scenes/sky with its own clock and seed, lets the clouds grow for three
// steps and saves "screenshots/sky.tga". The reference is made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLSkySceneTest'

#include "SceneShot.h"

namespace {

using namespace scene_shot;

class GLSkySceneTest : public SceneShotFixture {
	protected:
		void SetUp() override { setUpScene("sky","DEMO_SCENE_SKY"); }
};

} // namespace

/* The picture: sky in the top corners, the floor under the horizon, the
 * whole against the reference; without the clouds surface it fails it.
 */
TEST_F(GLSkySceneTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),WIDTH);
	ASSERT_EQ(image.getHeight(),HEIGHT);
	Pixel left = pixel(image,4,4);
	Pixel right = pixel(image,WIDTH - 5,4);
	EXPECT_GT(left.b,left.r);
	EXPECT_GT(right.b,right.r);
	Pixel floor = pixel(image,WIDTH / 2,HEIGHT - 10);
	EXPECT_LT(abs(floor.r - floor.b),40);
	expectReference(image);
	if(updating()) return;
	
	expectChangeFails("<surface name=\"clouds\" material=\"sky_base\"/>","<surface name=\"clouds\" material=\"sky_base\" enabled=\"0\"/>");
}

/* A driver with dual-source blending but a shading language below its
 * shader's (GL 3.2, GLSL 1.50): the sun scatters in two passes and the
 * picture is the reference. The one-pass shader used to fail to compile and
 * leave the lower half of the sky white.
 */
TEST_F(GLSkySceneTest,ScatteringBelowTheDualSourceShadingLanguage) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	if(updating()) GTEST_SKIP() << "the reference is being made";
	environment.push_back({ "MESA_GL_VERSION_OVERRIDE", "3.2" });
	environment.push_back({ "MESA_GLSL_VERSION_OVERRIDE", "150" });
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),WIDTH);
	EXPECT_NE(log().find("Shading language:      1.50"),std::string::npos) << log();
	expectReference(image);
}
