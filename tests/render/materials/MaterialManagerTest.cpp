// The material manager: library files with their log and errors, matching
// by path components, editing with every refusal leaving things unchanged,
// world libraries, the saved-state block and the shader walks.

#include "MaterialTestUtil.h"

#include <functional>
#include <regex>
#include <set>

#include "base/Buffer.h"
#include "render/null/NULLAppWindow.h"
#include "render/renderer/RenderRenderer.h"

using namespace material_test;

namespace {

class MaterialManagerTest : public MaterialFixture {
	protected:
		// names of a library's materials in list order
		std::string names(int library) const {
			std::string ret;
			for(int i = 0; i < manager->getNumMaterials(library); i++) {
				if(i) ret += ",";
				ret += manager->getMaterialName(library,i);
			}
			return ret;
		}
		// two editable libraries: a parent with two children, and one for moves
		void makeTree() {
			a = library("a.mat","<material name=\"root\"/><material name=\"mid\" parent=\"root\"/><material name=\"leaf\" parent=\"mid\"/>\n");
			b = library("b.mat","<material name=\"side\" parent=\"root\"/>\n");
			ASSERT_EQ(manager->load(a.c_str()),1);
			ASSERT_EQ(manager->load(b.c_str()),1);
		}
		std::string a,b;
};

class DoneApp : public NULLAppWindow {
	public:
		int isDone() override { return ++calls >= 2; }
		int calls = 0;
};

} // namespace

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

TEST_F(MaterialManagerTest,LoadLogsTheSummary) {
	std::string path = data("base.mat");
	std::string log = logOf([&]() { EXPECT_EQ(manager->load(path.c_str()),1); });
	std::string want = "Loading \"" + path + "\" 3 materials 6 shaders ";
	size_t at = log.find(want);
	ASSERT_NE(at,std::string::npos) << log;
	EXPECT_EQ(log.substr(log.find('\n',at) - 2,3),"ms\n");
	
	std::string empty = library("empty.mat","");
	log = logOf([&]() { EXPECT_EQ(manager->load(empty.c_str()),1); });
	// The time is whatever the load took: a loaded machine can take a millisecond or more.
	EXPECT_TRUE(std::regex_search(log,std::regex("\" 0 materials [0-9]+ms\n"))) << log;
	std::string one = library("one.mat","<material name=\"solo\"><shader pass=\"post\" vertex=\"v\"/></material>\n");
	log = logOf([&]() { EXPECT_EQ(manager->load(one.c_str()),1); });
	EXPECT_TRUE(std::regex_search(log,std::regex("\" 1 material 1 shader [0-9]+ms\n"))) << log;
	EXPECT_EQ(manager->getNumLibraries(),3);
}

TEST_F(MaterialManagerTest,BadFilesAreRefused) {
	std::string log = logOf([&]() { EXPECT_EQ(manager->load((dir + "/none.mat").c_str()),0); });
	EXPECT_NE(log.find("MaterialManager::load(): can't open \"" + dir + "/none.mat\" file\n"),std::string::npos) << log;
	
	std::string noversion = library("noversion.mat","","editable=\"1\"");
	log = logOf([&]() { EXPECT_EQ(manager->load(noversion.c_str()),0); });
	EXPECT_EQ(log,"MaterialManager::load(): bad materials library file \"" + noversion + "\"\n");
	std::string emptyversion = library("emptyversion.mat","","version=\"\"");
	logOf([&]() { EXPECT_EQ(manager->load(emptyversion.c_str()),0); });
	std::string broken = write("broken.mat","<materials version=\"1.05\"><material name=\"x\">");
	logOf([&]() { EXPECT_EQ(manager->load(broken.c_str()),0); });
	EXPECT_EQ(manager->getNumLibraries(),0);
	
	std::string order = library("order.mat","<material name=\"kid\" parent=\"mum\"/><material name=\"mum\"/><material name=\"mum\"/><junk/>\n");
	log = logOf([&]() { EXPECT_EQ(manager->load(order.c_str()),1); });
	EXPECT_NE(log.find("Material::load(): can't find \"mum\" parent material\n"),std::string::npos);
	EXPECT_NE(log.find("MaterialManager::load(): can't load \"kid\" material from \"" + order + "\" file\n"),std::string::npos);
	EXPECT_NE(log.find("MaterialManager::load(): \"mum\" material is already defined\n"),std::string::npos);
	EXPECT_NE(log.find("MaterialManager::load(): unknown node \"junk\" in \"" + order + "\" file\n"),std::string::npos);
	EXPECT_EQ(names(0),"mum");
	
	std::string locked = library("locked.mat","<material name=\"l\"/>\n","version=\"2\" editable=\"0\"");
	ASSERT_EQ(manager->load(locked.c_str()),1);
	EXPECT_EQ(manager->isLibraryEditable(1),0);
	log = logOf([&]() { EXPECT_EQ(manager->save(locked.c_str()),0); });
	EXPECT_EQ(log,"MaterialManager::save(): can't save non-editable \"" + locked + "\" materials library\n");
	log = logOf([&]() { EXPECT_EQ(manager->save("nothing.mat"),0); });
	EXPECT_EQ(log,"MaterialManager::save(): can't find \"nothing.mat\" materials library\n");
}

