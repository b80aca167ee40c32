// The object classes of terrains and of objects that build their own
// geometry as scripts see them: the order of the classes and of their
// members, the terrain's coordinate dispatch and the native checks behind
// it, GUI values the object keeps owning, water meshes refused whole, and
// script-held objects of every class through a saved script state.

#include "ObjectMeshFixture.h"

#include <fstream>
#include <memory>

#include "base/Buffer.h"
#include "common/LogCapture.h"
#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "render/null/NULLTerrain.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// Fixture for tests that run small script programs against the engine's object bindings. Each test
// writes a program with host(), then runs its functions by name with call() and compares the
// printed results. Script globals live as long as their host, so later calls in a test see what
// earlier calls left behind.
class ObjectScriptClassesTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			// The current interpreter is process-wide state reached through Interpreter::get(). It
			// is remembered before any host exists, so that TearDown() can put it back for the
			// tests that follow.
			saved_interpreter = Interpreter::get();
			gui_path = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
			terrain = path("ground.ter");
			// Scripts open this terrain by file name, so it has to be on disk before a test
			// starts. It has 257 by 257 points, a step of 1 and a height scale of 10; the terrain
			// tests read these numbers back.
			NULLTerrain t(257,257,1.0f,10.0f);
			ASSERT_EQ(t.save(terrain.c_str()),1);
		}
		void TearDown() override {
			// The hosts go first, because the objects their scripts hold die with them and still
			// need what the base fixture set up. Only then is the former interpreter made current
			// again and the base torn down.
			hosts.clear();
			Interpreter::set(saved_interpreter);
			ObjectMeshFixture::TearDown();
		}
		// Writes the source to a file of its own, loads it into a new interpreter and returns that
		// interpreter. The fixture keeps ownership, so callers must not delete the pointer; it
		// stays valid when the vector grows, since only the unique_ptr moves.
		EngineInterpreter *host(const std::string &source) {
			// The number of hosts so far makes the name unique: script0.cpp, then script1.cpp. A
			// host released with reset() still occupies its slot, so its file name is not used
			// again.
			std::string file = path(("script" + std::to_string(hosts.size()) + ".cpp").c_str());
			// The stream is a temporary that is destroyed at the end of this statement, which
			// flushes and closes the file before load() opens it.
			std::ofstream(file) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			std::string log = logOf([&] { ok = h->load(file.c_str(),nullptr); });
			// ASSERT_EQ can't be used in a function that returns a value, so a failed load is
			// reported with its log and the test goes on with the returned host.
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		// the result as the script prints it, after what the call logged
		static std::string call(EngineInterpreter *h,const char *function) {
			// Declared outside the lambda, so the value outlives the captured call and can be
			// turned into text after logging is back to normal.
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			std::string value = ret.getTypeInfo().get();
			// A silent call gives just type and value, such as "int: 5". A call that logged gives
			// "log: ", the messages and then the value. Comparing the whole string therefore also
			// proves that nothing was logged, while tests that expect a message search inside it.
			return (log.size()) ? "log: " + log + value : value;
		}
		std::string gui_path;
		std::string terrain;
		// Interpreter that was current before the test, possibly null; it isn't owned here.
		Interpreter *saved_interpreter = nullptr;
		// Owns each host of the running test, in order of creation. Destroying an entry also
		// destroys the script objects that belong to it.
		std::vector<std::unique_ptr<EngineInterpreter>> hosts;
};

// own members of a binding, registration order, joined by spaces
std::string own_members(ExternClassBase *binding,ExternClassBase *base) {
	std::string ret;
	// A binding also counts the copies of its base's members, and these stand after its own.
	// Subtracting the base's count leaves the number of own members, which are the indices from 0
	// to num - 1. This holds only if the base is complete and copied whole.
	int num = binding->get_num_functions() - base->get_num_functions();
	for(int i = 0; i < num; i++) {
		if(i) ret += " ";
		ret += binding->get_function_name(i);
		ret += "/" + std::to_string(binding->get_function_num_args(i));
	}
	return ret;
}

} // namespace

