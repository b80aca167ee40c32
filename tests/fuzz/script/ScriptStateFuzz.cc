// libFuzzer target of saved interpreter states: what restores must save
// again, restore again and save to the same bytes; the script hooks of a
// restore run unless the program could loop.

#include "FuzzFiles.h"
#include "script/ScriptFuzz.h"
#include "script/Variable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string state = fuzz::state(data, size);
	Interpreter interpreter;
	{
		Buffer buffer;
		fuzz::fill(buffer, state);
		if(interpreter.restore_state(buffer) == 0) return 0;
	}
	Buffer first;
	if(interpreter.save_state(first) == 0) abort();
	first.seekSet(0);
	Interpreter again;
	if(again.restore_state(first) == 0) fuzz::difference("a saved state does not restore", "", "");
	Buffer second;
	if(again.save_state(second) == 0) abort();
	if(fuzz::bytes(first) != fuzz::bytes(second)) fuzz::difference("state save, restore and save", "", "");
	
	if(fuzz::hasLoops(interpreter) == 0) {
		Interpreter hooked;
		Buffer buffer;
		fuzz::fill(buffer, state);
		hooked.restoreState(buffer);
	}
	return 0;
}
