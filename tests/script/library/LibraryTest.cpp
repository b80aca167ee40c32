// The built-in library through compiled scripts: math, strings, system and
// paths, language support. Each case is one expression returned by main();
// a case that must fail names the start of its message.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/CommaLocale.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

namespace {

std::string library_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_library_" + std::to_string(getpid()) + "_" + name;
}

// runs "main() { return EXPR; }" and gives the typed result, or the log of
// the failure (of the compile or of the run) prefixed with "log: "
std::string libraryEval(const std::string &expression,const std::string &globals = "") {
	Interpreter *saved = Interpreter::get();
	std::string path = library_temp_path("main.cpp");
	{
		std::ofstream file(path,std::ios::binary);
		file << globals << "\nint main() { return " << expression << "; }\n";
	}
	std::string ret;
	{
		Interpreter interpreter;
		testing::internal::CaptureStderr();
		int ok = interpreter.load(path.c_str(),nullptr);
		std::string log = testing::internal::GetCapturedStderr();
		if(ok == 0) ret = "log: " + log;
		else {
			testing::internal::CaptureStderr();
			Variable value = interpreter.runFunction("main");
			log = testing::internal::GetCapturedStderr();
			ret = (log.size()) ? "log: " + log : std::string(value.getTypeInfo().get());
			// a balanced call leaves nothing on the value stack
			EXPECT_EQ(interpreter.getStack(),0) << expression;
		}
	}
	std::remove(path.c_str());
	Interpreter::set(saved);
	return ret;
}

struct LibraryCase {
	const char *expression;
	const char *result;		// the typed value, or a message that the log must hold
};

void check(const LibraryCase *cases,int count,const std::string &globals = "") {
	for(int i = 0; i < count; i++) {
		const LibraryCase &c = cases[i];
		SCOPED_TRACE(c.expression);
		std::string got = libraryEval(c.expression,globals);
		if(strncmp(c.result,"log:",4) == 0) {
			EXPECT_NE(got.find(c.result + 5),std::string::npos) << got;
		} else {
			EXPECT_EQ(got,c.result);
		}
	}
}

#define CHECK_CASES(CASES,...) check(CASES,(int)(sizeof(CASES) / sizeof(CASES[0])),##__VA_ARGS__)

} // namespace

/******************************************************************************\
*
* Math
*
\******************************************************************************/

