// Console variables (plain and clamped), their registration with the console,
// the command wrappers and the widget callback.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "EngineFakes.h"
#include "engine/ConsoleCommand.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineSettings.h"
#include "engine/WidgetCallback.h"

// statics as the modules define them: linked at load
static ConsoleVariableClamp<int> cv_test_clamp_int("cv_test_clamp_int","a clamped int",1,0,3);
static ConsoleVariableClamp<float> cv_test_clamp_float("cv_test_clamp_float","a clamped float",0.5f,0.0f,1.0f);
static ConsoleVariable<int> cv_test_int("cv_test_int","a plain int",5);
static ConsoleVariable<float> cv_test_float("cv_test_float","a plain float",2.5f);
static ConsoleVariable<String> cv_test_string("cv_test_string","a string\nof two lines",String("text"));

/******************************************************************************\
*
* Variables
*
\******************************************************************************/

TEST(ConsoleVariableTest, ClampedSetKeepsTheRange) {
	ConsoleVariableClamp<int> i("cv_local_int","",1,0,3);
	ConsoleVariableClamp<float> f("cv_local_float","",0.0f,0.0f,1.0f);
	
	struct IntCase { int set; int expected; };
	const IntCase int_cases[] = { { 7, 3 }, { -2, 0 }, { 2, 2 }, { 3, 3 }, { 0, 0 }, { 0x7fffffff, 3 }, { (int)0x80000000, 0 } };
	for(const IntCase &c : int_cases) {
		i.set(c.set);
		EXPECT_EQ(i.get(), c.expected) << c.set;
	}
	struct FloatCase { float set; float expected; };
	const FloatCase float_cases[] = { { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 1.0f } };
	for(const FloatCase &c : float_cases) {
		f.set(c.set);
		EXPECT_EQ(f.get(), c.expected) << c.set;
	}
	
	// assignment goes through set, so it clamps too
	EXPECT_EQ(i = 9, 3);
	EXPECT_EQ(i.isClamped(), 1);
	EXPECT_EQ(cv_test_int.isClamped(), 0);
	
	// through the unclamped base, as the console holds it
	ConsoleVariable<int> *base = &i;
	base->set(-5);
	EXPECT_EQ(i.get(), 0);
}

TEST(ConsoleVariableTest, DefaultOutsideTheRangeStaysUntilSet) {
	ConsoleVariableClamp<int> v("cv_local_outside","",10,-1,5);
	EXPECT_EQ(v.get(), 10);
	EXPECT_EQ(v.getDefault(), 10);
	v.set(v.get());
	EXPECT_EQ(v.get(), 5);
	
	// the engine's video_mode starts at 10 in -1..20
	EXPECT_EQ(video_mode.getDefault(), 10);
	EXPECT_EQ(video_mode.getMin(), -1);
	EXPECT_EQ(video_mode.getMax(), 20);
}

TEST(ConsoleVariableTest, StringAssignmentGoesThroughSet) {
	struct Recording : public ConsoleVariable<String> {
		Recording() : ConsoleVariable<String>("cv_local_recording","",String("a")) { }
		using ConsoleVariable<String>::operator=;
		void set(String v) override { sets++; ConsoleVariable<String>::set(v + "!"); }
		int sets = 0;
	};
	Recording r;
	const String &stored = (r = String("b"));
	EXPECT_EQ(r.sets, 1);
	EXPECT_STREQ(stored.get(), "b!");
	EXPECT_EQ(&stored, &r.get());
	
	// get() without const gives the value itself
	r.get() = "direct";
	EXPECT_STREQ(static_cast<const Recording&>(r).get().get(), "direct");
}

