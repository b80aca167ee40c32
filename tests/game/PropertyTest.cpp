// Properties: values up the chain, own bits, conditions, the three stored
// forms and cached lookups from several threads.

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <thread>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/FloatTexts.h"
#include "common/LogCapture.h"
#include "common/PropertyLibrary.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"

using test_common::logOf;

namespace {

// Checks single properties through one small library that is loaded afresh for each test. "base"
// defines the values, "child" overrides nothing, and "wet" overrides a few and adds "grip", so a
// read from either child shows whether a value is its own or its parent's. Tests that need a
// throwaway property call inherit(nullptr) and delete the result themselves. The same values are
// then sent through the library element, the world element and the binary state, which do not
// carry the same set of fields.
const char *library_text =
	"<?xml version=\"1.0\"?>\n"
	"<properties version=\"1.00\">\n"
	" <property name=\"base\">\n"
	"  <state name=\"mode\" type=\"switch\" items=\"off,low,high\">0</state>\n"
	"  <state name=\"lit\">1</state>\n"
	"  <parameter name=\"friction\" type=\"float\" min=\"0\" max=\"2\" flags=\"log10,expand\">0.7</parameter>\n"
	"  <parameter name=\"count\" min=\"-3\" max=\"9\">4</parameter>\n"
	"  <parameter name=\"shown\" type=\"toggle\" mode=\"1 2\">1</parameter>\n"
	"  <parameter name=\"kind\" type=\"switch\" items=\"a,b\">1</parameter>\n"
	"  <parameter name=\"label\" type=\"string\">stone</parameter>\n"
	"  <parameter name=\"tint\" type=\"color\">0.1 0.2 0.3 0.4</parameter>\n"
	"  <parameter name=\"plain\" type=\"color\" hidden=\"1\">1 2 3</parameter>\n"
	"  <description>rock</description>\n"
	" </property>\n"
	" <property name=\"child\" parent=\"base\"/>\n"
	" <property name=\"wet\" parent=\"base\" hidden=\"1\" editable=\"0\">\n"
	"  <options collision=\"0\"/>\n"
	"  <parameter name=\"friction\">0.2</parameter>\n"
	"  <parameter name=\"grip\" type=\"float\" lit=\"0\">3</parameter>\n"
	" </property>\n"
	"</properties>\n";

// Replaces the property manager in the global engine registry for the length of one test. The
// registry is copied before the change and put back afterwards, so other tests see the manager
// they had.
class PropertyTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.property_manager = new PropertyManager();
			ASSERT_EQ(loadPropertyLibrary(library_text),1);
			base = engine.property_manager->findProperty("base");
			child = engine.property_manager->findProperty("child");
			wet = engine.property_manager->findProperty("wet");
			// Fatal on purpose: the tests use these pointers without checking them again.
			ASSERT_TRUE(base && child && wet);
		}
		void TearDown() override {
			// Has to come before the registry is restored, since the restore overwrites the only
			// pointer to this manager.
			delete engine.property_manager;
			engine = saved;
		}
		EngineRegistry saved;
		// Looked up in the manager and not deleted by the tests, unlike the results of
		// inherit(nullptr).
		Property *base,*child,*wet;
};

} // namespace

/*
 */
