// gui_scene on OpenGL under a private X server, driven with xdotool and
// xclip as a user would: the same layout tables as the do-nothing back end,
// the paned bar dragged, a wheel notch and Tab, a picture of the boxes
// against its committed reference, and the lists scene typed into and
// pasted from the PRIMARY selection, large and cut clipboards included.
//
// The reference is made again after a driver change (never to widen the
// tolerance) with
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'gui.GuiSceneWindowTest.BoxesPicture'

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/XServer.h"
#include "image/Image.h"
#include "WidgetHarness.h"

using namespace gui_test;

namespace {

// one gui_scene run with its output read as it comes
class Scene {
	public:
		Scene(const std::string &home,const std::vector<std::string> &args) {
			int out[2];
			if(pipe(out) != 0) return;
			pid = fork();
			if(pid == 0) {
				dup2(out[1],1);
				int null = open("/dev/null",O_WRONLY);
				if(null >= 0) dup2(null,2);
				close(out[0]);
				close(out[1]);
				setenv("HOME",home.c_str(),1);
				// the driver's lasting allocations lose their names when
				// the library closes: the render tests check those paths
				setenv("ASAN_OPTIONS","detect_leaks=0",1);
				std::vector<std::string> all = { VELMORA_GUI_SCENE };
				all.insert(all.end(),args.begin(),args.end());
				std::vector<char*> argv;
				for(std::string &a : all) argv.push_back(&a[0]);
				argv.push_back(nullptr);
				execv(argv[0],argv.data());
				_exit(127);
			}
			close(out[1]);
			fd = out[0];
			fcntl(fd,F_SETFL,O_NONBLOCK);
		}
		~Scene() {
			if(pid > 0) {
				kill(pid,SIGKILL);
				waitpid(pid,nullptr,0);
			}
			if(fd >= 0) close(fd);
		}
		void read_output() {
			char buffer[65536];
			for(;;) {
				ssize_t n = read(fd,buffer,sizeof(buffer));
				if(n <= 0) break;
				output.append(buffer,n);
			}
		}
		// waits for a line of the output; false after the time
		bool wait_for(const std::string &line,int ms = 30000) {
			for(int t = 0; t < ms; t += 20) {
				read_output();
				if(output.find("\n" + line + "\n") != std::string::npos || output.compare(0,line.size() + 1,line + "\n") == 0) return true;
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			return false;
		}
		// how often a line has been printed so far
		int count(const std::string &line) const {
			int n = (output.compare(0,line.size() + 1,line + "\n") == 0) ? 1 : 0;
			for(size_t at = output.find("\n" + line + "\n"); at != std::string::npos; at = output.find("\n" + line + "\n",at + 1)) n++;
			return n;
		}
		// waits until a line was printed n times in all; false after the time
		bool wait_for_count(const std::string &line,int n,int ms = 60000) {
			for(int t = 0; t < ms; t += 20) {
				read_output();
				if(count(line) >= n) return true;
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			return false;
		}
		// waits until a whole frame has run after everything sent so far:
		// for input no widget reports
		bool frame(int ms = 60000) {
			if(pid <= 0) return false;
			read_output();
			int n = count("frame");
			kill(pid,SIGUSR1);
			return wait_for_count("frame",n + 1,ms);
		}
		// the exit code, after a terminate when asked
		int finish(bool terminate,int ms = 30000) {
			if(terminate) kill(pid,SIGTERM);
			int status = 0;
			for(int t = 0; t < ms; t += 20) {
				read_output();
				if(waitpid(pid,&status,WNOHANG) == pid) {
					pid = -1;
					read_output();
					return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			ADD_FAILURE() << "gui_scene did not end";
			return -1;
		}
		// the lines of the last table printed so far
		std::vector<std::string> table() const {
			std::vector<std::string> lines;
			bool fresh = true;
			size_t at = 0;
			while(at < output.size()) {
				size_t end = output.find('\n',at);
				if(end == std::string::npos) end = output.size();
				std::string line = output.substr(at,end - at);
				if(contains(line," Widget")) {
					if(fresh) lines.clear();
					fresh = false;
					lines.push_back(line);
				} else {
					fresh = true;
				}
				at = end + 1;
			}
			return lines;
		}
		std::string line_of(const std::string &name) const {
			for(const std::string &l : table()) if(l.compare(0,name.size() + 1,name + " ") == 0) return l;
			return std::string();
		}
		std::string output;
	private:
		pid_t pid = -1;
		int fd = -1;
};

// a program's output, or "" when it failed
std::string runTool(const std::vector<std::string> &args,const std::string &input = std::string()) {
	XTool tool;
	if(!tool.start(args,input)) return std::string();
	for(int i = 0; i < 1000 && !tool.poll_exit(); i++) usleep(10000);
	return tool.output;
}

class GuiSceneWindowTest : public ::testing::Test {
	protected:
		void SetUp() override {
			for(const char *tool : { "Xvfb", "xdotool", "xclip" }) {
				if(!x_tool_exists(tool)) GTEST_SKIP() << tool << " is not installed";
			}
			if(!server.start("1024x768x24")) GTEST_SKIP() << "no X server can start here";
		}
		// the engine window's id
		std::string window() {
			for(int i = 0; i < 200; i++) {
				std::string id = runTool({ "xdotool", "search", "--name", "Velmora" });
				if(!id.empty()) return id.substr(0,id.find('\n'));
				usleep(20000);
			}
			return std::string();
		}
		// xdotool commands aimed at the window
		void xdo(const std::vector<std::string> &args) {
			std::vector<std::string> all = { "xdotool" };
			all.insert(all.end(),args.begin(),args.end());
			EXPECT_EQ(x_run(all),0);
		}
		void move(const std::string &id,int x,int y) { xdo({ "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "0.15" }); }
		void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
		// a busy machine runs the frames late. The widget that had the
		// pointer sees it go before the press: a move and a press handled
		// in one frame keep the focus where it was. Keys wait for the focus
		void focus(Scene &scene,const std::string &id,const char *name,int x,int y,const char *left) {
			scene.read_output();
			std::string leave = std::string("callback ") + (left ? left : "") + " GUI_LEAVE";
			std::string in = std::string("callback ") + name + " GUI_FOCUS_IN";
			int leaves = scene.count(leave), ins = scene.count(in);
			move(id,x,y);
			if(left) {
				ASSERT_TRUE(scene.wait_for_count(leave,leaves + 1)) << scene.output;
			}
			xdo({ "click", "1" });
			ASSERT_TRUE(scene.wait_for_count(in,ins + 1)) << scene.output;
		}
		// waits for a widget's n-th change in all
		void changed(Scene &scene,const char *name,int n) {
			ASSERT_TRUE(scene.wait_for_count(std::string("callback ") + name + " GUI_CHANGED",n)) << scene.output;
		}
		// keys that change a field once, awaited after the frames before
		// have taken what came earlier (keys of one frame make one change)
		void change(Scene &scene,const char *name,const std::vector<std::string> &keys) {
			ASSERT_TRUE(scene.frame()) << scene.output;
			int n = scene.count(std::string("callback ") + name + " GUI_CHANGED");
			xdo(keys);
			ASSERT_NO_FATAL_FAILURE(changed(scene,name,n + 1));
		}
		// the PRIMARY selection once it reads as expected, or as it reads
		// when the time is up: a copy takes the selection in a later frame
		std::string selection(const std::string &expected,int ms = 60000) {
			std::string text;
			for(int t = 0; t < ms; t += 100) {
				text = runTool({ "xclip", "-o", "-selection", "primary" });
				if(text == expected) break;
				pause(100);
			}
			return text;
		}
		
		XServer server;
		TempDir home;
		const std::vector<std::string> gl = { "-video_app", "opengl", "-sound_app", "null" };
		const std::vector<std::string> null = { "-video_app", "null", "-sound_app", "null" };
};

std::vector<std::string> with(std::vector<std::string> a,const std::vector<std::string> &b) {
	a.insert(a.end(),b.begin(),b.end());
	return a;
}

}

/*
 */
TEST_F(GuiSceneWindowTest, OpenGLTablesEqualTheDoNothingOnes) {
	const char *scenes[] = { "layout", "boxes", "split", "lists" };
	std::vector<std::unique_ptr<Scene>> runs;
	// each run its own home: runs started together would rewrite one
	// compiled-script cache while another maps it
	for(const char *s : scenes) {
		std::string gl_home = home.path + "/gl_" + s, null_home = home.path + "/null_" + s;
		mkdir(gl_home.c_str(),0755);
		mkdir(null_home.c_str(),0755);
		runs.emplace_back(new Scene(gl_home,with(gl,{ "-scene", s })));
		runs.emplace_back(new Scene(null_home,with(null,{ "-scene", s })));
	}
	for(size_t i = 0; i < runs.size(); i += 2) {
		EXPECT_EQ(runs[i]->finish(false),0) << scenes[i / 2];
		EXPECT_EQ(runs[i + 1]->finish(false),0) << scenes[i / 2];
		std::vector<std::string> on_gl = runs[i]->table();
		EXPECT_FALSE(on_gl.empty()) << scenes[i / 2];
		EXPECT_EQ(on_gl,runs[i + 1]->table()) << scenes[i / 2];
	}
}

TEST_F(GuiSceneWindowTest, DraggingTheSplitBar) {
	Scene scene(home.path,with(gl,{ "-scene", "split", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	EXPECT_EQ(scene.line_of("bottom"),"bottom WidgetVBox 0 244 640 236");
	std::string id = window();
	ASSERT_FALSE(id.empty());
	// the drag moves only once the bar has the press, each move is
	// handled in a frame of its own, and the run ends only once the bar
	// has the release
	move(id,320,240);
	xdo({ "mousedown", "1" });
	EXPECT_TRUE(scene.wait_for("callback split GUI_FOCUS_IN",60000)) << scene.output;
	move(id,320,260);
	EXPECT_TRUE(scene.frame()) << scene.output;
	move(id,320,280);
	EXPECT_TRUE(scene.frame()) << scene.output;
	xdo({ "mouseup", "1" });
	scene.wait_for("callback split GUI_CLICKED",60000);
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.output,"callback split GUI_CLICKED\n")) << scene.output;
	std::string bottom = scene.line_of("bottom");
	int x = 0, y = -1, w = 0, h = 0;
	ASSERT_EQ(sscanf(bottom.c_str(),"bottom WidgetVBox %d %d %d %d",&x,&y,&w,&h),4) << bottom;
	EXPECT_NEAR(y,284,1) << bottom;
	EXPECT_EQ(y + h,480);
}

TEST_F(GuiSceneWindowTest, WheelNotchAndTabInTheBoxes) {
	Scene scene(home.path,with(gl,{ "-scene", "boxes", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	EXPECT_TRUE(contains(scene.line_of("scroll")," 0,0")) << scene.line_of("scroll");
	std::string id = window();
	ASSERT_FALSE(id.empty());
	// the scroll box takes the focus with a press (the pointer starts over
	// the paned boxes), then one notch down, handled before the pointer
	// leaves for the group box
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"scroll",66,236,"hpaned"));
	xdo({ "click", "5" });
	ASSERT_TRUE(scene.frame()) << scene.output;
	// the group box, then Tab along the chain to the scroll box, awaited
	// before the run ends
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"group",110,90,"scroll"));
	xdo({ "key", "Tab" });
	scene.wait_for_count("callback scroll GUI_FOCUS_IN",2);
	ASSERT_EQ(scene.finish(true),0);
	std::string after = scene.output.substr(scene.output.find("ready\n"));
	size_t group = after.find("callback group GUI_FOCUS_IN\n");
	ASSERT_NE(group,std::string::npos) << after;
	EXPECT_NE(after.find("callback scroll GUI_FOCUS_IN\n",group),std::string::npos) << after;
	// four font sizes of 14 pixels, 32 steps a pixel
	EXPECT_TRUE(contains(scene.line_of("scroll")," 0,1792")) << scene.line_of("scroll");
}

TEST_F(GuiSceneWindowTest, BoxesPicture) {
	Scene scene(home.path,with(gl,{ "-scene", "boxes", "-grab", "boxes.png" }));
	ASSERT_EQ(scene.finish(false),0);
	std::string shot = home.path + "/.Velmora Brisoma/screenshots/boxes.png";
	Image frame;
	ASSERT_TRUE(frame.load(shot.c_str())) << shot;
	ASSERT_TRUE(frame.convertToFormat(IMAGE_FORMAT_RGB8));
	std::string reference = sourceDir() + "/tests/gui/references/gui_boxes.png";
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && std::string(update) == "1") {
		ASSERT_TRUE(frame.save(reference.c_str()));
		return;
	}
	Image expected;
	ASSERT_TRUE(expected.load(reference.c_str()));
	ASSERT_TRUE(expected.convertToFormat(IMAGE_FORMAT_RGB8));
	ASSERT_EQ(frame.getWidth(),expected.getWidth());
	ASSERT_EQ(frame.getHeight(),expected.getHeight());
	// no more than 0.1 % of the pixels beyond 2 in a channel
	int over = 0, largest = 0;
	int n = frame.getWidth() * frame.getHeight();
	for(int i = 0; i < n * 3; i += 3) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)frame.getPixels()[i + c] - (int)expected.getPixels()[i + c]));
		if(worst > 2) over++;
		largest = std::max(largest,worst);
	}
	EXPECT_LE(over,n / 1000) << "largest difference " << largest;
	RecordProperty("largest_difference",largest);
}

TEST_F(GuiSceneWindowTest, TypingAndPastingInTheLists) {
	ASSERT_EQ(x_run({ "sh", "-c", "printf before | xclip -i -selection primary" }),0);
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	
	// each click waits for the focus; each change is awaited before the
	// selection is read or the run ends
	// "line": End, typing, paste, then select back to the start and copy
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",100,126,nullptr));
	xdo({ "key", "End", "sleep", "0.1" });
	xdo({ "type", "--delay", "60", "xyz" });
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "key", "ctrl+v" }));
	xdo({ "key", "shift+Home", "sleep", "0.1", "key", "ctrl+c" });
	EXPECT_EQ(selection("abcxyzbefore"),"abcxyzbefore");
	
	// "pass": selecting and copying keeps the secret off the selection
	// (read once a frame has taken the keys)
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"pass",100,145,"line"));
	xdo({ "key", "shift+Home", "sleep", "0.1", "key", "ctrl+c" });
	ASSERT_TRUE(scene.frame()) << scene.output;
	EXPECT_EQ(runTool({ "xclip", "-o", "-selection", "primary" }),"abcxyzbefore");
	
	// "list": a press on its first row, then End
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"list",5,24,"pass"));
	ASSERT_NO_FATAL_FAILURE(change(scene,"list",{ "key", "End" }));
	
	// the editor (0 155, 200x56): a press 2 pixels inside its top-right
	// corner, in the empty part right of the text, puts the cursor at the
	// end of the first line, then "!"
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"text",197,157,"list"));
	ASSERT_NO_FATAL_FAILURE(change(scene,"text",{ "type", "!" }));
	
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.line_of("line")," abcxyzbefore")) << scene.line_of("line");
	EXPECT_TRUE(contains(scene.line_of("pass")," hidden")) << scene.line_of("pass");
	EXPECT_TRUE(contains(scene.line_of("list")," l4")) << scene.line_of("list");
	EXPECT_TRUE(contains(scene.line_of("text")," one!|two")) << scene.line_of("text");
}

