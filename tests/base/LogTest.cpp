// Log: the XHTML file, its escaping, the echo targets and the fatal path.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "engine/Console.h"
#include "common/CommaLocale.h"

namespace {

std::string logReadFile(const std::string &path) {
	std::ifstream file(path,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// time stamps vary: each becomes "T "
std::string maskStamps(const std::string &s) {
	static const std::regex stamp("[0-9][0-9]:[0-9][0-9]:[0-9][0-9] ");
	return std::regex_replace(s,stamp,"T ");
}

// the divs written between the header and the shutdown entry
std::vector<std::string> entries(const std::string &log) {
	std::vector<std::string> ret;
	std::istringstream in(log);
	std::string line;
	bool body = false;
	while(std::getline(in,line)) {
		if(line == "<h1><a href=\"http://velmora.dev/\">Velmora</a> log file</h1>") { body = true; continue; }
		if(body && line.compare(0,4,"<div") == 0 && line.find("Shutdown") == std::string::npos) ret.push_back(maskStamps(line));
	}
	return ret;
}

class LogTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char dir[] = "/tmp/velmora-log-XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			directory = dir;
			path = directory + "/log.html";
		}
		void TearDown() override {
			engine.engine = nullptr;
			engine.console = nullptr;
			unlink(path.c_str());
			rmdir(directory.c_str());
		}
		
		std::string directory;
		std::string path;
};

// Runs body in a child with stdout and stderr sent to files; returns the wait status.
struct LogChildResult {
	int status;
	std::string out;
	std::string err;
};

template <class Body> LogChildResult logRunChild(const std::string &directory,Body body) {
	std::string out = directory + "/stdout.txt";
	std::string err = directory + "/stderr.txt";
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if(pid == 0) {
		if(freopen(out.c_str(),"w",stdout) == nullptr) _exit(100);
		if(freopen(err.c_str(),"w",stderr) == nullptr) _exit(101);
		body();
		_exit(0);
	}
	LogChildResult ret;
	ret.status = -1;
	waitpid(pid,&ret.status,0);
	ret.out = logReadFile(out);
	ret.err = logReadFile(err);
	unlink(out.c_str());
	unlink(err.c_str());
	return ret;
}

bool exitedWith(int status,int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

const char *const logHeader[] = {
	"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>",
	"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
	"<html><head>",
	"<title>Velmora log file</title>",
	"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>",
	"<style type=\"text/css\">",
	"body { background: #1a242a; color: #b4c8d2; margin-right: 20px; margin-left: 20px; font-size: 14px; font-family: Arial, sans-serif, sans; }",
	"a { text-decoration: none; }",
	"a:link { color: #b4c8d2; }",
	"a:active { color: #ff9900; }",
	"a:visited { color: #b4c8d2; }",
	"a:hover { color: #ff9900; }",
	"h1 { text-align: center; }",
	"h2 { color: #ffffff; }",
	".m, .w, .e, .f { padding: 3px; overflow: auto; }",
	".m { background-color: #080c10; color: #b4c8d2; }",
	".w { background-color: #839ca7; color: #1a242a; }",
	".e { background-color: #ff9933; color: #1a242a; }",
	".f { background-color: #ff0000; color: #1a242a; }",
	"</style></head><body>",
	// the product word links to the maker's site
	"<h1><a href=\"http://velmora.dev/\">Velmora</a> log file</h1>",
};

} // namespace

/*
 */
TEST_F(LogTest, FileIsWellFormedXhtml) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	// the warnings and errors are echoed to the standard error as they are
	std::string echoed = test_common::logOf([&] {
		for(int i = 0; i < 3; i++) {
			Log::message("message %d: \"quoted\" <b>not bold</b>\n",i);
			Log::warning("warning %d\nsecond line\n",i);
			Log::error("error %d with 'quotes' and > < signs\n\n",i);
		}
		// text from a stranger's file: entities, a control byte, a stray byte
		Log::error("can't load \"%s\"\n","a&b &lt; \x01\xff.world");
		Log::message("a\ttab\n");
		Log::warning("repeated\n");
		Log::warning("repeated\n");
		Log::message("no newline at the end");
	});
	EXPECT_EQ(echoed.find("message"),std::string::npos) << echoed;
	EXPECT_NE(echoed.find("warning 2\nsecond line\nerror 2 with 'quotes' and > < signs\n\n"),std::string::npos) << echoed;
	EXPECT_NE(echoed.find("can't load \"a&b &lt; \x01\xff.world\"\n"),std::string::npos) << echoed;
	testing::internal::CaptureStdout();
	EXPECT_EQ(Log::shutdown(),1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),"Shutdown\n");
	
	std::string log = logReadFile(path);
	std::istringstream in(log);
	std::string line;
	for(const char *expected : logHeader) {
		ASSERT_TRUE(std::getline(in,line));
		EXPECT_EQ(line,expected);
	}
	// the only addresses in the page are the DTD's and the maker's in the heading
	size_t dtd = log.find("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
	size_t maker = log.find("http://velmora.dev/");
	EXPECT_EQ(log.find("http://"),dtd);
	EXPECT_EQ(log.find("http://",dtd + 1),maker);
	EXPECT_EQ(log.rfind("http://"),maker);
	
	std::vector<std::string> divs = entries(log);
	ASSERT_EQ(divs.size(),14u);
	EXPECT_EQ(divs[1],"<div class=\"w\">T warning 0<br/>T second line</div>");
	
	const std::string tail = "<div class=\"m\">T Shutdown</div>\n</body></html>\n";
	std::string masked = maskStamps(log);
	ASSERT_GE(masked.size(),tail.size());
	EXPECT_EQ(masked.substr(masked.size() - tail.size()),tail);
	
	std::string command = "xmllint --noout '" + path + "' 2>&1";
	FILE *pipe = popen(command.c_str(),"r");
	ASSERT_NE(pipe,nullptr);
	std::string output;
	char buffer[256];
	while(fgets(buffer,sizeof(buffer),pipe)) output += buffer;
	int status = pclose(pipe);
	EXPECT_TRUE(exitedWith(status,0)) << output;
	EXPECT_EQ(output,"");
}

