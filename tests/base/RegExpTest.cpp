// RegExp and the re_ matcher: pattern language, syntax bits, compile errors,
// search/replace, stack limits and the first-character map.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/Memory.h"
#include "base/RegExp.h"
#include "common/LogCapture.h"

#ifdef VELMORA_HAVE_PCRE2
	#define PCRE2_CODE_UNIT_WIDTH 8
	#include <pcre2.h>
#endif

namespace {

// RegExp sets the process-wide syntax to 35; the raw tests set their own
struct SyntaxScope {
	int old;
	explicit SyntaxScope(int bits) : old(re_set_syntax(bits)) { }
	~SyntaxScope() { re_set_syntax(old); }
};

struct Program {
	re_program program;
	char map[256];
	Program() {
		memset(&program,0,sizeof(program));
		program.first_chars = map;
	}
	~Program() { free(program.code); }
	const char *compile(const char *pattern) {
		return re_compile_pattern(pattern,(int)strlen(pattern),&program);
	}
	int match(const std::string &text,int pos = 0,re_marks *marks = nullptr) {
		return re_match(&program,text.c_str(),(int)text.size(),pos,marks);
	}
	int search(const std::string &text,int start = 0,int range = -1000000,re_marks *marks = nullptr) {
		if(range == -1000000) range = (int)text.size() - start;
		return re_search(&program,text.c_str(),(int)text.size(),start,range,marks);
	}
};

const int RegExpSyntax = RE_PLAIN_PARENS | RE_PLAIN_BAR | RE_STRICT_CONTEXT;

std::string group(const RegExp &re,int n) {
	return re.getGroup(n);
}

} // namespace

/*
 */
TEST(RegExpTest,WholeTextMatchTable) {
	struct Case {
		const char *pattern;
		const char *text;
		int expected;
	};
	const Case cases[] = {
		// the first way to the end wins, not the longest
		{ "a|ab", "ab", 0 },
		{ "ab|a", "ab", 1 },
		{ "a*b", "aab", 1 },
		{ "a*b", "b", 1 },
		{ "a+b", "b", 0 },
		{ "a?b", "ab", 1 },
		{ "a?b", "aab", 0 },
		{ "(ab)+", "ababab", 1 },
		{ "(ab)+", "ababa", 0 },
		{ "a.c", "abc", 1 },
		{ "a.c", "a\nc", 0 },
		{ "[]a]+", "]a]", 1 },
		{ "[a-]+", "a-a", 1 },
		{ "[-a]+", "-a", 1 },
		{ "[^a]", "\n", 1 },
		{ "[^a]", "a", 0 },
		{ "[z-a]", "m", 0 },
		{ "[a-cx]+", "abcx", 1 },
		{ "[\\]", "\\", 1 },
		{ "\\d", "d", 1 },
		{ "\\n", "n", 1 },
		{ "\\(a\\)", "(a)", 1 },
		{ "\\w", "_", 0 },
		{ "\\w+", "aZ9", 1 },
		{ "\\W", "_", 1 },
		{ "(a+)b\\1", "aabaa", 1 },
		{ "(a+)b\\1", "aaba", 0 },
		{ "(a)|b\\1", "b", 0 },
		{ "x(a|b)*y", "xababy", 1 },
		{ "((a|b)c)*", "acbcac", 1 },
		{ "^abc$", "abc", 1 },
		{ "(^a|b$)", "b", 1 },
		{ "a\\>", "a", 1 },
		{ "\\<a", "a", 1 },
		{ "\\`a\\'", "a", 1 },
		{ "a\\Bb", "ab", 1 },
		{ "a\\bb", "ab", 0 },
		{ "a\\b b", "a b", 1 },
		// loops whose item can be empty do not spin
		{ "(x*)*y", "y", 1 },
		{ "(x*)*y", "xxy", 1 },
		{ "(a*)+b", "b", 1 },
		{ "(a|)*b", "aab", 1 },
		{ "a**", "aaa", 1 },
		{ "", "", 1 },
		{ "", "a", 0 },
	};
	for(const Case &c : cases) {
		RegExp re(c.pattern);
		ASSERT_TRUE(re.isCompiled()) << c.pattern;
		EXPECT_EQ(re.match(c.text),c.expected) << "pattern " << c.pattern << " text " << c.text;
	}
}