TEST_F(ObjectScriptClassesTest,ClassesAndMembersInOrder) {
	// The program itself does nothing of interest; loading it is the way to get an interpreter
	// with the engine's classes registered.
	EngineInterpreter *h = host("int f() { return 1; }\n");
	Interpreter *interpreter = h->getInterpreter();
	ExternClassBase *object = interpreter->getExternClass("Object");
	ASSERT_NE(object,nullptr);
	// Expected classes in registration order, with their constructor counts and own members. Null
	// members, as for ObjectMeshDynamic, leave the member list unchecked while order, constructors
	// and the position of the Object copies are still tested. A new, removed or moved member has
	// to be changed here too.
	const struct { const char *name; int constructors; const char *members; } classes[] = {
		{ "ObjectMeshDynamic", 2, nullptr },
		{ "ObjectTerrain", 1,
			"getTerrainName/0 saveTerrain/0 getSizeX/0 getSizeY/0 getStep/0 getHeight/0 setHeight/3 getHeight/2 setHole/3 getHole/2 getNormal/2 "
			"setThreshold/1 getThreshold/0 setLodDistance/1 getLodDistance/0 "
			"setDiffuseTextureName/1 getDiffuseTextureName/0 setNormalTextureName/1 getNormalTextureName/0 setSpecularTextureName/1 getSpecularTextureName/0 "
			"setMaskTextureClipmapName/1 getMaskTextureClipmapName/0 setMaskTextureClipmapColor/3 getMaskTextureClipmapColor/2 "
			"setMaskTextureClipmapImage/3 getMaskTextureClipmapImage/5 saveMaskTextureClipmap/0 "
			"setDiffuseTextureClipmapName/1 getDiffuseTextureClipmapName/0 setDiffuseTextureClipmapColor/3 getDiffuseTextureClipmapColor/2 "
			"setDiffuseTextureClipmapImage/3 getDiffuseTextureClipmapImage/5 saveDiffuseTextureClipmap/0 "
			"setNormalTextureClipmapName/1 getNormalTextureClipmapName/0 setNormalTextureClipmapColor/3 getNormalTextureClipmapColor/2 "
			"setNormalTextureClipmapImage/3 getNormalTextureClipmapImage/5 saveNormalTextureClipmap/0 clone/0" },
		{ "ObjectGrass", 1,
			"setVariation/1 getVariation/0 setIntersection/1 getIntersection/0 setNumSlots/1 getNumSlots/0 "
			"setVisibleDistance/1 getVisibleDistance/0 setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 "
			"setSizeX/1 getSizeX/0 setSizeY/1 getSizeY/0 setStep/1 getStep/0 setDensity/1 getDensity/0 setThreshold/1 getThreshold/0 setAngle/1 getAngle/0 "
			"setScale/2 getScaleMean/0 getScaleSpread/0 setAspect/2 getAspectMean/0 getAspectSpread/0 "
			"setHeight/2 getHeightMean/0 getHeightSpread/0 setOffset/2 getOffsetMean/0 getOffsetSpread/0 "
			"setMaskImageName/1 getMaskImageName/0 setMaskImageColor/3 getMaskImageColor/2 saveMaskImage/0" },
		{ "ObjectParticles", 1,
			"setParticlesType/1 getParticlesType/0 "
			"setWarming/1 getWarming/0 setDepthSort/1 getDepthSort/0 setVariationX/1 getVariationX/0 setVariationY/1 getVariationY/0 "
			"setIntersection/1 getIntersection/0 setCollision/1 getCollision/0 setClipping/1 getClipping/0 "
			"setSpawnRate/1 getSpawnRate/0 setSpawnScale/1 getSpawnScale/0 setSpawnThreshold/1 getSpawnThreshold/0 getNumParticles/0 "
			"setPhysicalMask/1 getPhysicalMask/0 setPhysicalMass/1 getPhysicalMass/0 setLengthStretch/1 getLengthStretch/0 "
			"setLinearDamping/1 getLinearDamping/0 setAngularDamping/1 getAngularDamping/0 setGrowthDamping/1 getGrowthDamping/0 "
			"setRestitution/1 getRestitution/0 setRoughness/1 getRoughness/0 setVisibleDistance/1 getVisibleDistance/0 "
			"setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 "
			"setEmitterType/1 getEmitterType/0 setEmitterEnabled/1 isEmitterEnabled/0 setEmitterSequence/1 getEmitterSequence/0 "
			"setEmitterSize/1 getEmitterSize/0 setEmitterSpread/1 getEmitterSpread/0 setEmitterDirection/1 getEmitterDirection/0 addEmitterSpark/3 "
			"setDelay/2 getDelayMean/0 getDelaySpread/0 setPeriod/2 getPeriodMean/0 getPeriodSpread/0 setDuration/2 getDurationMean/0 getDurationSpread/0 "
			"setLife/2 getLifeMean/0 getLifeSpread/0 setVelocity/2 getVelocityMean/0 getVelocitySpread/0 setAngle/2 getAngleMean/0 getAngleSpread/0 "
			"setRotation/2 getRotationMean/0 getRotationSpread/0 setRadius/2 getRadiusMean/0 getRadiusSpread/0 setGrowth/2 getGrowthMean/0 getGrowthSpread/0 "
			"setGravity/1 getGravity/0 addForce/0 removeForce/1 getNumForces/0 setForceAttached/2 isForceAttached/1 "
			"setForceTransform/2 getForceTransform/1 setForceRadius/2 getForceRadius/1 setForceAttenuation/2 getForceAttenuation/1 "
			"setForceAttractor/2 getForceAttractor/1 setForceRotator/2 getForceRotator/1 "
			"addDeflector/0 removeDeflector/1 getNumDeflectors/0 setDeflectorType/2 getDeflectorType/1 setDeflectorAttached/2 isDeflectorAttached/1 "
			"setDeflectorTransform/2 getDeflectorTransform/1 setDeflectorSize/2 getDeflectorSize/1 "
			"setDeflectorRestitution/2 getDeflectorRestitution/1 setDeflectorRoughness/2 getDeflectorRoughness/1 "
			"getNumContacts/0 getContactPoint/1 getContactNormal/1 getContactVelocity/1 setPreserveWorldTransform/1 clone/0" },
		{ "ObjectBillboard", 1,
			"setSize/2 getWidth/0 getHeight/0 setOffset/1 getOffset/0 setAxis/1 getAxis/0 setScreen/1 getScreen/0 setTexCoord/1 getTexCoord/0 clone/0" },
		{ "ObjectVolumeBox", 1,
			"setSize/1 getSize/0 setVisibleDistance/1 getVisibleDistance/0 setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 clone/0" },
		{ "ObjectVolumeSphere", 1,
			"setRadius/1 getRadius/0 setVisibleDistance/1 getVisibleDistance/0 setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 clone/0" },
		{ "ObjectVolumeProj", 1,
			"setSize/1 getSize/0 setRadius/1 getRadius/0 setFov/1 getFov/0 setStep/1 getStep/0 setVelocity/1 getVelocity/0 setRotation/1 getRotation/0 "
			"setVisibleDistance/1 getVisibleDistance/0 setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 clone/0" },
		{ "ObjectVolumeOmni", 1,
			"setSize/2 getWidth/0 getHeight/0 setRadius/1 getRadius/0 setAttenuation/1 getAttenuation/0 "
			"setVisibleDistance/1 getVisibleDistance/0 setFadeDistance/1 getFadeDistance/0 setFadeAttenuation/1 getFadeAttenuation/0 clone/0" },
		{ "ObjectGui", 1,
			"getGui/0 setBillboard/1 isBillboard/0 setBackground/1 getBackground/0 setPhysicalSize/2 getPhysicalWidth/0 getPhysicalHeight/0 "
			"setScreenSize/2 getScreenWidth/0 getScreenHeight/0 setControlDistance/1 getControlDistance/0 clone/0" },
		{ "ObjectGuiMesh", 1,
			"getGui/0 getMeshName/0 setScreenSize/2 getScreenWidth/0 getScreenHeight/0 setControlDistance/1 getControlDistance/0 clone/0" },
		{ "ObjectWater", 1,
			"setWave0/1 getWave0/0 setWave1/1 getWave1/0 setWave2/1 getWave2/0 setWave3/1 getWave3/0 getHeight/1 clone/0" },
		{ "ObjectWaterMesh", 1,
			"load/1 save/1 setWave0/1 getWave0/0 setWave1/1 getWave1/0 setWave2/1 getWave2/0 setWave3/1 getWave3/0 getHeight/1 clone/0" },
		{ "ObjectSky", 1,
			"setSize/1 getSize/0 setHumidity/1 getHumidity/0 setTransition/1 getTransition/0 setExtinction/1 getExtinction/0 "
			"setDensityImageName/1 getDensityImageName/0 setDensityVelocity/1 getDensityVelocity/0 setDensityLayer/1 getDensityLayer/0 clone/0" },
	};
	// One below the first valid id, so that the first class passes the order check whatever its id
	// is.
	int previous = -1;
	for(const auto &c : classes) {
		int id = interpreter->findExternClass(c.name);
		ASSERT_NE(id,-1) << c.name;
		// Only the relative order counts: ids must rise, but other classes may be registered in
		// between.
		EXPECT_GT(id,previous) << c.name << " is registered out of order";
		previous = id;
		ExternClassBase *binding = interpreter->getExternClass(id);
		EXPECT_EQ(binding->get_num_constructors(),c.constructors) << c.name;
		if(c.members) {
			EXPECT_EQ(own_members(binding,object),c.members) << c.name;
		}
		// the copies of Object's members follow the own ones
		int own = binding->get_num_functions() - object->get_num_functions();
		EXPECT_STREQ(binding->get_function_name(own),object->get_function_name(0)) << c.name;
	}
}