/*
 */
TEST_F(LogTest, EntriesAreEscapedAndStamped) {
	struct Case {
		int level;
		const char *text;
		const char *div;
	};
	const Case cases[] = {
		{ 0, "a\nb\n", "<div class=\"m\">T a<br/>T b</div>" },
		// quotes only matter inside attributes, where no text goes
		{ 0, "<tag> & \"q\" 'a'", "<div class=\"m\">T &lt;tag&gt; &amp; \"q\" 'a'</div>" },
		{ 0, "&amp; &#60; &", "<div class=\"m\">T &amp;amp; &amp;#60; &amp;</div>" },
		// bytes a page can't hold become the replacement character
		{ 1, "bell\x07 esc\x1b[31m nul-free\x7f", "<div class=\"w\">T bell\xef\xbf\xbd esc\xef\xbf\xbd[31m nul-free\x7f</div>" },
		{ 2, "bad \xff\xfe utf-8 \xc3", "<div class=\"e\">T bad \xef\xbf\xbd\xef\xbf\xbd utf-8 \xef\xbf\xbd</div>" },
		{ 0, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xc0\xaf \xed\xa0\x80", "<div class=\"m\">T caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd</div>" },
		{ 1, "cr\r\n", "<div class=\"w\">T cr\r</div>" },
		{ 2, "not characters \xef\xbf\xbe\xef\xbf\xbf", "<div class=\"e\">T not characters \xef\xbf\xbd\xef\xbf\xbd</div>" },
		{ 1, "one\ttab", "<div class=\"w\">T one&#160; &#160; tab</div>" },
		{ 2, "a\n\n", "<div class=\"e\">T a<br/>T </div>" },
		{ 2, "\n", "<div class=\"e\">T </div>" },
		{ 0, "", "<div class=\"m\">T </div>" },
		{ 1, "\nx", "<div class=\"w\">T <br/>T x</div>" },
	};
	
	ASSERT_EQ(Log::init(path.c_str()),1);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	for(const Case &c : cases) {
		if(c.level == 0) Log::message("%s",c.text);
		else if(c.level == 1) Log::warning("%s",c.text);
		else Log::error("%s",c.text);
	}
	Log::shutdown();
	testing::internal::GetCapturedStdout();
	testing::internal::GetCapturedStderr();
	
	std::string log = logReadFile(path);
	std::vector<std::string> divs = entries(log);
	ASSERT_EQ(divs.size(),sizeof(cases) / sizeof(cases[0]));
	for(size_t i = 0; i < divs.size(); i++) {
		EXPECT_EQ(divs[i],cases[i].div) << "case " << i;
	}
	
	// the stamp is the local wall-clock time
	std::smatch match;
	ASSERT_TRUE(std::regex_search(log,match,std::regex("<div class=\"m\">([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) a<br/>")));
	EXPECT_LT(std::stoi(match[1]),24);
	EXPECT_LT(std::stoi(match[2]),60);
	EXPECT_LT(std::stoi(match[3]),61);
}

/*
 */
TEST_F(LogTest, EntriesAreFlushedAtOnce) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	testing::internal::CaptureStdout();
	Log::message("flushed\n");
	std::string log = logReadFile(path);
	EXPECT_NE(log.find("flushed</div>\n"),std::string::npos);
	Log::shutdown();
	testing::internal::GetCapturedStdout();
}

