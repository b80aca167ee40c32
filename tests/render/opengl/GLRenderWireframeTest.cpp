// The wireframe displays on Mesa, with the geometry stages in use and
// without them (then the polygon mode draws the lines): each level of
// render_show_triangles, the decal outlines and every shipped material's
// wireframe pass draw lines, the same lines either way, never the surfaces
// filled in white.

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/EngineExpression.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/ObjectMesh.h"
#include "objects/water/ObjectWater.h"
#include "objects/water/ObjectWaterMesh.h"
#include "players/Player.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "render/RenderVariables.h"
#include "script/Interpreter.h"
#include "terrain/Grass.h"
#include "terrain/ObjectGrass.h"
#include "terrain/ObjectParticles.h"
#include "world/editor/Editor.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

extern ConsoleVariableClamp<int> gl_render_use_arb_geometry_shader4;

using namespace gl_test;

namespace {

enum {
	GL_RENDER_WIREFRAME_WIDTH = 320,
	GL_RENDER_WIREFRAME_HEIGHT = 240,
};

// the pixels an overlay turned white, one flag a pixel
typedef std::vector<char> Lines;

int glRenderWireframeCount(const Lines &lines) {
	int n = 0;
	for(char c : lines) n += c;
	return n;
}

// a cube of side `size` around the origin, its faces wound outward
std::vector<Mesh::Vertex> cube(float size) {
	const vec3 faces[6][3] = {
		{ vec3(1,0,0), vec3(0,1,0), vec3(0,0,1) }, { vec3(-1,0,0), vec3(0,0,1), vec3(0,1,0) },
		{ vec3(0,1,0), vec3(0,0,1), vec3(1,0,0) }, { vec3(0,-1,0), vec3(1,0,0), vec3(0,0,1) },
		{ vec3(0,0,1), vec3(1,0,0), vec3(0,1,0) }, { vec3(0,0,-1), vec3(0,1,0), vec3(1,0,0) },
	};
	const float corners[6][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, -1 }, { 1, 1 }, { -1, 1 } };
	std::vector<Mesh::Vertex> vertex;
	float h = size * 0.5f;
	for(const auto &f : faces) {
		for(const auto &c : corners) {
			Mesh::Vertex v;
			v.position = (f[0] + f[1] * c[0] + f[2] * c[1]) * h;
			v.normal = f[0];
			v.tangent = vec4(f[1],1.0f);
			v.texcoord = vec4(c[0] * 0.5f + 0.5f,c[1] * 0.5f + 0.5f,0.0f,0.0f);
			vertex.push_back(v);
		}
	}
	return vertex;
}

class GLRenderWireframeTest : public GLSceneTest {
	protected:
		void SetUp() override {
			geometry = gl_render_use_arb_geometry_shader4.get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			// the mesh materials' reflection mask is an expression
			interpreter = Interpreter::get();
			engine.expression = new EngineExpression();
			// the overlay is the visualizer's
			engine.visualizer = new Visualizer();
			engine.visualizer->setEnabled(1);
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			render->setAmbientColor(vec4(0.5f,0.5f,0.5f,1.0f));
		}
		void TearDown() override {
			render_show_triangles.set(0);
			render_show_decals.set(0);
			if(active) {
				nodes.clear();
				engine.editor->setPlayer(nullptr);
				engine.world->clear();
				delete engine.material_manager;
				engine.material_manager = nullptr;
				delete engine.expression;
				engine.expression = nullptr;
				delete engine.visualizer;
				engine.visualizer = nullptr;
				Interpreter::set(interpreter);
			}
			GLSceneTest::TearDown();
			gl_render_use_arb_geometry_shader4.set(geometry);
		}
		
