// GUI-on-mesh objects on the do-nothing back end: missing "mesh" and "gui",
// surfaces and bounds from the mesh, the mesh name, screen sizes clamped
// with an error, the pointer from texture coordinates, the pick ray through
// the camera player's lens, the GUI texture refreshed only after a draw and
// remade after a resize, a lost context, and persistence.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "players/Player.h"
#include "render/TextureRender.h"
#include "render/null/NULLAppWindow.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/GuiLossManager.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

class ObjectGuiMeshTest : public ObjectMeshFixture {
	protected:
		std::string guiPath() const { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/"; }
		ObjectGuiMesh *make() {
			std::string mesh = writeMesh("screen.mesh",{ "left", "right" });
			ObjectGuiMesh *o = nullptr;
			test_common::logOf([&] { o = new ObjectGuiMesh(mesh.c_str(),guiPath().c_str()); });
			return o;
		}
};

TEST_F(ObjectGuiMeshTest,MissingElements) {
	std::string mesh = writeMesh("screen.mesh",{ "only" });
	struct Case { bool mesh, gui; const char *message; } cases[] = {
		{ false, true, "ObjectGuiMesh::loadWorld(): can't find mesh node\n" },
		{ true, false, "ObjectGuiMesh::loadWorld(): can't find gui node\n" },
	};
	for(const Case &c : cases) {
		std::unique_ptr<Node> made(Node::createNode("ObjectGuiMesh"));
		ASSERT_NE(made,nullptr);
		ObjectGuiMesh *o = static_cast<ObjectGuiMesh*>(made.get());
		Xml xml("node");
		if(c.mesh) xml.addChild("mesh")->setData(mesh.c_str());
		if(c.gui) xml.addChild("gui")->setData(guiPath().c_str());
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = o->loadWorld(&xml); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		// the mesh read before the missing GUI stays
		EXPECT_EQ(o->getNumSurfaces(),c.mesh ? 1 : 0);
		EXPECT_EQ(o->getGui(),nullptr);
		log = test_common::logOf([&] { EXPECT_EQ(o->getScreenWidth(),0); });
		EXPECT_NE(log.find("ObjectGuiMesh::getScreenWidth(): the object has no GUI\n"),std::string::npos) << log;
	}
}

TEST_F(ObjectGuiMeshTest,MeshForwardingAndNames) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	ASSERT_NE(o->getMesh(),nullptr);
	EXPECT_EQ(o->getNumSurfaces(),2);
	EXPECT_EQ(o->findSurface("right"),1);
	EXPECT_STREQ(o->getSurfaceName(0),"left");
	EXPECT_EQ(o->getNumTriangles(1),2);
	EXPECT_FLOAT_EQ(o->getBoundBox().getMax().x,2.0f);
	// the mesh name, as the script API promises
	EXPECT_EQ(std::string(o->getMeshName()),path("screen.mesh"));
	EXPECT_EQ(std::string(o->getGuiName()),guiPath());
	EXPECT_EQ(o->getScreenWidth(),512);
	vec3 point, normal;
	vec4 texcoord;
	ASSERT_EQ(o->getIntersection(vec3(0.5f,0.25f,1.0f),vec3(0.5f,0.25f,-1.0f),point,normal,texcoord,0),1);
	int x = 0, y = 0;
	o->getMouse(texcoord.x,texcoord.y,x,y);
	EXPECT_NEAR(x,256,1);
	EXPECT_NEAR(y,128,1);
}

TEST_F(ObjectGuiMeshTest,ScreenSizesAreClamped) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	render->max_texture = 4096;
	struct Case { int w, h, ew, eh; bool error; } cases[] = {
		{ 640, 480, 640, 480, false },
		{ 4096, 4096, 4096, 4096, false },
		{ 0, 480, 1, 480, true },
		{ -5, -7, 1, 1, true },
		{ 100000, 300, 4096, 300, true },
		{ 300, 4097, 300, 4096, true },
	};
	for(const Case &c : cases) {
		std::string log = test_common::logOf([&] { o->setScreenSize(c.w,c.h); });
		EXPECT_EQ(o->getScreenWidth(),c.ew) << c.w;
		EXPECT_EQ(o->getScreenHeight(),c.eh) << c.h;
		EXPECT_EQ(log.find("ObjectGuiMesh::setScreenSize(): bad screen size") != std::string::npos,c.error) << log;
	}
}

TEST_F(ObjectGuiMeshTest,TheTextureFollowsDraws) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	o->setWorldTransform(mat4_identity);
	// no player: only the node update, the draw stays pending
	EXPECT_EQ(o->render(0,nullptr),1);
	EXPECT_EQ(o->isRendered(),1);
	o->update(0.1f);
	EXPECT_EQ(o->isRendered(),1);
	EXPECT_EQ(o->getTextureRender(),nullptr);
	Player player;
	player.setWorldTransform(translate(0.0f,0.0f,5.0f));
	engine.editor->setPlayer(&player);
	engine.frame++;
	o->update(0.1f);
	ASSERT_NE(o->getTextureRender(),nullptr);
	EXPECT_EQ(o->getTextureRender()->getWidth(),512);
	EXPECT_EQ(o->isRendered(),0);
	// not drawn since: no refresh
	float time = o->getGui()->getTime();
	engine.frame++;
	o->update(0.1f);
	EXPECT_EQ(o->getGui()->getTime(),time);
	// a new size makes a new target at the next refresh
	o->setScreenSize(256,128);
	o->render(0,nullptr);
	engine.frame++;
	o->update(0.1f);
	EXPECT_EQ(o->getTextureRender()->getWidth(),256);
	EXPECT_EQ(o->getTextureRender()->getHeight(),128);
	EXPECT_GT(o->getGui()->getTime(),time);
	// control distance 0: no pointer
	EXPECT_EQ(o->getGui()->getMouseX(),ObjectGuiMesh::NO_MOUSE);
	engine.editor->setPlayer(nullptr);
}

