// Random small programs in the part of the script language that C shares
// (int and float arithmetic, comparisons with NaN operands, branches and
// loops, arrays with compound assignments, element ++ and calls), run by the
// machine with the optimiser on and off and compiled by gcc: every program
// prints the same lines. The sign gcc's printf gives a NaN is not compared.
//
// The programs stay inside what C defines and orders: no integer division by
// anything but a positive constant, no float ==, at most one call or element
// ++ per statement (and then no read of the arrays they change), and && and
// || only between comparisons, whose values are 0 or 1 in both languages. An
// element ++ stays out of conditions: the script runs it after the whole
// expression, also where && or || skips its operand.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptCaseUtil.h"

namespace {

// the number of programs and the seed of the first
constexpr int GCC_DIFFERENTIAL_PROGRAMS = 60;
constexpr unsigned int GCC_DIFFERENTIAL_SEED = 156;

class GccDifferentialGenerator {
public:
	GccDifferentialGenerator(unsigned int seed,const std::string &prefix) : state(seed * 2654435761u + 1u), p(prefix) {}
	
	// the globals, the functions and prefix_run(), which prints everything
	std::string program() {
		std::string s;
		s += "int " + p + "a[4]; int " + p + "b[4]; float " + p + "fa[4]; float " + p + "fb[4];\n";
		// the callees change b and fb through compound assignments and ++ of their own
		std::string c[10];
		for(int i = 0; i < 5; i++) c[i] = num(5);
		for(int i = 5; i < 10; i++) c[i] = flt();
		s += "int " + p + "g(int x) { " + p + "b[x & 3] += x; " + p + "b[(x + " + c[0] + ") & 3]++; " +
			p + "b[" + c[1] + " & 3] *= " + c[2] + "; return x * " + c[3] + " - " + c[4] + "; }\n";
		s += "float " + p + "h(float y) { " + p + "fb[" + c[0] + " & 3] += y; float r = y * " + c[5] + ";\n"
			"\tif(r < " + c[6] + ") r = r + 1.0f; return r; }\n";
		s += "void " + p + "run() {\n";
		s += "\tfloat z = 0.0f; float n = z / z; float inf = 1.0f / z;\n";
		s += "\tfor(int k = 0; k < 4; k++) { " + p + "a[k] = k + " + c[1] + "; " + p + "b[k] = " + c[2] +
			" - k; " + p + "fa[k] = k * " + c[7] + "; " + p + "fb[k] = " + c[8] + "; }\n";
		for(int i = 0; i < 3; i++) {
			ints.push_back("i" + std::to_string(i));
			s += "\tint " + ints.back() + " = " + num(9) + ";\n";
		}
		for(int i = 0; i < 3; i++) {
			floats.push_back("f" + std::to_string(i));
			s += "\tfloat " + floats.back() + " = " + flt() + ";\n";
		}
		floats.push_back("n");
		floats.push_back("inf");
		int count = 6 + (int)next(6);
		for(int i = 0; i < count; i++) s += statement(2,"\t");
		s += "\tprintf(\"%d %d %d %d | %d %d %d %d\\n\", " + list(p + "a",4) + ", " + list(p + "b",4) + ");\n";
		s += "\tprintf(\"%g %g %g %g | %g %g %g %g\\n\", " + list(p + "fa",4) + ", " + list(p + "fb",4) + ");\n";
		s += "\tprintf(\"%d %d %d | %g %g %g\\n\", i0, i1, i2, f0, f1, f2);\n";
		s += "}\n";
		return s;
	}
	
private:
	unsigned int state;
	std::string p;
	std::vector<std::string> ints;
	std::vector<std::string> floats;
	int names = 0;
	// while a statement is generated: one call or element ++ may still come,
	// and whether b and fb may be read (not where one may come)
	int effect_left = 0;
	int effects = 0;
	// inside a condition: no element ++, which the script runs after the
	// whole expression even where && or || skips its operand
	int conditions = 0;
	
	unsigned int next(unsigned int range) {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return state % range;
	}
	std::string num(unsigned int range) { return std::to_string(next(range)); }
	// exact in float: quarters from -2 to 3.75
	std::string flt() {
		int q = (int)next(24) - 8;
		std::string s = std::to_string(q / 4) + "." + std::to_string((q < 0 ? -q : q) % 4 * 25) + "f";
		if(q < 0 && q > -4) s = "-" + s;
		return s;
	}
	std::string list(const std::string &array,int count) {
		std::string s;
		for(int i = 0; i < count; i++) s += (i ? ", " : "") + array + "[" + std::to_string(i) + "]";
		return s;
	}
	std::string fresh(const char *base) { return base + std::to_string(names++); }
	
	std::string index() {
		switch(next(3)) {
			case 0: return num(4);
			case 1: return "(" + ints[next(ints.size())] + " & 3)";
			default: return "((" + int_expression(1) + ") & 3)";
		}
	}
	
