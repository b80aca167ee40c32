// The object script classes as scripts see them: registration counts,
// per-surface overloads beside the node's members, the intersection forms,
// defaults, 16-bit indices, checked numbers, material and property copies
// made and dropped by the wrappers, and dynamic meshes in saved states.

#include "ObjectMeshFixture.h"

#include <fstream>
#include <memory>

#include "base/Buffer.h"
#include "common/LogCapture.h"
#include "common/PropertyLibrary.h"
#include "engine/scripts/EngineInterpreter.h"
#include "mesh/MeshSkinned.h"
#include "objects/scripts/ObjectInterpreter.h"
#include "game/PropertyManager.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// Runs small scripts against the object classes and checks what comes back as text. A test writes
// its script to a file through host() and runs the script's functions through call(), which gives
// either the typed return value or the text that was logged. Script globals live on between calls
// to the same host, so the functions of a test build on each other: the one that creates the
// object has to run first, and many later results depend on the order of the calls. The material
// and property names used in the scripts come from the libraries loaded in SetUp().
class ObjectScriptApiTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			// The tests create interpreters of their own, so the current one is remembered here
			// and put back in TearDown().
			saved_interpreter = Interpreter::get();
			engine.material_manager = new MaterialManager();
			engine.property_manager = new PropertyManager();
			std::string library = path("paint.mat");
			// "gloss" has no values of its own, only "paint" as its parent. The unnamed stream is
			// closed at the end of the statement, so the file is complete before it is loaded.
			std::ofstream(library) <<
				"<materials version=\"1.05\">\n"
				"<material name=\"paint\"><state name=\"mode\">0</state><parameter name=\"color\" type=\"color\">1 1 1 1</parameter></material>\n"
				"<material name=\"gloss\" parent=\"paint\"/>\n"
				"</materials>\n";
			ASSERT_EQ(engine.material_manager->load(library.c_str()),1);
			// One float, one int and one toggle parameter, so that the script calls can be tried
			// on types they accept and on types they refuse.
			ASSERT_EQ(loadPropertyLibrary("<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n"
				"<property name=\"crate\"><parameter name=\"mass\" type=\"float\">1</parameter><parameter name=\"count\" type=\"int\">2</parameter><parameter name=\"flag\" type=\"toggle\">0</parameter></property>\n"
				"</properties>\n"),1);
		}
		void TearDown() override {
			// The hosts go first, while both managers still exist: their scripts hold meshes whose
			// surfaces use materials and properties from these managers. The interpreter is put
			// back only after the hosts are gone.
			hosts.clear();
			delete engine.material_manager;
			delete engine.property_manager;
			engine.material_manager = nullptr;
			engine.property_manager = nullptr;
			Interpreter::set(saved_interpreter);
			ObjectMeshFixture::TearDown();
		}
		// Loads a script in a new engine interpreter, which stays owned by the fixture; callers
		// must not delete the pointer. The number of hosts so far makes the file name, script0.cpp
		// and then script1.cpp, so a second host in the same test does not overwrite the first
		// one's source.
		EngineInterpreter *host(const std::string &source) {
			std::string file = path(("script" + std::to_string(hosts.size()) + ".cpp").c_str());
			std::ofstream(file) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			std::string log = logOf([&] { ok = h->load(file.c_str(),nullptr); });
			// A failed load is reported here with its log but does not end the test, so the
			// pointer is returned in either case.
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		// Runs one script function without arguments between begin() and end() and returns its
		// result as type and value, for example "int: 1" or "string: \"gloss\"".
		static std::string call(EngineInterpreter *h,const char *function) {
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			// Logged text takes the place of the return value. A test that compares with "int: 1"
			// therefore also checks that the call logged nothing, and a test for an error searches
			// the text after "log: ".
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		// bones in a chain, one quad surface weighted to each, still frames
		std::string writeSkinned(const char *name,const std::vector<std::string> &bones) {
			MeshSkinned mesh;
			// Bone 0 gets the parent -1 and each later bone the one before it. With { "root",
			// "hand" } the parents are -1 and 0.
			for(size_t i = 0; i < bones.size(); i++) mesh.addBone(bones[i].c_str(),(int)i - 1);
			for(int f = 0; f < 2; f++) {
				std::vector<MeshSkinned::Frame> frames(bones.size());
				for(size_t i = 0; i < bones.size(); i++) frames[i].position = vec4(1.0f,0.0f,0.0f,1.0f);
				mesh.addFrame(frames.data());
			}
			for(size_t i = 0; i < bones.size(); i++) {
				std::vector<MeshSkinned::Vertex> v;
				const vec3 p[6] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(1,1,0), vec3(0,1,0), vec3(0,0,0) };
				for(int k = 0; k < 6; k++) {
					MeshSkinned::Vertex vertex;
					// Surface i is moved i units along x, so the quads lie side by side at x 0..1,
					// 1..2 and so on. The texture coordinates use the unmoved corner and are the
					// same on each quad.
					vertex.position = p[k] + vec3((float)i,0,0);
					vertex.normal = vec3(0,0,1);
					vertex.texcoord = vec4(p[k].x,p[k].y,0,0);
					// Only weights[0] is filled in, so the count has to be 1; the full weight goes
					// to the bone with the surface's own number.
					vertex.num_weights = 1;
					vertex.weights[0].bone = (int)i;
					vertex.weights[0].weight = 1.0f;
					v.push_back(vertex);
				}
				mesh.addTriangleSurface(bones[i].c_str(),v.data(),(int)v.size(),0);
			}
			std::string p = path(name);
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		Interpreter *saved_interpreter = nullptr;
		// Held through pointers so that an address returned by host() stays valid when the vector
		// grows; the saved state test keeps two hosts at once.
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

// a unit quad in the xy plane, one surface
const char *quad =
	"ObjectMeshDynamic d;\n"
	"int make() {\n"
	"	d = new ObjectMeshDynamic();\n"
	"	d.addVertex(vec3(0.0,0.0,0.0)); d.addVertex(vec3(1.0,0.0,0.0)); d.addVertex(vec3(1.0,1.0,0.0)); d.addVertex(vec3(0.0,1.0,0.0));\n"
	"	d.addIndex(0); d.addIndex(1); d.addIndex(2); d.addIndex(2); d.addIndex(3); d.addIndex(0);\n"
	"	d.updateBounds(); d.updateNormals();\n"
	"	return d.getNumSurfaces();\n"
	"}\n";

// Puts the quad's source in front, which declares the global d and the function make(). A test has
// to call make() before any function that uses d.
std::string with_quad(const char *source) { return std::string(quad) + source; }

} // namespace

// A class's function count includes those of its base class, so the tests compare differences.
// Adding or removing a binding changes these numbers, and a function added to Object leaves the
// differences of the derived classes as they are.
TEST_F(ObjectScriptApiTest,RegistrationCounts) {
	EngineInterpreter *h = host("int f() { return 1; }\n");
	Interpreter *interpreter = h->getInterpreter();
	ExternClassBase *node = interpreter->getExternClass("Node");
	ExternClassBase *object = interpreter->getExternClass("Object");
	ASSERT_NE(node,nullptr);
	ASSERT_NE(object,nullptr);
	EXPECT_EQ(object->get_num_functions() - node->get_num_functions(),77);
	EXPECT_EQ(object->get_num_constructors(),0);
	// The two constructors of ObjectMeshDynamic are the empty one and the one with a file name;
	// ObjectMeshSkinned has only the one with a file name. Other tests here use these forms.
	const struct { const char *name; int own; int constructors; } classes[] = {
		{ "ObjectDummy", 1, 1 }, { "ObjectMesh", 2, 1 }, { "ObjectMeshSkinned", 57, 1 }, { "ObjectMeshDynamic", 33, 2 },
	};
	for(const auto &c : classes) {
		ExternClassBase *binding = interpreter->getExternClass(c.name);
		ASSERT_NE(binding,nullptr) << c.name;
		EXPECT_EQ(binding->get_num_functions() - object->get_num_functions(),c.own) << c.name;
		EXPECT_EQ(binding->get_num_constructors(),c.constructors) << c.name;
	}
}

// Only the object classes are registered, so the lookup of "Node" fails and is logged. Object must
// still be there afterwards.
TEST_F(ObjectScriptApiTest,ObjectWithoutNodeIsRegisteredAlone) {
	Interpreter interpreter;
	std::string log = logOf([&] { ObjectInterpreter::init(&interpreter); });
	EXPECT_NE(log.find("Interpreter::getExternClass(): can't find \"Node\" extern class\n"),std::string::npos) << log;
	ExternClassBase *object = interpreter.getExternClass("Object");
	ASSERT_NE(object,nullptr);
	// Without a base class the total is just Object's own functions, the same 77 as the difference
	// to Node in the test above.
	EXPECT_EQ(object->get_num_functions(),77);
}

TEST_F(ObjectScriptApiTest,SurfaceOverloadsAndIntersections) {
	EngineInterpreter *h = host(with_quad(
		"int node() { d.setEnabled(0); int r = d.isEnabled() * 10 + d.isEnabled(0); d.setEnabled(1); return r; }\n"
		"int surface() { d.setEnabled(0,0); return d.isEnabled() * 10 + d.isEnabled(0); }\n"
		"int r[0];\n"
		"int miss() { r.clear(); r.append(5); r.append(6); return d.getIntersection(vec3(5.0,5.0,1.0),vec3(5.0,5.0,-1.0),0,r) * 10 + r.size(); }\n"
		"string hit() { r.clear(); r.append(5); int o = d.getIntersection(vec3(0.25,0.5,1.0),vec3(0.25,0.5,-1.0),0,r); vec3 p = r[0]; vec3 n = r[1]; vec4 t = r[2]; return format(\"%d %d %g %g %g %g %g\",o,r.size(),p.x,p.y,p.z,n.z,t.w); }\n"
		"int plain() { return d.getIntersection(vec3(0.25,0.5,1.0),vec3(0.25,0.5,-1.0),0); }\n"
		"int flag() { d.setIntersection(0,0); return d.getIntersection(0); }\n"
		"int bad_surface() { d.setEnabled(0,1); return 1; }\n"
		"int bad_bound() { d.getWorldBoundRadius(-1); return 1; }\n"
		"float bound() { return d.getBoundRadius(0); }\n"));
	EXPECT_EQ(call(h,"make"),"int: 1");
	// With one argument setEnabled() takes the value and acts on the node, while isEnabled(0)
	// takes a surface number. The node reads 0 and the surface 1, so 0 * 10 + 1 gives 1.
	EXPECT_EQ(call(h,"node"),"int: 1");
	// Now only the surface is switched off: 1 * 10 + 0. It is not switched on again, so the
	// intersection calls below run on a disabled surface and still expect their hit.
	EXPECT_EQ(call(h,"surface"),"int: 10");
	// The array holds two entries before the call. No hit and an emptied array give 0 * 10 + 0;
	// entries left behind would give 2.
	EXPECT_EQ(call(h,"miss"),"int: 0");
	// The old entry is replaced by three: the point, the normal and a vec4 of texture coordinates.
	// The ray goes down along z at (0.25, 0.5) and meets the quad at z = 0, where the normal
	// points to +z.
	EXPECT_EQ(call(h,"hit"),"string: \"1 3 0.25 0.5 0 1 0\"");
	EXPECT_EQ(call(h,"plain"),"int: 1");
	// With a single number getIntersection() reads the surface's flag instead of testing a ray.
	EXPECT_EQ(call(h,"flag"),"int: 0");
	// The quad has one surface, so 1 is the first number out of range. The script's own "return 1"
	// does not show, because call() prefers the log.
	EXPECT_NE(call(h,"bad_surface").find("Object::setEnabled(): bad surface number 1\n"),std::string::npos);
	EXPECT_NE(call(h,"bad_bound").find("Object::getWorldBoundRadius(): bad surface number -1\n"),std::string::npos);
	EXPECT_NE(call(h,"bound"),"float: 0");
}

TEST_F(ObjectScriptApiTest,DynamicMeshIndicesVerticesAndClones) {
	EngineInterpreter *h = host(with_quad(
		"int wide() { d.addIndex(65537); return d.getIndex(d.getNumIndices() - 1); }\n"
		"int minus() { d.setIndex(0,-1); int r = d.getIndex(0); d.setIndex(0,0); return r; }\n"
		"int bad_index() { return d.getIndex(d.getNumIndices()); }\n"
		"int bad_vertex() { d.setNormal(4,vec3(0.0,0.0,1.0)); return 1; }\n"
		"string vertex() { vec3 v = d.getVertex(2); return format(\"%g %g %g\",v.x,v.y,v.z); }\n"
		"string cloned() { ObjectMeshDynamic c = d.clone(); string r = format(\"%s %d\",typeinfo(c),c.getNumVertex()); class_append(c); delete c; return r; }\n"
		"int two() { ObjectMeshDynamic e = new ObjectMeshDynamic(\"missing.mesh\"); int r = e.getNumVertex(); delete e; return r; }\n"));
	EXPECT_EQ(call(h,"make"),"int: 1");
	// Indices are kept in 16 bits: 65537 - 65536 = 1. This also leaves a seventh index in the
	// mesh, which the bad_index check below counts on.
	EXPECT_EQ(call(h,"wide"),"int: 1");
	// -1 wraps to the largest 16-bit value. The script puts index 0 back to 0 before it returns.
	EXPECT_EQ(call(h,"minus"),"int: 65535");
	// Six indices from make() and one from wide() make 7, the first number past the end. Without
	// the earlier call to wide() the message would name 6.
	EXPECT_NE(call(h,"bad_index").find("ObjectMeshDynamic::getIndex(): bad index number 7\n"),std::string::npos);
	EXPECT_NE(call(h,"bad_vertex").find("ObjectMeshDynamic::setNormal(): bad vertex number 4\n"),std::string::npos);
	EXPECT_EQ(call(h,"vertex"),"string: \"1 1 0\"");
	// The clone is passed to class_append() before the script deletes it, unlike an object the
	// script made with new. The name and the count are searched for separately, so the rest of the
	// type text does not matter.
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectMeshDynamic"),std::string::npos) << cloned;
	EXPECT_NE(cloned.find(" 4"),std::string::npos) << cloned;
	EXPECT_NE(call(h,"two").find("log:"),std::string::npos) << "the failed load is logged";
}

TEST_F(ObjectScriptApiTest,SkinnedDefaultsAndCheckedNumbers) {
	EngineInterpreter *h = host(
		"ObjectMeshSkinned s;\n"
		"int make() { s = new ObjectMeshSkinned(\"missing.smesh\"); return 1; }\n"
		"int frames() { s.setFrame(3.5); s.setFrame(3.5,4); s.setFrame(3.5,4,-1); return s.getNumBones(); }\n"
		"int buffer1() { s.setBuffer(2); return 1; }\n"
		"int buffer2() { s.setBuffer(2,-1); return 1; }\n"
		"int bone() { return s.getBoneParent(0); }\n"
		"int transform() { s.setWorldBoneTransform(-3,mat4_identity); return 1; }\n"
		"string cloned() { ObjectMeshSkinned c = s.clone(); string r = typeinfo(c); class_append(c); delete c; return r; }\n"
		"int dummy() { ObjectDummy o = new ObjectDummy(); int r = o.getNumSurfaces(); ObjectDummy c = o.clone(); class_append(c); delete c; delete o; return r; }\n");
	call(h,"make");  // the missing file is logged
	// The object exists although its file could not be loaded, and has no bones. All three forms
	// of setFrame() must run on it without logging anything.
	EXPECT_EQ(call(h,"frames"),"int: 0");
	std::string one = call(h,"buffer1");
	EXPECT_NE(one.find("ObjectMeshSkinned::setBuffer(): bad buffer number 2\n"),std::string::npos) << one;
	// Only the first 60 characters are compared, so differences further on in the two logs do not
	// fail the test.
	EXPECT_EQ(one.substr(0,60),call(h,"buffer2").substr(0,60)) << "the default layer is -1";
	EXPECT_NE(call(h,"bone").find("ObjectMeshSkinned::getBoneParent(): bad bone number 0\n"),std::string::npos);
	// Numbers below zero are refused as well as those past the end.
	EXPECT_NE(call(h,"transform").find("ObjectMeshSkinned::setWorldBoneTransform(): bad bone number -3\n"),std::string::npos);
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectMeshSkinned"),std::string::npos) << cloned;
	EXPECT_EQ(call(h,"dummy"),"int: 0");
	// resolved by the compiler: the script does not load
	const struct { const char *source; const char *message; } refused[] = {
		{ "ObjectMeshSkinned s;\nint f() { s.lerpBuffer(0,1,2); return 1; }\n", "ExternClass::get_function(): can't find \"lerpBuffer\" function with 3 arguments\n" },
		{ "int f() { ObjectMeshSkinned t = new ObjectMeshSkinned(); return 1; }\n", "ExternClass::get_constructor(): can't find constructor with 0 arguments\n" },
		{ "ObjectMesh m;\nint f() { m.setAnimation(\"walk\"); return 1; }\n", "unknown \"ObjectMesh\" class member \"setAnimation\"" },
	};
	// These scripts must fail to load, so they cannot go through host(), which expects success.
	// The function f() is never run: the wrong argument counts and the unknown member are found
	// during the load. Each round overwrites the same file and uses a new interpreter.
	for(const auto &r : refused) {
		std::string file = path("refused.cpp");
		std::ofstream(file) << r.source;
		EngineInterpreter other;
		int ok = 1;
		std::string log = logOf([&] { ok = other.load(file.c_str(),nullptr); });
		EXPECT_EQ(ok,0) << r.source;
		EXPECT_NE(log.find(r.message),std::string::npos) << log;
	}
}

// Follows one surface from the library material to a copy of its own and back.
// isMaterialInherited() reads 0 while the surface uses the library material and 1 while it has a
// copy.
TEST_F(ObjectScriptApiTest,MaterialCopiesComeAndGo) {
	EngineInterpreter *h = host(with_quad(
		"int assign() { d.setMaterial(\"paint\",0); return d.isMaterialInherited(0); }\n"
		"int bad_type() { d.setMaterial(\"paint\",1.5); return 1; }\n"
		"string pattern() { d.setMaterial(\"gloss\",\"dyn*\"); string r = d.getMaterialName(0); d.setMaterial(\"paint\",0); return r; }\n"
		"int read() { return d.getMaterialState(\"mode\",0) * 10 + d.isMaterialInherited(0); }\n"
		"int change() { d.setMaterialParameter(\"color\",vec4(0.5,0.5,0.5,1.0),0); return d.isMaterialInherited(0); }\n"
		"string copy() { Material m = d.getMaterial(0); vec4 c = d.getMaterialParameter(\"color\",0); return format(\"%s %g\",m.getName(),c.x); }\n"
		"int back() { d.setMaterialParameter(\"color\",vec4(1.0,1.0,1.0,1.0),0); return d.isMaterialInherited(0); }\n"
		"int missing() { d.getMaterialParameter(\"shine\",0); return 1; }\n"
		"int none() { d.setMaterial(\"\",0); d.getMaterialState(\"mode\",0); return 1; }\n"));
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"assign"),"int: 0");
	// The surface argument may be a number or a name pattern; a float is neither.
	EXPECT_NE(call(h,"bad_type").find("object_set_material(): unknown type of argument (float)\n"),std::string::npos);
	// "dyn*" is matched against the surface name and must reach surface 0. The script then assigns
	// "paint" again, which the calls below rely on.
	EXPECT_EQ(call(h,"pattern"),"string: \"gloss\"");
	EXPECT_EQ(call(h,"read"),"int: 0") << "reading makes no copy";
	// Setting a value that differs from the library's makes the copy. It keeps the name "paint",
	// as the next check shows, while its color becomes 0.5.
	EXPECT_EQ(call(h,"change"),"int: 1");
	EXPECT_EQ(call(h,"copy"),"string: \"paint 0.5\"");
	// "color" is the only parameter in "paint", so it has number 0.
	EXPECT_FLOAT_EQ(engine.material_manager->findMaterial("paint")->getParameter(0).x,1.0f) << "the library material stays";
	// Once the value equals the library's again the copy is dropped, without a new call to
	// setMaterial().
	EXPECT_EQ(call(h,"back"),"int: 0");
	EXPECT_NE(call(h,"missing").find("object_get_material_parameter(): can't find \"shine\" parameter in \"paint\" material\n"),std::string::npos);
	std::string none = call(h,"none");
	EXPECT_NE(none.find("object_get_material_state(): material is NULL\n"),std::string::npos) << none;
}