// the view the registry hands out for this player as the camera
static EngineCamera objectGuiMesh_camera(const Player &player) {
	return { &player.getProjection(), &player.getModelview(), &player.getIModelview(), &player.getOffset(), player.getMaterials() };
}

TEST_F(ObjectGuiMeshTest,PickRayThroughThePlayersLens) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	o->setControlDistance(6.0f);
	Player player;
	player.setFov(90.0f);
	player.setWorldTransform(translate(0.0f,0.0f,5.0f));
	// the frame renderer looks through another lens, which the ray ignores
	render->getRenderer()->setProjection(perspective(30.0f,1.0f,0.1f,100.0f));
	EngineCamera camera = objectGuiMesh_camera(player);
	vec3 p0, p1;
	EXPECT_EQ(o->getPickRay(&camera,p0,p1),0) << "no window";
	NULLAppWindow app;
	test_common::logOf([&] { app.setVideoMode(800,400,0,0); });
	engine.app = &app;
	EXPECT_EQ(o->getPickRay(nullptr,p0,p1),0);
	// the window is twice as wide as high: its width spans twice the angle
	struct Case { int x, y; vec3 direction; } cases[] = {
		{ 400, 200, vec3(0.0f,0.0f,-1.0f) },
		{ 600, 100, vec3(1.0f,0.5f,-1.0f) },
		{ 0, 400, vec3(-2.0f,-1.0f,-1.0f) },
	};
	for(const Case &c : cases) {
		app.setMouse(c.x,c.y);
		ASSERT_EQ(o->getPickRay(&camera,p0,p1),1) << c.x << " " << c.y;
		vec3 end = vec3(0.0f,0.0f,5.0f) + normalize(c.direction) * 6.0f;
		EXPECT_NEAR((p0 - vec3(0.0f,0.0f,5.0f)).length(),0.0f,1e-5f);
		EXPECT_NEAR((p1 - end).length(),0.0f,1e-4f) << c.x << " " << c.y << ": " << p1.x << " " << p1.y << " " << p1.z;
	}
	engine.app = nullptr;
}

TEST_F(ObjectGuiMeshTest,ALostContextReleasesTheGuiAndTheTarget) {
	useLossManager(manager);
	std::unique_ptr<ObjectGuiMesh> o(make());
	o->setWorldTransform(mat4_identity);
	Player player;
	player.setWorldTransform(translate(0.0f,0.0f,5.0f));
	engine.editor->setPlayer(&player);
	auto frame = [&] {
		o->render(0,nullptr);
		engine.frame++;
		o->update(0.1f);
	};
	frame();
	TextureRender *target = o->getTextureRender();
	ASSERT_NE(target,nullptr);
	manager->destroy();
	// the GUI's own objects only: the shared fonts and skins are the engine's
	EXPECT_EQ(lossCounts().gui,std::vector<int>({ 0 }));
	EXPECT_EQ(lossCounts().targets,1);
	// the next refresh draws into the same target, made again on the device
	float time = o->getGui()->getTime();
	frame();
	EXPECT_EQ(o->getTextureRender(),target);
	EXPECT_NE(target->getColorTexture(0),nullptr);
	EXPECT_GT(o->getGui()->getTime(),time);
	// a new GUI and a new target replace the registered ones
	Xml xml("node");
	ASSERT_EQ(o->saveWorld(&xml),1);
	xml.getChild("screen_width")->setIntData(256);
	int ret = 0;
	test_common::logOf([&] { ret = o->loadWorld(&xml); });
	ASSERT_EQ(ret,1);
	frame();
	EXPECT_EQ(o->getTextureRender()->getWidth(),256);
	manager->destroy();
	EXPECT_EQ(lossCounts().gui,std::vector<int>({ 0, 0 }));
	EXPECT_EQ(lossCounts().targets,2);
	// a deleted object leaves nothing behind in the registry
	engine.editor->setPlayer(nullptr);
	o.reset();
	manager->destroy();
	EXPECT_EQ(lossCounts().gui.size(),2u);
	EXPECT_EQ(lossCounts().targets,2);
}

TEST_F(ObjectGuiMeshTest,Persistence) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	o->setScreenSize(300,200);
	o->setControlDistance(4.0f);
	Xml xml("node");
	ASSERT_EQ(o->saveWorld(&xml),1);
	ObjectGuiMesh loaded;
	int ret = 0;
	test_common::logOf([&] { ret = loaded.loadWorld(&xml); });
	ASSERT_EQ(ret,1);
	EXPECT_EQ(loaded.getScreenWidth(),300);
	EXPECT_EQ(loaded.getControlDistance(),4.0f);
	EXPECT_EQ(loaded.getNumSurfaces(),2);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectGuiMesh restored;
	test_common::logOf([&] { ret = restored.restoreState(buffer); });
	ASSERT_EQ(ret,1);
	EXPECT_EQ(restored.getScreenHeight(),200);
	std::unique_ptr<Node> copy;
	test_common::logOf([&] { copy.reset(restored.clone()); });
	EXPECT_EQ(static_cast<ObjectGuiMesh*>(copy.get())->getScreenWidth(),300);
	for(int size : { 0, 8, 30 }) {
		Buffer cut;
		cut.write(buffer.getData(),1,size);
		cut.seekSet(0);
		ObjectGuiMesh target;
		test_common::logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0) << size;
	}
}

} // namespace
