/* Script calls from the host: running functions of the system, world and
 * editor scripts and reading and writing their global variables.
 *
 * Each operation makes the target script's interpreter the current one for
 * its duration, so that values holding objects, exported classes and array
 * ids resolve in the right interpreter, and then restores the interpreter
 * that was current before. Each target has its own stack of 16 saved
 * interpreters; a host may push a target itself around several operations
 * on script values and must balance each push with a pop.
 *
 * run and get return the shared result value (get_result()), which the next
 * such operation overwrites. Failures of the called script are logged by its
 * interpreter and give the integer 0. Overflow, underflow and a world or
 * editor that is not loaded are script errors: the message is thrown as a
 * const char* exception, and the stacks stay balanced.
 *
 * Main thread only.
 */

#ifndef __VELMORA_API_SCRIPT_CALLS_H__
#define __VELMORA_API_SCRIPT_CALLS_H__

#include "base/Base.h"

namespace Velmora {

class Variable;

// the system script
VELMORA_API const Variable &run_system(const char *name);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6);
VELMORA_API const Variable &run_system(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7);
VELMORA_API const Variable &get_system(const char *name);
VELMORA_API void set_system(const char *name,const Variable &value);
VELMORA_API int is_system(const char *name,int num_args);
VELMORA_API void push_system();
VELMORA_API void pop_system();

// the loaded world's script
VELMORA_API const Variable &run_world(const char *name);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6);
VELMORA_API const Variable &run_world(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7);
VELMORA_API const Variable &get_world(const char *name);
VELMORA_API void set_world(const char *name,const Variable &value);
VELMORA_API int is_world(const char *name,int num_args);
VELMORA_API void push_world();
VELMORA_API void pop_world();

// the editor's script
VELMORA_API const Variable &run_editor(const char *name);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6);
VELMORA_API const Variable &run_editor(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7);
VELMORA_API const Variable &get_editor(const char *name);
VELMORA_API void set_editor(const char *name,const Variable &value);
VELMORA_API int is_editor(const char *name,int num_args);
VELMORA_API void push_editor();
VELMORA_API void pop_editor();

// whether the world's and the editor's scripts exist
VELMORA_API int is_world_loaded();
VELMORA_API int is_editor_loaded();

// the depth of a target's stack, 0 when balanced
VELMORA_API int get_system_depth();
VELMORA_API int get_world_depth();
VELMORA_API int get_editor_depth();

} /* namespace Velmora */

#endif /* __VELMORA_API_SCRIPT_CALLS_H__ */
