// The call profiler: self and total time through the hooks and through the
// virtual machine, recursion, unbalanced ends, the report and its reset,
// and profiling that starts, stops or fails in the middle of a run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Timer.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Profiler.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternFunction.h"

#include "common/ScriptError.h"

namespace {

// a little measurable time: the clock must move between two readings
void spin(unsigned long long ticks = 20000) {
	unsigned long long start = Timer::getClock();
	while(Timer::getClock() - start < ticks) { }
}

using test_common::raised;

const Analyzer::Function *record(const NameSpace::NSFunction &f) {
	return static_cast<const Analyzer::Function*>(f.profile);
}

const Analyzer::Function *record(const ExternFunctionBase *f) {
	return static_cast<const Analyzer::Function*>(f->profiler);
}

std::vector<std::string> lines(const std::string &text) {
	std::vector<std::string> ret;
	std::istringstream s(text);
	std::string line;
	while(std::getline(s,line)) ret.push_back(line);
	return ret;
}

const char *HEADER0 = "   total    self              total    self";
const char *HEADER1 = "  seconds  seconds    calls  ms/call  ms/call  name";

/******************************************************************************\
*
* Hooks
*
\******************************************************************************/

/* Function records of no scope stand for script functions here.
 */
class ProfilerHooks : public ::testing::Test {
	protected:
		Analyzer analyzer { nullptr };
		NameSpace::NSFunction a;
		NameSpace::NSFunction b;
};

TEST_F(ProfilerHooks, CalleeTimeCountsInCallerTotalButNotInItsSelfTime) {
	analyzer.beginUserFunction(&a);
	spin();
	analyzer.beginUserFunction(&b);
	spin();
	analyzer.endUserFunction(&b);
	spin();
	analyzer.endUserFunction(&a);
	
	const Analyzer::Function *ra = record(a);
	const Analyzer::Function *rb = record(b);
	ASSERT_NE(ra,nullptr);
	ASSERT_NE(rb,nullptr);
	EXPECT_EQ(ra->calls,1);
	EXPECT_EQ(rb->calls,1);
	EXPECT_EQ(rb->self,rb->total);
	EXPECT_GT(ra->total,rb->total);
	EXPECT_EQ(ra->self,ra->total - rb->total) << "the callee's time comes off the caller's self time exactly";
	EXPECT_GT(ra->self,0);
	EXPECT_EQ(ra->starts.size(),0);
	EXPECT_EQ(analyzer.getNumFunctions(),2);
}

TEST_F(ProfilerHooks, RecursionKeepsOneStartPerCallAndCountsNestedTimeOnlyInTotal) {
	analyzer.beginUserFunction(&a);
	spin();
	analyzer.beginUserFunction(&a);
	EXPECT_EQ(record(a)->starts.size(),2);
	spin();
	analyzer.endUserFunction(&a);
	long long inner = record(a)->total;
	EXPECT_EQ(record(a)->self,0) << "the inner call's time comes off the outer call, the same record";
	spin();
	analyzer.endUserFunction(&a);
	
	const Analyzer::Function *r = record(a);
	EXPECT_EQ(r->calls,2);
	EXPECT_EQ(r->starts.size(),0);
	EXPECT_GT(inner,0);
	EXPECT_EQ(r->total - r->self,inner) << "total counts the nested call again, self does not";
	EXPECT_GT(r->self,inner);
	EXPECT_EQ(analyzer.getNumFunctions(),1);
}

TEST_F(ProfilerHooks, EndWithoutBeginRaisesStackUnderflow) {
	const std::string message = "Analyzer::end_function(): stack underflow\n";
	EXPECT_EQ(raised([&] { analyzer.endUserFunction(&a); }),message) << "never begun";
	
	analyzer.beginUserFunction(&a);
	analyzer.endUserFunction(&a);
	EXPECT_EQ(raised([&] { analyzer.endUserFunction(&a); }),message) << "one end too many";
	EXPECT_EQ(record(a)->calls,1);
	
	ExternFunctionBase *native = MakeExternFunction(+[]() { return 1; });
	EXPECT_EQ(raised([&] { analyzer.endExternFunction(native); }),message);
	analyzer.beginExternFunction(native);
	analyzer.endExternFunction(native);
	EXPECT_EQ(record(native)->calls,1);
	EXPECT_EQ(raised([&] { analyzer.endExternFunction(native); }),message);
	
	// null records are nothing to measure
	EXPECT_EQ(raised([&] {
		analyzer.beginUserFunction(nullptr);
		analyzer.endUserFunction(nullptr);
		analyzer.beginExternFunction(nullptr);
		analyzer.endExternFunction(nullptr);
	}),"<none>");
	delete native;
}

TEST_F(ProfilerHooks, LeaveIgnoresCallsThatWereNeverMeasured) {
	// the machine's end: a call that began before profiling is passed over
	analyzer.leaveUserFunction(&a);
	EXPECT_EQ(record(a),nullptr);
	analyzer.beginUserFunction(&b);
	analyzer.leaveUserFunction(&a);
	analyzer.leaveUserFunction(&b);
	EXPECT_EQ(record(b)->calls,1);
	EXPECT_EQ(record(b)->starts.size(),0);
}

TEST_F(ProfilerHooks, ClearForgetsTimesAndCallsInProgress) {
	analyzer.beginUserFunction(&a);
	analyzer.beginUserFunction(&b);
	analyzer.endUserFunction(&b);
	analyzer.clear();
	EXPECT_EQ(record(a)->starts.size(),0);
	EXPECT_EQ(record(b)->calls,0);
	EXPECT_EQ(record(b)->total,0);
	EXPECT_EQ(record(b)->self,0);
	
	// the forgotten call of a ends unmeasured; b then has no caller left
	analyzer.leaveUserFunction(&a);
	EXPECT_EQ(record(a)->calls,0);
	EXPECT_EQ(raised([&] { analyzer.endUserFunction(&a); }),"Analyzer::end_function(): stack underflow\n");
	analyzer.beginUserFunction(&b);
	spin();
	analyzer.endUserFunction(&b);
	EXPECT_EQ(record(a)->self,0) << "a is no longer a caller";
	EXPECT_EQ(record(b)->self,record(b)->total);
}

/******************************************************************************\
*
* Through the virtual machine
*
\******************************************************************************/

int work() {
	spin();
	return 1;
}

// far more than the bookkeeping of any call around it, so that it leads a report
int heavy() {
	spin(5000000);
	return 1;
}

int fail() {
	Interpreter::error("fail(): on purpose\n");
}

Analyzer *attach_target = nullptr;
Analyzer *delete_target = nullptr;

int attach_analyzer() {
	Interpreter::get()->setAnalyzer(attach_target);
	return 0;
}

int delete_analyzer() {
	delete delete_target;
	delete_target = nullptr;
	return 0;
}

/* A loaded script with the natives above; the analyzer is attached unless
 * a test says otherwise.
 */
class ProfilerScript : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			in = new Interpreter();
			in->addExternFunction("work",MakeExternFunction(work));
			in->addExternFunction("heavy",MakeExternFunction(heavy));
			in->addExternFunction("fail",MakeExternFunction(fail));
			in->addExternFunction("attach_analyzer",MakeExternFunction(attach_analyzer));
			in->addExternFunction("delete_analyzer",MakeExternFunction(delete_analyzer));
			analyzer = new Analyzer(in);
		}
		void TearDown() override {
			delete analyzer;
			delete in;
			Interpreter::set(saved);
			for(const std::string &f : files) remove(f.c_str());
		}
		
		int load(const char *source) {
			std::string path = std::string(VELMORA_TEST_BINARY_DIR) + "/profiler_" +
				::testing::UnitTest::GetInstance()->current_test_info()->name() + ".c";
			FILE *file = fopen(path.c_str(),"wb");
			if(file == nullptr) return 0;
			fputs(source,file);
			fclose(file);
			files.push_back(path);
			testing::internal::CaptureStderr();
			int ret = in->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			if(ret == 0) ADD_FAILURE() << log;
			return ret;
		}
		
		NameSpace::NSFunction &function(const char *name,int count = 0) {
			int id = in->getGlobalNameSpace()->getFunctionID(name,count);
			return in->getNameSpace(id >> 16)->getFunctionRecord(id & 0xffff);
		}
		ExternFunctionBase *native(const char *name) {
			return in->getExternFunction(name,0);
		}
		
		std::string run(const char *name) {
			testing::internal::CaptureStderr();
			Variable ret = in->runFunction(name);
			std::string log = testing::internal::GetCapturedStderr();
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		
		Interpreter *saved = nullptr;
		Interpreter *in = nullptr;
		Analyzer *analyzer = nullptr;
		std::vector<std::string> files;
};