TEST_F(ObjectScriptApiTest,PropertyParametersByType) {
	EngineInterpreter *h = host(with_quad(
		"int assign() { d.setProperty(\"crate\",0); return d.isPropertyInherited(0); }\n"
		"int int_on_float() { d.setPropertyParameter(\"mass\",2,0); return 1; }\n"
		"float float_on_float() { d.setPropertyParameter(\"mass\",2.5,0); return d.getPropertyParameter(\"mass\",0); }\n"
		"int inherited() { return d.isPropertyInherited(0); }\n"
		"int count() { return d.getPropertyParameter(\"count\",0); }\n"
		"int toggle() { d.getPropertyParameter(\"flag\",0); return 1; }\n"
		"int body() { d.setBody(0); return d.getBody() == 0; }\n"
		"Property kept;\n"
		"int keep() { kept = d.getPropertyInherit(0); return kept != 0; }\n"
		"int drop() { d.setProperty(\"crate\",0); return d.isPropertyInherited(0); }\n"
		"int stale() { return kept.getNumParameters(); }\n"));
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"assign"),"int: 0");
	// The literal 2 is an int and "mass" is a float; the value is refused instead of converted.
	// The next call passes 2.5 and succeeds.
	EXPECT_NE(call(h,"int_on_float").find("object_set_property_parameter(): can't set \"mass\" parameter from \"int\" variable\n"),std::string::npos);
	EXPECT_EQ(call(h,"float_on_float"),"float: 2.5");
	// The surface now has its own copy of the property, made by setting "mass" to 2.5. "count" is
	// then read through this copy and still has the library's 2.
	EXPECT_EQ(call(h,"inherited"),"int: 1");
	EXPECT_EQ(call(h,"count"),"int: 2");
	EXPECT_NE(call(h,"toggle").find("object_get_property_parameter(): can't get \"flag\" parameter\n"),std::string::npos);
	EXPECT_EQ(call(h,"body"),"int: 1");
	// the copy dies when the surface goes back to the library property
	EXPECT_EQ(call(h,"keep"),"int: 1");
	EXPECT_EQ(call(h,"drop"),"int: 0");
	EXPECT_NE(call(h,"stale").find("object is NULL"),std::string::npos);
}

