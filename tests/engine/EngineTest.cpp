// The engine core as the foundation sees it: registry, Engine and
// EngineThreads. The console, its variables and the App have tests of their own.

#include <gtest/gtest.h>

#include <stddef.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/Engine.h"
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
		{ "/opt/game", "data", "/opt/game/data/" },
		{ "/opt/game/", "../shared/./data/", "/opt/shared/data/" },
		{ "/opt/game/", "/srv/data", "/srv/data/" },
	};
	for(const Case &c : cases) {
		e.setAppPath(c.app);
		e.setDataPath(c.data);
		EXPECT_EQ(std::string(e.getDataPath().get()),c.expected) << c.data;
	}
	EXPECT_EQ(std::string(e.getAppPath().get()),"/opt/game/");
}

TEST(EngineTest, MessagesAndErrorsAreKept) {
	Engine e;
	EXPECT_STREQ(e.getError(),"");
	e.message("m%d",1);
	e.message("%s","m2");
	engine.frame = 5;
	e.error("e%d\n",1);
	engine.frame = 9;
	e.error("e%s\n","2");
	engine.frame = 0;
	
	ASSERT_EQ(e.getNumMessages(),2);
	EXPECT_STREQ(e.getMessage(0),"m1");
	EXPECT_STREQ(e.getMessage(1),"m2");
	ASSERT_EQ(e.getNumErrors(),2);
	EXPECT_EQ(e.getErrorFrame(0),5);
	EXPECT_EQ(e.getErrorFrame(1),9);
	EXPECT_STREQ(e.getErrorText(1),"e2\n");
	EXPECT_STREQ(e.getError(),"e1\ne2\n");
	
	e.clearErrors();
	EXPECT_STREQ(e.getError(),"");
	EXPECT_EQ(e.getNumErrors(),0);
	EXPECT_EQ(e.getNumMessages(),2);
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
