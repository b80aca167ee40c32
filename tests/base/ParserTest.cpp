// Parser token readers: what each reads, what it consumes, and its messages.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/Parser.h"

namespace {

// runs a reader and returns the message it threw, or "" when it did not throw
template <class F> std::string thrown(F f) {
	// The message is copied into the returned string, because the next error from any Parser
	// overwrites the buffer it points to. An exception of another type passes through and fails
	// the test.
	try {
		f();
	} catch(const char *message) {
		return message;
	}
	return "";
}

struct ReadCase {
	const char *text;
	const char *out;
	// Counted from the start of text, so skipped leading blanks are included even though out does
	// not hold them.
	int consumed;
};

} // namespace

/*
 */
TEST(ParserTest,BlanksAndSymbols) {
	Parser p;
	EXPECT_EQ(p.skipSpaces(""),0);
	EXPECT_EQ(p.skipSpaces(" \t\r\n x"),5);
	// getSymbol() returns the symbol itself rather than a count, and 0 when only blanks are left.
	EXPECT_EQ(p.getSymbol(" \t\n "),0);
	EXPECT_EQ(p.getSymbol("  (a"),'(');
	// A symbol of 0 asks for the end of the string. The result counts the blanks plus the matched
	// symbol: 2 + 0 here, 2 + 1 for the '(' below.
	EXPECT_EQ(p.expectSymbol("  ",0),2);
	EXPECT_EQ(p.expectSymbol(" \n(x",'('),3);
	
	struct Case {
		const char *text;
		int symbol;
		const char *message;
	};
	const Case cases[] = {
		{ "  ", 'x', "Parser::expectSymbol(): end of string expecting 'x'\n" },
		{ " y", 0, "Parser::expectSymbol(): bad 'y' symbol expecting end of string\n" },
		{ "y", 'x', "Parser::expectSymbol(): bad 'y' symbol expecting 'x'\n" },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(thrown([&] { p.expectSymbol(c.text,c.symbol); }),c.message) << c.text;
	}
}

TEST(ParserTest,ErrorUsesOneBufferForTheProcess) {
	Parser a;
	Parser b;
	const char *first = nullptr;
	const char *second = nullptr;
	// The text has to be checked inside this handler, since the second error writes over it. The
	// pointer is kept only to compare addresses.
	try { a.error("first %d %s\n",1,"x"); } catch(const char *m) { first = m; EXPECT_STREQ(m,"first 1 x\n"); }
	try { b.error("second\n"); } catch(const char *m) { second = m; }
	EXPECT_EQ(first,second);
	EXPECT_STREQ(second,"second\n");
}