TEST_F(LogTest, InitFailsOnUnwritablePath) {
	EXPECT_EQ(Log::init((directory + "/missing/log.html").c_str()),0);
	EXPECT_EQ(Log::init(nullptr),0);
	// closed: entries still reach the standard streams
	testing::internal::CaptureStdout();
	Log::message("still echoed\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(),"still echoed\n");
}

/*
 */
TEST_F(LogTest, EchoTargetsByLevel) {
	Engine e;
	Console console;
	engine.engine = &e;
	engine.console = &console;
	
	struct Case {
		int level;
		int messages;			// on-screen messages of the engine
		int errors;				// whether the engine's error text got it
		int console_level;
		bool to_stderr;
	};
	const Case cases[] = {
		{ 0, 1, 0, Console::LEVEL_MESSAGE, false },
		{ 1, 1, 1, Console::LEVEL_WARNING, true },
		{ 2, 1, 1, Console::LEVEL_ERROR, true },
	};
	
	// no log file is open: the echoes still happen
	for(const Case &c : cases) {
		e.clearMessages();
		e.clearError();
		console.clearLines();
		engine.frame = 17;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		const char *text = "echo <%d>\n";
		if(c.level == 0) Log::message(text,c.level);
		else if(c.level == 1) Log::warning(text,c.level);
		else Log::error(text,c.level);
		std::string out = testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		engine.frame = 0;
		
		std::string expected = "echo <" + std::to_string(c.level) + ">\n";
		ASSERT_EQ(e.getNumMessages(),c.messages) << "level " << c.level;
		// the on-screen line loses its line break
		EXPECT_EQ(e.getMessage(0) + std::string("\n"),expected);
		if(c.errors) {
			EXPECT_EQ(e.getErrorFrame(),17);
			EXPECT_EQ(std::string(e.getError()),expected);
		} else {
			EXPECT_STREQ(e.getError(),"");
		}
		ASSERT_EQ(console.getNumLines(),1);
		EXPECT_EQ(console.getLine(0),expected);
		EXPECT_EQ(console.getLineLevel(0),c.console_level);
		EXPECT_EQ(out,c.to_stderr ? "" : expected);
		EXPECT_EQ(err,c.to_stderr ? expected : "");
	}
	
	// a disabled console shows nothing; the other targets still get the text
	console.clearLines();
	console.setEnabled(0);
	testing::internal::CaptureStderr();
	Log::warning("hidden\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),"hidden\n");
	EXPECT_EQ(console.getNumLines(),0);
}

/*
 */
TEST_F(LogTest, EntriesFromManyThreadsDoNotInterleave) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	testing::internal::CaptureStdout();
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) {
		threads.emplace_back([t]() {
			for(int i = 0; i < 50; i++) Log::message("thread %d entry %d\nmore\n",t,i);
		});
	}
	for(std::thread &thread : threads) thread.join();
	Log::shutdown();
	testing::internal::GetCapturedStdout();
	
	std::vector<std::string> divs = entries(logReadFile(path));
	ASSERT_EQ(divs.size(),200u);
	static const std::regex entry("<div class=\"m\">T thread [0-3] entry [0-9]+<br/>T more</div>");
	for(const std::string &div : divs) EXPECT_TRUE(std::regex_match(div,entry)) << div;
}

/******************************************************************************\
*
* One log per running copy
*
\******************************************************************************/

namespace {

// xmllint's verdict on a file: empty when it is well-formed
std::string logXmllint(const std::string &path) {
	std::string command = "xmllint --noout '" + path + "' 2>&1; echo $?";
	FILE *pipe = popen(command.c_str(),"r");
	if(pipe == nullptr) return "no xmllint";
	std::string output;
	char buffer[256];
	while(fgets(buffer,sizeof(buffer),pipe)) output += buffer;
	pclose(pipe);
	return (output == "0\n") ? "" : output;
}

// the texts of the divs, stamps masked and markup left as written
std::vector<std::string> logTexts(const std::string &log) {
	std::vector<std::string> ret;
	static const std::regex div("<div class=\"[mwef]\">T (.*)</div>");
	for(const std::string &entry : entries(log)) {
		std::smatch match;
		if(std::regex_match(entry,match,div)) ret.push_back(match[1]);
		else ret.push_back("?" + entry);
	}
	return ret;
}

} // namespace

// names held by other copies (a lock on the file, as a running copy holds
// it) make the log take the first free one of its numbered names, and say so
TEST_F(LogTest, TakenLogFileGivesANumberedOne) {
	struct Case {
		std::vector<std::string> held;
		const char *name;
		const char *expected;
	};
	const Case cases[] = {
		{ { "log.html" }, "log.html", "log.1.html" },
		{ { "log.html", "log.1.html" }, "log.html", "log.2.html" },
		{ { "log.html", "log.2.html" }, "log.html", "log.1.html" },
		{ { "log" }, "log", "log.1" },
		{ { ".log" }, ".log", ".log.1" },
		{ {}, "log.html", "log.html" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		std::vector<int> fds;
		for(const std::string &name : c.held) {
			int fd = open((directory + "/" + name).c_str(),O_RDWR | O_CREAT,0644);
			ASSERT_GE(fd,0);
			ASSERT_EQ(write(fd,"theirs",6),6);
			ASSERT_EQ(flock(fd,LOCK_EX | LOCK_NB),0);
			fds.push_back(fd);
		}
		std::string name = directory + "/" + c.name;
		std::string expected = directory + "/" + c.expected;
		testing::internal::CaptureStdout();
		ASSERT_EQ(Log::init(name.c_str()),1);
		Log::message("mine\n");
		Log::shutdown();
		std::string out = testing::internal::GetCapturedStdout();
		
		std::vector<std::string> texts = logTexts(logReadFile(expected));
		if(c.held.empty()) {
			ASSERT_EQ(texts.size(),1u);
		} else {
			ASSERT_EQ(texts.size(),2u);
			std::string said = "Log file \"" + name + "\" is in use by another copy, this one logs to \"" + expected + "\"";
			EXPECT_EQ(texts[0],said);
			EXPECT_EQ(out,said + "\nmine\nShutdown\n");
		}
		EXPECT_EQ(texts.back(),"mine");
		EXPECT_EQ(logXmllint(expected),"");
		// the other copies' files are untouched
		for(const std::string &held : c.held) EXPECT_EQ(logReadFile(directory + "/" + held),"theirs");
		for(int fd : fds) close(fd);
		for(const std::string &held : c.held) unlink((directory + "/" + held).c_str());
		unlink(expected.c_str());
	}	
	// a device takes the log of every copy where it is
	int fd = open("/dev/null",O_WRONLY);
	ASSERT_GE(fd,0);
	ASSERT_EQ(flock(fd,LOCK_EX | LOCK_NB),0);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Log::init("/dev/null"),1);
	Log::message("nowhere\n");
	Log::shutdown();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),"nowhere\nShutdown\n");
	close(fd);
}

