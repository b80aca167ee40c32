// The engine function analyzer: the sums of nested and repeated calls, the
// flat report with its reset, the report file and its failure, misuse of the
// brackets, and brackets from several threads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineFakes.h"
#include "common/SaveFaults.h"
#include "engine/EngineAnalyzer.h"

using testing::HasSubstr;

namespace {

const char *const header =
	"   total    self              total    self\n"
	"  seconds  seconds    calls  ms/call  ms/call  name\n";

// a clock the test moves by hand
unsigned long long fake_now = 0;
unsigned long long fake_clock() { return fake_now; }

// keys are addresses that identify the measured functions
const int key_f = 0;
const int key_g = 0;
const int key_h = 0;

// a window that notes the frame-timing pauses and the dialogs
struct AnalyzerApp : public FakeApp {
	int stops = 0;
	int starts = 0;
	std::vector<std::pair<std::string,std::string>> dialogs;
	void stopFps() override { stops++; FakeApp::stopFps(); }
	void startFps() override { starts++; FakeApp::startFps(); }
	int dialogMessage(const char *title,const char *text) override {
		dialogs.emplace_back(title,text ? text : "");
		return 0;
	}
};

// the report lines after the header
std::vector<std::string> body_lines(const std::string &report) {
	std::vector<std::string> ret;
	EXPECT_EQ(report.compare(0,strlen(header),header),0) << report;
	std::istringstream in(report.size() > strlen(header) ? report.substr(strlen(header)) : "");
	std::string line;
	while(std::getline(in,line)) ret.push_back(line);
	return ret;
}

// one line of the report: total, self, calls, ms/call, ms/call, name
struct ReportLine {
	double total = 0, self = 0, total_ms = 0, self_ms = 0;
	int calls = 0;
	std::string name;
};

ReportLine parse_line(const std::string &line) {
	static const std::regex form("^ +([0-9.]+) +([0-9.]+) +([0-9]+) +([0-9.]+) +([0-9.]+)  (.*)$");
	std::smatch m;
	ReportLine ret;
	EXPECT_TRUE(std::regex_match(line,m,form)) << line;
	if(m.size() != 7) return ret;
	ret.total = std::stod(m[1]);
	ret.self = std::stod(m[2]);
	ret.calls = std::stoi(m[3]);
	ret.total_ms = std::stod(m[4]);
	ret.self_ms = std::stod(m[5]);
	ret.name = m[6];
	return ret;
}

} // namespace

class EngineAnalyzerTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			fake_now = 0;
			EngineAnalyzer::setClockFunction(&fake_clock);
			analyzer = new EngineAnalyzer();
		}
		void TearDown() override {
			delete analyzer;
			analyzer = nullptr;
			EngineAnalyzer::setClockFunction(nullptr);
			ConsoleFixture::TearDown();
		}
		
		void begin(const char *name,const void *key,unsigned long long at) {
			fake_now = at;
			analyzer->beginFunction(name,key);
		}
		void end(const void *key,unsigned long long at) {
			fake_now = at;
			analyzer->endFunction(key);
		}
		
		EngineAnalyzer *analyzer = nullptr;
};

/******************************************************************************\
*
* Sums
*
\******************************************************************************/

/* f calls g: g's time counts in f's total, not in f's self.
 */
TEST_F(EngineAnalyzerTest, NestedCallsSplitSelfFromTotal) {
	begin("f",&key_f,0);
	begin("g",&key_g,100);
	end(&key_g,300);
	end(&key_f,1000);
	
	const EngineAnalyzer::Function *f = analyzer->getFunction(&key_f);
	const EngineAnalyzer::Function *g = analyzer->getFunction(&key_g);
	ASSERT_NE(f,nullptr);
	ASSERT_NE(g,nullptr);
	EXPECT_EQ(f->total,1000);
	EXPECT_EQ(f->self,800);
	EXPECT_EQ(f->calls,1);
	EXPECT_EQ(g->total,200);
	EXPECT_EQ(g->self,200);
	EXPECT_EQ(g->calls,1);
	EXPECT_STREQ(f->name.get(),"f");
	EXPECT_EQ(analyzer->getFunction(&key_h),nullptr);
	
	// g twice more inside one f, h inside g: each level loses only its
	// direct callees' time
	begin("f",&key_f,2000);
	begin("g",&key_g,2010);
	begin("h",&key_h,2020);
	end(&key_h,2050);
	end(&key_g,2100);
	begin("ignored name",&key_g,2200);
	end(&key_g,2260);
	end(&key_f,2300);
	EXPECT_EQ(f->total,1000 + 300);
	EXPECT_EQ(f->self,800 + 300 - 90 - 60);
	EXPECT_EQ(f->calls,2);
	EXPECT_EQ(g->total,200 + 90 + 60);
	EXPECT_EQ(g->self,200 + 60 + 60);
	EXPECT_EQ(g->calls,3);
	EXPECT_STREQ(g->name.get(),"g");
	const EngineAnalyzer::Function *h = analyzer->getFunction(&key_h);
	ASSERT_NE(h,nullptr);
	EXPECT_EQ(h->total,30);
	EXPECT_EQ(h->self,30);
}

