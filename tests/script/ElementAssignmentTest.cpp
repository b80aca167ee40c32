// a[i] op= e writes the element that i named before e ran, whatever e runs
// (a call, an element ++, another compound assignment inside a call): on
// arrays, vector components, components of array elements and swizzles, for
// every compound operator, with the optimiser on and off.

#include <gtest/gtest.h>

#include <string>

#include "ScriptCaseUtil.h"

namespace {

struct ElementAssignmentCase {
	const char *name;
	const char *source;
	const char *expected;
};

// the arrays and functions the cases share: f and g change another array
// (through element compound assignments and ++ of their own) and return 10
const char *const element_assignment_prelude =
	"int a[4]; int b[4]; vec3 va[3]; vec3 v = vec3(0, 0, 0);\n"
	"int f() { b[2] += 5; return 10; }\n"
	"int g() { b[3]++; b[1] -= 1; return 10; }\n"
	"int h(int k) { b[k] *= 2; return k + 1; }\n"
	"void show() { printf(\"%d %d %d %d | %d %d %d %d\\n\", a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]); }\n"
	"void init() { for(int i = 0; i < 4; i++) { a[i] = 0; b[i] = 0; } }\n"
	"init();\n";

// each case after the prelude, with the optimiser off and on
template <size_t N> void element_assignment_check(const ElementAssignmentCase (&cases)[N]) {
	for(const ElementAssignmentCase &c : cases) {
		std::string source = std::string(element_assignment_prelude) + c.source;
		for(int optimize = 0; optimize < 2; optimize++) {
			SCOPED_TRACE(std::string(c.name) + (optimize ? " optimised" : " plain"));
			EXPECT_EQ(script_cases::printed_by("element_assignment",source,optimize),c.expected);
		}
	}
}

} // namespace

TEST(ElementAssignment, TheIndexOutlivesTheRightSide) {
	const ElementAssignmentCase cases[] = {
		{ "call", "a[1] += f(); show();\n", "0 10 0 0 | 0 0 5 0\n" },
		{ "element ++", "b[2] = 5; a[1] += b[2]++; show();\n", "0 5 0 0 | 0 0 6 0\n" },
		{ "element --", "b[3] = 7; a[0] -= b[3]--; show();\n", "-7 0 0 0 | 0 0 0 6\n" },
		{ "call with ++ inside", "a[0] = 1; a[0] += g(); show();\n", "11 0 0 0 | 0 -1 0 1\n" },
		{ "call in an operand", "a[2] = 3; a[2] *= 1 + f() * 2; show();\n", "0 0 63 0 | 0 0 5 0\n" },
		{ "index from a variable", "int i = 1; a[i] += f(); show();\n", "0 10 0 0 | 0 0 5 0\n" },
		{ "index from an expression", "int i = 1; a[i + 1] += h(0) + f(); show();\n", "0 0 11 0 | 0 0 5 0\n" },
		{ "index with its own call", "b[1] = 1; a[h(1)] += f(); show();\n", "0 0 10 0 | 0 2 5 0\n" },
		{ "nested in a function", "int k(int i) { a[i] += f(); return a[i]; } int r = k(3); printf(\"%d\\n\", r); show();\n",
			"10\n0 0 0 10 | 0 0 5 0\n" },
		{ "recursion on the same statement",
			"int rec(int d) { a[d] += (d < 3) ? rec(d + 1) : f(); return a[d] + 1; } rec(0); show();\n",
			"13 12 11 10 | 0 0 5 0\n" },
		{ "in a loop", "for(int i = 0; i < 4; i++) a[i] += h(i); show();\n", "1 2 3 4 | 0 0 0 0\n" },
	};
	element_assignment_check(cases);
}

TEST(ElementAssignment, EveryCompoundOperator) {
	const ElementAssignmentCase cases[] = {
		{ "+=", "a[1] = 7; a[1] += f(); show();\n", "0 17 0 0 | 0 0 5 0\n" },
		{ "-=", "a[1] = 7; a[1] -= f(); show();\n", "0 -3 0 0 | 0 0 5 0\n" },
		{ "*=", "a[1] = 7; a[1] *= f(); show();\n", "0 70 0 0 | 0 0 5 0\n" },
		{ "/=", "a[1] = 75; a[1] /= f(); show();\n", "0 7 0 0 | 0 0 5 0\n" },
		{ "%=", "a[1] = 75; a[1] %= f(); show();\n", "0 5 0 0 | 0 0 5 0\n" },
		{ "<<=", "a[1] = 3; a[1] <<= f() - 8; show();\n", "0 12 0 0 | 0 0 5 0\n" },
		{ ">>=", "a[1] = 12; a[1] >>= f() - 8; show();\n", "0 3 0 0 | 0 0 5 0\n" },
		{ "&=", "a[1] = 14; a[1] &= f(); show();\n", "0 10 0 0 | 0 0 5 0\n" },
		{ "|=", "a[1] = 5; a[1] |= f(); show();\n", "0 15 0 0 | 0 0 5 0\n" },
		{ "^=", "a[1] = 15; a[1] ^= f(); show();\n", "0 5 0 0 | 0 0 5 0\n" },
	};
	element_assignment_check(cases);
}

/* Vector components, components of array elements (two indices) and
 * swizzles of array elements: the right side calls h, whose b[k] *= 2 runs
 * an element compound assignment of its own.
 */
TEST(ElementAssignment, VectorComponentsAndSwizzles) {
	const ElementAssignmentCase cases[] = {
		{ "vector component", "v[0] = 1; v[0] += h(2) * 10; printf(\"%g %g %g\\n\", v.x, v.y, v.z);\n", "31 0 0\n" },
		{ "vector component, index from a call", "v[h(0)] -= h(1); printf(\"%g %g %g\\n\", v.x, v.y, v.z);\n", "0 -2 0\n" },
		{ "two indices", "va[1] = vec3(1, 2, 3); va[1][2] += h(2) * 10; printf(\"%g %g %g\\n\", va[1].x, va[1].y, va[1].z);\n", "1 2 33\n" },
		{ "two indices, indices from calls",
			"va[1] = vec3(1, 2, 3); va[h(0)][h(1)] *= h(3); printf(\"%g %g %g\\n\", va[1].x, va[1].y, va[1].z); show();\n",
			"1 2 12\n0 0 0 0 | 0 0 0 0\n" },
		{ "two indices, element ++ on the right", "va[2] = vec3(1, 2, 3); b[0] = 4; va[2][0] += b[0]++; printf(\"%g %g %g\\n\", va[2].x, va[2].y, va[2].z); show();\n",
			"5 2 3\n0 0 0 0 | 5 0 0 0\n" },
		{ "swizzle of an element", "va[0] = vec3(1, 2, 3); va[0].y += h(2) * 10; printf(\"%g %g %g\\n\", va[0].x, va[0].y, va[0].z);\n", "1 32 3\n" },
		{ "element ++ and -- keep their element", "int i = 1; a[i]++; a[i + 1]--; va[1] = vec3(1, 2, 3); va[1][2]++; v[1]--; printf(\"%g %g\\n\", va[1].z, v.y); show();\n",
			"4 -1\n0 1 -1 0 | 0 0 0 0\n" },
	};
	element_assignment_check(cases);
}