TEST_F(PropertyTest,ChildReadsThroughItsParent) {
	EXPECT_EQ(base->getNumStates(),2);
	// "plain" has three numbers and is refused alone, which leaves friction, count, shown, kind,
	// label and tint.
	EXPECT_EQ(base->getNumParameters(),6) << "a color without four numbers is skipped";
	EXPECT_EQ(child->getNumStates(),2);
	EXPECT_EQ(child->getNumParameters(),6);
	EXPECT_EQ(child->getNumOwnStates(),0);
	EXPECT_EQ(child->getNumOwnParameters(),0);
	// getCompare() gives the property that really supplies the values: the parent as long as the
	// child differs in nothing, otherwise the child itself.
	EXPECT_EQ(child->getCompare(),base);
	EXPECT_STREQ(child->getDescription(),"rock");
	
	int friction = child->findParameter("friction");
	EXPECT_FLOAT_EQ(child->getParameterFloat(friction),0.7f);
	EXPECT_FLOAT_EQ(child->getParameterFloatMaxValue(friction),2.0f);
	EXPECT_EQ(child->getParameterSliderLog10(friction),1);
	// The flag "expand" turns on both ends of the slider, so the minimum and the maximum are
	// checked.
	EXPECT_EQ(child->getParameterSliderMinExpand(friction),1);
	EXPECT_EQ(child->getParameterSliderMaxExpand(friction),1);
	int count = child->findParameter("count");
	EXPECT_EQ(child->getParameterInt(count),4);
	EXPECT_EQ(child->getParameterIntMinValue(count),-3);
	EXPECT_EQ(child->getParameterIntMaxValue(count),9);
	EXPECT_STREQ(child->getParameterString(child->findParameter("label")),"stone");
	EXPECT_STREQ(child->getParameterSwitchItem(child->findParameter("kind"),1),"b");
	EXPECT_EQ(child->getStateType(child->findState("mode")),Property::STATE_SWITCH);
	EXPECT_EQ(child->getParameterType(child->findParameter("tint")),Property::PARAMETER_COLOR);
	
	// the overriding child reads its own value, the rest from its parent
	EXPECT_FLOAT_EQ(wet->getParameterFloat(wet->findParameter("friction")),0.2f);
	EXPECT_EQ(wet->getParameterInt(wet->findParameter("count")),4);
	// The six parameters of "base" plus its own "grip".
	EXPECT_EQ(wet->getNumParameters(),7);
	EXPECT_EQ(wet->getCollision(),0);
	EXPECT_EQ(wet->getIntersection(),1);
	EXPECT_EQ(wet->isHidden(),1);
	EXPECT_EQ(wet->isEditable(),0);
	
	// defaults for values nobody sets, and for bad indexes
	Property *node = base->inherit(nullptr);
	// An unnamed child answers with its parent's name.
	EXPECT_STREQ(node->getName(),"base");
	// A property without parameters has no index 0, so the read falls back to a zero color.
	vec4 none = Property().getParameterColor(0);
	EXPECT_EQ(none.w,0.0f);
	EXPECT_EQ(child->getParameterFloat(99),0.0f);
	EXPECT_EQ(child->getStateName(-1),nullptr);
	EXPECT_EQ(child->getParameterType(99),-1);
	child->setState(99,1);
	child->setParameterInt(-1,1);
	// Shows that the two writes to bad indexes were ignored; a stored value would have made the
	// child its own compare property.
	EXPECT_EQ(child->getCompare(),base);
	delete node;
}

TEST_F(PropertyTest,OwnValuesComeAndGo) {
	int friction = child->findParameter("friction");
	// a value within 1e-6 of the parent's is still the child's own
	child->setParameterFloat(friction,0.7f + 5e-7f);
	// The first own value copies the parent's whole list, so the count goes from 0 to 6 and not to
	// 1. It tells how long the copied list is, not how many values are overridden.
	EXPECT_EQ(child->getNumOwnParameters(),6);
	// Compared exactly: near 0.7 floats are about 6e-8 apart, so adding 5e-7 gives a different
	// number, and it must not be rounded to the parent's.
	EXPECT_EQ(child->getParameterFloat(friction),0.7f + 5e-7f);
	EXPECT_EQ(child->getCompare(),child);
	child->setParameterFloat(friction,0.7f);
	// Writing exactly the parent's value gives up the own one, and the child counts as equal to
	// its parent again.
	EXPECT_EQ(child->getCompare(),base);
	child->setParameterFloat(friction,0.7f + 2e-6f);
	EXPECT_EQ(child->getNumOwnParameters(),6);
	EXPECT_EQ(child->getCompare(),child);
	child->setParameterFloat(friction,0.7f);
	EXPECT_EQ(child->getCompare(),base);
	
	int lit = child->findState("lit");
	child->setState(lit,0);
	EXPECT_EQ(child->getCompare(),child);
	EXPECT_EQ(child->getState(lit),0);
	// 1 is what "base" holds for "lit", so this write takes the override away instead of storing a
	// second 1.
	child->setState(lit,1);
	EXPECT_EQ(child->getCompare(),base);
	
	child->setIntersection(0);
	EXPECT_EQ(child->getCompare(),child);
	child->setIntersection(1);
	EXPECT_EQ(child->getCompare(),base);
	
	int tint = child->findParameter("tint");
	// Differs from the parent's color in the last component alone, so a comparison that stopped at
	// the first three would miss it.
	vec4 near_tint(0.1f,0.2f,0.3f,0.4f + 5e-7f);
	child->setParameterColor(tint,near_tint);
	EXPECT_EQ(child->getCompare(),child);
	EXPECT_EQ(child->getParameterColor(tint).w,near_tint.w);
	child->setParameterColor(tint,vec4(0.1f,0.2f,0.3f,0.4f));
	EXPECT_EQ(child->getCompare(),base);
	child->setParameterString(child->findParameter("label"),"stone");
	EXPECT_EQ(child->getCompare(),base);
	child->setParameterString(child->findParameter("label"),"sand");
	EXPECT_STREQ(child->getParameterString(child->findParameter("label")),"sand");
	// The override went into the child's copy; the string in "base" is untouched.
	EXPECT_STREQ(base->getParameterString(base->findParameter("label")),"stone");
}