// two copies started on one folder, logging at once: each file is whole,
// well-formed and holds one copy's entries only, in order; a copy killed
// leaves its name free for the next one
TEST_F(LogTest, TwoCopiesKeepTheirLogsApart) {
	const int lines = 3000;
	int started[2],both[2];
	ASSERT_EQ(pipe(started),0);
	ASSERT_EQ(pipe(both),0);
	pid_t copies[2];
	for(int c = 0; c < 2; c++) {
		copies[c] = fork();
		if(copies[c] == 0) {
			if(freopen("/dev/null","w",stdout) == nullptr || freopen("/dev/null","w",stderr) == nullptr) _exit(100);
			if(Log::init(path.c_str()) == 0) _exit(2);
			// the first one has its file before the second one starts, and
			// both have theirs before either writes
			char s;
			if(c == 0 && (write(started[1],"s",1) != 1 || read(both[0],&s,1) != 1)) _exit(3);
			if(c == 1 && write(both[1],"b",1) != 1) _exit(4);
			for(int i = 0; i < lines; i++) {
				if(i % 3 == 0) Log::warning("copy %d line %d & more <b>\n",c,i);
				else Log::message("copy %d line %d\n",c,i);
			}
			Log::shutdown();
			_exit(0);
		}
		if(c == 0) {
			char s;
			ASSERT_EQ(read(started[0],&s,1),1);
		}
	}
	close(started[0]);
	close(started[1]);
	close(both[0]);
	close(both[1]);
	for(pid_t copy : copies) {
		int status = 0;
		waitpid(copy,&status,0);
		EXPECT_TRUE(exitedWith(status,0)) << status;
	}
	std::string second = directory + "/log.1.html";
	for(int c = 0; c < 2; c++) {
		SCOPED_TRACE(c);
		std::string file = c ? second : path;
		EXPECT_EQ(logXmllint(file),"");
		std::vector<std::string> texts = logTexts(logReadFile(file));
		if(c == 1 && texts.size() > 0) texts.erase(texts.begin());
		ASSERT_EQ(texts.size(),(size_t)lines);
		for(int i = 0; i < lines; i++) {
			std::string expected = "copy " + std::to_string(c) + " line " + std::to_string(i);
			if(i % 3 == 0) expected += " &amp; more &lt;b&gt;";
			ASSERT_EQ(texts[i],expected);
		}
	}
	unlink(second.c_str());
	
	// a copy killed with its log open does not keep the name
	pid_t killed = fork();
	if(killed == 0) {
		if(Log::init(path.c_str()) == 0) _exit(2);
		for(;;) pause();
	}
	// the copy has its file once the header is there
	for(int i = 0; i < 2000 && logReadFile(path).find("log file</h1>") == std::string::npos; i++) usleep(1000);
	kill(killed,SIGKILL);
	int status = 0;
	waitpid(killed,&status,0);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Log::init(path.c_str()),1);
	Log::message("after the kill\n");
	Log::shutdown();
	testing::internal::GetCapturedStdout();
	std::vector<std::string> texts = logTexts(logReadFile(path));
	ASSERT_EQ(texts.size(),1u);
	EXPECT_EQ(texts[0],"after the kill");
	EXPECT_NE(access(second.c_str(),F_OK),0);
}

/******************************************************************************\
*
* Repeated entries
*
\******************************************************************************/

