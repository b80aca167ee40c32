// Property libraries: loading, saving, the editing rules and the world's
// libraries.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "world/WorldFixture.h"

using namespace world_test;

using test_common::logOf;

namespace {

// Runs a real PropertyManager against library files written to a temporary directory. Each test
// writes its XML with write(), passes the path to the manager and checks three things: the return
// value, the counts and lookups afterwards, and the logged text. fails() is the common route for
// refused calls, since it checks for a 0 result and hands back the log. Library indexes follow
// load order, so the order of the load() calls decides what index 0 or 1 means later in a test.
class PropertyManagerTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// mkdtemp() replaces the X characters in place, so this has to be a writable array and
			// not a pointer to a literal.
			char path[] = "/tmp/velmora-properties-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
			manager = engine.property_manager;
		}
		void TearDown() override {
			// The world goes down first, while the library files still exist; the directory is
			// deleted after that.
			WorldFixture::TearDown();
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
		}
		// Writes a complete library file and returns its path. The closing tag is fixed to
		// properties, so a root of another name gives a file that is not well formed. The
		// temporary stream closes at the end of its statement, so the text is on disk before the
		// path is returned.
		std::string write(const std::string &name,const std::string &body,const std::string &root = "<properties version=\"1.00\">") {
			std::string path = dir + name;
			std::ofstream(path) << "<?xml version=\"1.0\"?>\n" << root << "\n" << body << "</properties>\n";
			return path;
		}
		std::string read(const std::string &path) {
			std::ifstream in(path);
			std::stringstream s;
			s << in.rdbuf();
			return s.str();
		}
		// what the call logs, with its result
		template <class F> std::string fails(F f) {
			// Starts at 1 so that the 0 checked below can only have come from the call.
			int ret = 1;
			std::string log = logOf([&] { ret = f(); });
			EXPECT_EQ(ret,0) << log;
			return log;
		}
		// Ends with a slash, so file names are appended directly.
		std::string dir;
		PropertyManager *manager;
};

// messages go to the standard output
template <class F> std::string messagesOf(F &&f) {
	// Text still buffered from earlier output would otherwise be flushed into the capture and
	// counted as the call's own.
	fflush(stdout);
	testing::internal::CaptureStdout();
	f();
	// Pushes out what f() printed before the capture is closed; text left in the buffer would be
	// missing from the result.
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

// Substring check that prints the whole log on failure. LOG appears twice in the expansion, so
// pass a stored string and not a call.
#define EXPECT_LOG(LOG,TEXT) EXPECT_NE((LOG).find(TEXT),std::string::npos) << (LOG)

} // namespace

/*
 */
TEST_F(PropertyManagerTest,LoadingAndTheLoadLine) {
	std::string one = write("one.prop","<property name=\"a\"/>\n");
	std::string two = write("two.prop","<property name=\"b\"/><property name=\"c\" parent=\"b\"/>\n");
	std::string log = messagesOf([&] { EXPECT_EQ(manager->load(one.c_str()),1); });
	// The count and the noun are both checked: one entry gives "1 property", two give "2
	// properties".
	EXPECT_LOG(log,"Loading \"" + one + "\" 1 property ");
	log = messagesOf([&] { EXPECT_EQ(manager->load(two.c_str()),1); });
	EXPECT_LOG(log,"Loading \"" + two + "\" 2 properties ");
	
	// loaded again by the same path, a tail at "/" or the bare name: not read
	log = messagesOf([&] {
		// A repeated load still returns 1, so callers can't tell it from a first one by the
		// result.
		EXPECT_EQ(manager->load(two.c_str()),1);
		EXPECT_EQ(manager->load("two.prop"),1);
	});
	EXPECT_EQ(log.find("Loading"),std::string::npos) << log;
	EXPECT_EQ(manager->getNumLibraries(),2);
	EXPECT_EQ(manager->isLibrary("two.prop"),1);
	EXPECT_EQ(manager->isLibrary("wo.prop"),0) << "a tail must start at a \"/\"";
	// The match also works the other way round: here the loaded path is the tail of a longer name,
	// starting at its own leading slash.
	EXPECT_EQ(manager->isLibrary(("/x" + two).c_str()),1);
	EXPECT_EQ(manager->isLibrary(nullptr),0);
	
	// a child before its parent fails alone; a repeated name is refused
	std::string order = write("order.prop","<property name=\"kid\" parent=\"dad\"/><property name=\"dad\"/><property name=\"a\"/>\n<other/>\n");
	// The load returns 1 although two properties and one node are refused: bad entries are logged
	// and skipped, and the rest of the file is kept.
	log = logOf([&] { EXPECT_EQ(manager->load(order.c_str()),1); });
	EXPECT_LOG(log,"Property::load(): can't find \"dad\" parent property");
	EXPECT_LOG(log,"PropertyManager::load(): can't load \"kid\" property from \"" + order + "\" file");
	EXPECT_LOG(log,"PropertyManager::load(): \"a\" property is already defined");
	EXPECT_LOG(log,"PropertyManager::load(): unknown node \"other\"");
	EXPECT_EQ(manager->isProperty("dad"),1);
	EXPECT_EQ(manager->isProperty("kid"),0);
	// The first definition wins: "a" still belongs to library 0, one.prop, and not to the file
	// that repeated it.
	EXPECT_EQ(manager->findPropertyLibrary("a"),0);
	
	log = fails([&] { return manager->load((dir + "missing.prop").c_str()); });
	EXPECT_LOG(log,"PropertyManager::load(): can't open \"" + dir + "missing.prop\" file");
	std::string bad = write("bad.prop","<property name=\"z\"/>\n","<materials version=\"1.00\">");
	// Overwrites the file with a well-formed document, so that the refusal comes from the root's
	// name and not from the mismatched closing tag write() left.
	std::ofstream(bad) << "<?xml version=\"1.0\"?>\n<materials version=\"1.00\"/>\n";
	log = fails([&] { return manager->load(bad.c_str()); });
	EXPECT_LOG(log,"PropertyManager::load(): bad properties library file \"" + bad + "\"");
}

