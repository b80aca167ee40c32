// The sprites that show pictures drawn by the frame renderer, on Mesa with
// the engine's own material libraries: the material preview without a
// material is opaque mid grey, the node view without a node transparent
// black, a wide live view keeps its proportions, and a library material
// previews in its own colour, on the screen too.

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "gui/widgets/WidgetSpriteMaterial.h"
#include "gui/widgets/WidgetSpriteNode.h"
#include "gui/widgets/WidgetSpriteRender.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "render/RenderManager.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "world/editor/Editor.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace gl_test;

namespace {

std::string glWidgetPreviewSourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }

// red, green, blue, alpha of a pixel of an RGBA8 picture, top row first
struct Texel { int r, g, b, a; };
Texel texel(const Image &image,int x,int y) {
	const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 4;
	return Texel{ p[0], p[1], p[2], p[3] };
}

// a unit octahedron refined twice, pushed onto the sphere
void glWidgetPreviewMakeSphere(Mesh &mesh) {
	std::vector<Mesh::Vertex> vertex;
	const vec3 corners[6] = { vec3(1,0,0), vec3(-1,0,0), vec3(0,1,0), vec3(0,-1,0), vec3(0,0,1), vec3(0,0,-1) };
	const int faces[8][3] = { {0,2,4}, {2,1,4}, {1,3,4}, {3,0,4}, {2,0,5}, {1,2,5}, {3,1,5}, {0,3,5} };
	std::vector<vec3> triangles;
	for(const auto &f : faces) for(int k = 0; k < 3; k++) triangles.push_back(corners[f[k]]);
	for(int level = 0; level < 3; level++) {
		std::vector<vec3> finer;
		for(size_t i = 0; i < triangles.size(); i += 3) {
			vec3 a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
			vec3 ab = normalize((a + b) * 0.5f), bc = normalize((b + c) * 0.5f), ca = normalize((c + a) * 0.5f);
			for(const vec3 &v : { a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca }) finer.push_back(v);
		}
		triangles.swap(finer);
	}
	for(const vec3 &p : triangles) {
		Mesh::Vertex v;
		v.position = p;
		v.normal = p;
		vertex.push_back(v);
	}
	mesh.addTriangleSurface("sphere",vertex.data(),(int)vertex.size(),1);
}

class GLWidgetPreviewTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			engine.render->setAmbientColor(vec4(0.1f,0.1f,0.1f,1.0f));
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			gui.reset(new GLGui(glWidgetPreviewSourcePath("data/core/gui/").c_str()));
			gui->setSize(320,240);
			Mesh sphere;
			glWidgetPreviewMakeSphere(sphere);
			mesh_path = saveMesh(sphere,"sphere.mesh");
		}
		void TearDown() override {
			widgets.clear();
			gui.reset();
			GLSceneTest::TearDown();
		}
		template <class T> T *keep(T *w) {
			widgets.emplace_back(w);
			return w;
		}
		// a lit sphere in the world five units ahead
		ObjectMesh *sphere() {
			ObjectMesh *object = new ObjectMesh(mesh_path.c_str());
			nodes.emplace_back(object);
			object->setMaterial("mesh_grey",0);
			object->setWorldTransform(translate(0.0f,0.0f,-5.0f));
			LightWorld *sun = new LightWorld(vec4(1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setWorldTransform(rotateY(-30.0f));
			engine.world->getSpatial()->update();
			return object;
		}
		
		std::unique_ptr<GLGui> gui;
		std::vector<std::unique_ptr<Widget>> widgets;
		std::string mesh_path;
};

} // namespace

/* Without a material, with a primitive that names no mesh, the preview is
 * the opaque grey background, in the picture and on the screen.
 */
