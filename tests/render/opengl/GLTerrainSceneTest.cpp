// The terrain scene drawn: the demo's system script with DEMO_SCENE_TERRAIN
// loads scenes/terrain with its own clock and seed and saves
// "screenshots/terrain.tga". The reference is made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLTerrainSceneTest'

#include "SceneShot.h"

namespace {

using namespace scene_shot;

class GLTerrainSceneTest : public SceneShotFixture {
	protected:
		void SetUp() override { setUpScene("terrain","DEMO_SCENE_TERRAIN"); }
};

} // namespace

/* The picture: background in the top corners, the terrain in the centre,
 * the whole against the reference; hiding the terrain or leaving out its
 * diffuse texture or its mask clip-map (a path of rock the heights alone
 * don't make) fails it.
 */
TEST_F(GLTerrainSceneTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),WIDTH);
	ASSERT_EQ(image.getHeight(),HEIGHT);
	Pixel left = pixel(image,2,2);
	Pixel right = pixel(image,WIDTH - 3,2);
	EXPECT_EQ(left.r,right.r);
	EXPECT_EQ(left.b,right.b);
	Pixel centre = pixel(image,WIDTH / 2,HEIGHT / 2);
	EXPECT_NE(centre.r * 1000 + centre.g,left.r * 1000 + left.g);
	expectReference(image);
	if(updating()) return;
	
	struct Case { const char *name, *from, *to; } cases[] = {
		{ "hidden terrain", "<surface name=\"terrain\" material=\"terrain_base\"/>", "<surface name=\"terrain\" material=\"terrain_base\" enabled=\"0\"/>" },
		{ "no diffuse texture", "<diffuse_texture>scenes/terrain/tiles.png</diffuse_texture>", "" },
		{ "no mask clip-map", "<mask_texture_clipmap>scenes/terrain/mask.clip</mask_texture_clipmap>", "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		expectChangeFails(c.from,c.to);
	}
}
