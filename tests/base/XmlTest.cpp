// Xml: the document, the text reader and writer, and the binary form.

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/Config.h"
#include "base/Log.h"
#include "base/LogSink.h"
#include "base/Memory.h"
#include "base/Xml.h"
#include "base/XmlScan.h"
#include "common/CommaLocale.h"

namespace {

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

// a log sink catches every log line while it exists; the same lines on the
// standard error are the test's, not noise
struct LogLines : public LogSink {
	LogLines() {
		fflush(stderr);
		testing::internal::CaptureStderr();
		Log::addSink(this);
	}
	~LogLines() override {
		Log::removeSink(this);
		fflush(stderr);
		testing::internal::GetCapturedStderr();
	}
	
	void message(const char *text) override { entries.push_back({ 'm', text }); }
	void warning(const char *text) override { entries.push_back({ 'w', text }); }
	void error(const char *text) override { entries.push_back({ 'e', text }); }
	
	int count(const std::string &text) const {
		int ret = 0;
		for(const Entry &e : entries) {
			if(e.text.find(text) != std::string::npos) ret++;
		}
		return ret;
	}
	int level(char level) const {
		int ret = 0;
		for(const Entry &e : entries) {
			if(e.level == level) ret++;
		}
		return ret;
	}
	int errors() const { return level('e'); }
	int warnings() const { return level('w'); }
	int lines() const { return (int)entries.size(); }
	std::string all() const {
		std::string ret;
		for(const Entry &e : entries) ret += e.text;
		return ret;
	}
	void clear() { entries.clear(); }
	
	struct Entry {
		char level;
		std::string text;
	};
	std::vector<Entry> entries;
};

struct XmlTempDir {
	XmlTempDir() {
		char pattern[] = "/tmp/velmora-xml-XXXXXX";
		const char *dir = mkdtemp(pattern);
		EXPECT_NE(dir, nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~XmlTempDir() {
		std::string cmd = "rm -rf '" + path + "'";
		if(path.compare(0, 17, "/tmp/velmora-xml-") == 0 && system(cmd.c_str()) != 0) { }
	}
	std::string file(const char *name) const { return path + name; }
	std::string path;
};

void writeFile(const std::string &path, const std::string &data) {
	std::ofstream out(path, std::ios::binary);
	out.write(data.data(), (std::streamsize)data.size());
}

std::string xmlReadFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// compact text plus the shape, so that text children and data differ
std::string shape(const Xml *xml) {
	std::string ret = "[" + std::string(xml->getName().get()) + ":" + std::to_string(xml->getNumArgs());
	for(int i = 0; i < xml->getNumChilds(); i++) ret += shape(xml->getChild(i));
	return ret + "]";
}

std::string dump(const Xml &xml) {
	return std::string(xml.getSubTree().get()) + "\n" + shape(&xml);
}

std::string parsed(const char *text, Xml &xml) {
	xml.clear();
	xml.parse(text);
	return xml.getSubTree().get();
}

// a document read by either reader: the text itself, or its binary form
// written from a parse and loaded back
void xmlRead(Xml *xml, const char *text, int binary) {
	if(binary == 0) {
		xml->parse(text);
		return;
	}
	char pattern[] = "/tmp/velmora-xml-read-XXXXXX";
	int fd = mkstemp(pattern);
	ASSERT_NE(fd, -1);
	close(fd);
	Xml source;
	source.parse(text);
	ASSERT_EQ(source.save(pattern, 1), 1);
	EXPECT_EQ(xml->load(pattern), 1);
	unlink(pattern);
}

/******************************************************************************\
*
* Document
*
\******************************************************************************/

TEST(Xml, DataJoinsTextChildrenAndIsCached) {
	LogLines log;
	Xml xml;
	xml.parse("<a>x<![CDATA[y]]>z</a>");
	ASSERT_EQ(xml.getNumChilds(), 3);
	const String &data = xml.getData();
	EXPECT_STREQ(data.get(), "xyz");
	// the cache is the element's own data: the same text comes back again
	EXPECT_EQ(&xml.getData(), &data);
	EXPECT_STREQ(xml.getData().get(), "xyz");
	xml.printUnusedData("f");
	EXPECT_EQ(log.warnings(), 0) << log.all();
	
	// setData on the text child drops the cache
	EXPECT_EQ(xml.getChild(0)->setData("5"), 1);
	EXPECT_STREQ(xml.getData().get(), "5yz");
}

TEST(Xml, SetDataFollowsTheTextChildOrRefuses) {
	LogLines log;
	Xml xml;
	xml.parse("<a>old</a>");
	ASSERT_EQ(xml.getNumChilds(), 1);
	EXPECT_STREQ(xml.getData().get(), "old");
	EXPECT_EQ(xml.setData("5"), 1);
	EXPECT_EQ(xml.getNumChilds(), 1);
	EXPECT_STREQ(xml.getChild(0)->getData().get(), "5");
	EXPECT_STREQ(xml.getData().get(), "5");
	EXPECT_EQ(xml.getIntData(), 5);
	
	Xml named;
	named.parse("<a><b/><c/></a>");
	EXPECT_EQ(named.setData("x"), 0);
	EXPECT_EQ(log.count("Xml::setData(): can't set data to the node with 2 childs\n"), 1) << log.all();
	EXPECT_EQ(named.setRawData("x"), 0);
	EXPECT_EQ(log.count("Xml::setRawData(): can't set data to the node with 2 childs\n"), 1);
	EXPECT_STREQ(named.getSubTree().get(), "<a><b/><c/></a>");
	
	Xml raw("a");
	EXPECT_EQ(raw.setRawData("keep"), 1);
	EXPECT_EQ(raw.setRawData("x]]>y"), 0);
	EXPECT_EQ(log.count("Xml::setRawData(): raw data can't contain \"]]>\"\n"), 1);
	EXPECT_STREQ(raw.getData().get(), "keep");
	EXPECT_STREQ(raw.getSubTree().get(), "<a><![CDATA[keep]]></a>");
}

TEST(Xml, BoolValues) {
	struct Case { const char *value; int result; int error; };
	const Case cases[] = {
		{ "1", 1, 0 }, { "true", 1, 0 }, { "TRUE", 1, 0 },
		{ "0", 0, 0 }, { "false", 0, 0 }, { "FALSE", 0, 0 },
		{ "yes", 0, 1 }, { "False", 0, 1 }, { "", 0, 1 },
	};
	for(const Case &c : cases) {
		LogLines log;
		Xml xml("n");
		xml.setArg("v", c.value);
		xml.setData(c.value);
		EXPECT_EQ(xml.getBoolArg("v"), c.result) << c.value;
		EXPECT_EQ(xml.getBoolData(), c.result) << c.value;
		std::string arg_error = std::string("Xml::getBoolArg(): unknown bool value \"") + c.value + "\" in \"n\" node\n";
		std::string data_error = std::string("Xml::getBoolData(): unknown bool value \"") + c.value + "\" in \"n\" node\n";
		EXPECT_EQ(log.count(arg_error), c.error) << c.value;
		EXPECT_EQ(log.count(data_error), c.error) << c.value;
	}
	LogLines log;
	Xml xml("n");
	EXPECT_EQ(xml.getBoolArg("missing"), 0);
	EXPECT_EQ(log.count("Xml::getArg(): can't find \"missing\" argument\n"), 1);
	EXPECT_EQ(log.count("Xml::getBoolArg(): unknown bool value \"\" in \"n\" node\n"), 1);
}

TEST(Xml, ArgumentsKeepOrderAndMarks) {
	LogLines log;
	Xml xml("n", "a=\"1\" b=\"2\"");
	EXPECT_EQ(xml.getNumArgs(), 2);
	EXPECT_EQ(xml.setArg("a", "3"), 1);
	EXPECT_EQ(xml.setIntArg("c", -4), 1);
	EXPECT_EQ(xml.setFloatArg("d", 0.1f), 1);
	EXPECT_EQ(xml.setBoolArg("e", 9), 1);
	ASSERT_EQ(xml.getNumArgs(), 5);
	EXPECT_STREQ(xml.getArgName(0).get(), "a");
	EXPECT_STREQ(xml.getArg("a").get(), "3");
	EXPECT_EQ(xml.getIntArg("c"), -4);
	EXPECT_STREQ(xml.getArg("d").get(), "0.1");
	EXPECT_FLOAT_EQ(xml.getFloatArg("d"), 0.1f);
	EXPECT_STREQ(xml.getArg("e").get(), "1");
	EXPECT_EQ(xml.isArg("b"), 1);
	EXPECT_EQ(xml.isArg("B"), 0);
	EXPECT_EQ(log.lines(), 0);
	// only b is unread
	xml.printUnusedData("f.xml");
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused argument \"b=2\" in \"n\" node in \"f.xml\" file\n"), 1) << log.all();
	EXPECT_EQ(log.warnings(), 1);
	
	// an index out of range is refused, not read
	EXPECT_STREQ(xml.getArgName(5).get(), "");
	EXPECT_STREQ(xml.getArgValue(-1).get(), "");
	EXPECT_EQ(xml.getChild(0), nullptr);
	EXPECT_EQ(log.errors(), 3);
}

TEST(Xml, ArrayTexts) {
	LogLines log;
	Xml xml("n");
	int values[3] = { 9, 9, 9 };
	
	xml.setData("1, 2 ,3");
	EXPECT_EQ(xml.getIntArrayData(values, 3), 1);
	EXPECT_EQ(values[0], 1); EXPECT_EQ(values[1], 2); EXPECT_EQ(values[2], 3);
	EXPECT_EQ(log.lines(), 0);
	
	values[2] = 9;
	xml.setData("1 2");
	EXPECT_EQ(xml.getIntArrayData(values, 3), 0);
	EXPECT_EQ(log.count("Xml::getIntArrayData(): can't read 2 array element\n"), 1) << log.all();
	EXPECT_EQ(values[2], 9);
	
	xml.setData("5 6 7 8");
	EXPECT_EQ(xml.getIntArrayData(values, 3), 0);
	EXPECT_EQ(log.count("Xml::getIntArrayData(): too many array elements\n"), 1);
	EXPECT_EQ(values[0], 5); EXPECT_EQ(values[2], 7);
	
	float floats[2];
	xml.setArg("f", "0.5\t\n2");
	EXPECT_EQ(xml.getFloatArrayArg("f", floats, 2), 1);
	EXPECT_FLOAT_EQ(floats[1], 2.0f);
	EXPECT_EQ(xml.getFloatArrayArg("f", floats, 1), 0);
	EXPECT_EQ(log.count("Xml::getFloatArrayArg(): too many array elements\n"), 1);
	EXPECT_EQ(xml.getIntArrayArg("f", values, 3), 0);
	EXPECT_EQ(log.count("Xml::getIntArrayArg(): can't read 2 array element\n"), 1);
	xml.setData("1");
	EXPECT_EQ(xml.getFloatArrayData(floats, 2), 0);
	EXPECT_EQ(log.count("Xml::getFloatArrayData(): can't read 1 array element\n"), 1);
	
	// vector forms: two commas make an empty element, blanks one element 0
	struct Case { const char *text; std::vector<float> result; int ret; };
	const Case cases[] = {
		{ "1,,2", { 1, 0, 2 }, 1 },
		{ "   ", { 0 }, 1 },
		{ "", { }, 0 },
		{ " 1 , 2 3,", { 1, 2, 3 }, 1 },
	};
	for(const Case &c : cases) {
		Vector<float> v;
		v.append(42.0f);
		xml.setArg("v", c.text);
		EXPECT_EQ(xml.getFloatArrayArg("v", v), c.ret) << c.text;
		ASSERT_EQ(v.size(), (int)c.result.size()) << c.text;
		for(int i = 0; i < v.size(); i++) EXPECT_FLOAT_EQ(v[i], c.result[i]) << c.text;
	}
}

TEST(Xml, ArraySettersWriteTheNumberTexts) {
	Xml xml("n");
	const float floats[] = { 0.5f, 2.0f, 1e-7f };
	xml.setFloatArrayData(floats, 3);
	EXPECT_STREQ(xml.getData().get(), "0.5 2 1e-07");
	const int ints[] = { 1, -2 };
	xml.setIntArrayArg("i", ints, 2);
	EXPECT_STREQ(xml.getArg("i").get(), "1 -2");
	xml.setBoolData(7);
	EXPECT_STREQ(xml.getData().get(), "1");
	xml.setFloatData(1e6f);
	EXPECT_STREQ(xml.getData().get(), "1e+06");
	
	Vector<int> vi;
	vi.append(3);
	vi.append(4);
	xml.setIntArrayData(vi);
	Vector<int> back;
	EXPECT_EQ(xml.getIntArrayData(back), 1);
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[1], 4);
	