TEST(LibraryMath, ScalarsAndVectors) {
	static const LibraryCase cases[] = {
		{ "sign(0)", "float: 1" },
		{ "sign(-0.0)", "float: 1" },
		{ "sign(-3)", "float: -1" },
		{ "abs(-3)", "int: 3" },
		{ "abs(-3.5)", "float: 3.5" },
		{ "abs(vec3(-1, 2, -3))", "vec3: 1 2 3" },
		{ "abs(\"x\")", "log: abs(): unknown type of argument (string)\n" },
		{ "sqrt(\"x\")", "log: sqrt_func(): unknown type of argument (string)\n" },
		{ "sign(\"x\")", "log: sign_func(): unknown type of argument (string)\n" },
		{ "frac(-0.25)", "float: 0.75" },
		{ "rsqrt(0)", "float: 1e+08" },
		{ "rsqrt(-4)", "float: 1e+08" },
		{ "min(2, 3)", "float: 2" },
		{ "max(vec3(1, 5, 0), vec3(2, 4, 0))", "vec3: 2 5 0" },
		{ "max(vec3(1, 5, 0), 1.0)", "log: Variable::getVec3Safe(): can't convert" },
		{ "max(vec3(1, 5, 0), vec4(1, 1, 1, 1))", "log: Variable::getVec3Safe(): can't convert" },
		{ "pow(vec3(1, 2, 3), 2)", "vec3: 1 4 9" },
		{ "clamp(5, 0, 3)", "int: 3" },
		{ "clamp(5.0, 0, 3)", "float: 3" },
		{ "clamp(1, 4, 2)", "int: 2" },
		{ "clamp(1.0, 4, 2)", "float: 4" },
		{ "saturate(7)", "int: 1" },
		{ "saturate(-2)", "int: 0" },
		{ "compare(1.0, 1.0000001)", "int: 1" },
		{ "compare(1.0, 1.1)", "int: 0" },
		{ "compare(1, 1)", "log: compare(): unknown type of argument (int)\n" },
		{ "normalize(vec3(0, 0, 0))", "vec3: 0 0 0" },
		{ "normalize(vec3(0.00001, 0, 0))", "vec3: 1000 0 0" },
		{ "dot(vec3(1, 2, 3), vec4(1, 1, 1, 10))", "float: 16" },
		{ "dot(vec4(1, 1, 1, 10), vec3(1, 2, 3))", "float: 16" },
		{ "dot3(vec3(1, 2, 3), vec4(1, 1, 1, 10))", "float: 6" },
		{ "dot(1, 2)", "log: dot(): unknown type of arguments (int,int)\n" },
		{ "length(1.0)", "log: length(): unknown type of argument (float)\n" },
		{ "cross(vec3(1, 0, 0), vec3(0, 1, 0))", "vec3: 0 0 1" },
		{ "reflect(vec3(1, -1, 0), vec3(0, 1, 0))", "vec3: 1 1 0" },
		{ "lerp(1, 3, 0.5)", "float: 2" },
		{ "lerp(mat4(1), mat4(2), 0.5)", "log: lerp(): unknown type of argument (mat4)\n" },
		{ "vec4(vec3(1, 2, 3))", "vec4: 1 2 3 1" },
		{ "vec3(\"1 2\")", "log: vec3(): can't convert string to vec3\n" },
		{ "vec3(\" 1  2 3 tail\")", "vec3: 1 2 3" },
		{ "quat(1.0)", "log: quat(): can't convert float to quat\n" },
		{ "compare(quat(0, 0, 1, 90), quat(mat4(0, 0, 1, 90)))", "int: 1" },
		{ "mat4(2)[5]", "float: 2" },
		{ "mat4_one[6] + mat4_identity[5] + mat4_identity[4]", "float: 2" },
		{ "vec3_one.y", "float: 1" },
		{ "IMAGE_FORMAT_RGBA8 * 10 + IMAGE_FILTER_BOX", "int: 31" },
		{ "cubeTransform(6)", "log: cubeTransform(): bad face number 6\n" },
		{ "cubeTransform(-1)", "log: cubeTransform(): bad face number -1\n" },
		{ "compare(cubeTransform(4), rotateX(180))", "int: 1" },
		{ "compare(inverse(translate(1, 2, 3)), translate(-1, -2, -3))", "int: 1" },
		{ "compare(setTo(vec3(1, 2, 3), vec3(0, 0, 0), vec3(0, 0, 1)) * lookAt(vec3(1, 2, 3), vec3(0, 0, 0), vec3(0, 0, 1)), mat4_identity)", "int: 1" },
		{ "rand(5, 6) * 10 + rand(5, 5)", "int: 55" },
	};
	CHECK_CASES(cases);
}

TEST(LibraryMath, RandomIntegersStayInTheirRange) {
	std::string got = libraryEval("check()",
		"int check() { srand(7); int seen = 0; for(int i = 0; i < 200; i++) { int r = rand(0, 10); if(r < 0 || r > 9 || !is_int(r)) return -1; seen |= 1 << r; } return seen; }");
	EXPECT_EQ(got,"int: 1023");
}

/******************************************************************************\
*
* Strings
*
\******************************************************************************/

