// The object classes through the launcher, headless: the system script opens
// a terrain file, sets and reads a height and logs what the other object
// classes answer; its shutdown asks a new particle object to remove a force
// it does not have, which stops the function with the script error.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"
#include "render/null/NULLTerrain.h"

using namespace launcher_run;

namespace {

const char *launcherObjectClassesScript =
	"ObjectTerrain t;\n"
	"int init() {\n"
	"	t = new ObjectTerrain(\"hills.ter\");\n"
	"	t.setHeight(4,5,2.5);\n"
	"	log.message(\"terrain %d %.2f %.2f %g\\n\",t.getSizeX(),t.getHeight(4,5),t.getHeight(4.0,5.0),t.getHeight());\n"
	"	ObjectVolumeProj p = new ObjectVolumeProj(1.0,1.0,120.0);\n"
	"	p.setStep(5.0);\n"
	"	ObjectBillboard b = new ObjectBillboard(-1.0,2.0);\n"
	"	ObjectSky s = new ObjectSky();\n"
	"	s.setHumidity(2.0);\n"
	"	ObjectWater w = new ObjectWater();\n"
	"	log.message(\"classes %g %g %g %g %g\\n\",p.getFov(),p.getStep(),b.getWidth(),s.getHumidity(),w.getHeight(vec3(1.0,2.0,3.5)));\n"
	"	ObjectGrass g = new ObjectGrass();\n"
	"	g.setNumSlots(0);\n"
	"	ObjectParticles q = new ObjectParticles();\n"
	"	q.setParticlesType(OBJECT_PARTICLES_TYPE_CHAIN);\n"
	"	int first = q.addForce();\n"
	"	log.message(\"grass %d particles %d %d %d\\n\",g.getNumSlots(),q.getParticlesType(),first,q.addForce());\n"
	"	delete p; delete b; delete s; delete w; delete g; delete q;\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() {\n"
	"	log.message(\"shutdown ends\\n\");\n"
	"	ObjectParticles q = new ObjectParticles();\n"
	"	q.removeForce(99);\n"
	"	log.message(\"never logged\\n\");\n"
	"	return 1;\n"
	"}\n";

class LauncherObjectClassesTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-objectclasses-XXXXXX", launcherObjectClassesScript);
			NULLTerrain hills(257,257,1.0f,10.0f);
			ASSERT_EQ(hills.save((data + "hills.ter").c_str()),1);
		}
};

} // namespace

TEST_F(LauncherObjectClassesTest, TerrainAndGeometryObjectsFromTheSystemScript) {
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("terrain 257 2.50 2.50 10"), std::string::npos) << text;
	EXPECT_NE(text.find("classes 90 1 0 1 3.5"), std::string::npos) << text;
	EXPECT_NE(text.find("shutdown ends"), std::string::npos) << text;
	EXPECT_NE(text.find("grass 1 particles 5 0 1"), std::string::npos) << text;
	EXPECT_NE(text.find("ObjectParticles::removeForce(): bad index 99"), std::string::npos) << text;
	EXPECT_EQ(text.find("never logged"), std::string::npos) << text;
}