		// the renderer with its geometry stages or without; every shader is
		// made again
		void useGeometryStages(int use) {
			gl_render_use_arb_geometry_shader4.set(use);
			test_common::logOf([&]() { render->render_restart(); });
			ASSERT_EQ(render->getGeometryShader(),use);
		}
		/* The world's frame through the editor's player into the window, as
		 * the engine draws it: pictures made for images leave the overlay
		 * out. Its pixels, bottom row first.
		 */
		std::vector<unsigned char> frame() {
			engine.frame++;
			GLExt::setViewport(0,0,GL_RENDER_WIREFRAME_WIDTH,GL_RENDER_WIREFRAME_HEIGHT);
			// as the engine's frame start: shared textures and impostor atlases
			render->create_resources();
			render->create_textures();
			std::string log = test_common::logOf([&]() { render->renderWorld(); });
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
			std::vector<unsigned char> rgb(GL_RENDER_WIREFRAME_WIDTH * GL_RENDER_WIREFRAME_HEIGHT * 3);
			dlglPixelStorei(GL_PACK_ALIGNMENT,1);
			dlglReadPixels(0,0,GL_RENDER_WIREFRAME_WIDTH,GL_RENDER_WIREFRAME_HEIGHT,GL_RGB,GL_UNSIGNED_BYTE,rgb.data());
			return rgb;
		}
		// the pixels the display of `variable` at `level` turns white
		Lines lines(ConsoleVariableClamp<int> &variable,int level) {
			std::vector<unsigned char> plain = frame();
			variable.set(level);
			std::vector<unsigned char> shown = frame();
			variable.set(0);
			Lines ret(GL_RENDER_WIREFRAME_WIDTH * GL_RENDER_WIREFRAME_HEIGHT,0);
			for(int i = 0; i < GL_RENDER_WIREFRAME_WIDTH * GL_RENDER_WIREFRAME_HEIGHT; i++) {
				bool white = true, was_white = true;
				for(int k = 0; k < 3; k++) {
					white &= (shown[i * 3 + k] == 255);
					was_white &= (plain[i * 3 + k] == 255);
				}
				ret[i] = (white && !was_white);
			}
			return ret;
		}
		/* Drawn with the geometry stages, a display shows the lines the
		 * polygon mode shows (`without`), at most `grow` percent more, and
		 * nothing off `all`, the polygon mode's lines of every triangle with
		 * nothing hiding them: a surface filled in white lies mostly off its
		 * lines.
		 */
		static void expectLines(const Lines &with,const Lines &without,const Lines &all,int at_least,int grow) {
			int kept = 0, on = 0;
			for(size_t i = 0; i < with.size(); i++) {
				kept += (with[i] && without[i]);
				on += (with[i] && all[i]);
			}
			int a = glRenderWireframeCount(with), b = glRenderWireframeCount(without);
			std::string counts = std::to_string(a) + " pixels with the geometry stages, " + std::to_string(b) + " without, " +
				std::to_string(kept) + " in both, " + std::to_string(on) + " on a line";
			EXPECT_GE(b,at_least) << counts;
			EXPECT_GE(kept,b * 9 / 10) << counts;
			EXPECT_LE(a,b + b * grow / 100 + 10) << counts;
			EXPECT_GE(on,a * 9 / 10) << counts;
		}
		
		// a mesh of the triangles saved once under `name`
		std::string meshOf(const std::vector<Mesh::Vertex> &vertex,const char *name) {
			Mesh mesh;
			mesh.addTriangleSurface(name,vertex.data(),(int)vertex.size(),0);
			return saveMesh(mesh,(std::string(name) + ".mesh").c_str());
		}
		ObjectMesh *addMesh(const std::string &path,const mat4 &transform) {
			ObjectMesh *object = new ObjectMesh(path.c_str());
			nodes.emplace_back(object);
			object->setMaterial("mesh_grey",0);
			object->setWorldTransform(transform);
			engine.world->getSpatial()->update();
			return object;
		}
		// a wide wall six units away and a cube before it, turned to show
		// three of its faces, seen from the origin down -z
		ObjectMesh *wallAndCube() {
			Player *camera = new Player();
			nodes.emplace_back(camera);
			camera->setZFar(100.0f);
			engine.editor->setPlayer(camera);
			addMesh(meshOf(cube(1.0f),"wall"),translate(0.0f,0.0f,-6.0f) * scale(12.0f,12.0f,0.1f));
			return addMesh(meshOf(cube(1.5f),"cube"),translate(0.3f,-0.2f,-3.5f) * rotateY(35.0f) * rotateX(25.0f));
		}
		
