// Config: typed items, the file it reads, and the file it writes when deleted.

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/Config.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/Console.h"
#include "common/CommaLocale.h"
#include "common/SaveFaults.h"

namespace {

// Gives each test its own directory and console. A Config made in a test body is deleted before
// TearDown runs, so the save in its destructor still finds both.
struct ConfigTest : public testing::Test {
	void SetUp() override {
		// mkdtemp fills in the X characters in place, so this must be a writable array, and the
		// path is copied to dir because the array ends with SetUp.
		char pattern[] = "/tmp/velmora-cfg-XXXXXX";
		const char *d = mkdtemp(pattern);
		ASSERT_NE(d, nullptr);
		dir = std::string(d) + "/";
		path = dir + "velmora.cfg";
		engine.console = &console;
	}
	void TearDown() override {
		engine.console = nullptr;
		std::string cmd = "rm -rf '" + dir + "'";
		// The prefix, 17 characters long, is compared before anything is removed. If mkdtemp
		// failed, dir is empty, the comparison fails and rm is not run.
		if(dir.compare(0, 17, "/tmp/velmora-cfg-") == 0 && system(cmd.c_str()) != 0) { }
	}
	
	// Replaces the whole file. Call it when no live Config will still save to path, because that
	// save would overwrite the text.
	void write(const std::string &text) {
		std::ofstream out(path, std::ios::binary);
		out << text;
	}
	// A file that can't be opened reads as an empty string.
	std::string read() const {
		std::ifstream in(path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	// Counts lines that contain the text, not occurrences, so a message can be matched by its
	// beginning alone. Lines add up until clearLines is called.
	int count(const std::string &text) const {
		int ret = 0;
		for(int i = 0; i < console.getNumLines(); i++) {
			if(strstr(console.getLine(i), text.c_str())) ret++;
		}
		return ret;
	}
	// Whatever isn't a plain message counts, so a result of 0 means that nothing at all was
	// complained about.
	int errors() const {
		int ret = 0;
		for(int i = 0; i < console.getNumLines(); i++) {
			if(console.getLineLevel(i) != Console::LEVEL_MESSAGE) ret++;
		}
		return ret;
	}
	std::string all() const {
		std::string ret;
		for(int i = 0; i < console.getNumLines(); i++) ret += console.getLine(i);
		return ret;
	}
	
	std::string dir;
	std::string path;
	Console console;
};

const char *configHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// settings of a realistic size
void configSaveFill(Config &config,int seed) {
	// The names are the same for every seed and the values differ: item_2 is "value 63" with seed
	// 1 and "value 64" with seed 2. Filling again therefore replaces items, and the number stays
	// at 136.
	for(int i = 0; i < 136; i++) {
		std::string name = "item_" + std::to_string(i);
		config.setString(name.c_str(), ("value " + std::to_string(i * 31 + seed)).c_str());
	}
}

// A file cut short fails to parse or has too few items. The values aren't looked at, so the
// settings from before a save and those from after it both pass.
int configSaveLoadsWhole(const std::string &path) {
	Xml xml;
	if(xml.load(path.c_str()) == 0 || xml.getName() != "config") return 0;
	return xml.getNumChilds() == 136;
}

TEST_F(ConfigTest, SavesItsItemsWhenDeleted) {
	{
		// The inner block matters: the file is written when the Config is deleted at its end, and
		// the checks below read that file. There is no file yet, hence the one complaint about
		// opening it.
		Config config(path.c_str());
		EXPECT_EQ(count("Config::load(): can't open \"" + path + "\" file\n"), 1) << all();
		config.setInt("console_num_history", 16);
		config.setFloat("controls_mouse_sensitivity", 0.5f);
		// A bool keeps the number it was given while in memory, but is written as 1, so 7 comes
		// back as 1 after loading.
		config.setBool("b", 7);
		config.setString("s", "text & <more>");
		config.setString("empty", "");
		EXPECT_EQ(config.getBool("b"), 7);
	}
	// The items stand in order of name, not in the order they were set, and an empty string
	// becomes an element without content.
	EXPECT_EQ(read(), std::string(configHeader) +
		"<config version=\"1.00\">\n"
		"\t<item name=\"b\" type=\"bool\">1</item>\n"
		"\t<item name=\"console_num_history\" type=\"int\">16</item>\n"
		"\t<item name=\"controls_mouse_sensitivity\" type=\"float\">0.5</item>\n"
		"\t<item name=\"empty\" type=\"string\"/>\n"
		"\t<item name=\"s\" type=\"string\">text &amp; &lt;more&gt;</item>\n"
		"</config>\n");
	
	console.clearLines();
	Config config(path.c_str());
	EXPECT_EQ(count("Loading \"" + path + "\"...\n"), 1);
	EXPECT_EQ(errors(), 0) << all();
	EXPECT_EQ(config.getInt("console_num_history"), 16);
	EXPECT_FLOAT_EQ(config.getFloat("controls_mouse_sensitivity"), 0.5f);
	EXPECT_EQ(config.getBool("b"), 1);
	EXPECT_STREQ(config.getString("s"), "text & <more>");
	EXPECT_STREQ(config.getString("empty"), "");
	EXPECT_STREQ(config.getName(), path.c_str());
}

TEST_F(ConfigTest, BadItemsAreSkippedOneByOne) {
	// Each line tries one thing: a word as a bool, an unknown type, a missing name, a missing
	// type, a foreign node, an extra attribute and a repeated name. The version "2.00" is accepted
	// as well.
	write(std::string(configHeader) +
		"<config version=\"2.00\">\n"
		"\t<item name=\"a\" type=\"bool\">TRUE</item>\n"
		"\t<item name=\"d\" type=\"double\">1.5</item>\n"
		"\t<item type=\"int\">1</item>\n"
		"\t<item name=\"n\">1</item>\n"
		"\t<other name=\"o\" type=\"int\">1</other>\n"
		"\t<item name=\"i\" type=\"int\" extra=\"x\">42</item>\n"
		"\t<item name=\"f\" type=\"float\">1.25</item>\n"
		"\t<item name=\"i\" type=\"int\">43</item>\n"
		"</config>\n");
	Config config(path.c_str());
	EXPECT_EQ(count("Config::load(): unknown item type \"double\"\n"), 1) << all();
	EXPECT_EQ(count("Config::load(): unknown item name\n"), 1);
	EXPECT_EQ(count("Config::load(): unknown item type\n"), 1);
	EXPECT_EQ(count("Config::load(): unknown node \"other\"\n"), 1);
	// An attribute nobody asked for is reported, but its item is still loaded.
	EXPECT_EQ(count("Xml::printUnusedData(): unused argument \"extra=x\" in \"item\" node in \"" + path + "\" file\n"), 1);
	EXPECT_EQ(config.isExist("d"), 0);
	EXPECT_EQ(config.getBool("a"), 1);
	// a later item of the same name wins
	EXPECT_EQ(config.getInt("i"), 43);
	EXPECT_FLOAT_EQ(config.getFloat("f"), 1.25f);
	
	// an item of another type counts as missing
	console.clearLines();
	// isExist looks at the name alone, while the getters also want the type. On a mismatch they
	// report it and return 0 or an empty string.
	EXPECT_EQ(config.isExist("a"), 1);
	EXPECT_EQ(config.getInt("a"), 0);
	EXPECT_EQ(config.getFloat("a"), 0.0f);
	EXPECT_STREQ(config.getString("a"), "");
	EXPECT_EQ(config.getBool("i"), 0);
	EXPECT_EQ(count("Config::getInt(): can't find \"a\" int item in config\n"), 1) << all();
	EXPECT_EQ(count("Config::getFloat(): can't find \"a\" float item in config\n"), 1);
	EXPECT_EQ(count("Config::getString(): can't find \"a\" string item in config\n"), 1);
	EXPECT_EQ(count("Config::getBool(): can't find \"i\" bool item in config\n"), 1);
	
	config.remove("a");
	EXPECT_EQ(config.isExist("a"), 0);
	config.remove("a");
	EXPECT_EQ(count("Config::remove(): can't find \"a\" item in config\n"), 1);
}

TEST_F(ConfigTest, BadRootLeavesTheConfigurationEmpty) {
	// The version is missing, then empty, then the root has another name. The item inside is valid
	// each time, so finding it would mean that the root wasn't checked.
	const char *roots[] = {
		"<config>\n\t<item name=\"a\" type=\"int\">1</item>\n</config>\n",
		"<config version=\"\">\n\t<item name=\"a\" type=\"int\">1</item>\n</config>\n",
		"<settings version=\"1.00\">\n\t<item name=\"a\" type=\"int\">1</item>\n</settings>\n",
	};
	for(const char *root : roots) {
		console.clearLines();
		write(root);
		Config config(path.c_str());
		EXPECT_EQ(count("Config::load(): bad config file \"" + path + "\"\n"), 1) << root << all();
		EXPECT_EQ(config.isExist("a"), 0);
		// Renamed before it is deleted, so that its save goes to another file in the same
		// directory, which TearDown removes too.
		config.setName((dir + "other.cfg").c_str());
	}
	// a file that is no XML at all
	console.clearLines();
	// The root is never closed, so parsing fails and the report is "can't open" instead of "bad
	// config file".
	write("<config version=\"1.00\">");
	Config broken(path.c_str());
	EXPECT_EQ(count("Config::load(): can't open \"" + path + "\" file\n"), 1) << all();
	broken.setName((dir + "other.cfg").c_str());
}

TEST_F(ConfigTest, ValuesKeepTheirForm) {
	{
		Config config(path.c_str());
		// Floats are written with six significant digits, so 1.23456789 comes back as 1.23457.
		config.setFloat("f", 1.23456789f);
		config.setFloat("small", 1e-7f);
		config.setString("blank", "   ");
		config.setString("inner", "  a b  ");
		config.setInt("neg", -12);
		// a setter changes the type
		config.setInt("t", 1);
		config.setString("t", "now a string");
	}
	Config config(path.c_str());
	EXPECT_FLOAT_EQ(config.getFloat("f"), 1.23457f);
	EXPECT_FLOAT_EQ(config.getFloat("small"), 1e-7f);
	// white space alone and inner blanks stay
	EXPECT_STREQ(config.getString("blank"), "   ");
	EXPECT_STREQ(config.getString("inner"), "  a b  ");
	EXPECT_EQ(config.getInt("neg"), -12);
	EXPECT_STREQ(config.getString("t"), "now a string");
}

/* A host in a locale whose decimal point is a comma: the file holds points
 * and the second start reads the values back.
 */
TEST_F(ConfigTest, FloatsKeepThePointInACommaLocale) {
	// Stands outside the inner block so that it covers both the save at the end of that block and
	// the second load.
	COMMA_LOCALE_SCOPE(locale);
	{
		Config config(path.c_str());
		config.setFloat("video_gamma", 1.25f);
		config.setFloat("x", 1.5f);
		config.setFloat("small", -1e-7f);
	}
	std::string text = read();
	EXPECT_NE(text.find(">1.25</item>"), std::string::npos) << text;
	EXPECT_NE(text.find(">1.5</item>"), std::string::npos) << text;
	EXPECT_NE(text.find(">-1e-07</item>"), std::string::npos) << text;
	// No name or value here contains a comma, so one found anywhere would have come from a number.
	EXPECT_EQ(text.find(','), std::string::npos) << text;
	// The first start may have left complaints about the missing file, so the second is measured
	// against this count and not against 0.
	int before = errors();
	Config config(path.c_str());
	EXPECT_FLOAT_EQ(config.getFloat("video_gamma"), 1.25f);
	EXPECT_FLOAT_EQ(config.getFloat("x"), 1.5f);
	EXPECT_FLOAT_EQ(config.getFloat("small"), -1e-7f);
	EXPECT_EQ(errors(), before) << all();
}

TEST_F(ConfigTest, NamesWithQuotesAndBracketsRoundTrip) {
	// The text "amp&amp;" has to come back as it stands, not shortened to "amp&". The empty name
	// is a valid one, unlike an item with no name attribute.
	const char *names[] = {
		"quote\"inside",
		"<angle>",
		"amp&amp;",
		"two words",
		"'apos'",
		"a=b/c",
		"bind\\",
		"",
	};
	{
		Config config(path.c_str());
		int i = 0;
		// Each value is the position of its name in the list, so two names mixed up or merged
		// would show as a wrong number.
		for(const char *name : names) config.setInt(name, i++);
	}
	console.clearLines();
	Config config(path.c_str());
	EXPECT_EQ(errors(), 0) << all() << read();
	int i = 0;
	for(const char *name : names) {
		EXPECT_EQ(config.isExist(name), 1) << name << "\n" << read();
		EXPECT_EQ(config.getInt(name), i++) << name;
	}
	EXPECT_NE(read().find("name=\"quote&quot;inside\""), std::string::npos) << read();
}

/* Values the file can't carry as they stand: blanks alone are kept, a float
 * without a finite value is refused when set, an int out of range is clamped;
 * each of the last two with a warning, never silently.
 */
TEST_F(ConfigTest, ValuesOutOfTheirFormAreKeptOrReported) {
	{
		Config config(path.c_str());
		config.setString("one blank", " ");
		config.setString("tab", "\t");
		config.setFloat("kept", 2.5f);
		console.clearLines();
		// The product is beyond the range of a float and becomes infinity. The item must still
		// hold 2.5 after the next load.
		config.setFloat("kept", 1e38f * 100.0f);
		config.setFloat("nan", nanf(""));
		EXPECT_EQ(count("Config::setFloat(): \"kept\" float item can't hold inf, the item is left as it was"), 1) << all();
		// The text stops before the value, so the check doesn't depend on how a NaN is printed.
		EXPECT_EQ(count("Config::setFloat(): \"nan\" float item can't hold"), 1) << all();
		EXPECT_EQ(config.isExist("nan"), 0);
	}
	{
		Config config(path.c_str());
		EXPECT_STREQ(config.getString("one blank"), " ");
		EXPECT_STREQ(config.getString("tab"), "\t");
		EXPECT_FLOAT_EQ(config.getFloat("kept"), 2.5f);
	}
	// Has to follow the closing of the block above, because the Config deleted there saves to the
	// same path.
	write(std::string(configHeader) + "<config version=\"1.00\">\n"
		"\t<item name=\"big\" type=\"int\">99999999999</item>\n"
		"\t<item name=\"small\" type=\"int\">-99999999999</item>\n"
		"\t<item name=\"hex\" type=\"int\">0xffffffff</item>\n"
		"\t<item name=\"limit\" type=\"int\">-2147483648</item>\n"
		"\t<item name=\"huge\" type=\"float\">1e40</item>\n"
		"\t<item name=\"word\" type=\"float\">-inf</item>\n"
		"</config>\n");
	console.clearLines();
	Config config(path.c_str());
	EXPECT_EQ(config.getInt("big"), 2147483647);
	// Written as a subtraction because 2147483648 doesn't fit an int, so the lowest value can't be
	// a plain literal.
	EXPECT_EQ(config.getInt("small"), -2147483647 - 1);
	// Hex digits that fill 32 bits are taken as the bit pattern, so this gives -1 and isn't
	// clamped.
	EXPECT_EQ(config.getInt("hex"), -1);
	EXPECT_EQ(config.getInt("limit"), -2147483647 - 1);
	EXPECT_EQ(count("Config::load(): \"big\" int item value \"99999999999\" is out of range, clamped to 2147483647"), 1) << all();
	EXPECT_EQ(count("Config::load(): \"small\" int item value"), 1) << all();
	// The lowest int is still in range, so it must load without a warning.
	EXPECT_EQ(count("\"limit\" int item"), 0) << all();
	// Loaded floats pass through setFloat too, so 1e40 is refused there just like a value set by
	// code.
	EXPECT_EQ(count("Config::setFloat(): \"huge\" float item can't hold inf"), 1) << all();
	EXPECT_EQ(config.isExist("huge"), 0);
	// the word an infinity is written with is that infinity, refused alike
	EXPECT_EQ(count("Config::setFloat(): \"word\" float item can't hold -inf"), 1) << all();
	EXPECT_EQ(config.isExist("word"), 0);
}

TEST_F(ConfigTest, BinaryFileLoadsToo) {
	// the configuration reads whatever form the XML loader recognises
	{
		Config config(path.c_str());
		config.setInt("x", 5);
	}
	{
		Xml xml;
		ASSERT_EQ(xml.load(path.c_str()), 1);
		// Writes the same content back over the text file in the binary form, which the Config
		// below has to recognise by itself.
		ASSERT_EQ(xml.save(path.c_str(), 1), 1);
	}
	Config config(path.c_str());
	EXPECT_EQ(config.getInt("x"), 5);
}

} // namespace

// The shutdown save and what can go wrong with it.

// a settings file that can't be read is kept under another name, byte for
// byte, and the defaults go to a new file under its name
TEST_F(ConfigTest, UnreadableFileIsSetAsideNotOverwritten) {
	// The text breaks off inside the second item's tag, so even the complete first item can't be
	// relied on.
	const std::string broken = "<config version=\"1.00\"><item name=\"a\" type=\"int\">1</item><item na";
	write(broken);
	{
		Config config(path.c_str());
		config.setInt("default", 7);
	}
	EXPECT_EQ(test_common::saveFaultsRead(path + ".bad"), broken);
	Config again(path.c_str());
	EXPECT_EQ(again.getInt("default"), 7);
	// The console isn't cleared in between, so 1 means that the first start complained and the
	// second read its file without trouble.
	EXPECT_EQ(count("Config::Config(): can't read"), 1);
}

// every failing call of the shutdown save leaves the previous settings whole
TEST_F(ConfigTest, FailedSaveKeepsPreviousSettings) {
	{
		Config config(path.c_str());
		configSaveFill(config, 1);
	}
	// The checks below prove something only if a whole file is there before the first failing
	// save.
	ASSERT_TRUE(configSaveLoadsWhole(path));
	Config config(path.c_str());
	configSaveFill(config, 2);
	int tried = test_common::forEachSaveFault(
		[&]() { return config.save(path.c_str()); },
		[&]() {
			EXPECT_TRUE(configSaveLoadsWhole(path));
			EXPECT_EQ(count("Xml::save(): can't write"), 1);
			// Clearing after each fault lets the count above demand exactly one report per failed
			// save.
			console.clearLines();
		});
	// Guards against a run that hardly met a failing call and so would pass without testing
	// anything.
	EXPECT_GT(tried, 3);
}

// killed in the middle of its rewrite, the settings file is still whole
TEST_F(ConfigTest, KilledSaveLeavesWholeSettings) {
	Config config(path.c_str());
	configSaveFill(config, 3);
	// A complete save comes first, so there is a whole file to lose before the first kill.
	ASSERT_EQ(config.save(path.c_str()), 1);
	test_common::killDuringSaves(12, 3000,
		[&](int n) { configSaveFill(config, n); config.save(path.c_str()); },
		[&]() { EXPECT_TRUE(configSaveLoadsWhole(path)); });
}