TEST_F(PropertyTest,ConditionsHideEntries) {
	int shown = child->findParameter("shown");
	int mode = child->findState("mode");
	// mode="1 2" on "shown" lists the state values that show it, so 0 hides it while 1 and 2 below
	// do not.
	EXPECT_EQ(child->isParameterHidden(shown),1) << "mode is 0";
	child->setState(mode,1);
	EXPECT_EQ(child->isParameterHidden(shown),0);
	child->setState(mode,2);
	EXPECT_EQ(child->isParameterHidden(shown),0);
	// The condition is judged by the state of the property asked: the child has mode 2, its parent
	// still 0.
	EXPECT_EQ(base->isParameterHidden(shown),1);
	
	int grip = wet->findParameter("grip");
	// "grip" asks for lit 0. "wet" doesn't set "lit", so the 1 inherited from "base" decides.
	EXPECT_EQ(wet->isParameterHidden(grip),1) << "lit is 1";
	
	// nine values, or a state index past a byte: the entry is refused
	std::string nine = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"n\" parent=\"base\">"
		"<parameter name=\"x\" mode=\"1 2 3 4 5 6 7 8 9\">1</parameter><parameter name=\"y\">2</parameter></property></properties>\n";
	std::string log = logOf([&] { loadPropertyLibrary(nine); });
	EXPECT_NE(log.find("Property::load_conditions(): can't load conditions values for \"mode\" state in \"n\" property"),std::string::npos) << log;
	Property *n = engine.property_manager->findProperty("n");
	ASSERT_NE(n,nullptr);
	// Only the entry with the bad condition is dropped; "y", which follows it in the same
	// property, is loaded.
	EXPECT_EQ(n->findParameter("x"),-1);
	EXPECT_NE(n->findParameter("y"),-1);
	
	// a state named like an element attribute is no condition
	std::string named = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"named\">"
		"<state name=\"name\">1</state><parameter name=\"count\">3</parameter></property></properties>\n";
	ASSERT_EQ(loadPropertyLibrary(named),1);
	Property *r = engine.property_manager->findProperty("named");
	ASSERT_NE(r,nullptr);
	// Taken as a condition, name="count" would be compared with the state's value 1 and hide the
	// parameter.
	EXPECT_EQ(r->isParameterHidden(r->findParameter("count")),0);
	Xml element("property");
	r->save(&element);
	// Child 0 is the state and child 1 the parameter. A condition written under the name of that
	// state would overwrite the parameter's own name attribute.
	EXPECT_EQ(element.getChild(1)->getArg("name"),"count");
	
	std::string many = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"many\">";
	// Gives indexes 0 to 129. The condition on "s129" needs index 129, above the 127 a signed byte
	// can hold, while "s3" is well inside.
	for(int i = 0; i < 130; i++) many += "<state name=\"s" + std::to_string(i) + "\">0</state>";
	many += "<parameter name=\"p\" s129=\"1\">1</parameter><parameter name=\"q\" s3=\"0\">1</parameter></property></properties>\n";
	log = logOf([&] { loadPropertyLibrary(many); });
	EXPECT_NE(log.find("Property::load_conditions(): can't load conditions for \"s129\" state in \"many\" property"),std::string::npos) << log;
	Property *m = engine.property_manager->findProperty("many");
	ASSERT_NE(m,nullptr);
	EXPECT_EQ(m->findParameter("p"),-1);
	// The condition s3="0" is met, as the states all start at 0.
	EXPECT_EQ(m->isParameterHidden(m->findParameter("q")),0);
}