TEST_F(ObjectScriptClassesTest,ParticleConstantsInOrder) {
	// Each function packs several constants into one number, a decimal digit for each. The types
	// give 0 * 100 + 1 * 10 + 5 = 15, the emitters 0 * 100 + 3 * 10 + 6 = 36 and the deflectors 0
	// * 10 + 1 = 1. Numbering starts again from 0 in each group.
	EngineInterpreter *h = host(
		"int types() { return OBJECT_PARTICLES_TYPE_BILLBOARD * 100 + OBJECT_PARTICLES_TYPE_FLAT * 10 + OBJECT_PARTICLES_TYPE_CHAIN; }\n"
		"int emitters() { return OBJECT_PARTICLES_EMITTER_POINT * 100 + OBJECT_PARTICLES_EMITTER_BOX * 10 + OBJECT_PARTICLES_EMITTER_SHIFT; }\n"
		"int deflectors() { return OBJECT_PARTICLES_DEFLECTOR_REFLECTOR * 10 + OBJECT_PARTICLES_DEFLECTOR_CLIPPER; }\n");
	EXPECT_EQ(call(h,"types"),"int: 15");
	EXPECT_EQ(call(h,"emitters"),"int: 36");
	EXPECT_EQ(call(h,"deflectors"),"int: 1");
	// registered one after another, in this order
	const char *names[] = {
		"OBJECT_PARTICLES_TYPE_BILLBOARD", "OBJECT_PARTICLES_TYPE_FLAT", "OBJECT_PARTICLES_TYPE_POINT", "OBJECT_PARTICLES_TYPE_LENGTH",
		"OBJECT_PARTICLES_TYPE_RANDOM", "OBJECT_PARTICLES_TYPE_CHAIN",
		"OBJECT_PARTICLES_EMITTER_POINT", "OBJECT_PARTICLES_EMITTER_SPHERE", "OBJECT_PARTICLES_EMITTER_CYLINDER", "OBJECT_PARTICLES_EMITTER_BOX",
		"OBJECT_PARTICLES_EMITTER_RANDOM", "OBJECT_PARTICLES_EMITTER_SPARK", "OBJECT_PARTICLES_EMITTER_SHIFT",
		"OBJECT_PARTICLES_DEFLECTOR_REFLECTOR", "OBJECT_PARTICLES_DEFLECTOR_CLIPPER",
	};
	Interpreter *interpreter = h->getInterpreter();
	// Finds where the first constant is registered by comparing binding pointers. The index itself
	// isn't fixed, because it depends on how many variables come before it.
	int first = -1;
	for(int i = 0; i < interpreter->getNumExternVariables(); i++) {
		if(interpreter->get_extern_variable_binding(i) == interpreter->getExternVariable(names[0])) first = i;
	}
	ASSERT_NE(first,-1);
	// The 15 names are 6 types, 7 emitters and 2 deflectors. From the first constant on, each must
	// sit exactly one index further, so a variable registered in between fails the test.
	for(int i = 0; i < 15; i++) {
		// Stops before reading past the last registered variable, if the sequence is cut short.
		ASSERT_LT(first + i,interpreter->getNumExternVariables());
		EXPECT_EQ(interpreter->get_extern_variable_binding(first + i),interpreter->getExternVariable(names[i])) << names[i];
	}
}

