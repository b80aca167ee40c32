#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/String.h"
#include "common/CommaLocale.h"

namespace {

// Exposes the storage fields so that growth and ownership can be checked.
class StringProbe : public String {
	public:
		using String::String;
		using String::do_memcpy;
		using String::operator=;
		unsigned int bufferSize() const { return capacity & 0x7fffffffu; }
		bool owned() const { return (capacity & 0x80000000u) != 0; }
		bool onInline() const { return data == stack_data; }
};

class StackProbe : public StringStack {
	public:
		using StringStack::StringStack;
		using StringStack::operator=;
		unsigned int bufferSize() const { return capacity & 0x7fffffffu; }
		bool owned() const { return (capacity & 0x80000000u) != 0; }
};

std::string str(const String &s) {
	return std::string(s.get(),s.size());
}

std::string fmt(const char *format,...) {
	char buf[4096];
	va_list args;
	va_start(args,format);
	vsnprintf(buf,sizeof(buf),format,args);
	va_end(args);
	return buf;
}

StringStack vformatHelper(const char *format,...) {
	va_list args;
	va_start(args,format);
	StringStack ret = String::vformat(format,args);
	va_end(args);
	return ret;
}

/******************************************************************************\
*
* storage
*
\******************************************************************************/

TEST(String, InlineBufferHoldsFifteenBytesThenGrowsToThirtyThree) {
	StringProbe s("123456789012345");
	EXPECT_EQ(s.size(),15);
	EXPECT_TRUE(s.onInline());
	EXPECT_FALSE(s.owned());
	EXPECT_EQ(s.bufferSize(),16u);
	s.append('6');
	EXPECT_FALSE(s.onInline());
	EXPECT_TRUE(s.owned());
	EXPECT_EQ(s.bufferSize(),33u);
	EXPECT_EQ(str(s),"1234567890123456");
	// the next growth doubles again from the new length
	s.append("12345678901234567");
	EXPECT_EQ(s.size(),33);
	EXPECT_EQ(s.bufferSize(),67u);
}

TEST(String, StackBufferHoldsTenTwentyThreeBytesThenGrowsToTwentyFortyNine) {
	std::string text(1023,'a');
	StackProbe s(text.c_str());
	EXPECT_EQ(s.size(),1023);
	EXPECT_FALSE(s.owned());
	EXPECT_EQ(s.bufferSize(),1024u);
	s.append('b');
	EXPECT_TRUE(s.owned());
	EXPECT_EQ(s.bufferSize(),2049u);
	EXPECT_EQ(str(s),text + "b");
}

TEST(String, ClearKeepsBufferDestroyReturnsToInline) {
	StringProbe s("a text longer than sixteen bytes");
	ASSERT_TRUE(s.owned());
	unsigned int size = s.bufferSize();
	s.clear();
	EXPECT_EQ(s.size(),0);
	EXPECT_STREQ(s.get(),"");
	EXPECT_EQ(s.bufferSize(),size);
	s = "short";
	EXPECT_EQ(s.bufferSize(),size);
	s.destroy();
	EXPECT_TRUE(s.onInline());
	EXPECT_FALSE(s.owned());
	EXPECT_EQ(s.bufferSize(),16u);
	EXPECT_STREQ(s.get(),"");
	s.append("again");
	EXPECT_STREQ(s.get(),"again");
}

TEST(String, ReserveAndAllocate) {
	struct Case { int initial; int request; bool useAllocate; unsigned int size; bool owned; };
	const Case cases[] = {
		{ 0, 5, false, 16, false },	// below capacity: nothing
		{ 0, 16, false, 33, true },	// at capacity: 2n + 1
		{ 0, 20, false, 41, true },
		{ 0, 16, true, 17, true },	// exactly n + 1
		{ 0, 100, true, 101, true },
		{ 40, 30, false, 81, true },	// already larger: nothing
	};
	for(const Case &c : cases) {
		StringProbe s;
		s.append(std::string(c.initial,'x').c_str());
		s.append("keep");
		if(c.useAllocate) s.allocate(c.request);
		else s.reserve(c.request);
		EXPECT_EQ(s.bufferSize(),c.size) << c.request;
		EXPECT_EQ(s.owned(),c.owned) << c.request;
		EXPECT_EQ(str(s),std::string(c.initial,'x') + "keep");
	}
}

TEST(String, AssignmentCopiesAndGrowsToTwiceTheLengthPlusOne) {
	StringProbe s;
	std::string text(40,'q');
	s = text.c_str();
	EXPECT_EQ(str(s),text);
	EXPECT_EQ(s.bufferSize(),81u);
	String other("other");
	s = other;
	EXPECT_STREQ(s.get(),"other");
	EXPECT_EQ(s.bufferSize(),81u);
	// a copy has its own buffer
	String copy(s);
	EXPECT_NE(copy.get(),s.get());
	EXPECT_STREQ(copy.get(),"other");
}

TEST(String, SelfAssignmentAndOwnText) {
	String s("abcdef");
	s = *&s;
	EXPECT_STREQ(s.get(),"abcdef");
	s = s.get();
	EXPECT_STREQ(s.get(),"abcdef");
	s = s.get() + 2;
	EXPECT_STREQ(s.get(),"cdef");

	StringStack t("abcdef");
	t = *&t;
	EXPECT_STREQ(t.get(),"abcdef");
	t = t.get();
	EXPECT_STREQ(t.get(),"abcdef");
	t = t.get() + 3;
	EXPECT_STREQ(t.get(),"def");
	t = static_cast<const String&>(t);
	EXPECT_STREQ(t.get(),"def");
}

TEST(String, MoveTakesAHeapTextAndCopiesAnInnerOne) {
	struct Case { const char *name; int length; bool stack; bool target_heap; };
	const Case cases[] = {
		{ "inline", 5, false, false },
		{ "inline into heap", 15, false, true },
		{ "heap", 40, false, false },
		{ "heap into heap", 40, false, true },
		{ "stack buffer", 600, true, false },
		{ "stack grown", 3000, true, true },
		{ "empty", 0, false, true },
	};
	for(const Case &c : cases) {
		std::string text;
		for(int i = 0; i < c.length; i++) text += (char)('a' + i % 26);
		for(int assign = 0; assign < 2; assign++) {
			StringProbe plain(text.c_str());
			StackProbe stack(text.c_str());
			String &source = c.stack ? (String&)stack : (String&)plain;
			bool heap = c.stack ? stack.owned() : plain.owned();
			const char *storage = source.get();
			auto check = [&](String &dest) {
				EXPECT_EQ(str(dest),text) << c.name << " " << assign;
				if(heap) {
					EXPECT_EQ(dest.get(),storage) << c.name;
					EXPECT_EQ(source.size(),0) << c.name;
					EXPECT_STREQ(source.get(),"") << c.name;
				} else {
					EXPECT_NE(dest.get(),storage) << c.name;
					EXPECT_EQ(str(source),text) << c.name;
				}
				// both stay usable
				source.append("more");
				dest.append("!");
				EXPECT_EQ(str(dest),text + "!") << c.name;
				EXPECT_EQ(str(source),(heap ? std::string() : text) + "more") << c.name;
			};
			if(assign) {
				StringProbe dest;
				if(c.target_heap) dest = std::string(50,'t').c_str();
				dest = std::move(source);
				EXPECT_EQ(dest.owned(),heap || c.target_heap || c.length >= 16) << c.name;
				check(dest);
			} else {
				String dest(std::move(source));
				check(dest);
			}
		}
	}
	String self("a text that lives on the heap");
	String &alias = self;
	self = std::move(alias);
	EXPECT_STREQ(self.get(),"a text that lives on the heap");
}

TEST(String, NullCStringsAreTolerated) {
	const char *none = nullptr;
	String a(none);
	EXPECT_EQ(a.size(),0);
	EXPECT_STREQ(a.get(),"");
	StringStack b(none);
	EXPECT_STREQ(b.get(),"");
	String c("text");
	c.append(none);
	c.append(none,3);
	c.append(1,none,3);
	c += none;
	EXPECT_STREQ(c.get(),"text");
	EXPECT_EQ(c.find(none),-1);
	EXPECT_EQ(c.rfind(none),-1);
	EXPECT_STREQ((c + none).get(),"text");
	EXPECT_STREQ((none + c).get(),"text");
	c = none;
	EXPECT_EQ(c.size(),0);
	b = "x";
	b = none;
	EXPECT_STREQ(b.get(),"");
}

TEST(String, NullIsAnEmptyString) {
	EXPECT_EQ(String::null.size(),0);
	EXPECT_STREQ(String::null.get(),"");
	EXPECT_TRUE(String::null == "");
}

/******************************************************************************\
*
* appending, inserting and removing
*
\******************************************************************************/

TEST(String, AppendAndInsert) {
	String s;
	s.append('a');
	s.append("bcd",2);
	s.append(String("xyz"),2);
	s += 'e';
	s += "f";
	s += String("g");
	EXPECT_STREQ(s.get(),"abcxyefg");
	s.append(0,'<');
	s.append(s.size(),'>');
	s.append(3,"12345",3);
	s.append(1,String("__"),-1);
	EXPECT_STREQ(s.get(),"<__ab123cxyefg>");
	// a String source is cut at its length
	s.append(String("!"),10);
	EXPECT_STREQ(s.get(),"<__ab123cxyefg>!");
}

TEST(String, AppendKeepsEmbeddedZeros) {
	String s;
	s.append("a\0b",3);
	EXPECT_EQ(s.size(),3);
	String t(s);
	EXPECT_EQ(t.size(),3);
	EXPECT_EQ(t[2],'b');
	// comparisons stop at the first zero byte
	EXPECT_TRUE(s == "a");
}

// Inserting a piece of the string's own text, in place and while growing.
TEST(String, InsertFromOwnText) {
	struct Case { const char *text; int pos; int offset; int len; const char *expected; };
	const Case cases[] = {
		{ "abcdef", 0, 2, 2, "cdabcdef" },	// source above pos moves with the tail
		{ "abcdef", 4, 0, 4, "abcdabcdef" },	// source below pos stays
		{ "abcdef", 2, 1, 3, "abbcdcdef" },	// source straddles pos
		{ "abcdef", 6, 0, 6, "abcdefabcdef" },	// whole text at the end
		{ "abcdefghij", 5, 3, 6, "abcdedefghifghij" },	// 16 bytes: grows a String
		{ "abcdefghijklmn", 0, 0, 14, "abcdefghijklmnabcdefghijklmn" },
	};
	for(const Case &c : cases) {
		String s(c.text);
		s.append(c.pos,s.get() + c.offset,c.len);
		EXPECT_STREQ(s.get(),c.expected) << "String " << c.text << " " << c.pos;
		StringStack t(c.text);
		t.append(c.pos,t.get() + c.offset,c.len);
		EXPECT_STREQ(t.get(),c.expected) << "StringStack " << c.text << " " << c.pos;
	}
	String s("abc");
	s.append(s);
	s += s;
	EXPECT_STREQ(s.get(),"abcabcabcabc");
}

TEST(String, MemcpyHandlesOverlapInBothDirections) {
	struct Case { int dest; int src; int size; const char *expected; };
	const Case cases[] = {
		{ 2, 0, 6, "0101234589" },	// destination above: copied backwards
		{ 0, 2, 6, "2345676789" },	// destination below: copied forwards
		{ 5, 0, 3, "0123401289" },	// no overlap
		{ 3, 3, 4, "0123456789" },
		{ 0, 5, 0, "0123456789" },
	};
	for(const Case &c : cases) {
		char buf[] = "0123456789";
		StringProbe::do_memcpy(buf + c.dest,buf + c.src,c.size);
		EXPECT_STREQ(buf,c.expected) << c.dest << " " << c.src << " " << c.size;
	}
}

TEST(String, Remove) {
	struct Case { const char *text; int pos; int len; const char *expected; };
	const Case cases[] = {
		{ "abcdef", 0, 2, "cdef" },
		{ "abcdef", 2, 2, "abef" },
		{ "abcdef", 4, 2, "abcd" },
		{ "abcdef", 0, 6, "" },
		{ "abcdef", 3, 0, "abcdef" },
	};
	for(const Case &c : cases) {
		String s(c.text);
		s.remove(c.pos,c.len);
		EXPECT_STREQ(s.get(),c.expected) << c.pos << " " << c.len;
		EXPECT_EQ(s.size(),(int)strlen(c.expected));
	}
	String s("ab");
	s.remove();
	EXPECT_STREQ(s.get(),"a");
	s.remove();
	s.remove();
	EXPECT_STREQ(s.get(),"");
	EXPECT_EQ(s.size(),0);
}

/******************************************************************************\
*
* search, case, comparison
*
\******************************************************************************/

TEST(String, FindAndRfind) {
	struct Case { const char *text; const char *key; int first; int last; };
	const Case cases[] = {
		{ "abcabc", "bc", 1, 4 },
		{ "abcabc", "abc", 0, 3 },
		{ "abcabc", "c", 2, 5 },
		{ "abc", "", 0, 2 },	// an empty key is found at either end
		{ "", "", -1, -1 },
		{ "", "a", -1, -1 },
		{ "abc", "x", -1, -1 },
		{ "abc", "abcd", -1, -1 },
	};
	for(const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(s.find(c.key),c.first) << c.text << " " << c.key;
		EXPECT_EQ(s.rfind(c.key),c.last) << c.text << " " << c.key;
		EXPECT_EQ(s.find(String(c.key)),c.first) << c.text << " " << c.key;
		EXPECT_EQ(s.rfind(String(c.key)),c.last) << c.text << " " << c.key;
		if(strlen(c.key) == 1) {
			EXPECT_EQ(s.find(c.key[0]),c.first);
			EXPECT_EQ(s.rfind(c.key[0]),c.last);
		}
	}
	EXPECT_EQ(String("abc").find('z'),-1);
	EXPECT_EQ(String("abc").rfind('z'),-1);
}

TEST(String, CaseChangesAsciiLettersOnly) {
	String s("AbZ az-09\xC3\x89\xE9");
	s.lower();
	EXPECT_STREQ(s.get(),"abz az-09\xC3\x89\xE9");
	s.upper();
	EXPECT_STREQ(s.get(),"ABZ AZ-09\xC3\x89\xE9");
	EXPECT_STREQ(String::lower("MiXeD@[").get(),"mixed@[");
	EXPECT_STREQ(String::upper("MiXeD`{").get(),"MIXED`{");
}

TEST(String, Comparisons) {
	struct Case { const char *a; const char *b; int eq, ne, lt, le, gt, ge; };
	const Case cases[] = {
		{ "abc", "abc", 1, 0, 0, 1, 0, 1 },
		{ "abc", "abd", 0, 1, 1, 1, 0, 0 },
		{ "b", "abc", 0, 1, 0, 0, 1, 1 },
		{ "", "a", 0, 1, 1, 1, 0, 0 },
		{ "", "", 1, 0, 0, 1, 0, 1 },
	};
	for(const Case &c : cases) {
		String a(c.a), b(c.b);
		const int expected[6] = { c.eq, c.ne, c.lt, c.le, c.gt, c.ge };
		const int ss[6] = { a == b, a != b, a < b, a <= b, a > b, a >= b };
		const int sc[6] = { a == c.b, a != c.b, a < c.b, a <= c.b, a > c.b, a >= c.b };
		const int cs[6] = { c.a == b, c.a != b, c.a < b, c.a <= b, c.a > b, c.a >= b };
		for(int i = 0; i < 6; i++) {
			EXPECT_EQ(ss[i],expected[i]) << c.a << " " << c.b << " op " << i;
			EXPECT_EQ(sc[i],expected[i]) << c.a << " " << c.b << " op " << i;
			EXPECT_EQ(cs[i],expected[i]) << c.a << " " << c.b << " op " << i;
		}
	}
}

TEST(String, ComparisonWithNullCStringIsAlwaysFalse) {
	const char *none = nullptr;
	for(const char *text : { "", "abc" }) {
		String s(text);
		const int results[12] = {
			s == none, s != none, s < none, s <= none, s > none, s >= none,
			none == s, none != s, none < s, none <= s, none > s, none >= s,
		};
		for(int i = 0; i < 12; i++) EXPECT_EQ(results[i],0) << text << " op " << i;
	}
}

TEST(String, Concatenation) {
	String a("left"), b("right");
	EXPECT_STREQ((a + b).get(),"leftright");
	EXPECT_STREQ((a + "-c").get(),"left-c");
	EXPECT_STREQ(("c-" + b).get(),"c-right");
	String longer = a + std::string(30,'z').c_str();
	EXPECT_EQ(longer.size(),34);
	EXPECT_STREQ(a.get(),"left");
}

TEST(StringStack, CopiesHaveTheirOwnBuffer) {
	StringStack a("stack text");
	StringStack b(a);
	EXPECT_NE(a.get(),b.get());
	EXPECT_STREQ(b.get(),"stack text");
	String c(a);
	EXPECT_NE(c.get(),a.get());
	StringStack d(c);
	EXPECT_STREQ(d.get(),"stack text");
	std::string big(3000,'w');
	StackProbe e(big.c_str());
	EXPECT_TRUE(e.owned());
	StringStack f(e);
	EXPECT_EQ(str(f),big);
	EXPECT_NE(f.get(),e.get());
	StackProbe g;
	g = e;
	EXPECT_EQ(str(g),big);
	EXPECT_EQ(g.bufferSize(),6001u);
	g = "small";
	EXPECT_STREQ(g.get(),"small");
	EXPECT_EQ(g.bufferSize(),6001u);
	g = String("from string");
	EXPECT_STREQ(g.get(),"from string");
}

TEST(StringStack, HelperResultsSurviveTheCopyOutOfTheFrame) {
	std::string big(1500,'.');
	String s = String::replace(big.c_str(),".","ab");
	EXPECT_EQ(s.size(),3000);
	EXPECT_EQ(str(s),[]{ std::string r; for(int i = 0; i < 1500; i++) r += "ab"; return r; }());
	StringStack t = String::format("%s|%d",big.c_str(),5);
	EXPECT_EQ(str(t),big + "|5");
}

/******************************************************************************\
*
* formatting
*
\******************************************************************************/

TEST(String, PrintfTable) {
	struct Case { const char *name; std::function<int(String&)> run; std::string expected; };
	int probe = 0;
	const std::vector<Case> cases = {
		{ "mixed", [](String &s) { return s.printf("%5.2f|%-4d|%s|%%",3.14159,7,"x"); }, " 3.14|7   |x|%" },
		{ "length modifier stops", [](String &s) { return s.printf("a%ld",5L); }, "a" },
		{ "no padding for strings", [](String &s) { return s.printf("%5s","x"); }, "x" },
		{ "no precision for strings", [](String &s) { return s.printf("[%.1s]","xyz"); }, "[xyz]" },
		{ "integers", [](String &s) { return s.printf("%d %i %u %x %X %o %c",-3,4,5u,255,255,8,'z'); }, "-3 4 5 ff FF 10 z" },
		{ "flags", [](String &s) { return s.printf("%08.3f|%#x|%-3d|%03d",3.5,255,1,7); }, "0003.500|0xff|1  |007" },
		{ "floats", [](String &s) { return s.printf("%g %e %E %G",0.5,1.0,1.0,1e20); }, "0.5 1.000000e+00 1.000000E+00 1E+20" },
		{ "int range", [](String &s) { return s.printf("%d %d %u",INT_MIN,INT_MAX,4294967295u); }, "-2147483648 2147483647 4294967295" },
		{ "doubles and ints interleave", [](String &s) { return s.printf("%f %d %s %d %g",1.5,2,"q",3,0.25); }, "1.500000 2 q 3 0.25" },
		{ "pointer", [](String &s) { return s.printf("%p",(void*)0x1234); }, "0x1234" },
		{ "pointer to int", [&probe](String &s) { return s.printf("%p",(void*)&probe); }, fmt("%p",(void*)&probe) },
		{ "null string", [](String &s) { return s.printf("<%s>",(const char*)nullptr); }, "<>" },
		{ "percent", [](String &s) { return s.printf("100%%"); }, "100%" },
		{ "plus stops", [](String &s) { return s.printf("a%+d",5); }, "a" },
		{ "blank stops", [](String &s) { return s.printf("x% d",5); }, "x" },
		{ "star stops", [](String &s) { return s.printf("x%*d",5,1); }, "x" },
		{ "h stops", [](String &s) { return s.printf("%hd",5); }, "" },
		{ "lone percent at end", [](String &s) { return s.printf("a%"); }, "a" },
		{ "flags at end", [](String &s) { return s.printf("a%-08"); }, "a" },
		{ "overlong conversion stops", [](String &s) { return s.printf((std::string("a%") + std::string(40,'0') + "5d").c_str(),1); }, "a" },
		{ "plain text", [](String &s) { return s.printf("no conversions"); }, "no conversions" },
		{ "empty", [](String &s) { return s.printf(""); }, "" },
	};
	for(const Case &c : cases) {
		String s("previous text is cleared");
		int ret = c.run(s);
		EXPECT_EQ(str(s),c.expected) << c.name;
		EXPECT_EQ(ret,s.size()) << c.name;
	}
}

TEST(String, PrintfCutsHugeConversionsAtTheScratchSize) {
	struct Case { const char *format; std::function<int(String&,const char*)> run; std::string expected; };
	const std::vector<Case> cases = {
		{ "[%5000d]", [](String &s,const char *f) { return s.printf(f,1); }, "[" + std::string(1023,' ') + "]" },
		{ "[%-5000d]", [](String &s,const char *f) { return s.printf(f,1); }, "[1" + std::string(1022,' ') + "]" },
		{ "[%.5000f]", [](String &s,const char *f) { return s.printf(f,1.0); }, "[1." + std::string(1021,'0') + "]" },
		{ "[%5000p]", [](String &s,const char *f) { return s.printf(f,(void*)nullptr); }, "[" + std::string(1023,' ') + "]" },
		{ "[%5000c]", [](String &s,const char *f) { return s.printf(f,'c'); }, "[" + std::string(1023,' ') + "]" },
		{ "[%1023d]", [](String &s,const char *f) { return s.printf(f,7); }, "[" + std::string(1022,' ') + "7]" },
	};
	for(const Case &c : cases) {
		String s;
		c.run(s,c.format);
		EXPECT_EQ(str(s),c.expected) << c.format;
	}
	// a width beyond the C library's range produces nothing for that conversion
	String s;
	s.printf("a%99999999999db",1);
	EXPECT_EQ(s[0],'a');
	EXPECT_EQ(s[s.size() - 1],'b');
	EXPECT_LE(s.size(),1025);
}

TEST(String, FormatAndVformat) {
	EXPECT_STREQ(String::format("%d-%s-%.1f",3,"x",0.25).get(),"3-x-0.2");
	EXPECT_STREQ(vformatHelper("<%s|%c>","in",'!').get(),"<in|!>");
	EXPECT_STREQ(String::format("%d%%",50).get(),"50%");
}

/******************************************************************************\
*
* parsing
*
\******************************************************************************/

TEST(String, ScanfTable) {
	struct Case { const char *text; std::function<std::string(String&)> run; std::string expected; };
	const std::vector<Case> cases = {
		{ "10, 2.5 name", [](String &s) { int a = -1; float b = -1; char c[64] = "?";
			int r = s.scanf("%d, %f %s",&a,&b,c); return fmt("%d|%d|%g|%s",r,a,b,c); }, "3|10|2.5|name" },
		{ "1,2", [](String &s) { int a = -1, b = -1;
			int r = s.scanf("%d,%d",&a,&b); return fmt("%d|%d|%d",r,a,b); }, "2|1|2" },
		{ "name:5", [](String &s) { char a[64] = "?"; int b = -1;
			int r = s.scanf("%s:%d",a,&b); return fmt("%d|%s|%d",r,a,b); }, "2|name|5" },
		{ "key = value", [](String &s) { char a[64] = "?";
			int r = s.scanf("key = %s",a); return fmt("%d|%s",r,a); }, "1|value" },
		{ "3 4 1.5 w z", [](String &s) { int a = -1, b = -1; float c = -1; char d[8] = "?"; char e = '?';
			int r = s.scanf("%D %I %F %S %C",&a,&b,&c,d,&e); return fmt("%d|%d|%d|%g|%s|%c",r,a,b,c,d,e); }, "5|3|4|1.5|w|z" },
		{ "ff 0x10 A", [](String &s) { int a = -1, b = -1, c = -1;
			int r = s.scanf("%x %X %x",&a,&b,&c); return fmt("%d|%d|%d|%d",r,a,b,c); }, "3|255|16|10" },
		{ "zz", [](String &s) { int a = -1;
			int r = s.scanf("%x",&a); return fmt("%d|%d",r,a); }, "0|-1" },
		{ "-0x1F 1.5e2 -.5E1", [](String &s) { int a = -1; float b = -1, c = -1;
			int r = s.scanf("%i %g %e",&a,&b,&c); return fmt("%d|%d|%g|%g",r,a,b,c); }, "3|-31|150|-5" },
		{ "a b", [](String &s) { char a = '?', b = '?';
			int r = s.scanf("%c %c",&a,&b); return fmt("%d|%c|%c",r,a,b); }, "2|a|b" },
		{ "ab", [](String &s) { char a = '?', b = '?';
			int r = s.scanf("%c%c",&a,&b); return fmt("%d|%c|%c",r,a,b); }, "2|a|b" },
		{ "  \t\n 42  ", [](String &s) { int a = -1;
			int r = s.scanf("  %d  ",&a); return fmt("%d|%d",r,a); }, "1|42" },
		{ "", [](String &s) { int a = -1;
			int r = s.scanf("%d",&a); return fmt("%d|%d",r,a); }, "0|-1" },
		{ "   ", [](String &s) { int a = -1;
			int r = s.scanf("%d",&a); return fmt("%d|%d",r,a); }, "0|-1" },
		{ "5", [](String &s) { int a = -1, b = -1;
			int r = s.scanf("%d %d",&a,&b); return fmt("%d|%d|%d",r,a,b); }, "1|5|-1" },
		{ "abc 1", [](String &s) { int a = -1;
			int r = s.scanf("x%d",&a); return fmt("%d|%d",r,a); }, "0|-1" },
		{ "1-2", [](String &s) { int a = -1, b = -1;
			int r = s.scanf("%d+%d",&a,&b); return fmt("%d|%d|%d",r,a,b); }, "1|1|-1" },
		{ "7 8", [](String &s) { int a = -1, b = -1;
			int r = s.scanf("%d %q",&a,&b); return fmt("%d|%d|%d",r,a,b); }, "1|7|-1" },
		{ "7 8", [](String &s) { int a = -1;
			int r = s.scanf("%d %",&a); return fmt("%d|%d",r,a); }, "1|7" },
		{ "abc", [](String &s) { int a = -1;
			int r = s.scanf("%d",&a); return fmt("%d|%d",r,a); }, "1|0" },
	};
	for(const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(c.run(s),c.expected) << "'" << c.text << "'";
	}
}

// A width bounds a string conversion; without one a token stops at 1023 bytes.
TEST(String, ScanfNeverWritesPastTheToken) {
	{
		String s("abcdefgh 5");
		char buf[8];
		memset(buf,'#',sizeof(buf));
		int n = -1;
		EXPECT_EQ(s.scanf("%3s%d",buf,&n),2);
		EXPECT_STREQ(buf,"abc");
		EXPECT_EQ(buf[4],'#');
		EXPECT_EQ(n,0);	// the rest of the token "defgh" is read as the number
	}
	{
		String s("abcdefgh 5");
		char buf[8] = "?";
		int n = -1;
		EXPECT_EQ(s.scanf("%7s %d",buf,&n),2);
		EXPECT_STREQ(buf,"abcdefg");
		EXPECT_EQ(n,0);
	}
	{
		std::string text(2000,'a');
		String s(text.c_str());
		std::vector<char> buf(1100,'#');
		EXPECT_EQ(s.scanf("%s",buf.data()),1);
		EXPECT_EQ(strlen(buf.data()),1023u);
		EXPECT_EQ(buf[1024],'#');
	}
	{
		std::string text(1500,'0');
		text += "7";
		String s(text.c_str());
		int a = -1, b = -1;
		EXPECT_EQ(s.scanf("%d%d",&a,&b),2);
		EXPECT_EQ(a,0);
		EXPECT_EQ(b,7);
	}
}

TEST(String, Atoi) {
	struct Case { const char *text; int value; };
	const Case cases[] = {
		{ "  -0x1F", -31 },
		{ "12ab", 12 },
		{ "abc", 0 },
		{ "\t+42", 42 },
		{ "0X1a", 26 },
		{ "0xfFz", 255 },
		{ "0x", 0 },
		{ "-", 0 },
		{ "", 0 },
		{ "--5", 0 },
		{ "\n5", 0 },	// only blanks and tabs are skipped
		{ "007", 7 },
		{ "2147483647", 2147483647 },
		{ "-2147483648", INT_MIN },
		{ "4294967296", 0 },	// wraps without a check
		{ "4294967295", -1 },
	};
	for(const Case &c : cases) EXPECT_EQ(String::atoi(c.text),c.value) << "'" << c.text << "'";
	EXPECT_EQ(String::atoi(nullptr),0);
}

TEST(String, Atof) {
	struct Case { const char *text; float value; };
	const Case cases[] = {
		{ "1.5e2", 150.0f },
		{ "2e", 2.0f },
		{ "2e+", 2.0f },
		{ "-0.25", -0.25f },
		{ " \t3.5x", 3.5f },
		{ ".5", 0.5f },
		{ "+1.", 1.0f },
		{ "1e-3", 0.001f },
		{ "1E+2", 100.0f },
		{ "abc", 0.0f },
		{ "", 0.0f },
		{ "0e99999", 0.0f },
		{ "123456789", 123456789.0f },
		{ "0.1", 0.1f },
		{ "3.14159265358979", 3.14159265f },
	};
	for(const Case &c : cases) EXPECT_FLOAT_EQ(String::atof(c.text),c.value) << "'" << c.text << "'";
	EXPECT_TRUE(std::isinf(String::atof("1e99999")));
	EXPECT_TRUE(std::isinf(String::atof("-1e50")));
	EXPECT_EQ(String::atof("1e-99999"),0.0f);
	EXPECT_EQ(String::atof(nullptr),0.0f);
}

/* Whole numbers read exactly, across the 18 digits summed in an integer and
 * the ones after them, with their fractions and exponents: each is the
 * nearest float, bit for bit, and a negative zero keeps its sign.
 */
TEST(String, AtofWholeNumbersAreExact) {
	const char *texts[] = {
		"0", "7", "-1", "+48", "16777217", "123456789012345678", "999999999999999999", "1234567890123456789",
		"-9223372036854775807", "100000000000000000000", "18446744073709551615", "123456789012345678.5",
		"123456789012345678e2", "000000000000000000000000042", "42.000",
	};
	for(const char *t : texts) {
		float want = (float)strtold(t,nullptr);
		float got = String::atof(t);
		EXPECT_EQ(memcmp(&got,&want,sizeof(float)),0) << "'" << t << "' " << got << " " << want;
	}
	float zero = String::atof("-0");
	EXPECT_TRUE(std::signbit(zero));
	EXPECT_EQ(zero,0.0f);
}

/* The words the formatter writes for the values without a finite form read
 * back as those values; a word that only begins with one is no number.
 */
TEST(String, AtofNonFinite) {
	struct Case { const char *text; float value; };	// NAN: a NaN of the sign given
	const Case cases[] = {
		{ "inf", INFINITY },
		{ "-inf", -INFINITY },
		{ "+inf", INFINITY },
		{ " \tinf", INFINITY },
		{ "INF", INFINITY },
		{ "-INF", -INFINITY },
		{ "inf,", INFINITY },
		{ "inf 5", INFINITY },
		{ "nan", NAN },
		{ "-nan", -NAN },
		{ "NAN", NAN },
		{ "-NAN", -NAN },
		{ "Inf", 0.0f },	// neither spelling the formatter writes
		{ "nAn", 0.0f },
		{ "info", 0.0f },
		{ "infinity", 0.0f },
		{ "inf5", 0.0f },
		{ "in", 0.0f },
		{ "nano", 0.0f },
		{ "--inf", 0.0f },
		{ "- inf", 0.0f },
		{ "\ninf", 0.0f },	// only blanks and tabs are skipped
	};
	for(const Case &c : cases) {
		float value = String::atof(c.text);
		if(std::isnan(c.value)) {
			EXPECT_TRUE(std::isnan(value)) << "'" << c.text << "' gives " << value;
			EXPECT_EQ(std::signbit(value),std::signbit(c.value)) << "'" << c.text << "'";
		} else {
			EXPECT_EQ(value,c.value) << "'" << c.text << "'";
		}
	}
	// a text that ends inside a word is read no further than its end
	for(const char *word : { "-inf","nan","INF","NaN" }) {
		for(size_t n = 0; n < strlen(word); n++) {
			std::unique_ptr<char[]> text(new char[n + 1]);
			memcpy(text.get(),word,n);
			text[n] = '\0';
			EXPECT_EQ(String::atof(text.get()),0.0f) << word << " cut at " << n;
		}
	}
	// a run of digits past any range keeps its value under a negative exponent
	std::string ones = "1" + std::string(5000,'0');
	EXPECT_EQ(String::atof((ones + "e-5000").c_str()),1.0f);
	EXPECT_EQ(String::atof((ones + ".5e-4999").c_str()),10.0f);
	EXPECT_TRUE(std::isinf(String::atof(ones.c_str())));
	EXPECT_TRUE(std::isinf(String::atof(("-" + ones + "e-4000").c_str())));
	
	float a = 0.0f,b = 0.0f;
	StringStack text("inf -inf");
	EXPECT_EQ(text.scanf("%f %g",&a,&b),2);
	EXPECT_EQ(a,INFINITY);
	EXPECT_EQ(b,-INFINITY);
}

/* Whatever the formatter writes for a float, "%g", reads back as the float
 * of those six digits: the same text again, and an infinity or a NaN as such.
 */
TEST(String, FloatTextsReadBack) {
	const float values[] = {
		INFINITY, -INFINITY, NAN, -NAN, 3.40282347e38f, -3.40282347e38f, 1.17549435e-38f, 1.4e-45f,
		0.0f, -0.0f, 0.1f, 1e-7f, 1e6f, 123456789.0f, -2.5f,
		String::atof("1e39"), String::atof("-1e39"), String::atof(("9" + std::string(60,'9')).c_str()),
	};
	for(float value : values) {
		StringStack text = String::format("%g",(double)value);
		float back = String::atof(text.get());
		if(std::isnan(value)) {
			EXPECT_TRUE(std::isnan(back)) << text.get();
			EXPECT_EQ(std::signbit(back),std::signbit(value)) << text.get();
			continue;
		}
		EXPECT_EQ(str(String::format("%g",(double)back)),str(text)) << value;
		EXPECT_EQ(std::signbit(back),std::signbit(value)) << text.get();
		if(std::isinf(value)) EXPECT_EQ(back,value) << text.get();
		else EXPECT_TRUE(std::isfinite(back)) << text.get();
	}
}

/* A host program that takes the user's locale, with a comma as its decimal
 * point: the engine's numbers keep the point both ways, and the host's own
 * C library calls keep the host's comma.
 */
TEST(String, NumbersKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	struct Case { const char *format; double value; const char *expected; };
	const Case cases[] = {
		{ "%g", 0.1, "0.1" },
		{ "%g", 1.25, "1.25" },
		{ "%g", 1e-7, "1e-07" },
		{ "%g", -2.5e6, "-2.5e+06" },
		{ "%f", 1.5, "1.500000" },
		{ "%.3f", -0.125, "-0.125" },
		{ "%08.3f", 3.5, "0003.500" },
		{ "%e", 1.0, "1.000000e+00" },
		{ "%E", 0.5, "5.000000E-01" },
		{ "%G", 1e20, "1E+20" },
		{ "%#g", 2.0, "2.00000" },
		{ "%.0f", 2.0, "2" },
	};
	for(const Case &c : cases) {
		EXPECT_STREQ(String::format(c.format,c.value).get(),c.expected) << c.format << " in " << locale.name();
		String s;
		s.printf(("[" + std::string(c.format) + " %d]").c_str(),c.value,7);
		EXPECT_EQ(str(s),"[" + std::string(c.expected) + " 7]") << c.format;
	}
	EXPECT_FLOAT_EQ(String::atof("1.25"),1.25f);
	EXPECT_FLOAT_EQ(String::atof("1,25"),1.0f);
	float a = 0.0f, b = 0.0f;
	EXPECT_EQ(String("0.5 -1.25e2").scanf("%f %f",&a,&b),2);
	EXPECT_FLOAT_EQ(a,0.5f);
	EXPECT_FLOAT_EQ(b,-125.0f);
	// the host's own formatting is left as the host set it
	EXPECT_EQ(fmt("%g",1.5),"1,5");
}

/******************************************************************************\
*
* paths and escapes
*
\******************************************************************************/

struct HelperCase {
	const char *name;
	std::function<StringStack()> run;
	std::string expected;
};

void runHelperCases(const std::vector<HelperCase> &cases) {
	for(const HelperCase &c : cases) {
		StringStack ret = c.run();
		EXPECT_EQ(str(ret),c.expected) << c.name;
	}
}

TEST(String, Pathname) {
	struct Case { const char *path; const char *expected; };
	const Case cases[] = {
		{ "data/./maps//level/../town/file.txt", "data/maps/town/" },
		{ "/usr/lib/x", "/usr/lib/" },
		{ "file", "" },
		{ "../a/b", "../a/" },
		{ "", "" },
		{ "/", "/" },
		{ "//a//b//", "/a/b/" },
		{ "./a/./b/c", "a/b/" },
		{ "/../a/", "/a/" },	// nothing goes above the root
		{ "/a/b/../../c", "/" },
		{ "a/b/../c/", "a/c/" },
		{ "a/../b/", "a/../b/" },	// a single component is not removed
		{ "../../x/y", "../../x/" },
		{ "../../../x/y", "../../../x/" },	// ".." never cancels ".."
		{ "a/b/../../../x/", "a/../../x/" },
		{ "dir\\sub\\file", "" },	// backslashes are not separators
	};
	for(const Case &c : cases) EXPECT_STREQ(String::pathname(c.path).get(),c.expected) << c.path;
}

TEST(String, Relname) {
	struct Case { const char *base; const char *path; const char *expected; };
	const Case cases[] = {
		{ "data/a/b/", "data/c/d.txt", "../../c/d.txt" },
		{ "data/", "data/x.txt", "x.txt" },
		{ "other/", "data/x", "data/x" },
		{ "a/b/", "a/b/", "" },
		{ "a/b/", "a/b/c/d", "c/d" },
		{ "/x/y/", "/x/z", "../z" },
		{ "data/", "data", "data" },
		{ "data/abc/", "data/abd/f", "../abd/f" },
		{ "a/bc/x", "a/b/y", "../b/y" },	// the cut is the same in both
		{ "", "data/x", "data/x" },
		{ "data/", "", "" },
	};
	for(const Case &c : cases) EXPECT_STREQ(String::relname(c.base,c.path).get(),c.expected) << c.base << " " << c.path;
	EXPECT_STREQ(String::relname(nullptr,"p").get(),"p");
	EXPECT_STREQ(String::relname("b/",nullptr).get(),"");
}

TEST(String, Extension) {
	struct Case { const char *name; const char *ext; const char *expected; };
	const Case cases[] = {
		{ "mesh/Box.MESH", ".mesh", "mesh/Box.MESH" },
		{ "a.b/c", ".txt", "a.b/c.txt" },
		{ "c.png", ".dds", "c.dds" },
		{ "noext", ".txt", "noext.txt" },
		{ "file.tx", ".txt", "file.txt" },
		{ "file.txta", ".txt", "file.txt" },
		{ "a\\b.c\\d", ".x", "a\\b.c\\d.x" },
		{ "dir/.hidden", ".cfg", "dir/.cfg" },
		{ "", ".x", ".x" },
	};
	for(const Case &c : cases) EXPECT_STREQ(String::extension(c.name,c.ext).get(),c.expected) << c.name << " " << c.ext;
}

TEST(String, DirnameBasenameAbsname) {
	struct Case { const char *path; const char *dir; const char *base; };
	const Case cases[] = {
		{ "a/b/c.txt", "a/b/", "c.txt" },
		{ "a\\b\\c", "a\\b\\", "c" },
		{ "a\\b/c", "a\\b/", "c" },
		{ "a/b\\c", "a/", "b\\c" },	// '/' wins over '\'
		{ "file", "", "file" },
		{ "/", "/", "" },
		{ "", "", "" },
	};
	for(const Case &c : cases) {
		EXPECT_STREQ(String::dirname(c.path).get(),c.dir) << c.path;
		EXPECT_STREQ(String::basename(c.path).get(),c.base) << c.path;
	}
	EXPECT_STREQ(String::absname("data/","x/y.txt").get(),"data/x/y.txt");
	EXPECT_STREQ(String::absname("data","x").get(),"datax");
}

TEST(String, Substr) {
	struct Case { const char *text; int pos; int len; const char *expected; };
	const Case cases[] = {
		{ "abc", -1, 5, " abc " },
		{ "abcdef", 2, 3, "cde" },
		{ "abc", 1, -1, "bc" },
		{ "abc", 5, 2, "  " },
		{ "abc", 4, -1, "" },
		{ "abc", 0, 0, "" },
		{ "abc", -3, 2, "  " },
		{ "", 0, 2, "  " },
	};
	for(const Case &c : cases) EXPECT_STREQ(String::substr(c.text,c.pos,c.len).get(),c.expected) << c.text << " " << c.pos << " " << c.len;
	StringStack big = String::substr("xy",0,2000);
	EXPECT_EQ(str(big),"xy" + std::string(1998,' '));
}

TEST(String, Replace) {
	runHelperCases({
		{ "several", [] { return String::replace("a.b.c",".","::"); }, "a::b::c" },
		{ "scan continues after", [] { return String::replace("aaa","aa","b"); }, "ba" },
		{ "empty from", [] { return String::replace("abc","","x"); }, "abc" },
		{ "null from", [] { return String::replace("abc",nullptr,"x"); }, "abc" },
		{ "null to removes", [] { return String::replace("abc","b",nullptr); }, "ac" },
		{ "not found", [] { return String::replace("abc","z","x"); }, "abc" },
		{ "whole", [] { return String::replace("abc","abc",""); }, "" },
		{ "empty text", [] { return String::replace("","a","b"); }, "" },
	});
}

TEST(String, AddslashesAndStripslashes) {
	struct Case { const char *plain; const char *escaped; };
	const Case cases[] = {
		{ "tab\there", "tab\\there" },
		{ "a\nb\rc", "a\\nb\\rc" },
		{ "say \"hi\"", "say \\\"hi\\\"" },
		{ "back\\slash", "back\\\\slash" },
		{ "plain 'text'", "plain 'text'" },
		{ "", "" },
	};
	for(const Case &c : cases) {
		EXPECT_STREQ(String::addslashes(c.plain).get(),c.escaped) << c.plain;
		EXPECT_STREQ(String::stripslashes(c.escaped).get(),c.plain) << c.escaped;
	}
	struct Strip { const char *text; std::string expected; };
	const Strip strips[] = {
		{ "\\012", "\n" },	// octal
		{ "a\\0101", std::string("a\x08") + "1" },
		{ "\\1", "\\1" },	// unknown escapes stay
		{ "\\q\\\\", "\\q\\" },
		{ "\\08", "\\08" },	// 8 is no octal digit
		{ "\\0", "\\0" },
		{ "\\\\", "\\" },
		{ "end\\", "end\\" },
	};
	for(const Strip &c : strips) EXPECT_EQ(str(String::stripslashes(c.text)),c.expected) << c.text;
}

/******************************************************************************\
*
* utf8
*
\******************************************************************************/

TEST(String, Utf8DecodeOne) {
	struct Case { const char *text; unsigned int code; int size; };
	const Case cases[] = {
		{ "\xE0\xA4\xB9", 0x939, 3 },
		{ "\xC3\xA9", 0xE9, 2 },
		{ "A", 'A', 1 },
		{ "\x80", 0x80, 1 },	// a stray continuation byte stands alone
		{ "\xBF", 0xBF, 1 },
		{ "\xEF\xBF\xBF", 0xFFFF, 3 },
		{ "\xE0\xA4", 0x900, 2 },	// cut short by the terminator
		{ "\xE1", 0x1000, 1 },
		{ "\xC3", 0xC0, 1 },
		{ "", 0, 0 },
	};
	for(const Case &c : cases) {
		wchar_t code = -1;
		EXPECT_EQ(String::utf8ToUnicode(c.text,code),c.size) << c.code;
		EXPECT_EQ((unsigned int)code,c.code);
	}
}

TEST(String, Utf8DecodeMany) {
	struct Case { const char *text; int size; std::vector<unsigned int> expected; };
	const std::vector<Case> cases = {
		{ "h\xC3\xA9llo", 10, { 'h', 0xE9, 'l', 'l', 'o' } },
		{ "h\xC3\xA9llo", 3, { 'h', 0xE9 } },
		{ "h\xC3\xA9llo", 1, {} },
		{ "", 4, {} },
		{ "a\xE0\xA4", 4, { 'a', 0x900 } },
		// an overlong zero is dropped: it would end the wide text before the count
		{ "a\xC0\x80" "b\xE0\x80\x80", 4, { 'a', 'b' } },
		{ "\xC0\x80\xC0\x80x", 2, { 'x' } },
	};
	for(const Case &c : cases) {
		std::vector<wchar_t> dest(c.size + 1,(wchar_t)0x5a5a);
		int n = String::utf8ToUnicode(c.text,dest.data(),c.size);
		ASSERT_EQ(n,(int)c.expected.size()) << c.text << " " << c.size;
		for(int i = 0; i < n; i++) EXPECT_EQ((unsigned int)dest[i],c.expected[i]);
		EXPECT_EQ(dest[n],0);
		EXPECT_EQ(dest[c.size],(wchar_t)0x5a5a);	// nothing written past the capacity
	}
}

TEST(String, Utf8StrlenAndSubstr) {
	struct Len { const char *text; int length; };
	const Len lens[] = {
		{ "h\xC3\xA9llo", 5 },
		{ "\xE0\xA4\xB9\xC3\xA9", 2 },
		{ "\xE0\xA4", 1 },
		{ "a\xE0", 2 },
		{ "\x80\x80", 2 },
		{ "", 0 },
	};
	for(const Len &c : lens) EXPECT_EQ(String::utf8strlen(c.text),c.length) << c.text;

	struct Sub { const char *text; int pos; int len; const char *expected; };
	const Sub subs[] = {
		{ "h\xC3\xA9llo", 1, 2, "\xC3\xA9l" },
		{ "h\xC3\xA9llo", -1, 3, " h\xC3\xA9" },
		{ "h\xC3\xA9llo", 4, -1, "o" },
		{ "h\xC3\xA9llo", 3, 4, "lo  " },
		{ "h\xC3\xA9llo", 9, 1, " " },
		{ "\xE0\xA4\xB9x", 0, -1, "\xE0\xA4\xB9x" },
		{ "a\xE0\xA4", 1, 2, "\xE0\xA4 " },
	};
	for(const Sub &c : subs) EXPECT_STREQ(String::utf8substr(c.text,c.pos,c.len).get(),c.expected) << c.text << " " << c.pos;
}

TEST(String, UnicodeToUtf8) {
	struct Case { std::vector<wchar_t> text; const char *expected; };
	const std::vector<Case> cases = {
		{ { 0x939, 0 }, "\xE0\xA4\xB9" },
		{ { 'a', 0xE9, 0x1F600, 'b', 0 }, "a\xC3\xA9" "b" },	// beyond 0xFFFF is skipped
		{ { 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0 }, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF" },
		{ { 0 }, "" },
	};
	for(const Case &c : cases) {
		StringStack s = String::unicodeToUtf8(c.text.data());
		EXPECT_STREQ(s.get(),c.expected);
		// what was encoded decodes back
		std::vector<wchar_t> back(16);
		int n = String::utf8ToUnicode(s.get(),back.data(),16);
		std::vector<wchar_t> kept;
		for(wchar_t w : c.text) if(w != 0 && w <= 0xFFFF) kept.push_back(w);
		EXPECT_EQ(std::vector<wchar_t>(back.begin(),back.begin() + n),kept);
	}
}

/******************************************************************************\
*
* match
*
\******************************************************************************/

TEST(String, Match) {
	struct Case { const char *pattern; const char *name; int result; };
	const Case cases[] = {
		{ "*.mesh|*.smesh", "box.smesh", 1 },
		{ "*.mesh|*.smesh", "box.mesh", 1 },
		{ "*.mesh|*.smesh", "box", 0 },
		{ "*.mesh|*.smesh", "boxes", 0 },
		{ "*.mesh", "mesh", 0 },
		{ "box|cube", "boxes", 0 },
		{ "box|cube", "cube", 1 },
		{ "ab*", "abc", 1 },
		{ "ab*", "ab", 1 },
		{ "a?c", "abc", 1 },
		{ "a?c", "ac", 0 },
		{ "ab?", "ab", 1 },
		{ "", "", 1 },
		{ "", "a", 0 },
		{ "a", "", 0 },
		{ "*", "", 1 },
		{ "a*b*c", "axbyc", 1 },
		{ "box*|x", "boxes", 1 },
		{ "x*|abc", "abc", 1 },	// '*' of a failed alternative is an ordinary byte
		{ "x*", "abc", 0 },
		{ "Box", "box", 0 },	// case-sensitive
		{ "abc|", "", 1 },	// the empty last alternative matches an empty name
		{ "abc|", "x", 0 },
		{ "abc|", "abc", 1 },
	};
	for(const Case &c : cases) EXPECT_EQ(String::match(c.pattern,c.name),c.result) << "'" << c.pattern << "' '" << c.name << "'";
}

} // namespace
