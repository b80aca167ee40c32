// Impostors on Mesa: an object past the impostor distance is drawn as its
// picture from the atlas, in the window sizes people use, covering about
// the pixels the object itself covers.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineExpression.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectMesh.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "script/Interpreter.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

using namespace gl_test;

namespace {

// one window size a test: the test's window is resized once
class GLRenderImpostorTest : public GLSceneTest, public testing::WithParamInterface<std::pair<int,int>> {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			// the mesh materials' reflection mask is an expression
			interpreter = Interpreter::get();
			engine.expression = new EngineExpression();
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			render->setAmbientColor(vec4(0.5f,0.5f,0.5f,1.0f));
		}
		void TearDown() override {
			if(active) {
				nodes.clear();
				engine.world->clear();
				delete engine.material_manager;
				engine.material_manager = nullptr;
				delete engine.expression;
				engine.expression = nullptr;
				Interpreter::set(interpreter);
				render->setImpostorDistance(1e8f);
			}
			GLSceneTest::TearDown();
		}
		// the frame at the window's size, started as the engine starts its
		// frames (the atlases are made there)
		Image shot(int width,int height) {
			render->beginFrame();
			return frameRGB(perspective(40.0f,1.0f,0.1f,100.0f),mat4_identity,width,height);
		}
		// the pixels not black
		static std::vector<char> covered(const Image &image) {
			std::vector<char> ret(image.getWidth() * image.getHeight());
			for(int y = 0; y < image.getHeight(); y++) {
				for(int x = 0; x < image.getWidth(); x++) {
					int sum = pixelChannel(image,x,y,0) + pixelChannel(image,x,y,1) + pixelChannel(image,x,y,2);
					ret[y * image.getWidth() + x] = (sum > 12);
				}
			}
			return ret;
		}
		Interpreter *interpreter = nullptr;
};

} // namespace

/* A grey plate twenty units down -z, the impostor distance at ten: in a
 * window of each size the renderer makes its atlases, gives the plate a
 * tile and draws the picture where the plate itself is drawn, in its
 * colours.
 */
TEST_P(GLRenderImpostorTest,FarObjectIsDrawnAsItsPicture) {
	int width = GetParam().first, height = GetParam().second;
	ObjectMesh *plate = addPlate("mesh_grey",vec3(0.0f,0.0f,-20.0f),6.0f);
	plate->setImpostor(1);
	engine.world->getSpatial()->update();
	ASSERT_EQ(window->setVideoMode(width,height,0,0),1);
	render->setImpostorDistance(1e8f);
	Image object_image = shot(width,height);
	std::vector<char> object = covered(object_image);
	render->setImpostorDistance(10.0f);
	// the first frame draws the picture into its tile, the next shows it
	shot(width,height);
	Image picture_image = shot(width,height);
	std::vector<char> picture = covered(picture_image);
	ObjectImpostor *impostor = plate->getObjectImpostor();
	ASSERT_NE(impostor,nullptr);
	ASSERT_NE(impostor->getTexture(),-1) << "no atlas tile";
	// drawn as the card (in the deferred and the ambient pass), not as itself
	EXPECT_GE(render->getNumImpostors(),1);
	// the atlases' tiles are an eighth of the window height
	EXPECT_EQ(render->getImpostorTextureSize(0),height / 8);
	// covered about alike, in about the object's colours
	int a = 0, b = 0, both = 0, alike = 0;
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++) {
			int i = y * width + x;
			a += object[i];
			b += picture[i];
			if(object[i] == 0 || picture[i] == 0) continue;
			both++;
			int off = 0;
			for(int k = 0; k < 3; k++) off = std::max(off,abs(pixelChannel(object_image,x,y,k) - pixelChannel(picture_image,x,y,k)));
			alike += (off <= 8);
		}
	}
	std::string counts = std::to_string(a) + " pixels of the object, " + std::to_string(b) + " of its picture, " + std::to_string(both) + " in both, " +
		std::to_string(alike) + " of them alike";
	EXPECT_GT(a,100) << counts;
	EXPECT_GE(both,a * 9 / 10) << counts;
	EXPECT_LE(b,a + a / 5) << counts;
	EXPECT_GE(alike,both * 9 / 10) << counts;
}

INSTANTIATE_TEST_SUITE_P(WindowSizes,GLRenderImpostorTest,testing::Values(std::make_pair(1280,720),std::make_pair(320,240),std::make_pair(1024,768),std::make_pair(1920,1080)),
	[](const testing::TestParamInfo<std::pair<int,int>> &info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });
