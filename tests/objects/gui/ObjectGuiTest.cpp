// GUI objects on the do-nothing back end: the missing "gui" element and
// calls without a Gui, bounds, the rectangle's intersection and the pointer
// it gives, the passes the GUI draws in, the black quad behind it at every
// call, the deferred pass that ignores mask requests, no pointer beyond the
// control distance, a lost context, and persistence.

#include <memory>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetLabel.h"
#include "objects/gui/ObjectGui.h"
#include "render/RenderState.h"
#include "render/null/NULLTexture.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/GuiLossManager.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// the quads the manager's textures draw
std::vector<vec4> &textureQuads() {
	// A function-local static, made on first use and shared by all QuadTexture objects. It keeps
	// its contents between draws, so a test clears it before the call it wants to look at.
	static std::vector<vec4> quads;
	return quads;
}

// Stores the corners of each 2D quad as (x0,y0,x1,y1) in place of drawing, so a test can count the
// quads and compare their extents.
class QuadTexture : public NULLTexture {
	public:
		void render2D(float x0,float y0,float x1,float y1) override { textureQuads().push_back(vec4(x0,y0,x1,y1)); }
};

class QuadManager : public TestManager {
	protected:
		Texture *create_texture() const override { return new QuadTexture(); }
};

class ObjectGuiTest : public ObjectMeshFixture {
	protected:
		std::string guiPath() const { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/"; }
		ObjectGui *make(float w = 2.0f,float h = 1.0f) {
			ObjectGui *o = nullptr;
			// The constructor runs inside logOf() so that its log output is captured. The new
			// object is handed out as a raw pointer, and the caller has to own it.
			test_common::logOf([&] { o = new ObjectGui(w,h,guiPath().c_str()); });
			return o;
		}
};

TEST_F(ObjectGuiTest,WithoutAGui) {
	std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_GUI));
	ASSERT_NE(made,nullptr);
	ObjectGui *o = static_cast<ObjectGui*>(made.get());
	EXPECT_EQ(o->getGui(),nullptr);
	Xml xml("node");
	// A width is given but no "gui" child. The load returns 0 and the width still reads 1
	// afterwards, so a failed load must not apply the sizes it was given.
	xml.addChild("physical_width")->setFloatData(3.0f);
	int ret = -1;
	std::string log = test_common::logOf([&] { ret = o->loadWorld(&xml); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("ObjectGui::loadWorld(): can't find gui node\n"),std::string::npos) << log;
	EXPECT_EQ(o->getPhysicalWidth(),1.0f);
	// calls that need the Gui report and answer 0
	log = test_common::logOf([&] { EXPECT_EQ(o->getScreenWidth(),0); o->setScreenSize(10,10); });
	EXPECT_NE(log.find("ObjectGui::getScreenWidth(): the object has no GUI\n"),std::string::npos) << log;
	EXPECT_NE(log.find("ObjectGui::setScreenSize(): the object has no GUI\n"),std::string::npos) << log;
	// Without a Gui, update() must simply come back and render() still answers 1.
	o->update(0.1f);
	EXPECT_EQ(o->render(4,nullptr),1);
}

TEST_F(ObjectGuiTest,BoundsAndSizes) {
	std::unique_ptr<ObjectGui> o(make(2.0f,1.0f));
	ASSERT_NE(o->getGui(),nullptr);
	EXPECT_EQ(o->getScreenWidth(),1024);
	EXPECT_EQ(o->getScreenHeight(),768);
	EXPECT_FLOAT_EQ(o->getBoundBox().getMax().x,1.0f);
	EXPECT_FLOAT_EQ(o->getBoundBox().getMax().z,0.0f);
	o->setBillboard(1);
	// The half extents are 1 and 0.5, so the half diagonal is sqrt(1.25), about 1.118. A billboard
	// can turn any way, so the box takes this radius along z and x too, where the flat rectangle
	// had 0 and 1.
	float r = sqrtf(1.0f + 0.25f);
	EXPECT_FLOAT_EQ(o->getBoundBox().getMax().z,r);
	EXPECT_FLOAT_EQ(o->getBoundBox().getMin().x,-r);
	// A negative width is clamped to 0.
	o->setPhysicalSize(-1.0f,2.0f);
	EXPECT_EQ(o->getPhysicalWidth(),0.0f);
	EXPECT_EQ(o->getNumTriangles(0),2);
	EXPECT_STREQ(o->getSurfaceName(0),"gui");
	EXPECT_EQ(o->getSurfaceName(1),nullptr);
}

TEST_F(ObjectGuiTest,IntersectionAndPointer) {
	std::unique_ptr<ObjectGui> o(make(2.0f,1.0f));
	o->setScreenSize(512,512);
	o->setWorldTransform(translate(1.0f,2.0f,3.0f));
	// At (1,2,3) the 2 by 1 rectangle covers x 0..2 and y 1.5..2.5 in the plane z = 3. World y
	// 1.75 is a quarter of the way up, so v is 0.25, and as pixel rows count from the top, y is (1
	// - 0.25) * 512 = 384. The "parallel" segment lies in the plane itself, and the "short" one
	// stops at z = 5 before reaching it.
	struct Case { const char *name; vec3 p0, p1; int hit; int x, y; } cases[] = {
		{ "centre", vec3(1.0f,2.0f,10.0f), vec3(1.0f,2.0f,-10.0f), 1, 256, 256 },
		{ "u 0.5, v 0.25", vec3(1.0f,1.75f,10.0f), vec3(1.0f,1.75f,-10.0f), 1, 256, 384 },
		{ "top-left", vec3(0.0f,2.5f,10.0f), vec3(0.0f,2.5f,-10.0f), 1, 0, 0 },
		{ "outside", vec3(3.0f,2.0f,10.0f), vec3(3.0f,2.0f,-10.0f), 0, 0, 0 },
		{ "parallel", vec3(0.0f,2.0f,3.0f), vec3(2.0f,2.0f,3.0f), 0, 0, 0 },
		{ "short", vec3(1.0f,2.0f,10.0f), vec3(1.0f,2.0f,5.0f), 0, 0, 0 },
	};
	for(const Case &c : cases) {
		int x = -1, y = -1;
		EXPECT_EQ(o->getMouse(c.p0,c.p1,x,y),c.hit) << c.name;
		EXPECT_NEAR(x,c.x,1) << c.name;
		EXPECT_NEAR(y,c.y,1) << c.name;
	}
	vec3 point, normal;
	vec4 plane, texcoord;
	int triangle = -1;
	// Unlike getMouse(), this takes the segment in the object's own space: the world transform is
	// still (1,2,3), yet a segment around the local origin hits at x 0.5.
	ASSERT_EQ(o->getIntersection(vec3(0.5f,0.0f,1.0f),vec3(0.5f,0.0f,-1.0f),point,plane,triangle,0),1);
	EXPECT_FLOAT_EQ(point.x,0.5f);
	EXPECT_FLOAT_EQ(plane.z,1.0f);
	EXPECT_EQ(triangle,0);
	// a billboard needs a player's camera
	o->setBillboard(1);
	// The segment runs through the centre, which the flat rectangle would report as a hit.
	EXPECT_EQ(o->getIntersection(vec3(0.0f,0.0f,1.0f),vec3(0.0f,0.0f,-1.0f),point,normal,texcoord,0),0);
}

TEST_F(ObjectGuiTest,PassesAndThePointer) {
	std::unique_ptr<ObjectGui> o(make());
	RenderState *state = render->getState();
	ASSERT_NE(state,nullptr);
	render->getRenderer()->setModelview(lookAt(vec3(0.0f,0.0f,5.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f)));
	o->setWorldTransform(mat4_identity);
	// With the background on, the GUI is drawn in passes 0 and 4 but not in 1 or 2. With it off,
	// pass 1 draws too, while 3 does not.
	struct Case { int background; int pass; int drawn; } cases[] = {
		{ 1, 0, 1 }, { 1, 1, 0 }, { 1, 2, 0 }, { 1, 4, 1 },
		{ 0, 0, 1 }, { 0, 1, 1 }, { 0, 3, 0 }, { 0, 4, 1 },
	};
	for(const Case &c : cases) {
		o->setBackground(c.background);
		// The -1 is a marker: render() sets the material's pass only when it draws the GUI, so a
		// skipped pass leaves -1 to be read back.
		o->getGuiMaterial()->setPass(-1);
		// Set before each call to check that render() leaves the buffer mask as it found it.
		state->setBufferMask(7);
		EXPECT_EQ(o->render(c.pass,nullptr),1);
		EXPECT_EQ(o->getGuiMaterial()->getPass(),c.drawn ? c.pass : -1) << c.background << " " << c.pass;
		EXPECT_EQ(state->getBufferMask(),7);
		// control distance 0: no pointer
		if(c.drawn) { EXPECT_EQ(o->getGui()->getMouseX(),ObjectGui::NO_MOUSE); }
	}
	// in the deferred pass the GUI's mask requests are ignored
	ObjectGuiMaterial *m = o->getGuiMaterial();
	// The mask is still 7 from the loop. The request for 3 has no effect in pass 1, but reaches
	// the render state in pass 4.
	m->setPass(1);
	m->setBufferMask(3);
	EXPECT_EQ(state->getBufferMask(),7);
	m->setPass(4);
	m->setBufferMask(3);
	EXPECT_EQ(state->getBufferMask(),3);
}

TEST_F(ObjectGuiTest,TheBackgroundQuadAtEveryCall) {
	// The manager is swapped before any texture is made, so that the renderer's textures are
	// created as QuadTexture. The engine's pointer has to follow, since the old manager is gone.
	delete manager;
	manager = new QuadManager();
	engine.render_manager = manager;
	// the renderer's constant textures, the black one among them
	render->create_resources();
	std::unique_ptr<ObjectGui> o(make(2.0f,1.0f));
	render->getRenderer()->setModelview(lookAt(vec3(0.0f,0.0f,5.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f)));
	o->setWorldTransform(mat4_identity);
	for(int background : { 1, 0 }) {
		o->setBackground(background);
		for(int pass = 0; pass < 5; pass++) {
			textureQuads().clear();
			EXPECT_EQ(o->render(pass,nullptr),1);
			// One quad is expected in each of the five passes, including 1 and 2, where the GUI
			// itself is not drawn. The size is asserted first because the next check reads element
			// 0.
			ASSERT_EQ(textureQuads().size(),background ? 1u : 0u) << background << " " << pass;
			// the whole rectangle
			if(background) { EXPECT_EQ(textureQuads()[0],vec4(-1.0f,-0.5f,1.0f,0.5f)) << pass; }
		}
	}
	o.reset();
	// the textures go before the manager that made them
	render->delete_resources();
}

TEST_F(ObjectGuiTest,ALostContextReleasesTheGui) {
	// Comes before make(), so the loss manager is already in place when the object creates its
	// GUI.
	useLossManager(manager);
	std::unique_ptr<ObjectGui> o(make());
	// a GUI made again replaces the registered one
	Xml xml("node");
	xml.addChild("gui")->setData(guiPath().c_str());
	int ret = 0;
	test_common::logOf([&] { ret = o->loadWorld(&xml); });
	ASSERT_EQ(ret,1);
	// Fetched only after loadWorld(), which replaces the Gui made by the constructor.
	Gui *gui = o->getGui();
	ASSERT_NE(gui,nullptr);
	WidgetLabel *label = new WidgetLabel(gui,"label");
	gui->addChild(label,GUI_ALIGN_LEFT);
	manager->destroy();
	// the GUI's own objects only: the shared fonts and skins are the engine's
	EXPECT_EQ(lossCounts().gui,std::vector<int>({ 0 }));
	// and it draws again with its widgets
	render->getRenderer()->setModelview(lookAt(vec3(0.0f,0.0f,5.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f)));
	o->setWorldTransform(mat4_identity);
	EXPECT_EQ(o->render(4,nullptr),1);
	EXPECT_EQ(o->getGuiMaterial()->getPass(),4);
	EXPECT_EQ(gui->isChild(label),1);
	// The label is detached before it is deleted, so the GUI keeps no pointer to a freed widget.
	gui->removeChild(label);
	delete label;
	// a deleted object leaves nothing behind in the registry
	o.reset();
	manager->destroy();
	// Still the single entry from the first destroy(); the second one found no GUI to add.
	EXPECT_EQ(lossCounts().gui.size(),1u);
}

TEST_F(ObjectGuiTest,Persistence) {
	// The values travel from XML to a loaded object, then through a buffer to a restored one and
	// on to its clone, so a field dropped at one step is missing in the later ones.
	std::unique_ptr<ObjectGui> o(make(3.0f,2.0f));
	o->setBillboard(1);
	o->setBackground(0);
	o->setScreenSize(640,480);
	o->setControlDistance(12.0f);
	Xml xml("node");
	ASSERT_EQ(o->saveWorld(&xml),1);
	ObjectGui loaded;
	int ret = 0;
	test_common::logOf([&] { ret = loaded.loadWorld(&xml); });
	ASSERT_EQ(ret,1);
	EXPECT_STREQ(loaded.getGuiName(),guiPath().c_str());
	EXPECT_EQ(loaded.isBillboard(),1);
	EXPECT_EQ(loaded.getBackground(),0);
	EXPECT_EQ(loaded.getPhysicalHeight(),2.0f);
	EXPECT_EQ(loaded.getScreenWidth(),640);
	EXPECT_EQ(loaded.getControlDistance(),12.0f);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	// Saving leaves the position at the end, so it is rewound before reading.
	buffer.seekSet(0);
	ObjectGui restored;
	test_common::logOf([&] { ret = restored.restoreState(buffer); });
	ASSERT_EQ(ret,1);
	EXPECT_EQ(restored.getScreenHeight(),480);
	EXPECT_EQ(restored.getPhysicalWidth(),3.0f);
	std::unique_ptr<Node> copy;
	test_common::logOf([&] { copy.reset(restored.clone()); });
	ObjectGui *c = static_cast<ObjectGui*>(copy.get());
	EXPECT_EQ(c->getScreenWidth(),640);
	EXPECT_EQ(c->getBackground(),0);
	// Cuts the valid state down to its first 0, 5 or 20 bytes. Each restore must return 0, and
	// each uses a fresh object so that nothing carries over.
	for(int size : { 0, 5, 20 }) {
		Buffer cut;
		cut.write(buffer.getData(),1,size);
		cut.seekSet(0);
		ObjectGui target;
		test_common::logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0) << size;
	}
}

} // namespace