TEST_F(MaterialManagerTest,LibrariesMatchByWholePathComponents) {
	std::string dir_materials = dir + "/materials";
	ASSERT_EQ(system(("mkdir -p '" + dir_materials + "'").c_str()),0);
	std::string base = write("materials/base.mat","<materials version=\"1.05\"><material name=\"b\"/></materials>\n");
	write("materials/se.mat","<materials version=\"1.05\"><material name=\"s\"/></materials>\n");
	ASSERT_EQ(manager->load(base.c_str()),1);
	EXPECT_EQ(manager->isLibrary("base.mat"),1);
	EXPECT_EQ(manager->isLibrary("materials/base.mat"),1);
	EXPECT_EQ(manager->isLibrary(("/data" + base).c_str()),1);
	EXPECT_EQ(manager->isLibrary("se.mat"),0);
	EXPECT_EQ(manager->isLibrary(""),0);
	EXPECT_EQ(manager->isLibrary(nullptr),0);
	EXPECT_EQ(manager->load("base.mat"),1);
	EXPECT_EQ(manager->getNumLibraries(),1);
	EXPECT_EQ(manager->load((dir_materials + "/se.mat").c_str()),1);
	EXPECT_EQ(manager->getNumLibraries(),2) << "se.mat loads its own file";
	std::string log = logOf([&]() { EXPECT_EQ(manager->load(""),0); });
	EXPECT_EQ(log,"MaterialManager::load(): can't open \"\" file\n");
	
	// index accessors out of range
	EXPECT_EQ(manager->getLibraryName(2),nullptr);
	EXPECT_EQ(manager->isLibraryEditable(-1),0);
	EXPECT_EQ(manager->getNumMaterials(5),0);
	EXPECT_EQ(manager->getMaterial(0,1),nullptr);
	EXPECT_EQ(manager->getMaterialName(-1,0),nullptr);
	EXPECT_EQ(manager->findLibraryMaterial(7,"b"),-1);
	EXPECT_EQ(manager->getWorldLibraryName(0),nullptr);
	EXPECT_EQ(manager->findLibrary(nullptr),-1);
	EXPECT_EQ(manager->findMaterial(nullptr),nullptr);
	EXPECT_EQ(manager->findMaterialLibrary((Material*)nullptr),-1);
}

/* The engine's own libraries and the demo's: a material blended over the
 * scene writes no depth, or what it covers would hide what is drawn after
 * it (a decal would cut the smoke and the water behind it). Post materials
 * draw no scene depth and are left out.
 */