namespace {

// the locale variables the scene inherits, put back at the end
struct GuiSceneWindowLocale {
	GuiSceneWindowLocale(const char *ctype) {
		for(const char *name : { "LC_ALL", "LC_CTYPE", "LANG", "XMODIFIERS" }) {
			const char *value = getenv(name);
			saved.push_back({ name, value != nullptr, value ? value : "" });
			unsetenv(name);
		}
		setenv("LC_CTYPE",ctype,1);
	}
	~GuiSceneWindowLocale() {
		for(const Saved &s : saved) {
			if(s.set) setenv(s.name.c_str(),s.value.c_str(),1);
			else unsetenv(s.name.c_str());
		}
	}
	struct Saved {
		std::string name;
		bool set;
		std::string value;
	};
	std::vector<Saved> saved;
};

}

/* A German layout in a UTF-8 character type: the keypad's decimal key under
 * Num Lock types its comma into the line (it used to delete the next
 * character), and a dead circumflex then e types one letter, ê.
 */
TEST_F(GuiSceneWindowTest, KeypadCommaAndDeadKeyInTheLineOnAGermanLayout) {
	if(!x_tool_exists("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
	ASSERT_EQ(x_run({ "setxkbmap", "-layout", "de" }),0);
	GuiSceneWindowLocale locale("C.UTF-8");
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	
	// "abc": the caret before c
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",100,126,nullptr));
	xdo({ "key", "End", "sleep", "0.1", "key", "Left", "sleep", "0.1" });
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "key", "KP_Separator" }));
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "key", "dead_circumflex", "e" }));
	
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.line_of("line")," ab,\xc3\xaa" "c")) << scene.line_of("line");
}

