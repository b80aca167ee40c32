// The world script API as scripts see it: the world and editor libraries,
// the NODE_* constants, the node classes with their checked indices, and
// nodes in saved script states.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "engine/scripts/EngineInterpreter.h"
#include "math/Transform.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/NodeDummy.h"
#include "world/nodes/WorldTrigger.h"

using namespace world_test;
using test_common::logOf;

namespace {

class WorldScriptApiTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			saved_interpreter = Interpreter::get();
			char path[] = "/tmp/velmora-worldapi-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			// The order matters for the check below. The registry's nodes go first, then the hosts
			// with whatever their scripts made and did not delete; a node still listed after that
			// has no owner left and is reported by type and name.
			engine.editor->clear();
			hosts.clear();
			Interpreter::set(saved_interpreter);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) ADD_FAILURE() << "left " << it->key->getTypeName() << " " << it->key->getName();
			WorldFixture::TearDown();
		}
		EngineInterpreter *host(const std::string &source) {
			std::string path = dir + "script" + std::to_string(hosts.size()) + ".cpp";
			std::ofstream(path) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			// The log is kept and shown only when loading fails, so a script that does not compile
			// explains itself in the test output.
			std::string log = logOf([&] { ok = h->load(path.c_str(),nullptr); });
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		// the printed result of a function, or the log when it wrote one
		static std::string call(EngineInterpreter *h,const char *function) {
			// A run that logs something returns the log in place of its result, so an expected
			// value such as "int: 12" also proves that the run was silent. Error cases search the
			// returned text for their message.
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		Interpreter *saved_interpreter;
		std::string dir;
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

// a trigger as a node with bounds of its own, filed in the spatial trees
WorldTrigger *box(const vec3 &at,const char *name) {
	// The size is 1, so the trigger reaches 0.5 from the given point along each axis.
	WorldTrigger *t = new WorldTrigger(vec3(1.0f));
	t->setName(name);
	t->setWorldTransform(translate(at));
	return t;
}

} // namespace

TEST_F(WorldScriptApiTest,NodeConstants) {
	EngineInterpreter *h = host(
		"string f() { return format(\"%d %d %d %d %d %d\",NODE_DUMMY,NODE_WORLD_CLUSTER,NODE_WORLD_TRIGGER,NODE_LIGHT_WORLD,NODE_OBJECT_SKY,NODE_PHYSICAL_WATER); }\n");
	// The numbers are written out so that a renumbered node type fails here and does not silently
	// change what scripts compare against.
	EXPECT_EQ(call(h,"f"),"string: \"0 5 6 18 38 45\"");
}

TEST_F(WorldScriptApiTest,VolumeQueriesByArgumentTypes) {
	std::unique_ptr<WorldTrigger> a(box(vec3(0.0f),"a")),b(box(vec3(5.0f,0.0f,0.0f),"b")),c(box(vec3(0.0f,0.0f,-20.0f),"c"));
	// Two triggers share the value 1 and the third has 2, so a query by data can show that it
	// drops repeats.
	Variable one(1),two(2);
	a->setData(&one);
	b->setData(&one);
	c->setData(&two);
	spatial()->update();
	// Each function packs two results into one number. boxes() finds a in the small box and a and
	// b in the long one: 1 * 10 + 2 = 12. spheres() finds b, then nothing of type NODE_DUMMY: 10.
	// data() gets the values 1 and 2 from three triggers: 2 * 10 + 1 + 2 = 23.
	EngineInterpreter *h = host(
		"int n[0];\n"
		"int boxes() { return engine.world.getIntersectionNodes(vec3(-1.0,-1.0,-1.0),vec3(1.0,1.0,1.0),-1,n) * 10 + engine.world.getIntersectionNodes(vec3(-1.0,-1.0,-1.0),vec3(6.0,1.0,1.0),NODE_WORLD_TRIGGER,n); }\n"
		"int spheres() { return engine.world.getIntersectionNodes(vec3(5.0,0.0,0.0),1.0,-1,n) * 10 + engine.world.getIntersectionNodes(vec3(5.0,0.0,0.0),1.0,NODE_DUMMY,n); }\n"
		"string first() { engine.world.getIntersectionNodes(vec3(5.0,0.0,0.0),1.0,-1,n); Node x = n[0]; return x.getName(); }\n"
		"int frustum() { return engine.world.getIntersectionNodes(perspective(60.0,1.0,0.1,10.0),lookAt(vec3(0.0,0.0,5.0),vec3(0.0,0.0,0.0),vec3(0.0,1.0,0.0)),-1,n); }\n"
		"int data() { return engine.world.getIntersectionNodesData(vec3(-30.0,-30.0,-30.0),vec3(30.0,30.0,30.0),-1,n) * 10 + n[0] + n[1]; }\n"
		"int bad() { return engine.world.getIntersectionNodes(1.0,vec3(1.0,1.0,1.0),-1,n); }\n"
		"int collision() { return engine.world.getCollisionObjects(perspective(60.0,1.0,0.1,100.0),perspective(60.0,1.0,0.1,100.0),n); }\n"
		"int objects() { return engine.world.getIntersectionObjects(vec3(0.0,0.0,0.0),100.0,n) + engine.world.getCollisionObjectsData(vec3(-1.0,-1.0,-1.0),vec3(1.0,1.0,1.0),n); }\n");
	EXPECT_EQ(call(h,"boxes"),"int: 12");
	EXPECT_EQ(call(h,"spheres"),"int: 10");
	EXPECT_EQ(call(h,"first"),"string: \"b\"");
	// The camera stands at z = 5 and sees 10 units, down to z = -5, so c at -20 is too far. At the
	// distance of b the view is about 3 wide to each side, and b begins at x = 4.5. Only a is
	// left.
	EXPECT_EQ(call(h,"frustum"),"int: 1");
	EXPECT_EQ(call(h,"data"),"int: 23") << "each distinct value once";
	EXPECT_NE(call(h,"bad").find("world_get_intersection_nodes(): unknown type of arguments (float,vec3)\n"),std::string::npos);
	// A pair of matrices is accepted by the node query, as frustum() shows, but not by the
	// collision query, which names the types it was given.
	EXPECT_NE(call(h,"collision").find("world_get_collision_objects(): unknown type of arguments (mat4,mat4)\n"),std::string::npos);
	// no objects here: the object queries answer empty
	EXPECT_EQ(call(h,"objects"),"int: 0");
}

TEST_F(WorldScriptApiTest,SegmentQueryWithoutHitEmptiesItsArray) {
	// The tens digit says that nothing was hit, the units digit is the size of the array
	// afterwards. An array left as it was would give 12 in f() and 11 in g().
	EngineInterpreter *h = host(
		"int r[0];\n"
		"int f() { r.append(5); r.append(6); int o = engine.world.getIntersection(vec3(0.0,0.0,0.0),vec3(0.0,0.0,10.0),~0,r); return (o == 0) * 10 + r.size(); }\n"
		"int g() { int x[0]; x.append(0); r.append(1); int o = engine.world.getIntersection(vec3(0.0,0.0,0.0),vec3(0.0,0.0,10.0),~0,x,r); return (o == 0) * 10 + r.size(); }\n");
	EXPECT_EQ(call(h,"f"),"int: 10");
	EXPECT_EQ(call(h,"g"),"int: 10");
}

TEST_F(WorldScriptApiTest,NodeMethodsAndCheckedIndices) {
	// Adding a zero vector before printing turns a component of -0 into 0; without it the format
	// could print "-0". The dummy d is global and made by init(), so scaled(), child() and
	// family() work on the same node.
	EngineInterpreter *h = host(
		"NodeDummy d;\n"
		"int init() { d = new NodeDummy(); return 1; }\n"
		"string scaled() { d.setScale(vec3(2.0,2.0,2.0)); d.setDirection(vec3(0.0,1.0,0.0)); vec3 s = d.getScale(); vec3 r = d.getDirection(); r += vec3(0.0,0.0,0.0); return format(\"%.4f %.4f %.4f|%.4f %.4f %.4f\",s.x,s.y,s.z,r.x,r.y,r.z); }\n"
		"string direction() { NodeDummy n = new NodeDummy(); vec3 r = n.getDirection() + vec3(0.0,0.0,0.0); delete n; return format(\"%g %g %g\",r.x,r.y,r.z); }\n"
		"int data() { NodeDummy n = new NodeDummy(); int ret = (n.getData() == 0); n.setData(\"x\"); ret = ret * 10 + (n.getData() == \"x\"); delete n; return ret; }\n"
		"int child() { d.getChild(99); return 1; }\n"
		"int editor() { engine.editor.getNode(1000); return 1; }\n"
		"int editor_name() { engine.editor.getNodeName(-1); return 1; }\n"
		"int update() { engine.world.getUpdateNode(3); return 1; }\n"
		"int frames() { WorldTransform t = new WorldTransform(\"none.spline\"); int n = t.addFrame(); t.setFrameTime(0,2.0); float x = t.getFrameTime(0); t.getFrameTime(1); return 1; }\n"
		"int family() { return d.isWorld() * 1000 + d.getType() * 100 + d.isObject() * 10 + (d.getParent() == 0); }\n"
		"string bone() { WorldTransformBone b = new WorldTransformBone(); WorldExpression e = new WorldExpression(); WorldTransformBone c = b.clone(); engine.editor.addNode(c); string r = b.getBone() + \"|\" + e.getExpression() + \"|\" + c.getTypeName(); return r; }\n");
	h->runFunction("init",0);
	// Turning the node must keep its scale: the scale is set first and is still 2 after
	// setDirection().
	EXPECT_EQ(call(h,"scaled"),"string: \"2.0000 2.0000 2.0000|0.0000 1.0000 0.0000\"");
	EXPECT_EQ(call(h,"direction"),"string: \"0 0 -1\"");
	EXPECT_EQ(call(h,"data"),"int: 11");
	// The digits are isWorld, type, isObject and having no parent. A dummy has type 0 and belongs
	// to neither family, so only the last one counts.
	EXPECT_EQ(call(h,"family"),"int: 1");
	struct Case { const char *function; const char *message; };
	const Case cases[] = {
		{ "child", "Node::getChild(): bad index 99\n" },
		{ "editor", "engine.editor.getNode(): bad index 1000\n" },
		{ "editor_name", "engine.editor.getNodeName(): bad index -1\n" },
		{ "update", "engine.world.getUpdateNode(): bad index 3\n" },
		{ "frames", "WorldTransform::getFrameTime(): bad index 1\n" },
	};
	for(const Case &c : cases) EXPECT_NE(call(h,c.function).find(c.message),std::string::npos) << c.function << ": " << call(h,c.function);
	// The bone and expression are empty on new nodes, hence nothing before each bar. The clone is
	// handed to the editor; the two other nodes are left for the host to clean up, which
	// TearDown() checks.
	EXPECT_EQ(call(h,"bone"),"string: \"||WorldTransformBone\"");
}

// a node scaled down to 1e-5, or a direction of length 1e-6, still gives
// and takes directions of unit length
TEST_F(WorldScriptApiTest,DirectionsOfTinyNodesHaveUnitLength) {
	// A scale of 1e-5 shrinks the axes of the node's matrix to that length, so a direction read
	// from them unscaled would print as 0.0000. The last vector is the scale divided by what was
	// set, and it has to be 1 after the turn as well.
	EngineInterpreter *h = host(
		"string tiny(float scale,float length) { NodeDummy n = new NodeDummy(); n.setScale(vec3(scale,scale,scale)); vec3 a = n.getDirection() + vec3(0.0,0.0,0.0); n.setDirection(vec3(0.0,length,0.0)); vec3 b = n.getDirection() + vec3(0.0,0.0,0.0); vec3 s = n.getScale() / scale; delete n; return format(\"%.4f %.4f %.4f|%.4f %.4f %.4f|%.4f %.4f %.4f\",a.x,a.y,a.z,b.x,b.y,b.z,s.x,s.y,s.z); }\n"
		"string t1() { return tiny(1.0,1.0); }\n"
		"string t2() { return tiny(1e-5,1.0); }\n"
		"string t3() { return tiny(1.0,1e-6); }\n"
		"string t4() { return tiny(1e-5,1e-6); }\n");
	// The four runs combine normal and tiny values of scale and length, and they share one
	// expected text because neither may show in the result.
	for(const char *f : { "t1", "t2", "t3", "t4" }) EXPECT_EQ(call(h,f),"string: \"0.0000 0.0000 -1.0000|0.0000 1.0000 0.0000|1.0000 1.0000 1.0000\"") << f;
}

TEST_F(WorldScriptApiTest,RegistryOwnsWhatScriptsHandIt) {
	EngineInterpreter *h = host(
		"int add() { NodeDummy n = new NodeDummy(); n.setName(\"given\"); NodeDummy c = new NodeDummy(); c.setParent(n); return engine.editor.addNode(n); }\n"
		"int find() { return engine.editor.findNode(\"given\") >= 0; }\n");
	EXPECT_EQ(call(h,"add"),"int: 1");
	// One addNode() call brings in two nodes, as the child comes along with its parent.
	EXPECT_EQ(engine.editor->getNumNodes(),2);
	// Ends the script's host while the registry holds the nodes. If the host still counted them as
	// its own, they would be deleted here and once more by the registry.
	hosts.clear();
	// the host's end deleted nothing the registry owns
	EXPECT_EQ(engine.editor->getNumNodes(),2);
	EXPECT_NE(engine.editor->getNodeByName("given"),nullptr);
}

TEST_F(WorldScriptApiTest,TargetNodesDropZeros) {
	// The array goes in as 0, a, a. The zero is dropped and the repeated node counts once, so it
	// comes back with one entry that is a: 1 * 10 + 1 = 11.
	EngineInterpreter *h = host(
		"WorldTrigger t;\n"
		"NodeDummy a;\n"
		"int n[0];\n"
		"int f() { t = new WorldTrigger(vec3(1.0,1.0,1.0)); a = new NodeDummy(); n.append(0); n.append(a); n.append(a); t.setTargetNodes(n); t.getTargetNodes(n); engine.world.addUpdateNodes(n); return n.size() * 10 + (n[0] == a); }\n");
	EXPECT_EQ(call(h,"f"),"int: 11");
}

TEST_F(WorldScriptApiTest,ScriptStateRestoresConstructedTriggerAndNullReference) {
	const char *source =
		"WorldTrigger t;\n"
		"Node gone;\n"
		"int init() { t = new WorldTrigger(vec3(2.0,3.0,4.0)); t.setName(\"kept\"); gone = engine.editor.getNode(0); return 1; }\n"
		"string check() { vec3 s = t.getSize(); return format(\"%s %g %g %g %d\",t.getName(),s.x,s.y,s.z,gone == 0); }\n";
	NodeDummy *registered = new NodeDummy();
	// Its place in the registry is index 0, which is where init() looks it up to fill the variable
	// "gone".
	engine.editor->addNode(registered);
	EngineInterpreter *h = host(source);
	ASSERT_EQ(h->runFunction("init",0),1);
	// Done before saving, so that the script's variable refers to a node that no longer exists. It
	// has to come back as null, the final 1 in the expected text, while the trigger the script
	// made is rebuilt with its name and size.
	engine.editor->removeNode(registered);
	Buffer state;
	ASSERT_EQ(h->saveState(state),1);
	EngineInterpreter *back = host(source);
	state.seekSet(0);
	ASSERT_EQ(back->restoreState(state),1);
	EXPECT_EQ(call(back,"check"),"string: \"kept 2 3 4 1\"");
}

TEST_F(WorldScriptApiTest,CallbackSettersWithoutAHostRaiseAnError) {
	// the interpreter runs outside every host's begin: no world host is current
	EngineInterpreter *h = host("WorldTrigger t;\nint f() { t = new WorldTrigger(vec3(1.0,1.0,1.0)); t.setEnterCallback(\"x\"); return 1; }\n");
	std::string log = logOf([&] { h->getInterpreter()->runFunction("f"); });
	EXPECT_NE(log.find("WorldTrigger::setEnterCallback(): no world script host is running\n"),std::string::npos) << log;
}

TEST_F(WorldScriptApiTest,LightClasses) {
	// The arrays c and d and the probe p are shared by the functions, so the calls below depend on
	// their order: resize() reads the probe just after eight() failed to set it.
	EngineInterpreter *h = host(
		"vec3 c[0];\n"
		"vec3 d[0];\n"
		"LightProb p;\n"
		"int init() { p = new LightProb(vec4(1.0,1.0,1.0,1.0),vec3(2.0,2.0,2.0)); return 1; }\n"
		"int eight() { forloop(int i = 0; 8) c.append(vec3(1.0,1.0,1.0)); p.setCoefficients(c); return 1; }\n"
		"string resize() { c.clear(); forloop(int i = 0; 12) c.append(vec3(7.0,7.0,7.0)); p.getCoefficients(c); vec3 v = c[8]; return format(\"%d %g\",c.size(),v.x); }\n"
		"string lerp() { c.clear(); d.clear(); forloop(int i = 0; 9) { c.append(vec3(1.0,2.0,3.0)); d.append(vec3(3.0,2.0,1.0)); } p.setCoefficients(c,d,0.5); p.getCoefficients(c); vec3 m = c[4]; p.setCoefficients(c,d,2.0); p.getCoefficients(c); vec3 e = c[0]; return format(\"%g %g %g|%g %g %g\",m.x,m.y,m.z,e.x,e.y,e.z); }\n"
		"string proj() { LightProj l = new LightProj(vec4(1.0,1.0,1.0,1.0),10.0,45.0); string r = format(\"%g %s %g %d\",l.getZNear(),l.getName(),l.getRadius(),l.getType()); delete l; return r; }\n"
		"string omni() { LightOmni l = new LightOmni(vec4(1.0,1.0,1.0,1.0),vec3(1.0,2.0,3.0)); l.setMultiplier(3.0); vec3 radius = l.getRadius(); string r = format(\"%s|%g|%g\",l.getImageTextureName(),l.getMultiplier(),radius.y); delete l; return r; }\n");
	ASSERT_EQ(h->runFunction("init",0),1);
	EXPECT_NE(call(h,"eight").find("light_prob_set_coefficients(): bad array size\n"),std::string::npos);
	// The array goes in with twelve entries of 7 and comes back with nine. The 0 at index 8 shows
	// that old contents are overwritten, too.
	EXPECT_EQ(call(h,"resize"),"string: \"9 0\"") << "the failed set changed nothing";
	// At 0.5, (1,2,3) and (3,2,1) meet at (2,2,2), which getCoefficients() writes back into c. The
	// second blend thus starts from there: 2 + (3 - 2) * 2 = 4 and 2 + (1 - 2) * 2 = 0. The factor
	// of 2 is not clamped to 1.
	EXPECT_EQ(call(h,"lerp"),"string: \"2 2 2|4 2 0\"");
	// The name is empty, which leaves two spaces in a row after 0.01.
	EXPECT_EQ(call(h,"proj"),"string: \"0.01  10 17\"");
	EXPECT_EQ(call(h,"omni"),"string: \"|3|2\"");
	// Light itself is never made by a script
	std::ofstream(dir + "base.cpp") << "int base() { Light l = new Light(); return 1; }\n";
	// host() expects its script to load, so the one that must be refused gets an interpreter of
	// its own.
	EngineInterpreter base;
	std::string log = logOf([&] { EXPECT_EQ(base.load((dir + "base.cpp").c_str(),nullptr),0); });
	EXPECT_NE(log.find("can't find constructor with 0 arguments"),std::string::npos) << log;
}

TEST_F(WorldScriptApiTest,SectorPortalAndTriggerIndicesAndBounds) {
	EngineInterpreter *h = host(
		"WorldSector s;\n"
		"WorldPortal p;\n"
		"WorldTrigger t;\n"
		"int init() { s = new WorldSector(vec3(2.0,2.0,2.0)); p = new WorldPortal(1.0,2.0); t = new WorldTrigger(vec3(2.0,4.0,6.0)); return 1; }\n"
		"int sector_node() { s.getNode(0); return 1; }\n"
		"int sector_portal() { s.getWorldPortal(-1); return 1; }\n"
		"int portal_sector() { p.getWorldSector(2); return 1; }\n"
		"int trigger_node() { t.getNode(0); return 1; }\n"
		"string bounds() { t.setWorldPosition(vec3(10.0,0.0,0.0)); vec3 a = t.getWorldBoundMin(); vec3 b = t.getWorldBoundMax(); vec3 c = t.getWorldBoundCenter(); return format(\"%g %g %g|%g %g %g|%g %d\",a.x,a.y,a.z,b.x,b.y,b.z,c.x,t.isWorldBounds()); }\n");
	ASSERT_EQ(h->runFunction("init",0),1);
	struct Case { const char *function; const char *message; };
	// Nothing has been placed or updated yet, so the sector and the trigger hold no nodes, and
	// index 0 is already out of range.
	const Case cases[] = {
		{ "sector_node", "WorldSector::getNode(): bad index 0\n" },
		{ "sector_portal", "WorldSector::getWorldPortal(): bad index -1\n" },
		{ "portal_sector", "WorldPortal::getWorldSector(): bad index 2\n" },
		{ "trigger_node", "WorldTrigger::getNode(): bad index 0\n" },
	};
	for(const Case &c : cases) EXPECT_NE(call(h,c.function).find(c.message),std::string::npos) << c.function;
	// Half of 2, 4 and 6 around x = 10 gives 9 to 11, -2 to 2 and -3 to 3. The bounds follow the
	// new position without a spatial update.
	EXPECT_EQ(call(h,"bounds"),"string: \"9 -2 -3|11 2 3|10 1\"");
}
