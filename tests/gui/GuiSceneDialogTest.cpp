// gui_scene's dialog scenes on the do-nothing window: the file dialog's
// listing of a tree, with and without a filter, and the image dialog of a
// file and of a missing one.

#include <sys/stat.h>
#include <unistd.h>

#include "WidgetHarness.h"

using namespace gui_test;

namespace {

// everything the scene writes, the log included
std::string guiSceneDialogRunScene(const std::string &home, const std::string &args) {
	// HOME points into a throwaway directory, and stderr joins stdout because the tests also look
	// for logged messages. Arguments pass through the shell, so callers put their own quotes
	// around paths.
	std::string command = "HOME='" + home + "' '" VELMORA_GUI_SCENE "' -video_app null -sound_app null " + args + " 2>&1";
	std::string output;
	FILE *pipe = popen(command.c_str(), "r");
	if(pipe == nullptr) return output;
	char buf[4096];
	size_t n;
	while((n = fread(buf, 1, sizeof(buf), pipe)) > 0) output.append(buf, n);
	// pclose gives the wait status, so a scene that exits nonzero or dies by a signal fails here,
	// the missing-image run included.
	EXPECT_EQ(pclose(pipe), 0) << args;
	return output;
}

// Gives what follows the prefix on each matching line, in printed order: "item Alpha/" with "item
// " gives "Alpha/". A last line without a line break counts too.
std::vector<std::string> linesOf(const std::string &output, const std::string &prefix) {
	std::vector<std::string> ret;
	size_t at = 0;
	while(at < output.size()) {
		size_t end = output.find('\n', at);
		if(end == std::string::npos) end = output.size();
		std::string line = output.substr(at, end - at);
		if(line.compare(0, prefix.size(), prefix) == 0) ret.push_back(line.substr(prefix.size()));
		at = end + 1;
	}
	return ret;
}

TEST(GuiSceneDialogs, FileListing) {
	TempDir home, tree;
	for(const char *d : { "zeta", "Alpha", ".hidden" }) mkdir(tree(d).c_str(), 0755);
	for(const char *f : { "b.txt", "X.PNG", "a.png", ".secret.png", "_u.png" }) tree.write(f, "x");
	// A pipe and a link to itself are neither files nor directories; the expected listing has
	// neither, nor the dot names.
	ASSERT_EQ(mkfifo(tree("pipe").c_str(), 0644), 0);
	ASSERT_EQ(symlink("loop", tree("loop").c_str()), 0);
	std::string root = tree.path + "/";
	std::string all = guiSceneDialogRunScene(home.path, "-scene file -path '" + root + "'");
	// Directories come first with a slash, then files in byte order: X (0x58), _ (0x5f), a, b.
	std::vector<std::string> expected = { "Alpha/", "zeta/", "X.PNG", "_u.png", "a.png", "b.txt" };
	EXPECT_EQ(linesOf(all, "item "), expected) << all;
	EXPECT_EQ(linesOf(all, "path "), std::vector<std::string>{ root });
	EXPECT_EQ(linesOf(all, "tabs "), std::vector<std::string>{ root + ";" + root });
	EXPECT_TRUE(contains(all, "dialog WidgetDialog ")) << all;
	std::string png = guiSceneDialogRunScene(home.path, "-scene file -filter .png -path '" + root + "'");
	expected = { "Alpha/", "zeta/", "X.PNG", "_u.png", "a.png" };
	EXPECT_EQ(linesOf(png, "item "), expected) << png;
	// The filter's case matters where the name's does not: .png takes X.PNG, .PNG takes no file.
	// Directories stay under both.
	std::string upper = guiSceneDialogRunScene(home.path, "-scene file -filter .PNG -path '" + root + "'");
	expected = { "Alpha/", "zeta/" };
	EXPECT_EQ(linesOf(upper, "item "), expected) << upper;
}

TEST(GuiSceneDialogs, ImageOfAFileAndAMissingOne) {
	TempDir home, dir;
	Image image;
	ASSERT_TRUE(image.create2D(10, 10, IMAGE_FORMAT_RGB8));
	ASSERT_TRUE(image.save(dir("x.png").c_str()));
	std::string shown = guiSceneDialogRunScene(home.path, "-scene image -image '" + dir("x.png") + "'");
	// 300.0b is the pixel data, 10 x 10 x 3 bytes, not the size of the PNG on disk.
	EXPECT_TRUE(contains(shown, " x.png (300.0b)\n")) << shown;
	EXPECT_TRUE(contains(shown, " 2D RGB8\n")) << shown;
	EXPECT_TRUE(contains(shown, " 10x10 1\n")) << shown;
	std::string missing = guiSceneDialogRunScene(home.path, "-scene image -image nope.png");
	EXPECT_TRUE(contains(missing, "WidgetDialogImage::setTexture(): can't open \"nope.png\" image")) << missing;
	EXPECT_FALSE(contains(missing, "(300.0b)"));
}

} // namespace
