// The engine's composite material on the real driver, drawn straight from
// textures the test makes: how far the refraction buffer bends the picture.

#include <stdlib.h>

#include <string>

#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "render/opengl/GLSceneFixture.h"

using namespace gl_test;

namespace {

class GLRenderCompositeTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat" });
			render->create_resources();
		}
		
		// a texture of the image, point sampled and clamped
		Texture *texture(Image &image) {
			Texture *t = engine.render_manager->createTexture(image,0x870);
			textures.emplace_back(t);
			return t;
		}
		// width x height of one colour
		Texture *flat(int width,int height,int r,int g,int b,int a) {
			Image image;
			EXPECT_EQ(image.create2D(width,height,IMAGE_FORMAT_RGBA8,1,1),1);
			for(int y = 0; y < height; y++) {
				for(int x = 0; x < width; x++) image.set2D(x,y,r,g,b,a);
			}
			return texture(image);
		}
		// black with a white column at x and a white row at y
		Texture *cross(int width,int height,int x,int y) {
			Image image;
			EXPECT_EQ(image.create2D(width,height,IMAGE_FORMAT_RGBA8,1,1),1);
			for(int j = 0; j < height; j++) {
				for(int i = 0; i < width; i++) {
					int on = (i == x || j == y) ? 255 : 0;
					image.set2D(i,j,on,on,on,255);
				}
			}
			return texture(image);
		}
		
		// the composite of screen (and refraction, when given) in RGB8
		Image composite(Texture *screen,Texture *refraction) {
			int width = screen->getWidth();
			int height = screen->getHeight();
			TextureRender *target = engine.render_manager->createTextureRender2D(width,height,TEXTURE_RENDER_COLOR | TEXTURE_RENDER_COLOR_RGBA8);
			RenderRenderer *renderer = render->getRenderer();
			Image image;
			std::string log = test_common::logOf([&]() {
				renderer->saveState();
				target->enable();
				render->getState()->clearStates();
				renderer->getPostProcess()->renderComposite(screen,screen,nullptr,refraction,nullptr,nullptr,nullptr,nullptr);
				target->flush();
				target->disable();
				renderer->restoreState();
				target->getColorTexture(0)->getImage(image);
			});
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
			delete target;
			if(image.getFormat() != IMAGE_FORMAT_RGB8) image.convertToFormat(IMAGE_FORMAT_RGB8);
			return image;
		}
		
		std::vector<std::unique_ptr<Texture>> textures;
};

// where the white column crosses row y, and the white row column x; -1 when not there
int compositeColumn(const Image &image,int y) {
	for(int x = 0; x < image.getWidth(); x++) {
		if(pixelChannel(image,x,y,0) > 128) return x;
	}
	return -1;
}

int compositeRow(const Image &image,int x) {
	for(int y = 0; y < image.getHeight(); y++) {
		if(pixelChannel(image,x,y,0) > 128) return y;
	}
	return -1;
}

} // namespace

/* A buffer that bends every pixel by the same view-space offset across and
 * up moves the picture the same number of pixels both ways, and that many
 * in proportion to the height whatever the width: the view's height is what
 * its scale follows. The offset used to be added in texture units, so the
 * bend across grew with the window's width (1.59 times as far at 2400 x 400
 * as at 16:9 in the demo's pond).
 */
TEST_F(GLRenderCompositeTest,RefractionBendsAlikeAtEveryAspect) {
	struct Case { int width, height; };
	const Case cases[] = { { 100, 100 }, { 160, 90 }, { 400, 100 }, { 800, 40 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		// the column and the row away from the edges, where the bend reaches them
		Texture *screen = cross(c.width,c.height,c.width / 2,c.height / 2);
		Image straight = composite(screen,nullptr);
		// offsets of one half both ways: the largest the buffer holds
		Image bent = composite(screen,flat(c.width,c.height,255,255,0,255));
		ASSERT_EQ(bent.getWidth(),c.width);
		int x0 = compositeColumn(straight,c.height / 4), x1 = compositeColumn(bent,c.height / 4);
		int y0 = compositeRow(straight,c.width / 4), y1 = compositeRow(bent,c.width / 4);
		ASSERT_GE(x0,0);
		ASSERT_GE(x1,0);
		ASSERT_GE(y0,0);
		ASSERT_GE(y1,0);
		int across = abs(x1 - x0), up = abs(y1 - y0);
		EXPECT_GT(up,0);
		EXPECT_NEAR(across,up,1) << "across " << x0 << " -> " << x1 << ", up " << y0 << " -> " << y1;
		EXPECT_NEAR(up,c.height / 20,1);
	}
}
