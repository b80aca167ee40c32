// The engine core as the foundation sees it: registry, Engine and
// EngineThreads. The console, its variables and the App have tests of their own.

#include <gtest/gtest.h>

#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/EngineThreads.h"

/******************************************************************************\
*
* Registry
*
\******************************************************************************/

TEST(EngineRegistryTest, EntriesAreNullAtLoad) {
	// no test leaves an entry set; a fresh process has them all null
	void *const *entries = reinterpret_cast<void *const *>(&engine);
	const int num = offsetof(EngineRegistry,frame) / sizeof(void*);
	EXPECT_EQ(num,24);
	for(int i = 0; i < num; i++) EXPECT_EQ(entries[i],nullptr) << "entry " << i;
	EXPECT_EQ(engine.frame,0);
	EXPECT_EQ(engine.fps,0.0f);
	EXPECT_EQ(engine.ifps,0.0f);
	EXPECT_EQ(engine.ftime,0.0f);
}

TEST(EngineRegistryTest, EntriesKeepTheirOrder) {
	EXPECT_EQ(offsetof(EngineRegistry,engine),0u);
	EXPECT_EQ(offsetof(EngineRegistry,threads),1 * sizeof(void*));
	EXPECT_EQ(offsetof(EngineRegistry,filesystem),3 * sizeof(void*));
	EXPECT_EQ(offsetof(EngineRegistry,config),4 * sizeof(void*));
	EXPECT_EQ(offsetof(EngineRegistry,console),5 * sizeof(void*));
	EXPECT_EQ(offsetof(EngineRegistry,app),10 * sizeof(void*));
	EXPECT_EQ(offsetof(EngineRegistry,interpreter),23 * sizeof(void*));
	EXPECT_LT(offsetof(EngineRegistry,frame),offsetof(EngineRegistry,fps));
	EXPECT_LT(offsetof(EngineRegistry,fps),offsetof(EngineRegistry,ifps));
	EXPECT_LT(offsetof(EngineRegistry,ifps),offsetof(EngineRegistry,ftime));
}

/******************************************************************************\
*
* Engine
*
\******************************************************************************/

TEST(EngineTest, PathsEndWithSlash) {
	Engine e;
	char exe[4096];
	ssize_t n = readlink("/proc/self/exe",exe,sizeof(exe) - 1);
	ASSERT_GT(n,0);
	exe[n] = '\0';
	std::string dir(exe);
	dir = dir.substr(0,dir.rfind('/') + 1);
	EXPECT_EQ(std::string(e.getAppPath().get()),dir);
	EXPECT_EQ(std::string(e.getDataPath().get()),dir + "data/");
	
	struct Case {
		const char *app;
		const char *data;
		const char *expected;
	};
	const Case cases[] = {
		{ "/opt/game", "sub", "/opt/game/sub/data/" },
		{ "/opt/x/bin/", "../shared/", "/opt/x/shared/data/" },
		{ "/opt/game/", "./", "/opt/game/data/" },
		{ "/opt/game/", "..//other/./", "/opt/other/data/" },
		// an absolute directory is taken as it is
		{ "/opt/game/", "/srv", "/srv/data/" },
	};
	for(const Case &c : cases) {
		e.setAppPath(c.app);
		e.setDataPath(c.data);
		EXPECT_EQ(std::string(e.getDataPath().get()),c.expected) << c.data;
	}
	EXPECT_EQ(std::string(e.getAppPath().get()),"/opt/game/");
}

TEST(EngineTest, MessagesKeepTheNewestAndLoseTheirLineBreak) {
	Engine e;
	EXPECT_STREQ(e.getMessage(),"");
	for(int i = 0; i < 40; i++) e.message("line %d\n",i);
	// the list holds one more than its limit of 32
	ASSERT_EQ(e.getNumMessages(),33);
	EXPECT_STREQ(e.getMessage(0),"line 7");
	EXPECT_STREQ(e.getMessage(),"line 39");
	EXPECT_FLOAT_EQ(e.getMessageTime(32),1.0f);
	// only one line break goes
	e.message("two\n\n");
	EXPECT_STREQ(e.getMessage(),"two\n");
}