		/* A scene of data/scenes: its libraries and nodes, seen through its
		 * camera. The grass grows its cells, the particles run two seconds and
		 * the water sets its materials up, as their updates would.
		 */
		void loadScene(const std::string &name) {
			Xml xml;
			std::string path = "scenes/" + name + "/" + name + ".world";
			ASSERT_EQ(xml.load(path.c_str()),1) << path;
			std::string log = test_common::logOf([&]() {
				EXPECT_EQ(engine.material_manager->loadWorld(xml.getChild("materials")),1);
				if(xml.getChild("properties")) {
					EXPECT_EQ(engine.property_manager->loadWorld(xml.getChild("properties")),1);
				}
				EXPECT_EQ(engine.editor->loadWorld(xml.getChild("editor")),1);
			});
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			Player *camera = dynamic_cast<Player*>(engine.editor->getNodeByName("camera"));
			ASSERT_NE(camera,nullptr);
			engine.editor->setPlayer(camera);
			engine.world->getSpatial()->update();
			vec3 eye = camera->getWorldTransform().getColumn3(3);
			for(int i = 0; i < engine.editor->getNumNodes(); i++) {
				Node *node = engine.editor->getNode(i);
				if(ObjectGrass *grass = dynamic_cast<ObjectGrass*>(node)) {
					for(int j = 0; j < 200; j++) {
						grass->getGrass()->update();
						grass->getGrass()->update_cells(eye);
					}
				} else if(ObjectParticles *particles = dynamic_cast<ObjectParticles*>(node)) {
					for(int j = 0; j < 50; j++) particles->getParticles()->update(eye,0.04f);
				} else if(dynamic_cast<ObjectWater*>(node) || dynamic_cast<ObjectWaterMesh*>(node)) {
					node->update(0.0f);
				}
			}
		}
		// only the surfaces of the scene's objects of the type drawn (the
		// grass lies under the terrain: the nodes stay enabled)
		void showOnly(const char *type) {
			for(int i = 0; i < engine.editor->getNumNodes(); i++) {
				Node *node = engine.editor->getNode(i);
				if(node->isObject() == 0) continue;
				Object *object = static_cast<Object*>(node);
				for(int s = 0; s < object->getNumSurfaces(); s++) object->setEnabled(strcmp(node->getTypeName(),type) == 0,s);
			}
			engine.world->getSpatial()->update();
		}
		// the scene's objects of the type drawn as impostors past `distance`
		void showAsImpostors(const char *type,float distance) {
			for(int i = 0; i < engine.editor->getNumNodes(); i++) {
				Node *node = engine.editor->getNode(i);
				if(node->isObject() && strcmp(node->getTypeName(),type) == 0) node->setImpostor(1);
			}
			render->setImpostorDistance(distance);
		}
		
		Interpreter *interpreter = nullptr;
		int geometry = 1;
};

} // namespace

/* The wall's diagonal, hidden in part by the cube, and the cube's edges:
 * level 1 draws the front faces' lines over the surfaces, level 2 also
 * where they are hidden, level 3 the back faces' lines as well. Each level
 * shows more than the one before, and the same lines with the geometry
 * stages as without them.
 */
TEST_F(GLRenderWireframeTest,ShowTrianglesDrawsLinesAtEachLevel) {
	wallAndCube();
	Lines without[4], with[4];
	useGeometryStages(0);
	for(int level = 1; level <= 3; level++) without[level] = lines(render_show_triangles,level);
	useGeometryStages(1);
	for(int level = 1; level <= 3; level++) with[level] = lines(render_show_triangles,level);
	for(int level = 1; level <= 3; level++) {
		SCOPED_TRACE("render_show_triangles " + std::to_string(level));
		// the polygon mode's lines lose pixels to the surfaces under them
		// where the strips, in their triangles' planes, keep them
		expectLines(with[level],without[level],without[3],100,(level == 1) ? 25 : 5);
		if(level > 1) {
			EXPECT_GT(glRenderWireframeCount(without[level]),glRenderWireframeCount(without[level - 1]));
			EXPECT_GT(glRenderWireframeCount(with[level]),glRenderWireframeCount(with[level - 1]));
		}
	}
}

/* A decal over the wall: render_show_decals alone draws its outline and
 * the lines of its polygons, not the decal filled in white.
 */
TEST_F(GLRenderWireframeTest,ShowDecalsOutlinesTheDecal) {
	wallAndCube();
	dropLast();
	DecalOrtho *decal = new DecalOrtho(4.0f,2.0f,2.0f,"decal_base");
	nodes.emplace_back(decal);
	decal->setWorldTransform(translate(-1.0f,0.5f,-4.0f));
	engine.world->getSpatial()->update();
	decal->create();
	ASSERT_GT(decal->getNumObjectDecals(),0);
	useGeometryStages(0);
	Lines without = lines(render_show_decals,1);
	useGeometryStages(1);
	expectLines(lines(render_show_decals,1),without,without,40,5);
}