	// strings are entity-encoded, joined by commas, and decoded back
	Vector<String> strings;
	strings.append(String("a<b"));
	strings.append(String("c&d"));
	strings.append(String("\"q\""));
	xml.setStringArrayArg("s", strings);
	EXPECT_STREQ(xml.getArg("s").get(), "a&lt;b,c&amp;d,&quot;q&quot;");
	Vector<String> read;
	EXPECT_EQ(xml.getStringArrayArg("s", read), 1);
	ASSERT_EQ(read.size(), 3);
	EXPECT_STREQ(read[0].get(), "a<b");
	EXPECT_STREQ(read[1].get(), "c&d");
	EXPECT_STREQ(read[2].get(), "\"q\"");
	xml.setStringArrayData(strings);
	EXPECT_EQ(xml.getStringArrayData(read), 1);
	EXPECT_STREQ(read[0].get(), "a<b");
}

/* A host in a comma locale: number texts keep the point, read back whole,
 * and arrays of them are no longer split at their decimal commas.
 */
TEST(Xml, NumbersKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	LogLines log;
	Xml xml("n");
	xml.setFloatData(0.1f);
	EXPECT_STREQ(xml.getData().get(), "0.1");
	EXPECT_FLOAT_EQ(xml.getFloatData(), 0.1f);
	xml.setFloatArg("f", -1.25f);
	EXPECT_STREQ(xml.getArg("f").get(), "-1.25");
	EXPECT_FLOAT_EQ(xml.getFloatArg("f"), -1.25f);
	
	const float floats[] = { 0.5f, 1.25f, -2.0f };
	xml.setFloatArrayArg("a", floats, 3);
	EXPECT_STREQ(xml.getArg("a").get(), "0.5 1.25 -2");
	float back[3] = { 0.0f, 0.0f, 0.0f };
	EXPECT_EQ(xml.getFloatArrayArg("a", back, 3), 1);
	for(int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(back[i], floats[i]) << i;
	xml.setFloatArrayData(floats, 3);
	EXPECT_STREQ(xml.getData().get(), "0.5 1.25 -2");
	
	// through a text file and back
	Xml *child = xml.addChild("c");
	child->setFloatData(3.75f);
	Xml again;
	again.parse(xml.getSubTree().get());
	EXPECT_EQ(again.getSubTree().find(','), -1) << again.getSubTree().get();
	EXPECT_EQ(again.getFloatArrayArg("a", back, 3), 1);
	EXPECT_FLOAT_EQ(back[1], 1.25f);
	ASSERT_NE(again.getChild("c"), nullptr);
	EXPECT_FLOAT_EQ(again.getChild("c")->getFloatData(), 3.75f);
	EXPECT_EQ(log.lines(), 0) << log.all();
}

TEST(Xml, FindPaths) {
	LogLines log;
	Xml xml;
	xml.parse(
		"<root>"
		"<config><item name=\"x\">1</item><item name=\"y\">2</item></config>"
		"<other><deep><b>3</b></deep></other>"
		"<settings><item name=\"z\">4</item></settings>"
		"</root>");
	EXPECT_EQ(xml.find(""), &xml);
	EXPECT_EQ(xml.find(nullptr), nullptr);
	struct Case { const char *path; const char *data; };
	const Case cases[] = {
		{ "/config/item", "1" },
		{ "item name=\"y\"", "2" },
		{ "item name=y", "2" },
		{ "/*/item", "1" },
		{ "/settings/item", "4" },
		{ "b", "3" },					// free: two levels down
		{ "deep/b", "3" },
		{ "/other/deep/b", "3" },
		{ "/conf*/item name=\"y\"", "2" },
		{ "/nothing|settings/item", "4" },
		{ "/b", nullptr },				// anchored: direct children only
		{ "item name=\"q\"", nullptr },
		{ "/config/item/x", nullptr },
	};
	for(const Case &c : cases) {
		const Xml *found = xml.find(c.path);
		if(c.data == nullptr) {
			EXPECT_EQ(found, nullptr) << c.path;
			continue;
		}
		ASSERT_NE(found, nullptr) << c.path;
		EXPECT_STREQ(found->getData().get(), c.data) << c.path;
	}
	EXPECT_EQ(log.lines(), 0) << log.all();
	
	EXPECT_EQ(xml.getIntData("/settings/item"), 4);
	EXPECT_EQ(xml.setIntData("/settings/item", 5), 1);
	EXPECT_STREQ(xml.getData("item name=\"z\"").get(), "5");
	EXPECT_STREQ(xml.getData("/missing").get(), "");
	EXPECT_EQ(xml.setFloatData("/missing", 1.0f), 0);
	EXPECT_EQ(log.count("Xml::getData(): can't find \"/missing\" path\n"), 1);
	EXPECT_EQ(log.count("Xml::setFloatData(): can't find \"/missing\" path\n"), 1);
	
	// a broken argument text in a path is logged, not thrown
	EXPECT_EQ(xml.find("item name=\"x"), nullptr);
	EXPECT_EQ(log.count("Xml::read_string(): unfinished quoted string"), 1);
	
	EXPECT_NE(xml.getChild("other"), nullptr);
	EXPECT_EQ(xml.isChild("Other"), 0);
	EXPECT_EQ(xml.getChild("Other"), nullptr);
	EXPECT_EQ(log.count("Xml::getChild(): can't find \"Other\" child\n"), 1);
}

TEST(Xml, RemoveCopyAndClear) {
	LogLines log;
	Xml xml;
	xml.parse("<a><b><c x=\"1\"/></b><d/></a>");
	Xml *c = xml.find("c");
	ASSERT_NE(c, nullptr);
	// by pointer, through the child b
	EXPECT_EQ(xml.removeChild(c), c);
	EXPECT_EQ(xml.find("c"), nullptr);
	EXPECT_STREQ(c->getSubTree().get(), "<c x=\"1\"/>");
	delete c;
	EXPECT_EQ(xml.removeChild("/nothing"), nullptr);
	EXPECT_EQ(log.count("Xml::removeChild(): can't find \"/nothing\" xml path\n"), 1);
	Xml *d = xml.removeChild("/d");
	ASSERT_NE(d, nullptr);
	delete d;
	EXPECT_STREQ(xml.getSubTree().get(), "<a><b/></a>");
	
	// self-assignment leaves the tree as it is
	Xml &self = xml;
	xml = self;
	EXPECT_STREQ(xml.getSubTree().get(), "<a><b/></a>");
	
	// copies are deep and keep the used marks of arguments
	Xml src;
	src.parse("<r u=\"1\" v=\"2\"><s>t</s></r>");
	src.getArg("u");
	Xml copy(src);
	log.clear();
	copy.printUnusedData("copy");
	EXPECT_EQ(log.count("unused argument \"v=2\""), 1) << log.all();
	EXPECT_EQ(log.count("unused argument \"u=1\""), 0);
	EXPECT_EQ(dump(copy), dump(src));
	copy.getChild(0)->setData("changed");
	EXPECT_STREQ(src.getData("s").get(), "t");
	
	// a child deleted directly leaves its parent's list
	Xml *t = copy.addChild("t");
	EXPECT_EQ(copy.getNumChilds(), 2);
	delete t;
	EXPECT_EQ(copy.getNumChilds(), 1);
	copy.clear();
	EXPECT_EQ(copy.getNumChilds(), 0);
	EXPECT_STREQ(copy.getName().get(), "");
	
	// an element added to another parent leaves its first one
	Xml first("first");
	Xml second("second");
	Xml *moved = first.addChild("moved");
	EXPECT_EQ(second.addChild(moved), moved);
	EXPECT_EQ(first.getNumChilds(), 0);
	EXPECT_EQ(second.getNumChilds(), 1);
	EXPECT_STREQ(second.getSubTree().get(), "<second><moved/></second>");
}

/* Copying into an element that already has arguments and children: the
 * arguments become the source's, with their used marks, while the children
 * are appended. The source's arguments used to be added after the element's
 * own. Elements read from text and built by hand hold their arguments apart,
 * so both are targets.
 */
TEST(Xml, CopyReplacesTheArgumentsAndAppendsTheChildren) {
	LogLines log;
	Xml src;
	src.parse("<r u=\"1\" v=\"2\"><s>t</s></r>");
	src.getArg("u");
	const char *const targets[] = { "read", "built" };
	for(const char *target : targets) {
		SCOPED_TRACE(target);
		Xml read;
		read.parse("<old v=\"9\" w=\"8\"><kept/></old>");
		Xml built("old");
		built.setArg("v","9");
		built.setArg("w","8");
		built.addChild("kept");
		Xml &xml = (strcmp(target,"read") == 0) ? read : built;
		xml.copy(src);
		// before the values are read, which marks them
		log.clear();
		xml.printUnusedData("copy");
		EXPECT_EQ(log.count("unused argument \"v=2\""), 1) << log.all();
		EXPECT_EQ(log.count("unused argument \"u=1\""), 0) << log.all();
		EXPECT_EQ(log.count("unused argument \"w=8\""), 0) << log.all();
		EXPECT_STREQ(xml.getName().get(), "r");
		ASSERT_EQ(xml.getNumArgs(), 2);
		EXPECT_STREQ(xml.getArgName(0).get(), "u");
		EXPECT_STREQ(xml.getArgValue(0).get(), "1");
		EXPECT_STREQ(xml.getArgName(1).get(), "v");
		EXPECT_STREQ(xml.getArgValue(1).get(), "2");
		EXPECT_EQ(xml.isArg("w"), 0);
		ASSERT_EQ(xml.getNumChilds(), 2);
		EXPECT_STREQ(xml.getChild(0)->getName().get(), "kept");
		EXPECT_STREQ(xml.getChild(1)->getName().get(), "s");
	}
}

TEST(Xml, ReadElementsOutliveAndChangeLikeAnyOther) {
	for(int binary = 0; binary < 2; binary++) {
		SCOPED_TRACE(binary ? "binary" : "text");
		// an element taken out of a read document outlives it, with its subtree
		Xml *doc = new Xml();
		xmlRead(doc, "<a><b name=\"short\" long=\"a value longer than the inline text\"><c>text &amp; more</c></b><d/></a>", binary);
		Xml *b = doc->removeChild("/b");
		ASSERT_NE(b, nullptr);
		delete doc;
		EXPECT_STREQ(b->getSubTree().get(), "<b name=\"short\" long=\"a value longer than the inline text\"><c>text &amp; more</c></b>");
	
		// names, values and texts grow past what was read; lists grow past their count
		b->setName("a name longer than any read here");
		EXPECT_EQ(b->setArg("name", "a value longer than the one that was read"), 1);
		for(int i = 0; i < 40; i++) b->setIntArg(("n" + std::to_string(i)).c_str(), i);
		for(int i = 0; i < 20; i++) b->addChild("e");
		b->getChild(0)->setData("a text longer than the one that was read");
		EXPECT_EQ(b->getNumArgs(), 42);
		EXPECT_STREQ(b->getArg("name").get(), "a value longer than the one that was read");
		EXPECT_EQ(b->getIntArg("n39"), 39);
		EXPECT_EQ(b->getNumChilds(), 21);
		EXPECT_STREQ(b->getData("c").get(), "a text longer than the one that was read");
	
		// a copy, a clear and a new document in the same element
		Xml copy(*b);
		b->clear();
		b->parse("<x y=\"1\"><z/></x>");
		EXPECT_STREQ(b->getSubTree().get(), "<x y=\"1\"><z/></x>");
		Xml *z = b->getChild(0);
		z->create("z2", "p=\"1\" q=\"a value longer than the inline text\"");
		// a parse into an element renames it and adds to its arguments
		z->parse("<w v=\"2\"/>");
		EXPECT_STREQ(b->getSubTree().get(), "<x y=\"1\"><w p=\"1\" q=\"a value longer than the inline text\" v=\"2\"/></x>");
		delete b;
		EXPECT_EQ(copy.getNumArgs(), 42);
		EXPECT_EQ(copy.getNumChilds(), 21);
		EXPECT_STREQ(copy.getName().get(), "a name longer than any read here");
	
		// elements of two documents in one tree
		Xml one;
		xmlRead(&one, "<one><p/></one>", binary);
		Xml *two = new Xml();
		xmlRead(two, "<two><q/></two>", binary);
		one.addChild(two->removeChild("/q"));
		delete two;
		EXPECT_STREQ(one.getSubTree().get(), "<one><p/><q/></one>");
	}
}

// A read tree that is never changed goes with its storage in one piece; a
// change anywhere in it must still release what the change took.
TEST(Xml, ChangedReadElementsReleaseWhatTheyTook) {
	const char *text =
		"<a><b k=\"v\"><c x=\"1\">a text longer than the inline buffer</c>"
		"<d w1 w2 w3 w4 w5 v=\"1\"/><e><![CDATA[raw text longer than the inline one]]></e></b><f/></a>";
	const char *longer = "a text longer than the inline buffer of a string";
	struct Case {
		const char *what;
		void (*change)(Xml *doc,const char *longer);
	};
	const Case cases[] = {
		{ "nothing", [](Xml*,const char*) { } },
		{ "setName", [](Xml *doc,const char *s) { doc->find("/b/c")->setName(s); } },
		{ "setArg", [](Xml *doc,const char *s) { doc->find("/b/c")->setArg("x",s); doc->find("/b/c")->setArg(s,"1"); } },
		{ "setData", [](Xml *doc,const char *s) { doc->find("/b/c")->setData(s); } },
		{ "setRawData", [](Xml *doc,const char *s) { doc->find("/b/c")->setRawData(s); } },
		{ "getData", [](Xml *doc,const char*) { EXPECT_GT(doc->find("/b/c")->getData().size(), 16); } },
		{ "create", [](Xml *doc,const char *s) { doc->find("/f")->create(s,"p=\"a value longer than the inline buffer\""); } },
		{ "addChild", [](Xml *doc,const char *s) { doc->find("/b/c")->addChild(s,"p=\"1\""); } },
		{ "parse into", [](Xml *doc,const char *s) { doc->find("/b/c")->parse("<g q=\"a value longer than the inline buffer\"><h/></g>"); } },
		// an element cleared (or assigned to) leaves its parent: the caller owns it
		{ "copy", [](Xml *doc,const char*) { Xml *f = doc->find("/f"); *f = *doc->find("/b"); delete f; } },
		{ "another document", [](Xml *doc,const char*) {
			Xml other;
			other.parse("<o><p name=\"a value longer than the inline buffer\"/></o>");
			doc->find("/b/c")->addChild(other.removeChild("/p"));
		} },
		{ "taken out", [](Xml *doc,const char*) { delete doc->removeChild("/b/c"); } },
		{ "moved", [](Xml *doc,const char*) { doc->find("/f")->addChild(doc->find("/b/c")); } },
		{ "cleared", [](Xml *doc,const char*) { Xml *b = doc->find("/b"); b->clear(); delete b; } },
	};
	// counted by the engine's allocator for the length of the test
	Memory::init();
	for(int binary = 0; binary < 2; binary++) {
		for(const Case &c : cases) {
			int allocations = Memory::getNumAllocations();
			Xml *doc = new Xml();
			xmlRead(doc, text, binary);
			ASSERT_EQ(doc->getNumChilds(), 2) << c.what << (binary ? " binary" : " text");
			c.change(doc,longer);
			delete doc;
			EXPECT_EQ(Memory::getNumAllocations(), allocations) << c.what << (binary ? " binary" : " text");
		}
	}
	
	// elements taken out of an unchanged tree outlive it and its arena's other elements
	for(int binary = 0; binary < 2; binary++) {
		SCOPED_TRACE(binary ? "binary" : "text");
		Xml *doc = new Xml();
		xmlRead(doc, text, binary);
		Xml *c = doc->removeChild("/b/c");
		Xml *d = doc->removeChild("/b/d");
		delete doc;
		EXPECT_STREQ(c->getData().get(), "a text longer than the inline buffer");
		EXPECT_EQ(d->getNumArgs(), 6);
		delete c;
		EXPECT_STREQ(d->getArgName(4).get(), "w5");
		delete d;
	}
	Memory::shutdown();
}

TEST(Xml, NamedChildsCountTheSubtree) {
	Xml xml;
	xml.parse("<a>text<b><c/>more</b><d x=\"1\"/></a>");
	// b, c and d; text runs are not named
	EXPECT_EQ(xml.get_num_named_childs(), 3);
}

TEST(Xml, UnusedDataReport) {
	LogLines log;
	Xml xml;
	xml.parse(
		"<root>\n"
		"\t<item name=\"a\" type=\"int\">5</item>\n"
		"\t<item name=\"b\" flag>text<![CDATA[raw]]></item>\n"
		"</root>\n");
	xml.getChild(0)->getArg("name");
	xml.getChild(1)->getArg("name");
	xml.printUnusedData("file.xml");
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused argument \"type=int\" in \"item\" node in \"file.xml\" file\n"), 1) << log.all();
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused argument \"flag\" in \"item\" node in \"file.xml\" file\n"), 1);
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused data \"5\" in \"item\" node in \"file.xml\" file\n"), 1);
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused data \"text\" in \"item\" node in \"file.xml\" file\n"), 1);
	EXPECT_EQ(log.count("Xml::printUnusedData(): unused raw data \"raw\" in item node in \"file.xml\" file\n"), 1);
	// the indentation between tags is never reported
	EXPECT_EQ(log.warnings(), 5);
}