TEST_F(ProfilerScript, ScriptAndNativeCallsSplitTheirTimeExactly) {
	ASSERT_TRUE(load(
		"int inner() { return work(); }\n"
		"int outer() { int r = inner(); r += work(); return r; }\n"));
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("outer"),"int: 2");
	
	const Analyzer::Function *outer = record(function("outer"));
	const Analyzer::Function *inner = record(function("inner"));
	const Analyzer::Function *w = record(native("work"));
	ASSERT_TRUE(outer && inner && w);
	EXPECT_EQ(outer->calls,1);
	EXPECT_EQ(inner->calls,1);
	EXPECT_EQ(w->calls,2);
	for(const Analyzer::Function *f : { outer, inner, w }) EXPECT_EQ(f->starts.size(),0);
	EXPECT_EQ(w->self,w->total);
	// every tick of outer's call lies in exactly one self time
	EXPECT_EQ(outer->total,outer->self + inner->self + w->total);
	EXPECT_LT(inner->self,inner->total);
	EXPECT_LT(outer->self,outer->total - inner->total);
}

TEST_F(ProfilerScript, RecursiveScriptFunctionCountsEveryCall) {
	ASSERT_TRUE(load("int down(int n) { if(n == 0) return work(); return down(n - 1) + 1; }\nint main() { return down(3); }\n"));
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("main"),"int: 4");
	const Analyzer::Function *down = record(function("down",1));
	const Analyzer::Function *main = record(function("main"));
	ASSERT_TRUE(down && main);
	EXPECT_EQ(down->calls,4);
	EXPECT_EQ(down->starts.size(),0);
	EXPECT_GT(down->total,down->self) << "the nested calls count again in the total";
	EXPECT_EQ(main->total,main->self + down->self + record(native("work"))->total);
}