TEST(RegExpTest,SearchStoresGroups) {
	RegExp re("([a-z]+)@([a-z]+)\\.(com|org)");
	EXPECT_EQ(re.search("mail: joe@example.org, x"),3);
	EXPECT_EQ(re.getNumGroups(),3);
	EXPECT_EQ(group(re,0),"joe");
	EXPECT_EQ(group(re,1),"example");
	EXPECT_EQ(group(re,2),"org");
	
	// a new search clears the groups; no match stores none
	EXPECT_EQ(re.search("nothing here"),0);
	EXPECT_EQ(re.getNumGroups(),0);
	
	// group 1 took no part: nothing is stored
	RegExp alt("(a)|(b)");
	EXPECT_EQ(alt.search("b"),0);
	EXPECT_EQ(alt.search("xa"),1);
	EXPECT_EQ(group(alt,0),"a");
	
	// a match of a pattern without groups stores none
	RegExp plain("b+");
	EXPECT_EQ(plain.search("abbc"),0);
	EXPECT_EQ(plain.getNumGroups(),0);
	
	// a repeated group keeps its last turn
	RegExp last("(a|b)*c");
	EXPECT_EQ(last.search("xabbac"),1);
	EXPECT_EQ(group(last,0),"a");
}

TEST(RegExpTest,BadGroupNumberIsLogged) {
	RegExp re("(a)");
	EXPECT_EQ(re.search("a"),1);
	for(int n : { -1, 1, 100 }) {
		testing::internal::CaptureStderr();
		const char *s = re.getGroup(n);
		std::string err = testing::internal::GetCapturedStderr();
		ASSERT_NE(s,nullptr);
		EXPECT_STREQ(s,"");
		EXPECT_NE(err.find("RegExp::getGroup(): bad group number " + std::to_string(n) + "\n"),std::string::npos) << err;
	}
}

TEST(RegExpTest,ReplaceTable) {
	struct Case {
		const char *pattern;
		const char *text;
		const char *replacement;
		const char *expected;
	};
	const Case cases[] = {
		// group 1, when it took part, is the replaced part
		{ "a(b)c", "xabcx", "Y", "xaYcx" },
		{ "b+", "abbcb", "X", "aXcX" },
		{ "b+", "", "X", "" },
		{ "q", "abc", "X", "abc" },
		// the replacement is inserted as written
		{ "b", "abc", "\\1$&", "a\\1$&c" },
		// empty matches step over one byte each and the loop ends
		{ "x*", "abc", "Y", "YaYbYcY" },
		{ "x*", "axxb", "Y", "YaYYbY" },
		{ "x*", "", "Y", "Y" },
		{ "()a", "aa", "Y", "YaYa" },
		{ "^", "ab\ncd", ">", ">ab\n>cd" },
		{ "$", "ab\ncd", "<", "ab<\ncd<" },
		// the search sees the text before the current offset
		{ "\\<a", "aa a", "X", "Xa X" },
	};
	for(const Case &c : cases) {
		RegExp re(c.pattern);
		ASSERT_TRUE(re.isCompiled()) << c.pattern;
		EXPECT_STREQ(re.replace(c.text,c.replacement).get(),c.expected) << c.pattern << " in " << c.text;
	}
}

TEST(RegExpTest,NotCompiledObject) {
	RegExp re;
	EXPECT_FALSE(re.isCompiled());
	EXPECT_EQ(re.match(""),0);
	EXPECT_EQ(re.search("abc"),0);
	EXPECT_STREQ(re.replace("abc","x").get(),"abc");
	EXPECT_EQ(re.compile(nullptr),0);
	
	// a failed compile drops an earlier program and its groups
	ASSERT_EQ(re.compile("(b)"),1);
	EXPECT_EQ(re.search("abc"),1);
	testing::internal::CaptureStderr();
	EXPECT_EQ(re.compile("(b"),0);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("RegExp::compile(): can't compile \"(b\" pattern \"Badly placed parenthesis\"\n"),std::string::npos) << err;
	EXPECT_FALSE(re.isCompiled());
	EXPECT_EQ(re.getNumGroups(),0);
	EXPECT_EQ(re.match("b"),0);
	EXPECT_STREQ(re.replace("abc","x").get(),"abc");
	
	// compiling again reuses the object
	ASSERT_EQ(re.compile("c$"),1);
	EXPECT_STREQ(re.replace("abc","x").get(),"abx");
}