// a run of identical warnings or errors (same level, same text) is written
// to the file once, then its count when another entry comes or the log
// closes; messages are all written (a table may have identical rows), and
// the standard streams, the console and the on-screen messages see every one
TEST_F(LogTest, RepeatedEntriesCollapseIntoACount) {
	Engine e;
	Console console;
	engine.engine = &e;
	engine.console = &console;
	testing::internal::CaptureStderr();
	// a run before the file opens is not the file's: the file starts afresh
	Log::error("no init function in \"%s\"\n","game.cpp");
	Log::error("no init function in \"%s\"\n","game.cpp");
	testing::internal::GetCapturedStderr();
	console.clearLines();
	ASSERT_EQ(Log::init(path.c_str()),1);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	for(int i = 0; i < 20000; i++) Log::error("no init function in \"%s\"\n","game.cpp");
	Log::warning("no init function in \"game.cpp\"\n");
	Log::warning("no init function in \"game.cpp\"\n");
	Log::message("other\n");
	Log::message("other\n");
	for(int i = 0; i < 3; i++) Log::error("last\n");
	Log::shutdown();
	std::string out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(console.getNumLines(),20007);
	engine.engine = nullptr;
	engine.console = nullptr;
	
	std::string log = logReadFile(path);
	EXPECT_LT(log.size(),4000u);
	EXPECT_EQ(logXmllint(path),"");
	const std::vector<std::string> expected = {
		"no init function in \"game.cpp\"",
		"last message repeated 19999 times",
		"no init function in \"game.cpp\"",
		"last message repeated 1 time",
		"other",
		"other",
		"last",
		"last message repeated 2 times",
	};
	EXPECT_EQ(logTexts(log),expected);
	std::vector<std::string> divs = entries(log);
	ASSERT_EQ(divs.size(),expected.size());
	EXPECT_EQ(divs[1].compare(0,15,"<div class=\"e\">"),0);
	EXPECT_EQ(divs[2].compare(0,15,"<div class=\"w\">"),0);
	EXPECT_EQ(divs[3].compare(0,15,"<div class=\"w\">"),0);
	EXPECT_EQ(divs[4].compare(0,15,"<div class=\"m\">"),0);
	std::string line = "no init function in \"game.cpp\"\n";
	EXPECT_EQ(err,[&]() {
		std::string all;
		for(int i = 0; i < 20002; i++) all += line;
		return all + "last\nlast\nlast\n";
	}());
	EXPECT_EQ(out,"other\nother\nShutdown\n");
}

// a long run shows its count as it goes, not only at its end, and the fatal
// path writes the count before its own entry
TEST_F(LogTest, LongRunOfRepeatsShowsItsCountAsItGoes) {
	std::string log_path = path;
	LogChildResult r = logRunChild(directory,[&]() {
		if(Log::init(log_path.c_str()) == 0) _exit(2);
		// every repeat finds the interval past
		Log::setRepeatInterval(0);
		for(int i = 0; i < 3; i++) Log::error("every frame\n");
		Log::setRepeatInterval(60000);
		for(int i = 0; i < 3; i++) Log::error("every frame\n");
		Log::error("before the end\n");
		Log::error("before the end\n");
		Log::fatal("the end\n");
	});
	EXPECT_TRUE(exitedWith(r.status,1));
	std::vector<std::string> texts = logTexts(logReadFile(path));
	const std::vector<std::string> expected = {
		"every frame",
		"last message repeated 1 time",
		"last message repeated 1 time",
		"last message repeated 3 times",
		"before the end",
		"last message repeated 1 time",
		"the end",
	};
	EXPECT_EQ(texts,expected);
	EXPECT_EQ(r.err,"every frame\nevery frame\nevery frame\nevery frame\nevery frame\nevery frame\n"
		"before the end\nbefore the end\n\nVelmora fatal error\nthe end\n");
	EXPECT_EQ(logXmllint(path),"");
}

namespace {

// the entries a count line says were not written, or -1 for another text
int logCollapse_count(const std::string &text) {
	static const std::regex one("last message repeated ([0-9]+) times?");
	static const std::regex group("last ([0-9]+) messages repeated ([0-9]+) times?");
	std::smatch match;
	if(std::regex_match(text,match,one)) return std::stoi(match[1]);
	if(std::regex_match(text,match,group)) return std::stoi(match[1]) * std::stoi(match[2]);
	return -1;
}

// an entry of a frame's group: its level and text
struct LogCollapseEntry {
	char level;
	std::string text;
};

void logCollapse_write(const LogCollapseEntry &e) {
	if(e.level == 'm') Log::message("%s",e.text.c_str());
	else if(e.level == 'w') Log::warning("%s",e.text.c_str());
	else Log::error("%s",e.text.c_str());
}

// the text as the file shows it: markup escaped, inner newlines as breaks
// and stamps (masked), the last newline dropped
std::string logCollapse_shown(std::string text) {
	if(!text.empty() && text.back() == '\n') text.pop_back();
	std::string ret;
	for(char c : text) {
		if(c == '\n') ret += "<br/>T ";
		else if(c == '<') ret += "&lt;";
		else if(c == '>') ret += "&gt;";
		else ret += c;
	}
	return ret;
}

} // namespace

/* What a frame logs again and again, a group of entries, is written once
 * and counted: the file holds the first frame whole and the count of the
 * rest at the end, the standard error every entry. A message beside the
 * errors is part of the group. A frame that holds a text twice is known
 * for its group a frame later, the file a line or two longer.
 */
