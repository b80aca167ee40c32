// The guide docs/first-game.md followed as a newcomer would: its files are
// written where it says, its shell commands run in order (the launcher
// without a window and with the game's scripted end), and the log holds the
// lines it promises. The game it ends with is the one in data/first_game.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// a fenced block of the guide: its info string ("sh", "cpp PATH", "text
// log") and its text
struct LauncherGuideBlock {
	std::string info;
	std::string text;
	int line;
};

std::vector<LauncherGuideBlock> launcherGuide_blocks(const std::string &markdown) {
	std::vector<LauncherGuideBlock> blocks;
	size_t at = 0;
	int line = 1;
	bool inside = false;
	LauncherGuideBlock block;
	while(at < markdown.size()) {
		size_t end = markdown.find('\n', at);
		if(end == std::string::npos) end = markdown.size();
		std::string text = markdown.substr(at, end - at);
		if(text.compare(0, 3, "```") == 0) {
			if(inside) {
				blocks.push_back(block);
			} else {
				block = LauncherGuideBlock();
				block.info = text.substr(3);
				block.line = line;
			}
			inside = !inside;
		} else if(inside) {
			block.text += text + "\n";
		}
		at = end + 1;
		line++;
	}
	EXPECT_FALSE(inside) << "a block of the guide is not closed";
	return blocks;
}

// the words of an info string
std::vector<std::string> launcherGuide_words(const std::string &info) {
	std::vector<std::string> words;
	std::string word;
	for(char c : info + " ") {
		if(c == ' ') {
			if(word.size()) words.push_back(word);
			word.clear();
		} else {
			word += c;
		}
	}
	return words;
}

void launcherGuide_make_dirs(const std::string &path) {
	for(size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
		mkdir(path.substr(0, at).c_str(), 0755);
	}
}

// every file below a folder, by its name inside it
void launcherGuide_list(const std::string &folder, const std::string &prefix, std::set<std::string> &names) {
	DIR *dir = opendir(folder.c_str());
	if(dir == nullptr) return;
	while(struct dirent *entry = readdir(dir)) {
		std::string name = entry->d_name;
		if(name == "." || name == "..") continue;
		struct stat st;
		if(stat((folder + "/" + name).c_str(), &st) != 0) continue;
		if(S_ISDIR(st.st_mode)) launcherGuide_list(folder + "/" + name, prefix + name + "/", names);
		else names.insert(prefix + name);
	}
	closedir(dir);
}

std::string launcherGuide_source() {
	return std::string(VELMORA_TEST_SOURCE_DIR);
}

class LauncherGuideTest : public ::testing::Test {
	protected:
		void SetUp() override {
			std::string name = "/tmp/velmora-guide-XXXXXX";
			ASSERT_NE(mkdtemp(&name[0]), nullptr);
			root = name;
			home = root + "/home";
			velmora = root + "/velmora";
			mkdir(home.c_str(), 0755);
			// the engine's folder as the guide names it: its data, and a
			// launcher that runs without a window to the game's scripted end
			launcherGuide_make_dirs(velmora + "/build/release/bin/");
			ASSERT_EQ(symlink((launcherGuide_source() + "/data").c_str(), (velmora + "/data").c_str()), 0);
			std::string launcher = velmora + "/build/release/bin/launcher";
			write_file(launcher, "#!/bin/sh\nexec '" + std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher' \"$@\" "
				"-video_app null -sound_app null -extern_define FIRST_GAME_AUTOPLAY\n");
			chmod(launcher.c_str(), 0755);
		}
		void TearDown() override {
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		// one block of commands in a shell of its own, in the home folder;
		// a hung launcher (a script that does not compile never reaches its
		// scripted end) is stopped after a minute
		int shell(const std::string &commands, std::string &output) {
			std::string script = root + "/commands.sh";
			write_file(script, "cd ~\n" + commands);
			std::string command = "cd '" + home + "' && env HOME='" + home + "' VELMORA='" + velmora + "' DISPLAY=:velmora-none "
				"timeout 60 /bin/sh -e '" + script + "' > '" + root + "/output' 2>&1";
			int status = system(command.c_str());
			output = read_file(root + "/output");
			return status;
		}
		
		std::string root;
		std::string home;
		std::string velmora;
};

}