TEST_F(ObjectScriptClassesTest,ParticlesAndTheirIndices) {
	// The functions share the globals p and c and build on one another: forces() adds the two
	// forces and two deflectors that later calls index, and cloned() copies settings made by
	// make() and delay(). They have to run in the order below.
	EngineInterpreter *h = host(
		"ObjectParticles p;\n"
		"int make() { p = new ObjectParticles(); p.setParticlesType(OBJECT_PARTICLES_TYPE_CHAIN); return p.getParticlesType(); }\n"
		"string forces() { int a = p.addForce(); int b = p.addForce(); int c = p.addDeflector(); int d = p.addDeflector(); return format(\"%d %d %d %d %d %d\",a,b,p.getNumForces(),c,d,p.getNumDeflectors()); }\n"
		"string force() { p.setForceRadius(1,-2.0); p.setForceAttractor(1,3.0); p.setForceTransform(1,translate(vec3(1.0,2.0,3.0))); mat4 m = p.getForceTransform(1);\n"
		"	return format(\"%g %g %g %d\",p.getForceRadius(1),p.getForceAttractor(1),m.m13,p.isForceAttached(0)); }\n"
		"string deflector() { p.setDeflectorType(0,OBJECT_PARTICLES_DEFLECTOR_CLIPPER); p.setDeflectorSize(0,vec3(-1.0,2.0,3.0)); vec3 s = p.getDeflectorSize(0);\n"
		"	return format(\"%d %g %g\",p.getDeflectorType(0),s.x,s.y); }\n"
		"string delay() { p.setDelay(1.0,0.5); p.setRadius(-1.0,0.25); return format(\"%g %g %g\",p.getDelayMean(),p.getDelaySpread(),p.getRadiusMean()); }\n"
		"string flags() { p.setIntersection(1); p.setCollision(1); p.setIntersection(0,0); p.setCollision(0,0);\n"
		"	return format(\"%d %d %d %d\",p.getIntersection(),p.getIntersection(0),p.getCollision(),p.getCollision(0)); }\n"
		"int remove_bad() { p.removeForce(99); return 1; }\n"
		"int get_bad() { return p.isForceAttached(-1); }\n"
		"int set_bad() { p.setDeflectorRoughness(2,0.5); return 1; }\n"
		"int contact_bad() { vec3 v = p.getContactVelocity(0); return 1; }\n"
		"int remove() { p.removeForce(0); p.removeDeflector(1); return p.getNumForces() * 10 + p.getNumDeflectors(); }\n"
		"int after_remove() { return p.getForceAttractor(1) > 0.0; }\n"
		"ObjectParticles c;\n"
		"string cloned() { c = p.clone(); return format(\"%s %d %g\",typeinfo(c),c.getParticlesType(),c.getDelayMean()); }\n"
		"int owned() { class_append(c); delete c; return 1; }\n");
	EXPECT_EQ(call(h,"make"),"int: 5");
	EXPECT_EQ(call(h,"forces"),"string: \"0 1 2 0 1 2\"");
	// The radius of -2 is clamped to 0 and the attractor is kept at 3. m13 is the y part of the
	// translation, here 2, and force 0 reports itself attached although no call has set that.
	EXPECT_EQ(call(h,"force"),"string: \"0 3 2 1\"");
	EXPECT_EQ(call(h,"deflector"),"string: \"1 0 2\"");
	// A negative radius mean becomes 1e-06 rather than 0, unlike the force radius and the
	// deflector size, which stop at 0.
	EXPECT_EQ(call(h,"delay"),"string: \"1 0.5 1e-06\"");
	// The class has its own one-argument setters, while the two-argument forms come from Object.
	// Clearing the indexed flag after setting the own one must leave the own one at 1, so each
	// pair reads 1 and 0.
	EXPECT_EQ(call(h,"flags"),"string: \"1 0 1 0\"");
	// Indices on both sides of the valid range: far above it, below zero, exactly one past the two
	// deflectors, and 0 while there are no contacts. Each must be refused with a message that
	// names the member and the index.
	const struct { const char *function; const char *message; } bad[] = {
		{ "remove_bad", "ObjectParticles::removeForce(): bad index 99\n" },
		{ "get_bad", "ObjectParticles::isForceAttached(): bad index -1\n" },
		{ "set_bad", "ObjectParticles::setDeflectorRoughness(): bad index 2\n" },
		{ "contact_bad", "ObjectParticles::getContactVelocity(): bad index 0\n" },
	};
	for(const auto &b : bad) {
		std::string r = call(h,b.function);
		EXPECT_NE(r.find(b.message),std::string::npos) << b.function << ": " << r;
	}
	// One force and one deflector are left, so the result is 1 * 10 + 1 = 11.
	EXPECT_EQ(call(h,"remove"),"int: 11");
	// With force 0 removed, the remaining force is at index 0, so index 1, valid before, is now
	// refused.
	EXPECT_NE(call(h,"after_remove").find("ObjectParticles::getForceAttractor(): bad index 1\n"),std::string::npos);
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectParticles"),std::string::npos) << cloned;
	// The clone carries the chain type, 5, and the delay mean of 1 from the earlier calls.
	EXPECT_NE(cloned.find(" 5 1\""),std::string::npos) << cloned;
	// A clone isn't the script's to delete until class_append() hands it over. The exact match
	// shows that the delete then logs nothing.
	EXPECT_EQ(call(h,"owned"),"int: 1");
}

