// Log: the XHTML file, its escaping, the echo targets and the fatal path.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <semaphore.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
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
			engine.engine = NULL;
			engine.console = NULL;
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
		if(freopen(out.c_str(),"w",stdout) == NULL) _exit(100);
		if(freopen(err.c_str(),"w",stderr) == NULL) _exit(101);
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
	for(int i = 0; i < 3; i++) {
		Log::message("message %d: \"quoted\" <b>not bold</b>\n",i);
		Log::warning("warning %d\nsecond line\n",i);
		Log::error("error %d with 'quotes' and > < signs\n\n",i);
	}
	Log::message("no newline at the end");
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
	ASSERT_EQ(divs.size(),10u);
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
		{ 0, "<tag> & \"q\" 'a'", "<div class=\"m\">T &lt;tag&gt; & \"q\" 'a'</div>" },
		{ 1, "one\ttab", "<div class=\"w\">T one&nbsp; &nbsp; tab</div>" },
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
	EXPECT_EQ(Log::init(NULL),0);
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
		FILE *file = fopencookie(NULL,"w",io);
		setvbuf(file,NULL,_IONBF,0);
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