/******************************************************************************\
*
* Text reader and writer
*
\******************************************************************************/

TEST(XmlText, ArgumentForms) {
	LogLines log;
	Xml xml;
	xml.parse("<a x=1 y=\"2 3\" z/>");
	ASSERT_EQ(xml.getNumArgs(), 3);
	EXPECT_STREQ(xml.getArg("x").get(), "1");
	EXPECT_STREQ(xml.getArg("y").get(), "2 3");
	EXPECT_STREQ(xml.getArg("z").get(), "");
	EXPECT_STREQ(xml.getFormattedSubTree().get(), "<a x=\"1\" y=\"2 3\" z=\"\"/>\n");
	
	// a name with a blank is written quoted and read back
	Xml blank("b");
	blank.setArg("two words", "v");
	EXPECT_STREQ(blank.getSubTree().get(), "<b \"two words\"=\"v\"/>");
	Xml back;
	back.parse(blank.getSubTree().get());
	EXPECT_STREQ(back.getArg("two words").get(), "v");
	
	// names a bare word can't hold, and values that end in a backslash,
	// are written so that they read back as they were
	Xml odd("o");
	const char *names[] = { "a=b", "", "x/y", "tab\there", "end\\" };
	const char *values[] = { "C:\\dir\\", "\\", "plain", "q\"\\", "" };
	for(int i = 0; i < 5; i++) odd.setArg(names[i], values[i]);
	std::string text = odd.getSubTree().get();
	EXPECT_EQ(text, "<o \"a=b\"=\"C:\\dir\\&\" \"\"=\"\\&\" \"x/y\"=\"plain\" \"tab\there\"=\"q&quot;\\&\" end\\=\"\"/>");
	Xml odd_back;
	odd_back.parse(text.c_str());
	ASSERT_EQ(odd_back.getNumArgs(), 5) << text;
	for(int i = 0; i < 5; i++) {
		EXPECT_STREQ(odd_back.getArgName(i).get(), names[i]) << i;
		EXPECT_STREQ(odd_back.getArgValue(i).get(), values[i]) << i;
	}
	
	// a quoted word runs past a quote behind a backslash, which stays
	xml.clear();
	xml.parse("<a v=\"x\\\"y\" w='q'/>");
	EXPECT_STREQ(xml.getArg("v").get(), "x\\\"y");
	EXPECT_STREQ(xml.getArg("w").get(), "'q'");
	
	// a duplicate is kept after a warning
	xml.clear();
	xml.parse("<a k=\"1\" k=\"2\"/>");
	EXPECT_EQ(xml.getNumArgs(), 2);
	EXPECT_STREQ(xml.getArg("k").get(), "1");
	EXPECT_EQ(log.count("Xml::read_args(): \"k\" argument is already defined with \"1\" value\n"), 1) << log.all();
	EXPECT_EQ(log.errors(), 0);
	
	// long argument lists find their duplicates the same way
	std::string tag = "<a";
	for(int i = 0; i < 40; i++) tag += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
	tag += " k5=\"x\" k35=\"y\" k35=\"z\"/>";
	log.clear();
	xml.clear();
	xml.parse(tag.c_str());
	EXPECT_EQ(xml.getNumArgs(), 43);
	EXPECT_EQ(log.warnings(), 2) << log.all();
	EXPECT_EQ(log.count("\"k5\" argument is already defined with \"5\" value\n"), 1);
	EXPECT_EQ(log.count("\"k35\" argument is already defined with \"35\" value (repeated 2 times)\n"), 1);
	EXPECT_STREQ(xml.getArg("k35").get(), "35");
}

// A name given many times is one warning with its count, and a tag of a
// great many equal names reads in linear time: the list is kept whole.
TEST(XmlText, RepeatedNamesWarnOncePerName) {
	struct Case {
		int repeats;
		int distinct;
	};
	// short lists, the switch to the table, and a long one (about 1.2 MB)
	const Case cases[] = { { 3, 1 }, { 40, 1 }, { 5, 20 }, { 200000, 1 }, { 2, 50000 } };
	for(const Case &c : cases) {
		std::string tag = "<a";
		for(int r = 0; r < c.repeats; r++) {
			for(int d = 0; d < c.distinct; d++) tag += " n" + std::to_string(d) + "=\"" + std::to_string(r) + "\"";
		}
		tag += "/>";
		for(int nested = 0; nested < 2; nested++) {
			LogLines log;
			Xml doc;
			doc.parse(nested ? ("<r>" + tag + "</r>").c_str() : tag.c_str());
			const Xml *xml = nested ? doc.getChild(0) : &doc;
			ASSERT_NE(xml, nullptr);
			ASSERT_EQ(xml->getNumArgs(), c.repeats * c.distinct) << c.repeats;
			EXPECT_STREQ(xml->getArg("n0").get(), "0");
			EXPECT_EQ(log.warnings(), c.distinct) << c.repeats;
			std::string line = "Xml::read_args(): \"n0\" argument is already defined with \"0\" value";
			if(c.repeats > 2) line += " (repeated " + std::to_string(c.repeats - 1) + " times)";
			EXPECT_EQ(log.count(line + "\n"), 1) << c.repeats << " " << log.all().substr(0, 300);
		}
	}
}

// The outermost element reads its arguments into a list of its own, the
// elements below it into their document's storage: both end alike, with the
// same warnings, and a bad tag leaves the same arguments behind.
TEST(XmlText, ArgumentsReadAlikeAtEveryDepth) {
	std::string many;
	for(int i = 0; i < 40; i++) many += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
	many += " k5=\"x\" k35=\"y\" k35=\"z\"";
	std::string words;
	for(int i = 0; i < 70; i++) words += " w" + std::to_string(i % 50);
	// an entity at every place of names and values from 1 to 20 bytes
	std::string entities;
	for(int len = 1; len <= 20; len++) {
		for(int at = 0; at < len; at += 3) {
			std::string text(len, 'a' + len % 26);
			text.replace(at, 1, "&amp;");
			entities += " n" + std::to_string(len) + "_" + std::to_string(at) + text + "=\"" + text + "\"";
		}
	}
	const std::string cases[] = {
		"",
		" a=\"1\" b=\"\" c=\"x\\\"y\" d = \"2\"",
		" a b c=\"1\" d",
		" \"quoted name\"=\"v\" bare=word",
		" a=\"1\" a=\"2\" a=\"3\"",
		many,
		words,
		entities,
		" a=\"1\" b=\"unfinished",
		" a=\"1\" \"unfinished name",
		" a=\"1\" b=\"2\" c=\"",
	};
	auto args = [](const Xml *xml) {
		std::string ret;
		for(int i = 0; i < xml->getNumArgs(); i++) ret += "[" + std::string(xml->getArgName(i).get()) + "=" + xml->getArgValue(i).get() + "]";
		return ret;
	};
	for(const std::string &c : cases) {
		LogLines outer_log;
		Xml outer;
		// the same text after the tag, for the message of a word it never ends
		outer.parse(("<x" + c + "/><y/></r>").c_str());
		std::string outer_args = args(&outer);
		std::string outer_lines = outer_log.all();
		outer_log.clear();
		
		Xml doc;
		doc.parse(("<r><x" + c + "/><y/></r>").c_str());
		ASSERT_GE(doc.getNumChilds(), 1) << c;
		const Xml *inner = doc.getChild(0);
		EXPECT_STREQ(inner->getName().get(), "x") << c;
		EXPECT_EQ(args(inner), outer_args) << c;
		EXPECT_EQ(outer_log.all(), outer_lines) << c;
	}
}