TEST_F(ObjectScriptClassesTest,GrassSettings) {
	std::string mask = path("mask.png");
	Image image;
	// The mask needs a real file of known size, because the script writes to pixel 1,2 and reads
	// it back. The pixel is set before it is read, so the initial contents don't matter.
	ASSERT_EQ(image.create2D(4,4,IMAGE_FORMAT_RGBA8),1);
	ASSERT_EQ(image.save(mask.c_str()),1);
	EngineInterpreter *h = host(
		"ObjectGrass g;\n"
		"int make() { g = new ObjectGrass(); g.setNumSlots(0); return g.getNumSlots(); }\n"
		"string flags() { g.setIntersection(1); g.setIntersection(0,0); return format(\"%d %d\",g.getIntersection(),g.getIntersection(0)); }\n"
		"string values() { g.setAngle(3.0); g.setDensity(-1.0); g.setHeight(vec4(1.0,2.0,3.0,4.0),vec4(0.5)); vec4 m = g.getHeightMean(); vec4 s = g.getHeightSpread();\n"
		"	return format(\"%g %g %g %g\",g.getAngle(),g.getDensity(),m.y,s.w); }\n"
		"string missing() { int r = g.setMaskImageName(\"missing.png\"); return format(\"%d '%s' %d\",r,g.getMaskImageName(),g.setMaskImageName(\"\")); }\n"
		"string no_mask() { vec4 c = g.getMaskImageColor(1,1); g.setMaskImageColor(1,1,vec4(1.0)); return format(\"%g %d\",c.w,g.saveMaskImage()); }\n"
		"string mask() { int r = g.setMaskImageName(\"" + mask + "\"); g.setMaskImageColor(1,2,vec4(1.0,0.5,-1.0,2.0)); vec4 c = g.getMaskImageColor(1,2);\n"
		"	return format(\"%d %.2f %.2f %g %g\",r,c.x,c.y,c.z,c.w); }\n");
	// Asking for 0 slots gives 1, the smallest number the object accepts here.
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"flags"),"string: \"1 0\"");
	// The angle of 3 is limited to 1 and the density of -1 to 0. The height mean and spread are
	// separate vectors: y of the mean is 2 and w of the spread is 0.5.
	EXPECT_EQ(call(h,"values"),"string: \"1 0 2 0.5\"");
	std::string missing = call(h,"missing");
	EXPECT_NE(missing.find("ObjectGrass::setMaskImageName(): can't load \"missing.png\" image\n"),std::string::npos) << missing;
	// The failed load returns 0 and leaves the name empty, while setting an empty name counts as
	// success and returns 1.
	EXPECT_NE(missing.find("string: \"0 '' 1\""),std::string::npos) << missing;
	// This must run before mask(), while no mask is loaded. Each of the three members logs its own
	// message; the colour reads as zero and the save returns 0.
	std::string none = call(h,"no_mask");
	for(const char *member : { "getMaskImageColor", "setMaskImageColor", "saveMaskImage" }) {
		EXPECT_NE(none.find(std::string("ObjectGrass::") + member + "(): mask image is not loaded\n"),std::string::npos) << none;
	}
	EXPECT_NE(none.find("string: \"0 0\""),std::string::npos) << none;
	// Colour components are clamped to 0..1, so -1 reads back as 0 and 2 as 1. The mask has 8 bits
	// per channel and can't hold 0.5 exactly, hence the two decimals: both 127/255 and 128/255
	// print as 0.50.
	EXPECT_EQ(call(h,"mask"),"string: \"1 1.00 0.50 0 1\"");
}

TEST_F(ObjectScriptClassesTest,TerrainCoordinatesPickTheForm) {
	// The type of the first coordinate selects between a grid point and a position on the surface,
	// so 1 and 1.0 are deliberately different in these scripts. make() sets one height and one
	// hole that the later functions probe.
	EngineInterpreter *h = host(
		"ObjectTerrain t;\n"
		"int make() { t = new ObjectTerrain(\"" + terrain + "\"); t.setHeight(1,2,3.0); t.setHole(3,3,1); return t.getSizeX() * 1000 + t.getSizeY(); }\n"
		"float scale() { return t.getHeight(); }\n"
		"string heights() { return format(\"%.2f %.2f %.2f %.2f\",t.getHeight(1,2),t.getHeight(1,2.9),t.getHeight(1.0,2),t.getHeight(1.5,2)); }\n"
		"string holes() { return format(\"%d %d %d %d %d\",t.getHole(3,3),t.getHole(4,4),t.getHole(2.5,2.5),t.getHole(3.5,3.0),t.getHole(4.5,4.5)); }\n"
		"string outside() { vec3 n = t.getNormal(-5.0,1.0); return format(\"%g %g %d %d %g\",t.getHeight(-1,2),t.getHeight(-5.0,2.0),t.getHole(-1,0),t.getHole(300.0,1.0),length(n)); }\n"
		"string normal() { vec3 n = t.getNormal(10.0,10.0); return format(\"%g\",n.z); }\n"
		"int by_string() { t.getHeight(\"1\",2); return 1; }\n"
		"int by_vector() { t.getHole(vec3(1.0,2.0,3.0),2); return 1; }\n"
		"string name() { return t.getTerrainName(); }\n"
		"string settings() { t.setThreshold(-2.0); t.setLodDistance(75.0); return format(\"%g %g %g\",t.getThreshold(),t.getLodDistance(),t.getStep()); }\n"
		"ObjectTerrain c;\n"
		"string cloned() { c = t.clone(); return format(\"%s %d %.2f\",typeinfo(c),c.getSizeX(),c.getHeight(1,2)); }\n"
		"int not_owned() { delete c; return 1; }\n"
		"int owned() { class_append(c); delete c; return 1; }\n");
	// Both sizes in one number: 257 * 1000 + 257.
	EXPECT_EQ(call(h,"make"),"int: 257257");
	// Without arguments getHeight() returns the height scale given when the file was made, not a
	// height on the ground.
	EXPECT_EQ(call(h,"scale"),"float: 10");
	// int y truncates with an int x; a float x makes a point of both
	EXPECT_EQ(call(h,"heights"),"string: \"3.00 3.00 3.00 1.50\"");
	// a point's hole is any corner of its cell
	EXPECT_EQ(call(h,"holes"),"string: \"1 0 1 1 0\"");
	// Outside the terrain both forms answer 0 without a message, and the normal is a zero vector
	// rather than an upward one. Code that normalizes it has to allow for that.
	EXPECT_EQ(call(h,"outside"),"string: \"0 0 0 0 0\"");
	EXPECT_EQ(call(h,"normal"),"string: \"1\"");
	// Only the first argument's type is at fault here: anything other than a number for x is
	// reported by type name, once for heights and once for holes.
	EXPECT_NE(call(h,"by_string").find("object_get_terrain_height(): unknown type of argument (string)\n"),std::string::npos);
	EXPECT_NE(call(h,"by_vector").find("object_get_terrain_hole(): unknown type of argument (vec3)\n"),std::string::npos);
	EXPECT_EQ(call(h,"name"),"string: \"" + terrain + "\"");
	// The negative threshold is raised to 0; the step of 1 comes from the file.
	EXPECT_EQ(call(h,"settings"),"string: \"0 75 1\"");
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectTerrain"),std::string::npos) << cloned;
	EXPECT_NE(cloned.find(" 257 3.00\""),std::string::npos) << cloned;
	// The refused delete leaves the clone intact, which the next call relies on when it takes
	// ownership and deletes the same object.
	EXPECT_NE(call(h,"not_owned").find("ExternClass::destructor(): object is not constructed\n"),std::string::npos);
	EXPECT_EQ(call(h,"owned"),"int: 1");
}