TEST(RegExpTest,CompileErrorTable) {
	SyntaxScope syntax(RegExpSyntax);
	struct Case {
		const char *pattern;
		const char *message;
	};
	std::string deep(99,'(');
	deep += "a";
	deep += std::string(99,')');
	std::string deeper(100,'(');
	std::string bars;
	for(int i = 0; i < 101; i++) bars += "a|";
	bars += "a";
	std::string hundred_bars;
	for(int i = 0; i < 100; i++) hundred_bars += "a|";
	hundred_bars += "a";
	const Case cases[] = {
		{ "*a", "Badly placed special character" },
		{ "a|*b", "Badly placed special character" },
		{ "(+a)", "Badly placed special character" },
		{ "^*", "Badly placed special character" },
		{ "a^b", "Badly placed special character" },
		{ "a$b", "Badly placed special character" },
		{ "a(b", "Badly placed parenthesis" },
		{ "a)b", "Badly placed parenthesis" },
		{ "a\\", "Regular expression ends prematurely" },
		{ "[ab", "Regular expression ends prematurely" },
		{ "[", "Regular expression ends prematurely" },
		{ "[^", "Regular expression ends prematurely" },
		{ "\\0", "Bad match register number" },
		{ deeper.c_str(), "Regular expression too complex" },
		{ bars.c_str(), "Regular expression too complex" },
		{ deep.c_str(), nullptr },
		{ hundred_bars.c_str(), nullptr },
		{ "a\\|b", nullptr },
	};
	for(const Case &c : cases) {
		Program p;
		const char *message = p.compile(c.pattern);
		if(c.message == nullptr) EXPECT_EQ(message,nullptr) << c.pattern << ": " << message;
		else EXPECT_STREQ(message ? message : "(null)",c.message) << c.pattern;
	}
}

TEST(RegExpTest,GroupsBeyondSixtyThreeDoNotCapture) {
	std::string pattern;
	std::string text;
	for(int i = 0; i < 70; i++) {
		pattern += "(" + std::string(1,'a' + i % 26) + ")";
		text += std::string(1,'a' + i % 26);
	}
	RegExp re(pattern.c_str());
	ASSERT_TRUE(re.isCompiled());
	EXPECT_EQ(re.search(text.c_str()),63);
	EXPECT_EQ(group(re,62),std::string(1,'a' + 62 % 26));
	EXPECT_TRUE(re.match(text.c_str()));
}

TEST(RegExpTest,SyntaxBits) {
	struct Case {
		int bits;
		const char *pattern;
		const char *text;
		int expected;		// re_match result
	};
	const Case cases[] = {
		// without plain parentheses and bar, the quoted forms operate
		{ 0, "\\(a\\|b\\)*", "abba", 4 },
		{ 0, "(a)", "(a)", 3 },
		{ 0, "a|b", "a|b", 3 },
		{ RE_QUOTED_REPEAT, "a\\+b\\?", "aaab", 4 },
		{ RE_QUOTED_REPEAT, "a+?", "a+?", 3 },
		{ 0, "a+?", "aa", 2 },
		{ RE_NEWLINE_BAR | RE_PLAIN_PARENS, "ab\ncd", "cd", 2 },
		// outside the strict context, misplaced operators are literals
		{ RE_PLAIN_PARENS, "*a", "*a", 2 },
		{ RE_PLAIN_PARENS, "a^b$c", "a^b$c", 5 },
		{ RE_PLAIN_PARENS | RE_PLAIN_BAR, "(+|?)", "?", 1 },
		// escapes
		{ RE_HEX_ESCAPES, "\\t\\n\\x41\\X4a", "\t\nAJ", 4 },
		{ RE_HEX_ESCAPES, "[\\t\\x42]+", "\tB\t", 3 },
		{ RE_HEX_ESCAPES | RE_PLAIN_PARENS, "(a)\\v01", "aa", 2 },
		{ RE_HEX_ESCAPES, "\\v", "\v", 1 },
		{ RE_HEX_ESCAPES, "a\\b", "a", 1 },
		{ RE_HEX_ESCAPES | RE_NO_EXTENSIONS, "a\\b", "a\b", 2 },
		{ RE_NO_EXTENSIONS, "\\w\\<", "w<", 2 },
		{ 0, "\\w\\<", "w<", -1 },
		// '|' binds looser than '^' and '$' unless the tight bit is set
		{ RE_PLAIN_BAR, "^a|b", "b", 1 },
		{ RE_PLAIN_BAR | RE_TIGHT_BAR, "a|b$", "a", 1 },
		{ RE_PLAIN_BAR | RE_TIGHT_BAR, "a|b$", "ax", -1 },
		{ RE_PLAIN_BAR, "a|b$", "ax", 1 },
	};
	for(const Case &c : cases) {
		SyntaxScope syntax(c.bits);
		Program p;
		const char *message = p.compile(c.pattern);
		ASSERT_EQ(message,nullptr) << c.pattern << ": " << message;
		EXPECT_EQ(p.match(c.text),c.expected) << "bits " << c.bits << " pattern " << c.pattern;
	}
	
	SyntaxScope syntax(RE_HEX_ESCAPES | RE_PLAIN_PARENS);
	const Case errors[] = {
		{ 0, "\\x4", nullptr, 0 },
		{ 0, "\\xg1", nullptr, 0 },
		{ 0, "\\v64", nullptr, 0 },
		{ 0, "\\v00", nullptr, 0 },
		{ 0, "[\\x", nullptr, 0 },
	};
	const char *messages[] = {
		"Regular expression ends prematurely",
		"Bad hexadecimal number",
		"Bad match register number",
		"Bad match register number",
		"Regular expression ends prematurely",
	};
	for(int i = 0; i < (int)(sizeof(errors) / sizeof(errors[0])); i++) {
		Program p;
		const char *message = p.compile(errors[i].pattern);
		EXPECT_STREQ(message ? message : "(null)",messages[i]) << errors[i].pattern;
	}
}