/* Every shipped library, each material's wireframe program for every kind
 * of object: with the geometry stages in use it has one (its lines come
 * from it), without them it has only the vertex and fragment stages (the
 * polygon mode draws the lines). The impostors' card is one of them.
 */
TEST_F(GLRenderWireframeTest,EveryWireframeProgramHasAGeometryStageWhenInUse) {
	const char *const libraries[] = {
		"core/materials/billboard.mat", "core/materials/grass.mat", "core/materials/gui.mat", "core/materials/particles.mat",
		"core/materials/sky.mat", "core/materials/terrain.mat", "core/materials/volume.mat", "core/materials/water.mat",
	};
	loadLibraries({ libraries[0], libraries[1], libraries[2], libraries[3], libraries[4], libraries[5], libraries[6], libraries[7] });
	MaterialManager *materials = engine.material_manager;
	for(int use = 0; use < 2; use++) {
		useGeometryStages(use);
		int programs = 0;
		for(int library = 0; library < materials->getNumLibraries(); library++) {
			for(int i = 0; i < materials->getNumMaterials(library); i++) {
				Material *material = materials->getMaterial(library,i);
				for(int type = Material::TYPE_BEGIN; type < Material::TYPE_BEGIN + Material::NUM_TYPES; type++) {
					Shader *shader = nullptr;
					std::string log = test_common::logOf([&]() { shader = material->getShader(RENDER_PASS_WIREFRAME,type); });
					EXPECT_EQ(log.find("rror"),std::string::npos) << material->getName() << "\n" << log;
					if(shader == nullptr) continue;
					GLint stages = 0;
					glGetProgramiv(static_cast<GLShader*>(shader)->getProgramID(),0x8B85,&stages);	// GL_ATTACHED_SHADERS
					EXPECT_EQ(stages,2 + use) << material->getName() << " for " << Node::getTypeName(type);
					programs++;
				}
			}
		}
		// the ten libraries' wireframe entries, each for its kinds of object
		EXPECT_GE(programs,15) << "geometry stages " << use;
	}
	EXPECT_NE(materials->findMaterial("render_impostor")->getShader(RENDER_PASS_WIREFRAME),nullptr);
}

/* Every shipped material with a wireframe pass, on its objects in the
 * scenes of data/scenes, each kind of object alone: level 2 of
 * render_show_triangles (nothing hides the lines) draws the same lines with
 * the geometry stages as without them. The water's and the terrain's grids
 * are dense: their lines cover most of what they would fill.
 */
TEST_F(GLRenderWireframeTest,EveryMaterialsWireframeDrawsLines) {
	// past a nonzero impostor distance the objects shown are drawn as impostors
	struct Case { const char *scene; std::vector<const char*> types; int grow; float impostor; };
	const Case cases[] = {
		// the hills' slopes turned almost edge-on to the eye keep some lines
		// the polygon mode culls: 6 % more
		{ "terrain", { "ObjectTerrain" }, 10, 0.0f },
		{ "grass", { "ObjectGrass" }, 5, 0.0f },
		{ "particles", { "ObjectParticles" }, 5, 0.0f },
		{ "volumes", { "ObjectBillboard", "ObjectVolumeBox", "ObjectVolumeSphere", "ObjectVolumeOmni", "ObjectVolumeProj", "ObjectMesh" }, 5, 0.0f },
		{ "water", { "ObjectWater", "ObjectWaterMesh" }, 5, 0.0f },
		{ "gui", { "ObjectGui", "ObjectGuiMesh" }, 5, 0.0f },
		// the haze's impostor card
		{ "volumes", { "ObjectVolumeSphere" }, 5, 1.0f },
	};
	for(const Case &c : cases) {
		loadScene(c.scene);
		if(HasFatalFailure()) return;
		for(const char *type : c.types) {
			SCOPED_TRACE(std::string(c.scene) + ": " + type + ((c.impostor > 0.0f) ? " impostors" : ""));
			showOnly(type);
			if(c.impostor > 0.0f) showAsImpostors(type,c.impostor);
			useGeometryStages(0);
			Lines without = lines(render_show_triangles,2);
			Lines all = lines(render_show_triangles,3);
			useGeometryStages(1);
			expectLines(lines(render_show_triangles,2),without,all,20,c.grow);
		}
		render->setImpostorDistance(1e8f);
		engine.editor->setPlayer(nullptr);
		engine.world->clear();
	}
}
