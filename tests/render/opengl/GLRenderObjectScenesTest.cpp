// The object scenes of data/scenes (volumes, water, gui) through the whole
// frame renderer on Mesa with their own material libraries: each world's
// editor nodes load from the scene file, its camera frames the picture,
// and the picture is compared with a committed reference. Hiding the
// scene's objects of interest fails the comparison.
//
// The GUI scene's widgets come from its world script in a real run; here
// the test adds the same label and button to each GUI object.
//
// The references are made again (after a change of the driver or the
// shaders, never to widen the tolerance) by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLRenderObjectScenesTest'
// A picture passes when no more than 0.5 % of its pixels differ from the
// reference by more than 3 in any channel.

#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Xml.h"
#include "common/LogCapture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetLabel.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "players/Player.h"
#include "render/materials/MaterialManager.h"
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

enum {
	GL_RENDER_OBJECT_SCENES_WIDTH = 160,
	GL_RENDER_OBJECT_SCENES_HEIGHT = 120,
};

class GLRenderObjectScenesTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			// the constant textures the engine makes at start
			render->create_resources();
			loadLibraries({ "core/materials/render.mat" });
		}
		void TearDown() override {
			if(active) {
				widgets.clear();
				// as the engine ends: the world's nodes go before the world
				engine.editor->setPlayer(nullptr);
				engine.world->clear();
			}
			GLSceneTest::TearDown();
		}
		
		// the scene's libraries, render colours and editor nodes
		void load(const std::string &name) {
			Xml xml;
			std::string path = "scenes/" + name + "/" + name + ".world";
			ASSERT_EQ(xml.load(path.c_str()),1) << path;
			// the blocks a scene may leave out
			auto block = [&](const char *name) { return xml.isChild(name) ? xml.getChild(name) : nullptr; };
			const Xml *materials = block("materials");
			for(int i = 0; materials && i < materials->getNumChilds(); i++) {
				const char *library = materials->getChild(i)->getData().get();
				ASSERT_EQ(engine.material_manager->load(library),1) << library;
			}
			const Xml *properties = block("properties");
			for(int i = 0; properties && i < properties->getNumChilds(); i++) {
				const char *library = properties->getChild(i)->getData().get();
				ASSERT_EQ(engine.property_manager->load(library),1) << library;
			}
			const Xml *colors = block("render");
			if(colors) {
				vec4 c;
				if(colors->isChild("ambient_color")) {
					colors->getChild("ambient_color")->getFloatArrayData(&c.x,4);
					render->setAmbientColor(c);
				}
				if(colors->isChild("background_color")) {
					colors->getChild("background_color")->getFloatArrayData(&c.x,4);
					render->setBackgroundColor(c);
				}
			}
			std::string log = test_common::logOf([&]() { EXPECT_EQ(engine.editor->loadWorld(xml.getChild("editor")),1); });
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			EXPECT_EQ(log.find("can't"),std::string::npos) << log;
			camera = dynamic_cast<Player*>(engine.editor->getNodeByName("camera"));
			ASSERT_NE(camera,nullptr);
			engine.editor->setPlayer(camera);
			engine.world->getSpatial()->update();
		}
		Node *node(const char *name) {
			Node *n = engine.editor->getNodeByName(name);
			EXPECT_NE(n,nullptr) << name;
			return n;
		}
		// the label and button of the scene script
		void addWidgets(Gui *gui,const char *name) {
			ASSERT_NE(gui,nullptr);
			WidgetLabel *label = new WidgetLabel(gui,name);
			label->setFontSize(40);
			gui->addChild(label,GUI_ALIGN_TOP);
			widgets.emplace_back(label);
			WidgetButton *button = new WidgetButton(gui,"Press me");
			button->setFontSize(40);
			button->setWidth(256);
			gui->addChild(button,GUI_ALIGN_CENTER);
			widgets.emplace_back(button);
		}
		Image frame(int width = GL_RENDER_OBJECT_SCENES_WIDTH,int height = GL_RENDER_OBJECT_SCENES_HEIGHT) {
			mat4 projection = perspective(camera->getFov(),(float)width / height,camera->getZNear(),camera->getZFar());
			return frameRGB(projection,inverse(camera->getWorldTransform()),width,height);
		}
		// the water objects set their materials up in their update
		void updateWater() {
			for(const char *name : { "sea", "pond" }) {
				Node *n = node(name);
				if(n) n->update(0.0f);
			}
		}
		void hide(const std::vector<const char*> &names) {
			for(const char *name : names) {
				Node *n = node(name);
				if(n) n->setEnabled(0);
			}
			engine.world->getSpatial()->update();
		}
		
		Player *camera = nullptr;
		// the scene script's widgets, deleted before their GUIs
		std::vector<std::unique_ptr<Widget>> widgets;
};

} // namespace