TEST(RegExpTest,SetSyntaxReturnsPreviousBits) {
	int old = re_set_syntax(5);
	EXPECT_EQ(re_set_syntax(old),5);
	// RegExp always compiles under 35, whatever was set before
	re_set_syntax(0);
	RegExp re("(a|b)+");
	EXPECT_TRUE(re.match("abab"));
	EXPECT_EQ(re_set_syntax(old),RegExpSyntax);
}

TEST(RegExpTest,WordAndTextAnchors) {
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	re_marks marks;
	ASSERT_EQ(p.compile("\\b "),nullptr);
	EXPECT_EQ(p.search(" foo"),0);
	ASSERT_EQ(p.compile("\\bfoo"),nullptr);
	// a word boundary always holds at the start of the text
	EXPECT_EQ(p.search(" foo"),1);
	EXPECT_EQ(p.search("xfoo foo"),5);
	ASSERT_EQ(p.compile("\\Bo"),nullptr);
	EXPECT_EQ(p.search("o fo"),3);
	ASSERT_EQ(p.compile("\\<b\\w*\\>"),nullptr);
	EXPECT_EQ(p.search("abc bcd",0,7,&marks),4);
	EXPECT_EQ(marks.ends[0],7);
	ASSERT_EQ(p.compile("\\`a"),nullptr);
	EXPECT_EQ(p.search("ba"),-1);
	EXPECT_EQ(p.search("ab",1),-1);
	ASSERT_EQ(p.compile("a\\'"),nullptr);
	EXPECT_EQ(p.search("aba"),2);
	ASSERT_EQ(p.compile("^b"),nullptr);
	EXPECT_EQ(p.search("ab\nb"),3);
	ASSERT_EQ(p.compile("a$"),nullptr);
	EXPECT_EQ(p.search("ab\nab\na"),6);
	EXPECT_EQ(p.search("a\nb"),0);
}

TEST(RegExpTest,MarksAndGroups) {
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	re_marks marks;
	ASSERT_EQ(p.compile("(a)|(b)"),nullptr);
	EXPECT_EQ(p.search("xb",0,2,&marks),1);
	EXPECT_EQ(marks.starts[0],1);
	EXPECT_EQ(marks.ends[0],2);
	EXPECT_EQ(marks.starts[1],-1);
	EXPECT_EQ(marks.starts[2],1);
	EXPECT_EQ(marks.ends[2],2);
	
	// without groups entries 1 to 63 are -1
	ASSERT_EQ(p.compile("b"),nullptr);
	memset(&marks,0x55,sizeof(marks));
	EXPECT_EQ(p.match("b",0,&marks),1);
	for(int i = 1; i < RE_NUM_REGS; i++) EXPECT_EQ(marks.starts[i],-1);
	
	// a loop that failed after a turn restores the captures of the path taken
	ASSERT_EQ(p.compile("((b)*c|bbd)"),nullptr);
	EXPECT_EQ(p.match("bbd",0,&marks),3);
	EXPECT_EQ(marks.starts[2],-1);
	EXPECT_EQ(p.match("bbc",0,&marks),3);
	EXPECT_EQ(marks.starts[2],1);
	EXPECT_EQ(marks.ends[2],2);
	ASSERT_EQ(p.compile("(a)*x"),nullptr);
	EXPECT_EQ(p.match("aax",0,&marks),3);
	EXPECT_EQ(marks.starts[1],1);
	EXPECT_EQ(marks.ends[1],2);
	
	// a back-reference to a group that captured nothing fails
	ASSERT_EQ(p.compile("\\1(a)"),nullptr);
	EXPECT_EQ(p.match("a"),-1);
	ASSERT_EQ(p.compile("\\5"),nullptr);
	EXPECT_EQ(p.match(""),-1);
}