TEST_F(MaterialManagerTest,BlendedSceneMaterialsWriteNoDepth) {
	const std::string root = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
	const char *const libraries[] = {
		"core/materials/render.mat", "core/materials/default.mat", "core/materials/billboard.mat",
		"core/materials/grass.mat", "core/materials/gui.mat", "core/materials/particles.mat",
		"core/materials/sky.mat", "core/materials/terrain.mat", "core/materials/volume.mat",
		"core/materials/water.mat", "demo/demo.mat",
	};
	std::set<std::string> checked;
	for(const char *name : libraries) {
		std::string path = root + name;
		std::string log = logOf([&]() { ASSERT_EQ(manager->load(path.c_str()),1); });
		EXPECT_EQ(log.find("rror"),std::string::npos) << log;
		int library = manager->findLibrary(path.c_str());
		ASSERT_GE(library,0) << name;
		for(int i = 0; i < manager->getNumMaterials(library); i++) {
			Material *material = manager->getMaterial(library,i);
			if(material->isTransparent() == 0) continue;
			bool scene = false;
			for(const Material *m = material; m && !scene; m = m->getParent()) {
				for(int type = Material::TYPE_BEGIN; type <= Material::TYPE_END; type++) {
					if(m->getShaderList(RENDER_PASS_AMBIENT,type).size()) scene = true;
				}
			}
			if(!scene) continue;
			checked.insert(material->getName());
			EXPECT_EQ(material->getDepthMask(),0) << name << " " << material->getName();
		}
	}
	// the filter does not pass them by: a blended child and a post material
	for(const char *name : { "decal_base", "billboard_glow", "volume_box_base", "water_volume", "demo_smoke" }) EXPECT_EQ(checked.count(name),1u) << name;
	EXPECT_EQ(checked.count("render_fade"),0u);
}

