// Parser preprocessor: directives, conditions, macros, includes, the source map
// and the bounds that stop recursive includes and macros.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "base/Parser.h"

namespace {

struct Result {
	bool ok = false;
	std::string text;
	std::string log;		// what went to the standard error (warnings and errors)
};

Result run(Parser &parser,const std::string &text,const char *name = "main") {
	Result ret;
	testing::internal::CaptureStderr();
	char *out = parser.preprocessor(text.c_str(),name);
	ret.log = testing::internal::GetCapturedStderr();
	if(out) {
		ret.ok = true;
		ret.text = out;
		Memory::deallocate(out);
	}
	return ret;
}

Result load(Parser &parser,const std::string &name) {
	Result ret;
	testing::internal::CaptureStderr();
	char *out = parser.load(name.c_str());
	ret.log = testing::internal::GetCapturedStderr();
	if(out) {
		ret.ok = true;
		ret.text = out;
		Memory::deallocate(out);
	}
	return ret;
}

bool contains(const std::string &s,const std::string &part) {
	return s.find(part) != std::string::npos;
}

/* Files for includes live in a private directory; includes name them by their
 * full path, as written.
 */
class PreprocessorFiles : public ::testing::Test {
	public:
		void SetUp() override {
			char dir[] = "/tmp/velmora-pp-XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			directory = dir;
		}
		void TearDown() override {
			for(const std::string &file : files) unlink(file.c_str());
			rmdir(directory.c_str());
		}
		std::string write(const std::string &name,const std::string &text) {
			std::string path = directory + "/" + name;
			std::ofstream file(path,std::ios::binary);
			file << text;
			files.push_back(path);
			return path;
		}
		std::string directory;
		std::vector<std::string> files;
};

} // namespace

/*
 */