/* Fog, haze, the shaft, the lamp's glow and the billboards over the floor.
 */
TEST_F(GLRenderObjectScenesTest,VolumesMatchTheReference) {
	load("volumes");
	if(HasFatalFailure()) return;
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	expectReference(image,"scene_volumes.png");
	hide({ "fog", "haze", "shaft", "lamp", "spark_0", "spark_1", "spark_2", "post" });
	EXPECT_GT(against(frame(),"scene_volumes.png").share,PIXEL_TOLERANCE);
}

/* The sea to the horizon, the shore and its pond.
 */
TEST_F(GLRenderObjectScenesTest,WaterMatchesTheReference) {
	load("water");
	if(HasFatalFailure()) return;
	updateWater();
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	expectReference(image,"scene_water.png");
	hide({ "sea", "pond" });
	EXPECT_GT(against(frame(),"scene_water.png").share,PIXEL_TOLERANCE);
}

/* The water is in the deferred buffer once it is drawn: a sun disc aimed
 * at the sea is not painted over the sea or the pond.
 */
TEST_F(GLRenderObjectScenesTest,SunDiscIsNotPaintedOverTheWater) {
	load("water");
	if(HasFatalFailure()) return;
	updateWater();
	LightWorld *sun = dynamic_cast<LightWorld*>(node("sun"));
	ASSERT_NE(sun,nullptr);
	// on the sea a little below where the camera looks, low enough that the
	// sun gives no volumetric light
	vec3 view = normalize(-camera->getWorldTransform().getColumn3(2));
	ASSERT_LT(view.z,-0.1f);
	view = normalize(view - vec3(0.0f,0.0f,0.15f));
	sunDisc(sun,view,0);
	Image plain = frame();
	ASSERT_EQ(plain.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	sunDisc(sun,view,1);
	Image disc = frame();
	// the rows well below the horizon: sea, shore and pond
	Image below = plain;
	for(int y = 0; y < GL_RENDER_OBJECT_SCENES_HEIGHT * 3 / 8; y++) {
		for(int x = 0; x < GL_RENDER_OBJECT_SCENES_WIDTH; x++) below.set2D(x,y,0,0,0,255);
	}
	int water = 0;
	int changed = changedPixels(disc,plain,below,&water);
	EXPECT_GT(water,GL_RENDER_OBJECT_SCENES_WIDTH * GL_RENDER_OBJECT_SCENES_HEIGHT / 2);
	EXPECT_EQ(changed,0) << "of " << water << " pixels";
}

/* A frame of another size in between leaves the next picture as it was:
 * nothing of the water's drawing carries over from one frame to the next
 * once the objects have had their update, as the engine gives them before
 * every frame.
 */
TEST_F(GLRenderObjectScenesTest,WaterFramesDoNotCarryOver) {
	load("water");
	if(HasFatalFailure()) return;
	updateWater();
	Image first = frame();
	ASSERT_EQ(first.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	Image large = frame(GL_RENDER_OBJECT_SCENES_WIDTH * 3,GL_RENDER_OBJECT_SCENES_HEIGHT * 3);
	ASSERT_EQ(large.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH * 3);
	Image second = frame();
	ASSERT_EQ(second.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	Difference d = compare(first,second);
	EXPECT_EQ(d.share,0.0) << "largest difference " << d.largest;
}

/* The panel and the curved screen with their widgets; the screen's GUI is
 * drawn into its texture by an update after a frame that drew the mesh.
 */
TEST_F(GLRenderObjectScenesTest,GuiMatchesTheReference) {
	load("gui");
	if(HasFatalFailure()) return;
	ObjectGui *panel = dynamic_cast<ObjectGui*>(node("panel"));
	ObjectGuiMesh *screen = dynamic_cast<ObjectGuiMesh*>(node("screen"));
	ASSERT_NE(panel,nullptr);
	ASSERT_NE(screen,nullptr);
	addWidgets(panel->getGui(),"Panel");
	addWidgets(screen->getGui(),"Screen");
	// the widgets fade in as their GUIs advance, and the screen's GUI is
	// drawn by an update after a frame that drew its mesh
	for(int i = 0; i < 3; i++) {
		frame();
		engine.frame++;
		panel->update(1.0f);
		screen->update(1.0f);
	}
	Image image = frame();
	ASSERT_EQ(image.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
	expectReference(image,"scene_gui.png");
	hide({ "panel", "screen" });
	EXPECT_GT(against(frame(),"scene_gui.png").share,PIXEL_TOLERANCE);
}

/* The panel and the screen are in the deferred buffer: a sun disc aimed
 * at either is not painted over it. Their pixels are those that hiding
 * them changes; the disc brightens a pixel by far more than the few steps
 * by which the scattering's sun shifts the whole picture.
 */
TEST_F(GLRenderObjectScenesTest,SunDiscIsNotPaintedOverTheGui) {
	load("gui");
	if(HasFatalFailure()) return;
	LightWorld *sun = dynamic_cast<LightWorld*>(node("sun"));
	ASSERT_NE(sun,nullptr);
	vec3 eye = camera->getWorldTransform().getColumn3(3);
	for(const char *name : { "panel", "screen" }) {
		SCOPED_TRACE(name);
		Node *object = node(name);
		vec3 direction = object->getWorldBoundSphere().getCenter() - eye;
		sunDisc(sun,direction,0);
		Image plain = frame();
		ASSERT_EQ(plain.getWidth(),GL_RENDER_OBJECT_SCENES_WIDTH);
		object->setEnabled(0);
		engine.world->getSpatial()->update();
		Image hidden = frame();
		object->setEnabled(1);
		engine.world->getSpatial()->update();
		sunDisc(sun,direction,1);
		Image disc = frame();
		int pixels = 0, brightened = 0;
		for(int y = 0; y < GL_RENDER_OBJECT_SCENES_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_OBJECT_SCENES_WIDTH; x++) {
				int shown = 0, up = 0;
				for(int k = 0; k < 3; k++) {
					shown |= (abs(pixelChannel(plain,x,y,k) - pixelChannel(hidden,x,y,k)) > 2);
					up += pixelChannel(disc,x,y,k) - pixelChannel(plain,x,y,k);
				}
				pixels += shown;
				brightened += (shown && up > 30);
			}
		}
		EXPECT_GT(pixels,GL_RENDER_OBJECT_SCENES_WIDTH * GL_RENDER_OBJECT_SCENES_HEIGHT / 20);
		EXPECT_EQ(brightened,0) << "of " << pixels << " pixels";
	}
}

/* A lost context as the engine meets it: the renderer, the registered
 * device objects (the GUIs and the screen's render target among them) and
 * the materials release theirs; the next frames make them again and the
 * picture is the same.
 */
TEST_F(GLRenderObjectScenesTest,GuiDrawsAgainAfterALostContext) {
	load("gui");
	if(HasFatalFailure()) return;
	ObjectGui *panel = dynamic_cast<ObjectGui*>(node("panel"));
	ObjectGuiMesh *screen = dynamic_cast<ObjectGuiMesh*>(node("screen"));
	ASSERT_NE(panel,nullptr);
	ASSERT_NE(screen,nullptr);
	addWidgets(panel->getGui(),"Panel");
	addWidgets(screen->getGui(),"Screen");
	auto frames = [&] {
		for(int i = 0; i < 3; i++) {
			frame();
			engine.frame++;
			panel->update(1.0f);
			screen->update(1.0f);
		}
	};
	frames();
	std::string log = test_common::logOf([&]() {
		render->destroy();
		manager->destroy();
		engine.material_manager->destroy();
	});
	EXPECT_EQ(log.find("rror"),std::string::npos) << log;
	// the constant textures, as the start of the engine's next frame
	render->create_resources();
	frames();
	expectReference(frame(),"scene_gui.png");
}