TEST_F(ProfilerScript, ReportListsBySelfTimeAndResetsWhatItPrinted) {
	ASSERT_TRUE(load(
		"namespace ns { int slow() { heavy(); heavy(); heavy(); return 0; } }\n"
		"int quick() { int r = 0; r++; return r; }\n"
		"int main() { ns::slow(); return quick(); }\n"));
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("main"),"int: 1");
	
	std::vector<std::string> report = lines(analyzer->analyze().get());
	ASSERT_EQ(report.size(),6u);
	EXPECT_EQ(report[0],HEADER0);
	EXPECT_EQ(report[1],HEADER1);
	const std::regex line(R"( +\d+\.\d\d +\d+\.\d\d +(\d+) +\d+\.\d\d +\d+\.\d\d  (\S+)\(\))");
	std::vector<std::string> names;
	for(size_t i = 2; i < report.size(); i++) {
		std::smatch m;
		ASSERT_TRUE(std::regex_match(report[i],m,line)) << report[i];
		names.push_back(m[2]);
		EXPECT_EQ(m[1],names.back() == "heavy" ? "3" : "1") << report[i];
	}
	// heavy does the work; main, ns::slow and quick do next to nothing themselves
	EXPECT_EQ(names[0],"heavy");
	EXPECT_NE(std::find(names.begin(),names.end(),"ns::slow"),names.end());
	EXPECT_NE(std::find(names.begin(),names.end(),"quick"),names.end());
	EXPECT_NE(std::find(names.begin(),names.end(),"main"),names.end());
	for(int i = 0; i < analyzer->getNumFunctions(); i++) EXPECT_EQ(analyzer->getFunction(i)->calls,0);
	
	// the second report holds only the calls made after the first
	EXPECT_EQ(run("quick"),"int: 1");
	report = lines(analyzer->analyze().get());
	ASSERT_EQ(report.size(),3u);
	EXPECT_NE(report[2].find("        1 "),std::string::npos) << report[2];
	EXPECT_EQ(report[2].substr(report[2].size() - 9),"  quick()");
	
	EXPECT_EQ(lines(analyzer->analyze().get()).size(),2u) << "nothing ran since";
}

TEST_F(ProfilerScript, CallsInProgressAreNeitherPrintedNorReset) {
	ASSERT_TRUE(load("int main() { return 0; }\n"));
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("main"),"int: 0");
	NameSpace::NSFunction &main = function("main");
	analyzer->beginUserFunction(&main);
	std::vector<std::string> report = lines(analyzer->analyze().get());
	EXPECT_EQ(report.size(),2u);
	EXPECT_EQ(record(main)->calls,1);
	analyzer->endUserFunction(&main);
	report = lines(analyzer->analyze().get());
	ASSERT_EQ(report.size(),3u);
	EXPECT_NE(report[2].find("        2 "),std::string::npos) << report[2];
}

