/* launcher: starts the engine with the whole command line, runs its frame
 * loop until the window is done and shuts it down.
 *
 * The engine library is found next to this program, never in the current
 * directory.
 */

#include <stddef.h>

#include "api/Engine.h"

/*
 */
int main(int argc,char **argv) {
	Velmora::Engine *engine = Velmora::Engine::init(0x4000,argc,argv,"Velmora Brisoma",nullptr);
	engine->main();
	Velmora::Engine::shutdown();
	return 0;
}