TEST_F(PropertyTest,SavedStates) {
	Property *node = base->inherit(nullptr);
	Buffer empty;
	ASSERT_EQ(node->saveState(empty),1);
	// The three sections, options, states and parameters, are each written as an immediate end.
	EXPECT_EQ(empty.getSize(),3) << "a child setting nothing saves three zero bytes";
	
	node->setCollision(0);
	node->setParameterInt(node->findParameter("count"),7);
	node->setParameterFloat(node->findParameter("friction"),0.25f);
	node->setParameterString(node->findParameter("label"),"ice");
	node->setParameterColor(node->findParameter("tint"),vec4(1.0f));
	node->setParameterToggle(node->findParameter("shown"),0);
	node->setState(node->findState("mode"),2);
	Buffer buffer;
	node->saveState(buffer);
	
	// A second child of the same parent, so it knows the same names but starts with no values of
	// its own.
	Property *restored = base->inherit(nullptr);
	buffer.seekSet(0);
	ASSERT_EQ(restored->restoreState(buffer),1);
	// The restore must read exactly what was saved; stopping short or running over would put
	// whatever follows in the stream out of step.
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	EXPECT_EQ(restored->getCollision(),0);
	EXPECT_EQ(restored->getParameterInt(restored->findParameter("count")),7);
	EXPECT_FLOAT_EQ(restored->getParameterFloat(restored->findParameter("friction")),0.25f);
	EXPECT_STREQ(restored->getParameterString(restored->findParameter("label")),"ice");
	EXPECT_EQ(restored->getState(restored->findState("mode")),2);
	// colors and toggles live in the world element only
	EXPECT_FLOAT_EQ(restored->getParameterColor(restored->findParameter("tint")).x,0.1f);
	// Reads the 1 from "base": the 0 set on "node" was never written to the buffer.
	EXPECT_EQ(restored->getParameterToggle(restored->findParameter("shown")),1);
	
	Xml xml("property");
	node->saveWorld(&xml);
	Property *loaded = base->inherit(nullptr);
	ASSERT_EQ(loaded->loadWorld(&xml),1);
	// The same two values do come through the world element, which is why both forms are tested on
	// one node.
	EXPECT_FLOAT_EQ(loaded->getParameterColor(loaded->findParameter("tint")).x,1.0f);
	EXPECT_EQ(loaded->getParameterToggle(loaded->findParameter("shown")),0);
	EXPECT_EQ(loaded->getCollision(),0);
	
	// a name the property doesn't know fails the restore
	Property *other = wet->inherit(nullptr);
	// "grip" exists in "wet" but not in "base", so a child of "base" can't place the saved record.
	other->setParameterFloat(other->findParameter("grip"),9.0f);
	Buffer unknown;
	other->saveState(unknown);
	unknown.seekSet(0);
	int ret = 1;
	std::string log = logOf([&] { ret = restored->restoreState(unknown); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("Property::restoreState(): can't find property parameter"),std::string::npos) << log;
	
	// a record whose type is not the parameter's is refused
	Buffer mismatched;
	// Built by hand: no options, no states, then one parameter record made of a 1, the type, the
	// name and the value, and a 0 that ends the list. "label" is a string in the library, but the
	// record claims an int.
	mismatched.writeUChar(0);
	mismatched.writeUChar(0);
	mismatched.writeUChar(1);
	mismatched.writeUChar(Property::PARAMETER_INT);
	mismatched.writeString("label");
	mismatched.writeInt(5);
	mismatched.writeUChar(0);
	mismatched.seekSet(0);
	log = logOf([&] { ret = restored->restoreState(mismatched); });
	EXPECT_EQ(ret,0);
	// The refused record left the earlier value in place.
	EXPECT_STREQ(restored->getParameterString(restored->findParameter("label")),"ice");
	
	// unknown option numbers and state kinds cannot be skipped: the rest of
	// the stream would be read out of step
	struct Bad { const char *name; std::function<void(Buffer&)> write; const char *message; };
	// Each row writes a stream that is complete apart from one unknown number, kind or name, so
	// the failure can't come from running out of data.
	const Bad bads[] = {
		{ "option past the known ones", [](Buffer &b) { b.writeUChar(1); b.writeUChar(1); b.writeUChar(200); b.writeUChar(1); b.writeUChar(0); b.writeUChar(0); b.writeUChar(0); },
			"Property::restoreState(): can't find property option" },
		{ "state of an unknown kind", [](Buffer &b) { b.writeUChar(0); b.writeUChar(1); b.writeUChar(77); b.writeString("mode"); b.writeInt(1); b.writeUChar(0); b.writeUChar(0); },
			"Property::restoreState(): can't find property state" },
		{ "state unknown by name", [](Buffer &b) { b.writeUChar(0); b.writeUChar(1); b.writeUChar(Property::STATE_SWITCH); b.writeString("nothing"); b.writeInt(1); b.writeUChar(0); b.writeUChar(0); },
			"Property::restoreState(): can't find property state" },
	};
	for(const Bad &bad : bads) {
		Buffer stream;
		bad.write(stream);
		stream.seekSet(0);
		// Set back for each row, so a 0 left by the row before can't pass for this one's result.
		ret = 1;
		log = logOf([&] { ret = restored->restoreState(stream); });
		EXPECT_EQ(ret,0) << bad.name;
		EXPECT_NE(log.find(bad.message),std::string::npos) << bad.name << ": " << log;
	}
	
	// a root always writes its two options
	Buffer root;
	base->saveState(root);
	// Unlike the first byte of an empty child, this is 1 although both options of "base" have
	// their default values, as a root has no parent to take them from.
	EXPECT_EQ(root.getData()[0],1);
	delete node;
	delete restored;
	delete loaded;
	delete other;
}

TEST_F(PropertyTest,LibraryElement) {
	Xml xml("property");
	ASSERT_EQ(wet->save(&xml),1);
	EXPECT_EQ(xml.getArg("hidden"),"1");
	EXPECT_EQ(xml.getArg("editable"),"0");
	EXPECT_EQ(xml.getArg("parent"),"base");
	ASSERT_EQ(xml.isChild("options"),1);
	// "wet" overrides collision alone, so the inherited intersection must not be written as if it
	// were its own.
	EXPECT_EQ(xml.getChild("options")->getNumArgs(),1);
	EXPECT_EQ(xml.getChild("options")->getArg("collision"),"0");
	
	Xml root("property");
	base->save(&root);
	EXPECT_EQ(root.isChild("options"),0) << "a root with both options on writes none";
	EXPECT_EQ(root.isArg("hidden"),0);
	
	// reading its own output gives the same element again
	Property *copy = new Property();
	// Loaded straight from the element without going through the manager, so the copy can exist
	// next to the "base" that is already registered.
	ASSERT_EQ(copy->load(&root),1);
	Xml again("property");
	copy->save(&again);
	std::string a,b;
	Buffer ba,bb;
	EXPECT_EQ(root.getNumChilds(),again.getNumChilds());
	// Compares the two outputs child by child in order, so a swapped or lost entry shows up as a
	// different name, text or number of attributes.
	for(int i = 0; i < root.getNumChilds(); i++) {
		EXPECT_EQ(root.getChild(i)->getName(),again.getChild(i)->getName());
		EXPECT_EQ(root.getChild(i)->getData(),again.getChild(i)->getData());
		EXPECT_EQ(root.getChild(i)->getNumArgs(),again.getChild(i)->getNumArgs());
	}
	// Never registered with the manager, so the test has to delete it.
	delete copy;
}

/* A float parameter past the float range keeps its value and its range
 * through the library element, and a colour its component, through the
 * world element too: what is written as an infinity reads back as one.
 */
TEST_F(PropertyTest,InfiniteParametersReadBack) {
	// Has to stay a reference to the array: the index in the name below comes from the distance
	// between an element's address and its start.
	const auto &cases = test_common::infinite_float_texts;
	for(const test_common::FloatText &c : cases) {
		SCOPED_TRACE(c.text);
		std::string v = c.text;
		// Gives far0, far1 and so on. All cases go into one manager, which refuses a name that is
		// already defined.
		std::string name = std::string("far") + std::to_string(&c - cases);
		ASSERT_EQ(loadPropertyLibrary("<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"" + name + "\">"
			"<parameter name=\"reach\" type=\"float\" min=\"" + v + "\" max=\"" + v + "\">" + v + "</parameter>"
			"<parameter name=\"glow\" type=\"color\">0 0 0 " + v + "</parameter></property></properties>\n"),1);
		Property *far = engine.property_manager->findProperty(name.c_str());
		ASSERT_NE(far,nullptr);
		Xml saved("property");
		ASSERT_EQ(far->save(&saved),1);
		Xml text;
		// Printing the tree and parsing the text again sends the infinity through its written
		// form, not just through the element in memory.
		text.parse(saved.getSubTree().get());
		Property *copy = new Property();
		ASSERT_EQ(copy->load(&text),1) << saved.getSubTree().get();
		int reach = copy->findParameter("reach");
		int glow = copy->findParameter("glow");
		// The two indexes are also used on children of "far" below. That works because the copy
		// was read from the element "far" wrote and so has the same order.
		ASSERT_TRUE(reach != -1 && glow != -1);
		EXPECT_EQ(copy->getParameterFloat(reach),c.value) << saved.getSubTree().get();
		EXPECT_EQ(copy->getParameterFloatMinValue(reach),c.value) << saved.getSubTree().get();
		EXPECT_EQ(copy->getParameterFloatMaxValue(reach),c.value) << saved.getSubTree().get();
		EXPECT_EQ(copy->getParameterColor(glow).w,c.value) << saved.getSubTree().get();
		delete copy;
		
		Property *node = far->inherit(nullptr);
		// The sign is flipped so that the value differs from the inherited one; an equal value
		// would be no override and would not test the world element.
		node->setParameterFloat(reach,-c.value);
		// Puts the infinity in the first component, where the library text had it in the last.
		node->setParameterColor(glow,vec4(c.value,0.0f,0.0f,1.0f));
		Xml world("property");
		ASSERT_EQ(node->saveWorld(&world),1);
		text.parse(world.getSubTree().get());
		Property *loaded = far->inherit(nullptr);
		ASSERT_EQ(loaded->loadWorld(&text),1);
		EXPECT_EQ(loaded->getParameterFloat(reach),-c.value) << world.getSubTree().get();
		EXPECT_EQ(loaded->getParameterColor(glow).x,c.value) << world.getSubTree().get();
		// The child overrides the value but not the range, so the maximum is still the one "far"
		// was loaded with.
		EXPECT_EQ(loaded->getParameterFloatMaxValue(reach),c.value);
		delete loaded;
		delete node;
	}
}

/* An override that only hides an inherited entry keeps its copied lists:
 * the hidden flag lives in the copy, not in an own value.
 */
TEST_F(PropertyTest,LoadedOverrideHidesInheritedEntries) {
	std::string text = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"veiled\" parent=\"base\">"
		"<state name=\"lit\" hidden=\"1\"/><parameter name=\"count\" hidden=\"1\"/></property></properties>\n";
	ASSERT_EQ(loadPropertyLibrary(text),1);
	Property *veiled = engine.property_manager->findProperty("veiled");
	ASSERT_NE(veiled,nullptr);
	// Neither entry has a value, yet both lists are copied whole: two states and six parameters,
	// the same counts as in "base".
	EXPECT_EQ(veiled->getNumOwnStates(),2);
	EXPECT_EQ(veiled->getNumOwnParameters(),6);
	EXPECT_EQ(veiled->isStateHidden(veiled->findState("lit")),1);
	EXPECT_EQ(veiled->isParameterHidden(veiled->findParameter("count")),1);
	EXPECT_EQ(veiled->getState(veiled->findState("lit")),1) << "the value still comes from the parent";
	EXPECT_EQ(veiled->getParameterInt(veiled->findParameter("count")),4);
	// The hidden flag was set on the copy, so the parent's entry stays visible.
	EXPECT_EQ(base->isStateHidden(base->findState("lit")),0);
}

/* Two unnamed children of one library property share its cache and spin
 * word; every thread sees the same index.
 */
TEST_F(PropertyTest,CachedLookupsFromThreads) {
	Property *a = base->inherit(nullptr);
	Property *b = base->inherit(nullptr);
	// The first use ties slot 5 to "nothing" and stores the miss.
	EXPECT_EQ(a->findParameter("nothing",5),-1);
	// The slot answers with the stored -1 although "friction" exists, so a caller must keep one
	// slot number per name.
	EXPECT_EQ(a->findParameter("friction",5),-1) << "a slot stands for one name";
	std::vector<std::thread> pool;
	// One counter per thread: each thread writes its own element, so no lock is needed, and the
	// results are checked after the threads have ended.
	std::vector<int> wrong(8,0);
	// Looked up without a slot, so the expected index doesn't come from the cache under test.
	int expected = base->findParameter("friction");
	for(int t = 0; t < 8; t++) {
		pool.emplace_back([&,t] {
			// Odd threads use a and even ones b, so four threads on each child meet in the cache
			// of "base".
			Property *p = (t & 1) ? a : b;
			for(int i = 0; i < 100000; i++) {
				if(p->findParameter("friction",0) != expected) wrong[t]++;
				// A missing name takes the cached path as well, in a slot of its own so that it
				// can't disturb slot 0.
				if(p->findParameter("restitution",1) != -1) wrong[t]++;
			}
		});
	}
	// The threads use a, b and the counters by reference, so they must have finished before the
	// checks and the deletes.
	for(std::thread &t : pool) t.join();
	for(int t = 0; t < 8; t++) EXPECT_EQ(wrong[t],0) << t;
	delete a;
	delete b;
}