TEST_F(ProfilerScript, InterpreterAnalyzeGivesTheFixedText) {
	ASSERT_TRUE(load("int main() { return work(); }\n"));
	EXPECT_EQ(std::string(in->analyze().get()),"this binary is built without analyzer\n");
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("main"),"int: 1");
	EXPECT_EQ(std::string(in->analyze().get()),"this binary is built without analyzer\n");
}

TEST_F(ProfilerScript, NothingIsMeasuredWithoutAnAttachedAnalyzer) {
	ASSERT_TRUE(load("int main() { return work(); }\n"));
	EXPECT_EQ(run("main"),"int: 1");
	EXPECT_EQ(record(function("main")),nullptr);
	EXPECT_EQ(record(native("work")),nullptr);
	EXPECT_EQ(analyzer->getNumFunctions(),0);
}

TEST_F(ProfilerScript, ScriptErrorEndsTheAbandonedCalls) {
	ASSERT_TRUE(load("int inner() { return fail(); }\nint main() { return inner(); }\n"));
	in->setAnalyzer(analyzer);
	std::string log = run("main");
	EXPECT_NE(log.find("fail(): on purpose"),std::string::npos) << log;
	for(int i = 0; i < analyzer->getNumFunctions(); i++) {
		EXPECT_EQ(analyzer->getFunction(i)->starts.size(),0) << "no call stays in progress after the error";
		EXPECT_EQ(analyzer->getFunction(i)->calls,1);
	}
	EXPECT_EQ(analyzer->getNumFunctions(),3);
	// the next run is measured normally
	EXPECT_EQ(run("main").substr(0,5),"log: ");
	EXPECT_EQ(record(function("main"))->calls,2);
	EXPECT_EQ(lines(analyzer->analyze().get()).size(),5u);
}

TEST_F(ProfilerScript, WaitEndsTheSuspendedCalls) {
	ASSERT_TRUE(load("int sleeper() { work(); wait; return 1; }\nint main() { return sleeper(); }\n"));
	in->setAnalyzer(analyzer);
	run("main");
	const Analyzer::Function *sleeper = record(function("sleeper"));
	const Analyzer::Function *main = record(function("main"));
	ASSERT_TRUE(sleeper && main);
	EXPECT_EQ(sleeper->starts.size(),0);
	EXPECT_EQ(main->starts.size(),0);
	EXPECT_EQ(sleeper->calls,1);
	EXPECT_EQ(main->total,main->self + sleeper->total);
	
	// the resumption runs the rest without a call of its own
	testing::internal::CaptureStderr();
	in->runWaits();
	EXPECT_EQ(testing::internal::GetCapturedStderr(),"");
	EXPECT_EQ(sleeper->calls,1);
	EXPECT_EQ(lines(analyzer->analyze().get()).size(),5u);
}

TEST_F(ProfilerScript, AttachingDuringARunMeasuresOnlyTheCallsThatStartAfterIt) {
	ASSERT_TRUE(load("int helper() { return work(); }\nint main() { attach_analyzer(); return helper() + 1; }\n"));
	attach_target = analyzer;
	EXPECT_EQ(run("main"),"int: 2") << "main's return must not fail for want of a start";
	EXPECT_EQ(in->getAnalyzer(),analyzer);
	EXPECT_EQ(record(function("main")),nullptr);
	ASSERT_NE(record(function("helper")),nullptr);
	EXPECT_EQ(record(function("helper"))->calls,1);
	EXPECT_EQ(record(native("work"))->calls,1);
	attach_target = nullptr;
}

TEST_F(ProfilerScript, DeletingTheAnalyzerDuringARunDetachesIt) {
	ASSERT_TRUE(load("int helper() { return work(); }\nint main() { helper(); delete_analyzer(); return helper() + 1; }\n"));
	in->setAnalyzer(analyzer);
	delete_target = analyzer;
	analyzer = nullptr;
	EXPECT_EQ(run("main"),"int: 2");
	EXPECT_EQ(in->getAnalyzer(),nullptr);
	EXPECT_EQ(function("helper").profile,nullptr) << "no pointer to a deleted record stays behind";
	EXPECT_EQ(native("work")->profiler,nullptr);
	
	// a new analyzer starts from fresh records
	analyzer = new Analyzer(in);
	in->setAnalyzer(analyzer);
	EXPECT_EQ(run("helper"),"int: 1");
	EXPECT_EQ(record(function("helper"))->calls,1);
	EXPECT_EQ(analyzer->getNumFunctions(),2);
}

} // namespace