TEST(EngineTest, ErrorTextGathersAndRemembersItsFrame) {
	Engine e;
	EXPECT_STREQ(e.getError(),"");
	engine.frame = 5;
	e.error("e%d\n",1);
	engine.frame = 9;
	e.error("e%s\n","2");
	engine.frame = 0;
	EXPECT_STREQ(e.getError(),"e1\ne2\n");
	EXPECT_EQ(e.getErrorFrame(),9);
	e.clearError();
	EXPECT_STREQ(e.getError(),"");
}

// an error logged every frame for good keeps a bounded text, which still
// starts with a whole line and ends with the newest error
TEST(EngineTest, ErrorTextRepeatedEveryFrameStaysBounded) {
	const size_t bound = 256 * 1024;
	Engine e;
	for(int frame = 1; frame <= 50000; frame++) {
		engine.frame = frame;
		e.error("EngineInterpreter::runFunction(): can't find \"update\" function %d\n",frame);
	}
	e.error("Engine::saveState(): can't save \"state\" file\n");
	engine.frame = 0;
	std::string text = e.getError();
	EXPECT_LE(text.size(),bound);
	EXPECT_EQ(text.find("EngineInterpreter::runFunction(): "),0u) << text.substr(0,80);
	const std::string last = "function 50000\nEngine::saveState(): can't save \"state\" file\n";
	ASSERT_GE(text.size(),last.size());
	EXPECT_EQ(text.substr(text.size() - last.size()),last);
	EXPECT_EQ(e.getErrorFrame(),50000);
	
	// one line longer than the whole bound keeps its end
	e.clearError();
	std::string longest(2 * bound,'x');
	longest += "end\n";
	e.error("%s",longest.c_str());
	text = e.getError();
	EXPECT_LE(text.size(),bound);
	ASSERT_GE(text.size(),4u);
	EXPECT_EQ(text.substr(text.size() - 4),"end\n");
}

TEST(EngineTest, OtherThreadsReachTheListThroughTheMainThread) {
	Engine e;
	std::thread other([&]() {
		for(int i = 0; i < 100; i++) {
			e.message("from thread %d",i);
			e.error("error %d\n",i);
		}
	});
	other.join();
	// nothing is applied off the main thread
	EXPECT_EQ(e.getNumMessages(),0);
	EXPECT_STREQ(e.getError(),"");
	// the next entry on the main thread brings the queue in first, in order
	e.message("main");
	ASSERT_EQ(e.getNumMessages(),33);
	EXPECT_STREQ(e.getMessage(31),"from thread 99");
	EXPECT_STREQ(e.getMessage(),"main");
	std::string error = e.getError();
	EXPECT_EQ(error.substr(0,9),"error 0\ne");
	EXPECT_EQ(error.substr(error.size() - 9),"error 99\n");
}

TEST(EngineTest, MessagesRunDownWithTheFrameTime) {
	Engine e;
	e.message("fading");
	engine.ifps = 0.1f;
	// hidden messages keep their time
	show_messages.set(0);
	e.do_render();
	EXPECT_FLOAT_EQ(e.getMessageTime(0),1.0f);
	show_messages.set(1);
	int shown = 0;
	while(e.getNumMessages() && shown < 100) {
		e.do_render();
		shown++;
	}
	show_messages.set(0);
	engine.ifps = 0.0f;
	EXPECT_EQ(shown,10);
}

static void create_second_engine() {
	Engine first;
	engine.engine = &first;
	char name[] = "engine";
	char *argv[] = { name, nullptr };
	Engine second(1,argv,nullptr,nullptr);
}

TEST(EngineTest, SecondEngineIsFatal) {
	EXPECT_EXIT(create_second_engine(),::testing::ExitedWithCode(1),"Engine::Engine\\(\\): engine is already created");
}

