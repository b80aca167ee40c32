/* ConsoleCommand: the plain-function wrappers.
 */

#include "engine/ConsoleCommand.h"

/*
 */
ConsoleCommandBase *MakeConsoleCommand(void (*function)()) {
	// The function's signature picks the overload, and with it which call arguments get dropped:
	// here all three.
	return new ConsoleCommandFunction_(function);
}

ConsoleCommandBase *MakeConsoleCommand(void (*function)(void*)) {
	// The wrapper keeps no data pointer; it arrives with each call.
	return new ConsoleCommandFunction_Data(function);
}

ConsoleCommandBase *MakeConsoleCommand(void (*function)(int,char**)) {
	return new ConsoleCommandFunction_Args(function);
}

ConsoleCommandBase *MakeConsoleCommand(void (*function)(int,char**,void*)) {
	// Only this form drops none of the three.
	return new ConsoleCommandFunction_ArgsData(function);
}
