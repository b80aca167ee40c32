// Formatting: the conversions, the errors, and calls whose format is not a
// literal, which must neither take the caller's values nor leave their own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

namespace {

// Checks formatting by two routes: scripts that are written to a temporary file, loaded and run,
// and direct calls of InterpreterFormatFunction(). For scripts, formatRun() folds the outcome into
// one string, a typed value or "log: " with the error text, so one table can hold both successes
// and failures. The native test instead catches the thrown message. Both routes save the current
// interpreter, restore it at the end and expect an empty stack. The process id in the path keeps
// test processes running side by side off each other's files.
std::string format_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_format_" + std::to_string(getpid()) + "_" + name;
}

// loads the source and runs main(): the typed result, or "log: " and the log
std::string formatRun(const std::string &source) {
	Interpreter *saved = Interpreter::get();
	std::string path = format_temp_path("main.cpp");
	{
		// The inner block closes the file, so its contents are on disk before load() reads them.
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	std::string ret;
	{
		// Scoped so that the interpreter is destroyed before the saved one is made current again.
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
			// This also runs after a script that failed, so an error has to clear its values off
			// the stack too.
			EXPECT_EQ(interpreter.getStack(),0) << source;
		}
	}
	std::remove(path.c_str());
	Interpreter::set(saved);
	return ret;
}

} // namespace

TEST(Format, ConversionsThroughScripts) {
	// Some results differ from C's printf: the width in "%5s" has no effect, "%d" cuts 2.9 to 2,
	// and "%s" turns the integer 0 into an empty string but rejects 5.
	struct Case { const char *call; const char *result; } cases[] = {
		{ "format(\"%5.2f|%-4d|%x|%s|%%\", 3.14159, 7, 255, \"ab\")", "string: \" 3.14|7   |ff|ab|%\"" },
		{ "format(\"%5s\", \"ab\")", "string: \"ab\"" },
		{ "format(\"%d\", 2.9)", "string: \"2\"" },
		{ "format(\"%f\", 2)", "string: \"2.000000\"" },
		{ "format(\"%+d|% d|%#o\", 5, 5, 8)", "string: \"+5| 5|010\"" },
		{ "format(\"%s\", 0)", "string: \"\"" },
		{ "format(\"%s\", 5)", "log: Variable::getStringSafe(): can't convert int to string\n" },
		{ "format(\"%d\", \"a\")", "log: Variable::getIntSafe(): can't convert string to int\n" },
		{ "format(\"%ld\", 1)", "log: InterpreterFormatFunction(): unknown format \"%l\" in \"%ld\" string\n" },
		{ "format(\"%05\", 1)", "log: InterpreterFormatFunction(): bad format \"%05\" in \"%05\" string\n" },
		{ "format(\"%d\")", "log: Interpreter::parse_args(): too few arguments for format \"%d\"\n" },
		{ "format(\"x\", 1)", "log: Interpreter::parse_args(): too many arguments for format \"x\"\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.call);
		std::string got = formatRun(std::string("string main() { return ") + c.call + "; }\n");
		// Adding 5 skips the "log: " prefix. The message is searched for, not compared whole, so
		// other log text may surround it.
		if(strncmp(c.result,"log:",4) == 0) EXPECT_NE(got.find(c.result + 5),std::string::npos) << got;
		else EXPECT_EQ(got,c.result);
	}
}

/* The caller's own values sit right below the call's arguments: a
 * mismatched format must leave them where they are.
 */
TEST(Format, NonLiteralFormatsAreCheckedAgainstTheirValues) {
	// Since fmt is a global variable, its text is unknown when the call is compiled, and a
	// mismatch can only show at run time. In keep(4, ..., 5) the 4 lies below the format's values
	// and the 5 comes after them; an undisturbed call gives 4 * 100 + 5 = 405.
	const char *helpers =
		"string fmt;\n"
		"int keep(int a, string s, int b) { return a * 100 + b; }\n"
		"string sum(int a, string s) { return string(a) + s; }\n";
	// With "%d-%d-%d" and two values, a third one could only come from the caller's 4, so the call
	// must fail. One "%d" for two values fails as well, as it would leave one behind.
	struct Case { const char *format; const char *body; const char *result; } cases[] = {
		{ "%d-%d", "return sum(7, format(fmt, 1, 2));", "string: \"71-2\"" },
		{ "%d-%d-%d", "return keep(4, format(fmt, 1, 2), 5);", "log: InterpreterFormatFunction(): bad arguments for \"%d-%d-%d\" string\n" },
		{ "%d", "return keep(4, format(fmt, 1, 2), 5);", "log: InterpreterFormatFunction(): bad arguments for \"%d\" string\n" },
		{ "plain", "return keep(4, format(fmt), 5);", "int: 405" },
		{ "%d%%", "return sum(3, format(fmt, 50));", "string: \"350%\"" },
		{ "%d", "throw(fmt, 1, 2); return 0;", "log: InterpreterFormatFunction(): bad arguments for \"%d\" string\n" },
		{ "%d", "printf(fmt); return 0;", "log: InterpreterFormatFunction(): bad arguments for \"%d\" string\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.body);
		// The format is pasted unescaped into a script string literal, so a case with a quote or
		// backslash would need escaping for the script as well.
		std::string source = std::string(helpers) + "int main() { fmt = \"" + c.format + "\"; " + c.body + " }\n";
		std::string got = formatRun(source);
		if(strncmp(c.result,"log:",4) == 0) EXPECT_NE(got.find(c.result + 5),std::string::npos) << got;
		else EXPECT_EQ(got,c.result);
	}
}

/* Native callers hand their values over; a null format takes none. */
TEST(Format, ValuesFromNativeCode) {
	Interpreter interpreter;
	Interpreter *saved = Interpreter::get();
	Interpreter::set(&interpreter);
	Variable values[2];
	values[0].setInt(3);
	values[1].setString("x");
	EXPECT_STREQ(InterpreterFormatFunction("%d%s",values,2).get(),"3x");
	EXPECT_STREQ(InterpreterFormatFunction(nullptr,values,0).get(),"");
	// Two values for one conversion: a surplus is an error here too. ADD_FAILURE() is reached only
	// if nothing was thrown.
	try {
		InterpreterFormatFunction("%d",values,2);
		ADD_FAILURE() << "no error";
	} catch(const char *message) {
		EXPECT_STREQ(message,"InterpreterFormatFunction(): bad arguments for \"%d\" string\n");
	}
	// a binding that finds no count on the stack fails instead of taking values
	try {
		InterpreterFormatFunction("%d");
		ADD_FAILURE() << "no error";
	} catch(const char *message) {
		EXPECT_STREQ(message,"InterpreterFormatFunction(): bad arguments for \"%d\" string\n");
	}
	// Holds after the two throwing calls as well as the two that succeeded.
	EXPECT_EQ(interpreter.getStack(),0);
	// Must come before the local interpreter goes out of scope, or the current pointer would
	// dangle.
	Interpreter::set(saved);
}