	std::string int_expression(int depth) {
		unsigned int kind = next(depth > 0 ? 9 : 4);
		if(kind >= 4 && effect_left && next(3) == 0) {
			effect_left = 0;
			if(next(2) || conditions) return p + "g(" + int_expression(0) + ")";
			std::string element = p + "b[" + index() + "]";
			return element + (next(2) ? "++" : "--");
		}
		switch(kind) {
			case 0: return num(10);
			case 1: return ints[next(ints.size())];
			case 2: return p + "a[" + index() + "]";
			case 3: return effects ? ints[next(ints.size())] : p + "b[" + index() + "]";
			case 4: {
				const char *ops[] = { " + ", " - ", " * " };
				std::string a = int_expression(depth - 1);
				std::string op = ops[next(3)];
				return "(" + a + op + int_expression(depth - 1) + ")";
			}
			case 5: {
				std::string a = int_expression(depth - 1);
				std::string op = next(2) ? " / " : " % ";
				return "(" + a + op + std::to_string(1 + next(6)) + ")";
			}
			case 6: return "(" + condition(depth - 1) + ")";
			case 7: return "-(" + int_expression(depth - 1) + ")";
			default: return "!(" + int_expression(depth - 1) + ")";
		}
	}
	
	std::string float_expression(int depth) {
		unsigned int kind = next(depth > 0 ? 7 : 4);
		if(kind >= 4 && effect_left && next(3) == 0) {
			effect_left = 0;
			return p + "h(" + float_expression(0) + ")";
		}
		switch(kind) {
			case 0: return flt();
			case 1: return floats[next(floats.size())];
			case 2: return p + "fa[" + index() + "]";
			case 3: return effects ? floats[next(floats.size())] : p + "fb[" + index() + "]";
			case 4: case 5: {
				const char *ops[] = { " + ", " - ", " * ", " / " };
				std::string a = float_expression(depth - 1);
				std::string op = ops[next(4)];
				return "(" + a + op + float_expression(depth - 1) + ")";
			}
			default: return "-(" + float_expression(depth - 1) + ")";
		}
	}
	
	std::string condition(int depth) {
		conditions++;
		std::string s = comparison(depth);
		conditions--;
		return s;
	}
	
	std::string comparison(int depth) {
		const char *orders[] = { " < ", " > ", " <= ", " >= " };
		const char *all[] = { " < ", " > ", " <= ", " >= ", " == ", " != " };
		switch(next(depth > 0 ? 5 : 2)) {
			case 0: {
				std::string a = float_expression(depth);
				std::string op = orders[next(4)];
				return a + op + float_expression(depth);
			}
			case 1: {
				std::string a = int_expression(depth);
				std::string op = all[next(6)];
				return a + op + int_expression(depth);
			}
			case 2: return "!(" + condition(depth - 1) + ")";
			case 3: {
				std::string a = condition(depth - 1);
				return "(" + a + ") && (" + condition(depth - 1) + ")";
			}
			default: {
				std::string a = condition(depth - 1);
				return "(" + a + ") || (" + condition(depth - 1) + ")";
			}
		}
	}
	
	// each full expression may hold one call or element ++ (and then reads
	// neither b nor fb), or none; pieces are made in the order they appear
	void begin_expression() {
		effects = (next(2) == 0);
		effect_left = effects;
	}
	std::string full_int() { begin_expression(); return int_expression(2); }
	std::string full_float() { begin_expression(); return float_expression(2); }
	std::string full_condition() { begin_expression(); return condition(1); }
	
	std::string block(int depth,const std::string &indent,const std::string &first = "") {
		std::string s = "{\n" + first;
		int count = 1 + (int)next(3);
		for(int i = 0; i < count; i++) s += statement(depth - 1,indent + "\t");
		return s + indent + "}";
	}
	