TEST(EngineTest, ScreenshotNamesTakeTheFirstFreeNumber) {
	char pattern[] = "/tmp/velmora-shots-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string root = std::string(pattern) + "/";
	std::string shots = root + "screenshots/";
	ASSERT_EQ(mkdir(shots.c_str(),0755),0);
	for(const char *name : { "00000.tga", "00001.png", "00003.jpg" }) {
		FILE *file = fopen((shots + name).c_str(),"wb");
		ASSERT_NE(file,nullptr);
		fclose(file);
	}
	Engine e;
	e.setSavePath(root.c_str());
	String name;
	video_extension.set(2);
	e.getScreenshotName(name);
	EXPECT_EQ(std::string(name.get()),shots + "00002.png");
	
	// a requested name is used once
	char command[] = "video_grab";
	char shot[] = "shot.jpg";
	char *argv[] = { command, shot };
	e.video_grab(2,argv);
	e.getScreenshotName(name);
	EXPECT_EQ(std::string(name.get()),shots + "shot.jpg");
	// the first name is taken from the moment it was given
	struct stat st;
	EXPECT_EQ(stat((shots + "00002.png").c_str(),&st),0);
	video_extension.set(0);
	e.getScreenshotName(name);
	EXPECT_EQ(std::string(name.get()),shots + "00004.tga");
	
	std::string command_line = "rm -rf '" + std::string(pattern) + "'";
	EXPECT_EQ(system(command_line.c_str()),0);
}

// a frame that can't be read back leaves no empty picture behind its number
TEST(EngineTest, ScreenshotThatFailsGivesItsNumberBack) {
	char pattern[] = "/tmp/velmora-shots-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string root = std::string(pattern) + "/";
	Engine e;
	e.setSavePath(root.c_str());
	char command[] = "video_grab";
	char *argv[] = { command };
	e.video_grab(1,argv);
	testing::internal::CaptureStderr();
	e.do_swap();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Engine::video_grab(): can't get screenshot \"" + root + "screenshots/00000.tga\""),std::string::npos) << err;
	struct stat st;
	EXPECT_NE(stat((root + "screenshots/00000.tga").c_str(),&st),0);
	std::string command_line = "rm -rf '" + std::string(pattern) + "'";
	EXPECT_EQ(system(command_line.c_str()),0);
}

// a copy killed while it wrote a picture leaves its empty claim and its
// temporary file: the next grab removes both and takes the number again,
// while a live copy's claim and temporary file stay as they are
TEST(EngineTest, ScreenshotOfAKilledCopyGivesItsNumberBack) {
	char pattern[] = "/tmp/velmora-shots-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string root = std::string(pattern) + "/";
	std::string shots = root + "screenshots/";
	ASSERT_EQ(mkdir(shots.c_str(),0755),0);
	// a process that is gone, and another copy that runs
	pid_t dead = fork();
	if(dead == 0) _exit(0);
	ASSERT_GT(dead,0);
	waitpid(dead,nullptr,0);
	pid_t live = fork();
	if(live == 0) {
		pause();
		_exit(0);
	}
	ASSERT_GT(live,0);
	auto touch = [&](const std::string &name,const std::string &text) {
		FILE *file = fopen((shots + name).c_str(),"wb");
		ASSERT_NE(file,nullptr);
		fwrite(text.data(),1,text.size(),file);
		fclose(file);
	};
	std::string gone = "." + std::to_string(dead) + ".0.tmp";
	std::string running = "." + std::to_string(live) + ".0.tmp";
	touch("00000.tga","picture");
	touch("00001.tga","");
	touch("00001.tga" + gone,"half a pict");
	touch("00002.tga","");
	touch("00002.tga" + running,"being written");
	// a picture that was put in place keeps it; only the leftover goes
	touch("00003.png","whole");
	touch("00003.png" + gone,"older try");
	touch("00004.tga","");
	touch("00004.tga" + gone,"");
	Engine e;
	e.setSavePath(root.c_str());
	video_extension.set(0);
	String name;
	struct stat st;
	EXPECT_EQ(e.getScreenshotName(name),1);
	EXPECT_EQ(std::string(name.get()),shots + "00001.tga");
	EXPECT_NE(stat((shots + "00001.tga" + gone).c_str(),&st),0);
	EXPECT_EQ(stat((shots + "00002.tga").c_str(),&st),0);
	EXPECT_EQ(stat((shots + "00002.tga" + running).c_str(),&st),0);
	EXPECT_EQ(e.getScreenshotName(name),1);
	EXPECT_EQ(std::string(name.get()),shots + "00004.tga");
	EXPECT_NE(stat((shots + "00004.tga" + gone).c_str(),&st),0);
	EXPECT_EQ(e.getScreenshotName(name),1);
	EXPECT_EQ(std::string(name.get()),shots + "00005.tga");
	EXPECT_EQ(stat((shots + "00003.png").c_str(),&st),0);
	EXPECT_EQ(st.st_size,5);
	EXPECT_EQ(stat((shots + "00000.tga").c_str(),&st),0);
	EXPECT_EQ(st.st_size,7);
	EXPECT_EQ(stat((shots + "00002.tga" + running).c_str(),&st),0);
	kill(live,SIGKILL);
	waitpid(live,nullptr,0);
	std::string command_line = "rm -rf '" + std::string(pattern) + "'";
	EXPECT_EQ(system(command_line.c_str()),0);
}