TEST_F(ObjectScriptClassesTest,TerrainTexturesAndMissingClipmaps) {
	EngineInterpreter *h = host(
		"ObjectTerrain t;\n"
		"Image image;\n"
		"int make() { t = new ObjectTerrain(\"" + terrain + "\"); image = new Image(); return 1; }\n"
		"string plain() { int r = t.setDiffuseTextureName(\"\"); return format(\"%d '%s'\",r,t.getDiffuseTextureName()); }\n"
		"string missing() { int r = t.setMaskTextureClipmapName(\"missing.dds\"); return format(\"%d '%s'\",r,t.getMaskTextureClipmapName()); }\n"
		"string empty() { return format(\"%d\",t.setNormalTextureClipmapName(\"\")); }\n"
		"string color() { vec4 c = t.getMaskTextureClipmapColor(1,1); return format(\"%g %g\",c.x,c.w); }\n"
		"int set_color() { t.setDiffuseTextureClipmapColor(-1,-1,vec4(1.0,1.0,1.0,1.0)); return 5; }\n"
		"int read_image() { return t.getNormalTextureClipmapImage(0,0,4,4,image); }\n"
		"int write_image() { return t.setMaskTextureClipmapImage(0,0,image); }\n"
		"int save() { return t.saveDiffuseTextureClipmap(); }\n"
		"int bare() { ObjectTerrain b = new ObjectTerrain(\"\"); float r = b.getHeight(1,1) + b.getHeight(1.0,1.0); delete b; return r; }\n");
	// From here on the terrain has no clip-map. The failed and empty names below must keep it that
	// way, since the table of refused members depends on it.
	EXPECT_EQ(call(h,"make"),"int: 1");
	EXPECT_EQ(call(h,"plain"),"string: \"1 ''\"");
	std::string missing = call(h,"missing");
	EXPECT_NE(missing.find("ObjectTerrain::setMaskTextureClipmapName(): can't load \"missing.dds\" texture\n"),std::string::npos) << missing;
	EXPECT_NE(missing.find("string: \"0 ''\""),std::string::npos) << missing;
	EXPECT_EQ(call(h,"empty"),"string: \"1\"");
	// without a clip-map the native members log and answer 0
	const struct { const char *function; const char *message; const char *result; } none[] = {
		{ "color", "ObjectTerrain::getMaskTextureClipmapColor(): clipmap is not set\n", "string: \"0 0\"" },
		{ "set_color", "ObjectTerrain::setDiffuseTextureClipmapColor(): clipmap is not set\n", "int: 5" },
		{ "read_image", "ObjectTerrain::getNormalTextureClipmapImage(): clipmap is not set\n", "int: 0" },
		{ "write_image", "ObjectTerrain::setMaskTextureClipmapImage(): clipmap is not set\n", "int: 0" },
		{ "save", "ObjectTerrain::saveDiffuseTextureClipmap(): clipmap is not set\n", "int: 0" },
	};
	for(const auto &n : none) {
		std::string r = call(h,n.function);
		EXPECT_NE(r.find(n.message),std::string::npos) << n.function << ": " << r;
		EXPECT_NE(r.find(n.result),std::string::npos) << n.function << ": " << r;
	}
	// An empty file name logs the failed load but still yields a usable object: both getHeight()
	// forms answer 0, and the script can delete what it made with new. The sum is a float returned
	// from an int function, so the match below leaves out the type name.
	std::string bare = call(h,"bare");
	EXPECT_NE(bare.find("Terrain::load(): can't open \"\" file"),std::string::npos) << bare;
	EXPECT_NE(bare.find(": 0"),std::string::npos) << bare;
}

