// Branches on comparisons take the way the comparison's value says, with the
// optimiser on and off: every operator with a NaN operand on either side, in
// every statement that tests a condition, and equality of user classes that
// declare operator== alone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScriptCaseUtil.h"

namespace {

struct CompareJumpOperator {
	const char *text;
	int (*test)(float a,float b);
};

const CompareJumpOperator compare_jump_operators[] = {
	{ "<", [](float a,float b) { return int(a < b); } },
	{ ">", [](float a,float b) { return int(a > b); } },
	{ "<=", [](float a,float b) { return int(a <= b); } },
	{ ">=", [](float a,float b) { return int(a >= b); } },
	{ "==", [](float a,float b) { return int(a == b); } },
	{ "!=", [](float a,float b) { return int(a != b); } },
};

// one line per statement kind that tests "left op right": 1 when it took the
// way of a true condition
std::string compare_jump_program(const char *left,const char *op,const char *right) {
	std::string c = std::string(left) + " " + op + " " + right;
	return
		"float z = 0.0; float n = z / z; float one = 1.0; float two = 2.0;\n"
		"if(" + c + ") printf(\"if 1\\n\"); else printf(\"if 0\\n\");\n"
		"if(!(" + c + ")) printf(\"not 0\\n\"); else printf(\"not 1\\n\");\n"
		"int value = " + c + "; printf(\"value %d\\n\", value);\n"
		"printf(\"ternary %d\\n\", (" + c + ") ? 1 : 0);\n"
		"int w = 0; while(" + c + ") { w = 1; break; } printf(\"while %d\\n\", w);\n"
		"int f = 0; for(int i = 0; " + c + "; i++) { f = 1; break; } printf(\"for %d\\n\", f);\n"
		"int d = 0; do { d++; } while(d < 2 && (" + c + ")); printf(\"do %d\\n\", d - 1);\n"
		"int a = (one < two) && (" + c + "); printf(\"and %d\\n\", a);\n"
		"int o = (one > two) || (" + c + "); printf(\"or %d\\n\", o);\n";
}

std::string compare_jump_expected(int truth) {
	std::string t = std::to_string(truth);
	return "if " + t + "\nnot " + t + "\nvalue " + t + "\nternary " + t + "\nwhile " + t + "\nfor " + t +
		"\ndo " + t + "\nand " + t + "\nor " + t + "\n";
}

} // namespace

TEST(CompareJump, NaNOperandsTakeTheWayOfTheComparisonsValue) {
	const float nan = std::nanf("");
	struct Operands { const char *left; const char *right; float a; float b; } operands[] = {
		{ "one", "n", 1.0f, nan },
		{ "n", "one", nan, 1.0f },
		{ "n", "n", nan, nan },
		{ "one", "two", 1.0f, 2.0f },
		{ "two", "one", 2.0f, 1.0f },
	};
	for(const CompareJumpOperator &op : compare_jump_operators) {
		for(const Operands &o : operands) {
			std::string source = compare_jump_program(o.left,op.text,o.right);
			std::string expected = compare_jump_expected(op.test(o.a,o.b));
			for(int optimize = 0; optimize < 2; optimize++) {
				SCOPED_TRACE(std::string(o.left) + " " + op.text + " " + o.right + (optimize ? " optimised" : " plain"));
				EXPECT_EQ(script_cases::printed_by("compare_jump",source,optimize),expected);
			}
		}
	}
}

/* Constants against NaN; vectors with a NaN component equal nothing,
 * themselves included; an int loop counter against a float NaN bound never
 * enters the loop.
 */
TEST(CompareJump, VectorsAndMixedOperandsWithNaN) {
	struct Case { const char *name; const char *source; const char *expected; } cases[] = {
		{ "constant operands",
			"float z = 0.0; float n = z / z; if(1.0 >= n) printf(\"then\\n\"); else printf(\"else\\n\");\n"
			"int c = 1.0 >= n; printf(\"%d\\n\", c); while(n < 1.0) { printf(\"entered\\n\"); break; }\n",
			"else\n0\n" },
		{ "vector equality",
			"float z = 0.0; float n = z / z; vec3 v = vec3(n, 1, 2); vec3 w = vec3(1, 1, 2);\n"
			"if(v == w) printf(\"eq\\n\"); else printf(\"not eq\\n\");\n"
			"if(v != w) printf(\"ne\\n\"); else printf(\"not ne\\n\");\n"
			"if(v == v) printf(\"self\\n\"); else printf(\"not self\\n\");\n",
			"not eq\nne\nnot self\n" },
		{ "int counter against a NaN bound",
			"float z = 0.0; float n = z / z; int k = 0;\n"
			"for(int i = 0; i < n; i++) { k++; if(k > 3) break; }\n"
			"int j = 0; while(j <= n) { j++; if(j > 3) break; }\n"
			"printf(\"%d %d\\n\", k, j);\n",
			"0 0\n" },
		{ "NaN against an int constant",
			"float z = 0.0; float n = z / z;\n"
			"if(n >= 0) printf(\"a\\n\"); if(n < 0) printf(\"b\\n\"); if(0 > n) printf(\"c\\n\"); if(0 <= n) printf(\"d\\n\");\n"
			"printf(\"done\\n\");\n",
			"done\n" },
	};
	for(const Case &c : cases) {
		for(int optimize = 0; optimize < 2; optimize++) {
			SCOPED_TRACE(std::string(c.name) + (optimize ? " optimised" : " plain"));
			EXPECT_EQ(script_cases::printed_by("compare_jump",c.source,optimize),c.expected);
		}
	}
}

/* A class that declares operator== alone: "not equal" is the negation of its
 * own operator, not a comparison of the two objects.
 */
TEST(CompareJump, UserEqualityWithoutItsNegation) {
	const char *source =
		"class V { int x; V(int a) { x = a; } int operator==(V a, V b) { return a.x == b.x; } };\n"
		"V p = new V(3); V q = new V(3); V r = new V(4);\n"
		"if(p == q) printf(\"p q\\n\"); else printf(\"not p q\\n\");\n"
		"if(p == r) printf(\"p r\\n\"); else printf(\"not p r\\n\");\n"
		"int k = 0; while(p == q && k < 2) k++; printf(\"%d\\n\", k);\n";
	for(int optimize = 0; optimize < 2; optimize++) {
		SCOPED_TRACE(optimize ? "optimised" : "plain");
		EXPECT_EQ(script_cases::printed_by("compare_jump",source,optimize),"p q\nnot p r\n2\n");
	}
}