TEST_F(MaterialManagerTest,SavedLibraryLoadsBack) {
	ASSERT_EQ(manager->load(data("base.mat").c_str()),1);
	std::string copy = dir + "/copy.mat";
	std::string text;
	{
		Xml xml("materials","version=1.05");
		for(int i = 0; i < manager->getNumMaterials(0); i++) manager->getMaterial(0,i)->save(xml.addChild("material"));
		ASSERT_EQ(xml.save(copy.c_str()),1);
	}
	delete engine.material_manager;
	engine.material_manager = manager = new MaterialManager();
	ASSERT_EQ(manager->load(copy.c_str()),1);
	Material *child = manager->findMaterial("child");
	ASSERT_NE(child,nullptr);
	EXPECT_EQ(child->getTwoSided(),1);
	EXPECT_EQ(child->getState(0),1);
	EXPECT_EQ(manager->findMaterial("base")->getShaderList(1,23).size(),2);
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

TEST_F(MaterialManagerTest,EditingAndItsRefusals) {
	makeTree();
	std::string locked = library("locked.mat","<material name=\"fixed\" parent=\"side\"/>\n","version=\"1.05\" editable=\"0\"");
	ASSERT_EQ(manager->load(locked.c_str()),1);
	struct Case {
		std::function<int()> call;
		const char *message;
	};
	const char *lockedp = locked.c_str();
	const char *ap = a.c_str();
	const char *bp = b.c_str();
	const Case cases[] = {
		{ [&]() { return manager->inheritMaterial("ghost",nullptr,"x"); }, "MaterialManager::inheritMaterial(): can't find \"ghost\" material\n" },
		{ [&]() { return manager->inheritMaterial("root",nullptr,"leaf"); }, "MaterialManager::inheritMaterial(): new material name \"leaf\" is already defined\n" },
		{ [&]() { return manager->inheritMaterial("root",lockedp,"x"); }, "MaterialManager::inheritMaterial(): can't inherit material into the non-editable library\n" },
		{ [&]() { return manager->inheritMaterial("side",ap,"x"); }, "MaterialManager::inheritMaterial(): can't inherit material into the parent library\n" },
		{ [&]() { return manager->cloneMaterial("root",nullptr,"x"); }, "MaterialManager::cloneMaterial(): can't clone \"root\" parent material\n" },
		{ [&]() { return manager->cloneMaterial("fixed",nullptr,"x"); }, "MaterialManager::cloneMaterial(): can't clone material into the non-editable library\n" },
		{ [&]() { return manager->moveMaterial("root",nullptr,"x"); }, "MaterialManager::moveMaterial(): can't move \"root\" parent material\n" },
		{ [&]() { return manager->moveMaterial("fixed",nullptr,"x"); }, "MaterialManager::moveMaterial(): can't move material from the non-editable library\n" },
		{ [&]() { return manager->moveMaterial("mid",bp,"mid"); }, "MaterialManager::moveMaterial(): can't move material into the child library\n" },
		{ [&]() { return manager->moveMaterial("mid",ap,"leaf"); }, "MaterialManager::moveMaterial(): new material name \"leaf\" is already defined\n" },
		{ [&]() { return manager->removeMaterial("root"); }, "MaterialManager::removeMaterial(): can't remove \"root\" parent material\n" },
		{ [&]() { return manager->removeMaterial("fixed"); }, "MaterialManager::removeMaterial(): can't remove material from the non-editable library\n" },
		{ [&]() { return manager->clear(ap); }, "MaterialManager::clear(): can't clear \"" },
	};
	std::string before = names(0) + "|" + names(1) + "|" + names(2);
	for(const Case &c : cases) {
		int result = 1;
		std::string log = logOf([&]() { result = c.call(); });
		EXPECT_EQ(result,0) << c.message;
		EXPECT_EQ(log.compare(0,strlen(c.message),c.message),0) << c.message << "\n" << log;
		EXPECT_EQ(names(0) + "|" + names(1) + "|" + names(2),before) << c.message;
		EXPECT_EQ(manager->isMaterial("x"),0);
	}
	EXPECT_EQ(manager->findMaterial("side")->getNumChilds(),1) << "the refused removal kept the subtree";
	
	// what succeeds
	EXPECT_EQ(manager->moveMaterial("mid",nullptr,"mid"),1);
	EXPECT_EQ(names(0),"root,mid,leaf");
	EXPECT_EQ(manager->inheritMaterial("leaf",b.c_str(),"leaf2"),1);
	EXPECT_EQ(manager->findMaterial("leaf2")->getParent(),manager->findMaterial("leaf"));
	EXPECT_EQ(manager->cloneMaterial("leaf",nullptr,"twin"),1);
	EXPECT_EQ(manager->findMaterial("twin")->getParent(),manager->findMaterial("mid"));
	EXPECT_EQ(names(0),"root,mid,leaf,twin");
	EXPECT_EQ(manager->moveMaterial("twin",b.c_str(),"renamed"),1);
	EXPECT_EQ(names(1),"side,leaf2,renamed");
	EXPECT_EQ(manager->isMaterial("twin"),0);
	EXPECT_EQ(manager->removeMaterial("mid"),1);
	EXPECT_EQ(names(0),"root");
	EXPECT_EQ(names(1),"side") << "the whole subtree went";
	EXPECT_EQ(manager->isMaterial("leaf2"),0);
}

TEST_F(MaterialManagerTest,MoveGoesAheadOfItsChildren) {
	a = library("a.mat","<material name=\"root\"/>\n");
	b = library("b.mat","<material name=\"mid\" parent=\"root\"/>\n");
	std::string c = library("c.mat","<material name=\"other\"/><material name=\"leaf\" parent=\"mid\"/>\n");
	ASSERT_EQ(manager->load(a.c_str()),1);
	ASSERT_EQ(manager->load(b.c_str()),1);
	ASSERT_EQ(manager->load(c.c_str()),1);
	ASSERT_EQ(manager->moveMaterial("mid",c.c_str(),"mid"),1);
	EXPECT_EQ(names(1),"");
	EXPECT_EQ(names(2),"mid,other,leaf");
	ASSERT_EQ(manager->save(c.c_str()),1);
	
	delete engine.material_manager;
	engine.material_manager = manager = new MaterialManager();
	ASSERT_EQ(manager->load(a.c_str()),1);
	std::string log = logOf([&]() { EXPECT_EQ(manager->load(c.c_str()),1); });
	EXPECT_EQ(log.find("can't"),std::string::npos) << log;
	EXPECT_EQ(names(1),"mid,other,leaf");
}

/* A descendant whose removal is refused (not editable, or in a library that
 * is not) stays with its own subtree and what it sets itself, under the
 * parent of the material asked for, and the removal goes on; the library
 * still loads back. A refused descendant used to stop the whole removal.
 */
TEST_F(MaterialManagerTest,RemovalGoesOnPastARefusedDescendant) {
	a = library("a.mat",
		"<material name=\"root\"/>"
		"<material name=\"mid\" parent=\"root\"><options order=\"7\"/></material>"
		"<material name=\"stuck\" parent=\"mid\" editable=\"0\"><options order=\"3\"/></material>"
		"<material name=\"under\" parent=\"stuck\"/>"
		"<material name=\"gone\" parent=\"mid\"/>"
		"<material name=\"deep\" parent=\"gone\" editable=\"0\"/>\n");
	std::string locked = library("locked.mat","<material name=\"far\" parent=\"gone\"/>\n","version=\"1.05\" editable=\"0\"");
	ASSERT_EQ(manager->load(a.c_str()),1);
	ASSERT_EQ(manager->load(locked.c_str()),1);
	std::string log = logOf([&]() { EXPECT_EQ(manager->removeMaterial("mid"),1); });
	EXPECT_EQ(log,
		"MaterialManager::removeMaterial(): can't remove non-editable \"stuck\" material\n"
		"MaterialManager::removeMaterial(): can't remove non-editable \"deep\" material\n"
		"MaterialManager::removeMaterial(): can't remove material from the non-editable library\n");
	EXPECT_EQ(names(0),"root,stuck,under,deep");
	EXPECT_EQ(names(1),"far");
	EXPECT_EQ(manager->isMaterial("mid"),0);
	EXPECT_EQ(manager->isMaterial("gone"),0);
	Material *root = manager->findMaterial("root");
	struct Kept {
		const char *name;
		const char *parent;
		int order;
	};
	const Kept kept[] = {
		{ "stuck", "root", 3 },
		{ "under", "stuck", 3 },
		{ "deep", "root", 0 },
		{ "far", "root", 0 },
	};
	for(const Kept &k : kept) {
		Material *m = manager->findMaterial(k.name);
		ASSERT_NE(m,nullptr) << k.name;
		EXPECT_EQ(m->getParent(),manager->findMaterial(k.parent)) << k.name;
		EXPECT_EQ(m->getOrder(),k.order) << k.name;
	}
	ASSERT_EQ(root->getNumChilds(),3);
	EXPECT_STREQ(root->getChild(0)->getName(),"stuck");
	EXPECT_STREQ(root->getChild(1)->getName(),"deep");
	EXPECT_STREQ(root->getChild(2)->getName(),"far");
	
	// what stayed is written under its new parent and reads back
	ASSERT_EQ(manager->save(a.c_str()),1);
	delete engine.material_manager;
	engine.material_manager = manager = new MaterialManager();
	log = logOf([&]() { EXPECT_EQ(manager->load(a.c_str()),1); });
	EXPECT_EQ(log.find("can't"),std::string::npos) << log;
	EXPECT_EQ(names(0),"root,stuck,under,deep");
	EXPECT_EQ(manager->findMaterial("deep")->getParent(),manager->findMaterial("root"));
}

TEST_F(MaterialManagerTest,ClearWaitsForTheLibrariesThatInherit) {
	a = library("a.mat","<material name=\"root\"/><material name=\"mid\" parent=\"root\"/><material name=\"stuck\" parent=\"mid\" editable=\"0\"/>\n");
	ASSERT_EQ(manager->load(a.c_str()),1);
	
	// a library is cleared once nothing depends on it
	b = library("b.mat","<material name=\"kid\" parent=\"root\"/>\n");
	std::string c = library("c.mat","<material name=\"last\"/>\n");
	ASSERT_EQ(manager->load(b.c_str()),1);
	ASSERT_EQ(manager->load(c.c_str()),1);
	logOf([&]() { EXPECT_EQ(manager->clear(a.c_str()),0); });
	EXPECT_EQ(manager->removeMaterial("kid"),1);
	EXPECT_EQ(manager->clear(a.c_str()),1);
	EXPECT_EQ(manager->getNumLibraries(),2);
	EXPECT_EQ(manager->findLibrary(c.c_str()),1);
	EXPECT_EQ(manager->isMaterial("stuck"),0);
}

/******************************************************************************\
*
* World
*
\******************************************************************************/

TEST_F(MaterialManagerTest,WorldLibrariesAndState) {
	std::string fresh = dir + "/fresh.mat";
	ASSERT_EQ(manager->addWorldLibrary(fresh.c_str()),1);
	EXPECT_EQ(manager->getNumLibraries(),1);
	EXPECT_EQ(manager->addWorldLibrary(fresh.c_str()),1);
	EXPECT_EQ(manager->getNumWorldLibraries(),1);
	
	Xml world("world");
	Xml *block = world.addChild("materials");
	manager->saveWorld(block);
	ASSERT_EQ(world.getNumChilds(),1);
	EXPECT_STREQ(world.getChild(0)->getChild(0)->getData().get(),fresh.c_str());
	
	Buffer state;
	manager->saveState(state);
	EXPECT_EQ(state.getSize(),4 + 4 + (int)fresh.size() + 1);
	
	EXPECT_EQ(manager->removeWorldLibrary(fresh.c_str()),1);
	std::string log = logOf([&]() { EXPECT_EQ(manager->removeWorldLibrary(fresh.c_str()),0); });
	EXPECT_EQ(log,"MaterialManager::removeWorldLibrary(): can't find \"" + fresh + "\" world library\n");
	Xml world2("world");
	manager->saveWorld(world2.addChild("materials"));
	EXPECT_EQ(world2.getNumChilds(),0) << "no world libraries, no block";
	EXPECT_EQ(manager->getNumLibraries(),1);
	
	ASSERT_EQ(manager->clear(fresh.c_str()),1);
	state.seekSet(0);
	manager->restoreState(state);
	EXPECT_EQ(manager->getNumWorldLibraries(),1);
	EXPECT_EQ(manager->getNumLibraries(),1);
	manager->clearWorldLibraries();
	EXPECT_EQ(manager->getNumLibraries(),0);
	EXPECT_EQ(manager->getNumWorldLibraries(),0);
	
	Xml node("materials");
	node.addChild("library")->setData(fresh.c_str());
	node.addChild("book");
	log = logOf([&]() { manager->loadNode(&node); });
	EXPECT_EQ(log.find("MaterialManager::loadNode(): unknown node \"book\"\n") != std::string::npos,1) << log;
	EXPECT_EQ(manager->getNumLibraries(),1);
	EXPECT_EQ(manager->getNumWorldLibraries(),0);
}

/******************************************************************************\
*
* Shaders
*
\******************************************************************************/

TEST_F(MaterialManagerTest,ShaderWalks) {
	// nothing loaded: no division, no screen
	manager->loadShaders();
	manager->reloadShaders();
	manager->destroy();
	EXPECT_EQ(stages().size(),0u);
	
	ASSERT_EQ(manager->load(data("base.mat").c_str()),1);
	manager->reloadShaders();
	EXPECT_EQ(stages().size(),0u) << "nothing created yet";
	manager->loadShaders();
	EXPECT_EQ(stages().size(),12u);
	manager->reloadShaders();
	EXPECT_EQ(stages().size(),24u);
	manager->destroy();
	EXPECT_EQ(stages().size(),36u);
	
	DoneApp app;
	engine.app = &app;
	manager->loadShaders();
	engine.app = nullptr;
	EXPECT_EQ(stages().size(),40u) << "the closing application stops the walk";
}