TEST_F(ObjectScriptClassesTest,GuisWaterMeshesAndVolumes) {
	std::string panel = writeMesh("panel.mesh",{ "screen" });
	std::string small = writeMesh("pool.mesh",{ "water", "edge" });
	// 65538 vertices in two surfaces, each triangle at its own height
	Mesh big;
	// The first surface has 65535 vertices, or 21845 triangles, and the second has 3. Neither is
	// above 65535 alone; only their sum of 65538 is, so the refusal has to look at the whole mesh.
	for(int s = 0; s < 2; s++) {
		std::vector<Mesh::Vertex> v((s == 0) ? 65535 : 3);
		for(size_t i = 0; i < v.size(); i++) {
			// Each triangle has the corners 0,0 then 1,0 then 0,1 and a height of its own: 0 to
			// 21844 in the first surface and 30000 in the second. No two vertices share a
			// position, so merging equal ones can't lower the count.
			v[i].position = vec3((i % 3 == 1) ? 1.0f : 0.0f,(i % 3 == 2) ? 1.0f : 0.0f,(float)(i / 3 + s * 30000));
			v[i].normal = vec3(0.0f,0.0f,1.0f);
		}
		big.addTriangleSurface(s ? "b" : "a",v.data(),(int)v.size(),0);
	}
	ASSERT_EQ(big.save(path("sea.mesh").c_str()),1);
	EngineInterpreter *h = host(
		"ObjectGui g;\n"
		"ObjectGuiMesh m;\n"
		"ObjectWaterMesh w;\n"
		"int make() { g = new ObjectGui(2.0,1.0,\"" + gui_path + "\"); m = new ObjectGuiMesh(\"" + panel + "\",\"" + gui_path + "\"); w = new ObjectWaterMesh(\"" + small + "\"); return w.getNumTriangles(0); }\n"
		"int same() { Gui a = g.getGui(); Gui b = g.getGui(); Gui c = m.getGui(); return (a == b) * 100 + (a == c) * 10 + (a != 0); }\n"
		"int kept() { Gui a = g.getGui(); delete a; return 1; }\n"
		"int after() { Gui a = g.getGui(); return a.getWidth() > 0; }\n"
		"string mesh() { return m.getMeshName(); }\n"
		"int refused() { return w.load(\"" + path("sea.mesh") + "\") * 10 + w.getNumTriangles(0); }\n"
		"int missing() { return w.load(\"" + path("none.mesh") + "\") * 10 + w.getNumTriangles(0); }\n"
		"string sphere() { ObjectVolumeSphere s = new ObjectVolumeSphere(vec3(-1.0,2.0,3.0)); vec3 r = s.getRadius(); s.setFadeAttenuation(0.0); string ret = format(\"%g %g %g\",r.x,r.y,s.getFadeAttenuation()); delete s; return ret; }\n"
		"string box() { ObjectVolumeBox b = new ObjectVolumeBox(vec3(2.0,4.0,6.0)); vec3 m = b.getBoundMax(); string ret = format(\"%g %g %g %g\",m.x,m.z,b.getVisibleDistance(),b.getFadeAttenuation()); delete b; return ret; }\n");
	EXPECT_EQ(call(h,"make"),"int: 4") << "the pool's two surfaces join into one";
	// The digits read from the left: two calls on one object give the same GUI, the GUI mesh has a
	// different one, and the value isn't null.
	EXPECT_EQ(call(h,"same"),"int: 101");
	EXPECT_NE(call(h,"kept").find("ExternClass::destructor(): object is not constructed\n"),std::string::npos);
	EXPECT_EQ(call(h,"after"),"int: 1") << "the object still owns its GUI";
	EXPECT_EQ(call(h,"mesh"),"string: \"" + panel + "\"");
	std::string refused = call(h,"refused");
	EXPECT_NE(refused.find("ObjectWaterMesh::load(): bad number of vertices 65538 in"),std::string::npos) << refused;
	// load() returned 0 and the earlier mesh is still there: 0 * 10 + 4 triangles. A load that
	// succeeded would add 10, and a mesh cleared before the check would lose the 4.
	EXPECT_NE(refused.find("int: 4"),std::string::npos) << refused;
	std::string missing = call(h,"missing");
	EXPECT_NE(missing.find("ObjectWaterMesh::load(): can't load"),std::string::npos) << missing;
	// A file that can't be opened must leave the pool mesh just as untouched as one that is
	// refused for its size.
	EXPECT_NE(missing.find("int: 4"),std::string::npos) << missing;
	// The negative radius is clamped to 0, but a fade attenuation of 0 is raised to 1e-06.
	EXPECT_EQ(call(h,"sphere"),"string: \"0 2 1e-06\"");
	// The bounds are centred on the origin, so a size of 2 by 4 by 6 has its maximum at half of
	// that, 1 in x and 3 in z. The last two values are defaults, as the script sets neither.
	EXPECT_EQ(call(h,"box"),"string: \"1 3 1e+08 2\"");
}

TEST_F(ObjectScriptClassesTest,SkySettings) {
	EngineInterpreter *h = host(
		"ObjectSky s;\n"
		"int make() { s = new ObjectSky(); return s.getNumSurfaces(); }\n"
		"string clamps() { s.setHumidity(2.0); s.setTransition(-1.0); s.setExtinction(0.25); s.setSize(vec3(-1.0,2.0,3.0)); vec3 v = s.getSize();\n"
		"	return format(\"%g %g %g %g %g\",s.getHumidity(),s.getTransition(),s.getExtinction(),v.x,v.y); }\n"
		"string density() { s.setDensityVelocity(vec3(1.0,2.0,0.0)); s.setDensityLayer(3); vec3 v = s.getDensityVelocity(); return format(\"%g %d\",v.y,s.getDensityLayer()); }\n"
		"string missing() { int r = s.setDensityImageName(\"missing.dds\"); return format(\"%d '%s' %d\",r,s.getDensityImageName(),s.setDensityImageName(\"\")); }\n"
		"ObjectSky c;\n"
		"string cloned() { c = s.clone(); return format(\"%s %g\",typeinfo(c),c.getHumidity()); }\n"
		"int owned() { class_append(c); delete c; return 1; }\n");
	EXPECT_EQ(call(h,"make"),"int: 3");
	// Humidity is cut from 2 to 1 and transition raised from -1 to 0, while 0.25 is in range and
	// kept. The negative size component becomes 0.
	EXPECT_EQ(call(h,"clamps"),"string: \"1 0 0.25 0 2\"");
	EXPECT_EQ(call(h,"density"),"string: \"2 3\"");
	std::string missing = call(h,"missing");
	EXPECT_NE(missing.find("ObjectSky::setDensityImage(): can't load \"missing.dds\" image\n"),std::string::npos) << missing;
	// Arguments are evaluated from left to right: the name is read while the failed load has left
	// it empty, and only then is the empty name set, which returns 1.
	EXPECT_NE(missing.find("string: \"0 '' 1\""),std::string::npos) << missing;
	std::string cloned = call(h,"cloned");
	EXPECT_NE(cloned.find("ObjectSky"),std::string::npos) << cloned;
	// The clone has the clamped humidity of 1, so clamps() must have run before it.
	EXPECT_NE(cloned.find(" 1\""),std::string::npos) << cloned;
	EXPECT_EQ(call(h,"owned"),"int: 1");
}