// A close tag is compared in place while it holds no entity: a name of any
// length must match it to its last byte, and a '&' in it is decoded first.
TEST(XmlText, CloseTagsOfEveryLength) {
	for(int len = 1; len <= 20; len++) {
		std::string name;
		for(int i = 0; i < len; i++) name += (char)('a' + i);
		for(int at = -1; at < len; at++) {
			std::string close = name;
			if(at >= 0) close[at] = 'Z';
			LogLines log;
			Xml doc;
			doc.parse(("<r><" + name + " v=\"1\"><x/></" + close + "></r>").c_str());
			if(at < 0) {
				EXPECT_EQ(log.errors(), 0) << name << " " << log.all();
				EXPECT_EQ(doc.getNumChilds(), 1) << name;
			} else {
				EXPECT_EQ(log.count("Xml::do_parse(): bad xml close tag \"</" + close + ">\" must be \"</" + name + ">\""), 1) << close << " " << log.all();
			}
		}
	}
	// a name with a '&' (read from an entity) never matches its raw text
	const char *names[] = { "a&b", "ab&c", "ab&cdefgh", "abcdefghijklmno&p", "abcdefghijklmnopqrstu&v" };
	for(const char *name : names) {
		std::string raw = name;
		std::string encoded = raw.substr(0, raw.find('&')) + "&amp;" + raw.substr(raw.find('&') + 1);
		std::string decoded = raw.substr(0, raw.find('&')) + raw.substr(raw.find('&') + 1);
		LogLines log;
		Xml doc;
		doc.parse(("<r><" + encoded + "></" + raw + "></r>").c_str());
		EXPECT_EQ(log.count("Xml::do_parse(): bad xml close tag \"</" + decoded + ">\" must be \"</" + raw + ">\""), 1) << name << " " << log.all();
		doc.clear();
		doc.parse(("<r><" + encoded + "></" + encoded + "></r>").c_str());
		EXPECT_EQ(log.errors(), 1) << name << " " << log.all();
		EXPECT_STREQ(doc.getChild(0)->getName().get(), name);
	}
}

TEST(XmlText, Entities) {
	Xml xml;
	struct Case { const char *text; const char *data; };
	const Case cases[] = {
		{ "<a>AT&amp;T</a>", "AT&T" },
		{ "<a>&#65;</a>", "#65;" },
		{ "<a>a & b</a>", "a  b" },
		{ "<a>&lt;&gt;&amp;&nbsp;&quot;&apos;</a>", "<>& \"'" },
		{ "<a>&amp</a>", "amp" },
		{ "<a>x&</a>", "x" },
		{ "<a> x </a>", " x " },
	};
	for(const Case &c : cases) {
		xml.clear();
		xml.parse(c.text);
		EXPECT_STREQ(xml.getData().get(), c.data) << c.text;
	}
	EXPECT_STREQ(xml.encode("<a href=\"x\">'&' b</a>").get(), "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos; b&lt;/a&gt;");
	EXPECT_STREQ(xml.decode("&lt;&amp;lt;&gt;").get(), "<&lt;>");
	// names and values decode too, and encode on the way out
	xml.clear();
	xml.parse("<a&amp;b v=\"&lt;&quot;\">&lt;</a&amp;b>");
	EXPECT_STREQ(xml.getName().get(), "a&b");
	EXPECT_STREQ(xml.getArg("v").get(), "<\"");
	EXPECT_STREQ(xml.getSubTree().get(), "<a&amp;b v=\"&lt;&quot;\">&lt;</a&amp;b>");
}

TEST(XmlText, ContentItems) {
	Xml xml;
	struct Case { const char *text; const char *tree; };
	const Case cases[] = {
		{ "<a>  </a>", "<a/>" },
		{ "<a><br><b/></a>", "<a><br/><b/></a>" },
		{ "<br>x</br>", "<br/>" },
		{ "<a>x<!-- c -->y</a>", "<a>xy</a>" },
		{ "<a> <!-- c --> <b/></a>", "<a><b/></a>" },
		{ "<a><?pi x?><b/></a>", "<a><b/></a>" },
		{ "<a><b/><?pi?></a>", "<a><b/></a>" },
		{ "<a>1<b/>2</a>", "<a>1<b/>2</a>" },
		// a CDATA section right after an empty child is content, not a declaration
		{ "<a><b/><![CDATA[<x>]]></a>", "<a><b/><![CDATA[<x>]]></a>" },
		{ "<a><![CDATA[ ]]></a>", "<a><![CDATA[ ]]></a>" },
		{ "<?xml version=\"1.0\"?>\n<!-- lead -->\n<a/>", "<a/>" },
		{ "<!DOCTYPE x [ <!ENTITY y \"z\"> ]>\n<a/>", "<a/>" },
		{ "<a/>trailing junk <<", "<a/>" },
		{ "< a >< b /></a >", "<a><b/></a>" },
		{ "<!doctype><a><!x></a>", "<a/>" },
		{ "", "" },
		{ "  <!-- only a comment -->  ", "" },
	};
	for(const Case &c : cases) {
		LogLines log;
		EXPECT_EQ(parsed(c.text, xml), c.tree) << c.text;
		EXPECT_EQ(log.errors(), 0) << c.text << ": " << log.all();
	}
	// br with a close tag inside another element: the close tag must be a's
	LogLines log;
	parsed("<a><br>x</br></a>", xml);
	EXPECT_EQ(log.count("Xml::do_parse(): bad xml close tag \"</br>\" must be \"</a>\"\n"), 1) << log.all();
}

TEST(XmlText, WriterLayout) {
	Xml xml("config", "version=\"1.00\"");
	Xml *item = xml.addChild("item", "name=\"a\" type=\"int\"");
	item->setIntData(5);
	xml.addChild("empty");
	xml.addChild("!decl");
	xml.addChild("raw")->setRawData("<x>");
	Xml *nested = xml.addChild("n");
	nested->addChild("m")->setData("v");
	EXPECT_STREQ(xml.getFormattedSubTree().get(),
		"<config version=\"1.00\">\n"
		"\t<item name=\"a\" type=\"int\">5</item>\n"
		"\t<empty/>\n"
		"\t<\"!decl\"/>\n"
		"\t<raw><![CDATA[<x>]]></raw>\n"
		"\t<n>\n"
		"\t\t<m>v</m>\n"
		"\t</n>\n"
		"</config>\n");
	EXPECT_STREQ(xml.getSubTree().get(),
		"<config version=\"1.00\"><item name=\"a\" type=\"int\">5</item><empty/><\"!decl\"/><raw><![CDATA[<x>]]></raw><n><m>v</m></n></config>");
	// a path gives the children of the element found, at depth 0
	EXPECT_STREQ(xml.getFormattedSubTree("/n").get(), "<m>v</m>\n");
	EXPECT_STREQ(xml.getSubTree("n").get(), "<m>v</m>");
	LogLines log;
	EXPECT_STREQ(xml.getSubTree("/none").get(), "");
	EXPECT_STREQ(xml.getFormattedSubTree("/none").get(), "");
	EXPECT_EQ(log.count("Xml::getSubTree(): can't find \"/none\" xml path\n"), 1);
	EXPECT_EQ(log.count("Xml::getFormattedSubTree(): can't find \"/none\" xml path\n"), 1);
	
	// text beside elements stays where it stands, and so do the elements:
	// indentation there would become part of the text
	Xml mixed;
	mixed.parse("<a>t<b/></a>");
	EXPECT_STREQ(mixed.getFormattedSubTree().get(), "<a>t<b/></a>\n");
	
	// writing marks everything used
	log.clear();
	xml.printUnusedData("w");
	EXPECT_EQ(log.lines(), 0) << log.all();
}

// every part of a tree: names, arguments, texts with their kind
std::string full(const Xml *xml) {
	std::string ret = "<" + std::string(xml->getName().get()) + "|";
	for(int i = 0; i < xml->getNumArgs(); i++) ret += std::string(xml->getArgName(i).get()) + "=" + xml->getArgValue(i).get() + "|";
	// text alone is compared joined: a raw text may be written in two sections
	int named = 0;
	for(int i = 0; i < xml->getNumChilds(); i++) named += (xml->getChild(i)->getName().size() || xml->getChild(i)->getNumChilds());
	if(named == 0) ret += "(" + std::string(xml->getData().get()) + ")";
	else for(int i = 0; i < xml->getNumChilds(); i++) ret += full(xml->getChild(i));
	return ret + ">";
}

// the tree after a save and a load, in the text form or the binary one
std::string reloaded(const Xml &xml, int binary) {
	XmlTempDir dir;
	std::string path = dir.file("round.xml");
	EXPECT_EQ(xml.save(path.c_str(), binary), 1);
	Xml back;
	EXPECT_EQ(back.load(path.c_str()), 1) << xmlReadFile(path);
	return full(&back);
}

/* Hostile texts: whatever the reader takes, a save and a load give back. */
TEST(XmlText, WhatIsReadSurvivesSaveAndLoad) {
	const char *texts[] = {
		"<a>&nbsp;</a>",
		"<a>&nbsp;&nbsp;\t</a>",
		"<a>&</a>",
		"<a><b></b> x</a>",
		"<a><b/>&nbsp;x<c/>\t y </a>",
		"<a>t<b>u</b>\n v<c/></a>",
		"<\"/\"/>",
		"< !/>",
		"<\"?x\" a=\"1\"><\"!y\">z</\"!y\"></\"?x\">",
		"<\"a b\"><\"=\">&nbsp;</\"=\"></\"a b\">",
		"<a&nbsp;b/>",
		"<\"br\">x</\"br\">",
		"<a><br><\"br\"><b/></\"br\"></a>",
		"<a><![CDATA[ ]]></a>",
	};
	for(const char *text : texts) {
		SCOPED_TRACE(text);
		LogLines log;
		Xml xml;
		xml.parse(text);
		EXPECT_EQ(log.errors(), 0) << log.all();
		std::string tree = full(&xml);
		EXPECT_EQ(reloaded(xml, 0), tree) << xml.getFormattedSubTree().get();
		Xml compact;
		compact.parse(xml.getSubTree().get());
		EXPECT_EQ(full(&compact), tree) << xml.getSubTree().get();
	}
	// a lone '&' is no text, not an empty text node
	Xml amp;
	amp.parse("<a>&</a>");
	EXPECT_EQ(amp.getNumChilds(), 0);
}

/* Floats in arguments and texts, one by one and as arrays, read back from a
 * text or a binary file as they were set: an infinity, the infinity of a text
 * past the float range and a NaN included.
 */