TEST_F(PropertyManagerTest,SaveIsStable) {
	// Covers the parameter types, slider flags, conditions and overrides in one file. s="1 2" on
	// "i" is a condition on state "s", and t="0" on "e" refers to a state that "kid" only
	// inherits.
	std::string all = write("all.prop",
		"<property name=\"base\" hidden=\"1\">\n"
		" <options collision=\"0\"/>\n"
		" <state name=\"s\" type=\"switch\" items=\"x,y,z\">2</state>\n"
		" <state name=\"t\" hidden=\"1\">1</state>\n"
		" <parameter name=\"i\" min=\"-1\" max=\"5\" flags=\"min_expand\" s=\"1 2\">3</parameter>\n"
		" <parameter name=\"f\" type=\"float\" max=\"4\" flags=\"log10,expand\">0.5</parameter>\n"
		" <parameter name=\"g\" type=\"toggle\">1</parameter>\n"
		" <parameter name=\"w\" type=\"switch\" items=\"p,q\">1</parameter>\n"
		" <parameter name=\"n\" type=\"string\">a b</parameter>\n"
		" <parameter name=\"c\" type=\"color\">0.1 0.2 0.3 1</parameter>\n"
		" <description>all six</description>\n"
		"</property>\n"
		"<property name=\"kid\" parent=\"base\" editable=\"0\">\n"
		" <options intersection=\"0\"/>\n"
		" <state name=\"s\">1</state>\n"
		" <parameter name=\"f\">0.25</parameter>\n"
		" <parameter name=\"e\" type=\"int\" t=\"0\">9</parameter>\n"
		"</property>\n");
	ASSERT_EQ(manager->load(all.c_str()),1);
	ASSERT_EQ(manager->save(all.c_str()),1);
	// The reference is the manager's own first output, not the handwritten text, whose spacing and
	// attribute order need not survive a save.
	std::string first = read(all);
	// Drops the properties from memory, so the next load has to read the saved file instead of
	// finding the library already loaded.
	ASSERT_EQ(manager->clear(all.c_str()),1);
	ASSERT_EQ(manager->load(all.c_str()),1);
	ASSERT_EQ(manager->save(all.c_str()),1);
	EXPECT_EQ(read(all),first);
	Property *kid = manager->findProperty("kid");
	ASSERT_NE(kid,nullptr);
	EXPECT_EQ(kid->getState(kid->findState("s")),1);
	EXPECT_FLOAT_EQ(kid->getParameterFloat(kid->findParameter("f")),0.25f);
	EXPECT_EQ(kid->getIntersection(),0);
	// "kid" sets only intersection itself; the 0 for collision comes from "base".
	EXPECT_EQ(kid->getCollision(),0);
	EXPECT_EQ(kid->isEditable(),0);
	
	std::string locked = write("locked.prop","<property name=\"l\"/>\n","<properties version=\"1.00\" editable=\"0\">");
	manager->load(locked.c_str());
	std::string log = fails([&] { return manager->save(locked.c_str()); });
	EXPECT_LOG(log,"PropertyManager::save(): can't save non-editable");
	log = fails([&] { return manager->save("nothing"); });
	EXPECT_LOG(log,"PropertyManager::save(): can't find \"nothing\" properties library");
}