TEST_F(GuiSceneWindowTest, LargeAndCutClipboards) {
	TempDir dir;
	// 4,000 bytes of lines: the editor takes them all, the line its capacity
	std::string text4k;
	for(int i = 0; text4k.size() < 4000; i++) text4k += "line " + std::to_string(i) + " of a paste\n";
	text4k.resize(4000);
	dir.write("4k.txt",text4k);
	// a selection of 1 MB comes in pieces: the line takes what fits
	std::string big;
	for(int i = 0; big.size() < 1024 * 1024; i++) big += "line " + std::to_string(i) + " of a long paste\n";
	dir.write("big.txt",big);
	// a selection that ends inside a character
	dir.write("cut.txt",std::string("ok\xe2"));
	
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready",120000)) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	
	// the selection changes hands (and the run ends) only once the paste
	// before was taken, which each paste shows with one change of the
	// field, whatever it brought
	auto paste = [&](const char *name,int n) {
		xdo({ "key", "ctrl+v" });
		ASSERT_NO_FATAL_FAILURE(changed(scene,name,n));
	};
	
	ASSERT_EQ(x_run({ "xclip", "-i", "-selection", "primary", dir("big.txt") }),0);
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",100,126,nullptr));
	xdo({ "key", "End", "sleep", "0.1" });
	ASSERT_NO_FATAL_FAILURE(paste("line",1));
	
	ASSERT_EQ(x_run({ "xclip", "-i", "-selection", "primary", dir("4k.txt") }),0);
	ASSERT_NO_FATAL_FAILURE(paste("line",2));
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"text",8,162,"line"));
	xdo({ "key", "ctrl+End", "sleep", "0.1" });
	ASSERT_NO_FATAL_FAILURE(paste("text",1));
	
	ASSERT_EQ(x_run({ "xclip", "-i", "-selection", "primary", dir("cut.txt") }),0);
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"pass",100,145,"text"));
	xdo({ "key", "End", "sleep", "0.1" });
	ASSERT_NO_FATAL_FAILURE(paste("pass",1));
	
	ASSERT_EQ(scene.finish(true),0);
	// "line WidgetEditLine x y w h " then the text: "abc" and the first
	// lines of the long paste, line breaks dropped, 1024 characters in all
	// (the long paste used to bring nothing, the next one filled the line)
	std::string line = scene.line_of("line");
	size_t at = line.find(" abcline 0 of a long pasteline 1 of a long paste");
	ASSERT_NE(at,std::string::npos) << line.substr(0,200);
	EXPECT_EQ(line.size() - at - 1,1024u);
	// the editor: its two lines and the whole paste, each line break a "|"
	std::string text = scene.line_of("text");
	size_t content = 0;
	for(int i = 0; i < 6 && content != std::string::npos; i++) content = text.find(' ',content + (i ? 1 : 0));
	ASSERT_NE(content,std::string::npos);
	EXPECT_EQ(text.size() - content - 1,4000u + 7u) << text.substr(0,200);
	EXPECT_TRUE(contains(text,"line 0 of a paste|line 1 of a paste|")) << text.substr(0,200);
	EXPECT_TRUE(contains(text,"one") && contains(text,"two")) << text.substr(0,200);
	std::string pass = scene.line_of("pass");
	EXPECT_TRUE(contains(pass," hiddenok")) << pass;
}

