// The foundation and the math library as a script and the log file see them,
// through the launcher: an array sort with a NaN key, the binary XML form,
// and the log's heading.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

constexpr const char *foundation_script =
	"int init() {\n"
	"	float a[0];\n"
	"	a.append(sqrt(-1.0));\n"
	"	for(int i = 16; i >= 1; i--) a.append(i * 1.0);\n"
	"	a.sort();\n"
	"	string s = \"\";\n"
	"	for(int i = 0; i < a.size(); i++) s = format(\"%s %g\",s,a[i]);\n"
	"	log.message(\"sorted%s\\n\",s);\n"
	"	Xml doc = new Xml(\"root\");\n"
	"	doc.addChild(\"\");\n"
	"	Xml outer = doc.addChild(\"\");\n"
	"	outer.addChild(\"\");\n"
	"	Xml text = doc.addChild(\"\");\n"
	"	text.setData(\"t\");\n"
	"	doc.save(\"texts.xml\",1);\n"
	"	Xml back = new Xml();\n"
	"	back.load(\"texts.xml\");\n"
	"	Xml second = back.getChild(1);\n"
	"	Xml third = back.getChild(2);\n"
	"	log.message(\"binary texts %d %d %s\\n\",back.getNumChilds(),second.getNumChilds(),third.getData());\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherFoundationScriptTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-foundation-script-XXXXXX", foundation_script);
			int status = run("quit");
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
			text = log();
		}
		std::string text;
};

} // namespace

// A NaN first compares equal to every key, but the keys after it differ: the
// array still sorts by the partitions, which leave the NaN where they meet it.
TEST_F(LauncherFoundationScriptTest, SortWithANaNFirst) {
	EXPECT_NE(text.find("sorted 1 2 3 4 5 6 7 8 9 -nan 10 11 12 13 14 15 16"), std::string::npos) << text;
}

// Text elements, empty ones included, come back from the binary form.
TEST_F(LauncherFoundationScriptTest, BinaryXmlKeepsTextElements) {
	EXPECT_NE(text.find("binary texts 3 1 t"), std::string::npos) << text;
}

// The heading links the product word to the maker's site.
TEST_F(LauncherFoundationScriptTest, LogHeadingLinksTheMaker) {
	EXPECT_NE(text.find("\n<h1><a href=\"http://velmora.dev/\">Velmora</a> log file</h1>\n"), std::string::npos) << text.substr(0, 2000);
}

namespace {

// A macro whose parameter list ends with a comma is refused where the script
// defines it, and the script goes on without it.
constexpr const char *macro_script =
	"#define G(a,) a\n"
	"int init() {\n"
	"#ifdef G\n"
	"	log.message(\"macro G is defined\\n\");\n"
	"#else\n"
	"	log.message(\"macro G is not defined\\n\");\n"
	"#endif\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherMacroScriptTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-macro-script-XXXXXX", macro_script);
			int status = run("quit");
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
			text = log();
		}
		std::string text;
};

} // namespace

TEST_F(LauncherMacroScriptTest, ParameterListEndingWithACommaDefinesNothing) {
	EXPECT_NE(text.find("macro G is not defined"), std::string::npos) << text;
	EXPECT_EQ(text.find("macro G is defined"), std::string::npos) << text;
	EXPECT_NE(text.find("Parser::readName(): bad name"), std::string::npos) << text;
}