TEST(RegExpTest,FirstCharacterMap) {
	SyntaxScope syntax(RegExpSyntax);
	struct Case {
		const char *pattern;
		const char *members;	// bytes that must be in the map
		const char *others;		// bytes that must not
		int empty;
		int anchor;
	};
	const Case cases[] = {
		{ "abc", "a", "bc\n", 0, 0 },
		{ "a|b*c", "abc", "d", 0, 0 },
		{ "[x-z]?q", "xyzq", "a", 0, 0 },
		{ "a*", "a", "b", 1, 0 },
		{ "x*$", "x\n", "a", 2, 0 },
		{ "^ab", "a", "b", 0, 1 },
		{ "\\`ab", "a", "b", 0, 2 },
		{ "(a)\\1", "a", "b", 0, 0 },
		{ "\\1", "ab\n", "", 1, 0 },
		{ ".", "a\t", "\n", 0, 0 },
		{ "\\W", " .", "aZ0", 0, 0 },
	};
	for(const Case &c : cases) {
		Program p;
		ASSERT_EQ(p.compile(c.pattern),nullptr);
		EXPECT_EQ(p.program.first_chars_ready,0);
		re_compile_fastmap(&p.program);
		EXPECT_EQ(p.program.first_chars_ready,1);
		for(const char *s = c.members; *s; s++) EXPECT_TRUE(p.map[(unsigned char)*s]) << c.pattern << " '" << *s << "'";
		for(const char *s = c.others; *s; s++) EXPECT_FALSE(p.map[(unsigned char)*s]) << c.pattern << " '" << *s << "'";
		EXPECT_EQ(p.program.empty_match,c.empty) << c.pattern;
		EXPECT_EQ(p.program.anchor,c.anchor) << c.pattern;
	}
	
	// a search without a map still works
	Program p;
	p.program.first_chars = nullptr;
	ASSERT_EQ(p.compile("b+"),nullptr);
	EXPECT_EQ(p.search("aabb"),2);
}

TEST(RegExpTest,SearchRangeAndTwoTexts) {
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	re_marks marks;
	// the first alternative that reaches the end wins: a|ab finds "a" at 0
	ASSERT_EQ(p.compile("a|ab"),nullptr);
	EXPECT_EQ(p.search("ab",0,2,&marks),0);
	EXPECT_EQ(marks.ends[0],1);
	
	ASSERT_EQ(p.compile("ab"),nullptr);
	std::string text = "ab-ab-ab";
	EXPECT_EQ(p.search(text,1),3);
	EXPECT_EQ(p.search(text,1,1),-1);
	EXPECT_EQ(p.search(text,1,2),3);
	// backwards
	EXPECT_EQ(p.search(text,7,-7),6);
	EXPECT_EQ(p.search(text,5,-5),3);
	EXPECT_EQ(p.search(text,2,-2),0);
	EXPECT_EQ(p.search(text,9),-1);
	
	// two texts read as one
	ASSERT_EQ(p.compile("(b)-a"),nullptr);
	EXPECT_EQ(re_search_2(&p.program,"xab",3,"-ab",3,0,6,&marks),2);
	EXPECT_EQ(marks.starts[1],2);
	EXPECT_EQ(marks.ends[0],5);
	EXPECT_EQ(re_match_2(&p.program,"xab",3,"-ab",3,2,&marks,6),3);
	// nothing past stop is read
	EXPECT_EQ(re_match_2(&p.program,"xab",3,"-ab",3,2,&marks,4),-1);
	ASSERT_EQ(p.compile("b$"),nullptr);
	EXPECT_EQ(re_match_2(&p.program,"xab",3,"-ab",3,2,&marks,3),1);
	EXPECT_EQ(re_match_2(&p.program,"x",1,"ab",2,2,nullptr,3),1);
}

