// The render script module as scripts see it: registration counts, the
// renderer's settings shared by every script host, the coefficient arrays,
// the material library functions and the class Material with its checked
// numbers and stale values.

#include "MaterialTestUtil.h"

#include <fstream>
#include <functional>
#include <memory>

#include "engine/scripts/EngineInterpreter.h"
#include "render/materials/RenderInterpreter.h"
#include "render/null/NULLRender.h"
#include "render/renderer/Visualizer.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

using namespace material_test;

namespace {

// Adds a renderer, a visualizer and script hosts to the material fixture. A test passes script
// text to host() and runs its functions by name through call(), comparing plain strings.
class RenderScriptApiTest : public MaterialFixture {
	protected:
		void SetUp() override {
			MaterialFixture::SetUp();
			// Must follow the base SetUp, which sets engine.render to null and would drop a
			// renderer created earlier.
			engine.render = new NULLRender();
			engine.visualizer = new Visualizer();
		}
		void TearDown() override {
			// The hosts go first, while the engine objects their scripts work on still exist. The
			// two deletes must also precede the base TearDown, which puts the saved registry back
			// over these pointers.
			hosts.clear();
			delete engine.visualizer;
			delete engine.render;
			MaterialFixture::TearDown();
		}
		EngineInterpreter *host(const std::string &source) {
			// The number is the host count before this one is added, so the first script is
			// script0.cpp, the next script1.cpp, and hosts in one test do not overwrite each
			// other's source.
			std::string path = dir + "/script" + std::to_string(hosts.size()) + ".cpp";
			// The temporary stream closes at the end of this statement, so the text is on disk
			// before load() opens the file.
			std::ofstream(path) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			std::string log = logOf([&] { ok = h->load(path.c_str(),nullptr); });
			// A failed load is recorded but h is still returned, since an ASSERT cannot be used in
			// a function with a result. The pointer belongs to hosts and stays valid until
			// TearDown.
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		// the typed result of a function, or the log when it wrote one
		static std::string call(EngineInterpreter *h,const char *function) {
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			// Log text wins over the result: a script stopped by an error comes back as "log: ..."
			// and so cannot match an expected "int: 1".
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

int count_prefix(Interpreter &interpreter,const char *prefix) {
	int ret = 0;
	for(int i = 0; i < interpreter.getNumExternFunctions(); i++) {
		if(strncmp(interpreter.get_extern_function_name(i),prefix,strlen(prefix)) == 0) ret++;
	}
	return ret;
}

} // namespace

TEST_F(RenderScriptApiTest,RegistrationCounts) {
	Interpreter interpreter;
	// Taken before init() so that variables a bare interpreter may already hold are left out of
	// the difference checked below.
	int variables = interpreter.getNumExternVariables();
	RenderInterpreter::init(&interpreter);
	EXPECT_EQ(count_prefix(interpreter,"engine.render."),193);
	EXPECT_EQ(count_prefix(interpreter,"engine.visualizer."),38);
	EXPECT_EQ(count_prefix(interpreter,"engine.materials."),23);
	EXPECT_EQ(interpreter.getNumExternVariables() - variables,33 + 34);
	ExternClassBase *material = interpreter.getExternClass("Material");
	ASSERT_NE(material,nullptr);
	EXPECT_EQ(material->get_num_functions(),86);
	EXPECT_EQ(material->get_num_constructors(),0);
}

TEST_F(RenderScriptApiTest,ConstantsAndRendererSettings) {
	// Each function hands back one value, so results with several parts are packed into a string
	// by format().
	EngineInterpreter *h = host(
		"string constants() { return format(\"%d %d %d %d %d %d %d %d %d\",API_NULL,API_PLAYSTATION3,ATI_R800,NVIDIA_UNKNOWN,NVIDIA_NV60,RENDER_DOF_LENS,MATERIAL_BLEND_ONE_MINUS_SRC1_ALPHA,MATERIAL_TEXTURE_PROCEDURAL,MATERIAL_PARAMETER_EXPRESSION); }\n"
		"int api() { return engine.render.getAPI(); }\n"
		"int shafts() { engine.render.setHDRCrossShafts(1); return engine.render.getHDRCrossShafts(); }\n"
		"int exposure() { engine.render.setHDRExposure(2.5); return 1; }\n"
		"string ambient() { engine.render.setAmbientColor(vec4(0.25,0.5,0.75,1.0)); vec4 c = engine.render.getAmbientColor(); return format(\"%g %g %g\",c.x,c.y,c.z); }\n"
		"int none() { return engine.render.setEnabled(1); }\n");
	EXPECT_EQ(call(h,"constants"),"string: \"1 6 9 10 16 2 14 12 3\"");
	EXPECT_EQ(call(h,"api"),"int: 1");
	EXPECT_EQ(call(h,"shafts"),"int: 2") << "clamped by the renderer";
	EXPECT_EQ(call(h,"ambient"),"string: \"0.25 0.5 0.75\"");
	// Returning the result of a setter is accepted by the script and yields int 0.
	EXPECT_EQ(call(h,"none"),"int: 0");
	// a second host reads the same renderer
	EngineInterpreter *other = host("float exposure() { return engine.render.getHDRExposure(); }\n");
	// The other host was loaded before this call sets 2.5, so its getter must read the renderer at
	// the time of the call.
	EXPECT_EQ(call(h,"exposure"),"int: 1");
	EXPECT_EQ(call(other,"exposure"),"float: 2.5");
}

// each library finds its singleton at each call: one gone stops the script
// with its own message and leaves the other libraries working
TEST_F(RenderScriptApiTest,MissingSingletonsStopTheScript) {
	EngineInterpreter *h = host(
		"int api() { return engine.render.getAPI(); }\n"
		"int shown() { return engine.visualizer.isEnabled(); }\n"
		"int library() { return engine.materials.findMaterialLibrary(\"none\"); }\n");
	// The cases below null the registry slots without deleting anything; these copies are what
	// puts the objects back, and TearDown deletes them through the registry.
	Render *render = engine.render;
	Visualizer *visualizer = engine.visualizer;
	MaterialManager *materials = engine.material_manager;
	// remove(true) empties the slot and remove(false) restores it; message is the part of the log
	// that must appear.
	struct Case { const char *function; std::function<void(bool)> remove; const char *message; };
	const Case cases[] = {
		{ "api", [&](bool gone) { engine.render = gone ? nullptr : render; }, "engine.render: renderer is not initialized\n" },
		{ "shown", [&](bool gone) { engine.visualizer = gone ? nullptr : visualizer; }, "engine.visualizer: visualizer is not initialized\n" },
		{ "library", [&](bool gone) { engine.material_manager = gone ? nullptr : materials; }, "engine.materials: material manager is not initialized\n" },
	};
	for(const Case &c : cases) {
		c.remove(true);
		EXPECT_NE(call(h,c.function).find(c.message),std::string::npos) << c.function;
		// Skipped in the case that takes the renderer away, where api has to fail; in the other
		// two it shows that the same host still runs after a stopped script.
		if(engine.render) { EXPECT_EQ(call(h,"api"),"int: 1") << c.function; }
		c.remove(false);
	}
	EXPECT_EQ(call(h,"api"),"int: 1");
}

TEST_F(RenderScriptApiTest,EnvironmentCoefficientArrays) {
	vec3 start[9];
	// Each x equals its index, so a value read back tells which slot it came from.
	for(int i = 0; i < 9; i++) start[i] = vec3((float)i,0.0f,0.0f);
	engine.render->setEnvironmentCoefficients(start);
	EngineInterpreter *h = host(
		"int set(int n) { int a[0]; for(int i = 0; i < n; i++) a.append(vec3(7.0,7.0,7.0)); engine.render.setEnvironmentCoefficients(a); return 1; }\n"
		"int set8() { return set(8); }\n"
		"int set10() { return set(10); }\n"
		"int set9() { return set(9); }\n"
		"int bad_element() { int a[0]; for(int i = 0; i < 9; i++) a.append(vec3(7.0,7.0,7.0)); a[4] = \"x\"; engine.render.setEnvironmentCoefficients(a); return 1; }\n"
		"string empty() { int a[0]; engine.render.getEnvironmentCoefficients(a); vec3 v = a[8]; return format(\"%d %g\",a.size(),v.x); }\n"
		"string longer() { int a[0]; for(int i = 0; i < 12; i++) a.append(i); engine.render.getEnvironmentCoefficients(a); vec3 v = a[3]; return format(\"%d %g\",a.size(),v.x); }\n");
	for(const char *f : { "set8", "set10" }) {
		EXPECT_NE(call(h,f).find("render_set_environment_coefficients(): bad array size\n"),std::string::npos) << f;
	}
	// This array has the right size of 9 and is refused for the string at index 4 instead.
	EXPECT_NE(call(h,"bad_element").find("log:"),std::string::npos);
	EXPECT_EQ(engine.render->getEnvironmentCoefficients()[4].x,4.0f) << "refused arrays change nothing";
	// The getter resizes the script's array: 0 elements become 9, and a[8] holds start[8], whose x
	// is 8.
	EXPECT_EQ(call(h,"empty"),"string: \"9 8\"");
	// Twelve integers shrink to 9 vectors. The 3 at index 3 also shows that bad_element did not
	// store the 7s standing before its bad entry.
	EXPECT_EQ(call(h,"longer"),"string: \"9 3\"");
	// The accepted set comes last because the reads above rely on the starting values.
	EXPECT_EQ(call(h,"set9"),"int: 1");
	EXPECT_EQ(engine.render->getEnvironmentCoefficients()[4].x,7.0f);
}

TEST_F(RenderScriptApiTest,VisualizerCallsReachTheVisualizer) {
	EngineInterpreter *h = host(
		"int off() { return engine.visualizer.renderLine3D(vec3(0.0,0.0,0.0),vec3(1.0,0.0,0.0),vec4(1.0,1.0,1.0,1.0)); }\n"
		"int on() { engine.visualizer.setEnabled(1); engine.visualizer.renderLine3D(vec3(0.0,0.0,0.0),vec3(1.0,0.0,0.0),vec4(1.0,1.0,1.0,1.0)); return engine.visualizer.isEnabled(); }\n"
		"int null_node() { engine.visualizer.renderNodeBoundBox(0,vec4(1.0,1.0,1.0,1.0)); return 1; }\n");
	// Has to run before on, which leaves the visualizer enabled; until then a line is dropped and
	// the call gives 0.
	EXPECT_EQ(call(h,"off"),"int: 0");
	EXPECT_EQ(engine.visualizer->getNumPrimitives(),0);
	EXPECT_EQ(call(h,"on"),"int: 1");
	EXPECT_GT(engine.visualizer->getNumPrimitives(),0);
	EXPECT_NE(call(h,"null_node").find("engine.visualizer.renderNodeBoundBox(): node is NULL\n"),std::string::npos);
	engine.visualizer->clear();
}

TEST_F(RenderScriptApiTest,MaterialLibrariesAndTheMaterialClass) {
	// The load order matters: base.mat becomes library 0, the number the lookups and parameter
	// scripts use.
	loadBase();
	EngineInterpreter *h = host(
		"string lookups() { return format(\"%d %d %d %d\",engine.materials.isMaterial(\"nothing\"),engine.materials.findMaterialLibrary(\"nothing\"),engine.materials.isMaterial(\"child\"),engine.materials.findLibraryMaterial(0,\"child\")); }\n"
		"int inherit() { return engine.materials.inheritMaterial(\"base\",\"\",\"x\"); }\n"
		"string tree() { Material c = engine.materials.findMaterial(\"child\"); Material p = c.getParent(); Material back = p.getChild(0); return p.getName() + \" \" + back.getName() + \" \" + c.getDescription(); }\n"
		"string values() { Material m = engine.materials.findMaterial(\"base\"); int s = m.findState(\"mode\"); return format(\"%d %s %d %d %s\",m.getState(s),m.getStateSwitchItem(s,1),m.getBlendSrcFunc() == MATERIAL_BLEND_SRC_ALPHA,m.getOrder(),m.getImageTextureName(m.findTexture(\"diffuse\"))); }\n"
		"string parameter() { Material m = engine.materials.getMaterial(0,0); int p = m.findParameter(\"color\"); m.setParameter(p,vec4(0.1,0.2,0.3,0.4)); vec4 v = m.getParameter(p); return format(\"%s %g\",m.getName(),v.y); }\n"
		"int blend() { Material m = engine.materials.findMaterial(\"plain\"); return m.setBlendFunc(MATERIAL_BLEND_ONE,MATERIAL_BLEND_ONE) * 10 + m.getBlendDestFunc(); }\n"
		"int bad_state() { Material m = engine.materials.findMaterial(\"base\"); return m.getState(m.getNumStates()); }\n"
		"int bad_parameter() { Material m = engine.materials.findMaterial(\"base\"); m.setParameter(-1,vec4(0.0,0.0,0.0,0.0)); return 1; }\n"
		"int bad_texture() { Material m = engine.materials.findMaterial(\"base\"); m.getTextureName(99); return 1; }\n"
		"int bad_item() { Material m = engine.materials.findMaterial(\"base\"); m.getStateSwitchItem(m.findState(\"mode\"),3); return 1; }\n"
		"int bad_child() { Material m = engine.materials.findMaterial(\"child\"); m.getChild(m.getNumChilds()); return 1; }\n"
		"Material kept;\n"
		"int keep() { kept = engine.materials.findMaterial(\"child\"); return kept.getNumStates() > 0; }\n"
		"int stale() { return kept.getOrder(); }\n");
	// A missing library is -1 while a missing material is 0, because one call returns an index and
	// the other a flag. The last 1 is the index of child within library 0.
	EXPECT_EQ(call(h,"lookups"),"string: \"0 -1 1 1\"");
	EXPECT_NE(call(h,"inherit").find("MaterialManager::inheritMaterial(): can't find new material library\n"),std::string::npos);
	EXPECT_EQ(call(h,"tree"),"string: \"base child the base of all\"");
	EXPECT_EQ(call(h,"values"),"string: \"2 mid 1 2 diffuse.png\"");
	EXPECT_EQ(call(h,"parameter"),"string: \"base 0.2\"");
	// Read through the manager, not the script, to prove that the script's Material refers to the
	// engine's object and not to a copy.
	EXPECT_FLOAT_EQ(manager->findMaterial("base")->getParameter(manager->findMaterial("base")->findParameter("color")).y,0.2f) << "the engine's material changed";
	// The setter adds 0 * 10 and the destination factor reads back as 2, so the sum is 2.
	EXPECT_EQ(call(h,"blend"),"int: 2");
	// The script passes getNumStates(), the first number past the end; base has two states, hence
	// the 2 in the message.
	EXPECT_NE(call(h,"bad_state").find("Material::getState(): bad state number 2\n"),std::string::npos);
	EXPECT_NE(call(h,"bad_parameter").find("Material::setParameter(): bad parameter number -1\n"),std::string::npos);
	EXPECT_NE(call(h,"bad_texture").find("Material::getTextureName(): bad texture number 99\n"),std::string::npos);
	EXPECT_NE(call(h,"bad_item").find("Material::getStateSwitchItem(): bad item number 3\n"),std::string::npos);
	// The number is left out of the expected text, as it depends on how many children the loaded
	// libraries give child.
	EXPECT_NE(call(h,"bad_child").find("Material::getChild(): bad child number "),std::string::npos);
	// Stores the material in a script global, which outlives the call, so that stale can use it
	// after the removal.
	EXPECT_EQ(call(h,"keep"),"int: 1");
	ASSERT_EQ(manager->removeMaterial("child"),1);
	// a new material may take the freed slot of the pool
	std::string extra = library("extra.mat","<material name=\"fresh\"><options order=\"5\"/></material>\n");
	ASSERT_EQ(manager->load(extra.c_str()),1);
	EXPECT_NE(call(h,"stale").find("object is NULL"),std::string::npos);
}
