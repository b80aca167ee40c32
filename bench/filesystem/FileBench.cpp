// Plain files read through File, the way the engine's readers take them:
//   Whole        open a 16 MiB file, read it in one read, close
//   Ints         4-byte items from the start to the end of a 4 MiB file
//   Getc         byte by byte through a 1 MiB file
//   SeekRead     16 bytes at 4,096 spread offsets of the 16 MiB file
//   SmallFiles   open, read whole and close 2,000 files of 1 KiB
// The files stay in the page cache; every open goes through the file system.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

namespace {

enum {
	FILEBENCH_BIG = 16 << 20,
	FILEBENCH_INTS = 4 << 20,
	FILEBENCH_BYTES = 1 << 20,
	FILEBENCH_SEEKS = 4096,
	FILEBENCH_SMALL = 2000,
	FILEBENCH_SMALL_SIZE = 1024,
};

void fileBenchWrite(const std::string &path, size_t size, unsigned seed) {
	std::string bytes(size, '\0');
	unsigned x = seed * 2654435761u + 1;
	for(size_t i = 0; i < size; i++) {
		x = x * 1103515245u + 12345u;
		bytes[i] = (char)(x >> 24);
	}
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr || fwrite(bytes.data(), 1, size, file) != size || fclose(file) != 0) abort();
}

/* An application directory with data/ below it, written once.
 */
struct FileBenchData {
	FileBenchData() {
		char pattern[] = "/tmp/velmora-filebench-XXXXXX";
		root = std::string(mkdtemp(pattern)) + "/";
		mkdir((root + "data").c_str(), 0755);
		mkdir((root + "data/small").c_str(), 0755);
		fileBenchWrite(root + "data/big.bin", FILEBENCH_BIG, 1);
		fileBenchWrite(root + "data/ints.bin", FILEBENCH_INTS, 2);
		fileBenchWrite(root + "data/bytes.bin", FILEBENCH_BYTES, 3);
		for(int i = 0; i < FILEBENCH_SMALL; i++) {
			char name[64];
			snprintf(name, sizeof(name), "small/s%04d.bin", i);
			small.push_back(name);
			fileBenchWrite(root + "data/" + name, FILEBENCH_SMALL_SIZE, 10 + i);
		}
	}
	~FileBenchData() {
		std::string cmd = "rm -rf '" + root + "'";
		if(system(cmd.c_str()) != 0) { }
	}
	std::string root;
	std::vector<std::string> small;
};

FileBenchData &fileBenchData() {
	static FileBenchData data;
	return data;
}

// the engine and its file system over the data, for one benchmark
struct FileBenchEngine {
	FileBenchEngine() {
		if(chdir(fileBenchData().root.c_str()) != 0) abort();
		core = new Engine();
		core->setAppPath(fileBenchData().root.c_str());
		engine.engine = core;
		filesystem = new FileSystem();
		engine.filesystem = filesystem;
		if(filesystem->init(nullptr) == 0) abort();
	}
	~FileBenchEngine() {
		engine.filesystem = nullptr;
		delete filesystem;
		engine.engine = nullptr;
		delete core;
	}
	Engine *core;
	FileSystem *filesystem;
};

/*
 */
void BM_File_Whole(benchmark::State &state) {
	FileBenchEngine e;
	std::vector<char> buffer(FILEBENCH_BIG);
	for(auto _ : state) {
		File file;
		if(file.open("big.bin", "rb") == 0) abort();
		benchmark::DoNotOptimize(file.read(buffer.data(), 1, FILEBENCH_BIG));
		file.close();
	}
	state.SetBytesProcessed((int64_t)FILEBENCH_BIG * state.iterations());
}

void BM_File_Ints(benchmark::State &state) {
	FileBenchEngine e;
	for(auto _ : state) {
		File file;
		if(file.open("ints.bin", "rb") == 0) abort();
		int sum = 0;
		for(int i = 0; i < FILEBENCH_INTS / 4; i++) sum += file.readInt();
		benchmark::DoNotOptimize(sum);
		file.close();
	}
	state.SetBytesProcessed((int64_t)FILEBENCH_INTS * state.iterations());
}

void BM_File_Getc(benchmark::State &state) {
	FileBenchEngine e;
	for(auto _ : state) {
		File file;
		if(file.open("bytes.bin", "rb") == 0) abort();
		int sum = 0;
		int c;
		while((c = file.getc()) != -1) sum += c;
		benchmark::DoNotOptimize(sum);
		file.close();
	}
	state.SetBytesProcessed((int64_t)FILEBENCH_BYTES * state.iterations());
}

void BM_File_SeekRead(benchmark::State &state) {
	FileBenchEngine e;
	for(auto _ : state) {
		File file;
		if(file.open("big.bin", "rb") == 0) abort();
		char buffer[16];
		unsigned x = 12345;
		for(int i = 0; i < FILEBENCH_SEEKS; i++) {
			x = x * 1103515245u + 12345u;
			file.seekSet((int)(x % (FILEBENCH_BIG - 16)));
			benchmark::DoNotOptimize(file.read(buffer, 1, sizeof(buffer)));
		}
		file.close();
	}
	state.SetItemsProcessed((int64_t)FILEBENCH_SEEKS * state.iterations());
}

void BM_File_SmallFiles(benchmark::State &state) {
	FileBenchEngine e;
	const FileBenchData &data = fileBenchData();
	char buffer[FILEBENCH_SMALL_SIZE];
	for(auto _ : state) {
		for(const std::string &name : data.small) {
			File file;
			if(file.open(name.c_str(), "rb") == 0) abort();
			benchmark::DoNotOptimize(file.read(buffer, 1, file.getSize()));
			file.close();
		}
	}
	state.SetItemsProcessed((int64_t)FILEBENCH_SMALL * state.iterations());
}

} // namespace

BENCHMARK(BM_File_Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Ints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Getc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_SeekRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_File_SmallFiles)->Unit(benchmark::kMillisecond);