TEST(RegExpTest,ProcessWideProgram) {
	SyntaxScope syntax(RegExpSyntax);
	EXPECT_EQ(re_comp("b+c"),nullptr);
	EXPECT_EQ(re_exec("abbc"),1);
	EXPECT_EQ(re_exec("abd"),0);
	EXPECT_STREQ(re_comp("(x"),"Badly placed parenthesis");
	EXPECT_EQ(re_exec("x"),0);
}

TEST(RegExpTest,ScratchAndHeapCopiesMatchAlike) {
	for(int size : { 1023, 1024, 5000 }) {
		std::string text(size,'a');
		text[size - 1] = 'b';
		RegExp re("a*b");
		EXPECT_TRUE(re.match(text.c_str())) << size;
		RegExp g("(a*)b");
		EXPECT_EQ(g.search(text.c_str()),1);
		EXPECT_EQ(strlen(g.getGroup(0)),(size_t)size - 1);
		EXPECT_STREQ(g.replace(text.c_str(),"").get(),"b") << size;
	}
}

// A replace over a long text reads it in place and makes its result in one
// block sized from the text, however many matches it replaces; a longer result
// still grows. The texts may be the object's own stored groups.
TEST(RegExpTest,ReplaceMakesOneBlock) {
	ASSERT_EQ(Memory::init(),1);
	std::string text;
	for(int i = 0; i < 20000; i++) text += "the cat and the hat, ";
	std::string expected;
	for(int i = 0; i < 20000; i++) expected += "X cat and X hat, ";
	RegExp re("the");
	Memory::getNumFrameAllocations();
	{
		String ret = re.replace(text.c_str(),"X");
		EXPECT_EQ(Memory::getNumFrameAllocations(),1);
		EXPECT_TRUE(ret == expected.c_str());
	}
	std::string longer;
	for(int i = 0; i < 20000; i++) longer += "those cat and those hat, ";
	EXPECT_STREQ(re.replace(text.c_str(),"those").get(),longer.c_str());
	// the replaced text is a group the object stored, and stays stored
	RegExp g("(a+)b");
	ASSERT_EQ(g.search("xaaab"),1);
	EXPECT_STREQ(g.replace(g.getGroup(0),"-").get(),"aaa");
	EXPECT_STREQ(g.replace("aab ab",g.getGroup(0)).get(),"aaab aaab");
	EXPECT_STREQ(g.getGroup(0),"aaa");
}

TEST(RegExpTest,LongRunsKeepOneFailurePoint) {
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	std::string run(200000,'a');
	// the item can never begin what follows: the run costs one failure point
	for(const char *pattern : { "a*b", "(a)*b", "[ac]+b", "x?a+b", ".*" }) {
		ASSERT_EQ(p.compile(pattern),nullptr);
		EXPECT_EQ(p.match(run + "b"),(int)run.size() + 1) << pattern;
	}
	ASSERT_EQ(p.compile("x?a+$"),nullptr);
	EXPECT_EQ(p.match(run),(int)run.size());
	// a rewritten program runs again alike
	ASSERT_EQ(p.compile("(a)*b"),nullptr);
	re_marks marks;
	for(int i = 0; i < 2; i++) {
		EXPECT_EQ(p.match("aab",0,&marks),3);
		EXPECT_EQ(marks.starts[1],1);
	}
}

TEST(RegExpTest,FailureStackOverflow) {
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	// one failure point for the alternative and one for the loop on every turn
	ASSERT_EQ(p.compile("(a|b)*"),nullptr);
	EXPECT_EQ(p.match(std::string(1000,'a')),1000);
	// each overflow is reported
	std::string log = test_common::logOf([&] {
		EXPECT_EQ(p.match(std::string(10000,'a')),-2);
		EXPECT_EQ(p.search(std::string(10000,'a')),-2);
		
		// an overflow counts as no match for RegExp
		RegExp re("(a|b)*c");
		std::string text(10000,'a');
		EXPECT_EQ(re.match((text + "c").c_str()),0);
		EXPECT_EQ(re.search((text + "c").c_str()),0);
		EXPECT_STREQ(re.replace("xx","y").get(),"xx");
	});
	EXPECT_NE(log.find("RegExp::match(): the match needs too much backtracking, the text counts as not matching\n"),std::string::npos) << log;
	EXPECT_NE(log.find("re_search(): the match at offset 0 needs too much backtracking, the search is given up\n"),std::string::npos) << log;
}

