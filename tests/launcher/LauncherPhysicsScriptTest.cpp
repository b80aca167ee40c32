// The physics library through the launcher's system script: constants,
// classes and a refused joint id at start-up, and a callback setter given a
// float for its function name at shut-down, and in a second run a particle
// index an empty cloth lacks; the engine exits normally both times.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

constexpr const char *physics_script =
	"int init() {\n"
	"	log.message(format(\"kinds %d %d %d %d\\n\",BODY_WATER,SHAPE_CONVEX,JOINT_PIN,JOINT_FIXED));\n"
	"	JointHinge h = new JointHinge();\n"
	"	h.setAngularLimitFrom(200); h.setAngularLimitTo(200);\n"
	"	log.message(format(\"limits %g %g\\n\",h.getAngularLimitFrom(),h.getAngularLimitTo()));\n"
	"	delete h;\n"
	"	BodyRigid b = new BodyRigid();\n"
	"	BodyRigid c = b.clone();\n"
	"	class_append(c);\n"
	"	log.message(\"clone \" + c.getTypeName() + \"\\n\");\n"
	"	delete c; delete b;\n"
	"	if(engine.physics.getJoint(123456) == 0) log.message(\"no joint\\n\");\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"BodyRigid body;\n"
	"int shutdown() {\n"
	"	body = new BodyRigid();\n"
	"	body.setFrozenCallback(1.5);\n"
	"	return 1;\n"
	"}\n";

constexpr const char *cloth_script =
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"BodyCloth cloth;\n"
	"int shutdown() {\n"
	"	cloth = new BodyCloth();\n"
	"	cloth.setParticlePosition(5,vec3(1,2,3));\n"
	"	return 1;\n"
	"}\n";

class LauncherPhysicsScriptTest : public LauncherFixture { };

} // namespace

TEST_F(LauncherPhysicsScriptTest, LibraryAnswersAndABadCallbackNameFailsCleanly) {
	make_root("/tmp/velmora-physics-script-XXXXXX", physics_script);
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("kinds 5 4 7 0"), std::string::npos) << text;
	EXPECT_NE(text.find("limits 180 180"), std::string::npos) << text;
	EXPECT_NE(text.find("clone BodyRigid"), std::string::npos) << text;
	EXPECT_NE(text.find("Joint::getJoint(): can't find 123456 joint id"), std::string::npos) << text;
	EXPECT_NE(text.find("no joint"), std::string::npos) << text;
	EXPECT_NE(text.find("Variable::getStringSafe(): can't convert float to string"), std::string::npos) << text;
	
	// a second run: a particle index the empty cloth lacks
	write_file(data + "core/velmora.cpp", cloth_script);
	status = run("quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	text = log();
	EXPECT_NE(text.find("BodyCloth::setParticlePosition(): bad index 5"), std::string::npos) << text;
}