TEST_F(LauncherGuideTest, EveryStepRunsAndEndsWithTheShippedGame) {
	std::string guide = read_file(launcherGuide_source() + "/docs/first-game.md");
	ASSERT_FALSE(guide.empty());
	std::vector<LauncherGuideBlock> blocks = launcherGuide_blocks(guide);
	
	std::map<std::string, std::string> written;
	std::string output;
	int runs = 0;
	int logs = 0;
	for(const LauncherGuideBlock &block : blocks) {
		SCOPED_TRACE("the block at line " + std::to_string(block.line) + " of docs/first-game.md");
		std::vector<std::string> words = launcherGuide_words(block.info);
		ASSERT_FALSE(words.empty()) << "a block without its kind";
		if(words[0] == "sh") {
			int status = shell(block.text, output);
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << block.text << output;
			for(const char *error : { "Stack dump", "Interpreter::", "Parser::", "can't load", "Unknown command" }) {
				EXPECT_EQ(output.find(error), std::string::npos) << error << "\n" << output;
			}
			runs++;
		} else if(words[0] == "text" && words.size() > 1 && words[1] == "log") {
			ASSERT_GT(runs, 0) << "a log before any command";
			size_t at = 0;
			while(at < block.text.size()) {
				size_t end = block.text.find('\n', at);
				std::string line = block.text.substr(at, end - at);
				if(line.size()) {
					EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
				}
				at = end + 1;
			}
			logs++;
		} else if(words.size() > 1) {
			// a file to write, named from the home folder
			std::string path = home + "/" + words[1];
			launcherGuide_make_dirs(path);
			write_file(path, block.text);
			written[words[1]] = block.text;
		}
	}
	EXPECT_GE(runs, 8) << "the seven steps and the shipped game each run";
	EXPECT_GE(logs, 8);
	
	// the last step moved the game's folder aside: it is the shipped game,
	// file for file, with the files the guide copied from the demo
	std::string sources = home + "/first_game_sources";
	std::string shipped = launcherGuide_source() + "/data/first_game";
	std::set<std::string> made, ours;
	launcherGuide_list(sources, "", made);
	launcherGuide_list(shipped, "", ours);
	EXPECT_EQ(made, ours);
	for(const std::string &name : ours) {
		EXPECT_EQ(read_file(sources + "/" + name), read_file(shipped + "/" + name)) << name << " differs from the guide's";
	}
	for(const auto &file : written) {
		const std::string prefix = "mygame/data/first_game/";
		if(file.first.compare(0, prefix.size(), prefix) != 0) continue;
		EXPECT_EQ(file.second, read_file(shipped + "/" + file.first.substr(prefix.size()))) << file.first << ": its last version in the guide is the shipped one";
	}
}

// the guide is found from the README's first screen
TEST_F(LauncherGuideTest, ReadmeLinksTheGuideNearTheTop) {
	std::string readme = read_file(launcherGuide_source() + "/README.md");
	size_t link = readme.find("](docs/first-game.md)");
	ASSERT_NE(link, std::string::npos);
	int lines = 0;
	for(size_t i = 0; i < link; i++) lines += (readme[i] == '\n');
	EXPECT_LT(lines, 30) << "the link is below the first screen";
}

// what content from others may do is told where a user looks for limits:
// beside running commands and writing, reading files and the environment and
// sending them out, and a package dropped in the folder answering its names
TEST_F(LauncherGuideTest, ReadmeWarnsWhatOthersContentMayDo) {
	std::string readme = read_file(launcherGuide_source() + "/README.md");
	size_t begin = readme.find("## What it does not do");
	ASSERT_NE(begin, std::string::npos);
	size_t end = readme.find("\n## ", begin + 1);
	std::string section = readme.substr(begin, end - begin);
	for(char &c : section) if(c == '\n') c = ' ';
	const char *told[] = { "run commands", "open sockets", "write any path", "read any file the user can read", "the environment", "send what they read out", "answers every file name the folder itself lacks" };
	for(const char *words : told) EXPECT_NE(section.find(words), std::string::npos) << words;
}