TEST_F(ObjectScriptApiTest,DynamicMeshInSavedScriptState) {
	std::string source = with_quad("string check() { vec3 v = d.getVertex(3); return format(\"%d %d %g\",d.getNumVertex(),d.getNumIndices(),v.y); }\n");
	EngineInterpreter *h = host(source);
	EXPECT_EQ(call(h,"make"),"int: 1");
	Buffer state;
	ASSERT_EQ(h->saveState(state),1);
	// make() is not called on the second host, so its mesh can come only from the restored state.
	// Both hosts load the same source.
	EngineInterpreter *back = host(source);
	// Writing leaves the position at the end of the buffer; reading has to start from the front.
	state.seekSet(0);
	ASSERT_EQ(back->restoreState(state),1);
	EXPECT_EQ(call(back,"check"),"string: \"4 6 1\"");
}

TEST_F(ObjectScriptApiTest,SkinnedMeshNumbersInsideAndOutside) {
	std::string mesh = writeSkinned("arm.smesh",{ "root", "hand" });
	EngineInterpreter *h = host("ObjectMeshSkinned s;\n"
		"int make() { s = new ObjectMeshSkinned(\"" + mesh + "\"); s.addBuffer(); s.addBuffer(); s.addBuffer(); return s.getNumBones() * 10 + s.getNumSurfaces(); }\n"
		"int bones() { return s.getBoneChild(0,0) * 100 + s.getBoneParent(1) * 10 + s.findBone(\"hand\"); }\n"
		"int child_out() { return s.getBoneChild(0,1); }\n"
		"int bone_out() { return s.getBoneChild(2,0); }\n"
		"int buffers() { s.mulBuffer(0,1,2); s.mulBuffer(0,1,2,1.0); s.setBuffer(2); s.setBuffer(2,-1); s.getBuffer(1); return s.getNumBuffers(); }\n"
		"int buffer_out() { s.mulBuffer(0,1,3); return 1; }\n"
		"int layer_out() { s.setBuffer(0,s.getNumLayers()); return 1; }\n"
		"int surfaces() { s.setEnabled(0,1); return s.isEnabled(1) * 10 + s.isEnabled(0); }\n"
		"int surface_out() { s.setEnabled(0,2); return 1; }\n"
		"string transform() { s.setBoneTransform(1,translate(vec3(0.0,2.0,0.0))); mat4 m = s.getBoneTransform(1); return format(\"%g\",m.m13); }\n");
	// Two bones and two surfaces: 2 * 10 + 2. The three buffers added here have the numbers 0 to
	// 2, so mulBuffer() with 3 must fail below.
	EXPECT_EQ(call(h,"make"),"int: 22");
	// The root's first child is bone 1, the parent of bone 1 is 0 and "hand" is bone 1: 1 * 100 +
	// 0 * 10 + 1.
	EXPECT_EQ(call(h,"bones"),"int: 101");
	EXPECT_NE(call(h,"child_out").find("ObjectMeshSkinned::getBoneChild(): bad child number 1\n"),std::string::npos);
	EXPECT_NE(call(h,"bone_out").find("ObjectMeshSkinned::getBoneChild(): bad bone number 2\n"),std::string::npos);
	// The short and the full forms of mulBuffer() and setBuffer() are all accepted on valid
	// numbers; one logged line would replace the count.
	EXPECT_EQ(call(h,"buffers"),"int: 3");
	EXPECT_NE(call(h,"buffer_out").find("ObjectMeshSkinned::mulBuffer(): bad buffer number 3\n"),std::string::npos);
	// The layer passed is the number of layers, the first one out of range. The message is
	// searched for without its number because the script asks for it at run time.
	EXPECT_NE(call(h,"layer_out").find("ObjectMeshSkinned::setBuffer(): bad layer number "),std::string::npos);
	// Only surface 1 is switched off: 0 * 10 + 1.
	EXPECT_EQ(call(h,"surfaces"),"int: 1");
	EXPECT_NE(call(h,"surface_out").find("Object::setEnabled(): bad surface number 2\n"),std::string::npos);
	EXPECT_EQ(call(h,"transform"),"string: \"2\"");
}