TEST(PreprocessorTest,TextTable) {
	struct Case {
		const char *defines;
		const char *text;
		const char *expected;
	};
	const Case cases[] = {
		// conditionals: the lines of a skipped branch leave nothing, not even newlines
		{ "A", "#ifdef A\nfirst\n#else\nsecond\n#endif\n", "\nfirst\n\n" },
		{ "", "#ifdef A\nfirst\n#else\nsecond\n#endif\n", "\nsecond\n\n" },
		{ "", "#ifndef A\nyes\n#endif\n", "\nyes\n\n" },
		{ "B", "#ifdef A\na\n#elif B\nb\n#elif B\nb2\n#else\nc\n#endif\n", "\nb\n\n" },
		{ "", "#ifdef A\na\n#else\nc\n#else\nd\n#endif\n", "\nc\n\n" },
		{ "A", "#ifdef X\n#ifdef A\nin\n#else\nout\n#endif\n#endif\nend", "\nend" },
		// no precedence: A || B && C is (A || B) && C
		{ "A", "#ifdef A || B && C\nyes\n#endif\n", "\n" },
		{ "A,C", "#ifdef A || B && C\nyes\n#endif\n", "\nyes\n\n" },
		{ "B,C", "#ifdef A || B && C\nyes\n#endif\n", "\nyes\n\n" },
		{ "A", "#ifdef A || ( B && C )\nyes\n#endif\n", "\nyes\n\n" },
		{ "A", "#ifdef A && !B\nyes\n#endif\n", "\nyes\n\n" },
		{ "A,B", "#ifdef A && ! B\nyes\n#endif\n", "\n" },
		// names are whole tokens: A&&B is one name
		{ "A,B", "#ifdef A&&B\nyes\n#endif\n", "\n" },
		// macros
		{ "", "#define V 42\nx = V;\n", "\nx = 42;\n" },
		{ "", "#define F(x) (x * 2)\nF(3) F( 1 + 1 )\n", "\n(3 * 2) (1 + 1  * 2)\n" },
		{ "", "#define F(a, b) a - b\nF(f(1, 2), \"x,y\")\n", "\nf(1, 2) - \"x,y\"\n" },
		{ "", "#define F (x) x+1\nF(2)\n", "\n2+1\n" },
		{ "", "#define E() v\nE()\n", "\nv()\n" },
		{ "", "#define A A + 1\nA\n", "\nA + 1\n" },
		{ "", "#define A B\n#define B 7\nA\n", "\n\n7\n" },
		{ "", "#define F(x) [x]\n#define G F(1)\nG\n", "\n\n[1]\n" },
		{ "", "#define F(x) x\nF(F(F(1)))\n", "\n1\n" },
		// stringising and pasting
		{ "", "#define S(x) #x\nS(\"q\")\n", "\n\"\\\"q\\\"\"\n" },
		{ "", "#define S(x) # x\nS(a b)\n", "\n# a b\n" },
		{ "", "#define P(a, b) a ## b\nP(x, y)\n", "\nxy\n" },
		{ "", "#define P(a, b) a ##b\nP(x, y)\n", "\nxy\n" },
		{ "", "#define P(a, b) a##b\nP(x, y)\n", "\nx#\"y\"\n" },
		{ "", "#define N 5\n#define F(x) x N #x\nF(N)\n", "\n\n5 5 \"N\"\n" },
		// strings and character constants
		{ "", "#define A 1\n\"A\" A'c' A\n", "\n\"A\" A'c' 1\n" },
		{ "", "#define A 1\nA", "\nA" },
		{ "", "#define A 1\nA\"x A\"\n", "\n1\"x 1\"\n" },
		{ "", "#define S \"a // b\"\nS\n", "\n\"a // b\"\n" },
		// the main text
		{ "", "a##b\n", "a#b\n" },
		{ "", "x = 1; #define Y 2\nY\n", "x = 1; \n2\n" },
		{ "", "a // c\nb /* x\ny */ c\n", "a \nb  c\n" },
		{ "", "a\r\nb\r\n", "a\nb\n" },
		{ "", "s = \"/* no */ // no\";\n", "s = \"/* no */ // no\";\n" },
		{ "", "#ifdef X\n\"#endif\" '#'\n#endif\nok\n", "\nok\n" },
		// a literal ending in an escaped backslash ends at its quote
		{ "", "s = \"a\\\\\"; // \"c\n", "s = \"a\\\\\"; \n" },
		{ "", "#ifdef X\n\"a\\\\\"\n#endif\nok\n", "\nok\n" },
		{ "", "#define A 1\n\"a\\\\\" A '\\\\' A\n", "\n\"a\\\\\" 1 '\\\\' 1\n" },
		{ "", "#define F(a, b) a - b\nF(\"a\\\\\", \"y)\")\n", "\n\"a\\\\\" - \"y)\"\n" },
		{ "", "#define L 1 + \\\n 2\nL\n", "\n1 +  2\n" },
		{ "", "#define A 1\n#undef A\nA\n", "\n\nA\n" },
		{ "", "#ifdef X\n#define A 1\n#undef B\n#endif\nA\n", "\nA\n" },
		// plain text copied in runs: only whole words that start after a delimiter
		// are macros, also where a comment cut the word
		{ "", "#define M 1\nxM Mx M;M\t(M)M\n", "\nxM Mx 1;1\t(1)1\n" },
		{ "", "#define M 1\nxx/*\n*/M M/*\n*/x M/* */M\n", "\nxxM Mx MM\n" },
		{ "", "#define M 1\nab/*\n*/cd M\n", "\nabcd 1\n" },
		{ "", "#define M 1\nq'M'M 'M M\"M\"M##M M\n", "\nq'M'1 '1 1\"1\"M#1 1\n" },
		{ "", "#define _M 2\nz_M _M\n#define NM _M\nNM zNM\n", "\nz_M 2\n\n2 zNM\n" },
		// predefined macros
		{ "", "a\nb\nc\nd\n__LINE__\n", "a\nb\nc\nd\n5\n" },
		{ "", "__FILE__\n", "\"main\"\n" },
		{ "", "#define F(x) x\n#define L __LINE__\n\nF(\n__LINE__) L\n", "\n\n\n4 5\n" },
		{ "", "#!/bin/run\nA\n__LINE__\n", "\nA\n3\n" },
		{ "", "#!", "" },
		{ "", "", "" },
	};
	for(const Case &c : cases) {
		Parser parser;
		parser.setDefines(c.defines);
		Result r = run(parser,c.text);
		EXPECT_TRUE(r.ok) << c.text << "\n" << r.log;
		EXPECT_EQ(r.text,c.expected) << c.text;
		// every offset lies in the one source, with lines that never go back
		int previous = 1;
		for(int offset = 0; offset < (int)r.text.size(); offset++) {
			const char *name = parser.getSourceName(offset);
			EXPECT_STREQ(name ? name : "(null)","main") << c.text << " offset " << offset;
			int line = parser.getSourceLine(offset);
			EXPECT_GE(line,previous) << c.text << " offset " << offset;
			previous = line;
		}
	}
}

