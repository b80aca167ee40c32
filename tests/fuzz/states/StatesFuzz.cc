// libFuzzer target for the state-file reader behind "state_restore": the
// input becomes the state file in a save directory of this process. With the
// first byte odd the rest gets its right checksum appended, so that inputs
// reach the version and the world's part past the checksum test; a stand-in
// world reads a string and an int where the world's state would be.

#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "base/CRC32.h"
#include "engine/Engine.h"
#include "engine/EngineStates.h"
#include "filesystem/File.h"
#include "../FuzzFiles.h"

namespace {

struct FuzzWorld : public EngineStateWorld {
	int isLoaded() override { return 1; }
	const char *getName() override { return "fuzz"; }
	int saveState(const File &file) override { return file.writeString("fuzz"); }
	int restoreState(const File &file) override {
		char text[64];
		if(file.readString(text, sizeof(text)) == 0) return 0;
		return (file.readInt() >= 0);
	}
};

Engine *fuzz_engine;
FuzzWorld fuzz_world;
std::string fuzz_state;

void remove_files() {
	unlink(fuzz_state.c_str());
	std::string dir = fuzz_state.substr(0, fuzz_state.rfind('/'));
	rmdir(dir.c_str());
	rmdir(dir.substr(0, dir.rfind('/')).c_str());
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	std::string root = fuzz::path("states/");
	mkdir(root.c_str(), 0755);
	mkdir((root + "save").c_str(), 0755);
	fuzz_state = root + "save/quicksave.save";
	fuzz_engine = new Engine();
	fuzz_engine->setSavePath(root.c_str());
	EngineStateWorld::set(&fuzz_world);
	atexit(remove_files);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::string file;
	if(size > 0) file.assign((const char*)data + 1, size - 1);
	if(size > 0 && (data[0] & 1)) {
		unsigned int crc = CRC32::calculate(file.data(), (int)file.size());
		file.append((const char*)&crc, sizeof(crc));
	}
	fuzz::write(fuzz_state, file.data(), file.size());
	char command[] = "state_restore";
	char *argv[] = { command, nullptr };
	fuzz_engine->state_restore(1, argv);
	fuzz_engine->clearError();
	return 0;
}
