// The end of start-up: the commands queued while the engine started run
// before the shaders are made, so a command line that asks for the shaders
// gets them.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ApiTestUtil.h"
#include "api/Engine.h"
#include "engine/Engine.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

using api_test::Argv;
using api_test::child_setup;
using testing::ExitedWithCode;

namespace {

// Runs engine start-up once per case in a child process, each with a different console command on
// its command line, and checks whether the script's material ended up with loaded shaders.
TEST(EngineStartupDeathTest, StartupCommandAsksForTheShaders) {
	api_test::EngineDirs dirs("startup.cpp",
		"int init() { engine.materials.load(\"startup.mat\"); return 1; }\n"
		"int shutdown() { return 1; }\n"
		"int update() { return 1; }\n");
	// The temporary stream closes at the end of this statement, so the file is complete before a
	// child starts the engine.
	std::ofstream(dirs.data + "startup.mat",std::ios::binary) <<
		"<materials version=\"1.05\">\n"
		" <material name=\"startup_m\">\n"
		"  <shader pass=\"ambient\" object=\"mesh\" vertex=\"startup.vert\" fragment=\"startup.frag\"/>\n"
		" </material>\n"
		"</materials>\n";
	// loaded is a yes/no flag, not a count: two loaded shaders still match 1.
	struct Case {
		const char *command;
		int loaded;
	} cases[] = {
		{ "render_manager_load_shaders 1", 1 },
		{ "render_manager_load_shaders 0", 0 },
	};
	for(const Case &c : cases) {
		// Exit code 3 is reached only past the checks, so an ordinary exit with 0 or 1 fails the
		// case. _exit skips static destructors and atexit handlers.
		EXPECT_EXIT({
			child_setup(dirs);
			std::vector<std::string> args = dirs.arguments("startup_test");
			args.push_back("-console_command");
			args.push_back(c.command);
			Argv argv(args);
			Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,argv.argc(),argv.argv(),"velmora_startup_test",nullptr);
			CHILD_CHECK(e != nullptr);
			Material *m = engine.material_manager ? engine.material_manager->findMaterial("startup_m") : nullptr;
			CHILD_CHECK(m != nullptr);
			CHILD_CHECK((m->getNumLoadedShaders() > 0) == (c.loaded != 0));
			_exit(3);
		},ExitedWithCode(3),"") << c.command;
	}
}

} // namespace