TEST(PreprocessorTest,LinesOfSkippedAndJoinedText) {
	struct Case {
		const char *text;
		const char *part;		// a piece of the output
		int line;				// the line its first character maps to
	};
	const Case cases[] = {
		{ "#!/bin/run\nA\n__LINE__\n", "A", 2 },
		{ "#!/bin/run\nA\n__LINE__\n", "3", 3 },
		{ "#ifdef X\na\n#else\nb\n#endif\nc\n", "b", 4 },
		{ "#ifdef X\na\n#else\nb\n#endif\nc\n", "c", 6 },
		{ "/* 1\n2\n3 */ x\ny\n", "x", 3 },
		{ "/* 1\n2\n3 */ x\ny\n", "y", 4 },
		{ "s = \"a\nb\"; t\n", "t", 2 },
		{ "#define F(a, b) a b\nF(x,\ny) z\n", "x y", 2 },
		{ "#define F(a, b) a b\nF(x,\ny) z\n", "z", 3 },
		{ "#define L 1 \\\n+ 2\nL\n", "1", 3 },
		// a comment's newlines inside a word: the word's pieces keep their lines
		{ "ab/*\n*/cd e\n", "b", 1 },
		{ "ab/*\n*/cd e\n", "cd", 2 },
		{ "ab/*\n\n*/cd/*\n*/ef g\n", "ef", 4 },
		{ "ab/*\n\n*/cd/*\n*/ef g\n", "g", 4 },
	};
	for(const Case &c : cases) {
		Parser parser;
		Result r = run(parser,c.text);
		ASSERT_TRUE(r.ok) << c.text << r.log;
		size_t offset = r.text.find(c.part);
		ASSERT_NE(offset,std::string::npos) << c.text << " -> " << r.text;
		EXPECT_EQ(parser.getSourceLine((int)offset),c.line) << c.text << " part " << c.part;
	}
}

