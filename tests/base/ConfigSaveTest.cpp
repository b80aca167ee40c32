// The settings file survives what can go wrong while it is saved: a file
// that can't be read is set aside, a failing save leaves the previous file
// and a killed one leaves a whole file.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/Config.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/Console.h"
#include "common/SaveFaults.h"

namespace {

struct ConfigSaveTest : public testing::Test {
	void SetUp() override {
		char pattern[] = "/tmp/velmora-cfgsave-XXXXXX";
		const char *d = mkdtemp(pattern);
		ASSERT_NE(d, nullptr);
		dir = std::string(d) + "/";
		path = dir + "velmora.cfg";
		engine.console = &console;
	}
	void TearDown() override {
		engine.console = nullptr;
		std::string cmd = "rm -rf '" + dir + "'";
		if(dir.compare(0, 21, "/tmp/velmora-cfgsave-") == 0 && system(cmd.c_str()) != 0) { }
	}
	void write(const std::string &file,const std::string &text) {
		std::ofstream out(file, std::ios::binary);
		out << text;
	}
	std::string read(const std::string &file) const { return test_common::saveFaultsRead(file); }
	int count(const char *text) const {
		int ret = 0;
		for(int i = 0; i < console.getNumLines(); i++) ret += (strstr(console.getLine(i), text) != nullptr);
		return ret;
	}
	
	std::string dir;
	std::string path;
	Console console;
};

// settings of a realistic size
void configSaveFill(Config &config,int seed) {
	for(int i = 0; i < 136; i++) {
		std::string name = "item_" + std::to_string(i);
		config.setString(name.c_str(), ("value " + std::to_string(i * 31 + seed)).c_str());
	}
}

int configSaveLoadsWhole(const std::string &path) {
	Xml xml;
	if(xml.load(path.c_str()) == 0 || xml.getName() != "config") return 0;
	return xml.getNumChilds() == 136;
}

} // namespace

// a settings file that can't be read is kept under another name, byte for
// byte, and the defaults go to a new file under its name
TEST_F(ConfigSaveTest, UnreadableFileIsSetAsideNotOverwritten) {
	const std::string broken = "<config version=\"1.00\"><item name=\"a\" type=\"int\">1</item><item na";
	write(path, broken);
	{
		Config config(path.c_str());
		config.setInt("default", 7);
	}
	EXPECT_EQ(read(path + ".bad"), broken);
	Config again(path.c_str());
	EXPECT_EQ(again.getInt("default"), 7);
	EXPECT_EQ(count("Config::Config(): can't read"), 1);
}

// every failing call of the shutdown save leaves the previous settings whole
TEST_F(ConfigSaveTest, FailedSaveKeepsPreviousSettings) {
	{
		Config config(path.c_str());
		configSaveFill(config, 1);
	}
	ASSERT_TRUE(configSaveLoadsWhole(path));
	Config config(path.c_str());
	configSaveFill(config, 2);
	int tried = test_common::forEachSaveFault(
		[&]() { return config.save(path.c_str()); },
		[&]() {
			EXPECT_TRUE(configSaveLoadsWhole(path));
			EXPECT_EQ(count("Xml::save(): can't write"), 1);
			console.clearLines();
		});
	EXPECT_GT(tried, 3);
}

// killed in the middle of its rewrite, the settings file is still whole
TEST_F(ConfigSaveTest, KilledSaveLeavesWholeSettings) {
	Config config(path.c_str());
	configSaveFill(config, 3);
	ASSERT_EQ(config.save(path.c_str()), 1);
	test_common::killDuringSaves(16, 3000,
		[&](int n) { configSaveFill(config, n); config.save(path.c_str()); },
		[&]() { EXPECT_TRUE(configSaveLoadsWhole(path)); });
}
