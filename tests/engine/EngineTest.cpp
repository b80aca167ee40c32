// The engine core as the foundation sees it: registry, Engine, Console,
// console variables and commands, EngineThreads and App.

#include <gtest/gtest.h>

#include <stddef.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"

// statics as the subsystems define them: linked at load
static ConsoleVariableClamp<int> test_int_variable("test_int_variable","an int for the tests",64,16,256);
static ConsoleVariableClamp<float> test_float_variable("test_float_variable","a float for the tests",0.0f,0.0f,1.0f);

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
* Console
*
\******************************************************************************/

namespace {

struct Target {
	int calls = 0;
	int const_calls = 0;
	void act() { calls++; }
	int count() { return ++calls; }
	void look() const { const_cast<Target*>(this)->const_calls++; }
};

struct Probe : public ConsoleCommandBase {
	int *destroyed;
	int *runs;
	int argc = 0;
	std::string last;
	void *data = nullptr;
	Probe(int *destroyed,int *runs) : destroyed(destroyed), runs(runs) { }
	~Probe() { (*destroyed)++; }
	void run(int c,const char *const *argv,void *d) override {
		(*runs)++;
		argc = c;
		last = argv[c - 1];
		data = d;
	}
};

} // namespace

TEST(ConsoleTest, LinesKeepTheirLevel) {
	Console console;
	console.message("a%d",1);
	console.warning("b");
	console.error("c%s","!");
	ASSERT_EQ(console.getNumLines(),3);
	EXPECT_STREQ(console.getLine(0),"a1");
	EXPECT_EQ(console.getLineLevel(0),Console::LEVEL_MESSAGE);
	EXPECT_EQ(console.getLineLevel(1),Console::LEVEL_WARNING);
	EXPECT_STREQ(console.getLine(2),"c!");
	EXPECT_EQ(console.getLineLevel(2),Console::LEVEL_ERROR);
	
	console.setEnabled(0);
	console.message("ignored");
	console.error("ignored");
	EXPECT_EQ(console.getNumLines(),3);
}

TEST(ConsoleTest, CommandsRunByName) {
	Target target;
	int destroyed = 0;
	int runs = 0;
	int tag = 0;
	{
		Console console;
		EXPECT_EQ(console.addCommand("act","do it",new ConsoleCommand_<Target>(&target,&Target::act)),1);
		EXPECT_EQ(console.addCommand("count","count it",new ConsoleCommand_<Target>(&target,&Target::count)),1);
		EXPECT_EQ(console.addCommand("look","look at it",new ConsoleCommand_Const<Target>(&target,&Target::look)),1);
		Probe *probe = new Probe(&destroyed,&runs);
		EXPECT_EQ(console.addCommand("probe","probe it",probe,&tag),1);
		
		EXPECT_EQ(console.run("act with ignored arguments"),1);
		EXPECT_EQ(console.run("  count\n"),1);
		EXPECT_EQ(console.run("look"),1);
		EXPECT_EQ(target.calls,2);
		EXPECT_EQ(target.const_calls,1);
		
		EXPECT_EQ(console.run("probe one two"),1);
		EXPECT_EQ(probe->argc,3);
		EXPECT_EQ(probe->last,"two");
		EXPECT_EQ(probe->data,&tag);
		
		EXPECT_TRUE(console.isCommand("look"));
		EXPECT_STREQ(console.getCommandHelp("look"),"look at it");
		EXPECT_EQ(console.getCommandHelp("missing"),nullptr);
		
		// a taken name is refused and the console still disposes of the object
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		int dup_destroyed = 0;
		EXPECT_EQ(console.addCommand("probe","again",new Probe(&dup_destroyed,&runs)),0);
		EXPECT_EQ(console.run("nothing_by_this_name"),0);
		testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(dup_destroyed,1);
		EXPECT_NE(err.find("Console::addCommand(): \"probe\" command is already defined"),std::string::npos) << err;
		EXPECT_NE(err.find("Console::run(): unknown command \"nothing_by_this_name\""),std::string::npos) << err;
		
		EXPECT_EQ(console.removeCommand("act"),1);
		EXPECT_EQ(console.removeCommand("act"),0);
		EXPECT_EQ(console.run(""),0);
		EXPECT_EQ(runs,1);
	}
	EXPECT_EQ(destroyed,1) << "the console owns its commands";
}

TEST(ConsoleVariableTest, StaticsAreLinkedAndClamped) {
	EXPECT_EQ(ConsoleVariable::find("test_int_variable"),&test_int_variable);
	EXPECT_EQ(ConsoleVariable::find("data_icase"),&data_icase);
	EXPECT_EQ(ConsoleVariable::find("missing"),nullptr);
	EXPECT_EQ(ConsoleVariable::find(NULL),nullptr);
	EXPECT_STREQ(data_icase.getHelp(),"ignore case in data directory");
	EXPECT_EQ(data_icase.getDefault(),0);
	EXPECT_EQ(data_icase.getMin(),0);
	EXPECT_EQ(data_icase.getMax(),1);
	
	int seen = 0;
	for(ConsoleVariable *v = ConsoleVariable::getFirst(); v; v = v->getNext()) {
		if(v == &test_int_variable || v == &test_float_variable || v == &data_icase) seen++;
	}
	EXPECT_EQ(seen,3);
	
	EXPECT_EQ(test_int_variable.get(),64);
	test_int_variable.set(8);
	EXPECT_EQ(test_int_variable.get(),16);
	test_int_variable.set(1000);
	EXPECT_EQ((int)test_int_variable,256);
	test_int_variable.set(100);
	EXPECT_EQ(test_int_variable.get(),100);
	test_int_variable.set(test_int_variable.getDefault());
	
	test_float_variable.set(-0.5f);
	EXPECT_EQ(test_float_variable.get(),0.0f);
	test_float_variable.set(2.0f);
	EXPECT_EQ(test_float_variable.get(),1.0f);
	test_float_variable.set(0.25f);
	EXPECT_EQ(test_float_variable.get(),0.25f);
	
	// typed on the console: the value is parsed and clamped
	Console console;
	EXPECT_EQ(console.run("test_float_variable 0.5"),1);
	EXPECT_EQ(test_float_variable.get(),0.5f);
	EXPECT_EQ(console.run("data_icase 7"),1);
	EXPECT_EQ(data_icase.get(),1);
	data_icase.set(0);
	test_float_variable.set(0.0f);
}

TEST(ConsoleVariableTest, DestroyedVariableLeavesTheList) {
	{
		ConsoleVariableClamp<int> local("test_local_variable","local",1,0,2);
		EXPECT_EQ(ConsoleVariable::find("test_local_variable"),&local);
	}
	EXPECT_EQ(ConsoleVariable::find("test_local_variable"),nullptr);
	ConsoleVariableClamp<int> later("test_later_variable","later",1,0,2);
	EXPECT_EQ(ConsoleVariable::find("test_later_variable"),&later);
	EXPECT_EQ(ConsoleVariable::find("test_int_variable"),&test_int_variable);
}

/******************************************************************************\
*
* EngineThreads and App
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

TEST(AppTest, FpsPausesNest) {
	App app;
	EXPECT_EQ(app.isFpsStopped(),0);
	app.stopFps();
	app.stopFps();
	app.startFps();
	EXPECT_EQ(app.isFpsStopped(),1);
	app.startFps();
	EXPECT_EQ(app.isFpsStopped(),0);
	app.startFps();
	EXPECT_EQ(app.isFpsStopped(),0);
}