TEST(LibraryString, SearchAndRewrite) {
	static const LibraryCase cases[] = {
		{ "substr(\"abc\", -1, 3)", "string: \" ab\"" },
		{ "substr(\"abc\", 1, 5)", "string: \"bc   \"" },
		{ "substr(\"abc\", 1)", "string: \"bc\"" },
		{ "substr(\"abc\", 5)", "string: \"\"" },
		{ "strchr(\"abc\", 'c')", "int: 2" },
		{ "strchr(\"abc\", 'z')", "int: -1" },
		{ "strrchr(\"abca\", 'a')", "int: 3" },
		{ "strstr(\"abc\", \"\") * 10 + strstr(\"\", \"\")", "int: -1" },
		{ "strstr(\"abcbc\", \"bc\")", "int: 1" },
		{ "strncmp(\"abcd\", \"abce\", 3)", "int: 0" },
		{ "match(\"*.txt\", \"a.txt\") * 100 + match(\"*.txt\", \"a.txtx\") * 10 + match(\"a?c\", \"abc\")", "int: 101" },
		{ "match(\"ab|cd\", \"cd\")", "int: 1" },
		{ "utf8strlen(\"\xc3\xa9\xc3\xa9\xc3\xa9x\") * 10 + utf8strlen(\"\xe0\xa4\x85\")", "int: 41" },
		{ "upper(\"aBc1\") + lower(\"XyZ\")", "string: \"ABC1xyz\"" },
		{ "replace(\"aaa\", \"aa\", \"b\")", "string: \"ba\"" },
		{ "stripslashes(addslashes(\"a\\t\\\"b\\\\\\n\")) == \"a\\t\\\"b\\\\\\n\"", "int: 1" },
		{ "strlen(5)", "log: Variable::getStringSafe(): can't convert" },
	};
	CHECK_CASES(cases);
}

/* The list functions are tested directly: they fill whatever list they get. */
TEST(LibraryString, ScanAndSplit) {
	Interpreter interpreter;
	Vector<Variable> values;
	auto texts = [&]() {
		std::string s;
		for(int i = 0; i < values.size(); i++) s += std::string(values[i].getTypeInfo().get()) + ";";
		return s;
	};
	EXPECT_EQ(InterpreterScanFunction("10, 1F 2.5 word","%d, %x %f %s",values),4);
	EXPECT_EQ(texts(),"int: 10;int: 31;float: 2.5;string: \"word\";");
	EXPECT_EQ(InterpreterScanFunction("0x1F","%x",values),1);
	EXPECT_EQ(texts(),"int: 0;");
	EXPECT_EQ(InterpreterScanFunction("a=5","b=%d",values),0);
	EXPECT_EQ(InterpreterScanFunction("a=5;7","a=%d;%d",values),2);
	EXPECT_EQ(InterpreterScanFunction("a=5","a=%d;%d",values),1);
	EXPECT_EQ(InterpreterScanFunction("","%5d",values),0);
	Interpreter::set(&interpreter);
	try {
		InterpreterScanFunction("12","%5d",values);
		ADD_FAILURE() << "no error";
	} catch(const char *message) {
		EXPECT_STREQ(message,"sscanf(): unknown format \"5\" in \"%5d\" string\n");
	}
	EXPECT_EQ(InterpreterSplitFunction("  a,,b\\,c ,",", ",values),2);
	EXPECT_EQ(texts(),"string: \"a\";string: \"b,c\";");
	EXPECT_EQ(InterpreterSplitFunction("x\\y",",",values),1);
	EXPECT_EQ(texts(),"string: \"x\\\\y\";");
	Interpreter::set(nullptr);
}

/******************************************************************************\
*
* System, files and paths
*
\******************************************************************************/