	std::string statement(int depth,const std::string &indent) {
		unsigned int kind = next(depth > 0 ? 11 : 6);
		switch(kind) {
			case 0: {
				std::string target = ints[next(ints.size())];
				return indent + target + " = " + full_int() + ";\n";
			}
			case 1: {
				std::string target = floats[next(3)];
				return indent + target + " = " + full_float() + ";\n";
			}
			case 2: {
				const char *ops[] = { " += ", " -= ", " *= ", " &= ", " |= ", " ^= " };
				begin_expression();
				std::string target = p + "a[" + index() + "]";
				if(next(4) == 0) return indent + target + (next(2) ? " /= " : " %= ") + std::to_string(1 + next(6)) + ";\n";
				std::string op = ops[next(6)];
				return indent + target + op + int_expression(2) + ";\n";
			}
			case 3: {
				const char *ops[] = { " += ", " -= ", " *= ", " /= " };
				begin_expression();
				std::string target = p + "fa[" + index() + "]";
				std::string op = ops[next(4)];
				return indent + target + op + float_expression(2) + ";\n";
			}
			case 4:
				if(next(2)) return indent + "printf(\"%d\\n\", " + full_int() + ");\n";
				return indent + "printf(\"%g\\n\", " + full_float() + ");\n";
			case 5: return indent + "printf(\"%d\\n\", " + full_condition() + ");\n";
			case 6: case 7: {
				std::string s = indent + "if(" + full_condition() + ") ";
				s += block(depth,indent);
				if(next(2)) {
					s += " else ";
					s += block(depth,indent);
				}
				return s + "\n";
			}
			case 8: {
				std::string c = fresh("w");
				std::string s = indent + "int " + c + " = 0;\n";
				s += indent + "while(" + c + " < 3 && (" + full_condition() + ")) ";
				return s + block(depth,indent,indent + "\t" + c + "++;\n") + "\n";
			}
			case 9: {
				std::string c = fresh("j");
				std::string s = indent + "for(int " + c + " = 0; " + c + " < 3 && (" + full_condition() + "); " + c + "++) ";
				return s + block(depth,indent) + "\n";
			}
			default: {
				std::string c = fresh("d");
				std::string s = indent + "int " + c + " = 0;\n" + indent + "do ";
				s += block(depth,indent,indent + "\t" + c + "++;\n");
				return s + " while(" + c + " < 2 && (" + full_condition() + "));\n";
			}
		}
	}
};

std::string gcc_differential_prefix(int index) {
	return "p" + std::to_string(index) + "_";
}

std::string gcc_differential_program(int index) {
	return GccDifferentialGenerator(GCC_DIFFERENTIAL_SEED + index,gcc_differential_prefix(index)).program();
}

// NaN's sign is the one difference allowed
std::string gcc_differential_unsigned_nan(std::string text) {
	for(size_t at; (at = text.find("-nan")) != std::string::npos; ) text.erase(at,1);
	return text;
}

// every program's output from one gcc build, split at the marker lines
int gcc_differential_compile(const std::vector<std::string> &programs,std::vector<std::string> &outputs) {
	std::string base = script_cases::temp_path("gcc_differential","batch");
	std::string source = base + ".c";
	std::string binary = base + ".bin";
	std::string printed = base + ".out";
	{
		std::ofstream file(source,std::ios::binary);
		file << "#include <stdio.h>\n";
		for(const std::string &program : programs) file << program;
		file << "int main(void) {\n";
		for(size_t i = 0; i < programs.size(); i++) {
			file << "\tprintf(\"@@\\n\"); " << gcc_differential_prefix((int)i) << "run();\n";
		}
		file << "\tprintf(\"@@\\n\");\n\treturn 0;\n}\n";
	}
	// strict IEEE float arithmetic, wrapping ints as the machine's
	std::string command = "gcc -std=c99 -O1 -fwrapv -ffp-contract=off -fno-fast-math -w -o '" + binary + "' '" + source +
		"' && '" + binary + "' > '" + printed + "'";
	int status = std::system(command.c_str());
	std::ifstream file(printed,std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	std::remove(source.c_str());
	std::remove(binary.c_str());
	std::remove(printed.c_str());
	if(status != 0) return 0;
	outputs.clear();
	std::string all = text.str();
	size_t at = all.find("@@\n");
	while(at != std::string::npos) {
		size_t end = all.find("@@\n",at + 3);
		if(end == std::string::npos) break;
		outputs.push_back(all.substr(at + 3,end - at - 3));
		at = end;
	}
	return (outputs.size() == programs.size());
}

} // namespace

TEST(GccDifferential, RandomProgramsPrintWhatGccsBuildPrints) {
	if(std::system("gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "gcc is not installed";
	std::vector<std::string> programs;
	for(int i = 0; i < GCC_DIFFERENTIAL_PROGRAMS; i++) programs.push_back(gcc_differential_program(i));
	std::vector<std::string> expected;
	ASSERT_TRUE(gcc_differential_compile(programs,expected)) << "gcc failed on the batch";
	int differ[2] = { 0, 0 };
	for(int i = 0; i < GCC_DIFFERENTIAL_PROGRAMS; i++) {
		std::string source = programs[i] + gcc_differential_prefix(i) + "run();\n";
		for(int optimize = 0; optimize < 2; optimize++) {
			std::string printed = script_cases::printed_by("gcc_differential",source,optimize);
			if(gcc_differential_unsigned_nan(printed) == gcc_differential_unsigned_nan(expected[i])) continue;
			differ[optimize]++;
			ADD_FAILURE() << "program " << i << (optimize ? " optimised" : " plain") << ":\n" << source
				<< "\nscript:\n" << printed << "\ngcc:\n" << expected[i];
		}
	}
	EXPECT_EQ(differ[0],0) << "plain programs that differ";
	EXPECT_EQ(differ[1],0) << "optimised programs that differ";
}