/* 3,000 "ü" (6,000 bytes) from another program: the editor takes them all,
 * the line what its capacity of 1,024 characters leaves, whole characters
 * only. The text used to be cut at 4,095 bytes, inside a character, which
 * came out as a stray "À".
 */
TEST_F(GuiSceneWindowTest, LongNonAsciiPasteArrivesWhole) {
	TempDir dir;
	std::string umlauts;
	for(int i = 0; i < 3000; i++) umlauts += "\xc3\xbc";
	dir.write("u.txt",umlauts);
	ASSERT_EQ(x_run({ "xclip", "-i", "-selection", "primary", dir("u.txt") }),0);
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",100,126,nullptr));
	xdo({ "key", "End", "sleep", "0.1" });
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "key", "ctrl+v" }));
	// the editor: a press right of "two" puts the caret at its end
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"text",197,175,"line"));
	ASSERT_NO_FATAL_FAILURE(change(scene,"text",{ "key", "ctrl+v" }));
	ASSERT_EQ(scene.finish(true),0);
	std::string line = scene.line_of("line");
	std::string text = scene.line_of("text");
	std::string line_text = "abc";
	for(int i = 0; i < 1021; i++) line_text += "\xc3\xbc";
	auto ends_with = [](const std::string &a,const std::string &b) { return a.size() >= b.size() && a.compare(a.size() - b.size(),b.size(),b) == 0; };
	EXPECT_TRUE(ends_with(line," " + line_text)) << line.substr(0,100) << " ... " << line.size();
	EXPECT_TRUE(ends_with(text," one|two" + umlauts)) << text.substr(0,100) << " ... " << text.size();
}