TEST(PreprocessorTest,ErrorTable) {
	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{ "#ifdef A\nx\n", "Parser::preprocessor(): depth of stack is not zero in \"main\" file\n" },
		{ "x\n#endif\n", "Parser::preprocessor(): #endif is before #ifdef or #ifndef in \"main\" file\n" },
		{ "#else\n", "Parser::preprocessor(): #else is before #ifdef or #ifndef in \"main\" file\n" },
		{ "#elif A\n", "Parser::preprocessor(): #elif is before #ifdef or #ifndef in \"main\" file\n" },
		{ "#elif\n", "Parser::preprocessor(): bad #elif argument in \"main\" file\n" },
		{ "#ifdef\n#endif\n", "Parser::preprocessor(): bad #ifdef argument in \"main\" file\n" },
		{ "#ifndef  \n#endif\n", "Parser::preprocessor(): bad #ifndef argument in \"main\" file\n" },
		{ "#pragma once\n", "Parser::preprocessor(): unknown prepocessor directive #pragma in \"main\" file\n" },
		{ "#ifdef X\n#foo\n#endif\n", "Parser::preprocessor(): unknown prepocessor directive #foo in \"main\" file\n" },
		{ "#ifdef A & B\n#endif\n", "Parser::parse_expression(): bad token '&' in \"A & B\" expression in \"main\" file\n" },
		{ "#ifdef A | B\n#endif\n", "Parser::parse_expression(): bad token '|' in \"A | B\" expression in \"main\" file\n" },
		{ "#ifdef A B\n#endif\n", "Parser::parse_expression(): can't parse \"A B\" expression in \"main\" file\n" },
		{ "#ifdef A ||\n#endif\n", "Parser::parse_expression(): can't parse \"A ||\" expression in \"main\" file\n" },
		{ "#ifdef && A\n#endif\n", "Parser::parse_expression(): can't parse \"&& A\" expression in \"main\" file\n" },
		{ "#ifdef ( )\n#endif\n", "Parser::parse_expression(): can't parse \"( )\" expression in \"main\" file\n" },
		{ "#ifdef ( A\n#endif\n", "Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"( A\" expression in \"main\" file\n" },
		{ "#ifdef A )\n#endif\n", "Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"A )\" expression in \"main\" file\n" },
		{ "#ifdef ( A || B)\n#endif\n", "Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"( A || B)\" expression in \"main\" file\n" },
		// conditions are checked in skipped regions too
		{ "#ifdef X\n#ifdef A &\n#endif\n#endif\n", "Parser::parse_expression(): bad token '&' in \"A &\" expression in \"main\" file\n" },
		{ "#ifdef X\n#define 1A\n#endif\n", "Parser::readName(): bad name '1' in \"main\" file\n" },
		{ "#define\n", "Parser::readName(): bad name in \"main\" file\n" },
		{ "#define F(x) x\nF + 1\n", "Parser::expectSymbol(): bad '+' symbol expecting '(' in \"main\" file\n" },
		{ "#define F(x) x\nF ", "Parser::expectSymbol(): end of string expecting '(' in \"main\" file\n" },
		{ "#define F(x) x\nF(1, 2)\n", "Parser::parse_define(): macro \"F\" requires 1 arguments in \"main\" file\n" },
		{ "#define F(x, y) x\nF()\n", "Parser::parse_define(): macro \"F\" requires 2 arguments in \"main\" file\n" },
		{ "#define F(x, y) x\nF(1,,2)\n", "Parser::parse_define(): macro \"F\" requires 2 arguments in \"main\" file\n" },
		// a function-like name met in a rescan takes its arguments from the rest of that text
		{ "#define F(x) x\n#define A F\nF(A)\n", "Parser::expectSymbol(): end of string expecting '(' in \"main\" file\n" },
		{ "#include \"a.h\"\n", "Parser::expectSymbol(): bad '\"' symbol expecting '<' in \"main\" file\n" },
		{ "#include\n", "Parser::expectSymbol(): end of string expecting '<' in \"main\" file\n" },
	};
	for(const Case &c : cases) {
		Parser parser;
		Result r = run(parser,c.text);
		EXPECT_FALSE(r.ok) << c.text;
		EXPECT_TRUE(contains(r.log,c.message)) << c.text << "\nlog: " << r.log;
	}
}

TEST(PreprocessorTest,DirectivesThatOnlyLog) {
	Parser parser;
	Result r = run(parser,"#warning look here\n#error bad thing\n#ifdef X\n#error skipped\n#endif\nok\n");
	EXPECT_TRUE(r.ok);
	EXPECT_EQ(r.text,"\n\n\nok\n");
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): warning: \"look here\" in \"main\" file\n")) << r.log;
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): error: \"bad thing\" in \"main\" file\n")) << r.log;
	EXPECT_FALSE(contains(r.log,"skipped"));
	
	r = run(parser,"#ifdef A\n#else junk\n#endif more\n#undef Q R\n");
	EXPECT_TRUE(r.ok);
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): extra tokens at end of #else directive in \"main\" file\n\"junk\"\n")) << r.log;
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): extra tokens at end of #endif directive in \"main\" file\n\"more\"\n")) << r.log;
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): extra tokens at end of #undef directive in \"main\" file\n\"R\"\n")) << r.log;
}