/* Recursion deeper than the record's room for start times: each call closes
 * against its own start, and the outer call loses the inner ones' time.
 */
TEST_F(EngineAnalyzerTest, DeepRecursionKeepsEveryStart) {
	const int depth = 7;
	for(int i = 0; i < depth; i++) begin("f",&key_f,10 * i);
	long long total = 0;
	long long inner = 0;
	for(int i = 0; i < depth; i++) {
		unsigned long long at = 10 * (depth + i);
		long long elapsed = (long long)(at - 10 * (depth - 1 - i));
		end(&key_f,at);
		total += elapsed;
		if(i < depth - 1) inner += elapsed;
	}
	const EngineAnalyzer::Function *f = analyzer->getFunction(&key_f);
	ASSERT_NE(f,nullptr);
	EXPECT_EQ(f->calls,depth);
	EXPECT_EQ(f->total,total);
	EXPECT_EQ(f->self,total - inner);
	EXPECT_EQ(f->start.size(),0);
}

/******************************************************************************\
*
* Report
*
\******************************************************************************/

TEST_F(EngineAnalyzerTest, CommandIsRegisteredAndRemovedWithTheAnalyzer) {
	EXPECT_TRUE(console->isCommand("engine_analyze"));
	EXPECT_STREQ(console->getCommandHelp("engine_analyze"),"analyze engine");
	delete analyzer;
	analyzer = nullptr;
	// a console that outlives the analyzer must not call into it
	EXPECT_FALSE(console->isCommand("engine_analyze"));
	EXPECT_EQ(count(Console::LEVEL_ERROR),0);
	
	// without a console there is nothing to register
	engine.console = nullptr;
	analyzer = new EngineAnalyzer();
	engine.console = console;
	EXPECT_FALSE(console->isCommand("engine_analyze"));
}

TEST_F(EngineAnalyzerTest, NothingMeasuredPrintsTheHeaderOnly) {
	EXPECT_EQ(execute("engine_analyze"),header);
}

/* Lines come by self time, largest first; the sums start again after a
 * report, and a call still open is left for the next report.
 */
TEST_F(EngineAnalyzerTest, ReportOrdersBySelfResetsAndSkipsOpenCalls) {
	const unsigned long long second = 3000000000ull;
	begin("f",&key_f,0);
	begin("g",&key_g,second);
	end(&key_g,4 * second);
	end(&key_f,5 * second);
	begin("g",&key_g,6 * second);
	end(&key_g,7 * second);
	begin("h 100%s",&key_h,8 * second);
	
	std::vector<std::string> lines = body_lines(execute("engine_analyze"));
	ASSERT_EQ(lines.size(),2u);
	ReportLine g = parse_line(lines[0]);
	ReportLine f = parse_line(lines[1]);
	EXPECT_EQ(g.name,"g");
	EXPECT_EQ(g.calls,2);
	EXPECT_EQ(f.name,"f");
	EXPECT_EQ(f.calls,1);
	// seconds depend on the processor's clock rate, their ratios do not
	ASSERT_GT(f.total,0.0);
	EXPECT_NEAR(f.self / f.total,0.4,0.01);
	EXPECT_NEAR(g.total / f.total,0.8,0.01);
	EXPECT_NEAR(g.self,g.total,0.01);
	EXPECT_NEAR(g.total_ms,g.total / 2 * 1000.0,0.02 * g.total_ms + 0.01);
	EXPECT_NEAR(f.self_ms,f.self * 1000.0,0.02 * f.self_ms + 0.01);
	
	const EngineAnalyzer::Function *rec = analyzer->getFunction(&key_f);
	EXPECT_EQ(rec->total,0);
	EXPECT_EQ(rec->self,0);
	EXPECT_EQ(rec->calls,0);
	
	// nothing new completed: the header alone
	EXPECT_EQ(execute("engine_analyze"),header);
	
	// the open call keeps its place; once closed it is reported with its name
	end(&key_h,9 * second);
	lines = body_lines(execute("engine_analyze"));
	ASSERT_EQ(lines.size(),1u);
	EXPECT_EQ(parse_line(lines[0]).name,"h 100%s");
	EXPECT_EQ(parse_line(lines[0]).calls,1);
}

