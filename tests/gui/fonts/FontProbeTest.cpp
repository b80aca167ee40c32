// font_probe as a black box: TrueType and texture fonts, unmeasured texts
// and the messages of fonts that do not open.

#include "image/Image.h"
#include "gui/GuiTestUtil.h"

using namespace gui_test;

namespace {

// What one run of the probe left behind. status is the raw value from pclose(), a wait status and
// not an exit code, so the tests only compare it with 0; it is -1 when the pipe could not be
// opened.
struct ProbeRun {
	std::string out;
	std::string err;
	int status;
};

// Each argument goes to the shell in single quotes, which keeps empty texts and newlines intact;
// an argument must therefore hold no single quote itself.
ProbeRun probe(const TempDir &dir, const std::vector<std::string> &args) {
	std::string cmd = std::string("'") + VELMORA_FONT_PROBE + "'";
	for(const std::string &a : args) cmd += " '" + a + "'";
	cmd += " 2>'" + dir("err.txt") + "'";
	ProbeRun r;
	FILE *p = popen(cmd.c_str(), "r");
	if(p == nullptr) return { "", "", -1 };
	char buf[4096];
	size_t n;
	while((n = fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
	// pclose() waits for the child to end, so err.txt is complete by the time it is read.
	r.status = pclose(p);
	r.err = dir.read("err.txt");
	return r;
}

TEST(FontProbeTest, TrueTypeCases) {
	TempDir dir;
	std::string font = sourceDir() + "/data/core/gui/font.ttf";
	ProbeRun r = probe(dir, { font, "14", "111", "888", "", "a\nb" });
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	std::vector<std::string> lines;
	// Only text closed by a newline counts as a line; an unfinished tail would be dropped.
	for(size_t pos = 0, end; (end = r.out.find('\n', pos)) != std::string::npos; pos = end + 1) lines.push_back(r.out.substr(pos, end - pos));
	ASSERT_EQ(lines.size(), 4u) << r.out;
	EXPECT_EQ(lines[0], lines[1]);
	EXPECT_EQ(lines[2], "width=0 height=14");
	EXPECT_TRUE(contains(lines[3], "height=28")) << lines[3];
	
	// size 0 measures nothing
	r = probe(dir, { font, "0", "abc" });
	EXPECT_EQ(r.out, "width=-1 height=-1\n");
}

TEST(FontProbeTest, FontsThatDoNotOpen) {
	TempDir dir;
	dir.write("text.ttf", "plain text, no font");
	struct Case { std::string file; const char *message; };
	const Case cases[] = {
		{ dir("text.ttf"), "FontTTF::FontTTF(): can't create face" },
		{ dir("missing.TTF"), "FontTTF::FontTTF(): can't open" },
		{ dir("missing.png"), "FontTextureGlyphs::FontTextureGlyphs(): can't open font image" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ProbeRun r = probe(dir, { c.file, "14", "abc" });
		EXPECT_EQ(r.status, 0);
		EXPECT_TRUE(contains(r.err, c.message)) << r.err;
		EXPECT_TRUE(contains(r.out, "width=")) << r.out;
	}
	ProbeRun r = probe(dir, { dir("text.ttf"), "14", "abc" });
	EXPECT_EQ(r.out, "width=-1 height=-1\n");
	r = probe(dir, { "only-a-name" });
	EXPECT_NE(r.status, 0);
}

TEST(FontProbeTest, TextureFontScaled) {
	TempDir dir;
	Image image;
	image.create2D(256, 256, IMAGE_FORMAT_R8);
	// 'A' is 7 texels of ink in its 16-texel cell
	int i = 'A' % 16, j = 'A' / 16;
	// 'A' is 65, so i is 1 and j is 4: the cell starts at (16, 64) and the ink covers columns 19
	// to 25.
	for(int y = 0; y < 16; y++) {
		for(int x = 3; x <= 9; x++) image.getPixels()[(size_t)(j * 16 + y) * 256 + i * 16 + x] = 255;
	}
	ASSERT_EQ(image.save(dir("font.png").c_str()), 1);
	ProbeRun r = probe(dir, { dir("font.png"), "32", "A", "AA", "A\nA" });
	// Size 32 doubles the 16-texel cell. The 7 texels of ink become 14 pixels and the expected
	// width of 16 leaves 2 beyond them; a second letter doubles the width, a second line the
	// height.
	EXPECT_EQ(r.out, "width=16 height=32\nwidth=32 height=32\nwidth=16 height=64\n");
}

} // namespace