TEST(PreprocessorTest,MacroTable) {
	Parser parser;
	parser.setDefines(",A,, B ,C");
	EXPECT_TRUE(parser.isDefined("A"));
	EXPECT_TRUE(parser.isDefined("B"));
	EXPECT_TRUE(parser.isDefined("C"));
	EXPECT_FALSE(parser.isDefined("D"));
	parser.setDefines(nullptr);
	
	// a thrown message stops the list; names before it stay
	testing::internal::CaptureStderr();
	parser.setDefines("D E,F");
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(parser.isDefined("D"));
	EXPECT_FALSE(parser.isDefined("F"));
	EXPECT_TRUE(contains(log,"Parser::expectSymbol(): bad 'E' symbol expecting ','\n")) << log;
	
	// a bad parameter list defines nothing
	testing::internal::CaptureStderr();
	parser.setDefine("G","x","a, 1");
	log = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(parser.isDefined("G"));
	EXPECT_TRUE(contains(log,"Parser::readName(): bad name '1'\n")) << log;
	// nor does a list that ends with a comma, from the caller or from a directive
	for(const char *list : { "a,", "a , ", "a,b,\t" }) {
		testing::internal::CaptureStderr();
		parser.setDefine("G","x",list);
		log = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(parser.isDefined("G")) << list;
		EXPECT_TRUE(contains(log,"Parser::readName(): bad name\n")) << list << ": " << log;
	}
	Result defined = run(parser,"#define G(a,) a\nG(1)\n");
	EXPECT_TRUE(defined.ok) << defined.log;
	EXPECT_FALSE(parser.isDefined("G"));
	EXPECT_TRUE(contains(defined.log,"Parser::readName(): bad name\n")) << defined.log;
	EXPECT_EQ(defined.text,"\nG(1)\n");
	parser.setDefine("G","x"," ");
	EXPECT_TRUE(parser.isDefined("G"));
	parser.removeDefine("G");
	
	// redefining warns and the new definition wins
	parser.setDefine("H","x + y","x, y");
	testing::internal::CaptureStderr();
	parser.setDefine("H","2",nullptr);
	log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(contains(log,"Parser::setDefine(): \"H\" is already defined\n")) << log;
	Result r = run(parser,"H\n");
	EXPECT_EQ(r.text,"2\n");
	r = run(parser,"#define H 3\nH\n");
	EXPECT_TRUE(contains(r.log,"Parser::setDefine(): \"H\" is already defined\n"));
	EXPECT_EQ(r.text,"\n3\n");
	
	// the table outlives the text; copies are independent
	r = run(parser,"#define K 9\n");
	Parser copy(parser);
	copy.removeDefine("K");
	copy.removeDefine("nothing");
	EXPECT_TRUE(parser.isDefined("K"));
	EXPECT_FALSE(copy.isDefined("K"));
	EXPECT_EQ(run(parser,"K\n").text,"9\n");
	EXPECT_EQ(run(copy,"K\n").text,"K\n");
	Parser assigned;
	assigned = copy;
	EXPECT_TRUE(assigned.isDefined("H"));
	EXPECT_TRUE(assigned.isDefined("__FILE__"));
	EXPECT_TRUE(assigned.isDefined("__LINE__"));
	parser.clearDefines();
	EXPECT_FALSE(parser.isDefined("A"));
	
	// changes made before an error stay
	Parser failing;
	r = run(failing,"#define BEFORE 1\n#bad\n");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(failing.isDefined("BEFORE"));
}

TEST(PreprocessorTest,RecursiveMacrosStopWithAnError) {
	Parser parser;
	// each expands the other: bounded depth, never a stack overflow
	Result r = run(parser,"#define A B\n#define B A\nx A y\n");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"levels deep in \"main\" file\n")) << r.log;
	
	r = run(parser,"#define F(x) G(x)\n#define G(x) F(x)\nF(1)\n");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"levels deep in \"main\" file\n")) << r.log;
	
	// text that doubles at every level stops at the load's bound, and one
	// expansion that grows past its own size bound stops there
	std::string text;
	text += "#define M0 abcdefgh abcdefgh\n";
	for(int i = 1; i < 40; i++) text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
	text += "M39\n";
	Parser doubling;
	r = run(doubling,text);
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): macro \"M")) << r.log;
	std::string wide = "#define W0";
	for(int i = 0; i < 2000; i++) wide += " x";
	wide += "\n#define W1";
	for(int i = 0; i < 1100; i++) wide += " W0";
	wide += "\nW1\n";
	Parser one;
	r = run(one,wide);
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"Parser::parse_define(): macro expansion is longer than")) << r.log;
	
	// deep but finite nesting is fine
	Parser nested;
	std::string chain = "#define N0 end\n";
	for(int i = 1; i < 100; i++) chain += "#define N" + std::to_string(i) + " N" + std::to_string(i - 1) + "\n";
	chain += "N99\n";
	r = run(nested,chain);
	EXPECT_TRUE(r.ok) << r.log;
	EXPECT_EQ(r.text,std::string(100,'\n') + "end\n");
}