TEST(LibrarySystem, PathsAndDates) {
	setenv("TZ","UTC",1);
	tzset();
	static const LibraryCase cases[] = {
		{ "dirname(\"name\") + \"|\" + basename(\"name\")", "string: \"|name\"" },
		{ "dirname(\"a\\\\b/c\") + \"|\" + basename(\"a\\\\b/c\")", "string: \"a\\\\b/|c\"" },
		{ "dirname(\"a\\\\b\") + \"|\" + basename(\"a\\\\b\")", "string: \"a\\\\|b\"" },
		{ "pathname(\"a/./b//c/../d.txt\")", "string: \"a/b/\"" },
		{ "pathname(\"/x\") + \"|\" + pathname(\"../x/y\") + \"|\" + pathname(\"x\")", "string: \"/|../x/|\"" },
		{ "absname(\"dir/\", \"a.txt\") + \"|\" + absname(\"dir\", \"a.txt\")", "string: \"dir/a.txt|dira.txt\"" },
		{ "relname(\"a/b/c.txt\", \"a/d/e.txt\") + \"|\" + relname(\"a/b/\", \"a/b/c\") + \"|\" + relname(\"x/y\", \"/z\")", "string: \"../d/e.txt|c|/z\"" },
		{ "relname(\"a/bc/x\", \"a/b/y\") + \"|\" + relname(\"a/b/x\", \"a/bc/y\")", "string: \"../b/y|../bc/y\"" },
		{ "extension(\"a.PNG\", \".png\") + \"|\" + extension(\"a.jpg\", \".png\") + \"|\" + extension(\"dir.d/a\", \".png\") + \"|\" + extension(\"a.jpg\", \"\")", "string: \"a.PNG|a.png|dir.d/a.png|a\"" },
		{ "strlen(date(\"%Y-%02M-%02D\"))", "int: 10" },
		{ "strlen(date(\"%5.1D\"))", "int: 5" },
		{ "date(\"100%%\")", "string: \"100%\"" },
		{ "date(\"%Y %\")", "log: date_func(): bad format \"%Y %\"\n" },
		{ "date(\"%q\")", "log: date_func(): unknown format \"q\" in \"%q\" string\n" },
		{ "getenv(\"VELMORA_SURELY_UNSET_NAME\")", "string: \"\"" },
		{ "getenv(\"TZ\")", "string: \"UTC\"" },
		{ "system(\"exit 0\")", "int: 0" },
	};
	CHECK_CASES(cases);
	
	// the date of now, against the C library's own reading in UTC
	time_t before = time(nullptr);
	std::string got = libraryEval("date(\"%Y-%02M-%02D %02h|%a %b\")");
	struct tm t;
	gmtime_r(&before,&t);
	static const char *days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
	static const char *months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
	char expected[128];
	snprintf(expected,sizeof(expected),"string: \"%04d-%02d-%02d %02d|%s %s\"",t.tm_year + 1900,t.tm_mon + 1,t.tm_mday,t.tm_hour,days[t.tm_wday],months[t.tm_mon]);
	if(time(nullptr) / 3600 == before / 3600) {
		EXPECT_EQ(got,expected);
	}
}

TEST(LibrarySystem, FilesAndDirectories) {
	std::string dir = library_temp_path("dir");
	std::string file = dir + "/f.txt";
	std::string globals = "string dir = \"" + dir + "\"; string file = \"" + file + "\";";
	struct Step { const char *expression; const char *result; } steps[] = {
		{ "mkdir(dir) * 10 + mkdir(dir)", "int: 10" },
		{ "is_dir(dir) * 10 + is_file(dir)", "int: 10" },
		{ "is_dir(file) + is_file(file) + get_mtime(file)", "int: -1" },
		{ "system(\"touch '\" + file + \"'\")", "int: 0" },
		{ "is_dir(file) * 10 + is_file(file)", "int: 1" },
		{ "get_mtime(file) > 0", "int: 1" },
		{ "rmdir(dir)", "int: 0" },
		{ "rename(file, file + \"2\") * 10 + remove(file)", "int: 10" },
		{ "remove(file + \"2\") * 10 + rmdir(dir)", "int: 11" },
	};
	for(const Step &s : steps) {
		SCOPED_TRACE(s.expression);
		EXPECT_EQ(libraryEval(s.expression,globals),s.result);
	}
	rmdir(dir.c_str());
}

