// GUI-on-mesh objects on the do-nothing back end: missing "mesh" and "gui",
// surfaces and bounds from the mesh, the mesh name, screen sizes clamped
// with an error, the pointer from texture coordinates, the GUI texture
// refreshed only after a draw and remade after a resize, and persistence.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "gui/Gui.h"
#include "objects/ObjectGuiMesh.h"
#include "players/Player.h"
#include "render/TextureRender.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// Runs a mesh object that carries a GUI through loading, picking, sizing, refreshing and saving.
// make() writes a mesh with two surfaces, builds the object from it and gives it to the caller to
// own, while log capture takes in the messages of construction. Tests that check messages capture
// the log around the call in question. The refresh test depends on its order of calls: render()
// marks the object as drawn, and a later update() with a player present refreshes the texture and
// clears the mark.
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
		// The cast is unchecked and relies on the factory making the class that the name asks for.
		ObjectGuiMesh *o = static_cast<ObjectGuiMesh*>(made.get());
		Xml xml("node");
		if(c.mesh) xml.addChild("mesh")->setData(mesh.c_str());
		if(c.gui) xml.addChild("gui")->setData(guiPath().c_str());
		// Starts at -1 so that the 0 expected below can only come from loadWorld().
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = o->loadWorld(&xml); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		// the mesh read before the missing GUI stays
		EXPECT_EQ(o->getNumSurfaces(),c.mesh ? 1 : 0);
		EXPECT_EQ(o->getGui(),nullptr);
		// Without a GUI the getter returns 0 and logs an error, so it may be called after a failed
		// load.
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
	// A segment straight down through (0.5, 0.25) supplies the texture coordinates that getMouse()
	// turns into pixels.
	ASSERT_EQ(o->getIntersection(vec3(0.5f,0.25f,1.0f),vec3(0.5f,0.25f,-1.0f),point,normal,texcoord,0),1);
	int x = 0, y = 0;
	o->getMouse(texcoord.x,texcoord.y,x,y);
	// Halfway across a screen 512 wide is pixel 256. The tolerance of 1 leaves room for rounding.
	EXPECT_NEAR(x,256,1);
	EXPECT_NEAR(y,128,1);
}

TEST_F(ObjectGuiMeshTest,ScreenSizesAreClamped) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	// Width and height are clamped separately to at least 1: 0 by 480 becomes 1 by 480, and only
	// the bad sizes log an error.
	struct Case { int w, h, ew, eh; bool error; } cases[] = {
		{ 640, 480, 640, 480, false },
		{ 0, 480, 1, 480, true },
		{ -5, -7, 1, 1, true },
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
	// This update has no player, so it must neither use up the draw nor create a texture.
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
	// The refresh has used up the draw, so another one needs a new render().
	EXPECT_EQ(o->isRendered(),0);
	// not drawn since: no refresh
	float time = o->getGui()->getTime();
	engine.frame++;
	o->update(0.1f);
	// The GUI's clock stands still too when the object wasn't drawn, even though the frame and the
	// update went on.
	EXPECT_EQ(o->getGui()->getTime(),time);
	// a new size makes a new target at the next refresh
	o->setScreenSize(256,128);
	// The new size needs a draw as well, because an update without one refreshes nothing.
	o->render(0,nullptr);
	engine.frame++;
	o->update(0.1f);
	EXPECT_EQ(o->getTextureRender()->getWidth(),256);
	EXPECT_EQ(o->getTextureRender()->getHeight(),128);
	EXPECT_GT(o->getGui()->getTime(),time);
	// control distance 0: no pointer
	EXPECT_EQ(o->getGui()->getMouseX(),ObjectGuiMesh::NO_MOUSE);
	// The player is a local variable, so the editor must let go of it before it is destroyed.
	engine.editor->setPlayer(nullptr);
}

TEST_F(ObjectGuiMeshTest,Persistence) {
	std::unique_ptr<ObjectGuiMesh> o(make());
	o->setScreenSize(300,200);
	o->setControlDistance(4.0f);
	Xml xml("node");
	// The values pass through a chain: XML into loaded, its state into restored, and from there
	// into a clone. A field lost at one step shows up in the checks after it.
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
	// Writing left the position at the end of the buffer, so reading has to start over from 0.
	buffer.seekSet(0);
	ObjectGuiMesh restored;
	test_common::logOf([&] { ret = restored.restoreState(buffer); });
	ASSERT_EQ(ret,1);
	EXPECT_EQ(restored.getScreenHeight(),200);
	std::unique_ptr<Node> copy;
	test_common::logOf([&] { copy.reset(restored.clone()); });
	// 300 was set on the first object only, so it has survived the XML, the saved state and the
	// clone.
	EXPECT_EQ(static_cast<ObjectGuiMesh*>(copy.get())->getScreenWidth(),300);
	// Keeps only the first 0, 8 or 30 bytes of the saved state. Each cut must make restoreState()
	// return 0 instead of accepting part of an object.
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