TEST(ParserTest,ReadLine) {
	Parser p;
	String out;
	// Leading newlines are skipped like other blanks, so "\n\n  x y" consumes 4 + 3 = 7. A
	// backslash that is not before a newline is ordinary text and stays in the output.
	const ReadCase cases[] = {
		// a backslash before a newline joins the lines; the newline that ends it stays
		{ "  a\\\nb\nc", "ab", 6 },
		{ "a\\b\n", "a\\b", 3 },
		{ "\n\n  x y", "x y", 7 },
		{ "", "", 0 },
		{ "last\\", "last\\", 5 },
	};
	for(const ReadCase &c : cases) {
		EXPECT_EQ(p.readLine(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
}

TEST(ParserTest,ReadBlock) {
	Parser p;
	String out;
	struct Case {
		const char *text;
		// With 0 there is no opener to find: reading starts at once and stops at the first close
		// outside parentheses and quotes. "f(a, b), c" yields the 7 characters of "f(a, b)" and
		// consumes 8 with the comma.
		char open;
		char close;
		const char *out;
		int consumed;
	};
	// Delimiters are consumed but not stored. The first case counts 1 blank, 1 opener, 11
	// characters of content and 1 closer, which makes 14.
	const Case cases[] = {
		// a bracketed block, quotes and inner parentheses included
		{ " (a, (b), \")\") x", '(', ')', "a, (b), \")\"", 14 },
		// a list cut at its separators
		{ "a, b", 0, ',', "a", 2 },
		{ "f(a, b), c", 0, ',', "f(a, b)", 8 },
		{ "',',x", 0, ',', "','", 4 },
		{ "last", 0, ',', "last", 4 },
		{ "<dir/file.h> x", '<', '>', "dir/file.h", 12 },
		{ "<a<b>c> x", '<', '>', "a<b>c", 7 },
		// a statement cut at its semicolon
		{ "x = f(a; b); y", 0, ';', "x = f(a; b)", 12 },
		// an escaped quote does not end the string
		{ "(\"a\\\")\") x", '(', ')', "\"a\\\")\"", 8 },
		// an even run of backslashes does not: the literal ends at the quote
		{ "(\"a\\\\\") x", '(', ')', "\"a\\\\\"", 7 },
		{ "('\\\\', ')') x", '(', ')', "'\\\\', ')'", 11 },
		{ "\"a\\\\\" b", '"', '"', "a\\\\", 5 },
		// a quote as the opener: reading starts inside the string
		{ "\"ab,c\" d", '"', '"', "ab,c", 6 },
		// the end of the text ends the block without error
		{ "(a (b)", '(', ')', "a (b)", 6 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(p.readBlock(c.text,out,c.open,c.close),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
		// skipping walks the same way
		EXPECT_EQ(p.skipBlock(c.text,c.open,c.close),c.consumed) << c.text;
	}
	EXPECT_EQ(thrown([&] { p.readBlock("a)",out,'(',')'); }),"Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
	EXPECT_EQ(thrown([&] { p.readBlock("a>",out,'<','>'); }),"Parser::readBlock(): some errors with count of '<' and '>' symbols\n");
	// Parentheses are counted even when the block ends at a comma, so a stray ')' throws before
	// the separator is reached.
	EXPECT_EQ(thrown([&] { p.readBlock("a), b",out,0,','); }),"Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
	// Parentheses are also counted inside a block of another kind, so this throws although the
	// braces match. The message carries readBlock's name for both methods.
	EXPECT_EQ(thrown([&] { p.skipBlock("{a)}",'{','}'); }),"Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
	EXPECT_EQ(thrown([&] { p.skipBlock("a>",'<','>'); }),"Parser::readBlock(): some errors with count of '<' and '>' symbols\n");
}

TEST(ParserTest,ReadArea) {
	Parser p;
	String out;
	// An area ends at a semicolon outside parentheses, braces and quotes, or at the brace that
	// closes the outermost block. That is why "a = { 1 };" stops after 9 characters and leaves its
	// semicolon unread, while the semicolons in the for header end nothing.
	const ReadCase cases[] = {
		{ "a = 1; b = 2;", "a = 1;", 6 },
		{ " { x; } y;", "{ x; }", 7 },
		{ "if (x) { y; } z;", "if (x) { y; }", 13 },
		{ "a = { 1 };", "a = { 1 }", 9 },
		{ "for(i = 0; i < n; i++) x;", "for(i = 0; i < n; i++) x;", 25 },
		{ "s = \"};\"; t;", "s = \"};\";", 9 },
		{ "s = \"a\\\\\"; t;", "s = \"a\\\\\";", 10 },
		{ "{ a { b } c } d", "{ a { b } c }", 13 },
		{ "tail", "tail", 4 },
	};
	for(const ReadCase &c : cases) {
		EXPECT_EQ(p.readArea(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
	const char *parens = "Parser::readArea(): some errors with count of '(' and ')' symbols\n";
	const char *braces = "Parser::readArea(): some errors with count of '{' and '}' symbols\n";
	EXPECT_EQ(thrown([&] { p.readArea("a);",out); }),parens);
	// The brace closes while a parenthesis is still open, so the parentheses are reported and not
	// the braces.
	EXPECT_EQ(thrown([&] { p.readArea("{ (a } )",out); }),parens);
	EXPECT_EQ(thrown([&] { p.readArea("a }",out); }),braces);
}

TEST(ParserTest,ReadConstant) {
	Parser p;
	String out;
	// The constant is copied as written, with quotes and escapes kept. The u suffix of "0x1Fu" is
	// left unread, while the f of "1.5e-3f" belongs to the constant. A sign is taken only after
	// the exponent letter, and text that starts no constant gives an empty result without
	// throwing.
	const ReadCase cases[] = {
		{ " '\\n' x", "'\\n'", 5 },
		{ "'a'", "'a'", 3 },
		{ "0x1Fu", "0x1F", 4 },
		{ "1.5e-3f+2", "1.5e-3f", 7 },
		{ "2E+8,", "2E+8", 4 },
		// a sign at the front is not part of the constant
		{ "-5", "", 0 },
		{ "  z", "", 2 },
	};
	for(const ReadCase &c : cases) {
		EXPECT_EQ(p.readConstant(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
	// One holds two characters; the others end before a closing quote, two of them inside or right
	// after an escape.
	for(const char *bad : { "'ab'", "'", "'a", "'\\n", "'\\" }) {
		EXPECT_EQ(thrown([&] { p.readConstant(bad,out); }),"Parser::readConstant(): bad character constant\n") << bad;
	}
}

TEST(ParserTest,ReadStringAndToken) {
	Parser p;
	String out;
	// Here escapes are decoded and the quotes dropped, while consumed still counts source
	// characters: "a\tb" in quotes takes 6 and yields 3. Without an opening quote a plain word is
	// read up to the next blank, and a missing closing quote is no error.
	const ReadCase strings[] = {
		{ "\"a\\tb\"", "a\tb", 6 },
		{ " \"q\\\"\\\\\\n\\r\" x", "q\"\\\n\r", 12 },
		{ "ab cd", "ab", 2 },
		{ "\"open", "open", 5 },
		{ "\"\" x", "", 2 },
		// an escaped backslash before the closing quote ends the string there
		{ "\"a\\\\\" b\" c", "a\\", 5 },
		{ "\"a\\\\\\\"\" c", "a\\\"", 7 },
	};
	for(const ReadCase &c : strings) {
		EXPECT_EQ(p.readString(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
	EXPECT_EQ(thrown([&] { p.readString("\"a\\qb\"",out); }),"Parser::readString(): unknown token \"\\q\"\n");
	
	// Only a blank ends a token, so brackets and commas stay in it. Text of blanks alone gives an
	// empty token instead of an error.
	const ReadCase tokens[] = {
		{ "  ab\tc", "ab", 4 },
		{ "a(b),c d", "a(b),c", 6 },
		{ "\n", "", 1 },
	};
	for(const ReadCase &c : tokens) {
		EXPECT_EQ(p.readToken(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
}

TEST(ParserTest,ReadName) {
	Parser p;
	String out;
	// "::" and a leading '~' belong to the name. A byte outside ASCII ends it, and cannot start
	// one either, as the last check shows.
	const ReadCase cases[] = {
		{ "a::b c", "a::b", 4 },
		{ " ~Node()", "~Node", 6 },
		{ "_x1+y", "_x1", 3 },
		{ "ab\xc3\xa9", "ab", 2 },
	};
	for(const ReadCase &c : cases) {
		EXPECT_EQ(p.readName(c.text,out),c.consumed) << c.text;
		EXPECT_STREQ(out.get(),c.out) << c.text;
	}
	EXPECT_EQ(thrown([&] { p.readName("1abc",out); }),"Parser::readName(): bad name '1'\n");
	EXPECT_EQ(thrown([&] { p.readName("  ",out); }),"Parser::readName(): bad name\n");
	EXPECT_EQ(thrown([&] { p.readName("\xc3\xa9",out); }),"Parser::readName(): bad name '\xc3'\n");
}

TEST(ParserTest,ReadNumbers) {
	Parser p;
	int i = 0;
	float f = 0.0f;
	EXPECT_EQ(p.readInt(" -42 x",i),4);
	EXPECT_EQ(i,-42);
	// The f suffix is consumed with the number, which makes 6 characters.
	EXPECT_EQ(p.readFloat("1.5e2f",f),6);
	EXPECT_FLOAT_EQ(f,150.0f);
	int ints[3];
	EXPECT_EQ(p.readIntArray("1 2\n 3",ints,3),6);
	EXPECT_EQ(ints[0],1);
	EXPECT_EQ(ints[2],3);
	float floats[2];
	EXPECT_EQ(p.readFloatArray(" 0.5 -1",floats,2),7);
	EXPECT_FLOAT_EQ(floats[1],-1.0f);
	
	// The number must fill its whole token: a leftover symbol throws instead of ending the number
	// early.
	EXPECT_EQ(thrown([&] { p.readInt("12a",i); }),"Parser::readInt(): unknown symbol 'a' in \"12a\" string\n");
	EXPECT_EQ(thrown([&] { p.readInt("1.5",i); }),"Parser::readInt(): unknown symbol '.' in \"1.5\" string\n");
	EXPECT_EQ(thrown([&] { p.readInt("  ",i); }),"Parser::readInt(): can't read token\n");
	// A comma is never taken as a decimal separator.
	EXPECT_EQ(thrown([&] { p.readFloat("1,5",f); }),"Parser::readFloat(): unknown symbol ',' in \"1,5\" string\n");
	
	// the words a float is printed with for an infinity or a NaN, and no others
	EXPECT_EQ(p.readFloat(" inf x",f),4);
	EXPECT_EQ(f,INFINITY);
	EXPECT_EQ(p.readFloat("-INF",f),4);
	EXPECT_EQ(f,-INFINITY);
	EXPECT_EQ(p.readFloatArray("+inf nan",floats,2),8);
	EXPECT_EQ(floats[0],INFINITY);
	EXPECT_TRUE(std::isnan(floats[1]));
	// The words must match the whole token. Otherwise the text is read as a number, and its first
	// letter is the symbol reported.
	EXPECT_EQ(thrown([&] { p.readFloat("info",f); }),"Parser::readFloat(): unknown symbol 'i' in \"info\" string\n");
	EXPECT_EQ(thrown([&] { p.readFloat("1inf",f); }),"Parser::readFloat(): unknown symbol 'i' in \"1inf\" string\n");
	EXPECT_EQ(thrown([&] { p.readFloat("Inf",f); }),"Parser::readFloat(): unknown symbol 'I' in \"Inf\" string\n");
	EXPECT_EQ(thrown([&] { p.readFloat("",f); }),"Parser::readFloat(): can't read token\n");
	// Too few elements is an error, reported by the reader of the single element.
	EXPECT_EQ(thrown([&] { p.readIntArray("1 2",ints,3); }),"Parser::readInt(): can't read token\n");
}

TEST(ParserTest,ExpectForms) {
	Parser p;
	// The comparison uses the decoded text, but the count includes the blank and both quotes: 1 +
	// 5 = 6.
	EXPECT_EQ(p.expectString(" \"a b\" c","a b"),6);
	EXPECT_EQ(p.expectToken(" if(","if("),4);
	EXPECT_EQ(p.expectName(" a::b(","a::b"),5);
	// The whole string, token or name has to be equal; sharing a beginning is not enough, in
	// either direction.
	EXPECT_EQ(thrown([&] { p.expectString("\"ab\"","a"); }),"Parser::expectString(): expecting \"a\" but have \"ab\" string\n");
	EXPECT_EQ(thrown([&] { p.expectToken("abc","ab"); }),"Parser::expectToken(): expecting \"ab\" but have \"abc\" token\n");
	EXPECT_EQ(thrown([&] { p.expectName("ab(","abc"); }),"Parser::expectName(): expecting \"abc\" but have \"ab\" name\n");
}

TEST(ParserTest,ParseString) {
	Parser p;
	struct Case {
		const char *text;
		const char *appended;
		int length;
	};
	// The literal is appended as written, quotes and escapes included, and the result is its
	// length. Nothing is skipped first, so a leading blank gives 0 and appends nothing, as does a
	// character constant that is too long.
	const Case cases[] = {
		{ "'a'x", "'a'", 3 },
		{ "'\\n'x", "'\\n'", 4 },
		// an escaped single quote is read as the 3-character form
		{ "'\\''", "'\\'", 3 },
		{ "\"ab\\\"c\" d", "\"ab\\\"c\"", 7 },
		{ "\"a\\\\\" b\"", "\"a\\\\\"", 5 },
		{ "\"open", "\"open", 5 },
		{ "'ab'", "", 0 },
		{ " \"x\"", "", 0 },
		{ "x", "", 0 },
	};
	for(const Case &c : cases) {
		// The prefix shows that parse_string() appends to the output, where the read methods above
		// replace it.
		String out = "pre:";
		EXPECT_EQ(p.parse_string(c.text,out),c.length) << c.text;
		EXPECT_STREQ(out.get(),(std::string("pre:") + c.appended).c_str()) << c.text;
	}
}