TEST_F(PropertyManagerTest,EditingRules) {
	std::string a = write("a.prop","<property name=\"root\"/><property name=\"mid\" parent=\"root\"/>\n");
	std::string b = write("b.prop","<property name=\"leaf\" parent=\"mid\"/>\n");
	// Written here but loaded only for the removal check below, because its non-editable "fixed"
	// inherits from "mid".
	std::string c = write("c.prop","<property name=\"fixed\" parent=\"mid\" editable=\"0\"/>\n","<properties version=\"1.00\" editable=\"0\">");
	ASSERT_EQ(manager->load(a.c_str()),1);
	ASSERT_EQ(manager->load(b.c_str()),1);
	
	// clearing a library that others inherit from fails and changes nothing
	std::string log = fails([&] { return manager->clear(a.c_str()); });
	EXPECT_LOG(log,"PropertyManager::clear(): can't clear \"" + a + "\" properties library");
	EXPECT_EQ(manager->getNumLibraries(),2);
	
	// inherit and clone: names, the parent's library and order
	EXPECT_EQ(manager->inheritProperty("mid",nullptr,"mid2"),1);
	// With no library given the child goes into its parent's library, at the end: root, mid, mid2.
	EXPECT_EQ(manager->getPropertyName(0,2),std::string("mid2"));
	// "leaf" lives in b, which already inherits from a. A child of "leaf" inside a would make the
	// two libraries depend on each other.
	log = fails([&] { return manager->inheritProperty("leaf",a.c_str(),"x"); });
	EXPECT_LOG(log,"PropertyManager::inheritProperty(): can't inherit property into the parent library");
	log = fails([&] { return manager->inheritProperty("mid",nullptr,"root"); });
	EXPECT_LOG(log,"PropertyManager::inheritProperty(): new property name \"root\" is already defined");
	log = fails([&] { return manager->cloneProperty("root",nullptr,"r2"); });
	EXPECT_LOG(log,"PropertyManager::cloneProperty(): can't clone \"root\" parent property");
	EXPECT_EQ(manager->cloneProperty("leaf",nullptr,"leaf2"),1);
	// A clone is a sibling: it takes the parent of "leaf", not "leaf" itself.
	EXPECT_EQ(manager->findProperty("leaf2")->getParent(),manager->findProperty("mid"));
	for(const char *empty : { (const char*)nullptr, "" }) {
		fails([&] { return manager->cloneProperty("leaf",nullptr,empty); });
		fails([&] { return manager->inheritProperty("leaf",nullptr,empty); });
		fails([&] { return manager->moveProperty("leaf",nullptr,empty); });
	}
	
	// move: a child in the target puts the property in front of it
	EXPECT_EQ(manager->inheritProperty("root",nullptr,"top"),1);
	EXPECT_EQ(manager->inheritProperty("top",b.c_str(),"under"),1);
	EXPECT_EQ(manager->moveProperty("top",b.c_str(),"top"),1);
	// "top" has to come before its child "under" in b, since loading a file refuses a child that
	// precedes its parent.
	EXPECT_EQ(manager->getPropertyName(1,0),std::string("top"));
	// below a child's library it can't go
	std::string d = write("d.prop","<property name=\"other\"/>\n");
	ASSERT_EQ(manager->load(d.c_str()),1);
	// d was loaded after b, where "under" lives, so the parent would end up in a later library
	// than its child.
	log = fails([&] { return manager->moveProperty("top",d.c_str(),"top"); });
	EXPECT_LOG(log,"PropertyManager::moveProperty(): can't move property into the child library");
	EXPECT_EQ(manager->moveProperty("top",a.c_str(),"top"),1);
	ASSERT_EQ(manager->clear(d.c_str()),1);
	// Without a target library the move is a plain rename, and the property stays in library 0.
	EXPECT_EQ(manager->moveProperty("mid2",nullptr,"renamed"),1);
	EXPECT_EQ(manager->isProperty("mid2"),0);
	EXPECT_EQ(manager->findPropertyLibrary("renamed"),0);
	log = fails([&] { return manager->moveProperty("root",nullptr,"r"); });
	EXPECT_LOG(log,"PropertyManager::moveProperty(): can't move \"root\" parent property");
	
	// a non-editable descendant fails the removal before anything changes
	ASSERT_EQ(manager->load(c.c_str()),1);
	log = fails([&] { return manager->removeProperty("mid"); });
	EXPECT_LOG(log,"PropertyManager::removeProperty(): can't remove non-editable \"fixed\" property");
	EXPECT_EQ(manager->isProperty("mid"),1);
	EXPECT_EQ(manager->isProperty("leaf"),1);
	// Being non-editable stops a library from being saved, but not from being cleared.
	ASSERT_EQ(manager->clear(c.c_str()),1);
	
	// removal takes the descendants and the nodes' use of them
	TestNode node(Node::NODE_DUMMY);
	node.setProperty("leaf");
	ASSERT_NE(node.getProperty(),nullptr);
	// "mid" has descendants in both libraries: "leaf" and "leaf2" in b, "renamed" in a. One call
	// removes them all.
	EXPECT_EQ(manager->removeProperty("mid"),1);
	EXPECT_EQ(manager->isProperty("leaf"),0);
	EXPECT_EQ(manager->isProperty("leaf2"),0);
	EXPECT_EQ(manager->isProperty("renamed"),0);
	EXPECT_EQ(node.getProperty(),nullptr);
	log = fails([&] { return manager->removeProperty("root"); });
	EXPECT_LOG(log,"PropertyManager::removeProperty(): can't remove \"root\" parent property");
	
	// the dependent library first, then the other
	EXPECT_EQ(manager->clear(b.c_str()),1);
	// b still held "under", a child of "top" in a, so a could be cleared only once b was gone.
	EXPECT_EQ(manager->clear(a.c_str()),1);
	EXPECT_EQ(manager->getNumLibraries(),0);
}