// a GUI object's GUI goes with the object: the script's reference to it
// reads as null and its slot is used again
TEST_F(ObjectScriptApiTest,GuiOfADeletedGuiObjectReadsAsNull) {
	std::string gui_path = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	EngineInterpreter *h = host(std::string(
		"string cycle() {\n"
		"	ObjectGui o = new ObjectGui(2.0,1.0,\"") + gui_path + "\");\n"
		"	Gui g = o.getGui();\n"
		"	int before = (g != 0);\n"
		"	delete o;\n"
		"	return format(\"%d %d\",before,g == 0);\n"
		"}\n");
	EXPECT_EQ(call(h,"cycle"),"string: \"1 1\"");
	ExternClassBase *gui = h->getInterpreter()->getExternClass("Gui");
	ASSERT_NE(gui,nullptr);
	// The count is taken after the first cycle, when the slot already exists. Ten more cycles must
	// not raise it; a slot that is not reused would add one each time.
	int slots = gui->get_num_objects();
	for(int i = 0; i < 10; i++) call(h,"cycle");
	EXPECT_EQ(gui->get_num_objects(),slots);
}

TEST_F(ObjectScriptApiTest,GeometryObjectClasses) {
	std::string gui_path = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	std::string script = std::string(
		"ObjectVolumeProj p;\n"
		"ObjectBillboard b;\n"
		"ObjectWater w;\n"
		"ObjectGui g;\n"
		"float fov() { p = new ObjectVolumeProj(1.0,1.0,120.0); return p.getFov(); }\n"
		"float step() { p.setStep(5.0); float r = p.getStep(); p.setStep(0.0); return r * 10.0 + p.getStep(); }\n"
		"float width() { b = new ObjectBillboard(-1.0,2.0); return b.getWidth() * 10.0 + b.getHeight(); }\n"
		"string texcoord() { vec4 t = b.getTexCoord(); return format(\"%g %g %g %g\",t.x,t.y,t.z,t.w); }\n"
		"float height() { w = new ObjectWater(); return w.getHeight(vec3(1.0,2.0,3.5)); }\n"
		"string wave() { w.setWave2(vec4(1.0,2.0,3.0,4.0)); vec4 v = w.getWave2(); return format(\"%g %g\",v.x,v.w); }\n"
		"int gui() { g = new ObjectGui(2.0,1.0,\"") + gui_path + "\"); g.setScreenSize(300,200); return g.getScreenWidth() + g.getScreenHeight(); }\n"
		"string cloned() { ObjectVolumeOmni o = new ObjectVolumeOmni(1.0,2.0,3.0); ObjectVolumeOmni c = o.clone(); string r = format(\"%s %g\",typeinfo(c),c.getRadius()); class_append(c); delete c; delete o; return r; }\n";
	EngineInterpreter *h = host(script.c_str());
	// The angle of 120 is limited to 90.
	EXPECT_EQ(call(h,"fov"),"float: 90");
	// A step of 5 comes back as 1 and a step of 0 as 0.1, so 1 * 10 + 0.1 gives 10.1.
	EXPECT_EQ(call(h,"step"),"float: 10.1");
	// The negative width becomes 0 and the height stays 2: 0 * 10 + 2.
	EXPECT_EQ(call(h,"width"),"float: 2");
	EXPECT_EQ(call(h,"texcoord"),"string: \"0 0 1 1\"");
	EXPECT_EQ(call(h,"height"),"float: 3.5");
	EXPECT_EQ(call(h,"wave"),"string: \"1 4\"");
	EXPECT_EQ(call(h,"gui"),"int: 500");
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectVolumeOmni"),std::string::npos) << cloned;
	// The closing quote is part of the search, so the radius must be exactly 3 and the last thing
	// in the string; 3.5 would not match.
	EXPECT_NE(cloned.find(" 3\""),std::string::npos) << cloned;
	Interpreter *interpreter = h->getInterpreter();
	ExternClassBase *object = interpreter->getExternClass("Object");
	const struct { const char *name; int own; } classes[] = {
		{ "ObjectBillboard", 12 }, { "ObjectVolumeBox", 9 }, { "ObjectVolumeSphere", 9 }, { "ObjectVolumeProj", 19 },
		{ "ObjectVolumeOmni", 14 }, { "ObjectGui", 14 }, { "ObjectGuiMesh", 8 }, { "ObjectWater", 10 }, { "ObjectWaterMesh", 12 },
	};
	for(const auto &c : classes) {
		ExternClassBase *binding = interpreter->getExternClass(c.name);
		ASSERT_NE(binding,nullptr) << c.name;
		EXPECT_EQ(binding->get_num_functions() - object->get_num_functions(),c.own) << c.name;
		EXPECT_EQ(binding->get_num_constructors(),1) << c.name;
	}
}