TEST(ConsoleVariableTest, ListIsNewestFirstAndLocalsLeaveIt) {
	auto contains = [](const ConsoleVariableBase *v) {
		for(const ConsoleVariableBase *it = ConsoleVariableBase::getRoot(); it; it = it->getNext()) {
			if(it == v) return true;
		}
		return false;
	};
	EXPECT_TRUE(contains(&cv_test_clamp_int));
	EXPECT_TRUE(contains(&data_icase));
	EXPECT_TRUE(contains(&show_profiler));
	{
		ConsoleVariable<int> first("cv_local_first","",1);
		ConsoleVariable<int> second("cv_local_second","",2);
		EXPECT_EQ(ConsoleVariableBase::getRoot(), &second);
		EXPECT_EQ(second.getNext(), &first);
	}
	for(const ConsoleVariableBase *it = ConsoleVariableBase::getRoot(); it; it = it->getNext()) {
		EXPECT_STRNE(it->getName(), "cv_local_first");
		EXPECT_STRNE(it->getName(), "cv_local_second");
	}
	// removing from the middle keeps the rest linked
	ConsoleVariable<int> a("cv_local_a","",1);
	ConsoleVariable<int> *b = new ConsoleVariable<int>("cv_local_b","",1);
	ConsoleVariable<int> c("cv_local_c","",1);
	delete b;
	EXPECT_EQ(ConsoleVariableBase::getRoot(), &c);
	EXPECT_EQ(c.getNext(), &a);
	EXPECT_TRUE(contains(&cv_test_string));
}

/******************************************************************************\
*
* Registration with the console
*
\******************************************************************************/

using ConsoleVariableRegistration = ConsoleFixture;

TEST_F(ConsoleVariableRegistration, EveryVariableIsRegistered) {
	EXPECT_EQ(ConsoleVariableBase::getConsole(), console);
	for(const ConsoleVariableBase *it = ConsoleVariableBase::getRoot(); it; it = it->getNext()) {
		EXPECT_EQ(console->isVariable(it->getName()), 1) << it->getName();
	}
	// the foundation's own settings are there too
	for(const char *name : {"data_icase", "filesystem_memory", "filesystem_delay", "video_mode", "show_profiler"}) {
		EXPECT_EQ(console->isVariable(name), 1) << name;
	}
	EXPECT_EQ(console->isVariable("Video_mode"), 0);
	EXPECT_EQ(console->isVariable(nullptr), 0);
}

TEST_F(ConsoleVariableRegistration, TakenNameIsRefusedAndTheLastConstructedWins) {
	// two variables of one name, constructed before the console
	engine.console = nullptr;
	delete console;
	console = nullptr;
	ConsoleVariable<int> older("cv_dup","older",1);
	ConsoleVariable<int> *newer = new ConsoleVariable<int>("cv_dup","newer",2);
	// no console to take the message yet: it goes to the standard error
	std::string log = test_common::logOf([&] { console = new Console(); });
	EXPECT_EQ(log, "Console::add_variable(): \"cv_dup\" name is already defined\n");
	engine.console = console;
	EXPECT_EQ(console->getInt("cv_dup"), 2);
	
	// a later one is refused with the console's message
	clear();
	EXPECT_EQ(console->add_variable("cv_dup","again",&older), 0);
	EXPECT_EQ(console->addCommand("cv_test_int","a command",MakeConsoleCommand([]() { })), 0);
	EXPECT_EQ(output(),
		"Console::add_variable(): \"cv_dup\" name is already defined\n"
		"Console::addCommand(): \"cv_test_int\" name is already defined\n");
	
	// the newer one dies first: its entry goes, the older one is not re-added
	delete newer;
	EXPECT_EQ(console->isVariable("cv_dup"), 0);
	
	EXPECT_EQ(console->remove_variable("cv_test_int"), 1);
	EXPECT_EQ(console->isVariable("cv_test_int"), 0);
	clear();
	EXPECT_EQ(console->remove_variable("cv_test_int"), 0);
	EXPECT_EQ(output(), "Console::remove_variable(): can't find \"cv_test_int\" variable\n");
	// the variable object itself is untouched and comes back with the next console
	EXPECT_EQ(cv_test_int.get(), 5);
	recreate();
	EXPECT_EQ(console->isVariable("cv_test_int"), 1);
}

TEST_F(ConsoleVariableRegistration, DestroyedConsoleEmptiesStringsOnly) {
	cv_test_int.set(17);
	cv_test_float.set(4.0f);
	cv_test_string.set(String("kept until the console goes"));
	data_path.set(String("somewhere/"));
	engine.console = nullptr;
	delete console;
	console = nullptr;
	EXPECT_EQ(ConsoleVariableBase::getConsole(), nullptr);
	EXPECT_STREQ(cv_test_string.get().get(), "");
	EXPECT_STREQ(data_path.get().get(), "");
	EXPECT_EQ(cv_test_int.get(), 17);
	EXPECT_EQ(cv_test_float.get(), 4.0f);
	
	cv_test_int.set(5);
	cv_test_float.set(2.5f);
	cv_test_string.set(String("text"));
	data_path.set(String("./"));
	console = new Console();
	engine.console = console;
}