/* Objects a script made come back from a saved script state through their
 * argument-less constructors and their own states.
 */
TEST_F(ObjectScriptClassesTest,EveryClassInSavedScriptState) {
	std::string panel = writeMesh("panel.mesh",{ "screen" });
	std::string pool = writeMesh("pool.mesh",{ "water" });
	// One program for both hosts: the second must declare the same globals for the saved state to
	// fit. make() gives each object values that check() prints in one line, with a bar between the
	// objects.
	std::string source =
		"ObjectTerrain t;\n"
		"ObjectBillboard b;\n"
		"ObjectVolumeBox vb;\n"
		"ObjectVolumeSphere vs;\n"
		"ObjectVolumeProj vp;\n"
		"ObjectVolumeOmni vo;\n"
		"ObjectGui g;\n"
		"ObjectGuiMesh gm;\n"
		"ObjectWater w;\n"
		"ObjectWaterMesh wm;\n"
		"ObjectSky sky;\n"
		"ObjectGrass gr;\n"
		"ObjectParticles pa;\n"
		"int make() {\n"
		"	t = new ObjectTerrain(\"" + terrain + "\"); t.setLodDistance(60.0);\n"
		"	b = new ObjectBillboard(3.0,4.0); b.setAxis(1);\n"
		"	vb = new ObjectVolumeBox(vec3(1.0,2.0,3.0));\n"
		"	vs = new ObjectVolumeSphere(vec3(4.0,5.0,6.0));\n"
		"	vp = new ObjectVolumeProj(1.0,2.0,45.0); vp.setStep(0.5);\n"
		"	vo = new ObjectVolumeOmni(1.0,2.0,7.0);\n"
		"	g = new ObjectGui(2.0,1.0,\"" + gui_path + "\"); g.setControlDistance(8.0);\n"
		"	gm = new ObjectGuiMesh(\"" + panel + "\",\"" + gui_path + "\");\n"
		"	w = new ObjectWater(); w.setWave1(vec4(1.0,2.0,3.0,0.5));\n"
		"	wm = new ObjectWaterMesh(\"" + pool + "\"); wm.setWave3(vec4(0.0,0.0,0.0,9.0));\n"
		"	sky = new ObjectSky(); sky.setHumidity(0.75); sky.setDensityLayer(2);\n"
		"	gr = new ObjectGrass(); gr.setNumSlots(3); gr.setDensity(0.5);\n"
		"	pa = new ObjectParticles(); pa.setParticlesType(OBJECT_PARTICLES_TYPE_LENGTH); pa.setLife(4.0,1.0);\n"
		"	return 1;\n"
		"}\n"
		"string check() {\n"
		"	vec3 box = vb.getSize(); vec3 radius = vs.getRadius(); vec4 wave = w.getWave1(); vec4 wave3 = wm.getWave3();\n"
		"	return format(\"%s %d %g|%g %g %d|%g %g|%g %g|%g|%g %g|%g %g|%s %d|%g|%g %d|%g %d|%d %g|%d %g\",\n"
		"		t.getTerrainName(),t.getSizeX(),t.getLodDistance(),b.getWidth(),b.getHeight(),b.getAxis(),box.z,radius.x,vp.getFov(),vp.getStep(),\n"
		"		vo.getRadius(),g.getPhysicalWidth(),g.getControlDistance(),gm.getScreenWidth(),gm.getNumSurfaces(),gm.getMeshName(),wm.getNumTriangles(0),wave.w,wave3.w,wm.getNumSurfaces(),\n"
		"		sky.getHumidity(),sky.getDensityLayer(),gr.getNumSlots(),gr.getDensity(),pa.getParticlesType(),pa.getLifeMean());\n"
		"}\n";
	EngineInterpreter *h = host(source);
	EXPECT_EQ(call(h,"make"),"int: 1");
	std::string before = call(h,"check");
	// The line is compared as a whole later, so a message in it would be taken for part of the
	// state.
	EXPECT_EQ(before.find("log:"),std::string::npos) << before;
	Buffer state;
	ASSERT_EQ(h->saveState(state),1);
	// Destroys the first host before the second is made, so matching values can only come from the
	// saved state and not from objects still alive. The empty slot stays in the vector, which
	// gives the second program its own file name.
	hosts.front().reset();  // the first program's objects go with it
	EngineInterpreter *back = host(source);
	// Saving leaves the position at the end of the buffer, so it has to be rewound before the
	// state can be read.
	state.seekSet(0);
	int restored = 0;
	std::string log = logOf([&] { restored = back->restoreState(state); });
	ASSERT_EQ(restored,1) << log;
	// make() is never called on the second host; its objects exist only through the restore.
	EXPECT_EQ(call(back,"check"),before);
	// Equality alone would also hold if both lines were wrong in the same way, so the values set
	// in make() are checked as well: for example 257 and 60 for the terrain, 3 4 1 for the
	// billboard, and box depth 3 next to sphere radius 4.
	EXPECT_NE(before.find(terrain + " 257 60|3 4 1|3 4|45 0.5|7|2 8|"),std::string::npos) << before;
	// The end of the line: the sky's humidity and layer, the grass's slots and density, then
	// particle type 3, which is LENGTH, and a mean life of 4.
	EXPECT_NE(before.find("|0.75 2|3 0.5|3 4\""),std::string::npos) << before;
}