TEST(PreprocessorTest,SourceLookupsWithoutMap) {
	Parser parser;
	EXPECT_EQ(parser.getSourceName(0),nullptr);
	EXPECT_EQ(parser.getSourceLine(0),-1);
	EXPECT_STREQ(parser.getSource("abc",0).get(),"");
	Result r = run(parser,"a\nbb\n\nc");
	ASSERT_TRUE(r.ok);
	EXPECT_STREQ(parser.getSourceName(0),"main");
	EXPECT_EQ(parser.getSourceLine(0),1);
	EXPECT_EQ(parser.getSourceLine(2),2);
	EXPECT_EQ(parser.getSourceLine(6),4);
	EXPECT_EQ(parser.getSourceLine(7),-1);
	EXPECT_EQ(parser.getSourceName(-1),nullptr);
	EXPECT_STREQ(parser.getSource(r.text.c_str(),3).get(),"bb");
	// an empty line reads on to the next text, as readLine does
	EXPECT_STREQ(parser.getSource(r.text.c_str(),4).get(),"c");
	parser.clearSources();
	EXPECT_EQ(parser.getSourceName(0),nullptr);
}

TEST_F(PreprocessorFiles,LoadAndPredefinedNames) {
	std::string path = write("plain.txt","#ifdef NDEBUG && _LINUX\n__FILE__\n#endif\n");
	Parser parser;
	Result r = load(parser,path);
	ASSERT_TRUE(r.ok) << r.log;
	EXPECT_EQ(r.text,"\n\"" + path + "\"\n\n");
	EXPECT_TRUE(parser.isDefined("NDEBUG"));
	// loading again does not warn about the predefined names
	r = load(parser,path);
	EXPECT_EQ(r.log,"");
	
	r = load(parser,directory + "/missing.txt");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"Parser::load(): can't open \"" + directory + "/missing.txt\" file\n")) << r.log;
}

TEST_F(PreprocessorFiles,MissingInclude) {
	Parser parser;
	std::string missing = directory + "/nothere.h";
	Result r = run(parser,"a\n#include <" + missing + ">\n");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"Parser::load(): can't open \"" + missing + "\" file\n")) << r.log;
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): can't include \"" + missing + "\" file in \"main\" file\n")) << r.log;
	
	// a skipped include is read but not loaded
	r = run(parser,"#ifdef X\n#include <" + missing + ">\n#endif\nok");
	EXPECT_TRUE(r.ok) << r.log;
	EXPECT_EQ(r.text,"\nok");
}

TEST_F(PreprocessorFiles,IncludeCyclesStopWithAnError) {
	std::string self = directory + "/self.h";
	write("self.h","x\n#include <" + self + ">\n");
	Parser parser;
	Result r = load(parser,self);
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"more than 64 nested includes")) << r.log;
	EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): can't include \"" + self + "\" file in \"" + self + "\" file\n"));
	
	std::string a = directory + "/a.h";
	std::string b = directory + "/b.h";
	write("a.h","#include <" + b + ">\n");
	write("b.h","#include <" + a + ">\n");
	r = run(parser,"#include <" + a + ">\n");
	EXPECT_FALSE(r.ok);
	EXPECT_TRUE(contains(r.log,"more than 64 nested includes")) << r.log;
	
	// a guarded file that includes itself is fine
	std::string guarded = directory + "/guarded.h";
	write("guarded.h","#ifndef GUARD\n#define GUARD\nin\n#include <" + guarded + ">\n#endif\n");
	Parser fresh;
	r = load(fresh,guarded);
	EXPECT_TRUE(r.ok) << r.log;
	EXPECT_EQ(r.text,"\n\nin\n\n\n\n");
	
	// the parser works normally afterwards
	r = run(parser,"#define Q 1\nQ\n");
	EXPECT_TRUE(r.ok);
	EXPECT_EQ(r.text,"\n1\n");
}

/* Every line of the sources carries a tag "f=NAME l=LINE"; every character of
 * the output that is not a newline must map to the tag of its output line.
 */