TEST_F(ConsoleVariableRegistration, ByNameThroughGetAndSet) {
	console->setInt("cv_test_clamp_int", 99);
	EXPECT_EQ(cv_test_clamp_int.get(), 3);
	EXPECT_EQ(console->getInt("cv_test_clamp_int"), 3);
	console->setFloat("cv_test_clamp_float", -1.0f);
	EXPECT_EQ(console->getFloat("cv_test_clamp_float"), 0.0f);
	console->setString("cv_test_string", "other");
	EXPECT_STREQ(console->getString("cv_test_string"), "other");
	
	clear();
	struct Case { std::function<void()> call; const char *expected; };
	const Case cases[] = {
		{ [&]() { EXPECT_EQ(console->getInt("cv_test_string"), 0); }, "Console::getInt(): \"cv_test_string\" is not int type variable\n" },
		{ [&]() { EXPECT_EQ(console->getFloat("cv_test_int"), 0.0f); }, "Console::getFloat(): \"cv_test_int\" is not float type variable\n" },
		{ [&]() { EXPECT_STREQ(console->getString("cv_test_float"), ""); }, "Console::getString(): \"cv_test_float\" is not string type variable\n" },
		{ [&]() { console->setInt("cv_test_float", 1); }, "Console::setInt(): \"cv_test_float\" is not an int type variable\n" },
		{ [&]() { console->setFloat("cv_test_string", 1.0f); }, "Console::setFloat(): \"cv_test_string\" is not a float type variable\n" },
		{ [&]() { console->setString("cv_test_int", "x"); }, "Console::setString(): \"cv_test_int\" is not a string type variable\n" },
		{ [&]() { EXPECT_EQ(console->getInt("cv_missing"), 0); },
			"Console::get_variable(): can't find \"cv_missing\" variable\nConsole::getInt(): \"cv_missing\" is not int type variable\n" },
	};
	for(const Case &c : cases) {
		clear();
		c.call();
		EXPECT_EQ(output(), c.expected);
	}
	EXPECT_EQ(cv_test_float.get(), 2.5f);
	EXPECT_EQ(cv_test_int.get(), 5);
	
	cv_test_clamp_int.set(1);
	cv_test_clamp_float.set(0.5f);
	cv_test_string.set(String("text"));
}

/******************************************************************************\
*
* Commands
*
\******************************************************************************/

namespace {

struct Target {
	std::vector<std::string> calls;
	void plain() { calls.push_back("plain"); }
	void args(int argc, char **argv) {
		std::string s = "args";
		for(int i = 0; i < argc; i++) s += std::string(" ") + argv[i];
		calls.push_back(s + (argv[argc] == nullptr ? "" : " unterminated"));
	}
	void constant() const { const_cast<Target*>(this)->calls.push_back("const"); }
	void args_const(int argc, char **argv) const { const_cast<Target*>(this)->calls.push_back("args_const " + std::to_string(argc) + " " + argv[argc - 1]); }
};

std::vector<std::string> function_calls;
void function_plain() { function_calls.push_back("plain"); }
void function_data(void *data) { function_calls.push_back(std::string("data ") + static_cast<const char*>(data)); }
void function_args(int argc, char **argv) { function_calls.push_back("args " + std::to_string(argc) + " " + argv[1]); }
void function_args_data(int argc, char **argv, void *data) {
	function_calls.push_back("args_data " + std::to_string(argc) + " " + argv[0] + " " + static_cast<const char*>(data));
}

struct Counted : public ConsoleCommandBase {
	explicit Counted(int *destroyed) : destroyed(destroyed) { }
	~Counted() override { (*destroyed)++; }
	void operator()(int, char**, void*) const override { }
	int *destroyed;
};

} // namespace

using ConsoleCommandTest = ConsoleFixture;