TEST_F(LogTest, GroupRepeatedEveryFrameIsWrittenOnceAndCounted) {
	const LogCollapseEntry failed = { 'e', "Variable::sub(): bad operands int and string\n" };
	const LogCollapseEntry dump = { 'e', "Stack dump:\n0x0000: string: \"x\"\n0x0001: int: 2\n" };
	const LogCollapseEntry calls = { 'e', "Call stack:\n00: 0x00000002 inner()\n01: 0x00000013 update()\n" };
	const LogCollapseEntry said = { 'm', "frame done\n" };
	const LogCollapseEntry sample = { 'e', "RenderRenderer::get_material(): can't find \"render_hdr_sample\" material\n" };
	struct Case {
		const char *name;
		std::vector<LogCollapseEntry> frame;
		int lines;		// the file's entries: the first frame and the count
	};
	const Case cases[] = {
		{ "error, stack dump and call stack", { failed, dump, calls }, 4 },
		{ "an error then a message", { failed, said }, 3 },
		{ "a message then an error", { said, failed }, 3 },
		{ "a null object's method", { { 'e', "UserClass::set_object(): bad object -1\n" }, calls }, 3 },
		{ "errors of surfaces whose materials are not loaded", {
			sample,
			{ 'e', "RenderRenderer::get_material(): can't find \"render_hdr_average\" material\n" },
			{ 'e', "RenderRenderer::render_query_ambient(): material is NULL\n" },
			{ 'e', "RenderPostProcess::get_material(): can't find \"<post>\" material\n" },
			{ 'e', "RenderRenderer::get_material(): can't find \"render_composite\" material\n" },
		}, 6 },
		{ "a text twice in a frame", { sample, failed, sample, dump }, 10 },
	};
	const int frames = 3000;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(Log::init(path.c_str()),1);
		Log::setRepeatInterval(3600000);
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		for(int i = 0; i < frames; i++) {
			for(const LogCollapseEntry &e : c.frame) logCollapse_write(e);
		}
		Log::shutdown();
		std::string out = testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		Log::setRepeatInterval(10000);
		
		std::string log = logReadFile(path);
		EXPECT_LT(log.size(),4000u);
		EXPECT_EQ(logXmllint(path),"");
		std::vector<std::string> texts = logTexts(log);
		ASSERT_GE(texts.size(),c.frame.size() + 1);
		EXPECT_LE(texts.size(),(size_t)c.lines);
		for(size_t i = 0; i < c.frame.size(); i++) EXPECT_EQ(texts[i],logCollapse_shown(c.frame[i].text));
		// the file's entries and its counts are every entry
		int written = 0, counted = 0, most = 0;
		for(const std::string &text : texts) {
			int n = logCollapse_count(text);
			if(n < 0) written++;
			else counted += n;
			most = std::max(most,n);
		}
		EXPECT_EQ(written + counted,frames * (int)c.frame.size());
		EXPECT_GE(most,(frames - 2) * (int)c.frame.size());
		// the standard streams as before: every entry
		std::string all_out, all_err;
		for(int i = 0; i < frames; i++) {
			for(const LogCollapseEntry &e : c.frame) (e.level == 'm' ? all_out : all_err) += e.text;
		}
		EXPECT_EQ(out,all_out + "Shutdown\n");
		EXPECT_EQ(err,all_err);
	}
}

/* A new text breaks a repeating group: the group's count, what came of it
 * since its last whole repeat and the new text are written, and the group
 * is counted again from its next whole repeat. An error that only comes
 * again among other entries, and a table's identical rows, are written
 * again. No entry is lost: what the file holds and the counts it gives
 * add up to every entry.
 */
TEST_F(LogTest, NewTextInARepeatingGroupIsWrittenInItsPlace) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	Log::setRepeatInterval(3600000);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	int entries = 0;
	// an error at each of two loads, among other entries
	Log::error("Node::createNode(): unknown node type name \"NodeFancy\"\n");
	Log::error("Editor::load_world(): unknown node type \"NodeFancy\"\n");
	Log::error("Node::createNode(): unknown node type name \"NodeFancy\"\n");
	Log::error("Editor::load_node(): unknown node type \"NodeFancy\"\n");
	entries += 4;
	for(int i = 0; i < 100; i++) {
		Log::error("UserClass::set_object(): bad object -1\n");
		if(i == 50) Log::warning("slow frame\n");
		Log::error("Call stack:\n00: 0x0000001b update()\n");
		entries += 2 + (i == 50);
	}
	Log::message("row\n");
	Log::message("row\n");
	entries += 2;
	Log::shutdown();
	testing::internal::GetCapturedStdout();
	testing::internal::GetCapturedStderr();
	Log::setRepeatInterval(10000);
	
	std::vector<std::string> texts = logTexts(logReadFile(path));
	ASSERT_GE(texts.size(),4u);
	EXPECT_EQ(texts[0],"Node::createNode(): unknown node type name \"NodeFancy\"");
	EXPECT_EQ(texts[2],texts[0]);
	EXPECT_EQ(std::vector<std::string>(texts.end() - 2,texts.end()),std::vector<std::string>({ "row", "row" }));
	int written = 0, counted = 0, counts = 0;
	size_t slow = 0;
	for(size_t i = 0; i < texts.size(); i++) {
		int n = logCollapse_count(texts[i]);
		if(n < 0) written++;
		else counted += n, counts++;
		if(texts[i] == "slow frame") {
			EXPECT_EQ(slow,0u);
			slow = i;
		}
	}
	EXPECT_EQ(written + counted,entries);
	// the count of the first 50 frames after the first, the new text, and
	// the count of the rest at the end
	ASSERT_GT(slow,0u);
	EXPECT_EQ(texts[slow - 2],"last 2 messages repeated 49 times");
	EXPECT_EQ(counts,2);
	EXPECT_LT(written,16);
}