TEST_F(PropertyManagerTest,WorldLibraries) {
	std::string fresh = dir + "fresh.prop";
	// The file doesn't exist yet: the call creates it on disk as an empty library, loads it and
	// enters it in the world's list.
	EXPECT_EQ(manager->addWorldLibrary(fresh.c_str()),1);
	EXPECT_EQ(manager->getNumLibraries(),1);
	EXPECT_EQ(manager->isLibraryEditable(0),1);
	EXPECT_EQ(manager->getNumProperties(0),0);
	EXPECT_NE(read(fresh).find("<properties version=\"1.00\""),std::string::npos) << read(fresh);
	// Adding the same path again succeeds but leaves one entry.
	EXPECT_EQ(manager->addWorldLibrary(fresh.c_str()),1);
	EXPECT_EQ(manager->getNumWorldLibraries(),1);
	
	Xml world("world");
	manager->saveWorld(world.addChild("properties"));
	ASSERT_EQ(world.isChild("properties"),1);
	EXPECT_EQ(world.getChild("properties")->getChild(0)->getData(),fresh.c_str());
	
	Buffer state;
	manager->saveState(state);
	EXPECT_EQ(manager->clearWorldLibraries(),1);
	// Clearing the world's list unloads the libraries too, so the restore below has to load the
	// file again from the saved name.
	EXPECT_EQ(manager->getNumLibraries(),0);
	state.seekSet(0);
	EXPECT_EQ(manager->restoreState(state),1);
	EXPECT_EQ(manager->getNumLibraries(),1);
	EXPECT_EQ(manager->getNumWorldLibraries(),1);
	// Removing takes the name off the world's list and nothing more, unlike clearWorldLibraries().
	EXPECT_EQ(manager->removeWorldLibrary(fresh.c_str()),1);
	std::string log = fails([&] { return manager->removeWorldLibrary(fresh.c_str()); });
	EXPECT_LOG(log,"PropertyManager::removeWorldLibrary(): can't find");
	EXPECT_EQ(manager->getNumLibraries(),1) << "the library stays loaded";
	
	// no world libraries: no element
	Xml empty("world");
	manager->saveWorld(empty.addChild("properties"));
	// The element was already attached when it was passed in, so its absence means saveWorld()
	// took it out again.
	EXPECT_EQ(empty.isChild("properties"),0);
	EXPECT_EQ(manager->clearWorldLibraries(),0);
	
	Xml element("properties");
	element.addChild("library")->setData(fresh.c_str());
	element.addChild("junk");
	log = logOf([&] { manager->loadWorld(&element); });
	EXPECT_LOG(log,"PropertyManager::loadWorld(): unknown node \"junk\"");
	EXPECT_EQ(manager->getNumWorldLibraries(),1);
	
	// a world naming a library twice: the second clear finds nothing
	Xml twice("properties");
	twice.addChild("library")->setData(fresh.c_str());
	manager->loadWorld(&twice);
	// loadWorld() appends and keeps duplicates: one entry from the element above plus one from
	// this gives 2, where addWorldLibrary() kept one.
	EXPECT_EQ(manager->getNumWorldLibraries(),2);
	log = fails([&] { return manager->clearWorldLibraries(); });
	EXPECT_LOG(log,"PropertyManager::clear(): can't find \"" + fresh + "\" properties library");
	// The 0 result reports the failed second clear, yet the library is unloaded and the list
	// emptied all the same.
	EXPECT_EQ(manager->getNumLibraries(),0);
	EXPECT_EQ(manager->getNumWorldLibraries(),0);
}