TEST(RegExpTest,CatastrophicPatternsEndWithoutMatch) {
	std::string text(10000,'a');
	RegExp nested("(a*)*b");
	ASSERT_TRUE(nested.isCompiled());
	std::string medium(60,'a');
	// each search that is given up is reported
	std::string log = test_common::logOf([&] {
		EXPECT_EQ(nested.search(text.c_str()),0);
		EXPECT_EQ(nested.match(text.c_str()),0);
		EXPECT_STREQ(nested.replace(text.c_str(),"x").get(),text.c_str());
		
		// exponential in the length but far below the stack limit: the backtrack budget ends it
		RegExp alternatives("(a|aa)*b");
		EXPECT_EQ(alternatives.search(medium.c_str()),0);
		RegExp nested_plus("((a+)+)+b");
		EXPECT_EQ(nested_plus.match(medium.c_str()),0);
	});
	EXPECT_NE(log.find("the search is given up\n"),std::string::npos) << log;
	EXPECT_NE(log.find("RegExp::match(): the match needs too much backtracking"),std::string::npos) << log;
	SyntaxScope syntax(RegExpSyntax);
	Program p;
	ASSERT_EQ(p.compile("(a|a)+b"),nullptr);
	EXPECT_EQ(p.match(medium),-2);
	// the same patterns still find real matches
	RegExp re("(a|aa)*b");
	EXPECT_TRUE(re.match("aaaaab"));
	RegExp re2("(a*)*b");
	EXPECT_EQ(re2.search("xaab"),1);
	EXPECT_STREQ(re2.getGroup(0),"");
}

/* A search that runs out of backtracking at one offset can't answer "no
 * match": it logs the failure as an error instead.
 */
TEST(RegExpTest,SearchOutOfBudgetIsAnErrorNotNoMatch) {
	RegExp re("(a*)*b");
	std::string found = std::string(20,'a') + "cab";
	testing::internal::CaptureStderr();
	EXPECT_EQ(re.search(found.c_str()),1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),"");
	
	std::string exhausted = std::string(25,'a') + "cab";
	testing::internal::CaptureStderr();
	EXPECT_EQ(re.search(exhausted.c_str()),0);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("re_search(): the match at offset 0 needs too much backtracking, the search is given up\n"),std::string::npos) << log;
	
	// a whole-text match that runs out says so too
	RegExp nested("(a|a)+b");
	testing::internal::CaptureStderr();
	EXPECT_EQ(nested.match(std::string(60,'a').c_str()),0);
	log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("RegExp::match(): the match needs too much backtracking"),std::string::npos) << log;
}

TEST(RegExpTest,TranslationTable) {
	SyntaxScope syntax(RegExpSyntax);
	unsigned char lower[256];
	for(int i = 0; i < 256; i++) lower[i] = (unsigned char)((i >= 'A' && i <= 'Z') ? i + 32 : i);
	Program p;
	p.program.translation = lower;
	ASSERT_EQ(p.compile("Hello [A-C]+ (x)\\1"),nullptr);
	EXPECT_EQ(p.search("say HELLO abC Xx!"),4);
	EXPECT_EQ(p.match("hello CAB xX"),12);
}

/* A back-reference inside the group it names, while that group repeats, reads
 * the group's last completed capture, not the start of the turn in progress.
 */
TEST(RegExpTest,BackReferenceInsideRepeatingGroup) {
	SyntaxScope syntax(RegExpSyntax);
	struct Case {
		const char *pattern;
		const char *text;
		int start, end;				// whole match of a search, -1 for none
		int group_start, group_end;	// group 1
	};
	const Case cases[] = {
		// group 1 last captured "a", so b\1 needs "ba"
		{ "^(a|b\\1)+$", "ab", -1, -1, -1, -1 },
		{ "^(a|b\\1)+$", "aba", 0, 3, 1, 3 },
		{ "^(a|b\\1)+$", "abab", -1, -1, -1, -1 },
		{ "^(a|b\\1)+$", "abaaba", 0, 6, 4, 6 },
		{ "(a|\\1b)+", "ab", 0, 1, 0, 1 },
		{ "(a|\\1b)+", "aab", 0, 2, 1, 2 },
		{ "^(xa|=?\\1a)+$", "xa=xaa", 0, 6, 2, 6 },
		{ "^(a\\1?)+$", "aaa", 0, 3, 1, 3 },
		{ "^(a\\1?)+$", "aaaa", 0, 4, 3, 4 },
		{ "^(a\\1?)+$", "aaaaaa", 0, 6, 3, 6 },
		// a repeat that backs off restores the capture the reference reads
		{ "^(a|b\\1)+c$", "abac", 0, 4, 1, 3 },
		{ "(a|b\\1)*b", "abb", 0, 2, 0, 1 },
	};
	for(const Case &c : cases) {
		Program p;
		ASSERT_EQ(p.compile(c.pattern),nullptr) << c.pattern;
		re_marks marks;
		int start = p.search(c.text,0,(int)strlen(c.text),&marks);
		EXPECT_EQ(start,c.start) << c.pattern << " in " << c.text;
		if(start < 0 || c.start < 0) continue;
		EXPECT_EQ(marks.ends[0],c.end) << c.pattern << " in " << c.text;
		EXPECT_EQ(marks.starts[1],c.group_start) << c.pattern << " in " << c.text;
		EXPECT_EQ(marks.ends[1],c.group_end) << c.pattern << " in " << c.text;
	}
	
	// the class gives the same answers
	EXPECT_EQ(RegExp("^(a|b\\1)+$").match("ab"),0);
	EXPECT_EQ(RegExp("^(xa|=?\\1a)+$").match("xa=xaa"),1);
	RegExp re("(a|\\1b)+");
	EXPECT_EQ(re.search("ab"),1);
	EXPECT_EQ(group(re,0),"a");
	EXPECT_STREQ(re.replace("ab","X").get(),"Xb");
}