/* A group that goes on shows its count as it goes, at the interval, and
 * the counts add up to every entry not written.
 */
TEST_F(LogTest, LongRunOfAGroupShowsItsCountAsItGoes) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	Log::setRepeatInterval(40);
	testing::internal::CaptureStderr();
	int frames = 0;
	for(auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300); frames++) {
		Log::error("UserClass::set_object(): bad object -1\n");
		Log::error("Call stack:\n00: 0x0000001b inner()\n");
		usleep(2000);
	}
	Log::shutdown();
	testing::internal::GetCapturedStderr();
	Log::setRepeatInterval(10000);
	
	std::vector<std::string> texts = logTexts(logReadFile(path));
	ASSERT_GE(texts.size(),4u);
	EXPECT_EQ(texts[0],"UserClass::set_object(): bad object -1");
	EXPECT_EQ(texts[1],logCollapse_shown("Call stack:\n00: 0x0000001b inner()\n"));
	int counted = 0;
	for(size_t i = 2; i < texts.size(); i++) {
		int n = logCollapse_count(texts[i]);
		EXPECT_GT(n,0) << texts[i];
		counted += n;
	}
	EXPECT_EQ(counted,frames * 2 - 2);
	// the run lasted several intervals
	EXPECT_GE(texts.size(),4u);
}

/******************************************************************************\
*
* Echo targets that log
*
\******************************************************************************/

namespace {

// A stream whose writes run a callback: it stands in for an echo target that logs.
struct HookStream {
	static std::function<void(const std::string&)> hook;
	static ssize_t write(void*,const char *buf,size_t size) {
		std::string text(buf,size);
		if(hook) {
			auto h = hook;
			hook = nullptr;
			h(text);
		}
		return size;
	}
	static FILE *open() {
		cookie_io_functions_t io = {};
		io.write = write;
		FILE *file = fopencookie(nullptr,"w",io);
		setvbuf(file,nullptr,_IONBF,0);
		return file;
	}
};
std::function<void(const std::string&)> HookStream::hook;

} // namespace

TEST_F(LogTest, EntryFromAnEchoTargetDoesNotDeadlock) {
	ASSERT_EQ(Log::init(path.c_str()),1);
	FILE *saved = stdout;
	FILE *hooked = HookStream::open();
	HookStream::hook = [](const std::string&) { Log::warning("inner %d\n",2); };
	testing::internal::CaptureStderr();
	stdout = hooked;
	Log::message("outer\n");
	stdout = saved;
	std::string err = testing::internal::GetCapturedStderr();
	fclose(hooked);
	EXPECT_EQ(err,"inner 2\n");
	
	testing::internal::CaptureStdout();
	Log::shutdown();
	testing::internal::GetCapturedStdout();
	// the file holds the outer entry only, whole
	std::vector<std::string> divs = entries(logReadFile(path));
	ASSERT_EQ(divs.size(),1u);
	EXPECT_EQ(divs[0],"<div class=\"m\">T outer</div>");
}

/******************************************************************************\
*
* Fatal
*
\******************************************************************************/

TEST_F(LogTest, FatalExitsWithStatusOne) {
	EXPECT_EXIT(Log::fatal("fatal %d\n",1),::testing::ExitedWithCode(1),"\nVelmora fatal error\nfatal 1\n");
}

TEST_F(LogTest, FatalWithEngineAndLogFile) {
	std::string log_path = path;
	LogChildResult r = logRunChild(directory,[&]() {
		Engine *e = new Engine();
		engine.engine = e;
		if(Log::init(log_path.c_str()) == 0) _exit(2);
		Log::error("first problem\n");
		Log::warning("second problem\n");
		Log::fatal("can't go on %d <%s>\n",7,"x");
	});
	EXPECT_TRUE(exitedWith(r.status,1)) << r.status;
	EXPECT_EQ(r.err,"first problem\nsecond problem\n"
		"\nVelmora fatal error\nfirst problem\nsecond problem\ncan't go on 7 <x>\n");
	EXPECT_EQ(r.out,"Shutdown\n");
	
	std::string log = logReadFile(path);
	const std::string tail = "</div>\n</body></html>\n";
	ASSERT_GE(log.size(),tail.size());
	EXPECT_EQ(log.substr(log.size() - tail.size()),tail);
	std::vector<std::string> divs = entries(log);
	ASSERT_EQ(divs.size(),3u);
	EXPECT_EQ(divs[2],"<div class=\"f\">T can't go on 7 &lt;x&gt;</div>");
}