TEST_F(ConsoleCommandTest, WrappersPassWhatTheyBind) {
	Target t;
	char tag[] = "tag";
	EXPECT_EQ(console->addCommand("t_plain","",new ConsoleCommand_<Target>(&t,&Target::plain)), 1);
	EXPECT_EQ(console->addCommand("t_args","",new ConsoleCommand_Args<Target>(&t,&Target::args)), 1);
	EXPECT_EQ(console->addCommand("t_const","",new ConsoleCommand_Const<Target>(&t,&Target::constant)), 1);
	EXPECT_EQ(console->addCommand("t_args_const","",new ConsoleCommand_ArgsConst<Target>(&t,&Target::args_const)), 1);
	EXPECT_EQ(console->addCommand("f_plain","",MakeConsoleCommand(function_plain)), 1);
	EXPECT_EQ(console->addCommand("f_data","",MakeConsoleCommand(function_data),tag), 1);
	EXPECT_EQ(console->addCommand("f_args","",MakeConsoleCommand(function_args)), 1);
	EXPECT_EQ(console->addCommand("f_args_data","",MakeConsoleCommand(function_args_data),tag), 1);
	
	function_calls.clear();
	console->run("t_plain ignored words && t_args one \"two words\" \"\"");
	console->run("t_const x && t_args_const a b");
	console->run("f_plain x && f_data the words are not passed && f_args first second && f_args_data w");
	console->update();
	EXPECT_EQ(t.calls, (std::vector<std::string>{ "plain", "args t_args one two words ", "const", "args_const 3 b" }));
	EXPECT_EQ(function_calls, (std::vector<std::string>{ "plain", "data tag", "args 3 first", "args_data 2 f_args_data tag" }));
}

TEST_F(ConsoleCommandTest, ConsoleOwnsItsCommands) {
	int destroyed = 0;
	EXPECT_EQ(console->addCommand("counted","counts",new Counted(&destroyed)), 1);
	EXPECT_EQ(console->isCommand("counted"), 1);
	EXPECT_STREQ(console->getCommandHelp("counted"), "counts");
	EXPECT_EQ(console->getCommandHelp("missing"), nullptr);
	
	// a taken name (command or variable) is refused; the object is disposed of
	clear();
	EXPECT_EQ(console->addCommand("counted","again",new Counted(&destroyed)), 0);
	EXPECT_EQ(destroyed, 1);
	EXPECT_EQ(console->addCommand("cv_test_string","again",new Counted(&destroyed)), 0);
	EXPECT_EQ(destroyed, 2);
	EXPECT_EQ(console->addCommand("nothing","",nullptr), 0);
	EXPECT_EQ(count(Console::LEVEL_ERROR), 3);
	
	EXPECT_EQ(console->removeCommand("counted"), 1);
	EXPECT_EQ(destroyed, 3);
	clear();
	EXPECT_EQ(console->removeCommand("counted"), 0);
	EXPECT_EQ(output(), "Console::removeCommand(): can't find \"counted\" command\n");
	
	EXPECT_EQ(console->addCommand("counted","",new Counted(&destroyed)), 1);
	EXPECT_EQ(console->addCommand("counted_too","",new Counted(&destroyed)), 1);
	recreate();
	EXPECT_EQ(destroyed, 5);
	EXPECT_EQ(console->isCommand("counted"), 0);
}

TEST_F(ConsoleCommandTest, CommandMayRemoveItself) {
	static Console *current;
	current = console;
	EXPECT_EQ(console->addCommand("once","",MakeConsoleCommand([]() { current->removeCommand("once"); })), 1);
	console->run("once && once");
	clear();
	console->update();
	EXPECT_EQ(console->isCommand("once"), 0);
	EXPECT_EQ(output(), "Unknown command \"once\"\n");
}

/******************************************************************************\
*
* Widget callback
*
\******************************************************************************/

TEST(WidgetCallbackTest, CallsTheMemberAndIgnoresTheWidget) {
	struct Owner {
		int clicks = 0;
		void clicked() { clicks++; }
	};
	Owner owner;
	WidgetCallbackBase *callback = new WidgetCallback<Owner>(&owner,&Owner::clicked);
	(*callback)(nullptr);
	(*callback)(reinterpret_cast<Widget*>(&owner));
	EXPECT_EQ(owner.clicks, 2);
	delete callback;
}