/******************************************************************************\
*
* Language support
*
\******************************************************************************/

TEST(LibraryLanguage, ConversionsTestsAndErrors) {
	static const LibraryCase cases[] = {
		{ "int(-2.9)", "int: -2" },
		{ "int(\" 0x1F\")", "int: 31" },
		{ "int(\"12abc\")", "int: 12" },
		{ "int(vec3(1, 2, 3))", "log: int(): can't convert vec3 to int\n" },
		{ "float(\"inf\")", "float: 1e+08" },
		{ "float(\"-inf\")", "float: -1e+08" },
		{ "float(\"1e3\")", "float: 1000" },
		{ "float(\"abc\")", "float: 0" },
		// only the exact words are the large value; any other text without
		// digits is 0, never an infinity or a NaN
		{ "float(\"Inf\")", "float: 0" },
		{ "float(\"INF\")", "float: 0" },
		{ "float(\" inf\")", "float: 0" },
		{ "float(\"-INF\")", "float: 0" },
		{ "float(\"nan\")", "float: 0" },
		{ "float(\"-nan\")", "float: 0" },
		{ "float(\" -.5e1x\")", "float: -5" },
		{ "float(\"-.\")", "float: 0" },
		{ "string(0.1)", "string: \"0.1\"" },
		{ "string(1e20)", "string: \"1e+20\"" },
		{ "string(vec3(1, 2, 3))", "string: \"1 2 3\"" },
		{ "string(translate(1, 2, 3))", "string: \"1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\"" },
		{ "is_float(1) * 10 + is_int(1)", "int: 1" },
		{ "is_string(\"a\") + is_vec3(vec3(1)) + is_vec4(vec4(1)) + is_mat4(mat4(1)) + is_quat(quat(0, 0, 1, 90))", "int: 5" },
		{ "typeof(1.5) + \" \" + typeof(\"a\")", "string: \"float string\"" },
		{ "throw(\"bad %d\", 3)", "log: throw(): bad 3" },
		{ "throw()", "log: throw\n" },
		{ "is_function(\"f\", 1) * 10 + is_function(\"f\", 2)", "int: 10" },
		{ "is_function(\"abs\", 1)", "int: 1" },
		{ "strstr(extern_info(), \"vec3_zero\") >= 0", "int: 1" },
	};
	CHECK_CASES(cases,"int f(int a) { return a; }");
}

/******************************************************************************\
*
* A host in a comma locale
*
\******************************************************************************/

/* A host program that takes the user's locale, with a comma as its decimal
 * point: numbers turn into texts with a point and texts with points into
 * numbers, as in any other locale. A comma stays no decimal point.
 */
TEST(LibraryLocale, NumbersKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	static const LibraryCase cases[] = {
		{ "\"\" + 1.5", "string: \"1.5\"" },
		{ "string(0.1) + \" \" + vec3(0.5, -1.25, 2)", "string: \"0.1 0.5 -1.25 2\"" },
		{ "format(\"%f %g %.2e\", 1.5, 0.25, 1250)", "string: \"1.500000 0.25 1.25e+03\"" },
		{ "float(\"1.5\")", "float: 1.5" },
		{ "float(\"1,5\")", "float: 1" },
		{ "float(\"\" + 2.75)", "float: 2.75" },
		{ "vec3(\"1.5 2.5 3.5\")", "vec3: 1.5 2.5 3.5" },
		{ "vec4(\"0.5 1.5 -2.5 4\")", "vec4: 0.5 1.5 -2.5 4" },
		{ "quat(\"0 0 0.5 0.75\")", "quat: 0 0 0.5 0.75" },
		{ "mat4(\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 1.5 2.5 1\")[12]", "float: 0.5" },
		{ "vec3(\"\" + vec3(0.25, 0.5, 0.75))", "vec3: 0.25 0.5 0.75" },
	};
	CHECK_CASES(cases);
}
