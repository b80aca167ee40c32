// The script language as the system script sees it: a script's init writes
// what it finds to the log and the run ends with a quit from the command line.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

class LauncherScriptLanguageTest : public LauncherFixture {
	protected:
		// runs a system script whose init is the given body; the log text
		std::string run_init(const char *pattern, const std::string &declarations, const std::string &body) {
			std::string script = declarations +
				"int init() {\n" + body + "\treturn 1;\n}\n"
				"int update() { return 1; }\n"
				"int shutdown() { return 1; }\n";
			make_root(pattern, script);
			int status = finish(start({ "-console_command", "quit" }));
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
			return log();
		}
		// runs the same root again, which restores the script from its
		// compiled cache; the log text
		std::string rerun_from_cache() {
			EXPECT_TRUE(exists(save + "velmora.cache"));
			int status = finish(start({ "-console_command", "quit" }));
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
			return log();
		}
};

} // namespace

// a class declared in a namespace is named with the namespace path, a
// global class by its name alone
TEST_F(LauncherScriptLanguageTest, ClassNamesCarryTheirNamespacePath) {
	std::string text = run_init("/tmp/velmora-scriptlang-XXXXXX",
		"class G { int v; };\n"
		"namespace N {\n"
		"	class C { int v; };\n"
		"	namespace M { class D { int v; }; }\n"
		"}\n",
		"\tN::C c = new N::C();\n"
		"\tlog.message(\"typeof [%s] [%s] [%s]\\n\",typeof(c),typeof(new N::M::D()),typeof(new G()));\n"
		"\tlog.message(\"typeinfo [%s]\\n\",typeinfo(c));\n"
		"\tdelete c;\n");
	EXPECT_NE(text.find("typeof [N::C] [N::M::D] [G]"), std::string::npos) << text;
	EXPECT_NE(text.find("typeinfo [N::C 0x"), std::string::npos) << text;
	text = rerun_from_cache();
	EXPECT_NE(text.find("typeof [N::C] [N::M::D] [G]"), std::string::npos) << text;
}

// close float literals keep their own values, compiled or read back from the
// compiled cache: a later literal never takes an earlier one's value
TEST_F(LauncherScriptLanguageTest, CloseFloatLiteralsKeepTheirOwnValues) {
	const char *expected[] = {
		"pair b [1]",
		"pair a-b [4.76837158e-07]",
		"pair t [3.00000011e-07]",
		"pair tiny [9.99999972e-10]",
		"pair compare [1]",
	};
	std::string text = run_init("/tmp/velmora-scriptlang-XXXXXX",
		"float a = 1.0000005;\n"
		"float b = 1.0;\n"
		"float z = 0.0;\n"
		"float t = 0.0000003;\n",
		"\tlog.message(\"pair b [%.9g]\\n\",b);\n"
		"\tlog.message(\"pair a-b [%.9g]\\n\",a - b);\n"
		"\tlog.message(\"pair t [%.9g]\\n\",t);\n"
		"\tlog.message(\"pair tiny [%.9g]\\n\",1e-9);\n"
		"\tlog.message(\"pair compare [%d]\\n\",compare(b,b,1e-9));\n");
	for(const char *line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
	text = rerun_from_cache();
	for(const char *line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// map keys within 1e-6 of each other are two pairs, each found by its own key
TEST_F(LauncherScriptLanguageTest, CloseFloatMapKeysFindTheirOwnPairs) {
	std::string text = run_init("/tmp/velmora-scriptlang-XXXXXX",
		"int m[];\n",
		"\tfloat one = 1.0;\n"
		"\tfloat near = one + 0.0000005;\n"
		"\tm[near] = \"near\";\n"
		"\tm[one] = \"one\";\n"
		"\tlog.message(\"keys [%d] [%s] [%s]\\n\",m.size(),m[one],m[near]);\n"
		"\tm.remove(one);\n"
		"\tlog.message(\"after remove [%d] [%d]\\n\",m.check(one),m.check(near));\n");
	EXPECT_NE(text.find("keys [2] [one] [near]"), std::string::npos) << text;
	EXPECT_NE(text.find("after remove [0] [1]"), std::string::npos) << text;
}