TEST_F(LogTest, FatalWithoutEngineOrLogFile) {
	LogChildResult r = logRunChild(directory,[]() {
		Log::fatal("alone %s %d%%\n","here",3);
	});
	EXPECT_TRUE(exitedWith(r.status,1)) << r.status;
	EXPECT_EQ(r.err,"\nVelmora fatal error\nalone here 3%\n");
	EXPECT_EQ(r.out,"");
}

TEST_F(LogTest, FatalFollowsTheEngineFormatter) {
	// no padding for strings; a length modifier ends the text
	LogChildResult r = logRunChild(directory,[]() {
		Log::fatal("v%5s|%-3d|%5.2f|%ld tail",(const char*)"x",7,3.14159,5L);
	});
	EXPECT_TRUE(exitedWith(r.status,1));
	EXPECT_EQ(r.err,"\nVelmora fatal error\nvx|7  | 3.14|");
	
	// a very long text is cut, not overrun
	std::string big(20000,'y');
	r = logRunChild(directory,[&]() { Log::fatal("%s",big.c_str()); });
	EXPECT_TRUE(exitedWith(r.status,1));
	EXPECT_GT(r.err.size(),1000u);
	EXPECT_LT(r.err.size(),big.size());
}

/* A host in a comma locale: the log's numbers keep the point, in the file
 * and on the fatal path's own formatter.
 */
TEST_F(LogTest, NumbersKeepThePointInACommaLocale) {
	std::string log_path = path;
	LogChildResult r = logRunChild(directory,[&]() {
		test_common::CommaLocale locale;
		if(locale.name().empty()) _exit(3);
		if(Log::init(log_path.c_str()) == 0) _exit(2);
		Log::message("gamma %g\n",1.25);
		Log::warning("scale %.2f\n",0.5);
		Log::fatal("at %g %e\n",-2.5,1.0);
	});
	if(exitedWith(r.status,3)) GTEST_SKIP() << "no locale with a ',' decimal point: scripts/install-deps.sh generates de_DE.UTF-8";
	EXPECT_TRUE(exitedWith(r.status,1)) << r.status;
	EXPECT_EQ(r.out,"gamma 1.25\nShutdown\n");
	EXPECT_EQ(r.err,"scale 0.50\n\nVelmora fatal error\nat -2.5 1.000000e+00\n");
	std::vector<std::string> divs = entries(logReadFile(path));
	ASSERT_EQ(divs.size(),3u);
	EXPECT_EQ(divs[0],"<div class=\"m\">T gamma 1.25</div>");
	EXPECT_EQ(divs[2],"<div class=\"f\">T at -2.5 1.000000e+00</div>");
}

TEST_F(LogTest, FatalFromAnEchoTargetDoesNotDeadlock) {
	std::string log_path = path;
	LogChildResult r = logRunChild(directory,[&]() {
		if(Log::init(log_path.c_str()) == 0) _exit(2);
		FILE *hooked = HookStream::open();
		HookStream::hook = [](const std::string&) { Log::fatal("from the echo\n"); };
		stdout = hooked;
		Log::message("outer\n");
		_exit(3);
	});
	EXPECT_TRUE(exitedWith(r.status,1)) << r.status;
	EXPECT_EQ(r.err,"\nVelmora fatal error\nfrom the echo\n");
	
	std::string log = logReadFile(path);
	std::vector<std::string> divs = entries(log);
	ASSERT_EQ(divs.size(),2u);
	EXPECT_EQ(divs[0],"<div class=\"m\">T outer</div>");
	EXPECT_EQ(divs[1],"<div class=\"f\">T from the echo</div>");
	const std::string tail = "</div>\n</body></html>\n";
	ASSERT_GE(log.size(),tail.size());
	EXPECT_EQ(log.substr(log.size() - tail.size()),tail);
}

TEST_F(LogTest, FatalDoesNotWaitForeverForTheLog) {
	// another thread holds the log while it is stuck in an echo target, as a
	// thread would that waits for the allocator's lock held by the fatal one;
	// the child starts afresh, since it makes threads of its own
#if defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the race detector's _exit flushes every stream, the stuck one too";
#endif
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style,"threadsafe");
	std::string log_path = path;
	EXPECT_EXIT({
		if(Log::init(log_path.c_str()) == 0) _exit(2);
		static sem_t entered;
		sem_init(&entered,0,0);
		FILE *hooked = HookStream::open();
		HookStream::hook = [](const std::string&) {
			sem_post(&entered);
			for(;;) pause();
		};
		stdout = hooked;
		std::thread stuck([]() { Log::message("stuck\n"); });
		stuck.detach();
		while(sem_wait(&entered) != 0) { }
		Log::fatal("given up\n");
	},::testing::ExitedWithCode(1),"\nVelmora fatal error\ngiven up\n$");
	GTEST_FLAG_SET(death_test_style,style);
}