TEST_F(GLWidgetPreviewTest,MaterialSpriteWithoutMaterialIsOpaqueGrey) {
	WidgetSpriteMaterial *sprite = keep(new WidgetSpriteMaterial(gui.get(),64,64));
	sprite->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	sprite->setModelview(translate(0.0f,0.0f,-3.0f));
	struct Case { const char *name; Material *material; int primitive; };
	const Case cases[] = {
		{ "no material", nullptr, WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE },
		{ "no mesh", engine.material_manager->findMaterial("mesh_red"), 7 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		sprite->setMaterial(c.material);
		sprite->setPrimitive(c.primitive);
		Image image;
		sprite->renderImage(image);
		ASSERT_EQ(image.getWidth(),64);
		int wrong = 0;
		for(int y = 0; y < 64; y++) {
			for(int x = 0; x < 64; x++) {
				Texel t = texel(image,x,y);
				wrong += (t.r < 127 || t.r > 128 || t.g < 127 || t.g > 128 || t.b < 127 || t.b > 128 || t.a != 255);
			}
		}
		EXPECT_EQ(wrong,0);
	}
	
	// drawn by the GUI: the same grey on the screen
	sprite->setMaterial(nullptr);
	sprite->setWidth(64);
	sprite->setHeight(64);
	gui->addChild(sprite,GUI_ALIGN_LEFT);
	GLExt::setViewport(0,0,320,240);
	dlglClearColor(0.0f,0.0f,0.0f,1.0f);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	// as the engine does: the update pass draws the previews, then the GUI
	gui->update(0.05f);
	gui->enable(320,240);
	gui->render(-100,-100,0,0);
	gui->disable();
	Pixel p = readPixel(sprite->getPositionX() + 32,240 - 1 - (sprite->getPositionY() + 32));
	EXPECT_GE(p.r,127);
	EXPECT_LE(p.r,128);
	EXPECT_EQ(p.r,p.g);
	EXPECT_EQ(p.g,p.b);
	gui->removeChild(sprite);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* A material of the default library previews lit in its colour over the
 * grey, its light pass drawn by the library's omni-light shader.
 */
TEST_F(GLWidgetPreviewTest,MaterialPreviewOfALibraryMaterial) {
	// the root's shared textures, as the engine's frame makes them before
	// its update draws the previews: the light shines through the white cube
	engine.render->create_resources();
	RenderManagedPtr<Mesh> mesh = manager->createMesh(mesh_path.c_str());
	ASSERT_NE(mesh.get(),nullptr);
	GLExt::setViewport(0,0,320,240);
	std::string log = test_common::logOf([&]() {
		engine.render->renderMaterial(perspective(60.0f,1.0f,0.1f,100.0f),translate(0.0f,0.0f,-3.0f),engine.material_manager->findMaterial("mesh_red"),mesh.get());
	});
	EXPECT_EQ(log.find("rror"),std::string::npos) << log;
	Pixel center = readPixel(160,120);
	Pixel corner = readPixel(5,5);
	EXPECT_GT(center.r,center.g + 40);
	EXPECT_GT(center.r,center.b + 40);
	EXPECT_NEAR(corner.r,128,1);
	EXPECT_NEAR(corner.g,128,1);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* The root's shared box, sphere and dodecahedron draw under a library
 * material: red over the grey, the unit sphere a disc of its projected size,
 * the box (half-size 1) and the dodecahedron (corners at distance sqrt(3))
 * wider; they come back after a release.
 */
TEST_F(GLWidgetPreviewTest,MaterialSpritePrimitivesDraw) {
	engine.render->create_resources();
	ASSERT_NE(engine.render->getBoxMesh(),nullptr);
	ASSERT_NE(engine.render->getSphereMesh(),nullptr);
	ASSERT_NE(engine.render->getDodecahedronMesh(),nullptr);
	WidgetSpriteMaterial *sprite = keep(new WidgetSpriteMaterial(gui.get(),64,64));
	sprite->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	sprite->setModelview(translate(0.0f,0.0f,-4.0f));
	sprite->setMaterial(engine.material_manager->findMaterial("mesh_red"));
	int reds[3] = { 0, 0, 0 };
	for(int primitive = 0; primitive < 3; primitive++) {
		SCOPED_TRACE(primitive);
		sprite->setPrimitive(primitive);
		Image image;
		std::string log = test_common::logOf([&]() { sprite->renderImage(image); });
		EXPECT_EQ(log.find("rror"),std::string::npos) << log;
		ASSERT_EQ(image.getWidth(),64);
		for(int y = 0; y < 64; y++) {
			for(int x = 0; x < 64; x++) {
				Texel t = texel(image,x,y);
				reds[primitive] += (t.r > t.g + 40 && t.r > t.b + 40);
			}
		}
		Texel center = texel(image,32,32);
		EXPECT_GT(center.r,center.g + 40);
		Texel corner = texel(image,1,1);
		EXPECT_NEAR(corner.r,128,1);
		EXPECT_NEAR(corner.g,128,1);
	}
	// a unit sphere four units ahead in a 60 degree view of 64 pixels
	float radius = 32.0f * tanf(asinf(0.25f)) / tanf(30.0f * 3.14159265f / 180.0f);
	EXPECT_NEAR(reds[1],3.14159265f * radius * radius,0.1f * 3.14159265f * radius * radius);
	EXPECT_GT(reds[0],reds[1] * 3 / 2);
	EXPECT_GT(reds[2],reds[1] * 3 / 2);
	
	engine.render->delete_resources();
	EXPECT_EQ(engine.render->getSphereMesh(),nullptr);
	engine.render->create_resources();
	EXPECT_NE(engine.render->getSphereMesh(),nullptr);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* Without a node the view is cleared to transparent black; with one it
 * shows the node alone.
 */
TEST_F(GLWidgetPreviewTest,NodeSpriteWithoutNodeIsTransparentBlack) {
	WidgetSpriteNode *sprite = keep(new WidgetSpriteNode(gui.get(),64,64));
	sprite->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	sprite->setModelview(mat4_identity);
	Image image;
	sprite->renderImage(image);
	ASSERT_EQ(image.getWidth(),64);
	int wrong = 0;
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 64; x++) {
			Texel t = texel(image,x,y);
			wrong += (t.r || t.g || t.b || t.a);
		}
	}
	EXPECT_EQ(wrong,0);
	
	sprite->setNode(sphere());
	std::string log = test_common::logOf([&]() { sprite->renderImage(image); });
	EXPECT_EQ(log.find("rror"),std::string::npos) << log;
	Texel center = texel(image,32,32);
	EXPECT_GT(center.r + center.g + center.b,0);
	EXPECT_EQ(texel(image,1,1).a,0);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* A view twice as wide as high: the sphere stays round.
 */
TEST_F(GLWidgetPreviewTest,WideRenderSpriteIsNotStretched) {
	sphere();
	WidgetSpriteRender *sprite = keep(new WidgetSpriteRender(gui.get(),256,128));
	sprite->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	sprite->setModelview(mat4_identity);
	Image image;
	std::string log = test_common::logOf([&]() { sprite->renderImage(image); });
	EXPECT_EQ(log.find("rror"),std::string::npos) << log;
	ASSERT_EQ(image.getWidth(),256);
	ASSERT_EQ(image.getHeight(),128);
	// the sphere's extent along the middle row and the middle column
	int left = 256, right = -1, top = 128, bottom = -1;
	for(int x = 0; x < 256; x++) {
		Texel t = texel(image,x,64);
		if(t.r + t.g + t.b > 30) { left = std::min(left,x); right = std::max(right,x); }
	}
	for(int y = 0; y < 128; y++) {
		Texel t = texel(image,128,y);
		if(t.r + t.g + t.b > 30) { top = std::min(top,y); bottom = std::max(bottom,y); }
	}
	ASSERT_GT(right,left);
	ASSERT_GT(bottom,top);
	EXPECT_NEAR(right - left,bottom - top,2);
	// a unit sphere five units ahead in a 60 degree view: tan(asin(1 / 5)) /
	// tan(30) of the height
	EXPECT_NEAR(bottom - top,128 * 0.354,3);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* On the screen the views stand upright: a sphere above the view's centre
 * shows in the upper half of both the node view and the live view.
 */
TEST_F(GLWidgetPreviewTest,ViewsStandUprightOnTheScreen) {
	ObjectMesh *object = sphere();
	object->setWorldTransform(translate(0.0f,1.5f,-5.0f));
	engine.world->getSpatial()->update();
	WidgetSpriteNode *node = keep(new WidgetSpriteNode(gui.get(),96,96));
	node->setNode(object);
	WidgetSpriteRender *view = keep(new WidgetSpriteRender(gui.get(),96,96));
	for(WidgetSprite *s : { static_cast<WidgetSprite*>(node), static_cast<WidgetSprite*>(view) }) {
		s->setWidth(96);
		s->setHeight(96);
		gui->addChild(s,GUI_ALIGN_LEFT);
	}
	node->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	view->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	GLExt::setViewport(0,0,320,240);
	dlglClearColor(0.0f,0.0f,0.0f,1.0f);
	dlglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	gui->update(1.0f);
	gui->enable(320,240);
	gui->render(-100,-100,0,0);
	gui->disable();
	for(WidgetSprite *s : { static_cast<WidgetSprite*>(node), static_cast<WidgetSprite*>(view) }) {
		SCOPED_TRACE(s == node ? "node" : "view");
		// brightness of the upper and the lower half along the middle column
		int upper = 0, lower = 0;
		for(int y = 0; y < 96; y++) {
			Pixel p = readPixel(s->getPositionX() + 48,240 - 1 - (s->getPositionY() + y));
			(y < 48 ? upper : lower) += p.r + p.g + p.b;
		}
		EXPECT_GT(upper,0);
		EXPECT_EQ(lower,0);
	}
	gui->removeChild(node);
	gui->removeChild(view);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}