/* A click pressed and released within one frame of a slow renderer places
 * the caret where a held click would: at the start, left of the text, so
 * that a typed "X" comes first. The caret used to stay at the end.
 */
TEST_F(GuiSceneWindowTest, QuickClickPlacesTheCaret) {
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait", "-slow", "150" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",100,126,nullptr));
	move(id,2,126);
	ASSERT_TRUE(scene.frame()) << scene.output;
	xdo({ "click", "1" });
	ASSERT_TRUE(scene.frame()) << scene.output;
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "type", "X" }));
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.line_of("line")," Xabc")) << scene.line_of("line");
}

/* The ends of a focused edit line, in pictures of the real window: the
 * first character of a short text stands on the field's background, not
 * under a white band, and the caret at the end of a text longer than the
 * field blinks there. The stretched skin painted opaque white bands at
 * both ends, in the focused text's own colour.
 */
TEST_F(GuiSceneWindowTest, EditLineEndsShowTextAndCaret) {
	if(!x_tool_exists("import")) GTEST_SKIP() << "import is not installed";
	TempDir dir;
	dir.write("long.txt","0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
	Scene scene(home.path,with(gl,{ "-scene", "lists", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	int x = 0, y = 0, w = 0, h = 0;
	ASSERT_EQ(sscanf(scene.line_of("line").c_str(),"line WidgetEditLine %d %d %d %d",&x,&y,&w,&h),4) << scene.line_of("line");
	std::string id = window();
	ASSERT_FALSE(id.empty());
	ASSERT_NO_FATAL_FAILURE(focus(scene,id,"line",x + w / 2,y + h / 2,nullptr));
	xdo({ "key", "Home", "sleep", "0.1" });
	ASSERT_TRUE(scene.frame()) << scene.output;
	auto shot = [&](Image &image) {
		std::string file = dir("shot.png");
		ASSERT_EQ(x_run({ "import", "-window", id, file }),0);
		ASSERT_TRUE(image.load(file.c_str()));
		ASSERT_TRUE(image.convertToFormat(IMAGE_FORMAT_RGB8));
	};
	// the pixels of columns [x0, x1) inside the field's frame
	auto columns = [&](const Image &image,int x0,int x1) {
		std::vector<int> px;
		for(int j = y + 3; j < y + h - 3; j++) {
			for(int i = x0; i < x1; i++) {
				const unsigned char *p = image.getPixels() + (j * image.getWidth() + i) * 3;
				px.push_back(std::min(std::min(p[0],p[1]),p[2]) * 1000 + std::max(std::max(p[0],p[1]),p[2]));
			}
		}
		return px;
	};
	// "abc" at the start: the first character's strokes and the background
	// between them both show in the field's first columns
	Image first;
	ASSERT_NO_FATAL_FAILURE(shot(first));
	int text = 0, ground = 0;
	for(int v : columns(first,x + 2,x + 9)) {
		if(v / 1000 >= 230) text++;
		if(v % 1000 <= 180) ground++;
	}
	EXPECT_GT(text,3);
	EXPECT_GT(ground,10);
	// a text longer than the field, the caret at its end: the last columns
	// change as it blinks
	ASSERT_EQ(x_run({ "xclip", "-i", "-selection", "primary", dir("long.txt") }),0);
	ASSERT_NO_FATAL_FAILURE(change(scene,"line",{ "key", "End", "sleep", "0.1", "key", "ctrl+v" }));
	std::vector<std::vector<int>> ends;
	for(int i = 0; i < 8; i++) {
		Image image;
		ASSERT_NO_FATAL_FAILURE(shot(image));
		ends.push_back(columns(image,x + w - 12,x + w - 1));
		pause(90);
	}
	int changed = 0;
	for(size_t i = 1; i < ends.size(); i++) {
		for(size_t k = 0; k < ends[i].size(); k++) changed += (ends[i][k] != ends[0][k]);
	}
	EXPECT_GT(changed,5);
	ASSERT_EQ(scene.finish(true),0);
}

TEST_F(GuiSceneWindowTest, DraggingTheWindow) {
	Scene scene(home.path,with(gl,{ "-scene", "window", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	EXPECT_TRUE(contains(scene.line_of("win"),"win WidgetWindow 100 100 ")) << scene.line_of("win");
	std::string id = window();
	ASSERT_FALSE(id.empty());
	// the drag moves only once the window has the press, each move and
	// the release handled in a frame of their own
	move(id,150,150);
	xdo({ "mousedown", "1" });
	EXPECT_TRUE(scene.wait_for("callback win GUI_FOCUS_IN",60000)) << scene.output;
	move(id,180,170);
	EXPECT_TRUE(scene.frame()) << scene.output;
	move(id,210,190);
	EXPECT_TRUE(scene.frame()) << scene.output;
	xdo({ "mouseup", "1" });
	EXPECT_TRUE(scene.frame()) << scene.output;
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.line_of("win"),"win WidgetWindow 160 140 ")) << scene.output;
}

TEST_F(GuiSceneWindowTest, ReturnClosesTheEngineMessage) {
	Scene scene(home.path,with(gl,{ "-scene", "message", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	ASSERT_TRUE(contains(scene.output,"- WidgetDialog ")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	move(id,10,10);
	// the dialog reads the key state: the key is held until a frame has
	// seen it down, and the run ends once a frame has seen it up
	xdo({ "keydown", "--window", id, "Return" });
	EXPECT_TRUE(scene.frame()) << scene.output;
	xdo({ "keyup", "--window", id, "Return" });
	EXPECT_TRUE(scene.frame()) << scene.output;
	ASSERT_EQ(scene.finish(true),0);
	std::string after = scene.output.substr(scene.output.find("ready\n"));
	EXPECT_FALSE(contains(after,"WidgetDialog")) << after;
}

TEST_F(GuiSceneWindowTest, TypingAndReturnInTheFileDialog) {
	TempDir tree;
	mkdir(tree("beacon").c_str(), 0755);
	tree.write("beta.txt", "b");
	tree.write("alpha.txt", "a");
	Scene scene(home.path,with(gl,{ "-scene", "file", "-path", tree.path + "/", "-wait" }));
	ASSERT_TRUE(scene.wait_for("ready")) << scene.output;
	std::string id = window();
	ASSERT_FALSE(id.empty());
	move(id,10,10);
	// the dialog reads the key states: each key held until a frame has
	// seen it down, the next one pressed once a frame has seen it up
	for(const char *k : { "b", "e", "Return" }) {
		xdo({ "keydown", "--window", id, k });
		EXPECT_TRUE(scene.frame()) << scene.output;
		xdo({ "keyup", "--window", id, k });
		EXPECT_TRUE(scene.frame()) << scene.output;
	}
	ASSERT_TRUE(scene.wait_for("callback dialog GUI_CLICKED",60000)) << scene.output;
	ASSERT_EQ(scene.finish(true),0);
	EXPECT_TRUE(contains(scene.output,"\nfile " + tree.path + "/beta.txt\n")) << scene.output;
}

TEST_F(GuiSceneWindowTest, DialogsPicture) {
	Scene scene(home.path,with(gl,{ "-scene", "dialogs", "-grab", "dialogs.png" }));
	ASSERT_EQ(scene.finish(false),0);
	std::string shot = home.path + "/.Velmora Brisoma/screenshots/dialogs.png";
	Image frame;
	ASSERT_TRUE(frame.load(shot.c_str())) << shot;
	ASSERT_TRUE(frame.convertToFormat(IMAGE_FORMAT_RGB8));
	// made again after a driver or font change (never to widen the tolerance) with
	//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'gui.GuiSceneWindowTest.DialogsPicture'
	std::string reference = sourceDir() + "/tests/gui/references/gui_dialogs.png";
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && std::string(update) == "1") {
		ASSERT_TRUE(frame.save(reference.c_str()));
		return;
	}
	Image expected;
	ASSERT_TRUE(expected.load(reference.c_str()));
	ASSERT_TRUE(expected.convertToFormat(IMAGE_FORMAT_RGB8));
	ASSERT_EQ(frame.getWidth(),expected.getWidth());
	ASSERT_EQ(frame.getHeight(),expected.getHeight());
	// no more than 0.1 % of the pixels beyond 2 in a channel
	int over = 0, largest = 0;
	int n = frame.getWidth() * frame.getHeight();
	for(int i = 0; i < n * 3; i += 3) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)frame.getPixels()[i + c] - (int)expected.getPixels()[i + c]));
		if(worst > 2) over++;
		largest = std::max(largest,worst);
	}
	EXPECT_LE(over,n / 1000) << "largest difference " << largest;
	RecordProperty("largest_difference",largest);
}