TEST(XmlText, FloatsWithoutAFiniteValueReadBack) {
	XmlTempDir dir;
	LogLines log;
	const float values[] = {
		INFINITY, -INFINITY, NAN, String::atof("1e39"), String::atof("-123456789012345678901234567890123456789012"), 2.5f,
	};
	const std::string path = dir.file("floats.xml");
	for(float value : values) {
		for(int binary = 0; binary < 2; binary++) {
			SCOPED_TRACE(std::string(String::format("%g", (double)value).get()) + (binary ? " binary" : " text"));
			Xml xml("floats");
			xml.setFloatArg("arg", value);
			xml.addChild("data")->setFloatData(value);
			const float array[4] = { 0.0f, value, 1.0f, value };
			xml.setFloatArrayArg("array", array, 4);
			xml.addChild("array")->setFloatArrayData(array, 4);
			ASSERT_EQ(xml.save(path.c_str(), binary), 1);
			Xml back;
			ASSERT_EQ(back.load(path.c_str()), 1);
			
			std::vector<float> read;
			read.push_back(back.getFloatArg("arg"));
			read.push_back(back.getChild("data")->getFloatData());
			float fixed[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
			EXPECT_EQ(back.getFloatArrayArg("array", fixed, 4), 1);
			read.push_back(fixed[1]);
			read.push_back(fixed[3]);
			EXPECT_EQ(back.getChild("array")->getFloatArrayData(fixed, 4), 1);
			read.push_back(fixed[1]);
			read.push_back(fixed[3]);
			Vector<float> vector;
			EXPECT_EQ(back.getChild("array")->getFloatArrayData(vector), 1);
			ASSERT_EQ(vector.size(), 4);
			read.push_back(vector[3]);
			EXPECT_EQ(back.getFloatArrayArg("array", vector), 1);
			ASSERT_EQ(vector.size(), 4);
			read.push_back(vector[1]);
			EXPECT_EQ(fixed[2], 1.0f);
			for(size_t i = 0; i < read.size(); i++) {
				if(std::isnan(value)) EXPECT_TRUE(std::isnan(read[i])) << i;
				else EXPECT_EQ(read[i], value) << i;
			}
		}
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

/* Trees made by hand, and read from the binary form, are written so that
 * they read back: names that a bare word can't carry are quoted, texts the
 * reader would drop are kept.
 */
TEST(XmlText, NamesAndTextsOfAnyTreeReadBack) {
	const char *names[] = { "/", "=", "a b", "!x", "?x", "a/b=c", "tab\tname", "q\"uote", "back\\", "<>&" };
	for(const char *name : names) {
		SCOPED_TRACE(name);
		Xml xml("root");
		xml.addChild(name)->setData(" ");
		xml.addChild(name);
		Xml *br = xml.addChild("br");
		br->addChild(name);
		{
			// refused, with a report: the node keeps no raw data
			LogLines refused;
			br->addChild("x")->setRawData("a]]>b");
			EXPECT_EQ(refused.count("Xml::setRawData(): raw data can't contain \"]]>\""), 1) << refused.all();
		}
		xml.addChild("t")->setData("\t\n");
		EXPECT_EQ(reloaded(xml, 0), full(&xml));
		EXPECT_EQ(reloaded(xml, 1), full(&xml));
	}
	// the writer copies nothing from an empty block
	Xml xml;
	xml.parse("<r><a>&lt;b</a></r>");
	EXPECT_STREQ(xml.getSubTree("a").get(), "&lt;b");
	EXPECT_STREQ(xml.getFormattedSubTree("a").get(), "&lt;b");
	Xml empty;
	empty.parse("<r><a></a></r>");
	EXPECT_STREQ(empty.getSubTree("a").get(), "");
	EXPECT_STREQ(empty.getFormattedSubTree("a").get(), "");
}

/* The writer passes plain text on a word at a time: a byte to encode, or one
 * that ends a bare word, is found wherever it stands in a longer name, value
 * or text.
 */
TEST(XmlText, EveryByteToEncodeInLongTextsReadsBack) {
	const char specials[] = { '"', '&', '\'', '<', '>', '/', '=', ' ', '\t', '\n', '\r', '\x01', '\x7f', (char)0xc3, (char)0xa9, '!' };
	for(char special : specials) {
		for(int length : { 8, 9, 15, 16, 17, 23 }) {
			for(int pos = 0; pos < length; pos++) {
				std::string text(length, 'x');
				for(int i = 0; i < length; i++) text[i] = (char)('a' + i % 26);
				text[pos] = special;
				SCOPED_TRACE(testing::Message() << "byte " << (int)(unsigned char)special << " at " << pos << " of " << length);
				Xml xml("root");
				Xml *child = xml.addChild(text.c_str());
				child->setArg(text.c_str(), text.c_str());
				child->setData(("." + text).c_str());
				Xml compact;
				compact.parse(xml.getSubTree().get());
				EXPECT_EQ(full(&compact), full(&xml)) << xml.getSubTree().get();
				Xml formatted;
				formatted.parse(xml.getFormattedSubTree().get());
				EXPECT_EQ(full(&formatted), full(&xml)) << xml.getFormattedSubTree().get();
			}
		}
	}
}

TEST(XmlText, MalformedFilesNameTheFile) {
	XmlTempDir dir;
	struct Case { const char *text; const char *message; };
	const Case cases[] = {
		{ "<a></b>", "Xml::do_parse(): bad xml close tag \"</b>\" must be \"</a>\"" },
		{ "<a></a x>", "Xml::do_parse(): bad xml close tag \"</ax\"" },
		{ "<a>", "Xml::do_parse(): can't find close tag \"</a>\"" },
		{ "<a>text", "Xml::do_parse(): can't find close tag \"</a>\"" },
		{ "<a></a", "Xml::do_parse(): can't find close tag \"</a>\"" },
		{ "<a v=\"x/>", "Xml::read_string(): unfinished quoted string \"x/>\"" },
		{ "x<a/>", "Xml::do_parse(): unknown xml token 'x'" },
		{ "<a>></a>", "Xml::do_parse(): unknown xml token '>'" },
		{ "<a/b>", "Xml::do_parse(): unfinished xml header in \"a\" node" },
		{ "<a x=\"1\"", "Xml::do_parse(): unfinished xml header in \"a\" node" },
		{ "<a =1/>", "Xml::do_parse(): unfinished xml header in \"a\" node" },
		{ "<!DOCTYPE x [ <!ENTITY y \"z\">", "Xml::skip_comments(): bad count of '<' and '>' symbols" },
		{ "<a><", "Xml::do_parse(): unfinished xml header in \"\" node" },
	};
	std::string path = dir.file("bad.xml");
	for(const Case &c : cases) {
		LogLines log;
		writeFile(path, c.text);
		Xml xml;
		EXPECT_EQ(xml.load(path.c_str()), 0) << c.text;
		std::string expected = std::string(c.message) + " in \"" + path + "\" file\n";
		EXPECT_EQ(log.count(expected), 1) << c.text << "\n" << log.all();
		EXPECT_EQ(log.errors(), 1) << c.text;
	}
	// the part read before the error stays
	writeFile(path, "<a><b/><c>");
	Xml xml;
	LogLines log;
	EXPECT_EQ(xml.load(path.c_str()), 0);
	EXPECT_EQ(xml.getNumChilds(), 2);
	
	EXPECT_EQ(xml.load(dir.file("missing.xml").c_str()), 0);
	EXPECT_EQ(log.count("Xml::load(): can't open \"" + dir.file("missing.xml") + "\" file\n"), 1);
	EXPECT_EQ(xml.getNumChilds(), 0);
}

TEST(XmlText, DeepNestingIsAReaderError) {
	std::string text;
	for(int i = 0; i < 100000; i++) text += "<a>";
	LogLines log;
	Xml xml;
	xml.parse(text.c_str());
	EXPECT_EQ(log.count("Xml::do_parse(): xml nesting is deeper than 1024 levels\n"), 1) << log.all().substr(0, 200);
	
	XmlTempDir dir;
	std::string path = dir.file("deep.xml");
	writeFile(path, text);
	log.clear();
	EXPECT_EQ(xml.load(path.c_str()), 0);
	EXPECT_EQ(log.count("Xml::do_parse(): xml nesting is deeper than 1024 levels in \"" + path + "\" file\n"), 1);
	
	// the deepest accepted document reads and writes back
	std::string ok;
	for(int i = 0; i < Xml::MAX_DEPTH; i++) ok += "<a>";
	for(int i = 0; i < Xml::MAX_DEPTH; i++) ok += "</a>";
	writeFile(path, ok);
	log.clear();
	EXPECT_EQ(xml.load(path.c_str()), 1);
	EXPECT_EQ(xml.save(path.c_str()), 1);
	Xml again;
	EXPECT_EQ(again.load(path.c_str()), 1);
	EXPECT_EQ(log.errors(), 0);
	EXPECT_EQ(dump(again), dump(xml));
}

TEST(XmlText, LoadAndSaveFiles) {
	XmlTempDir dir;
	LogLines log;
	std::string path = dir.file("doc.xml");
	
	// the byte-order mark is passed over
	writeFile(path, "\xef\xbb\xbf<a v=\"1\">x</a>");
	Xml xml;
	EXPECT_EQ(xml.load(path.c_str()), 1);
	EXPECT_STREQ(xml.getSubTree().get(), "<a v=\"1\">x</a>");
	
	// a directory opens on some back ends but is no document
	EXPECT_EQ(xml.load(dir.path.c_str()), 0);
	EXPECT_EQ(log.count("Xml::load(): can't read \"" + dir.path + "\" file\n"), 1) << log.all();
	log.clear();
	
	// an empty file is an empty document
	writeFile(path, "");
	EXPECT_EQ(xml.load(path.c_str()), 1);
	EXPECT_STREQ(xml.getName().get(), "");
	
	// saved text: the declaration, then the formatted tree
	Xml tree("config", "version=\"1.00\"");
	tree.addChild("item", "name=\"a\" type=\"int\"")->setData("5");
	EXPECT_EQ(tree.save(path.c_str()), 1);
	EXPECT_EQ(xmlReadFile(path),
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<config version=\"1.00\">\n"
		"\t<item name=\"a\" type=\"int\">5</item>\n"
		"</config>\n");
	// loaded back: the data has become a text child, the getters agree
	EXPECT_EQ(xml.load(path.c_str()), 1);
	EXPECT_EQ(xml.getChild(0)->getNumChilds(), 1);
	EXPECT_STREQ(xml.getData("/item").get(), "5");
	EXPECT_STREQ(xml.getSubTree().get(), tree.getSubTree().get());
	
	EXPECT_EQ(log.errors(), 0) << log.all();
	EXPECT_EQ(tree.save(dir.file("no/such/dir.xml").c_str()), 0);
	EXPECT_EQ(log.count("Xml::save(): can't create \"" + dir.file("no/such/dir.xml") + "\" file\n"), 1);
	
	// a write that fails after the open is reported, not passed as saved
	if(access("/dev/full", W_OK) == 0) {
		log.clear();
		EXPECT_EQ(tree.save("/dev/full"), 0);
		EXPECT_EQ(log.count("Xml::save(): can't write \"/dev/full\" file\n"), 1) << log.all();
	}
}

/* A tree with every kind of content the writer treats apart, the same on
 * every run: names and values of every length with a byte to encode or one
 * that ends a bare word anywhere in them, quoted names, values ending in a
 * backslash, texts of blanks, raw sections, text beside elements, levels
 * deeper than a row of tabs.
 */
struct VariedTree {
	uint32_t seed = 20261215;
	uint32_t next() { seed = seed * 1664525u + 1013904223u; return seed >> 8; }
	
	std::string word(int length) {
		static const char specials[] = "\"&'<>/= \t\n\r\x01\x7f\xc3\xa9!?\\]";
		std::string ret;
		for(int i = 0; i < length; i++) {
			if(next() % 6) ret += (char)('a' + next() % 26);
			else ret += specials[next() % (sizeof(specials) - 1)];
		}
		return ret;
	}
	std::string name() {
		static const char *odd[] = { "", "br", "!x", "?y", "a b", "end\\", "node" };
		if(next() % 8 == 0) return odd[next() % 7];
		std::string ret = word(1 + (int)(next() % 40));
		// a name in the tree has no terminator inside
		for(char &c : ret) if(c == '\0') c = 'z';
		return ret;
	}
	std::string value() {
		int kind = (int)(next() % 10);
		if(kind == 0) return "";
		if(kind == 1) return word((int)(next() % 8)) + "\\";
		return word((int)(next() % (kind < 8 ? 24 : 90)));
	}
	std::string text() {
		static const char *blank[] = { " ", "\t", " \n ", " x", "\tx", "x ", "]]>" };
		if(next() % 4 == 0) return blank[next() % 7];
		return word(1 + (int)(next() % 60));
	}
	
	void fill(Xml *xml, int depth) {
		int args = (int)(next() % 5);
		// an unnamed element without arguments is a text, written as one
		if(xml->getName().size() == 0 && args == 0) args = 1;
		for(int i = 0; i < args; i++) {
			// the value first, as the committed text was made: argument order is the compiler's choice
			std::string v = value();
			xml->setArg(name().c_str(), v.c_str());
		}
		int kind = (int)(next() % 6);
		if(depth > 5 || kind == 0) return;
		if(kind == 1) { xml->setData(text().c_str()); return; }
		if(kind == 2) {
			std::string raw = text();
			if(raw.find("]]>") == std::string::npos) xml->setRawData(raw.c_str());
			return;
		}
		int count = 1 + (int)(next() % 3);
		for(int i = 0; i < count; i++) fill(xml->addChild(name().c_str()), depth + 1);
	}
	
	void build(Xml &root) {
		root.create("root");
		for(int i = 0; i < 60; i++) fill(root.addChild(name().c_str()), 1);
		// text beside elements, as the reader makes it
		const char *mixed[] = {
			"<m>t<b/>u</m>", "<m> lead<b x=\"1\"/>\n tail<c>in</c></m>", "<m><b/>&nbsp;x<c/>\t y </m>",
			"<m>a<![CDATA[<raw>]]>b</m>", "<m><br>x<\"br\">y</\"br\"></m>", "<m>&lt;&amp;<n k=\"v\">w</n></m>",
		};
		for(const char *text : mixed) {
			Xml *fragment = new Xml();
			fragment->parse(text);
			root.addChild(fragment);
		}
		// deeper than a row of tabs
		Xml *deep = &root;
		for(int i = 0; i < 40; i++) deep = deep->addChild(("d" + std::to_string(i)).c_str(), "k=\"v\"");
		deep->setData("bottom");
	}
};

std::string writerOutput(const Xml &xml) {
	return std::string(xml.getFormattedSubTree().get()) + "\n-- compact --\n" + xml.getSubTree().get() + "\n";
}

/* The writer's bytes for the tree above stay what the committed file holds:
 * a faster writer must write the same text.
 */
TEST(XmlText, WriterOutputMatchesTheCommittedText) {
	LogLines log;
	Xml root;
	VariedTree().build(root);
	std::string expected = xmlReadFile(std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/base/data/xml_writer_reference.txt");
	ASSERT_GT(expected.size(), 100000u);
	std::string got = writerOutput(root);
	size_t at = 0;
	while(at < got.size() && at < expected.size() && got[at] == expected[at]) at++;
	EXPECT_TRUE(got == expected) << "first difference at byte " << at << " of " << got.size() << ": "
		<< got.substr(at > 40 ? at - 40 : 0, 80);
	EXPECT_EQ(log.errors(), 0) << log.all().substr(0, 500);
	// and each form reads back as the tree
	Xml compact;
	compact.parse(root.getSubTree().get());
	EXPECT_EQ(full(&compact), full(&root));
	Xml formatted;
	formatted.parse(root.getFormattedSubTree().get());
	EXPECT_EQ(full(&formatted), full(&root));
}

/* The writer's kernels find the first byte of their set and copy what
 * stands before it. Texts sit in buffers of their exact size, so that a read
 * or a write past either end shows under the sanitizer: every byte value at
 * every place of short texts, with a second stop behind it, and mixed texts.
 */
template <int set> void checkScan(const std::vector<char> &text, int tag) {
	size_t n = text.size();
	size_t expected = n;
	for(size_t i = 0; i < n; i++) {
		if(XmlScan::isStop(set, (unsigned char)text[i])) { expected = i; break; }
	}
	std::vector<char> out(n);
	const char *s = n ? text.data() : "";
	char *d = n ? out.data() : nullptr;
	size_t generic = XmlScan::copyGeneric<set>(d, s, n);
	ASSERT_EQ(generic, expected) << "generic, set " << set << ", case " << tag;
	ASSERT_TRUE(std::equal(text.begin(), text.begin() + (long)expected, out.begin())) << "generic copy, case " << tag;
#ifdef VELMORA_XML_SCAN_SSE2
	std::fill(out.begin(), out.end(), 0);
	size_t sse2 = XmlScan::copySSE2<set>(d, s, n);
	ASSERT_EQ(sse2, expected) << "SSE2, set " << set << ", case " << tag;
	ASSERT_TRUE(std::equal(text.begin(), text.begin() + (long)expected, out.begin())) << "SSE2 copy, case " << tag;
#endif
	ASSERT_EQ(XmlScan::copyPlain<set>(d, s, n), expected) << "case " << tag;
}

TEST(XmlText, ScanKernelsAgree) {
	for(size_t n = 0; n <= 40; n++) {
		for(size_t pos = 0; pos < n; pos++) {
			for(int c = 0; c < 256; c++) {
				std::vector<char> text(n);
				for(size_t i = 0; i < n; i++) text[i] = (char)('a' + i % 26);
				text[pos] = (char)c;
				if(pos + 3 < n) text[pos + 3] = '<';
				// the case reads as length, place, byte
				int tag = (int)(n * 100000 + pos * 1000 + (size_t)c);
				checkScan<XmlScan::ENCODED>(text, tag);
				checkScan<XmlScan::BARE>(text, tag);
			}
		}
	}
	uint32_t seed = 3;
	const char mix[] = "\"&'<>/= \x01\x20\x21\x7f\x80\xa0\xff";
	for(int round = 0; round < 20000; round++) {
		seed = seed * 1664525u + 1013904223u;
		std::vector<char> text((seed >> 8) % 100);
		for(char &c : text) {
			seed = seed * 1664525u + 1013904223u;
			c = ((seed >> 8) % 40) ? (char)('0' + (seed >> 16) % 64) : mix[(seed >> 16) % (sizeof(mix) - 1)];
		}
		checkScan<XmlScan::ENCODED>(text, -round);
		checkScan<XmlScan::BARE>(text, -round);
	}
}

std::string encodedText(const std::string &s) {
	std::string ret;
	for(char c : s) {
		switch(c) {
			case '"': ret += "&quot;"; break;
			case '&': ret += "&amp;"; break;
			case '\'': ret += "&apos;"; break;
			case '<': ret += "&lt;"; break;
			case '>': ret += "&gt;"; break;
			default: ret += c;
		}
	}
	return ret;
}

std::string quotedText(const std::string &s) {
	return "\"" + encodedText(s) + (s.size() && s.back() == '\\' ? "&" : "") + "\"";
}

/* The writer gathers its text in blocks and writes each piece whole into
 * one: pieces of every length land on every block edge, and names, values
 * and texts longer than a block are written in runs. The text must be what
 * a plain encoder gives, in memory and in a file.
 */
TEST(XmlText, PiecesAcrossBlockEdgesAndLongTexts) {
	uint32_t seed = 7;
	auto next = [&]() { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
	auto word = [&](size_t length, int plain) {
		static const char specials[] = "\"&'<>/= \t\\";
		std::string ret;
		// long texts repeat a run of an odd length, so that runs fall anywhere
		size_t run = (length > 5003) ? 5003 : length;
		for(size_t i = 0; i < run; i++) {
			if(plain || next() % 5) ret += (char)('a' + next() % 26);
			else ret += specials[next() % (sizeof(specials) - 1)];
		}
		while(ret.size() < length) ret += ret.substr(0, std::min(run, length - ret.size()));
		return ret;
	};
	Xml root("r");
	std::string formatted = "<r>\n";
	std::string compact = "<r>";
	for(int i = 0; i < 2400; i++) {
		size_t value_length = next() % 120;
		size_t text_length = 1 + next() % 90;
		std::string name = "e" + std::to_string(i);
		int bare = 1;
		// now and then a piece longer than a block, a name among them
		if(i % 1000 == 500) value_length = (size_t)(1.5 * 1048576);
		if(i % 600 == 300) text_length = 70000;
		if(i == 700) name = word(70000, 1);
		if(i == 1300) { name = word(69999, 1) + "/"; bare = 0; }
		if(i == 1900) { name = word(70001, 0); bare = (name.find_first_of("\"&'<>/= \t\\") == std::string::npos); }
		std::string value = word(value_length, 0);
		// a text that starts with a letter is written as it stands
		std::string text = "x" + word(text_length, 0);
		Xml *child = root.addChild(name.c_str());
		child->setArg("v", value.c_str());
		child->setData(text.c_str());
		std::string written = bare ? encodedText(name) : quotedText(name);
		std::string element = "<" + written + " v=" + quotedText(value) + ">" + encodedText(text) + "</" + written + ">";
		formatted += "\t" + element + "\n";
		compact += element;
	}
	formatted += "</r>\n";
	compact += "</r>";
	ASSERT_GT(formatted.size(), (size_t)(3 << 20));
	
	String out;
	root.get_formatted_sub_tree(out, 0);
	EXPECT_TRUE(std::string(out.get(), (size_t)out.size()) == formatted);
	EXPECT_TRUE(std::string(root.getSubTree().get()) == compact);
	XmlTempDir dir;
	std::string path = dir.file("blocks.xml");
	ASSERT_EQ(root.save(path.c_str()), 1);
	EXPECT_TRUE(xmlReadFile(path) == "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + formatted);
	// after text already in the string
	String after("head");
	root.get_formatted_sub_tree(after, 0);
	EXPECT_TRUE(std::string(after.get(), (size_t)after.size()) == "head" + formatted);
}

/******************************************************************************\
*
* Binary form
*
\******************************************************************************/

// the stored layout, written independently of the engine
struct Bin {
	std::string b;
	Bin &i32(int v) { b.append((const char*)&v, 4); return *this; }
	Bin &u16(int v) { unsigned short s = (unsigned short)v; b.append((const char*)&s, 2); return *this; }
	Bin &u8(int v) { b.push_back((char)v); return *this; }
	Bin &str(const std::string &s) { i32((int)s.size() + 1); b.append(s); b.push_back('\0'); return *this; }
	Bin &table(const std::vector<std::string> &t) { i32((int)t.size()); for(auto &s : t) str(s); return *this; }
	Bin &raw(const std::string &s) { b.append(s); return *this; }
};

// root(item k=v "hello"(text raw "r"))
Bin validBinary() {
	Bin bin;
	bin.raw("xml0").table({ "root", "item", "" }).table({ "k" }).table({ "v" });
	bin.u8(0).u16(0).u8(0).u16(1);
	bin.u8(1).u16(1).u8(0).u8(0).u8(1).str("hello").u16(1);
	bin.u8(2).u16(0).u8(2).str("r").u16(0);
	return bin;
}

TEST(XmlBinary, LayoutAndIndexWidths) {
	XmlTempDir dir;
	std::string path = dir.file("w.bin");
	LogLines log;
	for(int n : { 255, 256 }) {
		Xml xml("root");
		for(int i = 0; i < n; i++) xml.addChild("c")->setArg("k", std::to_string(i).c_str());
		ASSERT_EQ(xml.save(path.c_str(), 1), 1);
		Bin expected;
		std::vector<std::string> values;
		for(int i = 0; i < n; i++) values.push_back(std::to_string(i));
		expected.raw("xml0").table({ "root", "c" }).table({ "k" }).table(values);
		expected.u8(0).u16(0).u8(0).u16(n);
		for(int i = 0; i < n; i++) {
			expected.u8(1).u16(1).u8(0);
			if(n < 256) expected.u8(i); else expected.u16(i);
			expected.u8(0).u16(0);
		}
		EXPECT_EQ(xmlReadFile(path), expected.b) << n;
		Xml back;
		EXPECT_EQ(back.load(path.c_str()), 1);
		EXPECT_EQ(dump(back), dump(xml));
	}
	EXPECT_EQ(log.lines(), 0) << log.all();
}

TEST(XmlBinary, RoundTripKeepsTheTreeAndClearsMarks) {
	XmlTempDir dir;
	std::string path = dir.file("t.bin");
	LogLines log;
	std::string big(5000, 'x');
	Xml xml;
	xml.parse(
		"<root a=\"1\" b=\"&lt;2&gt;\">"
		"<item name=\"x\">text &amp; more</item>"
		"<item name=\"x\"><![CDATA[raw <data>]]></item>"
		"<mixed>t1<inner/>t2</mixed>"
		"</root>");
	xml.addChild("big")->setData(big.c_str());
	xml.addChild("big_name")->setArg(big.c_str(), big.c_str());
	ASSERT_EQ(xml.save(path.c_str(), 1), 1);
	Xml back;
	ASSERT_EQ(back.load(path.c_str()), 1);
	// nothing of the loaded tree is marked used yet
	back.printUnusedData("t.bin");
	EXPECT_EQ(log.count("unused argument \"a=1\""), 1);
	EXPECT_EQ(log.count("unused raw data \"raw <data>\""), 1);
	EXPECT_EQ(dump(back), dump(xml));
	EXPECT_STREQ(back.getData("big").get(), big.c_str());
	EXPECT_EQ(log.errors(), 0) << log.all();
	
	// a text file that begins with the magic is taken for the binary form
	writeFile(path, "xml0<a/>");
	log.clear();
	EXPECT_EQ(back.load(path.c_str()), 0);
	EXPECT_EQ(log.errors(), 1) << log.all();
	EXPECT_EQ(log.count(" in \"" + path + "\" file\n"), 1);
}

// every element with its name, arguments, data and raw data, texts included
std::string everything(const Xml *xml) {
	std::string ret = "<" + std::string(xml->getName().get()) + "|";
	for(int i = 0; i < xml->getNumArgs(); i++) ret += std::string(xml->getArgName(i).get()) + "=" + xml->getArgValue(i).get() + "|";
	if(xml->getNumChilds() == 0) ret += "(" + std::string(xml->getData().get()) + ")";
	for(int i = 0; i < xml->getNumChilds(); i++) ret += everything(xml->getChild(i));
	return ret + ">";
}

/* The binary form keeps every element: text elements, empty ones and
 * nameless ones with children among them, the empty name being an entry of
 * the names table.
 */
TEST(XmlBinary, TextElementsSaveAndLoadBackUnchanged) {
	Xml xml("root");
	xml.addChild("");
	Xml *outer = xml.addChild("");
	outer->addChild("")->addChild("");
	xml.addChild("kept")->addChild("");
	xml.addChild("")->setData("t");
	xml.addChild("raw")->setRawData("r <d>");
	XmlTempDir dir;
	std::string path = dir.file("empty.bin");
	ASSERT_EQ(xml.save(path.c_str(), 1), 1);
	std::string bytes = xmlReadFile(path);
	const char names[] = "xml0\x04\0\0\0\x05\0\0\0root\0\x01\0\0\0\0\x05\0\0\0kept\0\x04\0\0\0raw\0";
	EXPECT_EQ(bytes.substr(0, sizeof(names) - 1), std::string(names, sizeof(names) - 1));
	Xml loaded;
	ASSERT_EQ(loaded.load(path.c_str()), 1);
	ASSERT_EQ(loaded.getNumChilds(), 5);
	EXPECT_EQ(loaded.getChild(1)->getNumChilds(), 1);
	EXPECT_EQ(loaded.getChild(2)->getNumChilds(), 1);
	EXPECT_STREQ(loaded.getChild(3)->getData().get(), "t");
	EXPECT_STREQ(loaded.getChild(4)->getData().get(), "r <d>");
	EXPECT_EQ(everything(&loaded), everything(&xml));
	// and saved again, the same bytes
	ASSERT_EQ(loaded.save(path.c_str(), 1), 1);
	EXPECT_EQ(xmlReadFile(path), bytes);
}

TEST(XmlBinary, DamagedFilesAreLoggedErrors) {
	XmlTempDir dir;
	std::string path = dir.file("bad.bin");
	
	// the valid file loads; every shorter prefix of it fails cleanly
	std::string valid = validBinary().b;
	writeFile(path, valid);
	{
		LogLines log;
		Xml xml;
		ASSERT_EQ(xml.load(path.c_str()), 1) << log.all();
		// the writer takes the data of an element with children for a cache
		EXPECT_STREQ(xml.getSubTree().get(), "<root><item k=\"v\"><![CDATA[r]]></item></root>");
		EXPECT_STREQ(xml.getData("item").get(), "hello");
		EXPECT_STREQ(xml.getChild(0)->getChild(0)->getData().get(), "r");
	}
	for(size_t n = 4; n < valid.size(); n++) {
		LogLines log;
		writeFile(path, valid.substr(0, n));
		Xml xml;
		EXPECT_EQ(xml.load(path.c_str()), 0) << n;
		EXPECT_EQ(log.errors(), 1) << n;
		EXPECT_EQ(log.count(" in \"" + path + "\" file\n"), 1) << n << log.all();
	}
	
	auto tables = []() {
		Bin bin;
		bin.raw("xml0").table({ "root", "item", "" }).table({ "k" }).table({ "v" });
		return bin;
	};
	std::string deep = tables().b;
	for(int i = 0; i < 2000; i++) deep += Bin().u8(1).u16(0).u8(0).u16(1).b;
	
	struct Case { const char *what; std::string bytes; const char *message; };
	const std::vector<Case> cases = {
		{ "magic only", "xml0", "Xml::load(): binary xml is truncated at byte 4" },
		{ "negative count", Bin().raw("xml0").i32(-1).b, "Xml::load_tokens(): bad count -1 of name strings" },
		{ "huge count", Bin().raw("xml0").i32(0x7fffffff).b, "Xml::load_tokens(): bad count 2147483647 of name strings" },
		{ "short table", Bin().raw("xml0").i32(3).str("a").str("b").b, "Xml::load_tokens(): bad count 3 of name strings" },
		{ "negative length", Bin().raw("xml0").i32(1).i32(-5).i32(0).b, "Xml::load_tokens(): bad name string length -5" },
		{ "zero length", Bin().raw("xml0").i32(1).i32(0).i32(0).b, "Xml::load_tokens(): bad name string length 0" },
		{ "long length", Bin().raw("xml0").i32(1).i32(100).i32(0).b, "Xml::load_tokens(): bad name string length 100" },
		{ "unterminated", Bin().raw("xml0").i32(1).i32(2).raw("ab").i32(0).i32(0).b, "Xml::load_tokens(): unterminated name string" },
		{ "bad name index", tables().u8(3).u16(0).u8(0).u16(0).b, "Xml::load_tree(): bad name index 3 of 3" },
		{ "bad arg name index", tables().u8(0).u16(1).u8(1).u8(0).u8(0).u16(0).b, "Xml::load_tree(): bad argument name index 1 of 1" },
		{ "bad arg value index", tables().u8(0).u16(1).u8(0).u8(9).u8(0).u16(0).b, "Xml::load_tree(): bad argument value index 9 of 1" },
		{ "no tables", Bin().raw("xml0").i32(0).i32(0).i32(0).u8(0).u16(0).u8(0).u16(0).b, "Xml::load_tree(): bad name index 0 of 0" },
		{ "too many args", tables().u8(0).u16(65535).u8(0).b, "Xml::load_tree(): bad count 65535 of arguments" },
		{ "bad data tag", tables().u8(0).u16(0).u8(3).u16(0).b, "Xml::load_tree(): bad data tag 3" },
		{ "negative data", tables().u8(0).u16(0).u8(1).i32(-1).u16(0).b, "Xml::load_tree(): bad data length -1" },
		{ "long data", tables().u8(0).u16(0).u8(2).i32(1000).u16(0).b, "Xml::load_tree(): bad data length 1000" },
		{ "too many childs", tables().u8(0).u16(0).u8(0).u16(65535).b, "Xml::load_tree(): bad count 65535 of childs" },
		{ "deep nesting", deep, "Xml::load_tree(): xml nesting is deeper than 1024 levels" },
		// its text form would be a bare text, which no reader takes back
		{ "nameless root", tables().u8(2).u16(0).u8(1).i32(2).raw(std::string("x\0", 2)).u16(0).b, "Xml::load_tree(): the root node has no name" },
	};
	for(const Case &c : cases) {
		LogLines log;
		writeFile(path, c.bytes);
		Xml xml;
		EXPECT_EQ(xml.load(path.c_str()), 0) << c.what;
		EXPECT_EQ(log.errors(), 1) << c.what << ": " << log.all();
		EXPECT_EQ(log.count(c.message), 1) << c.what << ": " << log.all();
		EXPECT_EQ(log.count(" in \"" + path + "\" file\n"), 1) << c.what;
	}
}

TEST(XmlBinary, SaveRefusesMoreThanTheCountsHold) {
	XmlTempDir dir;
	std::string path = dir.file("many.bin");
	writeFile(path, "keep");
	LogLines log;
	Xml xml("root");
	for(int i = 0; i < 65536; i++) xml.addChild(new Xml());
	EXPECT_EQ(xml.save(path.c_str(), 1), 0);
	EXPECT_EQ(log.count("Xml::save_tree(): \"root\" node has 0 arguments and 65536 childs, the binary form holds at most 65535 of each\n"), 1) << log.all();
	// the file was not touched
	EXPECT_EQ(xmlReadFile(path), "keep");
}

/* A world-like document of 10,000 elements goes text -> binary -> text and
 * comes back as the same text.
 */
TEST(XmlBinary, LargeDocumentTextBinaryText) {
	XmlTempDir dir;
	LogLines log;
	Xml world("world", "version=\"1.00\"");
	int count = 1;
	for(int n = 0; count < 10000; n++) {
		Xml *node = world.addChild("node");
		node->setIntArg("id", n);
		node->setArg("type", (n % 3) ? "ObjectMesh" : "LightOmni");
		node->setArg("name", ("node <" + std::to_string(n) + "> & \"x\"").c_str());
		count++;
		Xml *transform = node->addChild("transform");
		float m[16];
		for(int i = 0; i < 16; i++) m[i] = (float)(n * 16 + i) * 0.125f;
		transform->setFloatArrayData(m, 16);
		Xml *surface = node->addChild("surface", "name=\"body\"");
		surface->setArg("material", ("mat_" + std::to_string(n % 50)).c_str());
		Xml *props = surface->addChild("properties");
		props->setRawData("raw <text> of a script");
		count += 3;
		if(n % 10 == 0) {
			Xml *child = node->addChild("node");
			child->setBoolArg("enabled", 1);
			count++;
		}
	}
	std::string text_a = dir.file("a.xml");
	std::string binary = dir.file("b.bin");
	std::string text_b = dir.file("c.xml");
	ASSERT_EQ(world.save(text_a.c_str()), 1);
	Xml first;
	ASSERT_EQ(first.load(text_a.c_str()), 1);
	ASSERT_EQ(first.save(binary.c_str(), 1), 1);
	Xml second;
	ASSERT_EQ(second.load(binary.c_str()), 1);
	ASSERT_EQ(second.save(text_b.c_str()), 1);
	EXPECT_GE(world.get_num_named_childs() + 1, 10000);
	std::string a = xmlReadFile(text_a);
	std::string c = xmlReadFile(text_b);
	EXPECT_GT(a.size(), 500000u);
	EXPECT_TRUE(a == c) << "texts differ";
	EXPECT_LT(xmlReadFile(binary).size(), a.size());
	EXPECT_EQ(log.lines(), 0) << log.all().substr(0, 500);
}

/******************************************************************************\
*
* Files other tools read
*
\******************************************************************************/

// the peer's reading of a file: its exit status and what it printed
struct XmlLintResult {
	int status;
	std::string out;
};

int xmlLintFound() {
	static int found = (system("command -v xmllint >/dev/null 2>&1") == 0);
	return found;
}

XmlLintResult xmlLint(const std::string &options, const std::string &path) {
	XmlLintResult ret = { -1, std::string() };
	std::string cmd = "xmllint " + options + " '" + path + "' 2>&1";
	FILE *pipe = popen(cmd.c_str(), "r");
	if(pipe == nullptr) return ret;
	char buffer[4096];
	size_t n;
	while((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) ret.out.append(buffer, n);
	ret.status = pclose(pipe);
	return ret;
}

std::string xmlC14nText(const char *s, int size, int attribute) {
	std::string ret;
	for(int i = 0; i < size; i++) {
		char c = s[i];
		if(c == '&') ret += "&amp;";
		else if(c == '<') ret += "&lt;";
		else if(c == '>' && attribute == 0) ret += "&gt;";
		else if(c == '"' && attribute) ret += "&quot;";
		else if(c == '\t' && attribute) ret += "&#x9;";
		else if(c == '\n' && attribute) ret += "&#xA;";
		else if(c == '\r') ret += "&#xD;";
		else ret += c;
	}
	return ret;
}

/* What a canonicalising peer prints for a tree: arguments in name order,
 * every text where it stands, raw or not, empty elements with a close tag.
 */
std::string xmlC14n(const Xml *xml) {
	const String &data = xml->getData();
	if(xml->getName().size() == 0 && xml->getNumArgs() == 0 && xml->getNumChilds() == 0) return xmlC14nText(data.get(), data.size(), 0);
	std::vector<std::pair<std::string, std::string>> args;
	for(int i = 0; i < xml->getNumArgs(); i++) args.emplace_back(xml->getArgName(i).get(), xml->getArgValue(i).get());
	std::sort(args.begin(), args.end());
	std::string ret = "<" + std::string(xml->getName().get());
	for(const auto &arg : args) ret += " " + arg.first + "=\"" + xmlC14nText(arg.second.data(), (int)arg.second.size(), 1) + "\"";
	ret += ">";
	if(xml->getNumChilds() == 0) ret += xmlC14nText(data.get(), data.size(), 0);
	for(int i = 0; i < xml->getNumChilds(); i++) ret += xmlC14n(xml->getChild(i));
	return ret + "</" + xml->getName().get() + ">";
}

/* Texts the reader would take for indentation, or lose after an empty tag,
 * are saved so that the engine reads them back and a strict reader finds a
 * well-formed document with the same elements, arguments and text.
 */
TEST(XmlText, SavedTextIsWellFormedAndReadsAlike) {
	struct Case { const char *text; const char *data; };
	const Case cases[] = {
		{ "<a><b>x</b>\n y</a>", nullptr },
		{ "<p>Hello <em>w</em> again</p>", nullptr },
		{ "<a><b/> y<c/>\t z <d>u</d>\n</a>", nullptr },
		{ "<a x=\"1\"><b/>&amp; &lt; &gt; &quot; &apos;<c/> x]]&gt;y</a>", nullptr },
		{ "<a><![CDATA[x]]]]><![CDATA[>y]]><b/><![CDATA[ ]]></a>", nullptr },
		{ "<a k=\" \" v=\"\">t</a>", nullptr },
		{ "<item name=\"a\" type=\"string\"/>", " " },
		{ "<item name=\"a\" type=\"string\"/>", "\t" },
		{ "<item/>", "\n" },
		{ "<item/>", " \t\n " },
		{ "<item/>", "  lead and trail  " },
		{ "<item/>", "\ttab\tinside\t" },
		{ "<item/>", "a]]>b & <c>" },
	};
	XmlTempDir dir;
	std::string path = dir.file("case.xml");
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + (c.data ? std::string(" data \"") + c.data + "\"" : std::string()));
		LogLines log;
		Xml xml;
		xml.parse(c.text);
		if(c.data) xml.setData(c.data);
		ASSERT_EQ(log.errors(), 0) << log.all();
		ASSERT_EQ(xml.save(path.c_str()), 1);
		std::string text = xmlReadFile(path);
		EXPECT_EQ(text.find("&nbsp;"), std::string::npos) << text;
		Xml back;
		ASSERT_EQ(back.load(path.c_str()), 1) << text;
		EXPECT_EQ(full(&back), full(&xml)) << text;
		// saved again, the file stays what it was
		ASSERT_EQ(back.save(path.c_str()), 1);
		EXPECT_EQ(xmlReadFile(path), text);
		if(xmlLintFound() == 0) continue;
		// a document that is not well-formed fails with the parser's message
		XmlLintResult canonical = xmlLint("--c14n", path);
		EXPECT_EQ(canonical.status, 0) << canonical.out << text;
		EXPECT_EQ(canonical.out, xmlC14n(&xml)) << text;
	}
	if(xmlLintFound() == 0) GTEST_SKIP() << "xmllint is not installed";
}

/* Blank configuration values: the file is well-formed and reads back. */
TEST(XmlText, BlankConfigurationValuesAreWellFormed) {
	XmlTempDir dir;
	std::string path = dir.file("velmora.cfg");
	const char *values[] = { " ", "\t", "\n", "  x  ", "", "&nbsp;" };
	{
		// a new configuration: there is no file to read yet
		LogLines fresh;
		Config config(path.c_str());
		EXPECT_EQ(fresh.count("Config::load(): can't open"), 1) << fresh.all();
		for(int i = 0; i < (int)(sizeof(values) / sizeof(values[0])); i++) config.setString(("v" + std::to_string(i)).c_str(), values[i]);
		config.setInt("count", 3);
	}
	LogLines log;
	Config config(path.c_str());
	for(int i = 0; i < (int)(sizeof(values) / sizeof(values[0])); i++) {
		EXPECT_STREQ(config.getString(("v" + std::to_string(i)).c_str()), values[i]) << i;
	}
	EXPECT_EQ(config.getInt("count"), 3);
	EXPECT_EQ(log.errors(), 0) << log.all();
	if(xmlLintFound() == 0) GTEST_SKIP() << "xmllint is not installed";
	XmlLintResult check = xmlLint("--noout", path);
	EXPECT_EQ(check.status, 0) << check.out << xmlReadFile(path);
	for(int i = 0; i < (int)(sizeof(values) / sizeof(values[0])); i++) {
		XmlLintResult value = xmlLint("--xpath 'string(/config/item[@name=\"v" + std::to_string(i) + "\"])'", path);
		EXPECT_EQ(value.out, std::string(values[i]) + "\n") << i << "\n" << xmlReadFile(path);
	}
}

/* Files written before blank texts were kept this way load as they did. */
TEST(XmlText, FilesOfTheOldBlankFormStillLoad) {
	struct Case { const char *text; const char *data; };
	const Case cases[] = {
		{ "<a><b>x</b>&\n y</a>", "x\n y" },
		{ "<p>Hello <em>w</em>&nbsp;again</p>", "Hello w again" },
		{ "<item name=\"a\" type=\"string\">&nbsp;</item>", " " },
		{ "<item name=\"a\" type=\"string\">&\t</item>", "\t" },
		{ "<a><b/>&nbsp;x<c/>&\t y </a>", " x\t y " },
	};
	XmlTempDir dir;
	std::string path = dir.file("old.xml");
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		writeFile(path, c.text);
		Xml xml;
		ASSERT_EQ(xml.load(path.c_str()), 1);
		std::string text;
		for(int i = 0; i < xml.getNumChilds(); i++) {
			const Xml *child = xml.getChild(i);
			text += child->getNumChilds() ? child->getChild(0)->getData().get() : child->getData().get();
		}
		EXPECT_EQ(text, c.data);
	}
}

/******************************************************************************\
*
* Depth
*
\******************************************************************************/

/* One limit for both ways: what load refuses, save refuses too, in either
 * form, and leaves the file as it was.
 */
TEST(XmlText, SaveRefusesWhatLoadRefuses) {
	XmlTempDir dir;
	for(int binary = 0; binary < 2; binary++) {
		SCOPED_TRACE(binary ? "binary" : "text");
		std::string path = dir.file(binary ? "deep.bin" : "deep.xml");
		Xml xml("a");
		Xml *deep = &xml;
		for(int i = 1; i < Xml::MAX_DEPTH; i++) deep = deep->addChild("a");
		LogLines log;
		ASSERT_EQ(xml.save(path.c_str(), binary), 1);
		Xml back;
		EXPECT_EQ(back.load(path.c_str()), 1);
		EXPECT_EQ(dump(back), dump(xml));
		// one level more
		deep->addChild("b");
		writeFile(path, "keep");
		EXPECT_EQ(xml.save(path.c_str(), binary), 0);
		EXPECT_EQ(log.count("Xml::save(): xml nesting is deeper than 1024 levels, \"" + path + "\" file is not written\n"), 1) << log.all();
		EXPECT_EQ(xmlReadFile(path), "keep");
		EXPECT_EQ(log.errors(), 1);
	}
	// the texts of a subtree are refused alike
	Xml xml("a");
	Xml *deep = &xml;
	for(int i = 0; i < Xml::MAX_DEPTH + 5; i++) deep = deep->addChild("a");
	deep->setData("x");
	LogLines log;
	EXPECT_STREQ(xml.getFormattedSubTree().get(), "");
	EXPECT_STREQ(xml.getSubTree().get(), "");
	EXPECT_EQ(log.count("Xml::getFormattedSubTree(): xml nesting is deeper than 1024 levels\n"), 1) << log.all().substr(0, 300);
	EXPECT_EQ(log.count("Xml::getSubTree(): xml nesting is deeper than 1024 levels\n"), 1);
}

/* A tree built in code may be far deeper than any file: building, copying,
 * tokenizing, saving and deleting it neither recurses per level nor ends the
 * process.
 */
TEST(Xml, TreesOfAnyDepthCopyTokenizeSaveAndDelete) {
	enum { DEPTH = 100000 };
	XmlTempDir dir;
	LogLines log;
	Xml *root = new Xml("root");
	Xml *deep = root;
	for(int i = 0; i < DEPTH; i++) {
		deep = deep->addChild("n");
		if(i % 1000 == 0) {
			deep->setArg("k", "v");
			deep->addChild("leaf")->setData(" ");
		}
	}
	deep->setData("bottom");
	
	Xml *copy = new Xml(*root);
	int levels = 0;
	const Xml *walk = copy;
	while(walk->getNumChilds()) {
		walk = walk->getChild(walk->getNumChilds() - 1);
		levels++;
	}
	EXPECT_EQ(levels, DEPTH);
	EXPECT_STREQ(walk->getData().get(), "bottom");
	
	Xml::Tokens tokens;
	EXPECT_EQ(copy->get_tokens(tokens), 1);
	EXPECT_EQ(tokens.names.size(), 3);
	EXPECT_EQ(tokens.arg_values.size(), 1);
	
	// copied into an element of its own, a subtree copies what it held before
	Xml *low = const_cast<Xml*>(walk->getParent()->getParent());
	low->getChild(0)->copy(*low);
	EXPECT_EQ(low->getChild(0)->getNumChilds(), 2);
	EXPECT_EQ(std::string(low->getChild(0)->getSubTree().get()), "<n><n>bottom</n><n><n>bottom</n></n></n>");
	EXPECT_EQ(copy->get_num_named_childs(), DEPTH + 100 + 2);
	
	std::string path = dir.file("deep.xml");
	EXPECT_EQ(root->save(path.c_str(), 0), 0);
	EXPECT_EQ(root->save(path.c_str(), 1), 0);
	EXPECT_STREQ(root->getSubTree().get(), "");
	EXPECT_EQ(log.count("xml nesting is deeper than 1024 levels"), 3) << log.all().substr(0, 500);
	
	// a deep element taken out of its tree, and the trees themselves
	Xml *part = root->removeChild(deep->getParent());
	ASSERT_EQ(part, deep->getParent());
	EXPECT_EQ(part->getParent(), nullptr);
	delete part;
	delete copy;
	delete root;
}

/* A root element needs a name in either form: a document without one is no
 * XML, and the binary reader refuses it.
 */
TEST(XmlBinary, SaveRefusesANamelessRoot) {
	XmlTempDir dir;
	Xml roots[3];
	roots[0].setArg("k", "v");
	roots[1].addChild("child");
	roots[2].setData("text");
	for(int binary = 0; binary < 2; binary++) {
		for(Xml &xml : roots) {
			SCOPED_TRACE(binary);
			std::string path = dir.file("nameless.xml");
			writeFile(path, "keep");
			LogLines log;
			EXPECT_EQ(xml.save(path.c_str(), binary), 0);
			EXPECT_EQ(log.count("Xml::save(): the root node has no name, \"" + path + "\" file is not written\n"), 1) << log.all();
			EXPECT_EQ(xmlReadFile(path), "keep");
		}
	}
}

} // namespace