// two copies taking numbered screenshots in one folder at once never take
// one number twice: every picture is kept
TEST(EngineTest, ScreenshotNumbersAreNeverShared) {
	char pattern[] = "/tmp/velmora-shots-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string root = std::string(pattern) + "/";
	std::string shots = root + "screenshots/";
	ASSERT_EQ(mkdir(shots.c_str(),0755),0);
	const int pictures = 40;
	pid_t copies[2];
	for(int c = 0; c < 2; c++) {
		copies[c] = fork();
		if(copies[c] == 0) {
			Engine e;
			e.setSavePath(root.c_str());
			for(int i = 0; i < pictures; i++) {
				String name;
				e.getScreenshotName(name);
				// a picture takes a while to write
				usleep(200);
				std::string text = std::to_string(c) + " " + std::to_string(i);
				FILE *file = fopen(name.get(),"wb");
				if(file == nullptr || fwrite(text.data(),1,text.size(),file) != text.size() || fclose(file) != 0) _exit(2);
			}
			_exit(0);
		}
	}
	for(pid_t copy : copies) {
		int status = 0;
		waitpid(copy,&status,0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}
	std::set<std::string> kept;
	DIR *dir = opendir(shots.c_str());
	ASSERT_NE(dir,nullptr);
	while(struct dirent *entry = readdir(dir)) {
		if(entry->d_name[0] == '.') continue;
		FILE *file = fopen((shots + entry->d_name).c_str(),"rb");
		char text[64] = { 0 };
		if(file) {
			if(fread(text,1,sizeof(text) - 1,file) == 0) text[0] = '\0';
			fclose(file);
		}
		kept.insert(text);
	}
	closedir(dir);
	EXPECT_EQ(kept.size(),(size_t)(2 * pictures));
	
	std::string command_line = "rm -rf '" + std::string(pattern) + "'";
	EXPECT_EQ(system(command_line.c_str()),0);
}

/******************************************************************************\
*
* EngineThreads
*
\******************************************************************************/

TEST(EngineThreadsTest, FileSystemLockExcludes) {
	EngineThreads threads;
	long counter = 0;
	std::thread other([&]() {
		for(int i = 0; i < 10000; i++) {
			threads.lockFileSystem();
			counter++;
			threads.unlockFileSystem();
		}
	});
	for(int i = 0; i < 10000; i++) {
		threads.lockFileSystem();
		counter++;
		threads.unlockFileSystem();
	}
	other.join();
	EXPECT_EQ(counter,20000);
}
