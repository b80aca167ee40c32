// The screen-sized pools on the real driver: frames of many sizes, each
// followed by the frame end the engine's swap makes, leave only what the
// size drawn last takes, and that size draws as it did before the others.

#include <string>

#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"
#include "objects/ObjectMesh.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "world/lights/LightOmni.h"
#include "world/spatial/WorldSpatial.h"

using namespace gl_test;

namespace {

class GLRenderPoolsTest : public GLSceneTest {
	protected:
		// a lit box seen from above it, one frame of this size and its end
		Image poolsFrame(int width,int height) {
			Image image = frameRGB(perspective(60.0f,1.0f,0.1f,100.0f),lookAt(vec3(0.0f,4.0f,4.0f),vec3(0.0f),vec3(0.0f,1.0f,0.0f)),width,height);
			render->endFrame();
			return image;
		}
		// bytes and buffers of the screen-sized pools, the first 17
		long long poolsBytes(int &buffers) const {
			long long bytes = 0;
			buffers = 0;
			for(int i = 0; i < 17; i++) {
				bytes += render->getPoolMemory(i);
				buffers += render->getPoolSize(i);
			}
			return bytes;
		}
};

} // namespace

TEST_F(GLRenderPoolsTest,ScreenPoolsKeepOnlyTheSizeStillDrawn) {
	loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
	Mesh mesh;
	MeshCreateBoxSurface(&mesh,vec3(2.0f));
	ObjectMesh *box = new ObjectMesh(saveMesh(mesh,"box.mesh").c_str());
	nodes.emplace_back(box);
	box->setMaterial("mesh_base",0);
	addLight("omni",vec3(1.0f,3.0f,2.0f),10.0f,1,0);
	render->setAmbientColor(vec4(0.1f,0.1f,0.1f,1.0f));

	Image first = poolsFrame(96,64);
	int buffers = 0;
	long long one = poolsBytes(buffers);
	EXPECT_GT(buffers,0);
	for(int i = 1; i <= 30; i++) poolsFrame(96 + 4 * i,64 + 3 * i);
	int many = 0;
	EXPECT_GT(poolsBytes(many),one * 10);
	// the sizes of the others go once 64 frames did not ask for them
	Image last;
	for(int i = 0; i < 65; i++) last = poolsFrame(96,64);
	int kept = 0;
	EXPECT_EQ(poolsBytes(kept),one);
	EXPECT_EQ(kept,buffers);
	EXPECT_EQ(compare(last,first).share,0.0);
}