/* Patterns in the language both share: every search gives the same match and
 * the same captures as PCRE2.
 */
TEST(RegExpTest,BackReferencesAgreeWithPcre2) {
#ifndef VELMORA_HAVE_PCRE2
	GTEST_SKIP() << "PCRE2 is not installed";
#else
	SyntaxScope syntax(RegExpSyntax);
	const char *patterns[] = {
		"^(a|b\\1)+$", "(a|b\\1)+", "(a|\\1b)+", "^(xa|=?\\1a)+$", "(xa|=?\\1a)+",
		"^(a\\1?)+$", "(a\\1?)+", "(a|b\\1|c)+", "((a)|b\\2)+", "(b|a\\1)*c",
		"^((a)\\2|b)+$", "(ab|\\1c)+", "([ab]\\1?)+", "(a)\\1", "(a*)\\1",
		"(a|b)*\\1", "((a|b)\\2)+", "(x(a|\\2b))+", "(a|b\\1)+c", "(.)\\1+",
		"(a+|b\\1)+", "((a)|(b))+\\2\\3", "(a(b)?)+\\2", "([ab])([ab]\\1\\2)*",
	};
	const char *texts[] = {
		"", "a", "ab", "ba", "aa", "aab", "aba", "abab", "ababa", "baa", "aaaa",
		"aaaaaa", "xa=xaa", "xaxaa=xaaa", "abcab", "acabc", "aabba", "ababc",
		"abcc", "bbab", "xaxab", "abba", "aabab", "aababb", "abac", "cbaac",
	};
	for(const char *pattern : patterns) {
		Program p;
		ASSERT_EQ(p.compile(pattern),nullptr) << pattern;
		int error = 0;
		PCRE2_SIZE offset = 0;
		pcre2_code *code = pcre2_compile((PCRE2_SPTR)pattern,PCRE2_ZERO_TERMINATED,0,&error,&offset,nullptr);
		ASSERT_NE(code,nullptr) << pattern;
		pcre2_match_data *data = pcre2_match_data_create_from_pattern(code,nullptr);
		int num_groups = (int)pcre2_get_ovector_count(data);
		for(const char *text : texts) {
			int size = (int)strlen(text);
			int rc = pcre2_match(code,(PCRE2_SPTR)text,(PCRE2_SIZE)size,0,0,data,nullptr);
			re_marks marks;
			int start = p.search(text,0,size,&marks);
			std::string where = std::string(pattern) + " in \"" + text + "\"";
			if(rc < 0) {
				EXPECT_EQ(rc,PCRE2_ERROR_NOMATCH) << where;
				EXPECT_EQ(start,-1) << where;
				continue;
			}
			ASSERT_GE(start,0) << where;
			const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
			for(int i = 0; i < num_groups; i++) {
				// a group that took no part is unset on both sides
				int s = (ovector[2 * i] == PCRE2_UNSET) ? -1 : (int)ovector[2 * i];
				int e = (ovector[2 * i + 1] == PCRE2_UNSET) ? -1 : (int)ovector[2 * i + 1];
				EXPECT_EQ(marks.starts[i],s) << where << " group " << i;
				EXPECT_EQ(marks.ends[i],e) << where << " group " << i;
			}
		}
		pcre2_match_data_free(data);
		pcre2_code_free(code);
	}
#endif
}