/* Pausing the frame timing brackets the report, which goes to the file
 * named by the argument; a file that can't be made is logged and shown, and
 * the sums start again all the same.
 */
TEST_F(EngineAnalyzerTest, ReportFileAndItsFailure) {
	AnalyzerApp app;
	Engine detached;
	engine.app = &app;
	engine.engine = &detached;
	
	TempDir dir;
	std::string path = dir.file("report.txt");
	begin("f",&key_f,0);
	end(&key_f,1000);
	std::string out = execute(("engine_analyze \"" + path + "\"").c_str());
	EXPECT_EQ(out.find("seconds"),std::string::npos) << out;
	std::ifstream file(path,std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(file)),std::istreambuf_iterator<char>());
	std::vector<std::string> lines = body_lines(text);
	ASSERT_EQ(lines.size(),1u);
	EXPECT_EQ(parse_line(lines[0]).name,"f");
	EXPECT_EQ(app.stops,1);
	EXPECT_EQ(app.starts,1);
	EXPECT_TRUE(app.dialogs.empty());
	
	begin("f",&key_f,0);
	end(&key_f,1000);
	std::string bad = dir.file("missing/report.txt");
	out = execute(("engine_analyze \"" + bad + "\"").c_str());
	EXPECT_THAT(out,HasSubstr("EngineAnalyzer::engine_analyze(): can't create \"" + bad + "\" file\n"));
	ASSERT_EQ(app.dialogs.size(),1u);
	EXPECT_EQ(app.dialogs[0].first,"Can't create file");
	EXPECT_THAT(app.dialogs[0].second,HasSubstr("can't create"));
	EXPECT_EQ(app.stops,2);
	EXPECT_EQ(app.starts,2);
	EXPECT_EQ(analyzer->getFunction(&key_f)->calls,0);
	
	engine.engine = nullptr;
	engine.app = nullptr;
}

/******************************************************************************\
*
* Misuse and threads
*
\******************************************************************************/

TEST(EngineAnalyzerDeathTest, UnbalancedBracketsAreFatal) {
	EngineAnalyzer analyzer;
	char expected[128];
	snprintf(expected,sizeof(expected),"EngineAnalyzer::endFunction(): can't find %p function\n",(const void*)&key_g);
	EXPECT_EXIT(analyzer.endFunction(&key_g),testing::ExitedWithCode(1),HasSubstr(expected));
	
	analyzer.beginFunction("f",&key_f);
	analyzer.endFunction(&key_f);
	EXPECT_EXIT(analyzer.endFunction(&key_f),testing::ExitedWithCode(1),HasSubstr("EngineAnalyzer::endFunction(): stack underflow\n"));
}

/* Every thread's calls are counted; the shared stack interleaves the self
 * times, but the totals add up.
 */
TEST(EngineAnalyzerThreadTest, BracketsFromSeveralThreads) {
	EngineAnalyzer analyzer;
	const int num_threads = 4;
	const int num_calls = 2000;
	static const int keys[num_threads] = {};
	std::vector<std::thread> threads;
	for(int t = 0; t < num_threads; t++) {
		threads.emplace_back([&analyzer,t]() {
			for(int i = 0; i < num_calls; i++) {
				analyzer.beginFunction("worker",&keys[t]);
				analyzer.endFunction(&keys[t]);
			}
		});
	}
	for(std::thread &thread : threads) thread.join();
	for(int t = 0; t < num_threads; t++) {
		const EngineAnalyzer::Function *f = analyzer.getFunction(&keys[t]);
		ASSERT_NE(f,nullptr);
		EXPECT_EQ(f->calls,num_calls);
		EXPECT_EQ(f->start.size(),0);
		EXPECT_GE(f->total,0);
	}
}

// a report that can't be written whole is reported and the previous report
// stays whole under its name
TEST_F(EngineAnalyzerTest, FailedReportKeepsThePreviousFile) {
	AnalyzerApp app;
	Engine detached;
	engine.app = &app;
	engine.engine = &detached;
	TempDir dir;
	std::string path = dir.file("report.txt");
	std::string command = "engine_analyze \"" + path + "\"";
	execute(command.c_str());
	std::string before = test_common::saveFaultsRead(path);
	EXPECT_EQ(before,header);
	int tried = test_common::forEachSaveFault(
		[&]() {
			std::string out = execute(command.c_str());
			return (out.find("EngineAnalyzer::engine_analyze(): can't create \"" + path + "\" file\n") == std::string::npos) ? 1 : 0;
		},
		[&]() { EXPECT_EQ(test_common::saveFaultsRead(path),before); });
	EXPECT_GE(tried,4);
	EXPECT_EQ(app.dialogs.size(),(size_t)tried);
	engine.app = nullptr;
	engine.engine = nullptr;
}