TEST_F(PreprocessorFiles,SourceMapOfEveryOffset) {
	std::string a = directory + "/a.h";
	std::string b = directory + "/b.h";
	write("b.h","f=b l=1 __LINE__\n\n/* one\ntwo */ f=b l=4");
	write("a.h",
		"f=a l=1\n"
		"#include <" + b + ">\n"
		"f=a l=3 __LINE__ __FILE__\n"
		"#define AM(x) x\n"
		"f=a l=5 AM(a)\n");
	std::string main =
		"f=main l=1\n"
		"#include <" + a + ">\n"
		"f=main l=3 __LINE__ __FILE__\n"
		"/* comment\n"
		"still */ f=main l=5\n"
		"#define F(x) x\n"
		"f=main l=7 F(\n"
		"f=main l=7)\n"
		"f=main l=9 \"str\" 'c'\n"
		"#ifdef NOPE\n"
		"f=main l=11\n"
		"#else\n"
		"f=main l=13\n"
		"#endif\n"
		"#define LONG a \\\n"
		"b\n"
		"f=main l=17 LONG\n"
		"#include <" + b + ">\n"
		"f=main l=19\n";
	Parser parser;
	Result r = run(parser,main,"main");
	ASSERT_TRUE(r.ok) << r.log;
	const std::string &out = r.text;
	
	// __LINE__ and __FILE__ after includes
	EXPECT_TRUE(contains(out,"f=main l=3 3 \"main\"\n")) << out;
	EXPECT_TRUE(contains(out,"f=a l=3 3 \"" + a + "\"\n")) << out;
	EXPECT_TRUE(contains(out,"f=b l=1 1\n")) << out;
	EXPECT_TRUE(contains(out,"f=main l=7 f=main l=7\n")) << out;
	EXPECT_TRUE(contains(out,"f=main l=17 a b\n")) << out;
	EXPECT_FALSE(contains(out,"l=11")) << out;
	
	auto expected_name = [&](const std::string &tag) -> std::string {
		if(tag == "a") return a;
		if(tag == "b") return b;
		return tag;
	};
	int checked = 0;
	size_t begin = 0;
	while(begin < out.size()) {
		size_t end = out.find('\n',begin);
		if(end == std::string::npos) end = out.size();
		std::string line = out.substr(begin,end - begin);
		if(line.size()) {
			char name[64];
			int number = 0;
			ASSERT_EQ(sscanf(line.c_str()," f=%63s l=%d",name,&number),2) << "untagged output line \"" << line << "\"";
			for(size_t offset = begin; offset < end; offset++) {
				const char *source = parser.getSourceName((int)offset);
				ASSERT_NE(source,nullptr) << offset;
				EXPECT_EQ(source,expected_name(name)) << "offset " << offset << " in \"" << line << "\"";
				EXPECT_EQ(parser.getSourceLine((int)offset),number) << "offset " << offset << " in \"" << line << "\"";
				checked++;
			}
			EXPECT_EQ(parser.getSource(out.c_str(),(int)begin).get(),line.substr(line.find_first_not_of(' ')));
		}
		begin = end + 1;
	}
	EXPECT_GT(checked,100);
	
	// one Source per preprocessed file, the includer first; entries never decrease
	EXPECT_EQ(parser.getSourceName((int)out.size()),nullptr);
	EXPECT_STREQ(parser.getSourceName((int)out.size() - 1),"main");
}

/* What one load may expand is bounded by what it read: include trees and
 * macros that double their text are refused with the file and the line,
 * while the same text with guards, or used a few times, loads.
 */
namespace {

// count headers of about body bytes each, each including the next twice;
// guarded ones include it once in effect
std::string preprocessorBudget_tree(PreprocessorFiles &files,const std::string &directory,int count,int body,bool guard) {
	std::string first;
	for(int i = count - 1; i >= 0; i--) {
		std::string name = "h" + std::to_string(i) + ".h";
		std::string text;
		if(guard) text += "#ifndef GUARD_" + std::to_string(i) + "\n#define GUARD_" + std::to_string(i) + "\n";
		text += "int value_" + std::to_string(i) + ";\n";
		while((int)text.size() < body) text += "// padding that the cleaning drops\nint pad;\n";
		if(i + 1 < count) {
			std::string next = directory + "/h" + std::to_string(i + 1) + ".h";
			text += "#include <" + next + ">\n#include <" + next + ">\n";
		}
		if(guard) text += "#endif\n";
		std::string path = files.write(name,text);
		if(i == 0) first = path;
	}
	return first;
}

} // namespace

