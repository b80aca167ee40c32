// Writes the states that seed fuzz_gui_script_state with the engine's own
// writer, before and after the program made its widgets, into
// OUT/fuzz_gui_script_state/.

#include <stdio.h>
#include <sys/stat.h>

#include "GuiScriptFuzz.h"
#include "base/Buffer.h"

static void write_seed(const std::string &name, EngineInterpreter *host) {
	Buffer buffer;
	if(host->saveState(buffer) == 0) return;
	fuzz::write(name, buffer.getData(), buffer.getSize());
}

int main(int argc, char **argv) {
	if(argc < 2) {
		fprintf(stderr, "usage: %s OUT\n", argv[0]);
		return 1;
	}
	std::string out = std::string(argv[1]) + "/fuzz_gui_script_state";
	mkdir(argv[1], 0755);
	mkdir(out.c_str(), 0755);
	gui_script_fuzz::init();
	EngineInterpreter *host = gui_script_fuzz::make_host();
	if(host == nullptr) return 1;
	write_seed(out + "/empty.state", host);
	host->runFunction("make", 0);
	write_seed(out + "/widgets.state", host);
	host->runFunction("touch", 1);
	write_seed(out + "/touched.state", host);
	delete host;
	return 0;
}
