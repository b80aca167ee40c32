// Shared by the tests of the machine's decoded steps: the four ways a
// program runs (threaded or portable loop, decoded steps or the instruction
// switch alone), and a script thread saved mid-way that must go on alike.

#ifndef __VELMORA_TESTS_SCRIPT_STEP_MODES_H__
#define __VELMORA_TESTS_SCRIPT_STEP_MODES_H__

#include <gtest/gtest.h>

#include <string>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/VirtualMachine.h"

#include "ScriptCaseUtil.h"

namespace step_modes {

struct Mode {
	const char *name;
	int portable;
	int plain;
};

const Mode modes[] = {
	{ "threaded, decoded", 0, 0 },
	{ "portable, decoded", 1, 0 },
	{ "threaded, switch only", 0, 1 },
	{ "portable, switch only", 1, 1 },
};

struct ModeRestore {
	int portable = InterpreterVM::portable_dispatch;
	int plain = InterpreterVM::plain_steps;
	~ModeRestore() {
		InterpreterVM::portable_dispatch = portable;
		InterpreterVM::plain_steps = plain;
	}
};

inline void set_mode(const Mode &mode) {
	InterpreterVM::portable_dispatch = mode.portable;
	InterpreterVM::plain_steps = mode.plain;
}

/* Runs the thread started by "start" for some waits, saves a state, goes on
 * in the interpreter it came from and in a fresh one restored from it; both
 * and every mode must agree. Gives get_total's result.
 */
inline std::string thread_goes_on_alike(const char *prefix,const char *source,int before,int after) {
	ModeRestore restore;
	std::string reference;
	for(const Mode &mode : modes) {
		SCOPED_TRACE(mode.name);
		set_mode(mode);
		Interpreter first;
		if(script_cases::load_text(first,prefix,source).ok != 1) {
			ADD_FAILURE() << "the program does not load";
			return "";
		}
		EXPECT_EQ(script_cases::result_of(first,"start"),"0");
		testing::internal::CaptureStderr();
		for(int i = 0; i < before; i++) first.runWaits();
		Buffer buffer;
		int saved = first.saveState(buffer);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(saved,1) << log;
		Interpreter second;
		buffer.seekSet(0);
		testing::internal::CaptureStderr();
		int restored = second.restoreState(buffer);
		log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(restored,1) << log;
		if(saved != 1 || restored != 1) return "";
		std::string results[2];
		Interpreter *both[2] = { &first, &second };
		for(int k = 0; k < 2; k++) {
			testing::internal::CaptureStderr();
			for(int i = 0; i < after; i++) both[k]->runWaits();
			log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(log,"");
			results[k] = script_cases::result_of(*both[k],"get_total");
		}
		EXPECT_EQ(results[0],results[1]);
		if(reference.empty()) reference = results[0];
		EXPECT_EQ(results[0],reference);
	}
	return reference;
}

} // namespace step_modes

#endif /* __VELMORA_TESTS_SCRIPT_STEP_MODES_H__ */