class PreprocessorBudget : public PreprocessorFiles {
	public:
		std::string tree(int count,int body,bool guard) { return preprocessorBudget_tree(*this,directory,count,body,guard); }
};

TEST_F(PreprocessorBudget,IncludeTreeThatDoublesIsRefused) {
	struct Case {
		const char *name;
		int body;
	};
	// headers of about a kilobyte, and headers that hold nothing but the two
	// includes: their text stays small, the number of files read doubles
	const Case cases[] = { { "1 KB headers", 1024 }, { "empty headers", 0 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string first = tree(21,c.body,false);
		Parser parser;
		Result r = load(parser,first);
		EXPECT_FALSE(r.ok);
		EXPECT_TRUE(contains(r.log,"file on line ")) << r.log.substr(0,2000);
		EXPECT_TRUE(contains(r.log,"the includes make more text than the ")) << r.log.substr(0,2000);
		EXPECT_TRUE(contains(r.log,"of \"" + first + "\" and its includes allow")) << r.log.substr(0,2000);
		EXPECT_TRUE(contains(r.log,"Parser::preprocessor(): can't include \"" + directory + "/h1.h\" file in \"" + first + "\" file\n")) << r.log.substr(0,2000);
		
		// the refusal ends with its load: the same parser loads the guarded tree
		std::string guarded = tree(21,c.body,true);
		r = load(parser,guarded);
		EXPECT_TRUE(r.ok) << r.log.substr(0,2000);
		EXPECT_TRUE(contains(r.text,"int value_20;"));
		for(const std::string &file : files) unlink(file.c_str());
		files.clear();
	}
}

TEST(PreprocessorBudgetTest,MacrosThatExpandPastTheLoadAreRefused) {
	// Mk is 18 x 2^k bytes: M17 about 2 MB, within the bound of one expansion
	std::string doubling = "#define M0 abcdefgh abcdefgh\n";
	for(int i = 1; i <= 17; i++) doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
	// a body of "1 +" that takes its argument twice, nested in its own argument
	std::string nested = "#define P(x) 1 + x + x\n";
	std::string call = "1";
	for(int i = 0; i < 18; i++) call = "P(" + call + ")";
	// a 64 KB macro held at every level of a chain 200 deep
	std::string held = doubling + "#define C0 end\n";
	for(int i = 1; i < 200; i++) held += "#define C" + std::to_string(i) + " M11 C" + std::to_string(i - 1) + "\n";
	struct Case {
		const char *name;
		std::string defines;
		std::string use;
		const char *macro;
	};
	const Case cases[] = {
		{ "2 MB macro used 100 times", doubling, "M17\n", "M" },
		{ "function-like, nested in its argument", nested, "x = " + call + ";\n", "P" },
		{ "large text held along a deep chain", held, "C199\n", "" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string text = c.defines;
		for(int i = 0; i < 100; i++) text += c.use;
		Parser parser;
		Result r = run(parser,text);
		EXPECT_FALSE(r.ok);
		EXPECT_TRUE(contains(r.log,std::string("Parser::preprocessor(): macro \"") + c.macro)) << r.log;
		EXPECT_TRUE(contains(r.log,"bytes of \"main\" and its includes allow in \"main\" file\n")) << r.log;
		// the line is the one of an invocation in the text
		size_t at = r.log.find("\" on line ");
		ASSERT_NE(at,std::string::npos);
		int line = atoi(r.log.c_str() + at + 10);
		int defines = (int)std::count(c.defines.begin(),c.defines.end(),'\n');
		EXPECT_GT(line,defines);
		EXPECT_LE(line,defines + 100);
		
		// the parser goes on with the next text
		r = run(parser,"M1\n");
		EXPECT_TRUE(r.ok) << r.log;
	}
	
	// a macro of 2.3 KB used a hundred times is well within what the file may make
	std::string text = doubling;
	for(int i = 0; i < 100; i++) text += "M7\n";
	Parser parser;
	Result r = run(parser,text);
	EXPECT_TRUE(r.ok) << r.log;
	EXPECT_EQ(r.text.size(),100u * 18u * 128u + 18u);
}
